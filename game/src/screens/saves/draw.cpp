/*
 * Draws the save and load screen in one pass and advances the state that moves with the drawing:
 * the message countdown, the flash and the first visible row. Shapes gather in a Links list that
 * goes to the canvas at the end, while text is drawn at once through the World's shared cursor.
 * The rows and the highlight come from the same functions the input code uses, so both agree on
 * what is chosen. Coordinates count from the middle of the screen, and underscores in the texts
 * stand for spaces.
 */
#include "game/src/screens/saves/draw.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "game/src/saves/record.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/options/brightness_rows.hpp"
#include "game/src/screens/options/draw.hpp"
#include "game/src/screens/saves.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::saves::draw {

namespace {

using engine::draw2d::Blend;
using engine::draw2d::Draw;
using engine::draw2d::Kind;
using engine::scene::Rgb;
using game::saves::screen::Outcome;
using game::saves::screen::Task;
using options::Links;
using world::World;

constexpr Rgb LIGHT{176, 176, 176};
constexpr Rgb BROWN{160, 128, 64};
constexpr std::int32_t LEFT = -136, RIGHT = 136, BOTTOM = 100, TOP = -104;
// Six rows 20 apart start at −80, −60 … 20; the last one's lower rule, 18 below its top, falls at
// 38, where the details begin.
constexpr std::int32_t FIRST_ROW = -80, ROW_STEP = 20, TEXT_X = -124;

void line(Links& links, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Rgb colour) {
  Draw d;
  d.kind = Kind::Line;
  d.colour = colour;
  d.corners[0] = {static_cast<float>(x0), static_cast<float>(y0)};
  d.corners[1] = {static_cast<float>(x1), static_cast<float>(y1)};
  d.order = 10;
  links.push(d);
}

void box(Links& links, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Rgb colour, Blend blend,
         std::uint16_t layer) {
  Draw d;
  d.kind = Kind::Rectangle;
  d.colour = colour;
  d.rect = {x, y, w, h};
  d.blend = blend;
  d.order = layer;
  links.push(d);
}

// Sets every cursor field it needs, so a text does not depend on the one drawn before.
void write(World& world, StepIo& io, std::int32_t x, std::int32_t y, std::uint32_t colour, std::string_view s) {
  auto& t = world.text;
  t.x = t.line_start = x;
  t.y = y;
  t.colour = colour;
  t.layer = 8;
  text::draw_glyphs(world, io.canvas, s, 99);
}

void centred(World& world, StepIo& io, std::int32_t y, std::string_view s) {
  const auto w = static_cast<std::int32_t>(options::brightness_rows::width(world.text.widths, s));
  write(world, io, -w / 2, y, 7, s);
}

// A failed save has no timed text: write_failed shows its notice until a button is pressed.
std::optional<std::string_view> message(Task task, Outcome outcome) {
  if (task == Task::Saving) {
    if (outcome == Outcome::Working) return "Now_saving...";
    if (outcome == Outcome::Done) return "Finished_saving.";
    return std::nullopt;
  }
  if (task == Task::Loading) {
    switch (outcome) {
      case Outcome::Working: return "Now_loading...";
      case Outcome::Done: return "Finished_loading.";
      case Outcome::Failed:
      case Outcome::NothingSaved: return "Could_not_load_the_save.";
      case Outcome::Damaged: return "The_data_is_damaged!";
    }
  }
  return std::nullopt;
}

std::string place_name(std::int8_t location) {
  std::string name(game::saves::record::location_name(static_cast<std::uint8_t>(location)).value_or("Anywhere"));
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

// The grey of the flashing row: 255 − 255 × sin(flash × 25.6 steps of the turn).
std::uint8_t flash_level(const World& world, std::uint8_t flash) {
  // Taken in 64 bits because 40 × 107374183 is just over 32 bits; the shift makes it 1024, a
  // quarter of the 4096-step turn. Flash 1 gives 25, so the added grey runs from nearly 255 down
  // to 0.
  const auto phase = static_cast<std::int64_t>((std::uint64_t{flash} * 107374183u) >> 22) & 0x1FFF;
  const std::int64_t sine = world.data->sine(phase & 0xFFF);
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(255 - ((255 * sine) >> 12), 0, 255));
}

}  // namespace

std::string date_text(const engine::save_files::Date& date) {
  static constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string_view month = date.month >= 1 && date.month <= 12 ? MONTHS[static_cast<std::size_t>(date.month - 1)]
                                                                      : std::string_view("");
  // Hours 0 and 12 both read 12: 0:05 becomes 12:05_am and 13:07 becomes 1:07_pm.
  const int hour = date.hour % 12 == 0 ? 12 : date.hour % 12;
  return fmt::format("{}_{},_{}__{}:{:02}_{}", month, date.day, date.year, hour, date.minute,
                     date.hour < 12 ? "am" : "pm");
}

std::string play_time_text(std::uint32_t time, std::uint8_t wraps) {
  // Time counts 4096ths of a second, and each wrap adds 290 hours. For 3723 seconds the count is
  // 15249408, which gives 1_:_02_:_03 with no wrap and 291 hours with one.
  const std::uint64_t hours = std::uint64_t{wraps} * 290 + time / (3600u * 4096u);
  return fmt::format("{}_:_{:02}_:_{:02}", hours, (time / (60u * 4096u)) % 60, (time / 4096u) % 60);
}

