/*
 * Checks the ending's effects one stage at a time: step events that fill the particle pool, the
 * particles' own steps, the sparks and their heat grid, the flash, the bone glows and the limit on
 * voices. The stages share the state in world.effects.ending and the world's random generator, so
 * several tests compare the generator's state to prove how many draws were made. Bands gather in
 * one list for as long as the clock's tick stays the same, which is why some tests move the tick
 * on by hand.
 */
#include "game/src/effects/ending.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/src/camera/follow.hpp"
#include "game/src/world.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/turned_cameras.hpp"

namespace game_effects_ending_test {
namespace {

namespace ending = game::effects::ending;
using game::testing::EffectsWorld;

// An ending under way: the pools made, a camera looking down +z from the
// spark base, sounds recorded.
struct Ending : EffectsWorld {
  // An alias into this object's own world, so the tests see at once what the functions write. A
  // copy of an Ending would still refer to the first one's world.
  ending::Ending& e = world.effects.ending;
  // Equals none of the steps the tests run first, so the first call counts as the start of a new
  // step.
  std::uint32_t last = 0xFFFFFFFF;
  Ending() {
    world.sound.requests.recording = true;
    world.projection_distance = 256;
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    // Set after publish, which was handed the earlier eye. The spark base shares this x and y and
    // lies -14080 + 24000 = 9920 further along z, so it is straight ahead.
    world.view.eye = {35840, -300, -24000};
    ending::start_particles(world);
    ending::clear_sparks(world);
    e.spark_base = {35840, -300, -14080};
  }
  // Counts by is_new and not by active, so a particle that a test switches on by hand is left out.
  std::size_t made() const {
    return static_cast<std::size_t>(std::count_if(e.particles.begin(), e.particles.end(),
                                                   [](const ending::EndingParticle& p) { return p.is_new == 1; }));
  }
  // The effect numbers in the order they were recorded. The list fills only because the
  // constructor turns recording on.
  std::vector<std::uint16_t> sounds() const {
    std::vector<std::uint16_t> out;
    for (const auto& [at, n] : world.sound.requests.recorded_effects) out.push_back(n);
    return out;
  }
  // last is passed on and updated by the call, so a second run with the same step counts as a
  // repeat.
  void run(ending::Table t, std::int32_t step) {
    world.steps[5] = step;
    const auto& table = ending::step_table(t);
    ending::run_step_events(world, table, table.size(), last);
  }
};

TEST(step_events, a_clear_event_restarts_the_generator_so_the_next_draw_is_its_addend) {
  Ending en;
  en.world.random.state = 12345;
  // One particle has only the active mark and the other only the new mark, so the clear has to
  // reset both.
  en.e.particles[3].active = 1;
  en.e.particles[4].is_new = 1;
  en.run(ending::Table::B, 41);  // the clear event alone
  EXPECT_EQ(en.world.random.state, 0u);
  EXPECT_EQ(en.e.particles[3].active, 0);
  EXPECT_EQ(en.e.particles[4].is_new, 0);
  EXPECT_EQ(en.world.random.next(), 1013904223u);
  EXPECT_EQ(en.last, 41u);
}

TEST(step_events, a_count_above_50_restarts_the_generator_and_makes_nothing) {
  Ending en;
  en.world.random.state = 99;
  ending::StepEvent huge{};
  huge.inner = 0;
  huge.outer = 40960;
  huge.size_from = 2048;
  huge.size_to = 4096;
  huge.density = 1 << 20;
  const ending::StepTable table{{huge}};
  en.world.steps[5] = 0;
  ending::run_step_events(en.world, table, 1, en.last);
  // Refusing the event still has an effect: the state goes from 99 to 0, so whatever draws next
  // begins the sequence again.
  EXPECT_EQ(en.world.random.state, 0u);
  EXPECT_EQ(en.made(), 0u);
}

TEST(step_events, once_events_run_in_the_first_call_of_a_step_only) {
  Ending en;
  en.run(ending::Table::B, 34);  // clear, then streaks and puffs over their windows
  const std::size_t first = en.made();
  EXPECT_GE(first, 8u);
  const auto puffs = std::count_if(en.e.particles.begin(), en.e.particles.end(),
                                   [](const ending::EndingParticle& p) { return p.is_new == 1 && p.kind == 2; });
  EXPECT_GE(puffs, 7);
  EXPECT_LE(puffs, 8);
  for (const auto& p : en.e.particles) {
    if (p.is_new == 1 && p.kind == 2) {
      EXPECT_GE(p.timer, 0);
      EXPECT_LT(p.timer, 16384);
      EXPECT_EQ(p.mode, 1);
    }
  }
  // Comparing the state as well shows that the repeated call drew no number at all, not merely
  // that it made no particle.
  const auto state = en.world.random.state;
  en.run(ending::Table::B, 34);
  EXPECT_EQ(en.made(), first) << "nothing more in the same step";
  EXPECT_EQ(en.world.random.state, state);
  // A continuous event runs on every call (a tenth of a streak a step here);
  // the last-step word is written even for a step without events, and
  // nothing runs for a negative step.
  for (int i = 0; i < 100; ++i) en.run(ending::Table::B, 35);
  // At a tenth of a streak a call, one call may well make none, while a hundred give about ten.
  // The clear in step 34 set the generator to a known state, so the outcome does not vary between
  // runs.
  EXPECT_GT(en.made(), first);
  en.run(ending::Table::B, 38);
  EXPECT_EQ(en.last, 38u);
  const auto before = en.e.particles;
  en.run(ending::Table::B, -1);
  en.run(ending::Table::B, 42);
  EXPECT_EQ(en.e.particles, before);
}

TEST(step_events, a_falling_streak_meets_height_0_within_its_ring) {
  Ending en;
  en.run(ending::Table::B, 34);
  const auto& sine = en.world.data->tables.sine;
  // 1194 is 170 + 1024, so the two entries split one speed along the slant into its sideways and
  // its downward part.
  const std::int32_t sx = 5 * sine[170], sy = 5 * sine[1194];
  std::size_t streaks = 0;
  for (const auto& s : en.e.particles) {
    if (s.is_new != 1 || s.kind != 1) continue;
    ++streaks;
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(s.angle, 170);
    EXPECT_EQ(s.speed_x, sx);
    EXPECT_EQ(s.speed_y, sy);
    // y grows downward, so a negative y is above the ground at height 0.
    EXPECT_LT(s.y, 0);
    // Where its slanted path crosses height 0, measured from the ring's centre.
    const std::int32_t dx = s.x - sx * s.y / sy - (592691 - 262144);
    // The centre is x 592691 - 262144 = 330547 and z -428441 + 262144 = -166297. The path slants
    // in x alone, so z needs no correction.
    const std::int32_t dz = s.z - (-428441 + 262144);
    // The ring runs from 8192 to 40960, with 64 of slack at either edge for rounding. The squares
    // are taken in 64 bits because a distance above 46340 would overflow 32.
    EXPECT_LE(std::int64_t{dx} * dx + std::int64_t{dz} * dz, std::int64_t{40960 + 64} * (40960 + 64));
    EXPECT_GE(std::int64_t{dx} * dx + std::int64_t{dz} * dz, std::int64_t{8192 - 64} * (8192 - 64));
  }
  // Without this the test would pass even if the loop had found no streak to check.
  EXPECT_GT(streaks, 0u);
}

TEST(voices, the_limiter_grants_a_voice_only_when_the_sounds_leave_room) {
  struct Case {
    std::array<std::int32_t, 6> timers;
    bool free;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, true},
      {{7168, 0, 0, 0, 0, 0}, false},  // a quarter of a second in: above any long gap
      {{2000, 0, 0, 0, 0, 0}, true},   // one voice in its middle time
      {{2000, 2000, 0, 0, 0, 0}, false},
      {{1000, 1000, 1000, 0, 0, 0}, true},  // below the short gap
      {{1, 1, 1, 1, 1, 1}, false},  // none free
  };
  for (const auto& c : cases) {
    Ending en;
    en.e.voice_timers = c.timers;
    // The cases hang on these two gaps. A timer above 4836 refuses (7168), one between 1638 and
    // 4836 is allowed but two are not (2000), and timers below 1638 do not stand in the way (1000,
    // three times).
    en.e.gap_long = 4836;
    en.e.gap_short = 1638;
    const auto timers = c.timers;
    // This is more than a question: a granted call also claims a voice by setting its timer to
    // 8192, and a refused one leaves the timers as they were.
    EXPECT_EQ(ending::voice_free(en.world), c.free) << c.timers[0] << " " << c.timers[1];
    if (c.free) {
      EXPECT_EQ(en.e.voice_timers[5], 8192) << "the last free voice is claimed";
    } else {
      EXPECT_EQ(en.e.voice_timers, timers);
    }
  }
}

TEST(particles, a_puff_sounds_once_and_throws_a_rising_streak_at_entry_41) {
  Ending en;
  auto& p = en.e.particles[0];
  p.active = 1;
  p.kind = 2;
  p.size = 4096;
  p.brightness = 100;
  p.timer = 20000;
  ending::run_particle(en.world, 0);
  EXPECT_EQ(p.phase, 1);
  EXPECT_EQ(en.sounds(), (std::vector<std::uint16_t>{1692}));
  p.anim = 41;
  ending::run_particle(en.world, 0);
  const auto rising = std::find_if(en.e.particles.begin(), en.e.particles.end(),
                                   [](const ending::EndingParticle& q) { return q.is_new == 1 && q.anim == 27; });
  // Stops the test here if no streak was made, since the lines below read through the iterator.
  ASSERT_NE(rising, en.e.particles.end());
  EXPECT_EQ(rising->speed_y, -4096);
  EXPECT_EQ(rising->y, p.y - 1024);
  EXPECT_EQ(en.e.particle_items.size(), 2u);
  // Its timer run out: it fades by 0.9 a step, then goes.
  p.timer = -1;
  // The first call after the timer runs out only moves the puff to phase 2. The second does the
  // first fade: 100 * 3686 = 368600, and >> 12 gives 89.
  ending::run_particle(en.world, 0);
  EXPECT_EQ(p.phase, 2);
  ending::run_particle(en.world, 0);
  EXPECT_EQ(p.brightness, (100 * 3686) >> 12);
}

TEST(particles, a_streak_that_passes_20480_without_ground_ends_there) {
  Ending en;
  auto& p = en.e.particles[0];
  p.active = 1;
  p.kind = 1;
  p.mode = 2;
  // Only 480 short of the limit, so at this speed a single call carries it across.
  p.y = 20000;
  p.speed_y = 40000;
  p.size = 2048;
  ending::run_particle(en.world, 0);
  EXPECT_GT(p.y, 20480);
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(en.e.particle_items.size(), 1u) << "still drawn in this frame";
}

TEST(particles, animate_only_draws_without_moving) {
  Ending en;
  en.e.animate_only = 1;
  auto& p = en.e.particles[0];
  p.active = 1;
  p.kind = 3;
  p.mode = 1;
  p.anim = 8;  // a jump back to entry 0
  p.speed_x = 4096;
  ending::run_particle(en.world, 0);
  EXPECT_EQ(p.x, 0);
  // The jump is followed and the entry after it reached within one call: 8 to 0, then on to 1.
  EXPECT_EQ(p.anim, 1u);
  EXPECT_EQ(en.e.particle_items.size(), 1u);
}

TEST(sparks, a_burst_starts_30_sparks_of_six_draws_each_with_one_sound) {
  Ending en;
  en.world.random.state = 1;
  ending::spark_burst(en.world);
  EXPECT_EQ(std::count_if(en.e.sparks.begin(), en.e.sparks.end(), [](const ending::EndingSpark& s) { return s.active; }),
            30);
  game::maths::Random expected{1};
  // Three draws for the burst as a whole and six for each spark make 183. Jumping a second
  // generator that far from the same seed checks the number of draws without knowing their values.
  expected.jump(3 + 30 * 6);
  EXPECT_EQ(en.world.random.state, expected.state);
  EXPECT_EQ(en.sounds(), (std::vector<std::uint16_t>{1694}));
  EXPECT_EQ(en.e.sparks[0].heat, 4095);
}

TEST(sparks, sparks_off_makes_no_burst_but_the_heat_still_spreads_and_shows) {
  Ending en;
  en.e.sparks_off = 1;
  en.world.random.state = 7;
  ending::spark_burst(en.world);
  EXPECT_EQ(en.world.random.state, 7u);
  EXPECT_TRUE(en.sounds().empty());
  ending::update_sparks(en.world);
  EXPECT_TRUE(en.e.bands.empty()) << "a grid of zeros adds no band";
  // The grid is 41 wide and stored row by row, so this is row 10, column 20 (index 430). The cell
  // read below, index 389, is the one directly above it.
  en.e.spark_heat[10 * 41 + 20] = 200;
  en.world.clock.ticks += 1;
  ending::update_sparks(en.world);
  EXPECT_NE(en.e.spark_heat[9 * 41 + 20], 0) << "spread upward";
  EXPECT_FALSE(en.e.bands.empty());
  for (const auto& b : en.e.bands) EXPECT_EQ(engine::scene::kind_of(b.id), 339);
}

TEST(sparks, the_spark_depth_is_the_bases_distance_ahead_of_a_turned_camera) {
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    Ending en;
    const game::camera::Point eye{30000, -400, -20000};
    game::testing::look(en.world, cam.turn, eye);
    // For a base 4000 ahead the expected depth is about 4000 / 4 + 320 = 1320. The distance is
    // measured again below, because a turned camera's rounded axes can make it slightly less.
    en.e.spark_base = game::testing::along(cam.turn, eye, 0, 0, 4000);
    ending::update_sparks(en.world);
    const double depth = game::testing::view_of(cam.turn, eye, en.e.spark_base)[2];
    EXPECT_GT(depth, 3800) << cam.name;
    EXPECT_NEAR(en.e.spark_depth, depth / 4 + 320, 1) << cam.name;
  }
}

