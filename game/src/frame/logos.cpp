/*
 * Runs the steps before the title: a warning picture that brightens out of black, then two logo
 * states that use the time on screen to load assets and settle the options. Each function does one
 * step's work per call and keeps its place in the World, in the warning's stage or in step word 0.
 * The first logo asks for its files and hands over once they are in. The second sets option
 * defaults, reads the stored options over them, follows the save listing, and from both picks the
 * state that comes next.
 */
#include "game/src/frame/logos.hpp"

#include <algorithm>

#include "engine/core/src/controller.hpp"
#include "game/src/chars.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/input/demo.hpp"
#include "game/src/records/models.hpp"
#include "engine/core/src/assets.hpp"
#include "game/src/screens/logos.hpp"
#include "game/src/saves/screen.hpp"
#include "game/src/screens/title.hpp"
#include "game/src/settings.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/world.hpp"

namespace game::frame::logos {

using world::World;

namespace {

constexpr std::int32_t LOGO_SPEED = 819;  // a slow fade: about 5 seconds

// Covers the whole canvas at its present size, so the size must be set before this is called.
void black(engine::draw2d::Canvas& canvas) {
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Rectangle;
  d.rect = {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)};
  canvas.draws.push_back(d);
}

// A button held on pad 0, or 181 steps in the state: the logo fades out.
bool logo_done(const World& world) {
  // The pad list may be empty, so that is tested before pad 0 is read.
  const bool held = !world.pads.empty() && (world.pads[0].held & engine::controller::GAME_MASK) != 0;
  return held || world.steps[3] >= 181;
}

// Levels run to 128 for full. The option values are stored for later sounds, but a song already
// playing has to be given its new volume here.
void sound_levels(World& world) {
  world.sound.master = 128;
  world.sound.music = world.options.music_volume;
  world.sound.effects = world.options.effects_volume;
  if (world.song_player.playing()) {
    // The shift by 7 divides by 128: a music level of 100 with the option at 64 gives 6400 >> 7 =
    // 50, and an option of 128 leaves the level as it is.
    const auto v = static_cast<std::uint8_t>((world.sound.requests.music_level * world.options.music_volume) >> 7);
    world.song_player.songs.set_volume(v, v);
  }
}

// The map's global model library, named from disc file 197's two names.
void ask_global_library(World& world, StepIo& io) {
  std::string name = "models/-";
  // Index 197 needs a list of at least 198 entries; with a shorter one the name stays "models/-".
  if (world.data->files.size() >= 198) {
    const auto& entry = world.data->files[197];
    name = "models/" + entry.folder + "-" + entry.name;
  }
  // The old library's load is let go before the handle is overwritten, as its number would be lost
  // afterwards.
  if (world.map.global_library) io.loads.let_go(world.map.global_library->load);
  world.map.global_library =
      files::queue::request_record<records::models::Models>(world.files, io.loads, name);
}

void output_mode(World& world) { sound::requests::tasks::request(world, world.options.mono ? 1 : 2); }

}  // namespace

void set_screen(World& world, engine::draw2d::Canvas& canvas, std::int32_t width, std::int32_t height) {
  canvas.width = static_cast<std::uint32_t>(width);
  canvas.height = static_cast<std::uint32_t>(height);
  world.screen_width = width;
  world.screen_height = height;
}

// The options themselves are corrected, not just the World's copy: a stored screen_x of 20 becomes
// 11 in both. It has to run again after the options change, since the copy does not follow by
// itself.
void clamp_offset(World& world) {
  world.options.screen_x = static_cast<std::int8_t>(std::clamp<int>(world.options.screen_x, -11, 11));
  world.options.screen_y = static_cast<std::int8_t>(std::clamp<int>(world.options.screen_y, -8, 8));
  world.offset_x = world.options.screen_x;
  world.offset_y = world.options.screen_y;
}

