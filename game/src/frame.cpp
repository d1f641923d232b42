/*
 * Runs the game one tick at a time. `tick` finishes a logo step left half done, runs the two logo
 * states itself and passes the other states to `main_pass`. There `tick_top` waits for enough
 * frames, sets the step's times and reads the pads; then the current state's work runs, and the
 * end half follows: demo frame, fade, file queue, flare, handed-over frame and pacing. A load wait
 * or a movie can break a pass off after the state's work, and `skip_head` then lets a later call
 * resume it without a second head. The rest builds the flare's pieces and names the screen a
 * canvas shows.
 */
#include "game/src/frame.hpp"

#include <algorithm>
#include <limits>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/environment.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/input/demo.hpp"
#include "game/src/items/files.hpp"
#include "game/src/maps.hpp"
#include "game/src/maps/music.hpp"
#include "game/src/physics.hpp"
#include "game/src/play/menus.hpp"
#include "game/src/play/play_states.hpp"
#include "game/src/screens/credits.hpp"
#include "game/src/screens/inventory/flow.hpp"
#include "game/src/screens/logos.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/paper_map.hpp"
#include "game/src/screens/saves.hpp"
#include "game/src/screens/title.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/music.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::frame {

namespace ctl = engine::controller;
using world::World;

// Whether a character slot waits for its chunk before the pass may end.


