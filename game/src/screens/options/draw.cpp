/*
 * Draws the parts the options pages share, and the main and extra pages themselves. Shapes are
 * collected in a Links list in coordinates centred on the screen, and Links::flush moves them to
 * canvas coordinates; text goes to the canvas directly, from the cursor in world.text. end_of_step
 * must come after a page's drawing: it flushes the list and, when the options were opened from
 * play, either reduces the menu to a strip with the current row or adds the hint for showing the
 * game. Last comes the backdrop, if one is set.
 */
#include "game/src/screens/options/draw.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "game/src/screens/options.hpp"
#include "game/src/screens/options/brightness_page.hpp"
#include "game/src/screens/options/brightness_rows.hpp"
#include "game/src/screens/options/graphics_page.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::options {

namespace {

using engine::draw2d::Blend;
using engine::draw2d::Kind;
using engine::scene::Rgb;

constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb grey(std::uint8_t g) { return Rgb{g, g, g}; }
constexpr Rgb AMBER{160, 128, 64};

Point pt(std::int32_t x, std::int32_t y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// With quad false the first three corners and colours count, and callers pass filler for the
// fourth.
Draw shaded(std::array<Point, 4> corners, std::array<Rgb, 4> colours, bool quad, std::uint16_t tag,
            std::uint16_t layer, Blend blend) {
  Draw d;
  d.kind = Kind::Shaded;
  d.corners = corners;
  d.colours = colours;
  d.quad = quad;
  d.tag = tag;
  d.order = layer;
  d.blend = blend;
  d.dither = 1;
  return d;
}

// A flat quad over x0 … x1 and y0 … y1 (corner order (x0, y0), (x0, y1),
// (x1, y0), (x1, y1)).
Draw flat(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Rgb colour, std::uint16_t tag,
          std::uint16_t layer, std::uint8_t flag) {
  Draw d;
  d.kind = Kind::Shape;
  d.quad = true;
  d.colour = colour;
  d.corners = {pt(x0, y0), pt(x0, y1), pt(x1, y0), pt(x1, y1)};
  d.tag = tag;
  d.order = layer;
  d.dither = flag;
  return d;
}

void cursor(world::World& world, std::int32_t x, std::int32_t y, std::uint32_t colour, std::uint32_t layer) {
  auto& t = world.text;
  t.x = t.line_start = x;
  t.y = y;
  t.colour = colour;
  t.layer = layer;
}

// Entry i of a list of texts, or nothing outside it.
const std::string* entry(std::span<const std::string> list, std::int64_t i) {
  // The index is signed and checked at both ends before the cast, so a negative one gives null
  // instead of a huge offset. The pointer leads into the caller's list and lasts as long as that
  // does.
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

// Leaves the colour as it is, so callers set world.text.colour first. A null text still moves the
// cursor but draws nothing, which is how an entry outside its list becomes a blank row.
void text_at(world::World& world, Canvas& canvas, std::int32_t x, std::int32_t y, std::uint32_t layer,
             const std::string* text, std::size_t glyphs) {
  auto& t = world.text;
  t.x = t.line_start = x;
  t.y = y;
  t.layer = layer;
  if (text) text::draw_glyphs(world, canvas, *text, glyphs);
}

// The vertical extent a draw covers.
std::pair<float, float> extent(const Draw& d) {
  if (d.kind == Kind::Rectangle || (d.kind == Kind::Picture && !d.quad)) {
    return {static_cast<float>(d.rect.y), static_cast<float>(d.rect.y + d.rect.height)};
  }
  // Counts the corners in use: 2 for a line, 3 for a triangle, 4 for a quad. A triangle's filler
  // corner must stay out, or it could stretch the extent and make end_of_step drop the draw.
  std::size_t n = d.kind == Kind::Line ? 2 : (d.quad || d.kind == Kind::Picture || d.kind == Kind::FreePicture) ? 4 : 3;
  float lo = d.corners[0].y, hi = d.corners[0].y;
  for (std::size_t i = 1; i < n; ++i) {
    lo = std::min(lo, d.corners[i].y);
    hi = std::max(hi, d.corners[i].y);
  }
  return {lo, hi};
}

// The button icon beside the show-the-game hint (the second icon cell).
void hint_icon(const world::World& world, Links& links, std::uint16_t layer) {
  const auto& icons = world.options_screen.icons;
  if (icons.state != 1) return;
  // The cell's offsets are subtracted from the place on screen: offsets (2, 1) put the icon's left
  // edge at -123 and its top at 97.
  const auto [column, row] = icons.offsets[1];
  Draw d;
  d.kind = Kind::Picture;
  d.texture = icons.texture;
  d.quad = true;
  d.source = {116, 128, 12, 12};
  d.corners = {pt(-121 - column, 98 - row), pt(-109 - column, 98 - row), pt(-121 - column, 110 - row),
               pt(-109 - column, 110 - row)};
  d.tag = 28;
  d.order = layer;
  links.push(d);
}

// The steps that enter another page or leave still count as the main page, so end_of_step uses the
// main page's nine rows for them.
bool main_page_step(std::int32_t step) {
  switch (step) {
    case MAIN_OPTIONS: case LEAVE: case LEAVE_MAIN: case ENTER_SCREEN_POS: case ENTER_BRIGHTNESS:
    case ENTER_CONTROLLER: case ENTER_EXTRA: case ENTER_GRAPHICS:
      return true;
    default:
      return false;
  }
}

// Gives the x where a row's highlight ends. A row outside the page's list yields -121, the x where
// the highlight starts, so it has no length.
std::int32_t end_x(const world::World& world, Page page, std::int32_t row) {
  constexpr std::array<std::int32_t, 8> MAIN = {59, 169, 174, 156, 104, 112, 129, 112};
  constexpr std::array<std::int32_t, 8> EXTRA = {157, 126, 135, 135, 157, 130, 112, 134};
  const auto& widths = world.text.widths;
  // Rows without a table value are measured against "Weapon_Control", whose end is 157 in EXTRA: a
  // text 10 pixels wider ends at 167, which is 46 after the 121 is taken off. The widths are cast
  // before subtracting so that a narrower text gives a negative difference.
  const auto by_width = [&](std::string_view text) {
    return static_cast<std::int32_t>(brightness_rows::width(widths, text)) -
           static_cast<std::int32_t>(brightness_rows::width(widths, "Weapon_Control")) + 157;
  };
  std::int32_t value = 0;
  if (row < 0) {
    value = 0;
  } else if (page == Page::Main && row < 8) {
    value = MAIN[static_cast<std::size_t>(row)];
  } else if (page == Page::Main && row == 8) {
    value = by_width("Graphics_&_Music");
  } else if (page == Page::Extra && row < 8) {
    value = EXTRA[static_cast<std::size_t>(row)];
  } else if (page == Page::Graphics && row < static_cast<std::int32_t>(graphics_page::ROWS.size())) {
    value = by_width(graphics_page::ROWS[static_cast<std::size_t>(row)]);
  }
  return value - 121;
}

}  // namespace

Draw line(Point a, Point b, engine::scene::Rgb colour) {
  Draw d;
  d.kind = engine::draw2d::Kind::Line;
  d.colour = colour;
  d.corners[0] = a;
  d.corners[1] = b;
  return d;
}

// Builds the frame from four bands with slanted ends that meet at the corners. For 0, 0, 100, 50
// and width 4, the top band runs from (0, 0)–(100, 0) down to (4, 4)–(96, 4). The inner edge has a
// third of the colour, and bands that share a corner use the same colour there, so the shading
// continues around it.
std::array<Draw, 4> shaded_frame(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, Rgb c,
                                 std::int32_t width) {
  const Rgb dim{static_cast<std::uint8_t>(c[0] / 3), static_cast<std::uint8_t>(c[1] / 3),
                static_cast<std::uint8_t>(c[2] / 3)};
  const std::int32_t T = width;
  // Corners run top left, top right, bottom left, bottom right; the outer
  // edge takes the full colour.
  const auto band = [&](std::array<std::int32_t, 8> xy, std::array<Rgb, 4> colours) {
    Draw d;
    d.kind = Kind::Shaded;
    d.quad = true;
    for (std::size_t i = 0; i < 4; ++i) d.corners[i] = pt(xy[2 * i], xy[2 * i + 1]);
    d.colours = colours;
    return d;
  };
  return {band({l, t, r, t, l + T, t + T, r - T, t + T}, {c, c, dim, dim}),
          band({l + T, b - T, r - T, b - T, l, b, r, b}, {dim, dim, c, c}),
          band({l, t, l + T, t + T, l, b, l + T, b - T}, {c, dim, c, dim}),
          band({r - T, t + T, r, t, r - T, b - T, r, b}, {dim, c, dim, c})};
}

// Works on a copy and shifts just the corners the kind uses. Kinds not named here, FreePicture
// among them, come back where they were.
Draw moved(Draw d, std::int32_t dx, std::int32_t dy) {
  const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  const auto move = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      d.corners[i].x += fx;
      d.corners[i].y += fy;
    }
  };
  switch (d.kind) {
    case Kind::Rectangle:
      d.rect.x += dx;
      d.rect.y += dy;
      break;
    case Kind::Picture:
      if (d.quad) {
        move(4);
      } else {
        d.rect.x += dx;
        d.rect.y += dy;
      }
      break;
    case Kind::Shape:
    case Kind::Shaded: move(d.quad ? 4 : 3); break;
    case Kind::Line: move(2); break;
    default: break;
  }
  return d;
}

