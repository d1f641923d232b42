// The still objects' bake of one placement on the card: a 0.5 m box on a
// 4 m floor of 1 m tiles (six object charts, the floor tiles before it
// charted finer and traced with and without it), and the placement file
// written and read back.

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/src/files.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/tests/ground_scene.hpp"
#include "testing/src/temp_folder.hpp"

namespace placement_bench {
namespace {

using namespace gpu::ground;

// Bakes the grounding of one box on a tiled floor, and times that bake and the round trip of its
// result through a file. World writes both meshes into a temporary folder, makes a baker over it
// and waits until the store has loaded them, so loading stays out of the timings. Both benchmarks
// go through World::bake, the file one just once before its loop.
struct World {
  ::testing::temp_folder::Folder temp{"qm-placement-bench"};
  // Empty until the records are on disk, because the baker is made from the folder that holds
  // them.
  std::optional<Baker> baker;
  gpu::resources::MeshId room = 0, model = 0;
  std::vector<objects::Room> rooms;
  // Nine numbers of an identity turn, then the move.
  const Transform at{1, 0, 0, 0, 1, 0, 0, 0, 1, 0.25f, 0, 0.25f};

  World() {
    auto floor = gpu::testing::floor4();
    auto object = gpu::testing::box(0.5f);
    if (!engine::named::write_record(temp.path(), "meshes/AA0000", floor) ||
        !engine::named::write_record(temp.path(), "meshes/props/box", object))
      std::abort();
    auto made = Baker::make(temp.path());
    if (!made) std::abort();
    baker.emplace(std::move(*made));
    room = baker->store.mesh_id("meshes/AA0000", true);
    model = baker->store.mesh_id("meshes/props/box", true);
    // Loading goes on in the background; each wait lasts up to 250 ms and the loop has no limit of
    // its own.
    while (!baker->store.wait(std::chrono::milliseconds(250))) {
    }
    rooms = {{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, room, "meshes/AA0000"}};
  }
  std::optional<objects::PlacementGround> bake() {
    auto baked =
        baker->ground.bake_placement(baker->gpu.device, baker->gpu.queue, baker->card, baker->store, model, at, rooms, {}, {});
    // The result is wrapped twice, so a failed bake and a bake that gave no ground both reach the
    // caller as an empty optional.
    return baked ? std::move(*baked) : std::nullopt;
  }
};

void BM_BakeOnePlacement(benchmark::State& state) {
  World world;
  // Keeps the count of the last good bake, and stays 0 if none succeeded.
  std::size_t takes = 0;
  for (auto _ : state) {
    auto got = world.bake();
    if (!got) state.SkipWithError("not baked");
    else takes = got->takes.size();
  }
  state.counters["room takes"] = static_cast<double>(takes);
}
BENCHMARK(BM_BakeOnePlacement)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlacementFileWrittenAndRead(benchmark::State& state) {
  World world;
  const auto got = world.bake();
  if (!got) {
    state.SkipWithError("not baked");
    return;
  }
  engine::scene::Transform placed;
  // The same move as World::at. The path, the write and the read all take this transform, so the
  // three must agree.
  placed.move = {0.25f, 0, 0.25f};
  const auto path = objects::placement_file(world.temp.path(), "meshes/props/box", placed);
  for (auto _ : state) {
    if (!objects::write_placement(path, "meshes/props/box", placed, *got)) state.SkipWithError("not written");
    // Reads at most 67,108,864 bytes, which is 64 MiB.
    const auto bytes = engine::files::read_whole(path, 1 << 26);
    benchmark::DoNotOptimize(objects::read_placement(*bytes, "meshes/props/box", placed));
  }
}
BENCHMARK(BM_PlacementFileWrittenAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace placement_bench
