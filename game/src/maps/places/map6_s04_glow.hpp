#pragma once
// The park's screen-space glow: the artefact coming alive as glow discs (a
// white flash, the artefact's own glow, six bone glows and a sweeping band
// of sparks) stamped each frame into a coarse byte grid over the screen,
// shimmered, coloured through the "glow_colours" ramp of the park's data
// and drawn as blended 2D quads, or handed over as flat 3D quads.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/maps/places/map6_s04.hpp"

namespace engine::draw2d { struct Canvas; }
namespace game::records::maps { struct Maps; }
namespace game::world { struct World; }

namespace game::maps::places::map6_s04::glow {

// The grid's cells are 12 pixels; column 0 and row 0 stand this far left
// and up of the canvas centre.
inline constexpr std::int32_t CELL = 12, LEFT = 166, TOP = 112;

// One bone glow: the bone, its size (size and size_full), its strength, the
// strength it rises to and the size added to its grown part.
struct BoneGlow {
  std::uint32_t bone;
  std::int32_t size, strength, strength_full, size_base;
};
inline constexpr std::array<BoneGlow, 6> BONE_GLOWS{{
    {0, 737280, 2048, 2867, 409600},
    {6, 737280, 204, 1024, 163840},
    {7, 737280, 204, 1024, 163840},
    {8, 737280, 204, 1024, 163840},
    {9, 737280, 204, 1024, 163840},
    {10, 737280, 204, 1024, 163840},
}};

// The Quorvex's character kind, whose model the bone glows follow.
inline constexpr std::int32_t QUORVEX_KIND = 40;

// The flash waits until the track passes this; the bone glows rise until
// it passes the other.
inline constexpr std::int32_t FLASH_TIME = 483328, BONES_FADE_TIME = 1433600;

// The glow as init_world_objects leaves it: empty lists, zeroed grids and words.
Glow fresh();

// A new source in the first spent entry, else appended: every field zero
// but `timer` 4096 and `active` 1.
GlowSource& new_source(Glow& glow);

// The scenes' operations on the park State's glow.
void start_flash(world::World& world);  // phase + 1
void stop_flash(world::World& world);  // phase + 1
void start_quorvex_glow(world::World& world);
void stop_quorvex_glow(world::World& world);
void start_bone_glows(world::World& world);
void stop_bone_glows(world::World& world);  // phase + 1
void start_beam(world::World& world);
void stop_beam(world::World& world);  // phase + 1

// The 129 x 129 cone stamp (255 in the middle, 0 from distance 64), built
// once: nothing when it is there already.
void make_falloff(Glow& glow);

// One glow disc of `size` and `strength` (4096 full) stamped at (x, y)
// pixels from the canvas centre, cut at the grid's edges.
void add_glow(Glow& glow, std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t strength);

// The colour ramp `name` of kind "quorvex" in the park's map record (that
// record whatever map runs): nothing when the record or the kind is
// missing; a failure when the kind has no table of that name.
engine::Result<const std::vector<std::int32_t>*> colours(const records::maps::Maps& maps, std::string_view name);
// The same for the running game: a failure stops it.
const std::vector<std::int32_t>* colours(world::World& world, std::string_view name);
// A grid byte's colour through a ramp: red in the low byte; 0 past the
// ramp's end or without one.
std::uint32_t colour_of(const std::vector<std::int32_t>* ramp, std::uint32_t byte);
// A byte folded back from 100 (the fixed panel's colours): v up to 100,
// 200 - v up to 200, 0 above.
std::uint32_t folded(std::uint32_t byte);
engine::scene::Rgb rgb(std::uint32_t colour);

// One flat four-cornered item (corners in metres, colours per corner,
// `key` 48 bits) handed to the frame: kind 1 as a light named "quorvex",
// any other kind as a plain item; `near` draws it in front.
void quad(engine::scene::Frame& frame, std::uint64_t key, const std::array<engine::scene::Vec3, 4>& corners,
          const std::array<engine::scene::Rgb, 4>& colours, std::int32_t kind, bool near);

// The glow pass of a frame: the stamp built once the file queue is idle,
// then in phases 2 to 4 the sources stamped into the grid and shimmered,
// and in phase 3 the grid drawn on the canvas.
void pass(world::World& world, engine::draw2d::Canvas& canvas);

// The grid drawn on the canvas through a ramp; answers the quads added.
std::size_t draw(const Glow& glow, const std::vector<std::int32_t>& ramp, engine::draw2d::Canvas& canvas);

}  // namespace game::maps::places::map6_s04::glow