namespace {

// One frame's delta time in Q12 seconds and its gravity, times n, shifted.
constexpr std::int64_t DELTA_PER_FRAME = 279569;
// Both rates hold 12 extra fraction bits, which `shifted` drops only after multiplying by the
// frame count.
constexpr std::int64_t GRAVITY_PER_FRAME = 2740197;

// Multiplying in 64 bits before the shift keeps the fraction over several frames: one frame gives
// a delta of 68, four give 273 and not 272.
std::int32_t shifted(std::int64_t n, std::int64_t per) { return static_cast<std::int32_t>((n * per) >> 12); }

// Limits a step to four frames, so a long stall does not become one huge step. There is no lower
// bound, as `elapsed` does not go below 0.
std::int32_t capped(std::int32_t n) { return std::min(n, 4); }

// Reads the pads, with pad 0 replaced from the demo's frame while a demo plays.
void read_pads(World& world, Pads pads) {
  // Without a demo the live pads go straight through. During one, a button within GAME_MASK on pad
  // 0 ends the demo, and the live pads are used from that same pass.
  if (!world::demo_plays(world)) {
    input::read(world, pads);
    return;
  }
  auto& demo = world.demo;
  if (!pads.empty() && (pads[0].buttons & ctl::GAME_MASK) != 0) {
    // The player pressed something: the demo ends on this pass head.
    input::demo::end(world);
    input::read(world, pads);
    return;
  }
  demo.step_counter = 0;
  // Only pad 0 is replaced; the other pads keep their live readings. An empty list gets one entry
  // first, so that there is a pad 0 to write to.
  std::vector<input::PadReading> copy(pads.begin(), pads.end());
  if (copy.empty()) copy.emplace_back();
  input::PadReading& first = copy[0];
  const auto& f = demo.current;
  if (f.use == input::demo::NO_FRAME) {
    // With no demo frame to play, the pad reads as present but untouched: no buttons and centred
    // sticks. This happens during fades and in states that use up no frames.
    first = input::PadReading{0, 0, 0, 0, 0, 1};
  } else if (f.connected == 1) {
    // A connected frame gives its buttons and its sticks, digital or analog
    // alike: its analog byte is the use state, not the pad's connection.
    first = input::PadReading{f.buttons,       f.axes[0] / 128.0f, f.axes[1] / 128.0f,
                              f.axes[2] / 128.0f, f.axes[3] / 128.0f, 1};
  } else {
    // A recorded frame without a connected pad gives a default reading, so the game sees what it
    // saw at recording time.
    first = input::PadReading{};
  }
  input::read(world, copy);
}

// A soft reset fires: the warm boot runs at once, and the pads are read
// again once it has finished.
bool soft_reset(World& world, StepIo& io, Pads pads) {
  // A true result tells the caller to drop the rest of its pass, even while `warm_boot_stage` is
  // not yet 0 and the pads were not read again.
  if (!states::warm_reset_step(world)) return false;
  states::warm_boot(world, io);
  if (world.warm_boot_stage == 0) input::read(world, pads);
  return true;
}

// Adds a rectangle from the top left corner to the canvas, with the draw's default values for the
// rest.
void rectangle(engine::draw2d::Canvas& canvas, std::int32_t w, std::int32_t h) {
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Rectangle;
  d.rect = {0, 0, w, h};
  canvas.draws.push_back(d);
}

// Boot sequence, with `steps[0]` as its position: set up the screen, send the startup sounds one
// by one, ask for two pictures, then wait for them behind the fade. Whatever the step, the save
// listing is followed and the warning drawn at the end.
void init_step(World& world, StepIo& io) {
  auto& step = world.steps[0];
  switch (step) {
    case 0:
      logos::set_screen(world, io.canvas, 320, 224);
      logos::clamp_offset(world);
      world.steps[2] = world.steps[4] = 0;
      step = 1;
      break;
    case 1:
      if (!world.sound.busy_now()) {
        const auto& sounds = world.data->tables.startup_sounds;
        const auto at = static_cast<std::size_t>(world.steps[1]);
        // The list ends at its size or at its first 0 entry, whichever comes first.
        if (at >= sounds.size() || sounds[at] == 0) {
          world.steps[2] = world.steps[4] = 0;
          step = 2;
        } else {
          // At most one sound is requested in a pass, and only once the sound side is no longer
          // busy with the one before; `steps[1]` is the index of the next.
          sound::requests::tasks::request(world, sounds[at]);
          world.steps[1] = maths::add(world.steps[1], 1);
        }
      }
      break;
    case 2:
      world.files.request_picture(io.loads, world.data->record_name(6));
      // Only this second ticket is kept, so that the title can find its picture later. Both
      // requests are in the queue, so step 3 waits for both.
      world.title_picture.ticket = world.files.request_picture(io.loads, world.data->record_name(8));
      world.title_picture.requested = true;
      world.fade.status = fade::OUT;
      step = 3;
      break;
    case 3:
      // The fade has to be held before the wait begins, but a wait that has begun goes on by
      // `load_wait` alone. Without the first test a change of the fade could leave it half done.
      if ((world.load_wait != 0 || fade::held(world.fade)) &&
          wait_for_loads(world, io.loads, io.textures)) {
        states::go_to(world, GameState::TorvanLogo);
      }
      break;
    default:
      break;
  }
  logos::follow_save_listing(world, io);
  logos::draw_warning(world, io, 0);
}

// `steps[0]` runs from 0 (start) to 1 (wait for the save listing), then 2 (load) and on to 3 or 5
// (continue). With nothing to load, step 1 changes to the load screen instead.
void auto_load_step(World& world, StepIo& io) {
  world.save_list.auto_loading = 1;
  switch (world.steps[0]) {
    case 0:
      screens::saves::start(world, io);
      break;
    case 3:
    case 5:  // the save screen's own number for continuing after a load
      screens::saves::continue_game(world, io);
      break;
    case 2:
      screens::saves::load_game(world, io);
      break;
    case 1: {
      // While the game's programs are prepared the chosen load waits behind
      // the preparing view, and nothing else runs this pass.
      const auto& preparing = world.title.preparing;
      if (preparing.known && preparing.done < preparing.total) {
        text::keep_font(world, io.loads, io.textures);
        // The preparing view uses a 448-line screen. The height test further down puts the
        // 224-line screen back on the first pass after the preparation is done.
        logos::set_screen(world, io.canvas, 320, 448);
        logos::clamp_offset(world);
        rectangle(io.canvas, 320, 448);
        screens::title::draw_preparing(world, io.canvas, preparing, 204, world.title.first_start);
        if (auto line = screens::title::version_line(world.title)) {
          text::draw_small_centred(world, io.canvas, 258, 8, *line);
        }
        // The early return skips the countdown at the end of the function, so it is lowered here
        // too; it stops at 0.
        if (world.save_list.countdown > 0) --world.save_list.countdown;
        return;
      }
      if (io.canvas.height == 448) {
        logos::set_screen(world, io.canvas, 320, 224);
        logos::clamp_offset(world);
        rectangle(io.canvas, 320, 224);
      }
      logos::follow_save_listing(world, io);
      if (io.saves.listed()) {
        // The automatic load needs at least one listed save and `continue_game` at 0. Until the
        // listing has arrived, neither branch is taken and the step stays at 1.
        if (!io.saves.entries().empty() && world.save_choice.continue_game == 0) {
          world.steps[0] = 2;
          world.steps[1] = world.steps[2] = world.steps[4] = 0;
        } else {
          world.game_state = GameState::LoadSavegameScreen;
          // Coming straight from the logo, the load screen is entered at a later step with its
          // fade going out, and the title image is asked for here.
          if (world.previous == GameState::BrylLogo) {
            world.steps[0] = 1;
            world.steps[1] = 2;
            world.fade.status = fade::GOING_OUT;
            screens::title::load_title_image(world, io);
          }
        }
      }
      break;
    }
    default:
      break;
  }
  rectangle(io.canvas, static_cast<std::int32_t>(io.canvas.width), static_cast<std::int32_t>(io.canvas.height));
  if (world.save_list.countdown > 0) --world.save_list.countdown;
}

// The first pass prepares the inventory and asks for the map's item models. Later passes only
// refresh the effect values and wait for the chunks, after which the inventory opens.
void status_screen_step(World& world, StepIo& io) {
  if (world.steps[0] == 0) {
    world.clock.minimum_frames = 1;
    world.fade.status = 0;
    play::menus::quiet_for_menu(world);
    if (world.sound.busy_now()) sound::requests::tasks::request(world, 19);
    screens::inventory::flow::prepare(world, io);
    items::files::read_map_item_models(world, io.loads, static_cast<std::uint32_t>(world.save.map));
    world.steps[1] = world.steps[2] = world.steps[4] = 0;
    world.steps[0] = 1;
  }
  world.effects.status_word = 1;
  world.effects.status_ticks = static_cast<std::uint32_t>(world.clock.ticks);
  // Alternates between 128 and 127 with the lowest bit of the frame sum.
  world.effects.status_byte = (world.clock.frame_sum & 1) ? 128 : 127;
  if (map::chunks::chunks_loaded(world, io.loads)) states::go_to(world, GameState::InventoryScreen);
}

// The chunk wait: a chunk slot near the view point whose chunk is not yet usable.
bool some_slot_needs_chunk(const World& world) {
  // One slot in need is enough for true; `in_game` asks this again after choosing chunks, to
  // decide whether to begin a load wait.
  const auto& chunks = world.map.chunks;
  for (const auto& s : chunks.slots) {
    if (map::chunks::needs_chunk(chunks, world.files, s)) return true;
  }
  return false;
}

// One step of play. The first block picks where the step goes on: triggers lead into the world
// update, the world update leads into the drawing of the chunks, and a plain load wait goes
// straight to that drawing. The order of updates below is part of the game's behaviour, since they
// share the player, the camera and the random state.
void in_game(World& world, StepIo& io) {
  const auto& place = maps::places::current(world);
  const bool demo = world::demo_plays(world);
  // During a demo this puts the random state back to the kept value, so the next part starts from
  // the same numbers however many the part before it drew.
  const auto restore = [&] {
    if (demo) world.random.state = world.kept_random;
  };
  enum class Next { Triggers, Chunks, Draw, End } next = Next::Chunks;

  if (world.load_wait != 0) {
    // A place may say that it handles the load wait itself. Its `resume` can end the pass by
    // returning false; without a `resume` the step simply goes on.
    if (place.waits_for_loads && place.waits_for_loads(world)) {
      if (place.resume && !place.resume(world, io)) return;
      next = world.play_state == PlayState::Gameplay ? Next::Triggers : Next::Chunks;
    } else {
      // Nothing in the world moves during an ordinary load wait; only the chunks and the flare are
      // handled.
      next = Next::Draw;
    }
  } else if (world.movie.over_play) {
    // Play states run under the movie with a delta of 0. Triggers are tested only if that leaves
    // plain gameplay and no load wait.
    world.clock.delta_time = 0;
    play::play_states::run(world, io);
    next = (world.load_wait == 0 && world.play_state == PlayState::Gameplay) ? Next::Triggers : Next::Chunks;
  } else {
    if (demo) world.kept_random = world.random.state;
    // Entering play: step 0 starts the fade in and falls into step 1 in the same pass. A caller
    // that enters with `steps[0]` at 1 gets the room set-up without this fade.
    if (world.steps[0] == 0) {
      world.fade.status = fade::IN;
      world.fade.speed = 12288;
      world.steps[0] = 1;
    }
    if (world.steps[0] == 1) {
      world.sound.room_state[0] = world.sound.room_state[1] = ~std::uint64_t{0};
      map::rooms::update_room(world);
      input::start_pattern(world, 1);
      // From here a gameplay pass needs at least two frames; `need` reads this value.
      world.clock.minimum_frames = 2;
      world.steps[0] = 2;
      world.frame_flags.set(flag_words::frame::FIRST_PLAY_PASS);
    }
    // A player without health drops out of a menu, message or scene before the play state runs, so
    // the gameplay branch below takes over in this same pass.
    if (world.play_state != PlayState::Gameplay && world.corve.health < 1) {
      world.play_state = PlayState::Gameplay;
      states::clear_play_words(world);
    }
    // The play states take delta_time, or delta_time_uncapped when it is 0;
    // they read it themselves.
    if (world.play_state == PlayState::Gameplay) {
      world.events.message_step = 0;
      play::play_states::run(world, io);
      // A pass that began in gameplay does not test the triggers here. They are tested in the pass
      // where another play state has just returned to gameplay with no load wait, as the other
      // branch shows.
      next = Next::Chunks;
    } else {
      // The world stands still while a menu, message or overlay is open; a
      // place's scene keeps the step's delta and stops it itself where meant.
      if (world.play_state != PlayState::EventCall) world.clock.delta_time = 0;
      play::play_states::run(world, io);
      next = (world.load_wait != 0 || world.play_state != PlayState::Gameplay) ? Next::Chunks : Next::Triggers;
    }
  }

  if (next == Next::Triggers) {
    events::run_triggers(world, io, true);
    // 255 means that no play state was requested. Any other number becomes the play state, and its
    // step words are cleared so that it starts from its beginning.
    if (world.events.requested_play_state != 255) {
      world.play_state = static_cast<PlayState>(world.events.requested_play_state);
      states::clear_play_words(world);
    }
    next = Next::Chunks;
  }

  if (next == Next::Chunks) {
    // A play state or trigger may have begun a movie or a load wait just now; the world is then
    // neither updated nor drawn in this pass.
    if (world.movie.playing || world.load_wait != 0) return;
    restore();
    const bool loaded = fade::held(world.fade) && map::chunks::chunks_loaded(world, io.loads);
    (void)loaded;
    if (!world.frame_flags.has(flag_words::frame::FULL_SCREEN_2D) && place.update_world_objects) {
      place.update_world_objects(world, io);
    }
    events::screen::update_borders(world, io);
    // Cleared before the music routine runs, so that the test after it shows whether this pass's
    // routine took charge of the layers. The place's own routine goes before the one found by map
    // name, and the default layers are the last resort.
    world.sound.music_handled = 0;
    if (place.room_music) {
      place.room_music(world, 0);
    } else if (auto routine = maps::music::of(world.map.name)) {
      routine(world, 0);
    }
    if (world.sound.music_handled == 0) sound::requests::music::update_layers(world, 1, 0xF0000);
    restore();
    if (world.frame_flags.has(flag_words::frame::FULL_SCREEN_2D)) return;
    // The player's current areas: the running map's solid boxes near him.
    if (const auto* record = world.data->map(world.map.name)) {
      // The boxes are refilled before the camera and the player move. A map without a record
      // empties them, so the boxes of the map before do not linger.
      physics::fill_boxes(world.map.physics, record->triggers, world.corve.x, world.corve.z);
    } else {
      world.map.physics.boxes.clear();
    }
    camera::follow::follow(world, 0);
    if (place.after_camera) place.after_camera(world, io);
    restore();
    corve::update(world, io);
    restore();
    environment::environment_update(world);
    // Attacks read the light's dark flag through combat's own copy.
    world.combat.dark = world.environment.dark();
    // Map 42 runs no particles here.
    if (world.save.map != 42) {
      maps::run_particles(world, io, 1);
      restore();
    }
    // Bit 0 of `shown` decides whether the player is drawn and his attack updated.
    if (world.corve.shown & 1) {
      chars::models::draw_corve(world, io);
      world.corve.attack_resolved = 0;
      corve::attack::update_attack(world, io);
      // The flag was set to 0 before the attack update. If it is still 0, no attack was settled,
      // and the old aim is wiped so that it cannot carry over into a later attack.
      if (world.corve.attack_resolved == 0) {
        world.corve.aim_word = 0;
        world.corve.aim_byte = 0;
        std::fill(std::begin(world.corve.attack_aim), std::end(world.corve.attack_aim), 0);
        world.corve.attack_resolved = 1;
      }
    }
    restore();
    chars::spawn::spawn_nearby(world, true, world.save.difficulty, world.play_flags.has(flag_words::play::HOLD_SPAWNS));
    // The kept state is taken anew after the spawning, so the numbers that spawning drew count
    // from here on. Characters and effects then share one run of numbers, with no restore between
    // them.
    if (demo) world.kept_random = world.random.state;
    chars::update(world, io);
    effects::update(world, io);
    map::chunks::choose_chunks(world, io);
    map::draw_world_objects(world, io);
    for (;;) {
      // If an earlier part of this pass began a load wait, the step ends here until the loads are
      // in, without drawing the chunks.
      if (world.load_wait != 0 && !wait_for_loads(world, io.loads, io.textures)) return;
      if (!some_slot_needs_chunk(world)) break;
      map::chunks::choose_chunks(world, io);
      // When `load_wait` is 0 this call only starts the wait and returns false, so the loop ends
      // and this pass still draws its chunks. Later passes take the load wait branch at the top.
      if (!wait_for_loads(world, io.loads, io.textures)) break;
    }
  }

  map::draw_world_chunks(world, io);
  effects::flare::place(world);
  // The state left for the next step follows from the kept one alone, whatever the characters and
  // effects drew.
  if (demo) world.random.state = world.kept_random + maths::Random::ADDEND;
}

// The state is looked up once, so a state change made by a routine takes effect on a later pass.
// The two logo states do not arrive here, because `tick` runs them itself.
void work_of_state(World& world, StepIo& io) {
  switch (world.game_state) {
    case GameState::Init: init_step(world, io); break;
    case GameState::AutoLoadSavegame: auto_load_step(world, io); break;
    case GameState::MovieIntro:
      if (screens::movie::play_movie(world, io, world.options.extras_unlocked ? "intro_after_ending" : "intro")) {
        states::go_to(world, GameState::MainMenu);
        world.fade.speed = 4096;
      }
      break;
    case GameState::MainMenu: screens::title::update(world, io); break;
    case GameState::LoadSavegameScreen:
    case GameState::SaveScreen: screens::saves::update(world, io); break;
    case GameState::MovieOpening:
      if (screens::movie::play_movie(world, io, "opening")) states::go_to(world, GameState::LoadScreen);
      break;
    case GameState::LoadScreen: map::enter_step(world, io); break;
    case GameState::InGame: in_game(world, io); break;
    case GameState::ExitMovie:
      engine::log::line("game", "the exit movie's state: straight back to play");
      states::go_to(world, GameState::InGame);
      break;
    case GameState::InventoryScreen: screens::inventory::flow::update(world, io); break;
    case GameState::PaperMapScreen: screens::paper_map::update(world, io); break;
    case GameState::Options: screens::options::update(world, io); break;
    case GameState::LoadStatusScreen: status_screen_step(world, io); break;
    case GameState::Credits: screens::credits::update(world, io); break;
    default: states::never_reached(world); break;
  }
}

}  // namespace

