#pragma once
// Glowing heat drawn in screen space: sparks fly from an origin, are
// projected and stamped into a small screen-aligned byte grid, the grid
// blurs and cools each frame, and its cells go to the scene frame as
// coloured halo quads placed back in the world at the origin's depth. The
// last fight's blast and burst use it, and so does the park's blast.

#include <array>
#include <cstdint>
#include <span>

#include "game/src/maps/places/last_fight.hpp"
#include "game/src/maths.hpp"

namespace engine::scene { struct Frame; }
namespace game::data { struct GameData; }
namespace game::world { struct World; }

namespace game::maps::places::map7_s03::heat {

inline constexpr std::size_t BLAST_WIDTH = 41, BLAST_CELLS = 41 * 63, BLAST_SPARKS = 20;
inline constexpr std::size_t BURST_WIDTH = 49, BURST_CELLS = 49 * 51, BURST_SPARKS = 100;

struct Grid {
  // One cooling and blurring pass over rows 1..count of a grid n wide, in
  // place: a cell becomes a quarter of its neighbours' sum less `cooling`
  // (not below 0); with a random state a cell is put out 1 time in 4096.
  static void spread(std::span<std::uint8_t> cells, std::size_t n, std::size_t count, maths::Random* random,
                     std::int32_t cooling = 1);
};

// How a grid is drawn.
struct Look {
  std::uint32_t (*colour)(std::uint8_t);
  std::int32_t left, top;
  std::int32_t width, rows;
  std::int32_t cell;
  std::uint16_t tag;
};

// Packed red, green, blue (red the lowest byte).
std::uint32_t blast_colour(std::uint8_t v);
std::uint32_t burst_colour(std::uint8_t v);

inline constexpr Look BLAST_LOOK{blast_colour, 82, 122, 41, 61, 4, 336};
inline constexpr Look BURST_LOOK{burst_colour, 49, 49, 49, 49, 2, 337};

// A view-space point on the screen, by the projection distance h.
std::array<std::int32_t, 2> project(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t h);

// The view turned to a blast: the rotation and its translation.
struct Turned {
  maths::Matrix m{};
  Point t{};
};
Turned turned_view(const world::World& world, const Blast& blast);

// A fresh blast from ground point (x0, z0) toward (x1, z1).
void start(Blast& blast, const data::GameData& data, maths::Random& random, std::int32_t x0, std::int32_t z0,
           std::int32_t x1, std::int32_t z1);
// One frame of a blast.
void update(Blast& blast, const world::World& world, maths::Random* random);

// The World's burst made at a world place, and one frame of it.
void start_burst(world::World& world, const Point& place);
void update_burst(world::World& world);

// The grid's quads handed to the frame, when it was updated in this step.
void hand_over_grid(const world::World& world, engine::scene::Frame& frame, const Blast& blast, const Look& look);

}  // namespace game::maps::places::map7_s03::heat
