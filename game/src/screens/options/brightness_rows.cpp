/*
 * Turns the brightness and HDR settings held in the world into label and value text, and queues
 * the shapes drawn beside it. Text is drawn through the shared cursor in world.text, so a draw
 * starts from the position and colour last set there, while arrows and the icon are pushed to
 * Links. Most positions are reckoned from the canvas's centre, hence the recurring 160 and 112.
 * The button picture has a small state (2 waiting, 1 ready, 0 none) that keep_icon advances and
 * draw_default only reads, so keep_icon has to be called again until the picture has come.
 */
#include "game/src/screens/options/brightness_rows.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::options::brightness_rows {

namespace {

using engine::draw2d::Kind;
using engine::scene::Rgb;

constexpr std::array<std::string_view, 3> HDR_MODES = {"OFF", "DARK_ROOM", "LIT_ROOM"};
constexpr std::array<std::string_view, ROWS> LABELS = {"LEVEL", "BLACK_LEVEL", "LIT_PLACES", "COLOR",
                                                       "HDR",   "HDR_PEAK",    "AUTO_ADJUST"};
constexpr std::array<std::int32_t, 8> DEFAULT_COLOURS = {20, 37, 43, 50, 49, 52, 57, 63};
constexpr std::int32_t ICON = 12;  // an icon cell's side

// With the HDR mode off, row 6 falls back to its "PRESS" form even after an adjustment. value_of
// and draw_row share this test so that the value and the label change together.
bool adjusted(const world::World& world) {
  const auto& b = world.options_screen.brightness;
  return b.adjusted > 0 && b.hdr.mode != engine::hdr::OFF;
}

// Divides by 16 and rounds to nearest by first adding half the divisor: 1000 gives 1008 / 16 = 63,
// where plain division would give 62.
std::string percent(std::uint16_t peak) { return fmt::format("{}", (std::uint32_t{peak} + 8) / 16); }

// A y of −1 stays on the current row, so a caller can change column and colour after a label
// without knowing where that label stood.
void cursor(world::World& world, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  auto& t = world.text;
  t.x = t.line_start = x;
  if (y != -1) t.y = y;
  t.colour = colour;
}

void triangle(Links& links, std::array<Point, 3> p, std::array<Rgb, 3> c) {
  Draw d;
  d.kind = Kind::Shaded;
  d.corners = {p[0], p[1], p[2], {}};
  d.colours = {c[0], c[1], c[2], Rgb{0, 0, 0}};
  d.tag = 22;
  d.order = 10;
  d.dither = 1;
  links.push(d);
}

// The first column and the first row of a 12 × 12 cell holding a texel
// with alpha, 12 each when none does.
std::pair<std::int32_t, std::int32_t> first_opaque(const engine::assets::Picture& p, std::uint32_t left,
                                                   std::uint32_t top) {
  // ICON, one past the last index, stands for "nothing found". The two minima are independent:
  // opaque texels at (5, 1) and (2, 7) give column 2 and row 1.
  std::int32_t column = ICON, row = ICON;
  for (std::uint32_t y = 0; y < ICON; ++y) {
    for (std::uint32_t x = 0; x < ICON; ++x) {
      const std::uint64_t at = (std::uint64_t{top + y} * p.width + left + x) * 4 + 3;
      // The column needs its own check: one past the width would still lie inside the data, but in
      // the next texel row. Missing texel data counts as transparent.
      if (left + x >= p.width || top + y >= p.height || at >= p.texels.size() || p.texels[at] == 0) continue;
      column = std::min(column, static_cast<std::int32_t>(x));
      row = std::min(row, static_cast<std::int32_t>(y));
    }
  }
  return {column, row};
}

}  // namespace

std::uint32_t width(std::span<const std::uint8_t> widths, std::string_view text) {
  return text::string_width(widths, text.substr(0, text.find('\0')));
}

std::int32_t colour_value(const world::World& world, std::int32_t level) {
  const auto& b = world.options_screen.brightness;
  const auto at = static_cast<std::size_t>(std::clamp(level, 0, 7));
  if (b.black_level.colour[at]) return *b.black_level.colour[at];
  return default_colour(world, level);
}

