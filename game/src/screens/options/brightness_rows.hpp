#pragma once
// The brightness page's rows (the game's brightness level, the display's
// black level and HDR choices) and the small drawing services the option
// pages share: a text's width in the game font, the pulsing value arrows,
// the "Default" hint line and the button icons' picture.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "game/src/screens/options/draw.hpp"

namespace game::world { struct World; }

namespace game::screens::options::brightness_rows {

inline constexpr std::int32_t ROWS = 7;

// The drawn width of a game text in the game font: "_" 6, "&" the "^"
// glyph's width + 6, "!" the "\" glyph's, "'" … "z" their own widths, the
// rest 0. Without a loaded font (no widths) only "_" counts.
std::uint32_t width(std::span<const std::uint8_t> widths, std::string_view text);

// The value text a row shows (row 5 and an adjusted row 6 without their
// percent sign), and whether that sign follows.
struct Value {
  std::string text;
  bool percent = false;
};
Value value_of(const world::World& world, std::int32_t row);
// The colour value of brightness level `level`: its override, else the
// level's default (37 with HDR and the black level on over an HDR display).
std::int32_t colour_value(const world::World& world, std::int32_t level);
// The level's default colour value alone.
std::int32_t default_colour(const world::World& world, std::int32_t level);

// Two pulsing arrows beside a value: tips at left_x − 168 and right_x − 152,
// over y − 114 … y − 98; a light frame over the held direction's arrow.
void arrows(std::int32_t counter, Links& links, std::uint32_t held, std::int32_t left_x, std::int32_t right_x,
            std::int32_t y);

// One brightness row: its label and value (a y of −1 keeps the cursor's row),
// with arrows when highlighted.
void draw_row(world::World& world, engine::draw2d::Canvas& canvas, Links& links, std::int32_t row, std::int32_t y,
              bool highlighted);

// The hint line: the first button icon and "Default"; the icon on `layer`.
void draw_default(world::World& world, engine::draw2d::Canvas& canvas, Links& links, std::uint16_t layer);

// Asks for the button icons' picture once and, when it has come, keeps it
// among the 2D textures with the first opaque texel of each icon cell.
void keep_icon(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures);

}  // namespace game::screens::options::brightness_rows