// Frames since the last settled step. The test comes first because the sums are unsigned: 100 -
// 103 would wrap to a huge number, where 0 is wanted.
std::int32_t elapsed(const World& world) {
  const auto& c = world.clock;
  if (c.frame_sum <= c.last_frame_sum) return 0;
  const std::uint64_t e = c.frame_sum - c.last_frame_sum;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(e, std::numeric_limits<std::int32_t>::max()));
}

// A forced count can only raise the minimum: with a minimum of 2, a forced 3 needs 3 frames and a
// forced 1 still needs 2.
std::int32_t need(const World& world) {
  const auto& c = world.clock;
  return c.forced ? std::max(c.minimum_frames, c.forced_frames) : c.minimum_frames;
}

// The pass head. It returns 1 while too few frames have passed, 0 when a soft reset used up the
// tick, and 2 when the pass may go on.
std::uint8_t tick_top(World& world, StepIo& io, Pads pads) {
  auto& c = world.clock;
  if (c.waiting) {
    const std::int32_t e = elapsed(world);
    // Returning here leaves `forced` and the last sum untouched, so the next call tests the same
    // wait against a larger elapsed count.
    if (need(world) > e) {
      c.waiting = 1;
      c.waited = e;
      return 1;
    }
    c.last_frame_sum = c.frame_sum;
    c.waiting = 0;
    c.uncapped_frames = e;
    c.frames = c.forced ? c.forced_frames : capped(e);
  }
  // The exchange makes a forced pace last one pass. The step's delta and gravity come from the
  // forced count, while the uncapped delta keeps the frames that really passed.
  if (std::exchange(c.forced, 0u) != 0) {
    c.delta_time = shifted(c.forced_frames, DELTA_PER_FRAME);
    c.delta_time_uncapped = shifted(c.uncapped_frames, DELTA_PER_FRAME);
    c.gravity = shifted(c.forced_frames, GRAVITY_PER_FRAME);
  } else {
    // Counts from the last head that got past its wait. Ten frames since then give n = 4 and a
    // delta of 273, and the uncapped delta is the same in this branch.
    const std::uint64_t since = c.frame_sum > c.previous_call_sum ? c.frame_sum - c.previous_call_sum : 0;
    const auto n = static_cast<std::int64_t>(std::min<std::uint64_t>(since, 4));
    c.delta_time = c.delta_time_uncapped = shifted(n, DELTA_PER_FRAME);
    c.gravity = shifted(n, GRAVITY_PER_FRAME);
  }
  c.previous_call_sum = c.frame_sum;
  // The music's waves move with the step's own time, whatever later stills the world.
  c.music_phase_step = static_cast<std::uint32_t>(c.delta_time);
  c.ticks = maths::add(c.ticks, 1);
  read_pads(world, pads);
  return soft_reset(world, io, pads) ? 0 : 2;
}