// Moves each draw by half the canvas, so on 320 × 240 the point (-160, -112) lands at (0, 8). The
// order is reversed: pushed as A, B, C, they reach the canvas as C, B, A, so the order of pushes
// matters to callers. The list is empty afterwards and can be filled again.
void Links::flush(Canvas& canvas) {
  const auto dx = static_cast<std::int32_t>(canvas.width / 2), dy = static_cast<std::int32_t>(canvas.height / 2);
  canvas.draws.reserve(canvas.draws.size() + draws.size());
  for (auto it = draws.rbegin(); it != draws.rend(); ++it) canvas.draws.push_back(moved(*it, dx, dy));
  draws.clear();
}

// Meant to be called repeatedly: the first call asks for the font, later ones wait, and the call
// that finds the load done decides.
void keep_small_font(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures) {
  auto& f = world.options_screen.small_font;
  if (f.settled) return;
  if (!f.asked) {
    f.load = loads.request<text::FontRecord>("font/small");
    f.asked = true;
    return;
  }
  if (!loads.is_done(f.load)) return;
  // Set before the checks, so a font that failed to load or is refused below is not asked for
  // again.
  f.settled = true;
  auto font = loads.take<text::FontRecord>(f.load);
  if (!font) return;
  const auto& a = font->atlas;
  const bool laid_out = font->per_row == 32 && font->glyph_width == 8 && font->glyph_height == 8 && font->first == '*';
  // The size is worked out in 64 bits so that large dimensions cannot wrap round to a match: 256 ×
  // 64 needs 65536 bytes. A font with another cell layout or first glyph is refused as well.
  if (a.texels.size() != std::uint64_t{a.width} * a.height * 4 || !laid_out) {
    engine::log::line("options", "an 8-pixel font of {} x {} ({}): not used", a.width, a.height,
                      fmt::format("({}, {}, {}, {})", font->per_row, font->glyph_width, font->glyph_height,
                                  unsigned{font->first}));
    return;
  }
  // The reference a stays usable here: the move empties the texels but not the width and height
  // beside them.
  f.texture = textures.add(std::move(font->atlas.texels), a.width, a.height);
  f.present = true;
}

