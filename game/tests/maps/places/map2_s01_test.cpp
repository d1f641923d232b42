/*
 * Checks the church's held camera shot, its flag-driven objects and the talk run by script 3. The
 * fixture does the whole set-up in its constructor, so a test can go straight to frame(), which
 * places the player and runs one update, or to event(), which runs one pass of a script. The
 * talk's progress is in steps[5] and its track time in part.timer; tests write these by hand to
 * start in the middle. Nothing advances the fade between the event() calls, so a test that needs
 * black sets the status itself.
 */
#include "game/src/maps/places/map2_s01.hpp"

#include <gtest/gtest.h>

#include "game/src/map/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map2_s01 {
namespace {

using game::testing::has;

using game::testing::SKIP;

// start_state comes before init_world_objects, and the object states are set last, once the list
// has been filled.
struct Church : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Church() {
    world.map.name = "map2_s01";
    start_state(world);
    init_world_objects(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  }
  std::vector<std::string> frame(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
    world.map.objects.shown.clear();
    // Zeroed before the update so that a nonzero value afterwards means this frame asked for a
    // cut.
    world.camera.force_cut = 0;
    update_world_objects(world, host.io);
    return game::testing::shown_names(world);
  }
};

TEST_F(Church, TheShotIsTakenInTheSmallBoxAndKeptUntilTheLargeOneIsLeft) {
  struct Case {
    std::int32_t x, z;
    std::uint8_t held;
    bool cut;  // the camera was handed over or given back this frame
  };
  // Walk in, about, and out along x, then in and out along z.
  const Case walk[] = {
      {81920 - 2867, 97894, 0, false}, {81920 - 2866, 97894, 1, true},  {81920 + 4000, 97894, 1, false},
      {81920 + 4915, 97894 + 4096, 1, false}, {81920 + 4916, 97894, 0, true}, {81920 + 2866, 97894, 1, true},
      {81920, 97894 + 4097, 0, true},  {81920, 97894 + 2048, 0, false}, {81920, 97894 - 2047, 1, true},
  };
  for (const Case& c : walk) {
    frame(c.x, c.z);
    EXPECT_EQ(st(world).camera_held, c.held) << c.x << " " << c.z;
    EXPECT_EQ(world.camera.force_cut != 0, c.cut) << c.x << " " << c.z;
  }
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{80158, -11919, 97935}));
  EXPECT_EQ(world.camera.look, (std::array<std::int32_t, 3>{84746, 3768, 99205}));
}

TEST_F(Church, TakingTheKeyStopsNewShotsButKeepsAHeldOne) {
  frame(81920, 97894);
  ASSERT_EQ(st(world).camera_held, 1);
  // From here flag 178 blocks taking the shot but not keeping it. The step to 5000, past the large
  // box's 4915, gives it back, and the return to the centre must then leave it free.
  world.save.set_story_flag(178);
  frame(81920, 97894);
  EXPECT_EQ(st(world).camera_held, 1);
  frame(81920 + 5000, 97894);
  EXPECT_EQ(st(world).camera_held, 0);
  frame(81920, 97894);
  EXPECT_EQ(st(world).camera_held, 0);
}

TEST_F(Church, Flag927FollowsTheKeyInTheCellOnly) {
  struct Case {
    std::int32_t x, z;
    bool key_taken, flag_before, flag_after, key_shown;
  };
  // Inside the cell, 1 to 163839 on these rows, flag 927 is made equal to flag 178. The two rows
  // outside, x 0 and x 163840, start with 927 opposite to what that rule would write, so an
  // unchanged flag shows that the rule did not run.
  const Case cases[] = {
      {50000, 50000, true, false, true, false},  {50000, 50000, false, true, false, true},
      {0, 50000, true, false, false, false},     {1, 1, true, false, true, false},
      {163839, 163839, false, true, false, true}, {163840, 50000, false, true, true, false},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    if (c.key_taken) world.save.set_story_flag(178);
    if (c.flag_before) world.save.set_story_flag(927);
    const auto names = frame(c.x, c.z);
    EXPECT_EQ(world.save.story_flag(927), c.flag_after) << c.x << " " << c.z;
    EXPECT_EQ(has(names, "KEY_HIDE"), c.key_shown) << c.x << " " << c.z;
  }
}