void draw_warning(World& world, StepIo& io, std::uint32_t ticket) {
  // Set before the texture is looked up, so the step counts as full-screen 2D even when the
  // picture is not there yet.
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  const auto texture = world.files.picture(ticket);
  if (!texture) return;
  auto& canvas = io.canvas;
  // The height doubles with the canvas: 224 >> 8 is 0 and gives 240, 448 >> 8 is 1 and gives 480.
  // Centring then puts the top at (224 - 240) / 2 = -8 or (448 - 480) / 2 = -16, so equal strips
  // are cut off above and below.
  const auto height = static_cast<std::int32_t>(240u << ((canvas.height >> 8) & 31));
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Picture;
  d.texture = *texture;
  d.rect = {0, (static_cast<std::int32_t>(canvas.height) - height) / 2, static_cast<std::int32_t>(canvas.width),
            height};
  // The source rectangle needs the picture's real size; if the texture is not listed, the draw
  // keeps its default source.
  if (auto found = io.textures.pictures.find(*texture); found != io.textures.pictures.end()) {
    d.source = {0, 0, static_cast<std::int32_t>(found->second.width), static_cast<std::int32_t>(found->second.height)};
  }
  canvas.draws.push_back(d);
}

// The stages are tested one after another, not in a switch, so a single call can ask for the
// picture, find it answered and draw it. The level falls by 4 a step, and the picture shows more
// as less grey is subtracted.
void boot_warning(World& world, StepIo& io) {
  auto& w = world.warning;
  if (w.stage == 0) {
    set_screen(world, io.canvas, 320, 224);
    clamp_offset(world);
    w.ticket = world.files.request_picture(io.loads, world.data->record_name(1));
    w.requested = true;
    w.stage = 1;
  }
  if (w.stage == 1) {
    // Waits until every request of the queue is answered, not only the picture's, and lays black
    // meanwhile so that no step goes out empty.
    if (world.files.requested != world.files.answered) {
      files::queue::update_from(world.files, io.loads, io.textures, files::queue::Mode::AtOnce);
      black(io.canvas);
      return;
    }
    w.stage = 2;
  }
  if (w.stage == 2) {
    // Tested before the level is narrowed to a byte, so a negative level never wraps to a bright
    // grey. Level 0 is still drawn, with nothing subtracted; the step after it ends the warning.
    if (w.level < 0) {
      w.stage = 3;
      return;
    }
    draw_warning(world, io, w.ticket);
    engine::draw2d::Draw over;
    over.kind = engine::draw2d::Kind::Rectangle;
    // Capped because a level of 256 would become 0 in a byte and show the picture whole instead of
    // black.
    const auto grey = static_cast<std::uint8_t>(std::min(w.level, 255));
    over.colour = {grey, grey, grey};
    over.rect = {0, 0, static_cast<std::int32_t>(io.canvas.width), static_cast<std::int32_t>(io.canvas.height)};
    over.blend = engine::draw2d::Blend::Subtract;
    io.canvas.draws.push_back(over);
    w.previous = w.level;
    w.level -= 4;
    files::queue::update_from(world.files, io.loads, io.textures, files::queue::Mode::AtOnce);
  }
}

// Steps: 0 asks for everything, 1 waits for the fade in, 2 holds the logo, 3 waits for the fade
// out and the files.
void torvan(World& world, StepIo& io) {
  auto& step = world.steps[0];
  switch (step) {
    case 0: {
      set_screen(world, io.canvas, 640, 448);
      clamp_offset(world);
      world.fade.status = fade::IN;
      world.fade.speed = LOGO_SPEED;
      world.logo.ticket = world.files.request_picture(io.loads, world.data->record_name(9));
      world.logo.requested = true;
      const auto& kinds = world.chars.model_kinds;
      // Asked for only when kind 1 is not listed yet, so that the model is not requested twice.
      if (std::find(kinds.begin(), kinds.end(), 1) == kinds.end()) chars::models::ask_model(world, io, 1);
      ask_global_library(world, io);
      effects::ask_blood_pictures(world, io);
      step = 1;
      break;
    }
    case 1:
      // A button held during the fade in has no effect until the fade is idle, as logo_done is not
      // asked before step 2.
      if (world.fade.status == fade::IDLE) step = 2;
      break;
    case 2:
      if (logo_done(world)) {
        world.fade.status = fade::GOING_OUT;
        world.fade.speed = LOGO_SPEED;
        step = 3;
      }
      break;
    case 3:
      // Both must hold: the files are waited for only once the fade out is held, and slow loads
      // then lengthen the dark rather than the logo.
      if (fade::held(world.fade) && screens::logos::wait_for_files(world, io)) {
        states::go_to(world, GameState::BrylLogo);
      }
      break;
    default:
      break;
  }
}

