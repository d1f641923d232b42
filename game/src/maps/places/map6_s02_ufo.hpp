#pragma once
// The closing's still pictures over the lighthouse: two pictures blinking in
// turn, whole pictures, parts cut from a picture sheet, and the random shake
// of one part. The slots and clocks live in the World's `closing`.

#include <cstdint>

namespace engine::draw2d { struct Canvas; }
namespace engine::loads { class Loads; }
namespace game::world { struct World; }

namespace game::maps::places::map6_s02_ufo {

// The disc pictures the sequence opens with, asked into slots 0 and 1.
void ask_first_pictures(world::World& world, engine::loads::Loads& loads);
// The credits' picture, asked into slot 1.
void read_picture(world::World& world, engine::loads::Loads& loads);
// Disc picture `file` asked into slot `slot` (0 to 4).
void ask_picture(world::World& world, engine::loads::Loads& loads, std::uint32_t file, std::size_t slot);

// Slot 0's or slot 1's picture over the whole screen, taking turns every half
// second of the blink clock, which the call runs on.
void draw_blinking(world::World& world, engine::draw2d::Canvas& canvas);
// Slot k's picture (0 to 4) over the whole screen; another slot draws nothing.
void draw_whole(world::World& world, engine::draw2d::Canvas& canvas, std::uint32_t k);
// Part `part` (0 to 4) of slot 4's picture sheet at its place about the
// canvas centre, part 4 moved by the shake.
void picture_part(world::World& world, engine::draw2d::Canvas& canvas, std::uint32_t part);
// The sheet's top band in two halves about the canvas centre, sliding apart:
// the left half `left` pixels to the left, the right one `right` pixels to
// the right, both moved by the shake.
void draw_halves(world::World& world, engine::draw2d::Canvas& canvas, std::int32_t left, std::int32_t right);
// Once a frame: a shake of part 4 starts one frame in 256, keeps its offset,
// and ends one frame in 32.
void shake(world::World& world);

}  // namespace game::maps::places::map6_s02_ufo
