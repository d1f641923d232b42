/*
 * Runs the save and load screen as a state machine: step word 0 holds the phase and step word 1
 * the sub-step inside it. Once start has reset the screen, choosing, prompt and leaving read the
 * pad; a choice leads to write or load_game, and a good load to continue_game. The highlight is
 * kept as new_row plus the save choice's cursor, and that cursor indexes the listing, not the
 * sorted rows on show. A write spreads over two steps, since its result is read back from the
 * listing. update runs the phase first and draws afterwards, so a drawing shows the step's
 * outcome.
 */
#include "game/src/screens/saves.hpp"

#include <algorithm>

#include "engine/core/src/log.hpp"
#include "game/src/frame.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/map.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/options/draw.hpp"
#include "game/src/screens/saves/draw.hpp"
#include "game/src/screens/title.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::screens::saves {

namespace {

using game::saves::screen::Outcome;
using game::saves::screen::Task;
using world::World;

constexpr std::size_t SUB_STEP = 1;
constexpr std::uint16_t SOUND_FROM_INVENTORY = 23;

bool pressed(const World& world, Action a) {
  return !world.pads.empty() && (world.pads[0].pressed & world.options.control(a)) != 0;
}
std::uint32_t pressed(const World& world) { return world.pads.empty() ? 0 : world.pads[0].pressed; }
std::uint32_t repeat(const World& world) { return world.pads.empty() ? 0 : world.pads[0].repeat; }

void black(engine::draw2d::Canvas& canvas) {
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Rectangle;
  d.rect = {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)};
  canvas.draws.push_back(d);
}

// Sub-step 0 is CHOOSING when browsing, and in write and continue_game it marks the first of their
// turns, so each change of phase has to reset it.
void to(World& world, std::int32_t step) {
  world.steps[0] = step;
  world.steps[SUB_STEP] = CHOOSING;
}

}  // namespace

std::size_t highlighted_row(const World& world, const std::vector<Row>& list) {
  const auto& s = world.save_screen;
  for (std::size_t r = 0; r < list.size(); ++r) {
    if (list[r].new_save == s.new_row && (s.new_row || list[r].index == world.save_choice.cursor)) return r;
  }
  // The cursor's save is not in the list, or the new-save row is highlighted in a list without
  // one: take the topmost save.
  for (std::size_t r = 0; r < list.size(); ++r) {
    if (!list[r].new_save) return r;
  }
  return 0;
}

