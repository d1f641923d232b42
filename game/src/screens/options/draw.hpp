#pragma once
// What the options pages draw, and the drawing the pause menu and the other
// pages share: the pending draws kept in centred coordinates and flushed at
// the step's end, page texts, the gliding highlight with its row bullets,
// the setting arrows, the shading bands, the background picture, the volume
// bars, the show-the-game layout and the small font.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "game/src/data.hpp"
#include "game/src/text.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::options {

using engine::draw2d::Canvas;
using engine::draw2d::Draw;
using engine::draw2d::Point;

// The pending draws of a step, in centred coordinates.
struct Links {
  std::vector<Draw> draws;
  void push(const Draw& d) { draws.push_back(d); }
  // Appends every pending draw to the canvas, the last pushed first, moved
  // by half the canvas size; the list is used up.
  void flush(Canvas& canvas);
};

// A draw moved by (dx, dy): every point its kind uses.
Draw moved(Draw d, std::int32_t dx, std::int32_t dy);

// A line of one colour between two ends.
Draw line(Point a, Point b, engine::scene::Rgb colour);

// A frame of four shaded bands `width` wide just inside (left, top, right,
// bottom): `colour` at the outer edge fading to a third of it at the inner
// edge. Top, bottom, left, right.
std::array<Draw, 4> shaded_frame(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 engine::scene::Rgb colour, std::int32_t width);

// Keeps the small 8-pixel font (record "font/small", read as a font record
// without the two marks) loaded and its picture among the 2D textures.
void keep_small_font(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures);

// The page texts: the heading (x −1 keeps the cursor's x), then row j's
// entry `to_entry(j)` at (−96, first_y + 16 j − 112), all in colour 7, layer 8.
void draw_entries(world::World& world, Canvas& canvas, std::string_view heading, std::int32_t heading_x,
                  std::span<const std::string> entries, std::int32_t rows, std::int32_t (*to_entry)(std::int32_t),
                  std::int32_t first_y);
// A page text centred on the canvas at text row y, colour 7.
void draw_centred(world::World& world, Canvas& canvas, std::string_view text, std::int32_t y, std::uint32_t layer);
// The extra page's row-to-entry function: the row itself.
std::int32_t draw_extra_entries(std::int32_t row);

// One arrow triangle of a list, filled with the pulsing colours or as a frame.
void draw_arrow_moved(std::int32_t counter, Links& links, std::span<const data::Triangle> triangles,
                      std::int32_t index, bool filled, std::int32_t dy);
// A triangle in the setting arrows' pulsing blues (first corner, others).
void draw_pulsing_triangle(std::int32_t counter, Links& links, std::array<Point, 3> corners);
// A row's two setting arrows, with the frame of the held direction.
void draw_setting_arrows(world::World& world, Links& links, std::span<const data::Triangle> arrows,
                         std::span<const data::Triangle> frames, std::int32_t row, std::int32_t dy);

// The highlight band and its line from left (a, b) to right (c, d).
void draw_highlight(Links& links, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
// A bullet on four corners, front or back, lit or dim.
void draw_bullet(Links& links, Point p0, Point p1, Point p2, Point p3, bool front, bool dim);
// A row's bullet pair, its front's top-left corner at (x, y − 14).
void draw_bullet_pair(Links& links, std::int32_t x, std::int32_t y, bool dim);

// Page kinds of the highlight.
enum class Page : std::uint8_t { Main = 0, Extra = 1, Graphics = 2 };
// The gliding highlight and the row bullets of a page.
void draw_highlight_and_bullets(world::World& world, Links& links, Page page);

// The two shading bands at the top and the bottom.
void draw_background(Links& links);
// The options background picture straight into the canvas, when it has come.
void draw_options_picture(world::World& world, Canvas& canvas);
// A screen's background picture (a file queue ticket) across the canvas,
// 240 << (height >> 8) high and centred, when it has come; either way the
// step counts as drawing a 2D picture.
// `raise` lifts it by that many pixels.
void draw_full_picture(world::World& world, Canvas& canvas, bool asked, std::uint32_t ticket,
                       std::int32_t raise = 0);
// Volume bar k (0 music, 1 effects) at volume v.
void draw_volume_bar(Links& links, std::int32_t k, std::int32_t v);

// The main page and the extra page, drawn every step they show.
void draw_main_page(world::World& world, StepIo& io, Links& links);
void draw_extra_page(world::World& world, StepIo& io, Links& links);

// The step's end: the pending draws flushed, the show-the-game layout and
// the screen position page's backdrop.
void end_of_step(world::World& world, StepIo& io, Links& links);

}  // namespace game::screens::options
