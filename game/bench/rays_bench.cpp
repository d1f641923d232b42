// Rays over the test fixtures' 3 x 3 chunks with 20 creatures and the
// player: one cast, one clear-heading search (12 rays) and one creature's
// senses in a step (a clear-heading search and a near one, 12 + 15 rays),
// in nanoseconds a call. The "frame_percent_20" counter gives 20 creatures'
// senses as a percentage of the console's 33 ms frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/src/physics.hpp"
#include "game/src/physics/collide.hpp"
#include "game/bench/frame_share.hpp"
#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/data_folder.hpp"

namespace rays_bench {
namespace {

namespace ph = game::physics;
namespace df = testing::data_folder;
using game::bench::frame_percent;

struct Scene {
  std::vector<std::int16_t> sines = df::game_data().tables.sine;
  game::map::chunks::Chunks chunks;
  ph::Physics physics;
  std::vector<game::chars::Shape> shapes;
  std::vector<ph::Body> bodies;
  std::vector<game::map::chunks::PlacedChunk> placed;

  Scene() {
    physics.flags = 0xFFF7;
    for (std::int8_t z = -1; z <= 1; ++z) {
      for (std::int8_t x = -1; x <= 1; ++x) {
        auto& s = chunks.slots.emplace_back();
        s.cell_x = x;
        s.cell_z = z;
        s.content.emplace();
        s.content->name = "TOWN" + std::to_string(x + 1) + std::to_string(z + 1);
        s.content->chunk = df::town_chunk(x, z);
        chunks.grid[{x, z}] = static_cast<std::int32_t>(chunks.slots.size() - 1);
      }
    }
    placed = chunks.placed();
    // 20 creatures in a ring over the centre chunk's walls and posts, then the player.
    shapes.reserve(21);
    for (int i = 0; i < 21; ++i) {
      game::chars::Shape s;
      s.values[0] = -6553;
      s.values[1] = s.values[2] = 0;
      s.values[3] = -4505;
      s.values[4] = s.values[5] = 1228;
      s.kind = static_cast<std::int8_t>(i == 20 ? 3 : 2);
      shapes.push_back(s);
      const double a = i * 0.3;
      const std::int32_t x = static_cast<std::int32_t>((5000 + 2500 * std::cos(a)) * 16);
      const std::int32_t z = static_cast<std::int32_t>((5000 + 2500 * std::sin(a)) * 16);
      bodies.push_back(ph::Body{&shapes.back(), i == 20 ? 1 : 10, 4096, x, 0, z, static_cast<std::int16_t>(i * 200),
                                static_cast<std::uint8_t>(i == 20 ? 1 : 0)});
    }
  }
  ph::Space space() const { return ph::Space{sines, placed, &chunks, bodies}; }
};

void BM_Cast(benchmark::State& state) {
  Scene scene;
  const ph::Space space = scene.space();
  std::size_t i = 0;
  for (auto _ : state) {
    const ph::Body& b = scene.bodies[i % 20];
    const std::int32_t a = static_cast<std::int32_t>(i * 397) & 0xFFF;
    ph::RayHit hit;
    ph::Physics::cast(hit, scene.physics, space, false, 0, {b.x, b.y - 4505, b.z},
                      {(scene.sines[static_cast<std::size_t>(a)] * 0x4000) >> 12, 0,
                       (scene.sines[static_cast<std::size_t>((a + 1024) & 0xFFF)] * 0x4000) >> 12},
                      ph::collide::collidable(space.bodies, i % 20, false));
    benchmark::DoNotOptimize(hit);
    ++i;
  }
}
BENCHMARK(BM_Cast);

void BM_ClearHeading(benchmark::State& state) {
  Scene scene;
  const ph::Space space = scene.space();
  std::uint32_t random = 1;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ph::Physics::clear_heading(scene.physics, space, random, i % 20, 0x4000, 80000, 80000, true));
    ++i;
  }
}
BENCHMARK(BM_ClearHeading);

void BM_CreatureSenses(benchmark::State& state) {
  Scene scene;
  const ph::Space space = scene.space();
  std::uint32_t random = 1;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t me = i % 20;
    benchmark::DoNotOptimize(ph::Physics::clear_heading(scene.physics, space, random, me, 0x4000, 80000, 80000, true));
    benchmark::DoNotOptimize(ph::Physics::clear_heading_near(scene.physics, space, random, me, 0x4000, 1024));
    ++i;
  }
  state.counters["frame_percent_20"] = frame_percent(static_cast<double>(state.iterations()), 20);
}
BENCHMARK(BM_CreatureSenses);

// The senses' worst case, when every ray is cast and blocked: a creature
// standing inside a thick post in a tenth chunk beside the others, so that
// the clear heading search casts its 12 rays and the near search all 15.
void BM_CreatureSensesAllRays(benchmark::State& state) {
  Scene scene;
  game::records::chunks::Chunk boxed;
  auto& c = boxed.collision;
  c.cell_size = 2560;
  c.cells_x = c.cells_z = 4;
  c.posts.push_back({5, 0, 0, 5120, -4000, 5120, 4000});
  c.cells.assign(16, {});
  for (auto& cell : c.cells) cell.elements = {0};
  auto& slot = scene.chunks.slots.emplace_back();
  slot.cell_x = slot.cell_z = 3;
  slot.content.emplace();
  slot.content->name = "BOXED";
  slot.content->chunk = std::move(boxed);
  scene.placed = scene.chunks.placed();
  const std::int32_t at = 3 * 10240 * 16 + 5120 * 16;
  scene.bodies[0].x = scene.bodies[0].z = at;
  const ph::Space space = scene.space();
  std::uint32_t random = 1;
  std::int64_t blocked = 0;
  for (auto _ : state) {
    blocked += ph::Physics::clear_heading(scene.physics, space, random, 0, 0x4000, 80000, 80000, true) == 4096;
    blocked += ph::Physics::clear_heading_near(scene.physics, space, random, 0, 0x4000, 1024) == 4096;
  }
  state.counters["blocked"] = static_cast<double>(blocked) / (2.0 * static_cast<double>(state.iterations()));
  state.counters["frame_percent_20"] = frame_percent(static_cast<double>(state.iterations()), 20);
}
BENCHMARK(BM_CreatureSensesAllRays);

}  // namespace

}  // namespace rays_bench
