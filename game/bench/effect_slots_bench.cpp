// The effect slot list at full load: 300 busy slots of mixed kinds (blood
// stains, drops and pools, gun smoke, glass, slime, acid, fire bits, steam
// puffs, running water and splashes) stepped and handed to the frame once
// per iteration, the slots put back as they were before each step.
// "frame_percent" is the share of the console's 33 ms frame; "allocations"
// counts the hand-over's per iteration (0 once the frame's lists are warm).
// BM_EffectSlotsIdle is the reference: the same list with every slot free.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "engine/core/src/scene.hpp"
#include "game/bench/frame_share.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/world.hpp"
#include "testing/src/chunk_fixtures.hpp"
#include "testing/src/data_folder.hpp"

namespace engine::counted {
// The program's allocation count (the replacement operator new lives in one bench source).
inline std::atomic<long> allocations{0};
}  // namespace engine::counted

namespace {

namespace fx = game::effects;
using game::bench::frame_percent;

constexpr std::size_t SLOTS = 300;

struct Busy {
  std::shared_ptr<game::data::GameData> data =
      std::make_shared<game::data::GameData>(testing::data_folder::game_data());
  game::world::World world{data};
  fx::StepContext c;
  std::vector<fx::EffectSlot> start;
  engine::scene::Frame frame;

  explicit Busy(bool busy) {
    auto& chunks = world.map.chunks;
    chunks.slots.resize(1);
    chunks.slots[0].content.emplace();
    chunks.slots[0].content->name = "C0";
    chunks.slots[0].content->chunk = testing::data_folder::town_chunk(0, 0);
    chunks.grid[{0, 0}] = 0;
    world.map.physics.flags = 0xFFF7;
    world.clock.ticks = 1;
    c.dt = 68;
    c.gravity = 45;
    c.projection = 256;
    c.view_z = 400;
    c.matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    c.camera_x = 16000;
    c.camera_z = 96000;
    auto& e = world.effects;
    e.blood_arrived = {"blood_0", "blood_4", "blood_5", "blood_6", "blood_7", "blood_9", "blood_shape"};
    e.glass.ready = e.fire_flakes.ready = e.water_drops.ready = 1;
    e.acid_ready = 1;
    e.glass_places = {{16000, 96000, 300}};
    e.fire = fx::FireSettings{.name = {}, .centre_x = 16000, .centre_z = 96000, .drift_scale = 200, .turn_speed = 300, .bits = 0,
                              .rise = 200, .top_y = -8000, .base_y = 0, .half_x = 2000, .half_z = 2000, .mode = 0,
                              .narrow = 4, .narrow_share = 8, .brightness = 100};
    e.fire.span = -8000;
    e.steam = fx::SteamSettings{.centre_x = 16000, .centre_z = 96000, .delay = 100000, .top_y = -6000, .base_y = 0,
                                .spread = 500, .rise = -300, .size = 40};
    e.systems = fx::FIRE_RUNS;
    start.resize(SLOTS);
    if (busy) {
      for (std::size_t i = 0; i < SLOTS; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        const std::int32_t x = 16000 + 37 * k, z = 96000 + 23 * k;
        switch (i % 10) {
          case 0: start[i] = fx::BloodStain{.x = x, .y = -100, .z = z, .look = 9, .size = 18, .picture = 6, .bias = 32, .age = k}; break;
          case 1: start[i] = fx::BloodDrop{.phase = 3, .word = 3264, .x = x, .z = z, .look = 5, .size = 10, .picture = 4, .alpha = 128}; break;
          case 2: start[i] = fx::BloodPool{.owner = -1, .x = x, .z = z, .spread = 80, .picture = 0, .time = 30000, .size = 80}; break;
          case 3: start[i] = fx::GunSmoke{.x = x, .y = -4000, .z = z, .age = 200, .spread = 300, .weapon = 15}; break;
          case 4: start[i] = fx::GlassPiece{.x = 10, .y = -3000, .z = 20, .speed_x = 100, .fall_speed = -200, .look = 23, .state = 0x23}; break;
          case 5: start[i] = fx::SlimeDrop{.x = x, .y = 0, .z = z, .fall_speed = 1000, .size = 30, .landed = 1}; break;
          case 6: start[i] = fx::AcidSplash{.x = x, .y = -500, .z = z, .age = 800, .speed = 1200, .look = 80}; break;
          case 7: start[i] = fx::FireBit{.offset_x = 100, .offset_z = -100, .frame = 255, .progress = static_cast<std::uint16_t>(40 * k % 4000), .kind = 8, .drift = 200, .reach = 200}; break;
          case 8: start[i] = fx::SteamPuff{.time = 1000, .mode = 14}; break;
          default: start[i] = fx::BloodStain{.x = x, .y = -200, .z = z, .look = 2, .size = 12, .picture = 0, .bias = 33, .age = k}; break;
        }
      }
    }
    e.slots = start;
    step();
  }
  void step() {
    auto& e = world.effects;
    e.slots.assign(start.begin(), start.end());
    fx::slots::step_on(world, c);
    frame.clear();
    fx::slots::hand_over(world, frame);
  }
};

void run(benchmark::State& state, bool busy) {
  Busy b(busy);
  long handing = 0;
  for (auto _ : state) {
    auto& e = b.world.effects;
    e.slots.assign(b.start.begin(), b.start.end());
    fx::slots::step_on(b.world, b.c);
    b.frame.clear();
    const long before = engine::counted::allocations.load();
    fx::slots::hand_over(b.world, b.frame);
    handing += engine::counted::allocations.load() - before;
    benchmark::DoNotOptimize(b.frame.items.size());
  }
  state.counters["frame_percent"] = frame_percent(static_cast<double>(state.iterations()), 1);
  state.counters["items"] = static_cast<double>(b.frame.items.size());
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(handing), benchmark::Counter::kAvgIterations);
}

void BM_EffectSlotsBusy(benchmark::State& state) { run(state, true); }
void BM_EffectSlotsIdle(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_EffectSlotsBusy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectSlotsIdle)->Unit(benchmark::kMicrosecond);