TEST(sprites, a_facing_sprite_spans_the_cameras_right_and_down_axes) {
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    Ending en;
    game::testing::look(en.world, cam.turn, {0, 0, 0});
    ending::EndingParticle p;
    p.mode = 1;
    p.size = 4096;
    engine::scene::Item it;
    ASSERT_TRUE(ending::sprite_item(en.world, p, 1, 0, it)) << cam.name;
    const auto& d = std::get<engine::scene::Decal>(it.shape);
    // Corners (l, t), (r, t), (l, b): left to right runs along the first
    // column of the camera's turn (its right axis), top to bottom along the
    // second (its down axis).
    const auto direction = [&](std::size_t to) {
      std::array<float, 3> v{};
      float length = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        v[k] = d.corners[to][k] - d.corners[0][k];
        length += v[k] * v[k];
      }
      // length holds the squared length up to this point. Dividing by its root removes the
      // sprite's size, so only the direction is compared.
      for (float& x : v) x /= std::sqrt(length);
      return v;
    };
    const auto across = direction(1), down = direction(2);
    for (std::size_t k = 0; k < 3; ++k) {
      // The turn is in fixed point with 4096 for 1.0. The first index is the world axis and the
      // second the camera's, so k runs down a column.
      EXPECT_NEAR(across[k], static_cast<float>(cam.turn[k][0]) / 4096.0f, 1e-3f) << cam.name << k;
      EXPECT_NEAR(down[k], static_cast<float>(cam.turn[k][1]) / 4096.0f, 1e-3f) << cam.name << k;
    }
  }
}

