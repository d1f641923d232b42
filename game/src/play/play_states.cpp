/*
 * Runs one step of the current play state and moves the game on to the next play state or to a
 * top-level screen. Plain play picks the overlays from event requests and buttons; each overlay
 * then keeps its progress in steps[5] to steps[10], which to_play_state clears so that a state
 * begins at step 0. States that leave for a screen start a fade and wait for the gate, computed
 * afresh at the top of each step. Those begun by an event also set its done flag, through which
 * the story remembers them.
 */
#include "game/src/play/play_states.hpp"

#include <array>

#include "engine/core/src/log.hpp"
#include "game/src/corve.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/play/game_over.hpp"
#include "game/src/play/menus.hpp"
#include "game/src/play/pause.hpp"
#include "game/src/screens/movie.hpp"
#include "game/src/screens/paper_map.hpp"
#include "game/src/saves/screen.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::play::play_states {

namespace {

namespace msg = events::messages;

// Indexed by movie number, so the order matters: 16 is \"wyndra_spotted\" and 17 is \"opening\".
constexpr std::array<std::string_view, MOVIES> MOVIE_NAMES = {
    "movie_0",  "movie_1",  "movie_2",  "movie_3",  "movie_4",  "movie_5",          "movie_6",
    "movie_7",  "movie_8",  "movie_9",  "movie_10", "movie_11", "movie_12",         "movie_13",
    "movie_14", "movie_15", "wyndra_spotted",      "opening"};

// The play-state step block: event.step, the services step, two timers
// (the fade-started flag and the frame counter), a spare.
std::int32_t& step_of(world::World& world) { return world.steps[5]; }
void clear_block(world::World& world) {
  for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
}
void clear_counters(world::World& world) {
  for (std::size_t i = 6; i <= 9; ++i) world.steps[i] = 0;
}

// Flag 0 stands for no flag, so story flag 0 cannot be set through here.
void set_flag(world::World& world, std::int32_t flag) {
  if (flag != 0) world.save.set_story_flag(flag);
}

// A new play state; its step block starts cleared.
void to_play_state(world::World& world, PlayState s) {
  world.play_state = s;
  clear_block(world);
  world.steps[10] = 0;
}

// The loads a menu or movie settles before it goes on: the chunks are
// chosen and the file queue must have emptied.
bool loads_settled(world::World& world, StepIo& io) {
  map::chunks::choose_chunks(world, io);
  return files::wait_until_empty(world.files, io.loads, io.textures);
}

// The light key: toggles the carried light; the save's toggle bit is set
// from the new state, so a scene that left the two apart cannot keep them so.
void light_key(world::World& world) {
  if (world.pads.empty()) return;
  if ((world.pads[0].pressed & world.options.control(Action::Light)) == 0) return;
  if ((world.corve.item_bits & items::inventory::CARRIES_LIGHT) == 0) return;
  maps::flashlight::set(world, !maps::flashlight::is_on(world));
}

// Triggers and the room update run before the keys are read. With no health left the step ends
// early, so neither the keys nor a requested play state are acted on.
void gameplay(world::World& world, StepIo& io) {
  events::run_triggers(world, io, world.corve.target.present != 0);
  map::rooms::update_room(world);
  const std::int32_t h = world.corve.health;
  // Health in units of 40960, rounded up: 40960 gives 1 and 40961 gives 2. The sum is made in 64
  // bits so that a large health cannot overflow.
  const std::int64_t k = (static_cast<std::int64_t>(h) + 40959) / 40960;
  // Vibration patterns are for low health: 245760 gives 6 and pattern 12, while 245761 gives 7 and
  // starts none. Health 0 gives index 0, pattern 17.
  if (k >= 0 && k <= 6) {
    constexpr std::array<std::int32_t, 7> LOW_HEALTH = {17, 16, 16, 15, 14, 13, 12};
    input::start_pattern_at(world, LOW_HEALTH[static_cast<std::size_t>(k)], 128);
  }
  if (h < 1) return;
  light_key(world);
  auto& ev = world.events;
  const auto pressed = world.pads.empty() ? 0u : world.pads[0].pressed;
  // 255 means no request. A request from the events wins over a button pressed in the same step.
  if (ev.requested_play_state != 255) {
    to_play_state(world, static_cast<PlayState>(ev.requested_play_state));
  } else if ((pressed & world.options.control(Action::Pause)) != 0) {
    // Pause is tested ahead of the player-state check below, so it works even in the states that
    // block the status, map and options keys.
    to_play_state(world, PlayState::Paused);
  } else if (world.corve.upper_state != 25 && world.corve.control_state != 5 && world.corve.control_state != 6) {
    if ((pressed & world.options.control(Action::Item)) != 0) {
      to_play_state(world, PlayState::StatusMenu);
    } else if ((pressed & world.options.control(Action::Map)) != 0) {
      to_play_state(world, PlayState::MapScreen);
      ev.message_step = 0;
    } else if ((pressed & world.options.control(Action::Option)) != 0) {
      to_play_state(world, PlayState::OptionsMenu);
    }
  }
  const auto s = world.play_state;
  if (s == PlayState::OptionsMenu || s == PlayState::StatusMenu || s == PlayState::MapScreen) {
    // Raised for the three menus, however they were chosen, and lowered again only once the fade
    // is idle, so it holds through a fade after the menu.
    world.play_flags.set(flag_words::play::MENU_OPENING);
  } else if (world.fade.status == fade::IDLE) {
    world.play_flags.clear(flag_words::play::MENU_OPENING);
  }
}

// Starts the fade, then settles the loads, then requests the background picture, then waits for
// black. The gate is not looked at until step 2, so a fade that ends early cannot open the screen
// while files are still queued.
void options_menu(world::World& world, StepIo& io) {
  auto& step = step_of(world);
  if (step == 0) {
    world.fade.status = fade::OUT;
    world.fade.speed = 0;
    step = 1;
  } else if (step == 1) {
    if (!loads_settled(world, io)) return;
    sound::requests::tasks::request(world, 19);
    world.options_screen.background = {
        true, world.files.request_picture(io.loads, world.data->record_name(screens::options::BACKGROUND_FILE))};
    step = 2;
  } else if (world.events.gate == 1) {
    enter(world, GameState::Options);
  }
}

bool owns_paper_map(const world::World& world) {
  // The range check comes first because shifting a 32-bit value by 32 or more is undefined.
  const std::uint32_t bit = world.save.paper_map;
  return bit < 32 && (world.save.paper_maps >> bit & 1u) != 0;
}

// A readable map fades out and opens its own screen; otherwise a message is drawn over play and no
// screen is entered. Ownership and darkness are tested anew each step.
void map_screen(world::World& world, StepIo& io) {
  const bool owned = owns_paper_map(world);
  if (owned && !events::too_dark(world)) {
    auto& step = step_of(world);
    if (step == 0) {
      screens::paper_map::read_markings(world, io, world.save.paper_map);
      world.fade.status = fade::OUT;
      world.fade.speed = 0;
      step = 1;
    } else if (world.events.gate == 1) {
      enter(world, GameState::PaperMapScreen);
    }
    return;
  }
  // Not owned (3) or too dark to read (4): the message, until answered or the map key.
  const std::int32_t r = msg::draw_map_message(world, io, owned ? 4 : 3);
  const bool map_key =
      !world.pads.empty() && (world.pads[0].pressed & world.options.control(Action::Map)) != 0;
  if (r > 0 || map_key) {
    // Reset here since the map key can close the message before it has run to its own end, and the
    // next message must begin at its first step.
    world.events.message_step = 0;
    to_play_state(world, PlayState::Gameplay);
  }
}

// Fades out, settles the loads, waits for black, then plays the movie over as many steps as it
// needs. Step 3 falls to the default case, which repeats until play_movie answers that it has
// finished.
void movie(world::World& world, StepIo& io) {
  auto& step = step_of(world);
  switch (step) {
    case 0:
      world.fade.status = fade::GOING_OUT;
      world.events.gate = 0;
      step = 1;
      return;
    case 1:
      if (loads_settled(world, io)) step = 2;
      return;
    case 2:
      if (world.events.gate != 1) return;
      // Pattern 0 is started and the vibration updated at once, before the first movie step,
      // unless bit 0 of the movie flags is set.
      if ((world.movie.flags & 1) == 0) {
        input::start_pattern(world, 0);
        input::update_vibration(world);
      }
      step = 3;
      [[fallthrough]];
    default: {
      const std::int32_t n = world.events.argument;
      // An unknown number counts as finished: it is logged, and the done flag and the return to
      // play follow as usual, so the game does not hang on it.
      bool finished = true;
      if (n >= 0 && n < MOVIES) {
        finished = screens::movie::play_movie(world, io, movie_name(n));
      } else {
        engine::log::line("movie", "the game has no movie {}: not played", n);
      }
      if (!finished) return;
      input::start_pattern(world, 1);
      set_flag(world, done_flag(world));
      const bool restart = (world.events.current.flags & 2) != 0;
      enter(world, GameState::InGame);
      if (restart) world.steps[0] = 1;
      return;
    }
  }
}

// Prepares the move to another area and enters the load screen in a single step. With next false,
// the map number is saved and its read starts now; with next true, next_area and the loading
// screen are stored for later.
void area_change(world::World& world, StepIo& io, bool next) {
  auto& ev = world.events;
  // When a place script set the state, the current event's record does not belong to this change,
  // so empty points and zeros stand in for its fields.
  const bool script_run = ev.running == 2;
  const events::Point none{};
  const events::Point& start = script_run ? none : ev.current.start;
  const events::Point& end = script_run ? none : ev.current.end;
  const std::uint8_t sound_pair = script_run ? 0 : ev.current.sound_pair;
  const std::uint8_t map = script_run ? 0 : ev.current.map;
  world.play_flags.put(flag_words::play::CAMERA_TURN, ev.running == 1);
  const auto& pairs = world.data->tables.sound_pairs;
  // A pair number past the table gives sound 0.
  const std::uint16_t sound = sound_pair < pairs.size() ? pairs[sound_pair][0] : 0;
  sound::requests::tasks::request(world, sound);
  world.sound.requests.kept_sound = sound;  // the area's sound set: cutting every effect spares it
  if (sound_pair == 7) {
    ev.pair_7_byte = 0;
    world.play_flags.set(flag_words::play::DOOR_SOUNDS_PENDING);
  }
  ev.target_x = start.x;
  ev.target_z = start.z;
  if (start.parameter_1 == 1) {
    // Relative placement: the player keeps his offset from the end point.
    ev.target_x = start.x - end.x + world.corve.x;
    ev.target_z = start.z - end.z + world.corve.z;
  }
  if (!next) {
    ev.load_kind = 2;
    world.save.map = map;
    map::enter::start_map_read(world, io, map);
  } else {
    ev.load_kind = 1;
    // Zero in the record keeps the next_area already set. The loading screen is stored one higher
    // than its number, so 3 selects screen 2 and 0 changes nothing.
    if (map != 0) ev.next_area = map;
    if (start.loading_screen != 0) ev.loading_screen = start.loading_screen - 1;
  }
  world.entry_mode = ev.load_kind;  // the road map entry takes
  set_flag(world, done_flag(world));
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  enter(world, GameState::LoadScreen);
  ev.load_screen_tick = world.clock.ticks;
  ev.load_screen_level = 127;
}

void read_message(world::World& world, StepIo& io) {
  auto& ev = world.events;
  const std::int32_t flag = done_flag(world);
  // Gives the step its kept delta back, so the world moves on behind the message, when the event's
  // bit 0 asks for it or scene time does not stand.
  if ((ev.current.flags & 1) != 0 || !events::scene_time_stands(world)) {
    world.clock.delta_time = ev.kept_delta;
  }
  // Freezing belongs to the message's first step; the unfreeze below pairs with it once the
  // message answers 1.
  if (ev.message_step == 0) msg::freeze_corve(world);
  if (msg::draw_map_message(world, io, ev.argument) == 1) {
    set_flag(world, flag);
    to_play_state(world, PlayState::Gameplay);
    corve::map_side::unfreeze(world);
  }
}

// Keeps the highlighted save in line with the listing, notes where the player stands, shows the
// first-time message if due, then fades out and opens the save screen when the gate is reached.
void save_point(world::World& world, StepIo& io) {
  auto& ev = world.events;
  // The highlighted save follows the listing.
  if (io.saves.changes() != ev.save_seen_changes) {
    ev.save_seen_changes = static_cast<std::uint32_t>(io.saves.changes());
    const auto& entries = io.saves.entries();
    std::optional<std::size_t> pick;
    // The save chosen earlier wins if it is still listed. Otherwise the highest number is taken,
    // the later entry on a tie: numbers 3, 7, 7 pick index 2. An empty listing leaves the
    // highlight as it was.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (world.save_choice.present && entries[i].number == world.save_choice.number) {
        pick = i;
        break;
      }
    }
    if (!pick) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!pick || entries[i].number >= entries[*pick].number) pick = i;
      }
    }
    if (pick) ev.highlighted_save = static_cast<std::uint32_t>(*pick);
    world.steps[1] = 0;
  }
  auto& step = step_of(world);
  if (step == 0) {
    // Step 0 repeats for as long as the message is up; steps[6] makes sure the position and health
    // are recorded once. clear_counters resets it when the fade begins.
    if (world.steps[6] == 0) {
      ev.save_point = ev.argument;
      world.save.location = static_cast<std::int8_t>(ev.argument);
      world.save.corve = {world.corve.x, world.corve.z, world.corve.angles[1]};
      world.save.health = world.corve.health;
      world.steps[6] = 1;
    }
    constexpr std::int32_t ASKED = 186;
    // Shown until it has been answered once, and not for save points 0 and 24. Any answer but 1
    // leaves the state at step 0, to ask again next step.
    if (!world.save.story_flag(ASKED) && ev.argument != 24 && ev.argument != 0) {
      if (msg::draw_map_message(world, io, 2) != 1) return;
      world.save.set_story_flag(ASKED);
    }
    saves::screen::load_picture(world, io);
    world.fade.status = fade::OUT;
    world.fade.speed = 0;
    clear_counters(world);
    step = 1;
  } else if (world.events.gate == 1) {
    world.fade.status = fade::IN;
    // The loops are quieted once the picture is black, just before the save screen takes over.
    menus::quiet_for_menu(world);
    enter(world, GameState::SaveScreen);
  }
}