// Decides how the next pass begins. A demo forces the recorded frame count, other play states than
// gameplay settle the clock at once so the next head does not wait, and gameplay waits for its
// minimum unless that has already passed.
void pacing_end(World& world) {
  auto& c = world.clock;
  if (world::demo_plays(world)) {
    c.forced = 1;
    // Runs after `after_state` has chosen the demo frame, so the pace belongs to the same frame
    // that `read_pads` uses in the next pass.
    c.forced_frames = world.demo.current.use == input::demo::NO_FRAME ? 1 : world.demo.current.frames;
    c.waiting = 1;
    c.waited = 0;
    world.run_again = false;
    return;
  }
  const std::int32_t e = elapsed(world);
  if (world.play_state != PlayState::Gameplay) {
    c.last_frame_sum = c.frame_sum;
    c.waiting = 0;
    c.uncapped_frames = e;
    c.frames = capped(e);
    world.run_again = false;
    return;
  }
  c.waiting = 1;
  c.waited = 0;
  world.run_again = false;
  // While a fade runs, `waiting` stays 1 and the next head does the waiting, even if enough frames
  // have already passed.
  if (world.fade.status != fade::IDLE) return;
  // With a need of 2 and 3 frames elapsed, the step is settled as 3 frames and `run_again` is set.
  // With 1 elapsed, `waited` becomes 1 and the next head goes on waiting.
  if (e >= need(world)) {
    c.last_frame_sum = c.frame_sum;
    c.waiting = 0;
    c.uncapped_frames = e;
    c.frames = c.forced ? c.forced_frames : capped(e);
    world.run_again = true;
  } else {
    c.waited = e;
  }
}

