/*
 * Turns pad input into a cursor position, draws the cursor, and tests the choices made with it.
 * The cursor lives with the caller in 4096ths of a pixel from the picture's centre; move_cursor
 * changes it, while draw_cursor cuts it to whole pixels, the unit square_at expects. A chosen
 * square is kept only as four bits in the save's story flags, and squares_solved reads it back
 * from there. Key histories also belong to the caller and should be cleared before the first key
 * is remembered.
 */
#include "game/src/maps/places/puzzles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/src/controller.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::puzzles {

// The stick becomes -128 to 127, and -64 to 63 counts as its middle. Full right gives 127 - 63 =
// 64, full left -128 + 64 = -64, and 0.5 gives 64 - 63 = 1; at -0.5 the buttons still decide.
std::int32_t axis_speed(float stick, bool plus, bool minus) {
  const auto s = static_cast<std::int32_t>(std::clamp(std::floor(stick * 128.0f), -128.0f, 127.0f));
  if (s < -64) return s + 64;
  if (s > 63) return s - 63;
  return (plus ? 45 : 0) - (minus ? 45 : 0);
}

std::array<std::int32_t, 2> pad_speeds(const world::World& world) {
  if (world.pads.empty()) return {0, 0};
  namespace ctl = engine::controller;
  const auto& pad = world.pads[0];
  return {axis_speed(pad.left_x, (pad.held & ctl::RIGHT) != 0, (pad.held & ctl::LEFT) != 0),
          axis_speed(pad.left_y, (pad.held & ctl::DOWN) != 0, (pad.held & ctl::UP) != 0)};
}

// Speeds reach 64 at most, so `scale` has to stay below 2^25 for the 32-bit product to fit. The
// box needs left <= right and top <= bottom, as std::clamp requires.
void move_cursor(const world::World& world, std::array<std::int32_t, 2>& cursor, std::int32_t scale, const Box& box) {
  const auto v = pad_speeds(world);
  cursor[0] = std::clamp(cursor[0] + v[0] * scale / 75, box.left, box.right);
  cursor[1] = std::clamp(cursor[1] + v[1] * scale / 75, box.top, box.bottom);
}

void draw_piece(engine::draw2d::Canvas& canvas, engine::draw2d::TexId texture, const engine::draw2d::Rect& rect,
                const engine::draw2d::Rect& source, std::uint32_t order_word) {
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Picture;
  d.texture = texture;
  d.rect = rect;
  d.source = source;
  // An order word of 0x00050010 gives order 5 and tag 16; bits 24 and up are dropped.
  d.order = static_cast<std::uint16_t>((order_word >> 16) & 0xFF);
  d.tag = static_cast<std::int16_t>(order_word & 0xFFFF);
  canvas.draws.push_back(d);
}

void draw_cursor(const world::World& world, engine::draw2d::Canvas& canvas, std::optional<std::uint32_t> ticket,
                 const std::array<std::int32_t, 2>& cursor, std::uint32_t order_word) {
  if (!ticket) return;
  const auto texture = world.files.picture(*ticket);
  if (!texture) return;
  // The shift rounds down, also below zero: -6144 gives -2, which is 158 on a canvas 320 wide.
  const auto left = (cursor[0] >> 12) + static_cast<std::int32_t>(canvas.width / 2);
  const auto top = (cursor[1] >> 12) + static_cast<std::int32_t>(canvas.height / 2);
  draw_piece(canvas, *texture, {left, top, 16, 16}, {0, 64, 32, 32}, order_word);
}

std::int32_t square_at(std::int32_t x, std::int32_t y) {
  for (std::int32_t r = 0; r < 3; ++r) {
    for (std::int32_t c = 0; c < 3; ++c) {
      // The box is the disc's own bounds around the centre (35c - 35, 35r - 26). Centres lie 35
      // apart and discs are 22 wide, so no point fits two squares: (0, 9) gives 5, while (8, 17)
      // is in the box but gives 0, as 128 > 121.
      const bool in_box = x >= 35 * c - 46 && x <= 35 * c - 24 && y >= 35 * r - 37 && y <= 35 * r - 15;
      const std::int32_t dx = 35 * c - x - 35, dy = 35 * r - y - 26;
      if (in_box && dx * dx + dy * dy <= 121) return 3 * r + c + 1;
    }
  }
  return 0;
}

std::int32_t square_flags(std::int32_t panel) { return panel == 1 ? 507 : panel == 5 ? 511 : 515; }

std::int32_t panel_square(const saves::record::Save& save, std::int32_t panel) {
  const std::int32_t base = square_flags(panel);
  std::int32_t n = 0;
  for (std::int32_t j = 0; j < 4; ++j)
    if (save.story_flag(base + j)) n |= 1 << j;
  return n;
}

// Clears bits as well as setting them, so no part of the old square remains. Square 6 sets base +
// 1 and base + 2; only the low four bits of n are kept.
void set_panel_square(saves::record::Save& save, std::int32_t panel, std::int32_t n) {
  const std::int32_t base = square_flags(panel);
  for (std::int32_t j = 0; j < 4; ++j) {
    if ((n >> j) & 1) {
      save.set_story_flag(base + j);
    } else {
      save.clear_story_flag(base + j);
    }
  }
}

bool squares_solved(const saves::record::Save& save, const std::array<std::int32_t, 3>& solution) {
  // The third panel goes in as 0, which square_flags sends to 515 like any number other than 1 and
  // 5.
  return panel_square(save, 1) == solution[0] && panel_square(save, 5) == solution[1] &&
         panel_square(save, 0) == solution[2];
}

void clear_keys(std::span<std::uint8_t> history) { std::fill(history.begin(), history.end(), NO_KEY); }

void remember_key(std::span<std::uint8_t> history, std::uint8_t key) {
  if (history.empty()) return;
  // The oldest key drops out: 1, 2, 3 followed by key 4 becomes 2, 3, 4.
  std::shift_left(history.begin(), history.end(), 1);
  history.back() = key;
}

bool holds_code(std::span<const std::uint8_t> history, std::span<const std::uint8_t> code) {
  // This form of std::equal compares lengths too, so a code shorter or longer than the history
  // does not match.
  return std::equal(history.begin(), history.end(), code.begin(), code.end());
}

}  // namespace game::maps::places::puzzles
