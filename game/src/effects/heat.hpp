#pragma once
// Glowing heat drawn in screen space: sparks fly from an origin, are
// projected and stamped into a small screen-aligned byte grid, the grid
// blurs and cools each frame, and its cells go to the scene frame as
// coloured halo quads placed back in the world at the origin's depth. The
// last fight's blast and burst use it, the park's blast, and the grids of
// the sewer's fire sheet and the park's smoke cloud spread by its rule.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "game/src/maths.hpp"

namespace engine::scene { struct Frame; }
namespace game::data { struct GameData; }
namespace game::world { struct World; }

namespace game::effects::heat {

using Point = std::array<std::int32_t, 3>;

inline constexpr std::size_t BLAST_WIDTH = 41, BLAST_CELLS = 41 * 63, BLAST_SPARKS = 20;
inline constexpr std::size_t BURST_WIDTH = 49, BURST_CELLS = 49 * 51, BURST_SPARKS = 100;

// A flying spark: its place in 1/256 view units, its heat, its wait (while 0
// or more it waits) and its velocity per frame.
struct Spark {
  Point place{};
  std::int32_t heat = 255;
  std::int32_t wait = 0;
  std::array<std::int16_t, 3> velocity{};
  friend bool operator==(const Spark&, const Spark&) = default;
};

// A heat grid with its sparks, stamped around a projected origin.
struct Blast {
  std::vector<std::uint8_t> grid;
  std::uint32_t updated = 0;
  std::uint32_t stamp = 0;  // the frame count at the last update
  std::array<std::int32_t, 2> screen{};
  Point origin{};  // view units
  std::int32_t angle = 0;
  std::vector<Spark> sparks;
  std::int32_t delay = 0;  // Q12 seconds
  friend bool operator==(const Blast&, const Blast&) = default;
};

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

// A fresh burst at a world place, its sparks drawn from `random`; and one
// frame of it.
void start_burst(Blast& burst, const data::GameData& data, maths::Random& random, const Point& place);
void update_burst(Blast& burst, const world::World& world);

// The grid's quads handed to the frame, when it was updated in this step.
void hand_over_grid(const world::World& world, engine::scene::Frame& frame, const Blast& blast, const Look& look);

}  // namespace game::effects::heat