TEST_F(Church, TheHiddenItemAndTheDrinkFollowTheirFlags) {
  EXPECT_FALSE(has(frame(50000, 50000), "ITEM_HID"));
  world.save.set_story_flag(176);
  EXPECT_TRUE(has(frame(50000, 50000), "ITEM_HID"));
  EXPECT_TRUE(has(frame(50000, 50000), "DRINK_NE"));
  EXPECT_TRUE(has(frame(50000, 50000), "PAD_NEAR"));
  // The hidden item needs flag 176 set and 177 clear, so 177 hides it although 176 stays set. Flag
  // 668 does the same for the drink, and one frame checks both.
  world.save.set_story_flag(177);
  world.save.set_story_flag(668);
  const auto names = frame(50000, 50000);
  EXPECT_FALSE(has(names, "ITEM_HID"));
  EXPECT_FALSE(has(names, "DRINK_NE"));
}

TEST_F(Church, SkipAtStepOneEndsTheTalkAsAPlayedThroughOne) {
  world.play_state = PlayState::EventCall;
  world.steps[5] = 1;  // the fade back still running
  world.steps[7] = 1;
  world.fade.status = 7;
  st(world).part.timer = 0;
  host.pad(SKIP);
  event(world, host.io, 3);
  EXPECT_EQ(world.steps[5], 31);
  EXPECT_EQ(world.fade.status, 3);
  EXPECT_EQ(world.steps[7], 1);
  // The pad is let go so that the following passes show the normal ending and not a second skip.
  // Step 31 moves on once the fade status is 5, and step 32 then closes the event in one more
  // pass.
  host.no_pad();
  world.fade.status = 5;  // black
  event(world, host.io, 3);
  EXPECT_EQ(world.steps[5], 32);
  EXPECT_EQ(st(world).part.timer, 0xFD000);
  event(world, host.io, 3);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.steps[5], 0);
  // Flag 176 normally comes from step 14, which the skip jumps over, so the ending must set it as
  // well.
  for (const std::int32_t f : {176, 179, 946, 980}) EXPECT_TRUE(world.save.story_flag(f)) << f;
  EXPECT_EQ(st(world).part.timer, -1);
  EXPECT_EQ(world.events.border_status, 22);
}

TEST_F(Church, TheSkipIsOnlyHeardFromStepOneToThirty) {
  // The two ends of the range in which the skip is heard; both must land on step 31, where the
  // fade to black starts.
  for (const std::int32_t s : {1, 30}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = s;
    host.pad(SKIP);
    event(world, host.io, 3);
    EXPECT_EQ(world.steps[5], 31) << s;
  }
  world.steps = {};
  world.steps[5] = 31;
  world.fade.status = 7;
  host.pad(SKIP);
  event(world, host.io, 3);
  EXPECT_EQ(world.steps[5], 31);  // the fade to black starts; no skip
  EXPECT_EQ(world.fade.status, 3);
}

TEST_F(Church, QuarrasActionsPassOnWithAnEmptyCharacterList) {
  // No character exists yet, so the action of step 10 has nobody to act on and must still let the
  // talk reach step 11. A timer of -1 is also what a finished talk leaves behind.
  world.play_state = PlayState::EventCall;
  world.steps[5] = 10;
  st(world).part.timer = -1;
  event(world, host.io, 3);
  EXPECT_EQ(world.steps[5], 11);
  EXPECT_EQ(st(world).part.timer, 0x18000);  // the track runs on from step 10
  ASSERT_EQ(world.chars.slots.size(), 1u);  // made by the track's placing, not by the action
  EXPECT_EQ(world.chars.slots[0].npc.words[0], 0);
}

// In step 14 of the talk the hidden item shows (flag 176) while Quarra's
// animation is 0x15000 to 0x15000 + 0x9000 past its first keyframe (0 here,
// her kind having no table), the window's both ends included.
TEST(ChurchTalk, FlagOneSevenSixIsSetOnlyInsideItsKeyframeWindow) {
  // Times 0x14FFF and 0x1E001 fall just outside the window, 0x15000 and 0x1E000 on its ends. A new
  // host for each case keeps a flag set by one from passing the next.
  for (const auto& [into, set] : {std::pair{-1, false}, std::pair{0, true}, std::pair{0x9000, true},
                                  std::pair{0x9001, false}}) {
    game::testing::Play host;
    world::World& world = host.world;
    world.map.name = "map2_s01";
    start_state(world);
    world.play_state = PlayState::EventCall;
    world.steps[5] = 14;
    st(world).part.timer = -1;
    auto& quarra = chars::spawn::fresh(world.chars, 0);
    quarra.kind = 30;
    quarra.anim.time = 0x15000 + into;
    event(world, host.io, 3);
    EXPECT_EQ(world.save.story_flag(176), set) << into;
  }
}

TEST_F(Church, AScriptWithoutASceneEndsTheEvent) {
  world.play_state = PlayState::EventCall;
  // Starts from a nonzero step so that the reset to 0 can be seen.
  world.steps[5] = 2;
  event(world, host.io, 6);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.steps[5], 0);
}

}  // namespace
}  // namespace game::maps::places::map2_s01
