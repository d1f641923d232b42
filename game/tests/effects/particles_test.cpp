/*
 * Steps the weather particles through run_particles and reads back the pool, the weather state and
 * the rain sound's level. Weather builds a world on a named map scene; a test then sets the
 * weather word, calls run(0) to set the pool up and run(1) for each later step. Tests that need a
 * new frame advance the clock's ticks by hand, as run does not. The place hook reports through two
 * variables shared by the whole file, so its call count is reset whenever a Weather is built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/src/camera/follow.hpp"
#include "game/src/effects/particles.hpp"
#include "game/src/effects/snow_maps.hpp"
#include "game/src/maps.hpp"
#include "game/src/step.hpp"
#include "game/tests/effects/effects_fixture.hpp"

namespace game_effects_particles_test {
namespace {

namespace fx = game::effects;
namespace sm = game::effects::snow_maps;
using game::testing::EffectsWorld;

int hook_calls = 0;
// Holds the setup argument of the latest hook call. Unlike the count it is not reset by Weather,
// so it means something only after a call has been counted.
bool hook_setup = false;
void counting_hook(game::world::World&, game::StepIo&, bool setup) {
  ++hook_calls;
  hook_setup = setup;
}
// Only map5_s00 has an entry here, so a Weather on another scene finds no hook in this table.
const std::array<game::maps::places::PlaceEntry, 1> HOOKED{{{.name = "map5_s00", .particles = counting_hook}}};

// A World on a map with weather: the band centre at the origin's cell, over
// the fixture's flat floor, stepping one console frame at a time.
struct Weather : EffectsWorld {
  engine::draw2d::Canvas canvas;
  engine::draw2d::Textures textures;
  engine::scene::Frame frame;
  engine::settings::Settings settings = engine::settings::Settings::open(root / "settings.txt");
  engine::save_files::Saves saves;
  std::uint32_t elapsed = 0;
  // Members are initialised in the order they are declared, so io has to stay below everything
  // passed to it.
  game::StepIo io{elapsed, loads, canvas, textures, frame, settings, saves, nullptr};
  explicit Weather(std::string name = "map5_s00") {
    floor();
    world.map.name = std::move(name);
    world.places = HOOKED;
    world.clock.delta_time = 136;
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    // The pool keeps the camera in units 16 times finer: 0x800 here reads back as 0x8000, and
    // -0x100 as -0x1000.
    world.view.eye = {0x800, -0x100, 0x800};
    hook_calls = 0;
  }
  fx::particles::Particles& pool() { return world.effects.particles; }
  void set_word(std::uint32_t word) { world.effects.weather.system = word; }
  void run(std::int32_t mode) { game::maps::run_particles(world, io, mode); }
};

TEST(particles, a_fresh_pool_holds_300_zeroed_particles_and_room_for_450) {
  fx::particles::Particles p;
  EXPECT_EQ(p.particles.size(), 300u);
  EXPECT_EQ(p.marks.size(), 300u);
  EXPECT_EQ(p.look, 2);
  EXPECT_GE(p.particles.capacity(), 450u);
  const auto* before = p.particles.data();
  // Growing within the reserved room does not reallocate, so pointers and references to particles
  // stay good.
  p.size_to(450);
  EXPECT_EQ(p.particles.data(), before);  // grown without moving
}

TEST(particles, heavy_rain_setup_on_map_16_ramps_by_two_to_300_one_drop_a_pass) {
  Weather w;
  w.set_word(0x902D);  // rain 2w to 2w, heavy, rain layer
  w.run(0);
  auto& p = w.pool();
  EXPECT_EQ(p.layer_count[1], 300);
  EXPECT_EQ(p.layer_count[0], 0);
  const auto live = std::count_if(p.particles.begin(), p.particles.end(), [](const auto& q) { return q.state != 0; });
  EXPECT_GT(live, 0);
  // The count climbs by two a pass and reaches 300 after 150 passes; at one drop a pass, no more
  // than 150 can be live.
  EXPECT_LE(live, 150);
  // The drop of the last pass has not fallen yet: speed 37 and a tail 512 above.
  const auto fresh = std::find_if(p.particles.begin(), p.particles.end(),
                                  [](const auto& q) { return q.state == 1 && q.speed == 37; });
  ASSERT_NE(fresh, p.particles.end());
  EXPECT_EQ(fresh->tail_y, fresh->y - 512);
  EXPECT_TRUE(std::all_of(p.particles.begin(), p.particles.end(), [](const auto& q) { return q.kind == 2; }));
  EXPECT_EQ(w.world.effects.weather.current_code, 0x902D);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_TRUE(hook_setup);
}

TEST(particles, a_map_without_weather_only_keeps_the_camera) {
  Weather w("map9_s00");
  w.set_word(0x902D);
  w.run(1);
  EXPECT_EQ(hook_calls, 0);
  EXPECT_EQ(w.pool().camera_x, 0x8000);
  EXPECT_EQ(w.pool().camera_y, -0x1000);
  EXPECT_EQ(w.pool().layer_count[1], 0);
}

TEST(particles, the_last_area_scene_at_event_7_step_8_returns_at_once) {
  Weather w("map5_s01");
  w.world.events.current.index = 7;
  w.world.steps[5] = 8;
  w.run(1);
  // Still 0, because the step returned before it stored the camera. With step 7 in place of 8 the
  // same call stores it.
  EXPECT_EQ(w.pool().camera_x, 0);
  w.world.steps[5] = 7;
  w.run(1);
  EXPECT_EQ(w.pool().camera_x, 0x8000);
}

TEST(particles, rain_counts_along_a_transition_at_frames_0_256_512) {
  Weather w;
  w.set_word(0x8024);  // rain w to w
  w.run(0);
  auto& weather = w.world.effects.weather;
  EXPECT_EQ(w.pool().layer_count[1], 150);
  // Only the target is changed; the steps below carry the count from the current code's 150 down
  // to the target's 0.
  weather.target_code = 0x8020;  // rain w to 0
  std::vector<std::int32_t> counts;
  for (int f = 1; f <= 512; ++f) {
    w.world.clock.ticks += 1;
    w.run(1);
    if (f == 1 || f == 256 || f == 511) counts.push_back(w.pool().layer_count[1]);
  }
  // w (1 - sin): 150 at the start, w(1 - 1/√2) halfway, 0 at 512.
  EXPECT_NEAR(counts[0], 150, 1);
  // Halfway is 45 degrees: 150 × (1 - 0.7071) is about 43.9.
  EXPECT_NEAR(counts[1], 150 * (1 - std::sqrt(0.5)), 1.0);
  EXPECT_LE(counts[2], 1);
  EXPECT_EQ(weather.current_code, 0x8020);
  EXPECT_EQ(weather.transition_done, 1);
  EXPECT_EQ(w.pool().transition_count, 0);
  EXPECT_EQ(weather.rain_flag, 1);  // layer bits 2 (rain) on finishing
}

TEST(particles, a_paused_step_moves_nothing_but_ages_kinds_and_holds_the_transition) {
  Weather w;
  w.set_word(0x8024);
  w.run(0);
  auto& p = w.pool();
  w.world.effects.weather.target_code = 0x8020;
  // The rain layer follows layer 0 in the pool, so layer 0's count is the index of the first rain
  // particle.
  const auto n0 = static_cast<std::size_t>(p.layer_count[0]);
  auto& first = p.particles[n0];
  first.state = 1;
  first.kind = 242;
  // A copy, while first is a reference into the pool and shows what the step did.
  const auto before = first;
  w.world.clock.delta_time = 0;
  w.world.clock.ticks += 1;
  w.run(1);
  EXPECT_EQ(p.paused, 1);
  EXPECT_EQ(p.transition_count, 0);
  // A kind of 242 comes down by 240 to 2 even though no time passes.
  EXPECT_EQ(first.kind, 2);
  EXPECT_EQ(first.x, before.x);
  EXPECT_EQ(first.y, before.y);
  EXPECT_EQ(first.speed, before.speed);
}

TEST(particles, a_camera_cut_reseeds_leaving_drops_and_a_small_move_mirrors_them) {
  for (const bool cut : {false, true}) {
    Weather w;
    w.set_word(0x8024);
    w.run(0);
    w.world.clock.ticks += 1;
    w.run(1);
    auto& p = w.pool();
    const auto k = static_cast<std::size_t>(p.layer_count[0]);
    // 0x5FF0 is 24560, only 16 inside the band's edge at 0x6000, so even the small move takes the
    // drop out.
    p.particles[k] = fx::particles::Particle{.x = 0x5FF0, .y = -0x5000, .z = 0, .tail_x = 0x5FF0, .tail_y = -0x5100,
                                             .speed = 30, .state = 1, .kind = 2};
    // In the pool's finer units the cut is 1250 × 16 = 20000 and the small move 8 × 16 = 128. The
    // small one puts the drop at 24688, past the edge at 24576.
    w.world.view.eye[0] -= cut ? 20000 / 16 : 8;  // moves the band back: the drop leaves on +x
    w.world.clock.ticks += 1;
    w.run(1);
    EXPECT_EQ(p.jumped, cut ? 1 : 0);
    EXPECT_EQ(p.marks[k], 1);
    if (!cut) {
      EXPECT_LT(p.particles[k].x, 0);  // mirrored to the far side
    }
    EXPECT_LE(std::abs(p.particles[k].x) + std::abs(p.particles[k].z), 0x6000 + 0x6000);
  }
}

TEST(particles, the_rain_level_moves_15_a_call_and_keys_off_at_0) {
  Weather w;
  w.world.save.map = 5;
  w.set_word(0x8024);
  w.run(0);  // the level follows the count the previous call left: 0 still
  auto& p = w.pool();
  EXPECT_EQ(p.rain_level, 0);
  EXPECT_EQ(p.rain_sound_on, 0);
  w.world.clock.ticks += 1;
  w.run(1);
  EXPECT_EQ(p.rain_level, 15);
  EXPECT_EQ(p.rain_sound_on, 1);
  // Eight more calls bring the level from 15 to 135, which is 15 short of the count of 150 and so
  // close enough to stop.
  for (int i = 0; i < 8; ++i) w.run(1);
  EXPECT_EQ(p.rain_level, 135);
  w.run(1);
  EXPECT_EQ(p.rain_level, 135);  // within 16 of the count 150: it stays
  p.layer_count[1] = 0;
  // Both codes are set alike so that no transition starts and the count stays at 0. The level then
  // falls from 135 by 8 × 15 to 15.
  w.world.effects.weather.current_code = w.world.effects.weather.target_code = 0x8000;
  for (int i = 0; i < 8; ++i) w.run(1);
  EXPECT_EQ(p.rain_level, 15);
  w.run(1);
  EXPECT_EQ(p.rain_level, 15);  // within 16 of 0: it stays, the sound on
  EXPECT_EQ(p.rain_sound_on, 1);
  // The level does not reach 0 by itself from 15, so it is set by hand to show the sound being
  // keyed off.
  p.rain_level = 0;
  w.run(1);
  EXPECT_EQ(p.rain_sound_on, 0);  // a level of 0 keys it off
  w.world.save.map = 2;  // not a map of the rain sound: left alone
  // 60 is far from the count of 150, so on a map with the rain sound this level would move.
  p.rain_level = 60;
  p.layer_count[1] = 150;
  w.run(1);
  EXPECT_EQ(p.rain_level, 60);
  EXPECT_EQ(p.rain_sound_on, 0);
}

TEST(particles, taking_over_a_place_clears_the_keep_out_shape) {
  Weather w("map0_s00");
  w.set_word(0x8024);
  w.run(-1);
  // Shows that the shape was there, so the zeros below come from start_state.
  EXPECT_EQ(w.pool().keep_out_kind, 1);
  game::maps::start_state(w.world);
  EXPECT_EQ(w.pool().keep_out_kind, 0);
  EXPECT_EQ(w.pool().keep_out[0].x, 0);
}

}  // namespace
}  // namespace game_effects_particles_test