void draw_entries(world::World& world, Canvas& canvas, std::string_view heading, std::int32_t heading_x,
                  std::span<const std::string> entries, std::int32_t rows, std::int32_t (*to_entry)(std::int32_t),
                  std::int32_t first_y) {
  auto& t = world.text;
  t.colour = 7;
  // A heading_x of -1 keeps the x the text cursor already has.
  if (heading_x != -1) t.x = t.line_start = heading_x - 160;
  t.y = -92;
  t.layer = 8;
  text::draw_glyphs(world, canvas, heading, 99);
  for (std::int32_t j = 0; j < rows; ++j) {
    // to_entry turns a row into an index in entries, so a page can list its texts in another
    // order. Rows are 16 apart: with first_y 56 they start at -56, then -40.
    text_at(world, canvas, -96, first_y + 16 * j - 112, 8, entry(entries, to_entry(j)), 99);
  }
}

void draw_centred(world::World& world, Canvas& canvas, std::string_view text, std::int32_t y, std::uint32_t layer) {
  auto& t = world.text;
  t.colour = 7;
  t.layer = layer;
  // The width is cast to signed before the minus, so a text 90 wide starts at -45.
  t.x = t.line_start = -static_cast<std::int32_t>(brightness_rows::width(t.widths, text)) / 2;
  t.y = y;
  text::draw_glyphs(world, canvas, text, 99);
}

