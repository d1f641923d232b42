// The frame description's costs once warm: building and handing over a busy
// frame once a game step, blending the last two once a display refresh.
// Every allocation of the benchmark program is counted; the counters report
// the allocations per iteration (0 once warm).

#include <benchmark/benchmark.h>

#include "engine/core/src/scene.hpp"
#include "engine/core/tests/counted_allocations.hpp"

namespace engine::scene {
namespace {

// One frame holds 600 bones and 360 character parts in all, and 278 handed entries: 8 rooms, 40
// models, 30 characters and 200 items.
constexpr std::uint32_t ITEMS = 200;
constexpr std::uint32_t CHARACTERS = 30;
constexpr std::uint16_t BONES = 20;
constexpr std::uint16_t PARTS = 12;

// Made once per benchmark, before counting starts, so building names from text stays out of the
// measured loops.
struct Names {
  Name mesh{"meshes/a-character-mesh.3"};
  Name room{"meshes/a-room-mesh"};
  Name picture{"pictures3d/effects_picture"};
  Name place{"map4_s03"};
};

// A busy frame as a play step hands it: rooms, models, 30 characters with
// their bones and parts, 200 effect items of every shape, lights.
void build_busy(Frame& frame, std::uint64_t step, const Names& names) {
  // From here on the frame's lists are mostly added to and not cleared first, so the function
  // relies on getting a frame ready for refilling. Callers pass the same spare again straight
  // after hand_over.
  frame.step = step;
  // Moves things by 0.01 per step, so neighbouring frames differ and a blend has positions to work
  // between.
  const float t = static_cast<float>(step) * 0.01f;
  for (std::uint32_t r = 0; r < 8; ++r) {
    Room& room = frame.rooms.add();
    room.mesh = names.room;
    room.id = r;
    room.shown_groups.assign({0, 1, 2, 3, 4, 5});
    room.name = names.room;
    // Each room, model, character and item adds one entry to handed, in the order it was added to
    // the frame. Lights add none.
    frame.handed.push_back(Handed::Room);
  }
  for (std::uint32_t m = 0; m < 40; ++m) {
    Model& model = frame.models.add();
    model.mesh = names.mesh;
    model.id = id_of(2, m);
    model.transform.move = {t + static_cast<float>(m), 0, 1};
    frame.handed.push_back(Handed::Model);
  }
  for (std::uint32_t c = 0; c < CHARACTERS; ++c) {
    Character& ch = frame.characters.add();
    ch.id = id_of(1, c);
    for (std::uint16_t p = 0; p < PARTS; ++p) ch.parts.push_back(Part{names.mesh, p});
    for (std::uint16_t b = 0; b < BONES; ++b) {
      Transform bone;
      bone.move = {t + static_cast<float>(b), static_cast<float>(c), 0};
      ch.bones.push_back(bone);
    }
    frame.handed.push_back(Handed::Character);
  }
  for (std::uint32_t i = 0; i < ITEMS; ++i) {
    Item& item = frame.items.add();
    // The id depends on i and not on the step, so an item has the same id in every frame. Its
    // first part cycles with i % 4 just as the shape does: item 5 gets 0x35 and is a Streak.
    item.id = id_of(static_cast<std::uint16_t>(0x34 + i % 4), i);
    item.picture = names.picture;
    item.colour = {1, 1, 1, 0.1f};
    const float x = t + static_cast<float>(i);
    switch (i % 4) {
      case 0: item.shape = Sprite{{x, 1, 2}, 0.5f, 0.5f, {}, false}; break;
      case 1: item.shape = Streak{{}, {x, 0, 0}, {x, 1, 0}, 0.1f, {}}; break;
      case 2: item.shape = Decal{{Vec3{x, 0, 0}, Vec3{x, 1, 0}, Vec3{x, 0, 1}, Vec3{x, 1, 1}}, {}}; break;
      default: item.shape = Shaded{{}, {Vec3{x, 0, 0}, Vec3{x, 1, 0}, Vec3{x, 0, 1}, Vec3{x, 1, 1}}, {}}; break;
    }
    frame.handed.push_back(Handed::Item);
    // Picks items 0, 10, 20 up to 190, so in_order holds 20 item indices.
    if (i % 10 == 0) frame.in_order.push_back(i);
  }
  for (int l = 0; l < 2; ++l) {
    Light& light = frame.lights.add();
    light.kind_name = names.place;
    light.place = {t, 1, 2};
  }
  frame.environment.fog_ramp.assign(16, 0.5f);
  frame.place_name = names.place;
  frame.camera.place = {t, 0, 0};
}

Frames busy_frames(const Names& names) {
  Frames frames;
  Frame spare;
  // Hands over three frames, so a blend finds two real busy frames behind it rather than the empty
  // ones it began with.
  for (std::uint64_t step = 1; step <= 3; ++step) {
    build_busy(spare, step, names);
    frames.hand_over(spare);
  }
  return frames;
}

void blend_into_busy(benchmark::State& state) {
  const Names names;
  const Frames frames = busy_frames(names);
  Frame dest;
  // The first blend fills an empty dest. It must come before the counter is read, or its
  // allocations would be charged to the loop.
  frames.blend_into(dest, 0.5f);  // warm
  const long before = counted::allocations.load();
  float fraction = 0;
  for (auto _ : state) {
    // Steps from 0.1 by about 0.1 and starts over once 0.9 is reached, so passes do not repeat one
    // fraction.
    fraction = fraction >= 0.9f ? 0.1f : fraction + 0.1f;
    frames.blend_into(dest, fraction);
    benchmark::DoNotOptimize(dest.items[0]);
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(counted::allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["items"] = static_cast<double>(dest.items.size());
  state.counters["characters"] = static_cast<double>(dest.characters.size());
}
BENCHMARK(blend_into_busy)->Unit(benchmark::kMicrosecond);

void build_and_hand_over_busy(benchmark::State& state) {
  const Names names;
  Frames frames = busy_frames(names);
  Frame spare;
  // Starts above the steps 1 to 3 already handed over, so step numbers keep rising. The first
  // frame built here is 11.
  std::uint64_t step = 10;
  // This spare is new and empty, so its first fills allocate. These rounds get that done before
  // counting begins.
  for (int i = 0; i < 3; ++i) {  // warm
    build_busy(spare, ++step, names);
    frames.hand_over(spare);
  }
  const long before = counted::allocations.load();
  for (auto _ : state) {
    build_busy(spare, ++step, names);
    frames.hand_over(spare);
    benchmark::DoNotOptimize(frames.current.step);
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(counted::allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(build_and_hand_over_busy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine::scene
