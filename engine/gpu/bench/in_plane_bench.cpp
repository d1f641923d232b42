// The in-plane placement of one frame for a place of 2,000 room flats (20
// rooms overlapping their neighbours), 40 boxes standing on the floors and
// 300 decals lying 2 mm above them: with the rooms still (only their keys
// compared) and with a room moving every frame (the room flats made
// again); and the worst raise, 300 decals piled on one spot. The still
// and the moving frames also count the allocations they make once warm.

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "engine/core/tests/allocation_count.hpp"
#include "engine/gpu/src/renderer/in_plane.hpp"

namespace in_plane_bench {
namespace {

using namespace gpu::renderer;
using engine::scene::Vec3;
using gpu::resources::Flat;
using gpu::resources::GpuMesh;
using gpu::resources::Patch;

Flat flat_of(std::array<float, 4> plane, Box6 bounds, std::uint32_t first_sheet, std::uint32_t patches) {
  Flat f;
  f.plane = plane;
  f.bounds = bounds;
  // The flat cut along x into its patches.
  const float step = (bounds[3] - bounds[0]) / static_cast<float>(patches);
  for (std::uint32_t k = 0; k < patches; ++k) {
    Patch p;
    p.bounds = bounds;
    p.bounds[0] = bounds[0] + step * static_cast<float>(k);
    p.bounds[3] = p.bounds[0] + step;
    p.sheet = first_sheet + k;
    p.overlap = k;
    f.patches.push_back(p);
  }
  return f;
}

struct Place {
  gpu::resources::Resources resources;
  engine::scene::Frame frame;
  std::vector<Corners4> quads;
  std::vector<float> sheets;
  RoomFlats rooms;
  InPlaneWork work;

  void mesh(const std::string& name, std::vector<Flat> flats) {
    const auto id = resources.mesh_id(name, false);
    GpuMesh m;
    for (const auto& f : flats)
      for (const auto& p : f.patches) m.sheets = std::max(m.sheets, p.sheet + 1);
    m.flats = std::move(flats);
    resources.meshes[id].item = std::move(m);
    resources.meshes[id].state = gpu::resources::Slot<GpuMesh>::State::Ready;
  }

  Place(std::size_t decals, bool piled) {
    // A room: a 10 m floor of 25 patches and 99 small walls across x.
    std::vector<Flat> room;
    room.push_back(flat_of({0, 1, 0, 0}, {0, 0, 0, 10, 0, 10}, 0, 25));
    for (std::uint32_t k = 0; k < 99; ++k) {
      const float x = 0.1f * static_cast<float>(k + 1);
      room.push_back(flat_of({1, 0, 0, x}, {x, -2, 0, x, 0, 10}, 25 + k, 1));
    }
    mesh("meshes/room", room);
    // A box of 0.5 m standing on the floor.
    const std::vector<Flat> box{
        flat_of({0, 1, 0, 0}, {0, 0, 0, 0.5f, 0, 0.5f}, 0, 1),  // on the floor
        flat_of({0, -1, 0, 0.5f}, {0, -0.5f, 0, 0.5f, -0.5f, 0.5f}, 1, 1),
        flat_of({-1, 0, 0, 0}, {0, -0.5f, 0, 0, 0, 0.5f}, 2, 1),
        flat_of({1, 0, 0, 0.5f}, {0.5f, -0.5f, 0, 0.5f, 0, 0.5f}, 3, 1),
        flat_of({0, 0, -1, 0}, {0, -0.5f, 0, 0.5f, 0, 0}, 4, 1),
        flat_of({0, 0, 1, 0.5f}, {0, -0.5f, 0.5f, 0.5f, 0, 0.5f}, 5, 1),
    };
    mesh("meshes/box", box);
    for (int r = 0; r < 20; ++r) {
      engine::scene::Room room_at;
      room_at.mesh = engine::scene::Name("meshes/room");
      room_at.transform.move = {5.0f * static_cast<float>(r), 0, 0};
      frame.hand_room(room_at);
    }
    for (int m = 0; m < 40; ++m) {
      engine::scene::Model model;
      model.mesh = engine::scene::Name("meshes/box");
      model.transform.move = {2.5f * static_cast<float>(m) + 0.3f, 0, 1 + 0.2f * static_cast<float>(m % 7)};
      frame.hand_model(model);
    }
    for (std::size_t d = 0; d < decals; ++d) {
      const float x = piled ? 3 + 0.001f * static_cast<float>(d) : 0.33f * static_cast<float>(d) + 0.1f;
      const float z = piled ? 3 : 0.5f + static_cast<float>(d % 9);
      const float y = -0.002f;
      frame.hand_item(engine::scene::Item{});
      quads.push_back({Vec3{x, y, z}, Vec3{x + 0.5f, y, z}, Vec3{x, y, z + 0.5f}, Vec3{x + 0.5f, y, z + 0.5f}});
    }
  }

  std::size_t once() {
    sheets.assign(1, 0.0f);
    InPlane got = InPlane::of(resources, frame, quads, sheets, rooms, work);
    const std::size_t n = got.item_nearer.size() + sheets.size();
    work.keep(std::move(got));
    return n;
  }
};

void BM_InPlaneStillRooms(benchmark::State& state) {
  Place place(300, false);
  place.once();
  place.once();
  const long before = engine::counted::allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(place.once());
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(engine::counted::allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["edges"] = static_cast<double>(place.work.edges.size());
  state.counters["room_flats"] = static_cast<double>(place.rooms.flats.size());
}
BENCHMARK(BM_InPlaneStillRooms)->Unit(benchmark::kMicrosecond);

void BM_InPlaneARoomMovingEveryFrame(benchmark::State& state) {
  Place place(300, false);
  float shift = 0;
  const auto frame = [&] {
    shift = shift == 0 ? 1e-6f : 0;
    place.frame.rooms[0].transform.move[1] = shift;
    return place.once();
  };
  frame();
  frame();
  const long before = engine::counted::allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(frame());
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(engine::counted::allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["edges"] = static_cast<double>(place.work.edges.size());
}
BENCHMARK(BM_InPlaneARoomMovingEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_InPlaneDecalsPiledOnOneSpot(benchmark::State& state) {
  Place place(static_cast<std::size_t>(state.range(0)), true);
  place.once();
  for (auto _ : state) benchmark::DoNotOptimize(place.once());
  state.counters["edges"] = static_cast<double>(place.work.edges.size());
}
BENCHMARK(BM_InPlaneDecalsPiledOnOneSpot)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// The worst raise alone: the edges of a pile of decals, each over all before it.
void BM_RaiseAPileOfDecals(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Edge> all;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b) all.push_back({b, a, 1, false});
  RaiseWork work;
  std::vector<std::uint32_t> raises;
  std::vector<Edge> edges;
  for (auto _ : state) {
    edges = all;
    raise(edges, n, raises, work);
    benchmark::DoNotOptimize(raises.data());
  }
  state.counters["edges"] = static_cast<double>(all.size());
}
BENCHMARK(BM_RaiseAPileOfDecals)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace in_plane_bench
