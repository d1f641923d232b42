// One mesh record brought onto the card (read, decode, faces, flat faces,
// buffers) against reading and decoding the same record alone, for a
// synthetic room of 20 000 triangles with decals lying on its floor.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/src/named.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/resources/loader.hpp"
#include "engine/gpu/src/resources/meshes.hpp"
#include "testing/src/temp_folder.hpp"

namespace resources_bench {
namespace {

using engine::assets::Mesh;

// Every per-vertex list must grow in step, so vertices enter through `vertex` alone. `bones` gets
// one entry per vertex, which lets its size serve as the vertex count.
struct Room {
  Mesh mesh;
  std::uint32_t vertex(float x, float y, float z, float nx, float ny, float nz) {
    mesh.positions.insert(mesh.positions.end(), {x, y, z});
    mesh.normals.insert(mesh.normals.end(), {nx, ny, nz});
    mesh.places.insert(mesh.places.end(), {x * 16, y * 16 + z * 16});
    mesh.colours.insert(mesh.colours.end(), {128, 128, 128, 255});
    mesh.bones.push_back(0);
    mesh.stacks.push_back(0);
    return static_cast<std::uint32_t>(mesh.bones.size() - 1);
  }
  // A grid of quads, written (a, b, c)(c, b, d), over corner + i·u + j·v.
  void grid(std::array<float, 3> corner, std::array<float, 3> u, std::array<float, 3> v, int across, int down,
            std::uint8_t behind) {
    // Both offsets are taken before anything is appended: `first` is where this grid's part begins
    // among the indices, `base` the number its first vertex will get.
    const auto first = static_cast<std::uint32_t>(mesh.indices.size());
    const auto base = static_cast<std::uint32_t>(mesh.bones.size());
    // The cross product u × v, so swapping u and v turns the face round: the floor's steps give
    // (0, 0, 0.25), the ceiling's (0, 0, -0.25). Both triangles of a quad wind to match this
    // normal.
    const std::array<float, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (int j = 0; j <= down; ++j)
      for (int i = 0; i <= across; ++i)
        vertex(corner[0] + i * u[0] + j * v[0], corner[1] + i * u[1] + j * v[1], corner[2] + i * u[2] + j * v[2],
               n[0], n[1], n[2]);
    // Vertices lie row by row with across + 1 in each, so in the floor at(0, 1) is base + 61.
    const auto at = [&](int i, int j) { return base + static_cast<std::uint32_t>(j * (across + 1) + i); };
    for (int j = 0; j < down; ++j)
      for (int i = 0; i < across; ++i)
        mesh.indices.insert(mesh.indices.end(),
                            {at(i, j), at(i + 1, j), at(i, j + 1), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)});
    mesh.parts.push_back({0, first, static_cast<std::uint32_t>(mesh.indices.size()) - first, 0, behind});
  }
};

// 7 200 floor, 7 200 ceiling and 4 800 wall triangles, and 400 decals.
Mesh room() {
  Room r;
  r.grid({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 60, 60, 0);
  r.grid({0, 0, 3}, {0, 0.5f, 0}, {0.5f, 0, 0}, 60, 60, 0);
  r.grid({0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.3f}, 60, 10, 0);
  r.grid({0, 30, 0}, {0, 0, 0.3f}, {0.5f, 0, 0}, 10, 60, 0);
  r.grid({0, 0, 0}, {0, 0, 0.3f}, {0, 0.5f, 0}, 10, 60, 0);
  r.grid({30, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.3f}, 60, 10, 0);
  // Twenty rows of twenty, each decal a part of its own in the floor's plane, with `behind` at 1.
  // A step of 1.45 against a side of 0.4 keeps them apart, and the last ends at 0.3 + 19 · 1.45 +
  // 0.4 = 28.25, inside the floor's 30.
  for (int d = 0; d < 400; ++d) {
    const float x = 0.3f + (d % 20) * 1.45f, y = 0.3f + (d / 20) * 1.45f;
    r.grid({x, y, 0}, {0.4f, 0, 0}, {0, 0.4f, 0}, 1, 1, 1);
  }
  r.mesh.materials.push_back({});
  r.mesh.bounds = {0, 0, 0, 30, 30, 3};
  return r.mesh;
}

// The room's record in a folder of its own (removed at the end of the run)
// and the card; `why` says what could not be made.
struct Set {
  ::testing::temp_folder::Folder folder{"qm-resources-bench"};
  gpu::resources::Card card;
  std::string why;
};

// The initialiser of `made` does the work on the first call and runs once, so the benchmarks that
// call this share one record and one card. Each failure fills `why` before returning and is not
// tried again, so callers test `why`.
Set& set() {
  static Set s;
  static const bool made = [] {
    Mesh mesh = room();
    // 60 000 indices are three for each of 20 000 triangles. A changed room() needs this number
    // changed too, or both benchmarks that call set() are skipped.
    if (mesh.indices.size() != 60'000) {
      s.why = "the room is not of 20 000 triangles";
      return false;
    }
    if (!engine::named::write_record(s.folder, "meshes/room", mesh)) {
      s.why = "the room was not written";
      return false;
    }
    auto opened = gpu::device::Gpu::headless();
    auto* gpu = std::get_if<gpu::device::Gpu>(&opened);
    if (!gpu) {
      s.why = "no card";
      return false;
    }
    s.card = {gpu->device, gpu->queue, gpu::resources::make_picture_layout(gpu->device),
              gpu::resources::make_faces_layout(gpu->device)};
    return true;
  }();
  (void)made;
  return s;
}

void ReadAndDecode(benchmark::State& state) {
  Set& s = set();
  if (!s.why.empty()) return state.SkipWithError(s.why.c_str());
  for (auto _ : state) {
    auto bytes = gpu::resources::record_bytes(s.folder, "meshes/room");
    Mesh mesh;
    if (!bytes || !engine::named::decode_into(*bytes, mesh)) {
      state.SkipWithError("the room was not read");
      break;
    }
    benchmark::DoNotOptimize(mesh.positions.data());
  }
}
BENCHMARK(ReadAndDecode)->Unit(benchmark::kMillisecond);

void BroughtOntoTheCard(benchmark::State& state) {
  Set& s = set();
  if (!s.why.empty()) return state.SkipWithError(s.why.c_str());
  for (auto _ : state) {
    auto bytes = gpu::resources::record_bytes(s.folder, "meshes/room");
    if (!bytes) {
      state.SkipWithError("the room was not read");
      break;
    }
    std::vector<gpu::resources::Name> needs;
    auto item = gpu::resources::bring(s.card, gpu::resources::Kind::Mesh, *bytes, needs);
    if (!item) {
      state.SkipWithError("the room was not brought onto the card");
      break;
    }
    benchmark::DoNotOptimize(&*item);
    state.PauseTiming();
    // Overwriting the item with a failure lets go of it while the clock is stopped, and the wait
    // lets the card finish, so neither is counted as part of bringing the mesh.
    item = engine::fail("let go");
    s.card.device.poll(gpu_backend::Maintain::wait);
    state.ResumeTiming();
  }
}
BENCHMARK(BroughtOntoTheCard)->Unit(benchmark::kMillisecond);

// The two steps of their own, for where the time goes.
void FacesAndFlats(benchmark::State& state) {
  const Mesh mesh = room();
  for (auto _ : state) {
    // Positions hold three floats a vertex, so the room gives 11 726 vertices: 7 442 for floor and
    // ceiling, 2 684 for the walls and 1 600 for the decals.
    auto faces = gpu::resources::faces_of(mesh, static_cast<std::uint32_t>(mesh.positions.size() / 3));
    auto flats = gpu::resources::flats_of(mesh);
    benchmark::DoNotOptimize(faces.indices.data());
    benchmark::DoNotOptimize(flats.flats.data());
  }
}
BENCHMARK(FacesAndFlats)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace resources_bench