std::int32_t draw_extra_entries(std::int32_t row) { return row; }

void draw_arrow_moved(std::int32_t counter, Links& links, std::span<const data::Triangle> triangles,
                      std::int32_t index, bool filled, std::int32_t dy) {
  // Rows without arrows in the table simply draw none.
  if (index < 0 || static_cast<std::size_t>(index) >= triangles.size()) return;
  const auto& t = triangles[static_cast<std::size_t>(index)];
  const std::array<Point, 3> at = {pt(t[0][0], t[0][1] + dy), pt(t[1][0], t[1][1] + dy), pt(t[2][0], t[2][1] + dy)};
  if (filled) {
    draw_pulsing_triangle(counter, links, at);
  } else {
    links.push(shaded({at[0], at[1], at[2], Point{}}, {Rgb{0, 240, 240}, Rgb{0, 240, 240}, Rgb{0, 240, 240}, BLACK},
                      false, 22, 10, Blend::Opaque));
  }
}

void draw_pulsing_triangle(std::int32_t counter, Links& links, std::array<Point, 3> corners) {
  // One pulse lasts 128 steps. h rises over 32 steps, holds for 32 and falls for 32, and l does
  // the same 32 steps later, so the glow moves from the other two corners to the first. At 48, h
  // is 32 and l is 16, giving greens of 224 and 112; 224 is the peak, so the byte cannot overflow.
  const std::int32_t g = counter & 127;
  const std::int32_t h = g < 32 ? g : g < 64 ? 32 : std::max(96 - g, 0);
  const std::int32_t l = g < 32 ? 0 : g < 64 ? g - 32 : (g <= 95 ? 32 : 128 - g);
  const Rgb first{0, static_cast<std::uint8_t>(7 * l), 255}, others{0, static_cast<std::uint8_t>(7 * h), 255};
  links.push(shaded({corners[0], corners[1], corners[2], Point{}}, {first, others, others, BLACK}, false, 22, 10,
                    Blend::Opaque));
}

// Both lists hold two triangles per row, left then right: row 3 uses 6 and 7. The frames are added
// while the matching direction is held on the first pad.
void draw_setting_arrows(world::World& world, Links& links, std::span<const data::Triangle> arrows,
                         std::span<const data::Triangle> frames, std::int32_t row, std::int32_t dy) {
  const std::int32_t counter = world.steps[ANIMATION];
  draw_arrow_moved(counter, links, arrows, 2 * row, true, dy);
  draw_arrow_moved(counter, links, arrows, 2 * row + 1, true, dy);
  const std::uint32_t held = world.pads.empty() ? 0 : world.pads[0].held;
  if (held & input::GO_LEFT) draw_arrow_moved(counter, links, frames, 2 * row, false, dy);
  if (held & input::GO_RIGHT) draw_arrow_moved(counter, links, frames, 2 * row + 1, false, dy);
}

