// A whole room's grounding bake (the card opened, the mesh read, charts,
// tree, trace, read-back, closed-in spread, the cache file and stamps) of
// one synthetic room: a 6 m floor with walls, a ceiling and boxes. Beside
// it, opening the bake's card alone, for the split.

#include <benchmark/benchmark.h>

#include "app/src/grounding/rooms.hpp"
#include "engine/core/src/assets.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/gpu/src/ground/room_file.hpp"
#include "game/src/records/chunks.hpp"
#include "testing/src/bench_runs.hpp"
#include "testing/src/temp_folder.hpp"

namespace grounding_bench {
namespace {

namespace fs = std::filesystem;
using gpu::ground::Point;

struct MeshOf {
  engine::assets::Mesh mesh;
  // A four-cornered face (a, b, c, d: halves (a, b, c) and (c, b, d)) looking along n.
  void quad(Point a, Point b, Point c, Point d, Point n) {
    const auto first = static_cast<std::uint32_t>(mesh.positions.size() / 3);
    for (const Point& p : {a, b, c, d}) {
      mesh.positions.insert(mesh.positions.end(), p.begin(), p.end());
      mesh.normals.insert(mesh.normals.end(), n.begin(), n.end());
      mesh.colours.insert(mesh.colours.end(), {128, 128, 128, 128});
      mesh.bones.push_back(0);
    }
    mesh.places.insert(mesh.places.end(), {0, 0, 1, 0, 0, 1, 1, 1});
    mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
  }
  void box(Point lo, Point hi) {
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    quad({x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {0, -1, 0});
    quad({x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, {x0, y1, z1}, {-1, 0, 0});
    quad({x1, y0, z0}, {x1, y1, z0}, {x1, y0, z1}, {x1, y1, z1}, {1, 0, 0});
    quad({x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {0, 0, -1});
    quad({x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {0, 0, 1});
  }
};

engine::assets::Mesh room_mesh() {
  MeshOf m;
  m.quad({0, 0, 0}, {6, 0, 0}, {0, 0, 6}, {6, 0, 6}, {0, -1, 0});
  m.quad({0, -2.5f, 0}, {6, -2.5f, 0}, {0, -2.5f, 6}, {6, -2.5f, 6}, {0, 1, 0});
  m.quad({0, 0, 0}, {0, -2.5f, 0}, {0, 0, 6}, {0, -2.5f, 6}, {1, 0, 0});
  m.quad({6, 0, 0}, {6, -2.5f, 0}, {6, 0, 6}, {6, -2.5f, 6}, {-1, 0, 0});
  m.quad({0, 0, 0}, {6, 0, 0}, {0, -2.5f, 0}, {6, -2.5f, 0}, {0, 0, 1});
  m.quad({0, 0, 6}, {6, 0, 6}, {0, -2.5f, 6}, {6, -2.5f, 6}, {0, 0, -1});
  // Three rows of three boxes; none in the suite's run (bench_runs.hpp),
  // whose bake then traces the walls alone, a ninth of the texels.
  const int rows = ::testing::bench_runs::size(3, 0);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < rows; ++j) {
      const float x = 1 + 2 * static_cast<float>(i), z = 1 + 2 * static_cast<float>(j);
      m.box({x, -0.6f, z}, {x + 0.6f, 0, z + 0.6f});
    }
  m.mesh.parts = {{0, 0, static_cast<std::uint32_t>(m.mesh.indices.size()), 0, 0}};
  m.mesh.materials = {{}};
  m.mesh.bounds = {0, -2.5f, 0, 6, 0, 6};
  return m.mesh;
}

// The room's records in a folder of their own, removed with it.
struct Folder {
  ::testing::temp_folder::Folder root{"qm-grounding-bench"};
  bool written = false;
  Folder() {
    game::records::chunks::Chunks list;
    list.chunks = {{"AA0000", 1}};
    auto mesh = room_mesh();
    written = engine::named::write_record(root, "chunks/chunks", list) &&
              engine::named::write_record(root, "meshes/AA0000", mesh);
  }
};

void BM_WholeRoomBake(benchmark::State& state) {
  const Folder folder;
  if (!folder.written) return state.SkipWithError("the room was not written");
  const engine::log::Capture quiet;
  for (auto _ : state) {
    const auto baked = quellmoor_vantorel::grounding::rooms(
        folder.root, false, [](std::uint8_t, std::uint64_t, std::uint64_t) { return engine::Status{}; });
    if (!baked) state.SkipWithError(baked.error().c_str());
    else if (!fs::exists(folder.root / "grounding" / "AA0000.bin")) state.SkipWithError("not baked");
  }
  if (const auto file = gpu::ground::read_room(folder.root / "grounding" / "AA0000.bin"))
    state.counters["texels"] = static_cast<double>(file->width) * file->height;
}
BENCHMARK(BM_WholeRoomBake)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(::testing::bench_runs::iterations(3));

void BM_OpenTheBakersCard(benchmark::State& state) {
  const Folder folder;
  if (!folder.written) return state.SkipWithError("the room was not written");
  for (auto _ : state) {
    auto baker = gpu::ground::Baker::make(folder.root);
    if (!baker) state.SkipWithError("no card");
    benchmark::DoNotOptimize(baker);
  }
}
BENCHMARK(BM_OpenTheBakersCard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(::testing::bench_runs::iterations(3));

}  // namespace

}  // namespace grounding_bench