std::int32_t default_colour(const world::World& world, std::int32_t level) {
  const auto& b = world.options_screen.brightness;
  // When all three hold, the level plays no part: levels 0 and 7 both give 37 instead of 20 and
  // 63.
  if (b.hdr.mode != engine::hdr::OFF && b.black_level.on && b.hdr_available) return 37;
  return DEFAULT_COLOURS[static_cast<std::size_t>(std::clamp(level, 0, 7))];
}

Value value_of(const world::World& world, std::int32_t row) {
  const auto& b = world.options_screen.brightness;
  const auto on_off = [](bool on) { return std::string(on ? "ON" : "OFF"); };
  switch (row) {
    case 0: return {fmt::format("{}", std::min<std::uint32_t>(world.options.brightness, 7)), false};
    case 1: return {on_off(b.black_level.on), false};
    case 2: return {on_off(b.black_level.lit_places), false};
    case 3: return {fmt::format("{}", colour_value(world, world.options.brightness)), false};
    // A mode past the table gives an empty value rather than a read beyond its end.
    case 4: return {std::string(b.hdr.mode < HDR_MODES.size() ? HDR_MODES[b.hdr.mode] : ""), false};
    case 5: return {percent(b.hdr.peak), true};
    case 6: return adjusted(world) ? Value{percent(b.hdr.peak), true} : Value{"PRESS", false};
    default: return {};
  }
}

void arrows(std::int32_t counter, Links& links, std::uint32_t held, std::int32_t left_x, std::int32_t right_x,
            std::int32_t y) {
  // The pulse repeats every 128 steps. h, for the base, climbs to 32, holds, falls and rests, a
  // quarter of the period each; l, for the tip, does the same 32 steps later, so the glow runs
  // from base to tip. At g = 48 the base's green is 7 × 32 = 224 and the tip's 7 × 16 = 112; at g
  // = 80 they have swapped. The peak of 224 still fits a byte.
  const std::int32_t g = counter & 127;
  const std::int32_t h = g < 32 ? g : g < 64 ? 32 : std::max(96 - g, 0);
  const std::int32_t l = g < 32 ? 0 : g < 64 ? g - 32 : (g <= 95 ? 32 : 128 - g);
  const Rgb tip{0, static_cast<std::uint8_t>(7 * l), 255};
  const Rgb base{0, static_cast<std::uint8_t>(7 * h), 255};
  const Rgb light{240, 240, 240};
  const auto f = [](std::int32_t v) { return static_cast<float>(v); };
  const float top = f(y - 114), middle = f(y - 106), bottom = f(y - 98);
  const float lt = f(left_x - 168), lb = f(left_x - 160), rt = f(right_x - 152), rb = f(right_x - 160);
  triangle(links, {Point{lt, middle}, Point{lb, top}, Point{lb, bottom}}, {tip, base, base});
  triangle(links, {Point{rt, middle}, Point{rb, top}, Point{rb, bottom}}, {tip, base, base});
  // The light triangle reaches 2 further at the tip, above and below, and 1 further at the base,
  // so it is larger than the arrow on each side.
  if (held & input::GO_LEFT)
    triangle(links, {Point{lt - 2, middle}, Point{lb + 1, top - 2}, Point{lb + 1, bottom + 2}}, {light, light, light});
  if (held & input::GO_RIGHT)
    triangle(links, {Point{rt + 2, middle}, Point{rb - 1, top - 2}, Point{rb - 1, bottom + 2}}, {light, light, light});
}

