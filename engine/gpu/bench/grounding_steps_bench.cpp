// The drawing thread's grounding steps of one frame: in steady state (16
// rooms laid, 200 still objects placed and standing, nothing arriving),
// beside keying the same frame's models alone; and a frame that lays one
// room and one still object with a take on a room face.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/gpu/src/ground.hpp"
#include "testing/src/temp_folder.hpp"

namespace grounding_steps_bench {
namespace {

using namespace gpu::ground;

// Measures what one call of frame_steps costs on the CPU when nothing changes, and what it costs
// when a room and an object arrive. Steady fills the ground's maps by hand instead of baking, then
// runs one untimed call so that first-time work is done before a benchmark starts. The laying
// benchmark puts the maps, the arrivals and the order counters back before each timed call, since
// that call uses them up.
struct Steady {
  ::testing::temp_folder::Folder temp{"qm-grounding-steps-bench"};
  // Declared after the folder, so the baker is destroyed before the folder it was made on.
  std::optional<Baker> baker;
  engine::scene::Frame frame;

  Steady() {
    auto made = Baker::make(temp.path());
    if (!made) std::abort();
    baker.emplace(std::move(*made));
    Ground& g = baker->ground;
    auto& store = baker->store;
    frame.place_name = engine::scene::Name("ER");
    frame.step = 10;
    for (std::uint32_t r = 0; r < 16; ++r) {
      engine::scene::Room room;
      room.name = room.mesh = engine::scene::Name("meshes/room" + std::to_string(r));
      frame.rooms.push_back(room);
      // Sixteen spans of 500 fill 0 to 7,999, which is why the placed models below start at 8,000.
      g.rooms.insert_or_assign(std::string(room.name.text()), RoomAt{RoomAt::In{r * 500, 500, r % 2}});
    }
    for (std::uint32_t m = 0; m < 200; ++m) {
      engine::scene::Model model;
      const std::string name = "meshes/thing" + std::to_string(m % 40);
      model.mesh = engine::scene::Name(name);
      model.transform.move = {static_cast<float>(m) * 0.7f, 0, static_cast<float>(m % 13)};
      // The 200 models share 40 names, five models to each. Model 41 is thing1 again with id 1, so
      // its emplace changes nothing.
      store.mesh_ids.emplace(name, m % 40);
      frame.models.push_back(model);
    }
    // Every model seen in an earlier step, placed and standing.
    for (const auto& key : still::frame_keys(frame, store)) {
      still::Placed p;
      // Six spots of 26 by 26 and 24 corners, four to a face, the same shape as the object laid in
      // the last benchmark.
      p.spots.assign(6, {0, 0, 0, 26, 26});
      p.first = 8000, p.count = 24;
      p.standing = true;
      g.placed.emplace(*key, std::move(p));
    }
    g.frame_steps(baker->gpu.device, baker->gpu.queue, frame, store);
  }
};

void BM_GroundingStepsSteady(benchmark::State& state) {
  Steady s;
  std::size_t drawn = 0;
  for (auto _ : state) {
    const auto& places = s.baker->ground.frame_steps(s.baker->gpu.device, s.baker->gpu.queue, s.frame, s.baker->store);
    drawn = places.models.size();
  }
  state.counters["models"] = static_cast<double>(drawn);
}
BENCHMARK(BM_GroundingStepsSteady)->Unit(benchmark::kMicrosecond);

// The reference beside it: keying the frame's models once.
void BM_FrameKeysAlone(benchmark::State& state) {
  Steady s;
  for (auto _ : state) benchmark::DoNotOptimize(still::frame_keys(s.frame, s.baker->store));
}
BENCHMARK(BM_FrameKeysAlone)->Unit(benchmark::kMicrosecond);

void BM_GroundingFrameLayingOneOfEach(benchmark::State& state) {
  Steady s;
  Ground& g = s.baker->ground;
  RoomGround room;
  room.width = 256, room.height = 128;
  room.texels.assign(std::size_t{256} * 128 * 4, 200);
  // Lays 2,000 points out in rows of 256, so v = 300 becomes (44, 1).
  for (int v = 0; v < 2000; ++v) room.positions.push_back({static_cast<float>(v % 256), static_cast<float>(v / 256)});
  still::ModelGround model;
  // Each face owns four corners in a row: face 2 has 8 to 11, and six faces use the 24 given
  // below.
  for (std::uint32_t f = 0; f < 6; ++f) model.faces.push_back({{f * 4, f * 4 + 1, f * 4 + 2, f * 4 + 3}, true, 26, 26});
  // 28 is the 26 of a face plus one texel on each side; the take's 52 is its 50 widened in the
  // same way.
  model.texels.assign(6 * 28 * 28, still::Pair{0.9f, 0.8f});
  model.corners = 24;
  still::FaceTake take;
  // Must be the name of the room that arrives below, since the take lies on a face of that room.
  take.room = std::make_shared<const std::string>("meshes/new room");
  take.corners = {0, 1, 2, 3};
  take.w = take.h = 50;
  take.under.assign(52 * 52, still::Pair{0.8f, 0.7f});
  take.take.assign(52 * 52, still::Pair{0.3f, 0.2f});
  engine::scene::Frame frame = s.frame;
  engine::scene::Room shown;
  shown.name = shown.mesh = engine::scene::Name("meshes/new room");
  frame.rooms.push_back(shown);
  for (auto _ : state) {
    // The reset copies large arrays, so it is kept out of the measured time.
    state.PauseTiming();
    // Back to the steady frame with one room and one object come.
    still::Key key;
    // The steady models use mesh ids 0 to 39, so this key cannot meet one already placed.
    key.mesh = 7777;
    g.charts.empty();
    g.rooms.erase("meshes/new room");
    // Marks the room as asked for but not yet come, the state its arrival is to find.
    g.rooms.insert_or_assign("meshes/new room", RoomAt{RoomAt::Asked{g.frame}});
    g.placed.erase(key);
    g.recharted.clear();
    g.target_keys.clear();
    g.blocks = {};
    const std::uint64_t first = g.next_lay;
    // Arrivals are filed by order number, starting at the next to be laid, with the room ahead of
    // the object whose take names it. If next_lay is 7, the room is 7, the object 8 and next_ask
    // becomes 9.
    g.arrivals.emplace(first, Came{RoomCame{first, "meshes/new room", room}});
    still::Done done;
    done.order = first + 1;
    done.key = key;
    done.name = "meshes/crate";
    done.ground = model;
    done.takes = {take};
    g.arrivals.emplace(first + 1, Came{std::move(done)});
    g.next_ask = first + 2;
    state.ResumeTiming();
    g.frame_steps(s.baker->gpu.device, s.baker->gpu.queue, frame, s.baker->store);
    // Waits for the card inside the timed part, so the uploads of one iteration do not pile up
    // into the next.
    s.baker->gpu.device.poll(gpu_backend::Maintain::wait);
  }
}
BENCHMARK(BM_GroundingFrameLayingOneOfEach)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

}  // namespace grounding_steps_bench
