/*
 * Asks for disc pictures and draws them on a 2D canvas from numbered slots in the World's
 * `closing`. A request stores a ticket and marks its slot as asked; each draw looks the ticket up
 * again and leaves the canvas alone until the picture is in, so a caller may draw from the moment
 * it asks. Positions are measured from the canvas centre. The shake offsets are changed once a
 * frame in one function and read by the draws of the moving part and of the two halves.
 */
#include "game/src/maps/places/map6_s02_ufo.hpp"

#include <array>

#include "engine/core/src/draw2d.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map6_s02_ufo {
namespace {

using engine::draw2d::Rect;

// The closing's picture draws: layer 0x4A, slot 0x10.
constexpr std::uint32_t ORDER_WORD = 0x4A0010;

// The picture of slot s with `source` laid on `rect`, once it is in.
void draw_slot(world::World& world, engine::draw2d::Canvas& canvas, std::size_t s, const Rect& rect,
               const Rect& source) {
  const closing::Slot& slot = world.closing.pictures[s];
  if (slot.asked != 1) return;
  const auto texture = world.files.picture(slot.ticket);
  if (!texture) return;
  puzzles::draw_piece(canvas, *texture, rect, source, ORDER_WORD);
}

void whole(world::World& world, engine::draw2d::Canvas& canvas, std::size_t s) {
  // The picture keeps its own size: on a canvas of 640 by 480 its top left corner falls at 160,
  // 120.
  const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
  draw_slot(world, canvas, s, {cx - 160, cy - 120, 320, 240}, {0, 0, 320, 240});
}

// The parts of the picture sheet: place about the canvas centre, size, texels.
struct Part {
  std::int32_t x, y, w, h, u, v;
};
// Parts 0 and 1 share a place and size and differ in their texels alone, as do parts 2 and 3, so
// changing from one to the other swaps the image where it stands.
constexpr std::array<Part, 5> PARTS = {{{-8, -39, 128, 64, 0, 112},
                                        {-8, -39, 128, 64, 0, 176},
                                        {2, -32, 32, 32, 32, 80},
                                        {2, -32, 32, 32, 0, 80},
                                        {-80, 8, 160, 32, 160, 80}}};

}  // namespace

void ask_picture(world::World& world, engine::loads::Loads& loads, std::uint32_t file, std::size_t slot) {
  // The slot number is used as an index without a check, so it must lie inside the array. Asking
  // into a used slot replaces its ticket, and the older picture is no longer drawn from there.
  closing::Slot& s = world.closing.pictures[slot];
  s.ticket = world.files.request_picture(loads, world.data->record_name(file));
  s.asked = 1;
}

void ask_first_pictures(world::World& world, engine::loads::Loads& loads) {
  ask_picture(world, loads, 1985, 0);
  ask_picture(world, loads, 1990, 1);
}

void read_picture(world::World& world, engine::loads::Loads& loads) { ask_picture(world, loads, 1989, 1); }

void draw_blinking(world::World& world, engine::draw2d::Canvas& canvas) {
  auto& c = world.closing;
  c.timer = maths::add(c.timer, world.clock.delta_time);
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  // One turn of the blink is 4096 clock units: a timer of 5000 leaves 904 and shows slot 0, one of
  // 7000 leaves 2904 and shows slot 1.
  whole(world, canvas, c.timer % 4096 > 2048 ? 1 : 0);
}

void draw_whole(world::World& world, engine::draw2d::Canvas& canvas, std::uint32_t k) {
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  if (k < world.closing.pictures.size()) whole(world, canvas, k);
}

void picture_part(world::World& world, engine::draw2d::Canvas& canvas, std::uint32_t part) {
  if (part >= PARTS.size()) return;
  const Part& p = PARTS[part];
  std::int32_t left = p.x + static_cast<std::int32_t>(canvas.width / 2);
  std::int32_t top = p.y + static_cast<std::int32_t>(canvas.height / 2);
  if (part == 4) {
    left += world.closing.shake_x;
    top += world.closing.shake_y;
  }
  draw_slot(world, canvas, 4, {left, top, p.w, p.h}, {p.u, p.v, p.w, p.h});
}

void draw_halves(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t left, std::int32_t right) {
  const auto& c = world.closing;
  // With `left` and `right` at 0 the halves meet exactly at cx; with 10 and 15 a gap of 25 pixels
  // opens between them.
  const std::int32_t cx = static_cast<std::int32_t>(canvas.width / 2) + c.shake_x;
  const std::int32_t top = static_cast<std::int32_t>(canvas.height / 2) - 40 + c.shake_y;
  draw_slot(world, canvas, 4, {cx - 160 - left, top, 160, 80}, {0, 0, 160, 80});
  draw_slot(world, canvas, 4, {cx + right, top, 160, 80}, {160, 0, 160, 80});
}

void shake(world::World& world) {
  auto& c = world.closing;
  const std::uint32_t x = world.random.next();
  if (c.shake_x != 0 || c.shake_y != 0) {
    // The mask covers five bits of the draw, which are all clear one time in 32.
    if ((x & 0x3E0000u) == 0) c.shake_x = c.shake_y = 0;
    return;
  }
  // Eight bits must be clear to start, one time in 256.
  if ((x & 0x1FE0000u) != 0) return;
  const std::uint32_t x2 = world.random.next(), x3 = world.random.next();
  // Four bits less 8 give -8 to 7. The subtraction is unsigned and wraps for small draws, and the
  // narrowing to eight bits restores the sign: 3 becomes -5. If both offsets come out 0, no shake
  // has started.
  c.shake_x = static_cast<std::int8_t>(((x2 >> 17) & 15) - 8);
  c.shake_y = static_cast<std::int8_t>(((x3 >> 17) & 15) - 8);
}

}  // namespace game::maps::places::map6_s02_ufo