// Chooses the demo frame for the next pass. A frame is used up only in play and the screens tested
// below; elsewhere, and during fades, the index stands still and the random state goes back to the
// demo's seed, so demo and game stay in step.
void after_state(World& world, engine::loads::Loads& loads) {
  auto& d = world.demo;
  input::demo::take_loaded(world, loads);
  d.previous_fade = d.fade_now;
  d.fade_now = world.fade.status;
  // The mark is read and cleared even when no demo plays, so an old one cannot hold back a later
  // demo.
  const bool skip = std::exchange(d.ready_tested, false);
  if (!world::demo_plays(world)) {
    d.current.use = input::demo::NO_FRAME;
    d.frame_index = 0;
    return;
  }
  const auto end = [&] {
    input::demo::end(world);
    world.random.state = d.seed;
  };
  // Missing data ends the demo, and so does running out of frames: with 100 frames, index 100 ends
  // it.
  if (!d.start || !d.play || d.frame_index >= d.play->frames.size()) {
    end();
    return;
  }
  const auto fading = [](std::int32_t s) { return (s >= 2 && s <= 5) || (s >= 10 && s <= 13); };
  // The fade of the pass before counts too, so the first pass after a fade also uses up no frame.
  if (fading(d.previous_fade) || fading(d.fade_now) || skip) {
    d.current.use = input::demo::NO_FRAME;
    world.random.state = d.seed;
    return;
  }
  const GameState s = world.game_state;
  bool consume = false;
  if (s == GameState::InGame) {
    // Game over, or play entered from the save screen, ends the demo.
    if (world.play_state == PlayState::GameOver || world.previous == GameState::SaveScreen) {
      end();
      return;
    }
    consume = true;
  } else if ((s >= GameState::MapEvent && s <= GameState::PaperMapScreen) || s == GameState::Options) {
    consume = true;
  }
  if (!consume) {
    d.current.use = input::demo::NO_FRAME;
    world.random.state = d.seed;
    return;
  }
  const auto& f = d.play->frames[d.frame_index];
  // The recorded state must match the state the game is in. If it does not, the pad stays
  // untouched for this pass.
  if (f.analog != 2 && f.game_state == static_cast<std::int32_t>(s)) {
    d.current.buttons = f.buttons;
    d.current.game_state = static_cast<std::uint32_t>(f.game_state);
    d.current.random_seed = f.random_seed;
    d.current.axes[0] = f.left_x;
    d.current.axes[1] = f.left_y;
    d.current.axes[2] = f.right_x;
    d.current.axes[3] = f.right_y;
    d.current.frames = f.frames;
    d.current.connected = f.connected ? 1 : 0;
    d.current.use = f.analog;
  } else {
    d.current.use = input::demo::NO_FRAME;
  }
  // The index moves on even when the frame did not match; otherwise one mismatch would hold the
  // demo on the same frame.
  ++d.frame_index;
  world.random.state = d.current.use == input::demo::NO_FRAME ? d.seed : d.current.random_seed;
}

// The end half shared by `main_pass` and the finishing of a logo step. The fade moves here, after
// `after_state` has noted its status for the demo.
void finish_pass(World& world, StepIo& io) {
  fade::update_fade(world, io.canvas);
  sound::requests::run_tasks(world);
  // While the sound side is busy, requests are not answered from here; the load wait answers them
  // by its own call.
  if (!world.sound.busy_now()) {
    files::queue::update_from(world.files, io.loads, io.textures, files::queue::Mode::GameReads, world.data.get(),
                              world.game_state == GameState::InGame && world.play_state == PlayState::EventCall);
  }
  input::update_vibration(world);
  auto& f = world.flare;
  // Holds whether the frame before carried a question about the flare, read before this pass's
  // question takes its place below.
  const std::uint8_t replaced = f.previous_asked;
  f.previous_asked = f.asked;
  f.previous_id = f.id;
  f.asked = 0;
  if (f.placed) {
    f.placed = 0;
    if (!world.effects.flare_hidden) {
      // Settling the question the last frame carried: answered at the step's
      // start, or waited for now.
      bool seen = false;
      if (replaced) {
        // State 2 means the answer is already in `seen`. Otherwise the answer is waited for, and
        // the state is then set to 2 so it is not waited for twice. With no question asked, the
        // flare counts as unseen.
        if (f.answer_state == 2) {
          seen = f.seen != 0;
        } else if (world.answers) {
          seen = effects::flare::counts_as_seen(world.answers->wait(), f.answer_state, f.copied_id);
        }
        f.answer_state = 2;
        f.seen = seen ? 1 : 0;
      }
      // Half-way by a shift, which rounds down: an unseen flare's level of 1
      // reaches 0 and its rays stop being built.
      const std::int32_t toward = seen ? f.target : 0;
      // With a target of 4096, a level of 0 goes to 2048, 3072 and 3584, and comes to rest at
      // 4095, since (4095 + 4096) >> 1 is 4095 again.
      f.level = static_cast<std::int16_t>(maths::wrap16(f.level + toward) >> 1);
      f.dim = !seen;
      // A camera light of 0 puts the flare out at once instead of halving it down.
      if (world.camera.light == 0) {
        f.level = 0;
        f.dim = true;
      }
      f.pieces = glow_pieces(world.data->tables.sine, f.x, f.y, f.a, f.b, f.g, f.level, world.screen_width,
                             world.screen_height, f.dim);
      f.fresh = true;
      f.step = world.clock.ticks;
    }
  }
}

