#pragma once
// The game's bitmap font drawn into the step's 2D draw list: strings of
// glyph codes at a cursor kept in the World, numbers, and string widths.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/named.hpp"

namespace game::world { struct World; }

namespace game::text {

// The font record "font/font": 21 glyphs a row of 12 × 16 units, glyph 0
// the character 39, and one advance width a glyph.
struct FontRecord {
  static constexpr std::string_view type_name = "game::text::FontRecord";
  struct Atlas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> texels;
    void visit(engine::named::Visitor& v);
  };
  Atlas atlas;
  std::uint32_t per_row = 21;
  std::uint32_t glyph_width = 12;
  std::uint32_t glyph_height = 16;
  std::uint8_t first = 39;
  std::vector<std::uint8_t> widths;
  std::uint8_t exclamation = 53;
  std::uint8_t ampersand = 55;
  void visit(engine::named::Visitor& v);
};

// The tag of the game's text draws: the canvas's text switch names it.
inline constexpr std::int16_t TEXT_TAG = 2;

// The text state kept in the World.
struct Text {
  bool requested = false;
  engine::loads::LoadId load = 0;
  bool loaded = false;
  engine::draw2d::TexId texture = 0;
  std::vector<std::uint8_t> widths;
  std::int32_t x = 0, y = 0;  // the cursor, from the canvas centre
  std::uint32_t colour = 0;
  std::uint32_t layer = 0;  // 0 … 15
  std::int32_t line_start = 0;
  std::uint8_t double_height = 0;
  // Colours by index, 128 full; an index of 9 or more takes the default.
  // Index 0 is amber, 7 the plain grey; the others, which no screen's rule
  // names, are grey too, so that no text is drawn black.
  std::array<std::array<std::uint8_t, 3>, 9> colours{{{160, 128, 64},
                                                      {128, 128, 128},
                                                      {128, 128, 128},
                                                      {128, 128, 128},
                                                      {128, 128, 128},
                                                      {128, 128, 128},
                                                      {128, 128, 128},
                                                      {128, 128, 128},
                                                      {128, 128, 128}}};
};

// Asks for the font once and, when it has come, keeps its picture and widths.
void keep_font(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures);

// Draws at most `max_glyphs` glyphs of `text` from the cursor (0 ends the
// text; 1 moves back a unit; 2 … 7 switch colour; 10 a new line; 11 ten units
// right). Nothing is drawn before the font is loaded; the cursor still moves.
void draw_glyphs(world::World& world, engine::draw2d::Canvas& canvas, std::string_view text,
                 std::size_t max_glyphs);
// Writes n in decimal, '-' first when negative.
void draw_number(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t n);
// Draws `text` with its top-left at (x, y) from the point 160 left of and
// 112 above the canvas centre, each glyph scaled by num/den; '|' draws the
// '.' glyph raised a third of its height, '_' advances 6 scaled units.
void draw_scaled(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t x, std::int32_t y,
                 std::int32_t num, std::int32_t den, std::uint32_t colour, std::string_view text);
// Draws `text` at three quarters of the size at height y, centred on x = 158.
void draw_small_centred(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t y, std::uint32_t colour,
                        std::string_view text);
// The sum of the advances: the table's widths, 6 for '_', the width + 6 for
// '&', 0 for codes outside 39 … 122.
std::uint32_t string_width(std::span<const std::uint8_t> widths, std::string_view text);

// Measures map message `message` of the current map for the message being
// shown: its lines (at most nine, ended only by ~N), their widths, its
// layout mode and height.
void lay_out_message(world::World& world, std::int32_t message);

}  // namespace game::text