void draw_highlight(Links& links, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  links.push(shaded({pt(a, b - 16), pt(a, b), pt(c, d - 16), pt(c, d)}, {BLACK, grey(96), BLACK, grey(96)}, true,
                    20, 9, Blend::Add));
  // The line under the band is level, at the height of the band's left end. Its colours follow the
  // direction instead: grey at a, where the highlight starts, and amber at c, even when c lies to
  // the left.
  const std::int32_t e = a > c ? d : b;
  const std::int32_t lo = std::min(a, c), hi = std::max(a, c) + 1;
  const Rgb left = a > c ? AMBER : grey(176), right = a > c ? grey(176) : AMBER;
  links.push(shaded({pt(lo, e), pt(hi, e), pt(lo, e + 1), pt(hi, e + 1)}, {left, right, left, right}, true, 20, 9,
                    Blend::Opaque));
}

// The front face is split along p0–p3 and the back face along p1–p2. The two triangles of a face
// list the shared corners in the same places, so one colour list fits both and the shading agrees
// along the split.
void draw_bullet(Links& links, Point p0, Point p1, Point p2, Point p3, bool front, bool dim) {
  if (front) {
    const std::array<Rgb, 4> c = dim ? std::array<Rgb, 4>{grey(128), Rgb{40, 32, 16}, grey(16), BLACK}
                                     : std::array<Rgb, 4>{grey(255), AMBER, grey(64), BLACK};
    links.push(shaded({p0, p2, p3, Point{}}, c, false, 21, 6, Blend::Opaque));
    links.push(shaded({p0, p1, p3, Point{}}, c, false, 21, 6, Blend::Opaque));
  } else {
    const std::array<Rgb, 4> c = dim ? std::array<Rgb, 4>{Rgb{80, 64, 32}, grey(160), grey(160), BLACK}
                                     : std::array<Rgb, 4>{AMBER, grey(255), grey(255), BLACK};
    links.push(shaded({p0, p1, p2, Point{}}, c, false, 21, 6, Blend::Opaque));
    links.push(shaded({p3, p1, p2, Point{}}, c, false, 21, 6, Blend::Opaque));
  }
}

// y is the bottom edge. The back face is 12 pixels square and set in by one from the front's 14.
// It is pushed first, so after the reversal in flush it comes later on the canvas than the front.
void draw_bullet_pair(Links& links, std::int32_t x, std::int32_t y, bool dim) {
  draw_bullet(links, pt(x + 1, y - 13), pt(x + 1, y - 1), pt(x + 13, y - 13), pt(x + 13, y - 1), false, dim);
  draw_bullet(links, pt(x, y - 14), pt(x, y), pt(x + 14, y - 14), pt(x + 14, y), true, dim);
}

void draw_highlight_and_bullets(world::World& world, Links& links, Page page) {
  auto& s = world.options_screen;
  std::int32_t g = -58, rows = 9, first = 0, current = 0, previous = 0;
  switch (page) {
    case Page::Main:
      current = world.steps[MAIN_ROW];
      previous = s.main_previous;
      break;
    case Page::Extra:
      g = -50;
      rows = s.extra_rows;
      current = world.steps[EXTRA_ROW];
      previous = s.extra_previous;
      break;
    case Page::Graphics:
      g = from_play_with_scene(world) ? -66 : -50;
      rows = 8;
      current = s.graphics_row;
      previous = s.graphics_previous;
      // The first row of the eight in view: it moves just far enough to hold the current one. With
      // graphics_first 2, current 10 gives max(2, 3) = 3, so rows 3 to 10 show; with
      // graphics_first 4, current 1 gives 1.
      first = std::clamp(std::max(std::min(current, s.graphics_first), current - 7), 0, 9);
      break;
  }
  Glide& glide = s.glides[static_cast<std::size_t>(page)];
  // The glide's ends are fixed on the step where highlight is 0, and later steps read them from
  // s.glides. Changing rows without resetting highlight would keep the old ends.
  if (s.highlight == 0) {
    const auto offset = [&](std::int32_t row) {
      const std::int32_t n = row - first;
      // The previous graphics row may have scrolled out of view, so the glide is held within the
      // eight visible rows.
      return g + 16 * (page == Page::Graphics ? std::clamp(n, 0, 7) : n);
    };
    glide = {end_x(world, page, previous), offset(previous), end_x(world, page, current), offset(current)};
  }
  const auto& sine = world.data->tables.sine;
  const auto at = static_cast<std::size_t>((s.highlight & 31) * 128);
  const std::int64_t sn = at < sine.size() ? sine[at] : 0;
  // A sine value of 4096 stands for the whole way. From 36 to 5 at 2048, the step is (2048 × -31)
  // >> 12 = -16, so x is 20. An index past the table reads 0 and leaves the highlight at its
  // start.
  const auto x = static_cast<std::int16_t>(glide.from_x + ((sn * (glide.to_x - glide.from_x)) >> 12));
  const auto y = static_cast<std::int16_t>(glide.from_y + ((sn * (glide.to_y - glide.from_y)) >> 12) + 16);
  draw_highlight(links, -121, y, x, y);
  for (std::int32_t i = 0; i < rows; ++i) draw_bullet_pair(links, -121, g + 16 + 16 * i, i != current - first);
}