TEST(flash, two_flashes_in_a_step_share_the_list_512_apart_and_point_3_does_nothing) {
  Ending en;
  ending::draw_flash(en.world, 3);
  EXPECT_EQ(en.e.bands_valid, 0u);
  EXPECT_EQ(en.e.flash_turn, 0);
  // The heat grid is still all zeros and adds no band, so the count that follows is the flash's
  // alone.
  ending::update_sparks(en.world);
  ending::draw_flash(en.world, 1);
  const std::size_t one = en.e.bands.size();
  ASSERT_EQ(one, 16u + 12u + 4u + 256u);
  ending::draw_flash(en.world, 1);
  ASSERT_EQ(en.e.bands.size(), 2 * one);
  // A flash has 16 + 12 + 4 + 256 = 288 bands, which fits within the 512 ids between one flash and
  // the next.
  EXPECT_EQ(en.e.bands[one].id - en.e.bands[0].id, 512u);
  EXPECT_EQ(engine::scene::kind_of(en.e.bands[0].id), 340);
  EXPECT_EQ(en.e.flash_turn, 8);
  EXPECT_EQ(en.e.bands[0].depth, 300);
  // The next step starts the list afresh.
  en.world.clock.ticks += 1;
  ending::draw_flash(en.world, 1);
  EXPECT_EQ(en.e.bands.size(), one);
  EXPECT_EQ(engine::scene::index_of(en.e.bands[0].id), 0u);
  // Too near the camera: no flash.
  en.world.view.eye = {35840, -256, -14100};
  ending::draw_flash(en.world, 1);
  EXPECT_EQ(en.e.bands.size(), one);
}

TEST(glows, glows_ride_the_bones_of_kind_31_that_exist) {
  Ending en;
  ending::start_bone_glows(en.world);
  ASSERT_EQ(en.e.bone_glows.size(), 17u);
  ending::draw_bone_glows(en.world);
  EXPECT_EQ(en.e.glow_items_valid, 0u) << "no model of kind 31";
  auto& model = en.world.chars.models.emplace_back();
  model.kind = 31;
  // Bones 0 to 9 exist. The 17 glows begin at bone 1, so nine of them find a bone and the other
  // eight add no item.
  model.bones.grow(10);
  for (auto& b : model.bones.list) b.rotation = game::anim::bones::IDENTITY;
  model.bones.list[3].translation = {35840, -400, -14080};
  ending::draw_bone_glows(en.world);
  EXPECT_EQ(en.e.glow_items.size(), 9u) << "bones 1 to 9";
  // Glow 2 rides bone 3, one index further on. Its x is scaled by 16 and shifted: 573440 - 262144
  // = 311296.
  EXPECT_EQ(en.e.bone_glows[2].x, 35840 * 16 - 262144);
  EXPECT_FALSE(model.bones.list[3].fresh) << "the model's own bones are left alone";
}

}  // namespace
}  // namespace game_effects_ending_test
