// The ground questions over the test fixtures' chunks: one character's
// collision among 21 bodies, and one floor query, in nanoseconds a call. A
// step asks about 21 moves and 60 floor queries; the "frame_percent"
// counters give that work as a percentage of the console's 33 ms frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/src/physics.hpp"
#include "game/bench/frame_share.hpp"
#include "testing/src/chunk_fixtures.hpp"

namespace physics_bench {
namespace {

namespace ph = game::physics;
namespace df = testing::data_folder;
using game::bench::frame_percent;

struct Scene {
  std::vector<std::int16_t> sines;
  game::map::chunks::Chunks chunks;
  ph::Physics physics;
  std::vector<game::chars::Shape> shapes;
  std::vector<ph::Body> bodies;
  std::vector<game::map::chunks::PlacedChunk> placed;

  Scene() {
    sines.resize(4096);
    for (std::size_t k = 0; k < sines.size(); ++k) {
      sines[k] = static_cast<std::int16_t>(std::lround(std::sin(2 * 3.14159265358979323846 * k / 4096) * 4096));
    }
    physics.flags = 0xFFF7;
    // The four cells around the centre chunk's high corner, as a walk there holds them.
    for (std::int8_t z = 0; z <= 1; ++z) {
      for (std::int8_t x = 0; x <= 1; ++x) {
        auto& s = chunks.slots.emplace_back();
        s.cell_x = x;
        s.cell_z = z;
        s.content.emplace();
        s.content->name = "TOWN";
        s.content->name += std::to_string(x) + std::to_string(z);
        s.content->chunk = df::town_chunk(static_cast<std::int8_t>(x == 1 && z == 1 ? 0 : x),
                                          static_cast<std::int8_t>(x == 1 && z == 1 ? 0 : z));
        chunks.grid[{x, z}] = 0;
      }
    }
    placed = chunks.placed();
    // 20 creatures in a ring over the wall, the post and the edges, then the player.
    shapes.reserve(21);
    for (int i = 0; i < 21; ++i) {
      game::chars::Shape s;
      s.values[0] = -6553;
      s.values[1] = 0;
      s.values[4] = 1228;
      s.kind = static_cast<std::int8_t>(i == 20 ? 3 : 2);
      shapes.push_back(s);
      const double a = i * 0.3;
      const std::int32_t x = static_cast<std::int32_t>((5000 + 2500 * std::cos(a)) * 16);
      const std::int32_t z = static_cast<std::int32_t>((5000 + 2500 * std::sin(a)) * 16);
      bodies.push_back(ph::Body{&shapes.back(), i == 20 ? 1 : 2, 4096, x, 0, z, 0,
                                static_cast<std::uint8_t>(i == 20 ? 1 : 0)});
    }
  }
  ph::Space space() const { return ph::Space{sines, placed, &chunks, bodies}; }
};

void BM_CollideCharacter(benchmark::State& state) {
  Scene scene;
  const ph::Space space = scene.space();
  std::size_t i = 0;
  for (auto _ : state) {
    ph::Collided out;
    const std::int32_t a = static_cast<std::int32_t>(i * 397);
    ph::Physics::collide_character(out, scene.physics, space, i % 21, (scene.sines[a & 0xFFF] * 600) >> 12,
                                   0, (scene.sines[(a + 1024) & 0xFFF] * 600) >> 12);
    benchmark::DoNotOptimize(out);
    ++i;
  }
  state.counters["frame_percent_21"] = frame_percent(static_cast<double>(state.iterations()), 21);
}
BENCHMARK(BM_CollideCharacter);

void BM_GroundAt(benchmark::State& state) {
  Scene scene;
  const ph::Space space = scene.space();
  std::int32_t k = 0;
  for (auto _ : state) {
    ph::Ground g;
    ph::Physics::ground_at(g, scene.physics, space, (100 + (k * 173) % 19000) * 16, (100 + (k * 311) % 19000) * 16);
    benchmark::DoNotOptimize(g);
    ++k;
  }
  state.counters["frame_percent_60"] = frame_percent(static_cast<double>(state.iterations()), 60);
}
BENCHMARK(BM_GroundAt);

}  // namespace

}  // namespace physics_bench
