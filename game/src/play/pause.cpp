/*
 * Runs the pause menu one step at a time: the blinking title and play clock first, then the keys,
 * then the drawing. All state lives in the world's pause event, where mode 2 is the row list and
 * modes 1 and 0 are the question with Yes or No chosen. steps[5] tells whether the menu has been
 * set up, so each way out to another play state clears it and the next opening starts afresh.
 * Drawing comes last and is skipped once the keys have left the pause state.
 */
#include "game/src/play/pause.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "game/src/events.hpp"
#include "game/src/play/play_states.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/options/draw.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::play::pause {

namespace {

namespace ctl = engine::controller;
using events::Pause;

constexpr std::uint32_t SOUND_MOVE = 1305;
constexpr std::uint32_t SOUND_BACK = 1306;
constexpr std::uint32_t SOUND_CHOSEN = 1307;
constexpr std::int32_t MOVES = 8;
constexpr std::int32_t TEXT_X = -58;
constexpr std::uint32_t ROW_LAYER = 8;
constexpr std::uint32_t TEXT_COLOUR = 7;

struct Row {
  std::string_view text;
  std::int32_t y;
};
constexpr std::array<Row, 4> ROWS = {
    Row{"Resume", 22}, {"Brightness", 38}, {"Graphics_&_Music", 54}, {"Return_to_Title", 70}};

// The text's width less 54, which is the highlight's right edge: text starts at -58 and the bar
// runs 4 past it, so a text 100 wide gives 46 = -58 + 100 + 4.
std::int32_t row_width(const world::World& world, std::int32_t row) {
  return static_cast<std::int32_t>(text::string_width(world.text.widths, ROWS[static_cast<std::size_t>(row)].text)) -
         54;
}

void write(world::World& world, StepIo& io, std::int32_t x, std::int32_t y, std::string_view s) {
  auto& t = world.text;
  t.x = x;
  t.y = y;
  t.line_start = x;
  t.colour = TEXT_COLOUR;
  t.layer = ROW_LAYER;
  text::draw_glyphs(world, io.canvas, s, 99);
}

void centred(world::World& world, StepIo& io, std::int32_t y, std::string_view s) {
  write(world, io, -static_cast<std::int32_t>(text::string_width(world.text.widths, s)) / 2, y, s);
}

// Sound task 4 answers the task 3 requested by start. Clearing steps[5] makes the next pause run
// start again.
void resume(world::World& world) {
  sound::requests::tasks::request(world, 4);
  world.play_state = PlayState::Gameplay;
  for (std::size_t i = 5; i <= 10; ++i) world.steps[i] = 0;
}

void start(world::World& world) {
  Pause& p = world.events.pause;
  sound::requests::tasks::request(world, 3);
  for (std::size_t i = 6; i <= 9; ++i) world.steps[i] = 0;
  world.steps[5] = 1;
  // The kept row is used for one opening; without a new keep the next one begins at Resume.
  p.row = p.keep ? p.kept_row : 0;
  p.keep = false;
  p.previous = p.row;
  // A full count means no slide is under way, so the first step already takes keys and the
  // highlight stands still on its row.
  p.moves = MOVES;
  p.previous_width = p.width = row_width(world, p.row);
  p.mode = 2;
}

void keys(world::World& world) {
  Pause& p = world.events.pause;
  if (world.pads.empty()) return;
  const auto& pad = world.pads[0];
  const auto& o = world.options;
  const auto pressed = [&](Action a) { return (pad.pressed & o.control(a)) != 0; };
  // Tested before the pause key and the slide, so the chord works in the middle of a slide and in
  // the question too. The argument 0 makes the save point skip its first-time message.
  if ((pad.held & SAVE_CHORD) == SAVE_CHORD && (pad.pressed & ctl::L3) != 0) {
    sound::requests::tasks::request(world, 4);
    world.play_state = PlayState::SaveMenu;
    for (std::size_t i = 5; i <= 10; ++i) world.steps[i] = 0;
    world.events.argument = 0;
    return;
  }
  if (pressed(Action::Pause)) {
    resume(world);
    return;
  }
  // While the highlight slides, each step just counts up; row and question keys pressed meanwhile
  // are dropped, not queued.
  if (p.moves < MOVES) {
    ++p.moves;
    return;
  }
  if (p.mode == 2) {
    const auto move = [&](std::int32_t by) {
      p.previous = p.row;
      p.previous_width = p.width;
      // Adding 4 keeps the remainder from going negative: up from row 0 gives (0 - 1 + 4) % 4 = 3.
      p.row = (p.row + by + 4) % 4;
      p.width = row_width(world, p.row);
      p.moves = 0;
      screens::options::menu_sound(world, SOUND_MOVE);
    };
    if ((pad.repeat & input::GO_UP) != 0) {
      move(-1);
    } else if ((pad.repeat & input::GO_DOWN) != 0) {
      move(1);
    } else if (pressed(Action::Enter)) {
      if (p.row == 0) {
        resume(world);
      } else if (p.row == 1 || p.row == 2) {
        screens::options::menu_sound(world, SOUND_CHOSEN);
        p.to_options = true;
        p.options_row = p.row;
        // Set by hand because the change of state happens here and not in gameplay, which sets it
        // for menus opened from play.
        world.play_flags.set(flag_words::play::MENU_OPENING);
        sound::requests::tasks::request(world, 4);
        world.play_state = PlayState::OptionsMenu;
        for (std::size_t i = 5; i <= 10; ++i) world.steps[i] = 0;
      } else {
        screens::options::menu_sound(world, SOUND_CHOSEN);
        // The question opens on No, so a second Enter alone returns to the list.
        p.mode = 0;
      }
    } else if (pressed(Action::Cancel)) {
      resume(world);
    }
    return;
  }
  // The question: Yes (1) or No (0).
  if ((pad.pressed & (input::GO_LEFT | input::GO_RIGHT)) != 0) {
    p.mode = p.mode == 0 ? 1 : 0;
    screens::options::menu_sound(world, SOUND_MOVE);
  } else if (pressed(Action::Enter)) {
    if (p.mode == 1) {
      screens::options::menu_sound(world, SOUND_CHOSEN);
      world.reset_request = 1;
    } else {
      screens::options::menu_sound(world, SOUND_BACK);
      p.mode = 2;
    }
  } else if (pressed(Action::Cancel)) {
    screens::options::menu_sound(world, SOUND_BACK);
    p.mode = 2;
  }
}

void draw(world::World& world, StepIo& io) {
  const Pause& p = world.events.pause;
  screens::options::Links links;
  // A row's bullets and highlight end 14 below its text's cursor.
  const auto bullets = [&](std::int32_t x, std::int32_t y, bool chosen) {
    screens::options::draw_bullet_pair(links, x, y + 14, !chosen);
  };
  if (p.mode == 2) {
    const auto& ease = world.data->tables.ease;
    // Each of the 8 steps advances 128 entries in the ease table; an index past its end counts as
    // finished, 4096, or as not begun, 0.
    const std::size_t at = static_cast<std::size_t>(std::clamp(p.moves, 0, MOVES) * 128);
    const std::int64_t t = at < ease.size() ? ease[at] : (p.moves >= MOVES ? 4096 : 0);
    // Positions are eased in Q12 from the previous row to the new one. Going from row 0 to row 1
    // at t = 2048 gives 36 + 0 + (16 * 2048 >> 12) = 44, halfway between 36 and 52.
    const std::int64_t bottom = 36 + 16 * p.previous + ((16 * t * (p.row - p.previous)) >> 12);
    const std::int64_t width = p.previous_width + ((t * (p.width - p.previous_width)) >> 12);
    const auto y = static_cast<std::int32_t>(bottom);
    screens::options::draw_highlight(links, -83, y, static_cast<std::int32_t>(width + 4 + 54 + TEXT_X), y);
    for (std::int32_t r = 0; r < 4; ++r) {
      const Row& row = ROWS[static_cast<std::size_t>(r)];
      bullets(-82, row.y, r == p.row);
      write(world, io, TEXT_X, row.y, row.text);
    }
    // The bullets and highlight gathered in links reach the canvas here, after the text; both ways
    // out of draw need their own flush.
    links.flush(io.canvas);
    return;
  }
  centred(world, io, 22, "Return_to_the_title?");
  centred(world, io, 40, "Unsaved_progress_will_be_lost.");
  write(world, io, -48, 70, "Yes");
  write(world, io, 40, 70, "No");
  bullets(-66, 70, p.mode == 1);
  bullets(22, 70, p.mode == 0);
  links.flush(io.canvas);
}

}  // namespace

void run(world::World& world, StepIo& io) {
  Pause& p = world.events.pause;
  const std::int32_t delta = play_states::delta(world);
  p.blink += delta;
  // Bit 11 of the running time shows the title for 2048 units and hides it for the next 2048.
  if ((p.blink & (1 << 11)) == 0) {
    auto& t = world.text;
    t.x = -35;
    t.y = -8;
    t.line_start = -35;
    text::draw_glyphs(world, io.canvas, "\x07PAUSED", 99);
  }
  world.save.add_play_time(static_cast<std::uint32_t>(delta));
  if (world.steps[5] == 0) start(world);
  keys(world);
  // The keys may just have resumed play or opened another menu, and then nothing more of this one
  // is drawn.
  if (world.play_state == PlayState::Paused) draw(world, io);
}

}  // namespace game::play::pause