void draw_background(Links& links) {
  links.push(shaded({pt(-160, -112), pt(-160, -96), pt(160, -112), pt(160, -96)}, {grey(96), BLACK, grey(96), BLACK},
                    true, 24, 16, Blend::Add));
  links.push(shaded({pt(-160, 72), pt(-160, 112), pt(160, 72), pt(160, 112)}, {BLACK, grey(96), BLACK, grey(96)},
                    true, 24, 16, Blend::Add));
}

void draw_full_picture(world::World& world, Canvas& canvas, bool asked, std::uint32_t ticket, std::int32_t raise) {
  // Set even when no picture was asked for or it has not arrived yet.
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  if (!asked) return;
  const auto texture = world.files.picture(ticket);
  if (!texture) return;
  const auto w = static_cast<std::int32_t>(canvas.width);
  const auto h = static_cast<std::int32_t>(canvas.height);
  // The picture is 240 high below a canvas height of 256, and 480 from 256 to 511. At 448 with no
  // raise, t is 224 - 240 = -16, so 16 rows are cut off at the top and 16 at the bottom. These are
  // canvas coordinates already, so the draw skips Links.
  const std::int32_t p = 240 << (h >> 8);
  const std::int32_t t = h / 2 - raise - p / 2;
  Draw d;
  d.kind = Kind::Picture;
  d.texture = *texture;
  d.quad = true;
  d.source = {0, 0, w, p};
  d.corners = {pt(0, t), pt(w, t), pt(0, t + p), pt(w, t + p)};
  d.tag = 1;
  d.order = 16;
  canvas.draws.push_back(d);
}

void draw_options_picture(world::World& world, Canvas& canvas) {
  const auto& bg = world.options_screen.background;
  draw_full_picture(world, canvas, bg.asked, bg.ticket);
}

void draw_volume_bar(Links& links, std::int32_t k, std::int32_t v) {
  // Each of the 16 segments stands for 8 units, and the one at the level is lit by the remainder.
  // For v = 100, twelve are full, the thirteenth gets 128 + 12 × 4 = 176 and the rest stay at 128.
  // At 128 or more, all sixteen are full.
  const std::int32_t n = v >> 3, r = v & 7;
  for (std::int32_t i = 0; i < 16; ++i) {
    const std::int32_t d = 29 + 6 * i;
    std::uint8_t segment = 128, back = 64;
    if (i < n) {
      segment = 224;
      back = 160;
    } else if (i == n) {
      segment = static_cast<std::uint8_t>(128 + 12 * r);
      back = static_cast<std::uint8_t>(64 + 12 * r);
    }
    links.push(flat(d - 4, 41 + 16 * k, d - 1, 52 + 16 * k, grey(segment), 23, 6, 0));
    links.push(flat(d - 5, 40 + 16 * k, d, 53 + 16 * k, grey(back), 23, 6, 0));
  }
}

