#pragma once
// The rules of the last area's panel puzzles, over each place's own tables:
// a cursor moved over a picture by the stick or the direction buttons, the
// picture squares a cursor chooses and the four story flags each panel keeps
// its square in, a keypad that remembers the last keys pressed, and marks
// toggled on and off over a picture.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/core/src/draw2d.hpp"

namespace game::world { struct World; }
namespace game::saves::record { struct Save; }

namespace game::maps::places::puzzles {

// ---- the cursor ----

// One axis of the cursor's speed: the stick beyond its middle (-64..-1 and
// 1..64), else the held direction buttons (45 for `plus` alone, -45 for
// `minus` alone, 0 for both or neither).
std::int32_t axis_speed(float stick, bool plus, bool minus);

// Pad 0's speeds (x, y); both 0 without a pad.
std::array<std::int32_t, 2> pad_speeds(const world::World& world);

// A cursor's limits, in Q12 pixels from the picture's centre.
struct Box {
  std::int32_t left = 0, right = 0, top = 0, bottom = 0;
};
// The same reach on each side of both axes, in whole pixels.
constexpr Box square_box(std::int32_t range) { return {-range * 4096, range * 4096, -range * 4096, range * 4096}; }

// Moves a cursor (Q12 pixels, x then y) by pad 0: each speed times
// `scale` / 75 (cut toward zero), then held inside the box.
void move_cursor(const world::World& world, std::array<std::int32_t, 2>& cursor, std::int32_t scale, const Box& box);

// A piece of a picture on the canvas: the texels `source` laid on `rect`
// (canvas pixels), with the console's order word (the layer in bits 16 to
// 23, the slot in the low bits).
void draw_piece(engine::draw2d::Canvas& canvas, engine::draw2d::TexId texture, const engine::draw2d::Rect& rect,
                const engine::draw2d::Rect& source, std::uint32_t order_word);

// The panel cursor (disc file 1799, its 32 x 32 texels at (0, 64)) as a 16
// pixel square whose top left is the cursor point; nothing until the picture
// of `ticket` is in.
void draw_cursor(const world::World& world, engine::draw2d::Canvas& canvas, std::optional<std::uint32_t> ticket,
                 const std::array<std::int32_t, 2>& cursor, std::uint32_t order_word);

// ---- the picture squares ----

// The square (1 top left .. 9 bottom right) whose disc of 11 pixels holds
// the point (whole pixels from the picture's centre), tried row by row from
// the top; 0 for none.
std::int32_t square_at(std::int32_t x, std::int32_t y);

// The first of the four story flags in which panel `panel` keeps its square.
std::int32_t square_flags(std::int32_t panel);
// The panel's square as its flags hold it (0 when all are clear).
std::int32_t panel_square(const saves::record::Save& save, std::int32_t panel);
// Writes square n into the panel's flags (a clear flag past the list's end
// is left alone).
void set_panel_square(saves::record::Save& save, std::int32_t panel, std::int32_t n);
// Whether the three panels (1, 5 and the third) hold `solution`.
bool squares_solved(const saves::record::Save& save, const std::array<std::int32_t, 3>& solution);

// ---- points under the cursor: a keypad's keys, a panel's marks ----

struct Point {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Calls `hit` (index) for every point within `reach` pixels of `at`
// (squared distance at most reach squared), in table order.
template <class Hit>
void points_within(std::span<const Point> points, Point at, std::int32_t reach, Hit&& hit) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::int64_t dx = std::int64_t{points[i].x} - at.x, dy = std::int64_t{points[i].y} - at.y;
    if (dx * dx + dy * dy <= std::int64_t{reach} * reach) hit(i);
  }
}

// The cursor point on a 320 x 240 picture: its centre plus the cursor.
constexpr Point on_picture(const std::array<std::int32_t, 2>& cursor) {
  return {160 + (cursor[0] >> 12), 120 + (cursor[1] >> 12)};
}

// A keypad's history, the oldest key first; NO_KEY where none was pressed.
inline constexpr std::uint8_t NO_KEY = 26;
// Every key forgotten.
void clear_keys(std::span<std::uint8_t> history);
// Key `key` pressed: the history moves one place toward the oldest.
void remember_key(std::span<std::uint8_t> history, std::uint8_t key);
// Whether the history holds exactly the code, oldest first.
bool holds_code(std::span<const std::uint8_t> history, std::span<const std::uint8_t> code);

// The bit of mark table entry `entry` (9 g + 3 row + col): 9 g + row + 3 col,
// each group's rows and columns changing places.
constexpr std::uint32_t mark_bit(std::size_t entry) {
  const auto g = entry / 9, row = entry % 9 / 3, col = entry % 3;
  return static_cast<std::uint32_t>(9 * g + row + 3 * col);
}
// Turns the mark of entry `entry` on or off.
constexpr void toggle_mark(std::uint32_t& marks, std::size_t entry) { marks ^= 1u << mark_bit(entry); }

}  // namespace game::maps::places::puzzles
