// The courtyard's entry and per-step rules: the fire settings and the free
// light by the lit-before flag, the flicker's light level and its redraws,
// the turning objects and the crackle's volume.
#include "game/src/maps/places/map1_s05.hpp"

#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map1_s05 {
namespace {

struct Courtyard : ::testing::Test, game::testing::PlaceStep {
  Courtyard() : PlaceStep(MODULE) {}
  std::size_t fire_bits() const {
    std::size_t n = 0;
    for (const auto& slot : world.effects.slots) n += std::holds_alternative<effects::FireBit>(slot) ? 1 : 0;
    return n;
  }
};

TEST_F(Courtyard, TheFireStartsIdleInARoundBoxBeforeItWasEverLit) {
  const auto& f = world.effects.fire;
  EXPECT_EQ(f.name, "courtyard");
  EXPECT_EQ(f.mode, 2);
  EXPECT_EQ(f.strength, 4096);
  EXPECT_EQ(f.radius, 2560);
  EXPECT_EQ(f.half_x, 5120);  // twice the radius: the fire is round
  EXPECT_EQ(f.half_z, 5120);
  EXPECT_EQ(f.span, -11468 + 2048);
  EXPECT_EQ(f.narrow, 0x80);
  EXPECT_EQ(f.narrow_share, 0xC4);
  EXPECT_EQ(fire_bits(), std::min<std::size_t>(300, world.effects.slots.size()));
  const auto& light = world.environment;
  EXPECT_EQ(light.origin_on_bone, 0);
  EXPECT_EQ(light.offset, (std::array<std::int32_t, 3>{80691, -12288, -78233}));
  EXPECT_EQ(light.pitch, static_cast<std::uint16_t>(-1024));
  EXPECT_EQ(light.yaw, 0);
  const State& s = st(world);
  EXPECT_EQ(s.flicker_pace, 64);
  EXPECT_EQ(s.flicker_rate, 64);
  EXPECT_EQ(s.flicker_depth, 48);
}

TEST_F(Courtyard, LitBeforeTheFireBurnsOnAndTheLightStandsAt5670) {
  world.save.set_story_flag(130);
  world.effects.slots.assign(world.effects.slots.size(), effects::Free{});
  world.environment.spot_gain = 0;
  enter_again();
  EXPECT_EQ(world.effects.fire.mode, 0);
  EXPECT_EQ(world.effects.fire.strength, 0);
  EXPECT_EQ(world.environment.spot_gain, LIT);
  EXPECT_EQ(requests_of(CRACKLE), 1u);  // the crackle asked for at each entry
}

TEST_F(Courtyard, TheFlickerTakesItsDepthFromThePhaseBeforeAndItsLevelFromThePhaseAfter) {
  struct Case {
    std::int16_t phase;
    std::int32_t dt;
    std::int16_t light;
  };
  // Depth 48: the wave's swing is 3686 plus up to 28 by the old phase's sine.
  const Case cases[] = {
      {1024, 0, 5529 + 464},  // both at the wave's top: 4096 x 3714 >> 15
      {0, 1024, 5529 + 460},  // the old phase's sine 0, the new one's 4096
      {4094, 1, 5529 - 1},  // the table's last entry, -6
      {4095, 1, 5529},  // past the table's end: entry 0 again, phase back to 0
  };
  world.save.set_story_flag(129);
  for (const Case& c : cases) {
    State& s = st(world);
    s.flicker_time = 0;
    s.flicker_phase = c.phase;
    s.flicker_rate = 64;
    s.flicker_depth = 48;
    world.clock.delta_time = c.dt;
    world.random.state = 12345;
    flicker(world, s);
    EXPECT_EQ(world.environment.spot_gain, c.light) << c.phase;
    if (c.phase == 4095) {
      EXPECT_EQ(s.flicker_phase, 0);
      EXPECT_EQ(s.flicker_rate, 60);  // (bits 17-22 of the draw) + 32
    } else {
      EXPECT_EQ(s.flicker_phase, c.phase + c.dt);
      EXPECT_EQ(s.flicker_rate, 64);
    }
  }
}

TEST_F(Courtyard, ThePaceAndDepthAreDrawnAgainOnceTheTimeTimesThePaceReaches0x40000) {
  world.save.set_story_flag(129);
  world.clock.delta_time = 1;
  const std::pair<std::int16_t, bool> cases[] = {{4094, false}, {4095, true}};  // 4095 or 4096 x 64
  for (const auto& [time, drawn] : cases) {
    State& s = st(world);
    s.flicker_time = time;
    s.flicker_pace = 64;
    s.flicker_depth = 48;
    s.flicker_phase = 0;
    world.random.state = 12345;
    frame();
    EXPECT_EQ(s.flicker_time, drawn ? 0 : time + 1) << time;
    EXPECT_EQ(s.flicker_pace, drawn ? 60 : 64) << time;
    EXPECT_EQ(s.flicker_depth, drawn ? 62 : 48) << time;
  }
}

TEST_F(Courtyard, WithoutTheBurningFlagTheUpdateLeavesTheLightAlone) {
  world.environment.spot_gain = 1234;
  for (int i = 0; i < 50; ++i) frame();
  EXPECT_EQ(world.environment.spot_gain, 1234);
  world.save.set_story_flag(129);
  for (int i = 0; i < 200; ++i) {
    frame();
    EXPECT_GE(world.environment.spot_gain, 5529 - 512);
    EXPECT_LE(world.environment.spot_gain, 5529 + 512);
  }
}

TEST_F(Courtyard, TheSphereTurnsBackAQuarterTurnASecondAndTheWheelForward) {
  world.clock.delta_time = 68;
  const auto names = frame();
  EXPECT_EQ(names, (std::vector<std::string>{"SPHERE_H", "WHEEL_HI"}));
  EXPECT_EQ(st(world).sphere_angle, static_cast<std::uint16_t>(-17));
  EXPECT_EQ(st(world).wheel_angle, 2);  // 68 x 170 >> 12
  const auto& shown = world.map.objects.shown;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].y, 6471 >> 4);
  EXPECT_EQ(shown[1].y, -245 >> 4);
  world.clock.delta_time = 4096;
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(st(world).sphere_angle & 4095, (-17) & 4095);  // a whole turn back
}

TEST_F(Courtyard, TheCracklesVolumeFollowsTheFiresStrength) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{4096, 0}, {4095, 1}, {2048, 64}, {31, 128}, {0, 128}};
  for (const auto& [strength, volume] : cases) EXPECT_EQ(crackle_volume(strength), volume) << strength;
}

}  // namespace
}  // namespace game::maps::places::map1_s05