void draw_main_page(world::World& world, StepIo& io, Links& links) {
  const auto& texts = world.data->tables.options;
  const auto& arrows = world.data->tables.arrows;
  const auto& o = world.options;
  draw_entries(world, io.canvas, texts.main_heading, 121, texts.main_entries, 8, &game_row, 56);
  static const std::string GRAPHICS = "Graphics_&_Music";
  // The ninth row is not in the table, so it is written here at the place the list would give it:
  // 56 + 16 × 8 - 112 = 72.
  text_at(world, io.canvas, -96, 72, 8, &GRAPHICS, 99);
  world.text.colour = 7;
  const std::int32_t row = world.steps[MAIN_ROW];
  if (row >= 4 && row <= 7) {
    // Rows 4 and 5 use arrow pairs 0 and 1, rows 6 and 7 use pairs 3 and 4. Pair 2 is skipped, so
    // the later pairs are raised by one row of 16 to line up.
    draw_setting_arrows(world, links, arrows.main, arrows.main_frames, row - 4 + (row > 5 ? 1 : 0),
                        row > 5 ? -16 : 0);
  }
  const auto& settings = texts.main_settings;
  text_at(world, io.canvas, o.vibration != 0 ? 56 : 54, 8, 6, entry(settings, o.vibration != 0 ? 0 : 1), 10);
  text_at(world, io.canvas, o.auto_load ? 56 : 54, 24, 6, entry(settings, o.auto_load ? 0 : 1), 10);
  draw_highlight_and_bullets(world, links, Page::Main);
  draw_background(links);
  draw_options_picture(world, io.canvas);
  draw_volume_bar(links, 0, o.music_volume);
  draw_volume_bar(links, 1, o.effects_volume);
}

void draw_extra_page(world::World& world, StepIo& io, Links& links) {
  const auto& s = world.options_screen;
  const auto& texts = world.data->tables.options;
  const auto& arrows = world.data->tables.arrows;
  const auto& o = world.options;
  draw_entries(world, io.canvas, texts.extra_heading, 86, texts.extra_entries, s.extra_rows, &draw_extra_entries, 64);
  world.text.colour = 7;
  draw_setting_arrows(world, links, arrows.extra, arrows.extra_frames, world.steps[EXTRA_ROW], 0);
  const auto& settings = texts.extra_settings;
  const auto value = [&](std::int32_t row, std::int32_t x, std::int64_t text) {
    // Matches the entries drawn above from first_y 64: row 0 is at 64 - 112 = -48 in both.
    text_at(world, io.canvas, x, 16 * row - 48, 6, entry(settings, text), 10);
  };
  constexpr std::array<std::int32_t, 4> BLOOD_X = {50, 54, 54, 57};
  const std::array<bool, 3> plain = {o.view_reversed, o.retreat_turn, o.walk_run};
  for (std::int32_t row = 0; row < s.extra_rows && row < 8; ++row) {
    switch (row) {
      case 0: value(0, o.weapon_control != 0 ? 57 : 52, o.weapon_control != 0 ? 0 : 1); break;
      case 1: {
        // The clamp keeps the lookup within the four x values; the texts for this setting start at
        // entry 2.
        const auto i = static_cast<std::size_t>(std::clamp(s.blood_index, 0, 3));
        value(1, BLOOD_X[i], s.blood_index + 2);
        break;
      }
      case 2: case 3: case 4: {
        const bool on = plain[static_cast<std::size_t>(row - 2)];
        value(row, on ? 46 : 50, on ? 8 : 7);
        break;
      }
      case 5: value(5, o.auto_aim ? 66 : 68, o.auto_aim ? 10 : 9); break;
      case 6: value(6, o.self_view ? 40 : 50, o.self_view ? 12 : 11); break;
      case 7: value(7, 70, std::int64_t{o.more_ammo} + 13); break;
      default: break;
    }
  }
  draw_highlight_and_bullets(world, links, Page::Extra);
  draw_background(links);
  draw_options_picture(world, io.canvas);
}