void event_call(world::World& world, StepIo& io) {
  auto& ev = world.events;
  // The flag is set before the scene runs, so the scene already sees it. Unlike done_flag, this
  // also needs the event's flags to be nonzero.
  if (ev.running != 2 && ev.current.flags != 0) set_flag(world, ev.current.done_flag);
  // The step's delta stands: the scene may stop or halve it, and the rest of
  // the pass runs on what it leaves.
  const auto& place = maps::places::current(world);
  if (place.event) place.event(world, io, static_cast<std::uint32_t>(ev.argument));
}

}  // namespace

std::int32_t delta(const world::World& world) {
  // Lets the pause menu's blink and the play clock go on while the step's delta is zero.
  return world.clock.delta_time != 0 ? world.clock.delta_time : world.clock.delta_time_uncapped;
}

std::string_view movie_name(std::int32_t n) {
  return n >= 0 && n < MOVIES ? MOVIE_NAMES[static_cast<std::size_t>(n)] : std::string_view{};
}

std::int32_t done_flag(const world::World& world) {
  // The record in current is not this change's own when a script is running, so its flag must not
  // be set.
  return world.events.running == 2 ? 0 : world.events.current.done_flag;
}

void enter(world::World& world, GameState to) { states::go_to(world, to); }

void run(world::World& world, StepIo& io) {
  // The way on for the menus and the movie: the fade has reached full black.
  world.events.gate = fade::held(world.fade) ? 1 : 0;
  switch (world.play_state) {
    case PlayState::Gameplay: gameplay(world, io); break;
    case PlayState::OptionsMenu: options_menu(world, io); break;
    case PlayState::StatusMenu: enter(world, GameState::LoadStatusScreen); break;
    case PlayState::MapScreen: map_screen(world, io); break;
    case PlayState::Movie: movie(world, io); break;
    case PlayState::LoadArea: area_change(world, io, false); break;
    case PlayState::LoadAreaNext: area_change(world, io, true); break;
    case PlayState::ReadMessage: read_message(world, io); break;
    case PlayState::SaveMenuOpen:
    case PlayState::SaveMenu: save_point(world, io); break;
    case PlayState::EventCall: event_call(world, io); break;
    case PlayState::EventSetFlag:
      world.clock.delta_time = world.events.kept_delta;
      set_flag(world, done_flag(world));
      to_play_state(world, PlayState::Gameplay);
      break;
    case PlayState::EventPlaySound:
      world.clock.delta_time = world.events.kept_delta;
      // The argument counts from sound 1280: 5 requests 1285.
      sound::requests::tasks::request(world, static_cast<std::uint16_t>(world.events.argument + 1280));
      set_flag(world, done_flag(world));
      to_play_state(world, PlayState::Gameplay);
      break;
    case PlayState::GameOver: game_over::run(world, io); break;
    case PlayState::Paused: pause::run(world, io); break;
    // A value with no case of its own falls back to plain play with a cleared step block.
    default: to_play_state(world, PlayState::Gameplay); break;
  }
}

}  // namespace game::play::play_states