void draw(World& world, StepIo& io) {
  auto& s = world.save_screen;
  Links links;
  // 1. The bevelled window frame over a darkened box.
  box(links, LEFT, TOP, RIGHT - LEFT, BOTTOM - TOP, Rgb{48, 48, 48}, Blend::Subtract, 15);
  line(links, LEFT, TOP, RIGHT, TOP, LIGHT);
  line(links, LEFT, TOP, LEFT, BOTTOM, LIGHT);
  line(links, LEFT, BOTTOM, RIGHT, BOTTOM, BROWN);
  line(links, RIGHT, TOP, RIGHT, BOTTOM, BROWN);
  // 2. The background picture.
  options::draw_full_picture(world, io.canvas, world.save_picture.requested, world.save_picture.ticket);
  // 3. The timed message.
  bool message_drawn = false;
  // The countdown moves once per drawing, so a message set to 30 stays for 30 drawings unless it
  // is cut short.
  if (s.message_time > 0) {
    --s.message_time;
    if (const auto text = message(s.task, s.outcome)) {
      centred(world, io, 74, *text);
      message_drawn = true;
    }
  }
  // 4. The flash of the row just written.
  if (world.steps[0] == BROWSING && s.step_seen == WRITING) {
    s.flash = 1;
    s.just_written = true;
  } else if (s.flash != 0) {
    s.flash = s.flash >= FLASH_DRAWINGS ? 0 : static_cast<std::uint8_t>(s.flash + 1);
  }
  s.step_seen = world.steps[0];
  // 5. Scrolling keeps the highlighted row among the visible ones.
  const auto list = rows(world.game_state, io.saves);
  const std::size_t chosen = saves::highlighted_row(world, list);
  // With top at 0, choosing row 6 moves top to 1, so rows 1 to 6 show; moving above top pulls it
  // up to the chosen row.
  if (chosen < s.top) s.top = chosen;
  if (chosen >= s.top + VISIBLE_ROWS) s.top = chosen - (VISIBLE_ROWS - 1);
  // 6. The header.
  centred(world, io, -96, world.game_state == GameState::SaveScreen ? "SAVE" : "LOAD");
  // 7. The rows.
  const auto& entries = io.saves.entries();
  std::optional<game::saves::record::Save> details;
  for (std::size_t r = s.top; r < list.size() && r < s.top + VISIBLE_ROWS; ++r) {
    const auto y = FIRST_ROW + ROW_STEP * static_cast<std::int32_t>(r - s.top);
    if (r == chosen) {
      options::draw_highlight(links, TEXT_X - 4, y + 16, RIGHT - 8, y + 16);
      if (s.flash != 0) {
        const std::uint8_t g = flash_level(world, s.flash);
        box(links, TEXT_X - 4, y, RIGHT - 8 - (TEXT_X - 4), 16, Rgb{g, g, g}, Blend::Add, 9);
      }
    }
    line(links, LEFT + 6, y - 3, RIGHT - 6, y - 3, LIGHT);
    line(links, LEFT + 6, y - 2, RIGHT - 6, y - 2, BROWN);
    line(links, LEFT + 6, y + 17, RIGHT - 6, y + 17, LIGHT);
    line(links, LEFT + 6, y + 18, RIGHT - 6, y + 18, BROWN);
    if (list[r].new_save) {
      write(world, io, TEXT_X, y, 7, "New_save");
      continue;
    }
    const auto& entry = entries[list[r].index];
    auto save = game::saves::record::Save::from_bytes(entry.bytes);
    // An unreadable save keeps its row, but without details, since details is filled only by a
    // decoded one.
    if (!save) {
      write(world, io, TEXT_X, y, 7, "Damaged");
      continue;
    }
    write(world, io, TEXT_X, y, save->renfold ? 0 : 7, place_name(save->location));
    // Moved out last, since the row's text reads the save before.
    if (r == chosen) details = std::move(*save);
  }
  // 8. The highlighted save's date, count and play time.
  if (details && !s.new_row) {
    const auto& entry = entries[world.save_choice.cursor];
    write(world, io, TEXT_X, 38, 7, "Date");
    if (entry.date) write(world, io, -64, 38, 7, date_text(*entry.date));
    write(world, io, TEXT_X, 54, 7, "Save");
    write(world, io, -64, 54, 7, fmt::format("{}", std::clamp<std::int32_t>(details->stats.saves_made, 0, 999)));
    write(world, io, 0, 54, 7, "Time");
    write(world, io, 48, 54, 7, play_time_text(details->play_time, details->play_time_laps));
  }
  // 9. A write that was not confirmed.
  if (s.write_failed && !message_drawn) centred(world, io, 66, "Could_not_write_the_save.");
  // 10. The overwrite prompt.
  if (world.steps[0] == BROWSING && world.steps[1] == PROMPT) {
    centred(world, io, 66, "Is_it_OK_to_overwrite?");
    write(world, io, -56, 84, 7, "Yes__________No");
    if (s.yes) {
      options::draw_highlight(links, -66, 98, -18, 98);
    } else {
      options::draw_highlight(links, 18, 98, 66, 98);
    }
  }
  links.flush(io.canvas);
}

}  // namespace game::screens::saves::draw