namespace {

void choosing(World& world, StepIo& io) {
  auto& s = world.save_screen;
  frame::logos::follow_save_listing(world, io);
  if (pressed(world) != 0) s.write_failed = false;
  const auto list = rows(world.game_state, io.saves);
  std::size_t r = highlighted_row(world, list);
  const std::uint32_t rep = repeat(world);
  if ((rep & input::GO_UP) && r > 0) {
    --r;
    options::menu_sound(world, options::SOUND_MOVE);
  }
  if ((rep & input::GO_DOWN) && r + 1 < list.size()) {
    ++r;
    options::menu_sound(world, options::SOUND_MOVE);
  }
  // With no rows at all the highlight keeps its old value; Enter then still goes to LOADING, where
  // load_game answers NothingSaved.
  if (r < list.size()) {
    s.new_row = list[r].new_save;
    // Stored as a listing index: with numbers 3, 7, 5 listed, the top save row stores 1.
    if (!s.new_row) world.save_choice.cursor = static_cast<std::uint32_t>(list[r].index);
  }
  const bool enter = pressed(world, Action::Enter);
  if (enter) {
    if (world.game_state == GameState::SaveScreen) {
      if (s.new_row) {
        to(world, WRITING);
      } else {
        // The overwrite question opens on No, so a second Enter alone replaces nothing.
        s.yes = false;
        world.steps[SUB_STEP] = PROMPT;
      }
    } else {
      to(world, LOADING);
    }
    options::menu_sound(world, options::SOUND_CHOOSE);
  } else if (pressed(world, Action::Cancel)) {
    // Only the fade starts here; leaving does the change of state once the fade holds.
    world.fade.status = fade::GOING_OUT;
    world.steps[SUB_STEP] = LEAVING;
    options::menu_sound(world, options::SOUND_BACK);
    if (s.opened_from == GameState::InventoryScreen) {
      sound::requests::tasks::request(world, SOUND_FROM_INVENTORY);
      title::load_title_image(world, io);
    }
  }
}

void prompt(World& world) {
  auto& s = world.save_screen;
  // Ends a message still counting down, which would be drawn just below the question.
  s.message_time = 0;
  const std::uint32_t p = pressed(world);
  if (p & input::GO_LEFT) {
    s.yes = true;
    options::menu_sound(world, options::SOUND_MOVE);
  }
  if (p & input::GO_RIGHT) {
    s.yes = false;
    options::menu_sound(world, options::SOUND_MOVE);
  }
  const bool enter = pressed(world, Action::Enter);
  if (enter) {
    // Yes goes to write with new_row still false, which makes it replace the save under the
    // cursor; No resumes the list.
    to(world, s.yes ? WRITING : BROWSING);
    options::menu_sound(world, options::SOUND_CHOOSE);
  } else if (pressed(world, Action::Cancel)) {
    world.steps[SUB_STEP] = CHOOSING;
    options::menu_sound(world, options::SOUND_BACK);
  }
}

void leaving(World& world, StepIo& io) {
  // Called each step until the fade holds and the loads are in; the black rectangle covers the
  // canvas during the wait for the loads.
  if (!fade::held(world.fade)) return;
  black(io.canvas);
  if (!frame::wait_for_loads(world, io.loads, io.textures)) return;
  world.save_choice.chosen = false;
  const auto& s = world.save_screen;
  GameState next = GameState::MainMenu;
  if (s.opened_from == GameState::InventoryScreen) {
    next = GameState::InventoryScreen;
  } else if (world.game_state == GameState::SaveScreen) {
    next = GameState::InGame;
  }
  states::go_to(world, next);
}

// The first turn sends the job and shows the working message; the second looks for the written
// save in the listing. A failure to get a number or to make the bytes leaves last_write empty, and
// so ends as Failed by the same path.
void write(World& world, StepIo& io) {
  auto& s = world.save_screen;
  if (world.steps[SUB_STEP] == 0) {
    s.task = Task::Saving;
    // Counted before the save becomes bytes, so the file holds the new count.
    if (world.save.location != NOT_COUNTED_LOCATION) {
      world.save.stats.saves_made = static_cast<std::int16_t>(world.save.stats.saves_made + 1);
    }
    s.last_write.reset();
    // No number is handed out once they are used up: nothing is written and
    // the check reports the failure.
    if (const auto number = io.saves.next_number()) {
      auto bytes = world.save.to_bytes();
      if (!bytes) {
        engine::log::line("saves", "the save to its bytes: {}: not written", bytes.error());
      } else {
        engine::save_files::Write job{*bytes, *number, std::nullopt};
        // An overwrite is written under a fresh number and names the old save as the one it
        // replaces; the bounds test covers a cursor past the listing.
        if (!s.new_row) {
          const auto& entries = io.saves.entries();
          const auto at = static_cast<std::size_t>(world.save_choice.cursor);
          if (at < entries.size() && entries[at].number != *number) job.replaces = entries[at].number;
        }
        io.saves.send(engine::save_files::Job(std::move(job)));
        s.last_write = LastWrite{std::move(*bytes), *number};
      }
    }
    s.outcome = Outcome::Working;
    s.message_time = MESSAGE_STEPS;
    world.steps[SUB_STEP] = 1;
    return;
  }
  const auto last = std::exchange(s.last_write, std::nullopt);
  const auto& entries = io.saves.entries();
  // Number and bytes must both match: a listed file with the right number but other contents
  // counts as a failure.
  const auto found = last ? std::find_if(entries.begin(), entries.end(),
                                         [&](const auto& e) { return e.number == last->number && e.bytes == last->bytes; })
                          : entries.end();
  if (found != entries.end()) {
    s.outcome = Outcome::Done;
    world.save_list.keep(world.save);
    // Moves the highlight from the new-save row to the save just written, at its place in the
    // listing.
    s.new_row = false;
    world.save_choice.cursor = static_cast<std::uint32_t>(found - entries.begin());
  } else {
    s.outcome = Outcome::Failed;
    s.write_failed = true;
  }
  to(world, BROWSING);
}

}  // namespace

std::vector<Row> rows(GameState state, const engine::save_files::Saves& listing) {
  std::vector<Row> out;
  const auto& entries = listing.entries();
  out.reserve(entries.size() + 1);
  if (state == GameState::SaveScreen) out.push_back(Row{true, 0});
  const std::size_t first = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) out.push_back(Row{false, i});
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [&](const Row& a, const Row& b) { return entries[a.index].number > entries[b.index].number; });
  return out;
}

