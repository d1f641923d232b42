// The lighthouse grounds' crack scene at its busiest: the opened ground's
// mesh rebuilt from how far it has cracked (half open: every layer holds
// quads) under a light over the ground, then handed to the frame as picture
// quads, once per iteration as the scene does once a step
// (BM_GroundCracksRebuildAndHandOver). "frame_percent" is the share of the
// console's 33 ms frame; "allocations" counts the allocations per iteration
// (0 once warm); "quads" the quads handed.

#include <benchmark/benchmark.h>

#include <atomic>

#include "engine/core/tests/allocation_count.hpp"
#include "game/bench/bench_world.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/maps/places/map6_s00.hpp"
#include "game/src/world.hpp"

namespace ground_cracks_bench {
namespace {

namespace grounds = game::maps::places::map6_s00;
using game::bench::frame_percent;

struct Cracking : game::bench::BenchWorld {
  Cracking() {
    world.map.name = "map6_s00";
    world.clock.ticks = 1;
    // The player on the scene's ground, his light over it, facing it.
    world.corve.x = -49152;
    world.corve.z = 990000;
    world.scene_light.position = {-49152, -2048, 990000};
    world.scene_light.direction = {0, 1056, -3958};
    world.scene_light.light_kind = 1;
    world.environment.spot_gain = 4096;
    world.environment.final.spotlight = 0x1000;
    world.environment.final.light_tint = {200, 180, 160};
    grounds::st(world).crack_progress = 4 * 15175 / 2;
  }
  // The scene's rebuild as its every step does it, then the hand-over.
  void step() {
    ++world.clock.ticks;
    grounds::State& s = grounds::st(world);
    if (!s.cracks) s.cracks.emplace();
    grounds::crack_mesh_into(*s.cracks, s.crack_progress, game::chars::tendrak::dirt::light_of(world), world.corve.x,
                             world.corve.y, world.corve.z);
    s.crack_tick = static_cast<std::uint32_t>(world.clock.ticks);
    frame.clear();
    grounds::hand_over(world, frame);
  }
};

void BM_GroundCracksRebuildAndHandOver(benchmark::State& state) {
  Cracking c;
  c.step();  // warms the mesh's and the frame's lists
  long allocations = 0;
  for (auto _ : state) {
    const long before = engine::counted::allocations.load();
    c.step();
    allocations += engine::counted::allocations.load() - before;
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["quads"] = static_cast<double>(c.frame.items.size());
}
BENCHMARK(BM_GroundCracksRebuildAndHandOver);

}  // namespace

}  // namespace ground_cracks_bench
