// The street of turning fans: the optional walls by area and flag 346, the
// corner object, the fans turning drawn or not, the hum's distance by the
// game's root and the hum asked and keyed off once.
#include "game/src/maps/places/map4_s02.hpp"

#include <gtest/gtest.h>

#include "game/src/camera/follow.hpp"
#include "game/src/data.hpp"
#include "game/src/sound/notes/voices.hpp"
#include "game/src/sound/requests.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map4_s02 {
namespace {

using game::testing::has;

struct Street : ::testing::Test, game::testing::PlaceStep {
  Street() : PlaceStep(MODULE) {}
  void put(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
  }
};

TEST_F(Street, EnteringNamesBothObjectsAndSetsTheLimitByDifficulty) {
  const auto& list = world.map.objects.list;
  EXPECT_EQ(list[st(world).extra_object].name, "KIDN04_H");
  EXPECT_EQ(list[st(world).fan_object].name, "FAN0_HID");
  for (const auto& [difficulty, limit] : {std::pair{-1, 3u}, {0, 4u}, {1, 5u}, {7, 5u}}) {
    world.save.difficulty = difficulty;
    st(world).hum_on = true;
    enter_again();
    EXPECT_EQ(world.chars.limit, limit) << difficulty;
    EXPECT_FALSE(st(world).hum_on);
  }
}

TEST_F(Street, TheWallsFollowTheAreasAndFlag346ClearsDeepInTheStrip) {
  struct Case {
    std::int32_t x, z;
    bool flag_before;
    std::uint32_t groups;
    bool flag_after, corner;
  };
  const Case cases[] = {
      {-500000, 400000, false, 3, false, true},      // the corner: its object and group 2
      {-655359, 327680, false, 3, false, true},      // its bounds are inclusive
      {-655360, 400000, false, 1, false, false},
      {-400000, -200000, false, 3, false, false},    // the strip, flag clear
      {-400000, -200000, true, 5, true, false},      // flag set, not deep enough
      {-400000, -278528, true, 5, true, false},
      {-400000, -278529, true, 5, false, false},     // deep in: the flag clears
      {-400000, -300000, true, 5, false, false},
      {-327679, -300000, true, 1, true, false},      // past the strip
      {0, 0, false, 1, false, false},                // x = 0 lies in no area
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    if (c.flag_before) world.save.set_story_flag(346);
    put(c.x, c.z);
    const auto shown = frame();
    EXPECT_EQ(world.map.physics.flags, c.groups) << c.x << "," << c.z;
    EXPECT_EQ(world.save.story_flag(346), c.flag_after) << c.x << "," << c.z;
    EXPECT_EQ(has(shown, "KIDN04_H"), c.corner) << c.x << "," << c.z;
  }
  // With the flag gone the next step closes the strip with groups 3.
  world.save.set_story_flag(346);
  put(-400000, -300000);
  frame();
  frame();
  EXPECT_EQ(world.map.physics.flags, 3u);
}

TEST_F(Street, TheFansTurnEveryStepAndAreDrawnOnlyInTheirCorner) {
  world.clock.delta_time = 68;  // a quarter of 17 a step
  put(250000, 90000);
  auto shown = frame();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "FAN0_HID"), 16);
  EXPECT_EQ(st(world).fan_angles[0], static_cast<std::uint16_t>(-17));
  EXPECT_EQ(st(world).fan_angles[6], static_cast<std::uint16_t>(-17));
  EXPECT_EQ(st(world).fan_angles[7], 17);
  EXPECT_EQ(st(world).fan_angles[15], 17);
  const auto& fan = world.map.objects.shown[0];
  EXPECT_EQ(fan.x, 217952 >> 4);
  // Away (z = 0 is outside the corner) the fans turn unseen.
  for (const std::int32_t z : {0, 163840}) {
    put(250000, z);
    shown = frame();
    EXPECT_FALSE(has(shown, "FAN0_HID")) << z;
  }
  EXPECT_EQ(st(world).fan_angles[0], static_cast<std::uint16_t>(-51));
  EXPECT_EQ(st(world).fan_angles[15], 51);
  world.clock.delta_time = 0;
  frame();
  EXPECT_EQ(st(world).fan_angles[15], 51);
}

