/*
 * Runs the options menu as a state machine: update notes where the canvas ends, lets transition
 * act on the step word, then draws and reads input for whatever step that left, and closes with
 * picture_waiting. Moving to another page starts a fade and sets an in-between step, which hands
 * over once the screen is held black. Settings are written straight into world.options, cursors
 * sit in the step words and the highlight's timing in world.options_screen. A brightness or
 * graphics page opened from the pause menu goes back to play instead of to the main page.
 */
#include "game/src/screens/options.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "engine/core/src/controller.hpp"
#include "game/src/frame.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/screens/options/brightness_page.hpp"
#include "game/src/screens/options/brightness_rows.hpp"
#include "game/src/screens/options/controller_page.hpp"
#include "game/src/screens/options/draw.hpp"
#include "game/src/screens/options/flow.hpp"
#include "game/src/screens/options/graphics_page.hpp"
#include "game/src/screens/options/screen_position.hpp"
#include "game/src/screens/title.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::options {

namespace {

namespace ctl = engine::controller;
using world::World;

// The menu moves an index through this table and stores the entry, so the option holds 0, 2, 5 or
// 11 while blood_index runs from 0 to 3.
constexpr std::array<std::uint8_t, 4> BLOOD_COLOURS = {0, 2, 5, 11};
constexpr std::uint32_t WAIT_SHOWN = 31;  // waiting steps before the preparing view shows

using flow::black;
using flow::opened_at_page;
using flow::picture_wait;
using flow::pressed;
using flow::repeat;
using flow::to;
using flow::back_to_play;

std::int32_t page_asked(const World& world) { return world.events.pause.options_row; }
// Only the first pad drives the menu. Null stands for no pad, so callers test it before reading
// buttons.
const input::PadState* pad(const World& world) { return world.pads.empty() ? nullptr : &world.pads[0]; }

// Both ways to the brightness page, the menu row and start_trip, ask here before the
// ENTER_BRIGHTNESS step waits for the loads.
void ask_brightness_picture(World& world, StepIo& io) {
  auto& s = world.options_screen;
  s.brightness_picture = {true, world.files.request_picture(io.loads, world.data->record_name(BRIGHTNESS_FILE))};
}

// Step 0: set-up on entry and on return from the extra page. False when
// the step ends here (the first entry's hold).
bool enter_main(World& world, StepIo& io) {
  auto& s = world.options_screen;
  // Outside play the first call only sets the hold and leaves the step at ENTER_MAIN, so the next
  // call finds once at 8 and goes on. As once is then cleared, coming back from the extra page
  // holds again.
  if (world.previous != GameState::InGame && s.once == 0) {
    s.once = 8;
    world.skip_count = 8;
    return false;
  }
  s.once = 0;
  s.position.backdrop = 0;
  world.fade.status = 7;
  world.clock.minimum_frames = 1;
  frame::logos::set_screen(world, io.canvas, 320, 224);
  if (world.previous == GameState::InGame) sound::requests::stop_radio(world);
  world.steps[MAIN_ROW] = world.steps[EXTRA_ROW] = 0;
  s.main_previous = s.extra_previous = 0;
  s.highlight = 0;
  if (s.icons.state == 0) s.icons = Icons{};  // a picture missing on the last visit is asked again
  const auto& o = world.options;
  // One choice exists from the start and each of the five low unlock bits adds one: bits 00101
  // give 1 + 2 = 3 choices, numbered 0 to 2.
  s.ammo_choices = 1 + std::popcount(static_cast<unsigned>(o.extras_unlocked & 0x1F));
  const auto* blood = std::find(BLOOD_COLOURS.begin(), BLOOD_COLOURS.end(), o.blood_colour);
  // A stored colour outside the table leaves the index as it was.
  if (blood != BLOOD_COLOURS.end()) s.blood_index = static_cast<std::int32_t>(blood - BLOOD_COLOURS.begin());
  s.extra_rows = o.extras_unlocked != 0 ? 8 : 6;
  to(world, MAIN_OPTIONS);
  // Has to follow to(MAIN_OPTIONS), which would otherwise overwrite the step that start_trip sets.
  if (opened_at_page(world) && world.previous == GameState::InGame) start_trip(world, io, page_asked(world));
  return true;
}

void main_input(World& world, StepIo& io) {
  auto& s = world.options_screen;
  auto& o = world.options;
  show_game::control(world, 0);
  // Counts up to 8 and stays there. A move sets it to 0, so the next seven steps return below and
  // the eighth reads the pad again, which gives the highlight time to glide.
  s.highlight = std::min(s.highlight, 7) + 1;
  if (s.highlight != 8) return;
  auto& row = world.steps[MAIN_ROW];
  s.main_previous = row;
  const bool enter = pressed(world, Action::Enter);
  // Option closes the menu only during play, and Enter wins when both are pressed. The return
  // keeps the row code from replacing the LEAVE step.
  if (world.previous == GameState::InGame && pressed(world, Action::Option) && !enter) {
    menu_sound(world, SOUND_BACK);
    to(world, LEAVE);
    return;
  }
  const std::uint32_t r = repeat(world), p = pressed(world);
  if (r & input::GO_UP) {
    menu_sound(world, SOUND_MOVE);
    s.highlight = 0;
    // Adding 8 modulo 9 steps back without going negative: row 0 gives 8, row 3 gives 2. The
    // switch below already works on the new row.
    row = (row + 8) % 9;
  }
  if (r & input::GO_DOWN) {
    menu_sound(world, SOUND_MOVE);
    s.highlight = 0;
    row = (row + 1) % 9;
  }
  const bool sideways = (p & (input::GO_LEFT | input::GO_RIGHT)) != 0;
  // The steps passed here hand over on a held black fade, so the fade has to be started along with
  // them.
  const auto leave_to = [&](std::int32_t step) {
    menu_sound(world, SOUND_CHOOSE);
    world.fade.status = fade::OUT;
    to(world, step);
  };
  switch (row) {
    case 0:
      if (enter || pressed(world, Action::Cancel)) {
        menu_sound(world, SOUND_BACK);
        to(world, LEAVE);
      }
      break;
    case 1:
      if (enter) {
        // Asked at the press, so the picture can load during the fade.
        ask_brightness_picture(world, io);
        leave_to(ENTER_BRIGHTNESS);
      }
      break;
    case 2:
      if (enter) leave_to(ENTER_CONTROLLER);
      break;
    case 3:
      if (enter) leave_to(ENTER_SCREEN_POS);
      break;
    case 4:
      if (sideways) {
        menu_sound(world, SOUND_MOVE);
        o.vibration = o.vibration == 0 ? 128 : 0;
      }
      break;
    case 5:
      if (sideways) {
        menu_sound(world, SOUND_MOVE);
        o.auto_load = !o.auto_load;
      }
      break;
    case 6:
    case 7: {
      // Both rows share this code through a reference to their own byte. change_volume answers 0
      // to 128, so the cast loses nothing.
      auto& volume = row == 6 ? o.music_volume : o.effects_volume;
      volume = static_cast<std::uint8_t>(change_volume(world, volume));
      set_volumes(world, o.music_volume, o.effects_volume);
      break;
    }
    case 8:
      if (enter) {
        // These values outlast the page in options_screen, so they are cleared for the list to
        // open at its top.
        s.graphics_row = s.graphics_previous = s.graphics_first = 0;
        leave_to(ENTER_GRAPHICS);
      }
      break;
    default:
      break;
  }
  // Tested after the switch, so the shoulder buttons work on every row. Cancel away from row 0
  // only moves the cursor there; a second Cancel then leaves the menu.
  if (p & ctl::SHOULDERS) {
    leave_to(ENTER_EXTRA);
  } else if (pressed(world, Action::Cancel) && !enter && row != 0) {
    menu_sound(world, SOUND_BACK);
    s.highlight = 0;
    row = 0;
  }
}

// A cycling row sounds once for each direction pressed.
void sound_per_press(World& world, bool left, bool right) {
  for (bool press : {right, left}) {
    if (press) menu_sound(world, SOUND_MOVE);
  }
}

void extra_input(World& world) {
  auto& s = world.options_screen;
  auto& o = world.options;
  show_game::control(world, 1);
  // Only the rows wait for the highlight here. The cancel and shoulder test at the end also runs
  // while it is still gliding.
  s.highlight = std::min(s.highlight, 7) + 1;
  if (s.highlight == 8) {
    auto& row = world.steps[EXTRA_ROW];
    s.extra_previous = row;
    if (world.previous == GameState::InGame && pressed(world, Action::Option) && !pressed(world, Action::Enter)) {
      menu_sound(world, SOUND_BACK);
      to(world, LEAVE);
      return;
    }
    // Keeps the modulo below from dividing by zero. With 6 rows, up from row 0 gives (0 + 5) % 6 =
    // 5.
    const std::int32_t n = std::max(s.extra_rows, 1);
    const std::uint32_t r = repeat(world), p = pressed(world);
    if (r & input::GO_UP) {
      menu_sound(world, SOUND_MOVE);
      row = (row + n - 1) % n;
      s.highlight = 0;
    }
    if (r & input::GO_DOWN) {
      menu_sound(world, SOUND_MOVE);
      row = (row + 1) % n;
      s.highlight = 0;
    }
    const bool left = (p & input::GO_LEFT) != 0, right = (p & input::GO_RIGHT) != 0;
    switch (row) {
      case 0:
        if (left || right) {
          menu_sound(world, SOUND_MOVE);
          o.weapon_control = o.weapon_control != 0 ? 0 : 1;
        }
        break;
      case 1:
        if (left || right) {
          sound_per_press(world, left, right);
          // Left adds 3 modulo 4, which is one step back: index 0 becomes 3 and stores colour 11.
          // Both directions together add 4 and keep the index, though two sounds play.
          s.blood_index = (s.blood_index + (right ? 1 : 0) + (left ? 3 : 0)) % 4;
          o.blood_colour = BLOOD_COLOURS[static_cast<std::size_t>(std::clamp(s.blood_index, 0, 3))];
        }
        break;
      case 2: toggle(world, left || right, &extra_options::view_reversed); break;
      case 3: toggle(world, left || right, &extra_options::retreat_turn); break;
      case 4: toggle(world, left || right, &extra_options::walk_run); break;
      case 5: toggle(world, left || right, &extra_options::auto_aim); break;
      case 6: toggle(world, left || right, &extra_options::self_view); break;
      case 7:
        if (left || right) {
          sound_per_press(world, left, right);
          const std::int32_t choices = std::max(s.ammo_choices, 1);
          // Left adds choices - 1 for a step back: with 3 choices, 0 goes to 2 and 2 goes to 1. A
          // single choice stays at 0.
          const std::int32_t v = o.more_ammo + (right ? 1 : 0) + (left ? choices - 1 : 0);
          o.more_ammo = static_cast<std::int8_t>(v % choices);
        }
        break;
      default:
        break;
    }
  }
  const bool cancel = pressed(world, Action::Cancel);
  // Cancel decides the sound when a shoulder button is pressed in the same step.
  if (cancel || (pressed(world) & ctl::SHOULDERS)) {
    menu_sound(world, cancel ? SOUND_BACK : SOUND_CHOOSE);
    world.fade.status = fade::OUT;
    to(world, LEAVE_EXTRA);
  }
}

// The title's preparing view in place of the menu.
void preparing_view(World& world, StepIo& io) {
  // The application reports its making once, to the title; the options
  // show the same progress.
  const auto& made = world.title.preparing;
  title::Progress progress;
  // The title's numbers are used only while a total is known and not yet reached; otherwise the
  // view gets a default Progress.
  if (made.known && made.done < made.total) progress = made;
  title::draw_preparing(world, io.canvas, progress, 92, world.title.first_start);
}

// The wait for the application's picture, at the end of every step.
void picture_waiting(World& world, StepIo& io) {
  auto& s = world.options_screen;
  // Read after the page code has run, because transition or input may have changed the step since
  // it began.
  const std::int32_t step = world.steps[0], page = world.steps[PAGE_STEP];
  const bool wait = picture_wait(world);
  const bool page_leaving = step == LEAVE_GRAPHICS || (step == BRIGHTNESS && page == 3);
  // Counted are the steps parked until the picture is ready, and leaving steps that are already
  // black but still held back by it. A leaving step that is still fading is not counted, so its
  // fade can play out.
  const bool counting = step == HOLD_GRAPHICS || (step == BRIGHTNESS && page == 9) || (step == LEAVE && wait) ||
                        (step == LEAVE_MAIN && black(world) && wait) ||
                        (page_leaving && opened_at_page(world) && black(world) && wait);
  const bool holding = step == LEAVE_MAIN || (page_leaving && opened_at_page(world));
  // Clamped in case the canvas has become shorter than it was when the step began.
  const auto start = std::min(s.canvas_start, io.canvas.draws.size());
  if (counting) {
    // Stops at the largest value, as wrapping to 0 would take the preparing view away again.
    if (s.waiting < std::numeric_limits<std::uint32_t>::max()) ++s.waiting;
    // The 31st waiting step is the first to show the view; a wait of 30 steps or fewer leaves the
    // page as drawn.
    if (s.waiting < WAIT_SHOWN) return;
    // Removes what this step drew and keeps earlier draws. The views are cleared too, or the
    // brightness page's crops would stay without their page.
    io.canvas.take_from(start);
    io.canvas.views.clear();
    preparing_view(world, io);
    // The new draws are lifted off, given one common order and put back at the end of the canvas.
    auto view = io.canvas.take_from(start);
    for (auto& d : view) d.order = 4;
    io.canvas.draws.insert(io.canvas.draws.end(), view.begin(), view.end());
  } else if (holding) {
    // If the preparing view was up when the wait ended, the page's draws are dropped for the rest
    // of the way out, so the menu does not flash back. A shorter wait never showed the view, so
    // the page stays and the count starts over.
    if (s.waiting >= WAIT_SHOWN) {
      io.canvas.take_from(start);
    } else {
      s.waiting = 0;
    }
  } else {
    s.waiting = 0;
  }
}

// The transition work of the current step; false when the step ends at
// once, without drawing.
bool transition(World& world, StepIo& io, Links& links) {
  auto& s = world.options_screen;
  switch (world.steps[0]) {
    case ENTER_MAIN:
      return enter_main(world, io);
    case SCREEN_POS:
      // The screen position page is run from here; update's switch has no case for this step.
      screen_position::run(world, io, links);
      break;
    case LEAVE:
      // The fade does not start until the picture is ready. LEAVE_MAIN tests the wait again,
      // because the application writes that flag each step and it can be set once more during the
      // fade.
      if (!picture_wait(world)) {
        world.fade.status = fade::OUT;
        to(world, LEAVE_MAIN);
      }
      break;
    case LEAVE_MAIN:
      if (black(world) && !picture_wait(world)) states::go_to(world, world.previous);
      break;
    case ENTER_SCREEN_POS:
      if (black(world)) to(world, SCREEN_POS);
      break;
    case ENTER_BRIGHTNESS:
      // Polled in each step until wait_for_loads answers true. A load_wait other than 0 keeps this
      // branch running even when the fade is not held black, and false skips drawing meanwhile.
      if (black(world) || world.load_wait != 0) {
        if (!frame::wait_for_loads(world, io.loads, io.textures)) return false;
        to(world, BRIGHTNESS);
      }
      break;
    case ENTER_CONTROLLER:
      if (black(world)) controller_page::prepare(world, io, controller_page::carried_pictures());
      break;
    case LEAVE_SCREEN_POS:
    case LEAVE_BRIGHTNESS:
    case LEAVE_CONTROLLER:
      // No wait for black here: the step becomes MAIN_OPTIONS at once, and update draws the main
      // page and reads its input in this same step.
      to(world, MAIN_OPTIONS);
      break;
    case ENTER_EXTRA:
      if (black(world)) {
        to(world, EXTRA_OPTIONS);
        world.fade.status = 7;
        s.highlight = 0;
      }
      break;
    case LEAVE_EXTRA:
      if (black(world)) {
        // Going through ENTER_MAIN repeats the set-up, which puts the main cursor back on row 0.
        to(world, ENTER_MAIN);
        world.fade.status = 7;
      }
      break;
    case ENTER_GRAPHICS:
      if (black(world)) {
        to(world, GRAPHICS_OPTIONS);
        world.fade.status = 7;
        s.highlight = 0;
      }
      break;
    case LEAVE_GRAPHICS:
      if (!black(world)) break;
      // Reached from the menu, the page returns to MAIN_OPTIONS directly and the main cursor keeps
      // its row. Opened from the pause menu, it goes back to play, and false ends the step before
      // anything is drawn.
      if (!opened_at_page(world)) {
        to(world, MAIN_OPTIONS);
        world.fade.status = 7;
        s.highlight = 0;
      } else if (!picture_wait(world)) {
        back_to_play(world);
        return false;
      }
      break;
    case HOLD_GRAPHICS:
      if (!picture_wait(world)) {
        world.fade.status = fade::OUT;
        to(world, LEAVE_GRAPHICS);
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

namespace flow {

// Clears the page step and both counters for the new step; the brightness page relies on page step
// 0 for its own reset. The row words are left alone, so cursors survive the change.
void to(World& world, std::int32_t step) {
  world.steps[0] = step;
  world.steps[PAGE_STEP] = 0;
  world.steps[STEP_COUNTER] = 0;
  world.steps[FRAMES_IN_STEP] = 0;
}

bool black(const World& world) { return fade::held(world.fade); }
bool opened_at_page(const World& world) { return world.events.pause.to_options; }
// A visit from the main menu does not wait, even while the picture is being prepared.
bool picture_wait(const World& world) {
  return world.options_screen.picture_preparing && world.previous != GameState::MainMenu;
}

// The pause menu reopens with its cursor on the entry that was chosen.
void back_to_play(World& world) {
  auto& pause = world.events.pause;
  // opened_at_page reads this mark; left set, it would send the next visit from play straight to a
  // page.
  pause.to_options = false;
  states::go_to(world, world.previous);
  world.play_state = PlayState::Paused;
  pause.keep = true;
  pause.kept_row = pause.options_row;
  // A step that ends through here skips picture_waiting, so the count is cleared here.
  world.options_screen.waiting = 0;
}

// No pad reads as no buttons, so the menu code needs no test of its own.
std::uint32_t pressed(const World& world) { return world.pads.empty() ? 0 : world.pads[0].pressed; }
std::uint32_t repeat(const World& world) { return world.pads.empty() ? 0 : world.pads[0].repeat; }
std::uint32_t held(const World& world) { return world.pads.empty() ? 0 : world.pads[0].held; }
// The control is a mask of buttons, and one newly pressed bit of it is enough.
bool pressed(const World& world, Action a) { return (pressed(world) & world.options.control(a)) != 0; }

}  // namespace flow

std::optional<Backdrop> backdrop(const World& world) {
  if (world.game_state != GameState::Options) return std::nullopt;
  const auto& s = world.options_screen;
  return Backdrop{s.token, s.fade_word, s.flash};
}

void open(World& world, StepIo& io) {
  auto& s = world.options_screen;
  s.background = {true, world.files.request_picture(io.loads, world.data->record_name(BACKGROUND_FILE))};
  states::go_to(world, GameState::Options);
}

void menu_sound(World& world, std::uint32_t sound) {
  auto& voices = world.sound.voices;
  const bool before = voices.menu_sound;
  // Set only around the call and then put back to its earlier value, so a mark that was already on
  // stays on.
  voices.menu_sound = true;
  sound::requests::sfx::play(world, sound);
  voices.menu_sound = before;
}

void start_trip(World& world, StepIo& io, std::int32_t page) {
  auto& s = world.options_screen;
  // Uses the same ENTER steps as the menu rows, so transition hands over at black in the same way.
  world.fade.status = fade::GOING_OUT;
  if (page == 1) {
    ask_brightness_picture(world, io);
    to(world, ENTER_BRIGHTNESS);
  } else {
    s.graphics_row = s.graphics_first = 0;
    to(world, ENTER_GRAPHICS);
  }
}

std::int32_t change_volume(World& world, std::int32_t v) {
  const auto* p = pad(world);
  if (!p) return std::min(v, 128);
  const std::uint32_t r = p->repeat, now = p->pressed;
  // The sound is chosen from the volume before the change. The move sound follows the repeat bits
  // while the end sound needs a fresh press, so holding a direction at 0 or 128 stays silent.
  if ((v <= 127 && (r & input::GO_RIGHT)) || (v != 0 && (r & input::GO_LEFT)))
    sound::requests::tasks::request(world, static_cast<std::uint16_t>(SOUND_MOVE));
  if ((v == 128 && (now & input::GO_RIGHT)) || (v == 0 && (now & input::GO_LEFT)))
    sound::requests::tasks::request(world, static_cast<std::uint16_t>(SOUND_END));
  if (r & input::GO_RIGHT) v += 8;
  // Cut at 0 before subtracting: 5 becomes 0 and 20 becomes 12. The upper end is cut afterwards,
  // so 124 becomes 132 and then 128.
  if (r & input::GO_LEFT) v = v < 8 ? 0 : v - 8;
  return std::min(v, 128);
}

void set_volumes(World& world, std::int32_t music, std::int32_t effects) {
  auto& sound = world.sound;
  sound.master = 128;
  sound.music = static_cast<std::uint8_t>(std::clamp(music, 0, 255));
  sound.effects = static_cast<std::uint8_t>(std::clamp(effects, 0, 255));
  if (sound.requests.current_song != 0) {
    // The shift divides by 128, so music at 128 keeps the song's level and 64 halves it: a level
    // of 100 gives 50.
    const auto v = static_cast<std::uint8_t>((sound.requests.music_level * music) >> 7);
    world.song_player.songs.set_volume(v, v);
  }
}

std::optional<std::uint8_t> page_token(std::int32_t step) {
  // Groups the steps by the page that update draws in them, so a page keeps its token while it
  // fades. A new step that draws one of these pages belongs in both switches.
  switch (step) {
    case MAIN_OPTIONS: case LEAVE: case LEAVE_MAIN: case ENTER_SCREEN_POS: case ENTER_BRIGHTNESS:
    case ENTER_CONTROLLER: case ENTER_EXTRA: case ENTER_GRAPHICS:
      return 0;
    case EXTRA_OPTIONS: case LEAVE_EXTRA: return 1;
    case BRIGHTNESS: return 2;
    case GRAPHICS_OPTIONS: case LEAVE_GRAPHICS: case HOLD_GRAPHICS: return 3;
    default: return std::nullopt;
  }
}

bool from_play_with_scene(const World& world) {
  const bool scene = world.show_game && world.show_game->frame;
  return scene && (world.previous == GameState::InGame || world.previous == GameState::InventoryScreen);
}

void toggle(World& world, bool pressed_now, Field field) {
  if (!pressed_now) return;
  // The selector is called only after a press, and it yields a reference, so the flip lands
  // directly in world.options.
  menu_sound(world, SOUND_MOVE);
  bool& value = field(world.options);
  value = !value;
}

namespace extra_options {
bool& view_reversed(Options& o) { return o.view_reversed; }
bool& self_view(Options& o) { return o.self_view; }
bool& retreat_turn(Options& o) { return o.retreat_turn; }
bool& walk_run(Options& o) { return o.walk_run; }
bool& auto_aim(Options& o) { return o.auto_aim; }
}  // namespace extra_options

namespace show_game {
void control(World& world, std::uint8_t token) {
  const auto* p = pad(world);
  if (!p || (p->pressed & ctl::CREATE) == 0 || (p->held & ctl::START) != 0) return;
  const auto& o = world.options;
  for (Action a : {Action::Enter, Action::Cancel, Action::Option}) {
    // If CREATE is bound to one of the menu's own actions, that action keeps the button and the
    // switch does nothing.
    if ((o.control(a) & ctl::CREATE) != 0) return;
  }
  if (!from_play_with_scene(world)) return;
  auto& s = world.options_screen;
  const auto own = page_token(world.steps[0]);
  // Hides the game only when it is shown for the page now on screen. A token left by another page
  // is replaced by this page's, so the first press here shows the game.
  if (s.token != HIDDEN && world.game_state == GameState::Options && own && *own == s.token) {
    s.token = HIDDEN;
    menu_sound(world, SOUND_BACK);
  } else {
    s.token = token;
    menu_sound(world, SOUND_CHOOSE);
  }
}
}  // namespace show_game

void update(World& world, StepIo& io) {
  auto& s = world.options_screen;
  // Taken before anything is drawn, so picture_waiting can remove this step's draws and no earlier
  // ones.
  s.canvas_start = io.canvas.draws.size();
  text::keep_font(world, io.loads, io.textures);
  keep_small_font(world, io.loads, io.textures);
  if (from_play_with_scene(world)) brightness_rows::keep_icon(world, io.loads, io.textures);
  if (world.previous == GameState::InGame) sound::requests::update_under_menu(world);
  Links links;
  if (!transition(world, io, links)) return;
  switch (world.steps[0]) {
    case MAIN_OPTIONS: case LEAVE: case LEAVE_MAIN: case ENTER_SCREEN_POS: case ENTER_BRIGHTNESS:
    case ENTER_CONTROLLER: case ENTER_EXTRA: case ENTER_GRAPHICS:
      draw_main_page(world, io, links);
      // The in-between steps go on drawing the main page, but only MAIN_OPTIONS reads input, so a
      // press cannot start a second hand-over during the fade. Input follows drawing, so a moved
      // cursor shows in the next step.
      if (world.steps[0] == MAIN_OPTIONS) main_input(world, io);
      break;
    case EXTRA_OPTIONS:
    case LEAVE_EXTRA:
      draw_extra_page(world, io, links);
      if (world.steps[0] == EXTRA_OPTIONS) extra_input(world);
      break;
    case GRAPHICS_OPTIONS: case LEAVE_GRAPHICS: case HOLD_GRAPHICS:
      graphics_page::run(world, io, links);
      break;
    case BRIGHTNESS:
      // False means the page has gone back to play, so the closing calls are skipped.
      if (!brightness_page::run(world, io, links)) return;
      break;
    case CONTROLLER:
      controller_page::run(world, io, links);
      break;
    default:
      break;
  }
  end_of_step(world, io, links);
  // Comes last because it may replace the draws of the whole step, those added by end_of_step
  // included.
  picture_waiting(world, io);
}

}  // namespace game::screens::options