void start(World& world, StepIo& io) {
  auto& s = world.save_screen;
  if (world.previous == GameState::MainMenu) world.skip_count = 8;
  frame::logos::set_screen(world, io.canvas, 320, 224);
  world.fade.status = fade::IN;
  black(io.canvas);
  s.load_failed = false;
  s.message_time = 0;
  s.saving = world.game_state == GameState::SaveScreen;
  s.opened_from = world.previous;
  frame::logos::follow_save_listing(world, io);
  world.save_choice.chosen = true;
  const auto& entries = io.saves.entries();
  // The automatic continue keeps the cursor it was given; otherwise the highest number is chosen,
  // which is also the first save row shown.
  if (world.game_state != GameState::AutoLoadSavegame && !entries.empty()) {
    const auto highest = std::max_element(entries.begin(), entries.end(),
                                          [](const auto& a, const auto& b) { return a.number < b.number; });
    world.save_choice.cursor = static_cast<std::uint32_t>(highest - entries.begin());
  }
  s.new_row = s.saving;
  s.flash = 0;
  s.yes = false;
  s.just_written = false;
  s.last_write.reset();
  // Keeps the drawing from taking a WRITING left by an earlier visit for a write just finished.
  s.step_seen = BROWSING;
  s.top = 0;
  to(world, BROWSING);
}

void update(World& world, StepIo& io) {
  // start moves step word 0 to BROWSING, so the opening step goes on into the switch below.
  if (world.steps[0] == START) start(world, io);
  switch (world.steps[0]) {
    case BROWSING:
      // No input is taken until the listing has arrived, but the screen is still drawn.
      if (!io.saves.listed()) break;
      switch (world.steps[SUB_STEP]) {
        case CHOOSING: choosing(world, io); break;
        case PROMPT: prompt(world); break;
        case LEAVING: leaving(world, io); break;
        default: break;
      }
      break;
    case WRITING: write(world, io); break;
    case LOADING: load_game(world, io); break;
    case CONTINUING: continue_game(world, io); break;
    default: break;
  }
  // Read after the phase has run, as load_game can turn AutoLoadSavegame into LoadSavegameScreen.
  const GameState state = world.game_state;
  if (state != GameState::SaveScreen && state != GameState::LoadSavegameScreen) return;
  options::keep_small_font(world, io.loads, io.textures);
  draw::draw(world, io);
  if (state == GameState::SaveScreen) sound::requests::update_under_menu(world);
}

void load_game(World& world, StepIo& io) {
  auto& s = world.save_screen;
  s.task = Task::Loading;
  s.message_time = MESSAGE_STEPS;
  const auto& entries = io.saves.entries();
  const auto at = static_cast<std::size_t>(world.save_choice.cursor);
  bool loaded = false;
  if (s.new_row || at >= entries.size()) {
    s.outcome = Outcome::NothingSaved;
  } else if (auto save = game::saves::record::Save::from_bytes(entries[at].bytes); !save) {
    engine::log::line("saves", "save {}: {}: not loaded", entries[at].number, save.error());
    s.outcome = Outcome::Damaged;
  } else {
    world.save = std::move(*save);
    world.chars.on_corve.put_away = 0;
    s.outcome = Outcome::Done;
    s.message_time = LOADED_MESSAGE_STEPS;
    loaded = true;
  }
  if (!loaded) {
    s.load_failed = true;
    to(world, BROWSING);
    // The automatic continue cannot take this save: the player picks one
    // instead of the load being tried again every step.
    if (world.game_state == GameState::AutoLoadSavegame) world.game_state = GameState::LoadSavegameScreen;
    return;
  }
  to(world, CONTINUING);
}

// The first turn sets up the world, asks for the map and starts the fade; later turns wait until
// the fade holds and no file is pending, then enter the load screen.
void continue_game(World& world, StepIo& io) {
  if (world.steps[SUB_STEP] == 0) {
    world.save_list.keep(world.save);
    world.save_choice.chosen = false;
    map::enter::init_world(world, io);
    world.entry_mode = map::enter::CONTINUE;
    map::enter::take_over_map(world, world.save.map);
    map::enter::start_map_read(world, io, world.save.map);
    world.fade.status = fade::OUT;
    world.steps[SUB_STEP] = 1;
    return;
  }
  if (!fade::held(world.fade) || !world.files.empty()) return;
  frame::logos::clamp_offset(world);
  sound::requests::tasks::request(world, world.options.mono ? 1 : 2);
  options::set_volumes(world, world.options.music_volume, world.options.effects_volume);
  states::go_to(world, GameState::LoadScreen);
}

}  // namespace game::screens::saves