TEST(HumDistance, TheGameRootOfTheNearerPointAndZeroInTheBox) {
  struct Case {
    std::int32_t x, z, d;
  };
  const Case cases[] = {
      {249856, 92160, 0},             // the box between the rows
      {249856 + 16383, 92160 + 20479, 0},
      {249856 + 16384, 92160, 26176},  // its bounds are exclusive
      {249856, 112640 + 131072, 131072},
      {249856, 71680 - 131072, 131072},
      {249856, 112640 + 131072 - 64, 130752},  // the root keeps eight bits of 2047²
      {249856 + 100000, 112640, 99648},  // 64 × the root of 1562², to eight bits
  };
  for (const Case& c : cases) EXPECT_EQ(hum_distance(c.x, c.z), c.d) << c.x << "," << c.z;
}

TEST_F(Street, TheHumStartsOnceWithinReachAndIsKeyedOffOnceBeyond) {
  put(249856, 92160);
  frame();
  EXPECT_TRUE(st(world).hum_on);
  EXPECT_EQ(requests_of(FAN_HUM), 1u);
  put(249856, 112640 + 131072 - 64);
  frame();
  EXPECT_EQ(requests_of(FAN_HUM), 1u);  // kept, not asked again
  EXPECT_TRUE(st(world).hum_on);
  ::testing::internal::CaptureStderr();
  put(249856, 112640 + 131072);
  frame();
  frame();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[sound] sound 1542 is past the game's sound effect table\n");
  EXPECT_FALSE(st(world).hum_on);
  put(249856, 92160);
  frame();
  EXPECT_EQ(requests_of(FAN_HUM), 2u);
}

TEST_F(Street, TheHumsBalanceIsTheMeanOfTheSixteenFansBalances) {
  // A sound table reaching the hum and a voice playing it, so that its
  // update leaves its levels in the voices' log.
  host.data->sounds.sound_effects.resize(FAN_HUM - data::FIRST_EFFECT + 1);
  auto& requests = world.sound.requests;
  requests.first_use_done = true;  // no first-use reset of the voices
  requests.stereo = true;
  requests.effect_numbers = {static_cast<std::uint16_t>(FAN_HUM)};
  world.sound.voices.voices.resize(24);
  world.sound.voices.log.emplace();
  const auto last_levels = [&] {
    const auto& log = *world.sound.voices.log;
    for (auto i = log.size(); i-- > 0;) {
      if (log[i].kind == sound::notes::voices::Kind::Levels) return std::pair(log[i].left, log[i].right);
    }
    return std::pair(-1, -1);
  };
  // The fans' places as the table gives them: four, three, four and five
  // rows stepping 20480 down z.
  std::vector<sound::requests::Position> fans;
  const auto row = [&](std::int32_t x, std::int32_t y, std::int32_t z, int n) {
    for (int i = 0; i < n; ++i) fans.push_back({x, y, z - 20480 * i});
  };
  row(217952, -9728, 133120, 4);
  row(231731, -11776, 112640, 3);
  row(268083, -11776, 112640, 4);
  row(281804, -9728, 133120, 5);
  // The listener on either side of the fans and between them; the player in
  // the box between the hum's points (attenuation 0).
  for (const std::int32_t eye_x : {100000, 249856, 400000, 270000}) {
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {eye_x >> 4, 0, 92160 >> 4}},
                                    true);
    std::int32_t sum = 0;
    for (const auto& f : fans) sum += sound::requests::sfx::stereo_balance(world, f);
    put(249856, 92160);
    st(world).hum_on = true;  // playing on voice 0 already
    requests.effect_numbers = {static_cast<std::uint16_t>(FAN_HUM)};
    frame();
    const auto heard = last_levels();
    ASSERT_NE(heard.first, -1) << "the hum was not updated";
    sound::requests::sfx::update_playing(world, FAN_HUM, static_cast<std::int8_t>(sum >> 4), 0, 0);
    EXPECT_EQ(heard, last_levels()) << eye_x << " sum " << sum;
  }
}

}  // namespace
}  // namespace game::maps::places::map4_s02