// Steps 0 to 1 prepare and wait, 4 or 5 choose the next state, 6 holds the logo, and 7 fades out
// and loads for the state chosen.
void bryl(World& world, StepIo& io) {
  auto& step = world.steps[0];
  switch (step) {
    case 0:
      // These defaults must come before step 1 reads the settings, which would otherwise be
      // overwritten by them.
      settings::restore_controls(world.options.controls, world.data->tables.default_controls, 0);
      world.options.vibration = 128;
      world.options.brightness = 3;
      world.options.weapon_control = 1;
      world.options.blood_colour = 0;
      world.options.music_volume = 128;
      world.options.effects_volume = 128;
      clamp_offset(world);
      output_mode(world);
      sound_levels(world);
      world.fade.status = fade::IN;
      world.fade.speed = LOGO_SPEED;
      world.logo.ticket = world.files.request_picture(io.loads, world.data->record_name(1799));
      world.logo.requested = true;
      world.logo_files_in = 0;
      step = 1;
      break;
    case 1:
      if (world.fade.status != fade::IDLE) break;
      // Remembers that the files came in, so that waiting on for the save listing does not go
      // through the file wait again.
      if (!world.logo_files_in) {
        if (!screens::logos::wait_for_files(world, io)) break;
        world.logo_files_in = 1;
      }
      // Called in each step of the wait, before the listed test, so the cursor is already placed
      // when the listing is complete.
      follow_save_listing(world, io);
      if (!io.saves.listed()) break;
      // Read before step 5, whose choice depends on the auto_load option.
      screens::logos::read_option_keys(world.options, io.settings);
      step = io.saves.entries().empty() ? 4 : 5;
      break;
    case 4:
      world.next_state = GameState::MovieIntro;
      step = 6;
      break;
    case 5:
      // Reached only with at least one save listed; either the option or a save already present in
      // the choice leads to the automatic load.
      world.next_state = (world.options.auto_load || world.save_choice.present) ? GameState::AutoLoadSavegame
                                                                                : GameState::MovieIntro;
      step = 6;
      break;
    case 6:
      if (logo_done(world)) {
        world.fade.status = fade::GOING_OUT;
        world.fade.speed = LOGO_SPEED;
        step = 7;
      }
      break;
    case 7:
      if (!fade::held(world.fade)) break;
      // The step repeats until the files are in, so bryl_done keeps this block to a single run.
      // Offset, output and levels are applied again because the options may have changed since
      // step 0, and the canvas changes size only after the fade out is held.
      if (!world.bryl_done) {
        clamp_offset(world);
        output_mode(world);
        sound_levels(world);
        set_screen(world, io.canvas, 320, 224);
        if (world.next_state == GameState::AutoLoadSavegame) {
          saves::screen::load_picture(world, io);
        } else {
          screens::title::load_title_image(world, io);
        }
        input::demo::next_demo(world);
        input::demo::load_state(world, io.loads);
        world.bryl_done = 1;
      }
      if (screens::logos::wait_for_files(world, io)) {
        // Cleared so that a later run of this state does its loading again.
        world.bryl_done = 0;
        states::go_to(world, world.next_state);
      }
      break;
    default:
      break;
  }
}

void follow_save_listing(World& world, StepIo& io, Ties ties) {
  auto& c = world.save_choice;
  if (io.saves.changes() == c.seen_changes) return;
  // Noted before the chosen test, so a listing that arrives after a choice is passed over for good
  // and not looked at again.
  c.seen_changes = io.saves.changes();
  if (c.chosen) return;
  const auto& entries = io.saves.entries();
  // One pass finds both candidates. With saves numbered 3, 5, 5 and number 5 present in the
  // choice, later ties give index 2 for both and first ties give index 1.
  std::optional<std::size_t> kept, highest;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (c.present && entries[i].number == c.number && (!kept || ties == Ties::Later)) kept = i;
    if (!highest || entries[i].number > entries[*highest].number ||
        (ties == Ties::Later && entries[i].number == entries[*highest].number)) {
      highest = i;
    }
  }
  // The logos keep the cursor when the kept save is not listed; the title
  // falls back to the highest.
  const auto pick = c.present && ties == Ties::Later ? kept : kept ? kept : highest;
  // With an empty listing there is no pick and the cursor keeps its value; step words 1 and 2
  // start over all the same.
  if (pick) c.cursor = static_cast<std::uint32_t>(*pick);
  world.steps[1] = world.steps[2] = 0;
}

}  // namespace game::frame::logos