void draw_row(world::World& world, engine::draw2d::Canvas& canvas, Links& links, std::int32_t row, std::int32_t y,
              bool highlighted) {
  if (row < 0 || row >= ROWS) return;
  const auto& b = world.options_screen.brightness;
  const Value value = value_of(world, row);
  const bool dim = (row == 5 || row == 6) && b.hdr.mode == engine::hdr::OFF;
  const std::uint32_t colour = dim ? 1 : 7;
  const bool is_adjusted = row == 6 && adjusted(world);
  cursor(world, row == 2 ? -80 : -96, y == -1 ? -1 : y - 112, colour);
  text::draw_glyphs(world, canvas, is_adjusted ? "ADJUSTED" : LABELS[static_cast<std::size_t>(row)], 99);

  const auto& widths = world.text.widths;
  const auto w = static_cast<std::int32_t>(width(widths, value.text));
  // Room for the percent sign, which is put together from a small "o", a "/" and another small
  // "o". The last "o" starts 10 after the value, hence its half width plus 10.
  const std::int32_t extra = value.percent ? static_cast<std::int32_t>(width(widths, "o")) / 2 + 10 : 0;
  const std::int32_t centre = row == 6 && !is_adjusted ? 233 : 225;
  // Value and sign are centred as one block: w = 16 and extra = 14 give x = 225 − 15 = 210.
  const std::int32_t x = centre - (w + extra) / 2;  // from the canvas's left edge
  // Read back from the cursor, because y may have been −1 and only the cursor then knows the row.
  // The arrows below need it.
  const std::int32_t text_y = world.text.y;  // centred
  cursor(world, x - 160, -1, colour);
  text::draw_glyphs(world, canvas, value.text, 99);
  if (value.percent) {
    const std::int32_t top = text_y + 112;
    text::draw_scaled(world, canvas, x + w + 3, top - 1, 1, 2, colour, "o");
    cursor(world, x + w + 6 - 160, -1, colour);
    text::draw_glyphs(world, canvas, "/", 1);
    text::draw_scaled(world, canvas, x + w + 10, top + 6, 1, 2, colour, "o");
  }
  if (highlighted) {
    const std::uint32_t held = world.pads.empty() ? 0 : world.pads[0].held;
    // The limits keep the arrows still while short values change, and only wider values push them
    // outwards. A value at x = 215 with w = 20 and no sign gives 204 and 244, the same as any
    // narrower one around 225.
    arrows(world.steps[STEP_COUNTER], links, held, std::min(x, 209) - 5, std::max(x + w + extra + 5, 244),
           text_y + 112);
  }
}

void draw_default(world::World& world, engine::draw2d::Canvas& canvas, Links& links, std::uint16_t layer) {
  const auto& s = world.options_screen;
  const std::int32_t a = from_play_with_scene(world) ? 203 : 121;
  cursor(world, a - 144, 94, 6);
  text::draw_glyphs(world, canvas, "Default", 99);
  // The text is drawn regardless; only the icon waits for its picture.
  if (s.icons.state != 1) return;
  const auto [column, row] = s.icons.offsets[0];
  // Subtracting the offsets puts the icon's first opaque column and row, not its cell's corner, at
  // the wanted spot. With a = 121 and offsets (2, 1) the cell starts at (−41, 97) and its visible
  // part at (−39, 98).
  const auto x = static_cast<float>(a - 160 - column), y = static_cast<float>(98 - row);
  Draw d;
  d.kind = Kind::Picture;
  d.texture = s.icons.texture;
  d.quad = true;
  d.source = {116, 32, ICON, ICON};
  d.corners = {Point{x, y}, Point{x + ICON, y}, Point{x, y + ICON}, Point{x + ICON, y + ICON}};
  d.tag = 28;
  d.order = layer;
  links.push(d);
}

void keep_icon(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures) {
  auto& icons = world.options_screen.icons;
  if (icons.state != 2) return;
  const std::string name = world.data->record_name(ICONS_FILE);
  // The first call only asks; later calls poll without blocking until the load is done.
  if (!icons.asked) {
    icons.load = loads.request<engine::assets::Picture>(name);
    icons.asked = true;
    return;
  }
  if (!loads.is_done(icons.load)) return;
  auto picture = loads.take_picture(icons.load);
  if (!picture) {
    engine::log::line("brightness", "the button icons' picture {}: none (the hint line without its icons)", name);
    // State 0 ends the waiting, so later calls return at the top and the failure is logged once.
    icons.state = 0;
    return;
  }
  // Both cells have to be measured here, before the texels are moved into the texture store below.
  icons.offsets[0] = first_opaque(*picture, 116, 32);
  icons.offsets[1] = first_opaque(*picture, 116, 128);
  // Cuts off bytes beyond width × height × 4, so that the store gets no more than the stated size;
  // shorter data is passed on as it is.
  const std::uint64_t size = std::uint64_t{picture->width} * picture->height * 4;
  if (picture->texels.size() > size) picture->texels.resize(size);
  icons.texture = textures.add(std::move(picture->texels), picture->width, picture->height);
  icons.state = 1;
}

}  // namespace game::screens::options::brightness_rows