// Call this again each pass until it returns true. `load_wait` goes from 0 to 1, stays at 2 while
// requests are open, then goes to 3 and back to 0, so even an empty queue takes three calls. Each
// false also sets `skip_count`, which makes `main_pass` leave out the end half and resume the
// state's work without a new head.
bool wait_for_loads(World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures) {
  switch (world.load_wait) {
    case 1:
    case 2:
      world.load_wait = files::wait_until_empty(world.files, loads, textures) ? 3 : 2;
      world.skip_count = 1;
      return false;
    case 3:
      world.load_wait = 0;
      return true;
    default:
      // Only the first wait does this; `waiting` then stays set, and later waits leave the
      // vibration alone.
      if (world.files.waiting == 0) {
        world.files.waiting = 1;
        input::start_pattern(world, 0);
        input::update_vibration(world);
      }
      world.load_wait = 1;
      world.skip_count = 1;
      return false;
  }
}

namespace {

using effects::flare::Piece;

// One angle for each ray. `glow_pieces` adds the same turn to all of them, so the rays keep their
// uneven spacing while they turn together.
constexpr std::int32_t GLOW_OFFSETS[16] = {-1991, -1911, -1479, -1308, -682, -568, -170, -22,
                                           56,    398,   455,   682,   1251,  1615, 1672, 1763};

// The corners go upper left, upper right, lower left, lower right, the same order as in `square`.
// Changing one without the other would twist the picture.
void texture(Piece& p, std::uint8_t u0, std::uint8_t v0, std::uint8_t u1, std::uint8_t v1) {
  const std::uint8_t t[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
  std::copy(&t[0][0], &t[0][0] + 8, &p.texture[0][0]);
}

// Positions are worked out in 64 bits and wrapped to 16 only here, when they are stored.
void corner(Piece& p, int i, std::int64_t x, std::int64_t y) {
  p.corners[i][0] = maths::wrap16(static_cast<std::int32_t>(x));
  p.corners[i][1] = maths::wrap16(static_cast<std::int32_t>(y));
}

// `half` is half the side, so the square reaches that far from its centre each way.
void square(Piece& p, std::int64_t cx, std::int64_t cy, std::int64_t half) {
  corner(p, 0, cx - half, cy - half);
  corner(p, 1, cx + half, cy - half);
  corner(p, 2, cx - half, cy + half);
  corner(p, 3, cx + half, cy + half);
}

// Only the low 8 bits are kept, so callers must scale their levels to stay within 255.
void grey(Piece& p, std::int64_t level) {
  const auto g = static_cast<std::uint8_t>(level);
  p.colour[0] = p.colour[1] = p.colour[2] = g;
}

void colour(Piece& p, std::int64_t r, std::int64_t g, std::int64_t b) {
  p.colour[0] = static_cast<std::uint8_t>(r);
  p.colour[1] = static_cast<std::uint8_t>(g);
  p.colour[2] = static_cast<std::uint8_t>(b);
}

}  // namespace

// Builds the flare around (x, y), measured from the middle of the screen. At level `e` of 0 there
// are three pieces, otherwise 22: these three, sixteen rays, two spots on the line through the
// screen's middle, and one more at the centre.
std::vector<Piece> glow_pieces(maths::Sines sines, std::int32_t x, std::int32_t y, std::int32_t a, std::int32_t b,
                               std::int32_t g, std::int32_t e, std::int32_t w, std::int32_t h, bool dim) {
  std::vector<Piece> pieces;
  // Beyond half the screen plus 512 there is nothing to draw: at a width of 320, an x past 672
  // either way gives an empty list.
  if (x < -(w / 2) - 512 || x > w / 2 + 512 || y < -(h / 2) - 512 || y > h / 2 + 512) return pieces;
  const auto sin = [&](std::int64_t angle) -> std::int64_t {
    return maths::sin(sines, static_cast<std::int32_t>(angle));
  };
  const auto cos = [&](std::int64_t angle) -> std::int64_t {
    return maths::cos(sines, static_cast<std::int32_t>(angle));
  };
  // The factor 16 and the shift by 16 undo one of the two 4096 scales: 4096 times 4096 comes out
  // as 4096.
  const std::int64_t u = (16 * sin(g) * cos(b)) >> 16;
  const std::int64_t v = (16 * sin(g) * sin(b)) >> 16;
  // The base size does not vanish with the level: `e` of 0 gives W = 12288 and A = 3072, `e` of
  // 4096 gives 16384 and 4096.
  const std::int64_t W = static_cast<std::int64_t>(e) + 12288;
  const std::int64_t A = W >> 2;
  // Only the first two pieces carry this word, and only when the flare is dim; it is 56 up to a
  // `g` of 1024 and 0 above.
  const std::optional<std::uint32_t> dim_word =
      dim ? std::optional<std::uint32_t>(g <= 1024 ? 56u : 0u) : std::nullopt;

  Piece p1;
  // At full u the centre moves 5 units, and half the side grows from 22 at level 0 to 30 at 4096.
  square(p1, x + ((5 * u) >> 12), y + ((5 * v) >> 12), (30 * A) >> 12);
  p1.page = 6;
  grey(p1, ((W & ~std::int64_t{3}) + A) >> 9);
  texture(p1, 0, 0, 63, 63);
  p1.dim = dim_word;
  pieces.push_back(p1);

  Piece p2;
  square(p2, x, y, 11);
  p2.page = 6;
  grey(p2, 16);
  texture(p2, 0, 0, 63, 63);
  p2.dim = dim_word;
  pieces.push_back(p2);

  Piece p3;
  // Lies on the same line as the first piece but further out: 18 units where that one moves 5.
  square(p3, x + ((9 * u) >> 11), y + ((9 * v) >> 11), (3 * A) >> 8);
  p3.page = 6;
  // Doubling before the cap brings this to its full 48 already at a level of 2048.
  grey(p3, (std::min<std::int64_t>(2 * static_cast<std::int64_t>(e), 4096) * 3) >> 8);
  texture(p3, 0, 0, 63, 63);
  pieces.push_back(p3);
  // The remaining pieces take their brightness from `e` and would be black at 0.
  if (e == 0) return pieces;

  const std::int64_t xy = static_cast<std::int64_t>(x) + y;
  for (std::int32_t offset : GLOW_OFFSETS) {
    // The x + y term turns the rays as the flare moves across the screen.
    const std::int64_t X = offset + ((-static_cast<std::int64_t>(g)) >> 1) + 4 * xy + 682;
    const std::int64_t Y = 111408 + 16 * cos(X - b);
    const std::int64_t Z =
        sines.empty() ? 2048 : (sin((16 * xy + 4 * static_cast<std::int64_t>(a) + 1024 + 12 * X) & ~std::int64_t{3}) + 4096) >> 1;
    // The cap limits the ray's brightness: 6144 at a level of 4096 gives a grey of 96.
    const std::int64_t L = std::min<std::int64_t>((Z * Y) >> 16, 6144);
    const std::int64_t dx = cos(X), dy = sin(X);
    // A quarter turn from (dx, dy), used for the ray's width.
    const std::int64_t nx = sin(X), ny = -cos(X);
    Piece k;
    // The four corners form a diamond that starts just behind the centre. For a direction of
    // (4096, 0) they are 4 behind it, 43 ahead and 47 to each side, and 90 ahead.
    corner(k, 0, x + ((-4 * dx) >> 12), y + ((-4 * dy) >> 12));
    corner(k, 1, x + ((43 * dx) >> 12) + ((47 * nx) >> 12), y + ((43 * dy) >> 12) + ((47 * ny) >> 12));
    corner(k, 2, x + ((43 * dx) >> 12) - ((47 * nx) >> 12), y + ((43 * dy) >> 12) - ((47 * ny) >> 12));
    corner(k, 3, x + ((90 * dx) >> 12), y + ((90 * dy) >> 12));
    k.page = 5;
    grey(k, (L * e) >> 18);
    texture(k, 32, 64, 63, 95);
    pieces.push_back(k);
  }

  Piece p20;
  // About a fifth of the way from the screen's middle to the flare: an x of 100 gives 19.
  square(p20, (819 * static_cast<std::int64_t>(x)) >> 12, (819 * static_cast<std::int64_t>(y)) >> 12, W >> 10);
  p20.page = 7;
  colour(p20, e >> 7, (3 * static_cast<std::int64_t>(e)) >> 8, e >> 7);
  texture(p20, 64, 0, 127, 63);
  pieces.push_back(p20);

  Piece p21;
  // The negative factor puts this spot on the other side of the screen's middle: an x of 100 gives
  // -30.
  square(p21, (-1228 * static_cast<std::int64_t>(x)) >> 12, (-1228 * static_cast<std::int64_t>(y)) >> 12,
         (28 * A) >> 12);
  p21.page = 7;
  colour(p21, (7 * static_cast<std::int64_t>(e)) >> 9, (19 * static_cast<std::int64_t>(e)) >> 11,
         (3 * static_cast<std::int64_t>(e)) >> 9);
  texture(p21, 64, 0, 127, 63);
  pieces.push_back(p21);

  Piece p22;
  square(p22, x, y, 10);
  p22.page = 6;
  p22.mode = 5;
  colour(p22, e >> 6, (3 * static_cast<std::int64_t>(e)) >> 9, (47 * static_cast<std::int64_t>(e)) >> 11);
  texture(p22, 0, 0, 63, 63);
  pieces.push_back(p22);
  return pieces;
}

void hand_over(World& world, StepIo& io) { describe::fill(world, io); }

// Returns true when the tick was spent on a skip or on waiting for frames, and false when a pass
// was finished, reset or left to a movie.
bool main_pass(World& world, StepIo& io, Pads pads) {
  if (world.skip_count > 0) {
    --world.skip_count;
    return true;
  }
  // A resumed pass has had its head already. Running it again would move the clock, read the pads
  // and clear the frame flags in the middle of a step.
  if (!std::exchange(world.skip_head, false)) {
    const std::uint8_t head = tick_top(world, io, pads);
    if (head != 2) return head != 0;
    io.frame.clear();
    world.frame_flags.reset();
    screens::paper_map::new_pass(world);
    world.idle_steps = maths::add(world.idle_steps, 1);
  }
  work_of_state(world, io);
  // A movie takes over before the end half, so no demo frame is used up and no fade step is made
  // for this pass until it resumes.
  if (world.movie.playing) {
    world.skip_head = true;
    return false;
  }
  // Reached when the state's work began or continued a load wait; the same work runs again on the
  // next call.
  if (world.skip_count > 0) {
    --world.skip_count;
    world.skip_head = true;
    return true;
  }
  after_state(world, io.loads);
  // Tested again because the state's work may have changed what the reset depends on; if it fires,
  // the rest of the pass is dropped.
  if (soft_reset(world, io, pads)) return false;
  finish_pass(world, io);
  // Comes after `finish_pass`, so the fade has been drawn and the flare settled before the frame
  // is described.
  hand_over(world, io);
  pacing_end(world);
  return false;
}

// A logo step that changes the state leaves its end half to the next tick through `finish_half`,
// before the new state does any work.
bool tick(World& world, StepIo& io, Pads pads) {
  if (std::exchange(world.finish_half, false)) {
    after_state(world, io.loads);
    if (soft_reset(world, io, pads)) return false;
    finish_pass(world, io);
    pacing_end(world);
    return true;
  }
  // While `own_frame` returns false the movie keeps the tick to itself; once it returns true, the
  // pass below goes on.
  if (world.movie.playing && !screens::movie::own_frame(world, io, pads)) return false;
  const GameState state = world.game_state;
  if (state != GameState::TorvanLogo && state != GameState::BrylLogo) return main_pass(world, io, pads);

  // A logo state runs the pass head only until it lets one pass through. After that each tick is a
  // step, without the frame wait.
  if (!world.top_done) {
    const std::uint8_t head = tick_top(world, io, pads);
    if (head != 2) return (head & 1) != 0;
    world.top_done = true;
  } else if (world.load_wait == 0) {
    // The pass head has read them already on the first pass of the state.
    input::read(world, pads);
  }
  text::keep_font(world, io.loads, io.textures);
  if (state == GameState::TorvanLogo) {
    logos::torvan(world, io);
  } else {
    logos::bryl(world, io);
  }
  const auto texture = world.files.picture(world.logo.ticket);
  // Until the logo's ticket has been answered there is no texture, and the logo is drawn with
  // false and 0.
  screens::logos::draw_logo(world, io, texture.has_value(), texture.value_or(0));
  fade::update_fade(world, io.canvas);
  if (world.load_wait == 0) files::queue::update_from(world.files, io.loads, io.textures, files::queue::Mode::AtOnce);
  logos::follow_save_listing(world, io);
  if (world.game_state != state) {
    // Cleared so that the next logo state runs a head of its own.
    world.top_done = false;
    world.finish_half = true;
  }
  return false;
}

}  // namespace game::frame

