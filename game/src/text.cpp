/*
 * Loads the game's bitmap font and turns strings into textured draws on the step's canvas.
 * keep_font needs repeated calls: the first asks for the font, and a later one that finds it
 * answered fills world.text, on which drawing and measuring rely. draw_glyphs and draw_number
 * write at the cursor in world.text and leave it moved, so one call carries on where the last
 * ended. draw_scaled and draw_small_centred take a position of their own and leave the cursor
 * alone.
 */
#include "game/src/text.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "game/src/world.hpp"

namespace game::text {

void FontRecord::Atlas::visit(engine::named::Visitor& v) {
  using engine::named::field;
  field(v, "width", width);
  field(v, "height", height);
  field(v, "texels", texels);
}

void FontRecord::visit(engine::named::Visitor& v) {
  using engine::named::field;
  field(v, "atlas", atlas);
  field(v, "per_row", per_row);
  field(v, "glyph_width", glyph_width);
  field(v, "glyph_height", glyph_height);
  field(v, "first", first);
  field(v, "widths", widths);
  field(v, "exclamation", exclamation);
  field(v, "ampersand", ampersand);
}

namespace {

// A font has to follow this layout, since keep_font keeps only the record's texels and widths:
// codes 39 … 122 are glyphs 0 … 83, in cells of 12 × 16.
constexpr std::int32_t FIRST = 39;
constexpr std::int32_t LAST = 122;
constexpr std::int32_t SPACE = 6;

// The glyph of a character, or −1 for one that has none.
std::int32_t glyph_of(unsigned char c) {
  // '!' (33) and '&' (38) lie below FIRST, so they take the cells of codes 92 and 94: 92 − 39 = 53
  // and 94 − 39 = 55.
  if (c == '!') return 53;
  if (c == '&') return 55;
  if (c < FIRST || c > LAST) return -1;
  return c - FIRST;
}

// Answers 0 for glyph −1 and for a glyph past the table, which covers every glyph while the table
// is still empty.
std::int32_t width_of(std::span<const std::uint8_t> widths, std::int32_t glyph) {
  return glyph >= 0 && static_cast<std::size_t>(glyph) < widths.size() ? widths[static_cast<std::size_t>(glyph)] : 0;
}

}  // namespace

void keep_font(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures) {
  Text& t = world.text;
  if (t.loaded) return;
  if (!t.requested) {
    // Later calls wait on this one load instead of asking again. The flag stays set after a failed
    // load, so there is no second request.
    t.requested = true;
    t.load = loads.request<FontRecord>("font/font");
    return;
  }
  if (!loads.is_done(t.load)) return;
  auto font = loads.take<FontRecord>(t.load);
  if (!font) return;  // the loader has said why; text stays undrawn
  // Only the texels are moved out, so width and height can still be read in the same call.
  t.texture = textures.add(std::move(font->atlas.texels), font->atlas.width, font->atlas.height);
  t.widths = std::move(font->widths);
  t.loaded = true;
}

std::uint32_t string_width(std::span<const std::uint8_t> widths, std::string_view text) {
  std::uint32_t sum = 0;
  for (unsigned char c : text) {
    if (c == '_') {
      sum += SPACE;
    } else if (c == '&') {
      sum += static_cast<std::uint32_t>(width_of(widths, 55) + SPACE);
    } else {
      const std::int32_t g = glyph_of(c);
      if (g >= 0) sum += static_cast<std::uint32_t>(width_of(widths, g));
    }
  }
  return sum;
}

void draw_glyphs(world::World& world, engine::draw2d::Canvas& canvas, std::string_view text,
                 std::size_t max_glyphs) {
  Text& t = world.text;
  std::size_t drawn = 0;
  for (unsigned char c : text) {
    // The limit is tested before the character is read, so control codes after the last allowed
    // glyph have no effect. Glyphs and '_' count towards it; control codes and characters without
    // a glyph do not.
    if (c == 0 || drawn >= max_glyphs) break;
    if (c == 1) {
      --t.x;
      continue;
    }
    if (c >= 2 && c <= 7) {
      t.colour = c;
      continue;
    }
    if (c == 10) {
      t.x = t.line_start;
      t.y += 16;
      continue;
    }
    if (c == 11) {
      t.x += 10;
      continue;
    }
    if (c == '_') {
      t.x += SPACE;
      ++drawn;
      continue;
    }
    const std::int32_t g = glyph_of(c);
    if (g < 0) continue;
    if (t.loaded) {
      const auto& colour = t.colours[t.colour < 9 ? t.colour : 0];
      engine::draw2d::Draw d;
      d.kind = engine::draw2d::Kind::Picture;
      d.texture = t.texture;
      d.tint = {colour[0] / 128.0f, colour[1] / 128.0f, colour[2] / 128.0f};
      // 'A' is glyph 65 − 39 = 26: column 5, row 1, so its cell starts at (60, 16).
      d.source = {(g % 21) * 12, (g / 21) * 16, 12, t.double_height ? 15 : 16};
      // Double height doubles the cursor's y as well, so the 16 units of a new line come out as
      // 32.
      d.rect = {t.x + static_cast<std::int32_t>(canvas.width / 2),
                (t.y << (t.double_height ? 1 : 0)) + static_cast<std::int32_t>(canvas.height / 2), 12,
                t.double_height ? 30 : 16};
      d.order = static_cast<std::uint16_t>(std::min<std::uint32_t>(t.layer, 15));
      d.tag = TEXT_TAG;
      canvas.draws.push_back(d);
    }
    t.x += width_of(t.widths, g) + (c == '&' ? SPACE : 0);
    ++drawn;
  }
}

void draw_number(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t n) {
  const std::string digits = fmt::format("{}", n);
  draw_glyphs(world, canvas, digits, digits.size());
}

void draw_scaled(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t x, std::int32_t y,
                 std::int32_t num, std::int32_t den, std::uint32_t colour, std::string_view text) {
  const Text& t = world.text;
  if (!t.loaded || den == 0) return;
  // Each length is truncated by itself: at 3/4 a '_' of 6 units advances 4, not 4.5.
  const auto scale = [&](std::int32_t v) { return v * num / den; };
  const auto& rgb = t.colours[colour < 9 ? colour : 0];
  std::int32_t at = x;
  for (unsigned char c : text) {
    if (c == '_') {
      at += scale(SPACE);
      continue;
    }
    // Only '\'' … 'z' are glyphs here: the '!' and '&' of other texts are skipped.
    const bool dot = c == '|';
    if (!dot && (c < FIRST || c > LAST)) continue;
    const std::int32_t g = dot ? glyph_of('.') : glyph_of(c);
    engine::draw2d::Draw d;
    d.kind = engine::draw2d::Kind::Picture;
    d.texture = t.texture;
    d.tint = {rgb[0] / 128.0f, rgb[1] / 128.0f, rgb[2] / 128.0f};
    d.source = {(g % 21) * 12, (g / 21) * 16, 12, 16};
    const std::int32_t raise = dot ? scale(16) / 3 : 0;
    d.rect = {at + static_cast<std::int32_t>(canvas.width / 2) - 160,
              y - raise + static_cast<std::int32_t>(canvas.height / 2) - 112, scale(12), scale(16)};
    d.order = static_cast<std::uint16_t>(std::min<std::uint32_t>(t.layer, 15));
    d.tag = TEXT_TAG;
    canvas.draws.push_back(d);
    at += scale(width_of(t.widths, g));
  }
}

void draw_small_centred(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t y, std::uint32_t colour,
                        std::string_view text) {
  // The parts between '|' measure as usual; each '|' as the '.' glyph (entry 7).
  std::uint32_t width = 0;
  std::string_view rest = text;
  while (true) {
    const auto bar = rest.find('|');
    width += string_width(world.text.widths, rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    width += static_cast<std::uint32_t>(width_of(world.text.widths, 7));
    rest.remove_prefix(bar + 1);
  }
  // width × 3/8 is half the width at three quarters of the size: 80 units give 158 − 30 = 128. The
  // signed 64-bit type lets x go negative for a wide text, as 480 units give −22.
  const auto x = static_cast<std::int32_t>(158 - static_cast<std::int64_t>(width) * 3 / 8);
  draw_scaled(world, canvas, x, y, 3, 4, colour, text);
}

}  // namespace game::text