void end_of_step(world::World& world, StepIo& io, Links& links) {
  auto& s = world.options_screen;
  auto& canvas = io.canvas;
  // The flush must come first: the code below takes the page's draws back from the canvas and
  // expects them in canvas coordinates.
  links.flush(canvas);
  const std::int32_t step = world.steps[0];
  const bool from_play = from_play_with_scene(world);
  if (world.game_state == GameState::Options && from_play) {
    const auto token = page_token(step);
    if (s.token != HIDDEN && token && *token == s.token) {
      // The menu shrinks to one strip at the bottom.
      auto taken = canvas.take_from(std::min(s.canvas_start, canvas.draws.size()));
      Links strip;
      for (int i = 0; i < 2; ++i) {
        Draw d;
        d.kind = Kind::Rectangle;
        d.rect = {-136, 72, 272, 40};
        d.tag = 33;
        d.order = 15;
        d.blend = Blend::Subtract;
        strip.push(d);
      }
      std::int32_t row = 0, total = 1;
      if (s.token == 0 || s.token == 1) {
        const bool main = s.token == 0;
        row = world.steps[main ? MAIN_ROW : EXTRA_ROW];
        total = main ? 9 : std::max(s.extra_rows, 1);
        const std::int32_t top = (main ? 56 : 64) + 16 * row;
        for (const auto& d : taken) {
          // Of the page's draws, the strip keeps tag 2, the arrows (22) and the volume bars (23);
          // highlight, bullets and background are dropped.
          if (d.tag != 2 && d.tag != 22 && d.tag != 23) continue;
          const auto [lo, hi] = extent(d);
          // Keeps what lies wholly within the current row and moves it so that the row's top is at
          // 188. For main row 3, top is 56 + 48 = 104, so draws between 100 and 122 go down by 84.
          if (lo < static_cast<float>(top - 4) || hi > static_cast<float>(top + 18)) continue;
          canvas.draws.push_back(moved(d, 0, 188 - top));
        }
      } else if (s.token == 2) {
        std::tie(row, total) = brightness_page::strip_row(world, canvas, strip);
      } else {
        total = graphics_page::COUNT;
        row = std::clamp(s.graphics_row, 0, total - 1);
        graphics_page::strip_row(world, canvas, strip);
      }
      const std::int32_t height = s.token == 2 ? 76 : 94;
      cursor(world, -105, 94, 7, 8);
      text::draw_glyphs(world, canvas, "Hide_the_game", 99);
      hint_icon(world, strip, 14);
      const std::string count = fmt::format("{}/{}", row + 1, total);
      // The count is aligned to the right, ending at x 132 whatever its number of digits.
      cursor(world, 132 - static_cast<std::int32_t>(brightness_rows::width(world.text.widths, count)), height, 6, 8);
      text::draw_glyphs(world, canvas, count, 99);
      strip.flush(canvas);
    } else if (page_token(step)) {
      const bool main = main_page_step(step);
      const std::int32_t rows = main ? 9 : s.extra_rows;
      const bool main_or_extra = main || step == EXTRA_OPTIONS || step == LEAVE_EXTRA;
      // Long lists move up one row to make room for the hint. The main page's nine rows give 8 ×
      // 16 + 70 = 198, above 190, and move; eight extra rows give exactly 190 and stay.
      if (main_or_extra && (rows - 1) * 16 + (main ? 70 : 78) > 190) {
        auto taken = canvas.take_from(std::min(s.canvas_start, canvas.draws.size()));
        for (const auto& d : taken) {
          // Tags 20 to 23 are the highlight, bullets, arrows and bars, which move together with
          // tag 2; the background and the picture stay in place.
          const bool up = d.tag == 2 || (d.tag >= 20 && d.tag <= 23);
          canvas.draws.push_back(up ? moved(d, 0, -16) : d);
        }
      }
      Links hint;
      cursor(world, -105, 94, 7, 8);
      text::draw_glyphs(world, canvas, "Show_the_game", 99);
      hint_icon(world, hint, 16);
      hint.flush(canvas);
    }
  }
  // Stands outside the tests above, so it applies in any game state. It covers the canvas in
  // canvas coordinates and is pushed straight to it, after the rest.
  if (s.position.backdrop != 0) {
    Draw d;
    d.kind = Kind::Rectangle;
    d.colour = grey(s.position.backdrop);
    d.rect = {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)};
    d.tag = 31;
    d.order = 65535;
    canvas.draws.push_back(d);
  }
}

}  // namespace game::screens::options