namespace game::frame {

namespace {

using engine::draw2d::Draw;

constexpr std::uint16_t PAPER_MAP_LAYER = 80;
constexpr std::uint16_t CLOSE_UP_LAYER = 71;

// The name of a draw that shows a named picture: a sprite at least 256 × 224
// whose texture is one of the queue's named pictures; its record name after
// the last "/", and after the first "-" of that.
std::optional<std::string> named_picture(const World& world, const Draw& d) {
  if (d.kind != engine::draw2d::Kind::Picture || d.rect.width < 256 || d.rect.height < 224) return std::nullopt;
  // Searched from the newest, so the latest name counts if a texture number appears more than
  // once.
  for (auto it = world.files.named_pictures.rbegin(); it != world.files.named_pictures.rend(); ++it) {
    if (it->texture != d.texture) continue;
    std::string name = it->name;
    // The folder goes first, so a dash in a folder name plays no part: "a-b/c-d-e" gives "d-e". A
    // name without a slash or a dash stays as it is.
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (auto dash = name.find('-'); dash != std::string::npos) name.erase(0, dash + 1);
    return name;
  }
  return std::nullopt;
}

// The named picture with the highest draw word (its tag) among the draws
// that pass `take` (later draws win ties).
template <typename Take>
std::optional<std::string> highest_named(const World& world, const engine::draw2d::Canvas& canvas, Take take) {
  std::optional<std::string> best;
  std::uint16_t word = 0;
  for (const Draw& d : canvas.draws) {
    if (!take(d)) continue;
    // Only the low 16 bits of the tag are compared.
    const auto tag = static_cast<std::uint16_t>(d.tag);
    if (auto name = named_picture(world, d); name && (!best || tag >= word)) {
      best = std::move(name);
      word = tag;
    }
  }
  return best;
}

}  // namespace

// Names the screen for the canvas. A movie goes before the game state, and the game state before
// the play state; what is left counts as plain play without a name.
void shows(World& world, engine::draw2d::Canvas& canvas) {
  using K = engine::draw2d::ScreenKind;
  const auto set = [&](std::optional<std::string> name, K kind) {
    canvas.shown_screen = std::move(name);
    canvas.screen_kind = kind;
  };
  if (world.movie.playing) {
    std::string name = world.movie.name;
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    set(name, K::Movie);
    return;
  }
  const auto all = [](const Draw&) { return true; };
  const auto not_paper = [](const Draw& d) { return d.order != PAPER_MAP_LAYER; };
  const auto paper = [](const Draw& d) { return d.order == PAPER_MAP_LAYER; };
  switch (world.game_state) {
    case GameState::Init: set("warning", K::Logo); return;
    case GameState::TorvanLogo: set("torvan", K::Logo); return;
    case GameState::BrylLogo: set("bryl", K::Logo); return;
    case GameState::MovieIntroFadeIn: set("memory-card", K::Logo); return;
    case GameState::AutoLoadSavegame: set("auto-load", K::Logo); return;
    case GameState::Credits: set("credits", K::Logo); return;
    case GameState::MainMenu: set("title", K::Menu); return;
    case GameState::LoadSavegameScreen: set("load", K::Menu); return;
    case GameState::SaveScreen: set("save", K::Menu); return;
    case GameState::InventoryScreen:
      set(world.steps[1] >= 21 && world.steps[1] <= 25 ? "results" : "items", K::Item);
      return;
    // The name stays empty when no named picture lies on the paper map's layer, but the kind is
    // still Map.
    case GameState::PaperMapScreen: set(highest_named(world, canvas, paper), K::Map); return;
    case GameState::Options: {
      const std::int32_t page = world.steps[0];
      // With the kept game shown behind the page, the frame is the game's.
      const auto backdrop = screens::options::backdrop(world);
      const bool kept = world.show_game && world.show_game->frame;
      if (backdrop && describe::game_behind(page, backdrop->byte, kept, world.previous)) {
        set(std::nullopt, K::Play);
      } else if (page == 3 || (page >= 16 && page <= 19)) {
        set(std::nullopt, K::NoRoomAboveWhite);
      } else if (page == 14 || page == 15) {
        set("options-extra", K::Menu);
      } else if (page == 2) {
        set("options-screen-position", K::Menu);
      } else if (page == 4) {
        set("options-controller", K::Menu);
      } else {
        set("options", K::Menu);
      }
      return;
    }
    default:
      break;
  }
  if (world.play_state == PlayState::EventCall) {
    // One draw on the paper map's layer is enough to make the scene a map, whatever close-ups are
    // drawn with it.
    for (const Draw& d : canvas.draws) {
      if (d.order == PAPER_MAP_LAYER) {
        set(highest_named(world, canvas, paper), K::Map);
        return;
      }
    }
    bool close_up = false;
    for (const Draw& d : canvas.draws) {
      // A draw on the close-up layer counts even without a named picture, so a close-up can have
      // an empty name.
      if (d.order != PAPER_MAP_LAYER && (d.order == CLOSE_UP_LAYER || named_picture(world, d))) close_up = true;
    }
    if (close_up) {
      set(highest_named(world, canvas, not_paper), K::CloseUp);
    } else {
      set(std::nullopt, K::Play);
    }
    return;
  }
  if (world.play_state == PlayState::GameOver) {
    // Any layer will do here, and "game-over" stands in when no named picture is drawn.
    auto name = highest_named(world, canvas, all);
    set(name ? std::move(name) : std::optional<std::string>("game-over"), K::Logo);
    return;
  }
  set(std::nullopt, K::Play);
}

}  // namespace game::frame
