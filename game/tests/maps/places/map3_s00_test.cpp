// The hospital entrance's per-step rules: the objects by region and story
// flag, and the sound that plays by chance in the corner by the pad.
#include "game/src/maps/places/map3_s00.hpp"

#include <gtest/gtest.h>

#include "game/src/maths.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map3_s00 {
namespace {

using game::testing::has;

struct Entrance : ::testing::Test, game::testing::PlaceStep {
  Entrance() : PlaceStep(MODULE) {}
  void at_x(std::int32_t x) {
    at(1, 4);
    world.corve.x = x;
  }
};

TEST_F(Entrance, TheRegionsShowTheirObjectsByFlagAndNeverBoth) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {3, 3, {}, {"TRUNK_HI", "BIRD_HID", "BIRD2_HI"}},
      {3, 3, {198}, {"BIRD_HID", "BIRD2_HI"}},
      {1, 4, {200}, {"PAD_NEAR", "MAP_HIDE", "AIDKIT_N"}},
      {1, 4, {200, 207, 199}, {"PAD_NEAR", "MAP2_HID"}},
      {2, 4, {}, {}},
      {3, 4, {}, {}},
      {-1, 4, {}, {}},
      {4, 3, {}, {}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz;
  }
  // The edges of region A: 327680 in, 491520 out.
  at(3, 3);
  world.corve.x = 327680;
  EXPECT_TRUE(has(frame(), "BIRD_HID"));
  world.corve.x = 491520;
  EXPECT_TRUE(frame().empty());
}

TEST_F(Entrance, TheChanceSoundNeedsXBelow98304AndAPositiveSineOverTheDraw) {
  struct Case {
    std::int32_t x;
    bool draws, can_play;
  };
  // x 98304 is past the corner; x 1 takes angle 4095, a negative sine; x
  // 95232 takes angle 1024, sine 4096: a third of the draws play it.
  const Case cases[] = {{98304, false, false}, {98303, true, false}, {1, true, false}, {95232, true, true}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    world.sound.requests.recorded_effects.clear();
    world.random.state = 7;
    at_x(c.x);
    int played_at = -1;
    for (int i = 0; i < 200 && played_at < 0; ++i) {
      frame();
      if (effects_of(CHANCE_SOUND) != 0) played_at = i;
    }
    EXPECT_EQ(played_at >= 0, c.can_play) << c.x;
    EXPECT_EQ(world.save.story_flag(200), c.can_play) << c.x;
    EXPECT_EQ(world.random.state != 7, c.draws) << c.x;
    if (!c.can_play) continue;
    // It played on the first draw below the sine, and never again.
    maths::Random replay{7};
    int first = 0;
    while (static_cast<std::int32_t>((replay.next() >> 17) % 12288) >= 4096) ++first;
    EXPECT_EQ(played_at, first);
    const std::uint32_t drawn = world.random.state;
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(effects_of(CHANCE_SOUND), 1u);
    EXPECT_EQ(world.random.state, drawn);  // flag 200 leaves the generator alone
  }
}

TEST_F(Entrance, TheChancesAngleIsAThirdOfTheWayToTheCornerInTheTurn) {
  struct Case {
    std::int32_t x;
    bool plays;
  };
  // With a first draw of 0 the sound plays where sin((98304 - x) / 3) is
  // above 0: angle 2047 (sine 6) plays, 2048 (sine 0) and 2049 (-6) do not;
  // past a whole turn the angle wraps (4097 is 1).
  const Case cases[] = {{92162, true},  {92161, true},  {92160, false}, {92158, false}, {92157, false},
                        {86019, false}, {86016, false}, {86013, true}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    world.sound.requests.recorded_effects.clear();
    world.random.state = 634785765;  // its next draw is 0
    at_x(c.x);
    frame();
    EXPECT_EQ(effects_of(CHANCE_SOUND), c.plays ? 1u : 0u) << c.x;
    EXPECT_EQ(world.save.story_flag(200), c.plays) << c.x;
  }
}

TEST_F(Entrance, AnotherPlacesStateIsReplacedByAFreshOne) {
  world.place = MapState{};
  EXPECT_EQ(st(world).voice_line, 0);
  EXPECT_EQ(st(world).part.timer, 0);
  EXPECT_EQ(world.place.variant, 31);
}

}  // namespace
}  // namespace game::maps::places::map3_s00
