// What the sewer and resort places share: the common pickup meshes, and the
// World's track followed by the player, the two figures, camera and light.
#include "game/src/maps/places/resort.hpp"

#include <gtest/gtest.h>

#include "game/src/map/objects.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::resort {
namespace {

struct Resort : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
};

TEST_F(Resort, TheCommonMeshesAreNamedInTheirOrderAfterWhatIsListed) {
  // An object listed beforehand takes index 0, so the common meshes must get 1 to 6: handles are
  // indexes into the whole list.
  map::objects::set_model_name(world, "MAP_NEAR");
  const auto handles = name_common(world);
  const char* names[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
  ASSERT_EQ(world.map.objects.list.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(handles[i], i + 1);
    EXPECT_EQ(world.map.objects.list[handles[i]].name, names[i]);
  }
}

TEST_F(Resort, TheTrackPlacesThePlayerAndOnlyTheSlotsThatExist) {
  world.track.track = game::testing::track({"HERO", "DRO", "CLD4"}, 8);
  // Keyframe 3, in 4096ths. The test track sets its names 100 units apart and moves each by 4 a
  // keyframe, so DRO is at 100 + 3 * 4 = 112 and CLD4 at 212.
  const std::int32_t time = 3 * 4096;
  // The track names two figures whatever the number of slots; one without a slot is skipped and
  // the list does not grow. The last pass leaves the two slots used after the loop.
  for (const std::size_t slots : {0u, 1u, 2u}) {
    world.chars.slots.assign(slots, chars::Character{});
    follow_world_track(world, time, true);
    EXPECT_EQ(world.corve.x, 12 * 16) << slots;  // HERO: 4 track units a keyframe, 16 world units each
    EXPECT_EQ(world.chars.slots.size(), slots);
    if (slots >= 1) { EXPECT_EQ(world.chars.slots[0].position[0], 112 * 16); }
    if (slots >= 2) { EXPECT_EQ(world.chars.slots[1].position[0], 212 * 16); }
  }
  // Without `second` slot 1 stays where it was.
  world.chars.slots[1].position = {7, 7, 7};
  follow_world_track(world, time, false);
  EXPECT_EQ(world.chars.slots[1].position[0], 7);
  EXPECT_EQ(world.camera.cut_key.time, time);
}

TEST_F(Resort, ANameTheTrackLacksPlacesAtTheOriginAndNoTrackPlacesNothing) {
  world.track.track = game::testing::track({"HERO"}, 8);
  world.chars.slots.assign(1, chars::Character{});
  world.chars.slots[0].position = {5, 5, 5};
  follow_world_track(world, 4096, false);
  // A lacking name is not skipped: its figure goes to the origin, away from the 5, 5, 5 set above.
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{0, 0, 0}));
  world.track.track.reset();
  world.corve.x = 99;
  world.camera.goal = {1, 2, 3};
  follow_world_track(world, 4096, false);
  EXPECT_EQ(world.corve.x, 99);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{1, 2, 3}));
}

TEST_F(Resort, TheSceneLightStandsAtTheTracksLight) {
  world.track.track = game::testing::track({"HERO", "LIGH", "L_IN"}, 8);
  // Set first, to show that the track's light turns it off. At keyframe 2 the second name has x
  // 100 + 2 * 4 = 108, which is 1728 in world units.
  world.environment.origin_on_bone = 1;
  follow_world_track(world, 2 * 4096, false);
  EXPECT_EQ(world.environment.origin_on_bone, 0);
  EXPECT_EQ(world.environment.offset, (std::array<std::int32_t, 3>{108 * 16, -10 * 16, 50 * 16}));
}

TEST(ResortTrack, TheTimeJumpsToItsStartGrowsAndIsHeldOncePastItsEnd) {
  struct Case {
    std::int32_t time, next;
    bool passed;
  };
  // From 100 to 1000 at 10 keyframes a second of a delta of 5: 50 a call.
  const Case cases[] = {{-1, 100, false}, {99, 100, false}, {100, 150, false},
                        {949, 999, false}, {950, 1000, false}, {951, 1000, true}, {5000, 1000, true}};
  for (const Case& c : cases) {
    // run_track writes the new time back through its first argument, hence the copy. A time before
    // the start only jumps there: 99 becomes 100, not 150. Landing on the end is not yet past it:
    // 950 gives 1000 and false, while 951 would give 1001, so it is held at 1000 and returns true.
    std::int32_t t = c.time;
    EXPECT_EQ(run_track(t, 100, 1000, 10, 5), c.passed) << c.time;
    EXPECT_EQ(t, c.next) << c.time;
  }
}

}  // namespace
}  // namespace game::maps::places::resort
