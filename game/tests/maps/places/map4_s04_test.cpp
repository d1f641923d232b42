// The room where Teyl is met twice, outside its scenes: the pad and the chair
// by the player's cell and the story flags, Teyl brought in alone, the
// track follower, and the resume by the track's wait step.
#include "game/src/maps/places/map4_s04.hpp"

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/script.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map4_s04 {
namespace {

// Runs the module's per-step code through PlaceStep: a test sets the player's position and flags
// in `world`, calls frame(), and reads the names of the objects shown. No scene is started here.
struct Room : ::testing::Test, game::testing::PlaceStep {
  Room() : PlaceStep(MODULE) {}
};

// A cell spans 163840 units and counts from 1, so x 163840 to 327679 is cell 2, where 200000 /
// 163840 gives 1, plus 1. The chair needs x cell 2, z cell 4 and flag 337 without 338. The pad
// needs x cell 3 and the same z cell, and shows with or without 337. The cases sit on both sides
// of each border, so an off-by-one in the division fails here.
TEST_F(Room, ThePadAndTheChairByCellAndFlags) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {0, 600000, {337}, {}},
      {-5, 600000, {337}, {}},
      {163839, 600000, {337}, {}},  // cell 1
      {163840, 600000, {337}, {"ISU_HIDE"}},
      {327679, 600000, {337}, {"ISU_HIDE"}},
      {327680, 600000, {337}, {"PAD_NEAR"}},
      {491519, 600000, {}, {"PAD_NEAR"}},
      {491520, 600000, {}, {}},  // cell 4
      {200000, 600000, {}, {}},
      {200000, 600000, {337, 338}, {}},
      {200000, 600000, {338}, {}},
      {400000, 491519, {337}, {}},
      {400000, 491520, {337}, {"PAD_NEAR"}},
      {400000, 655359, {337}, {"PAD_NEAR"}},
      {400000, 655360, {337}, {}},
  };
  for (const Case& c : cases) {
    // The flags of the case before would otherwise still be set and could show or hide the chair.
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.corve.x = c.x;
    world.corve.z = c.z;
    EXPECT_EQ(frame(), c.shown) << c.x << "," << c.z;
  }
}

// The chair's x is fixed while its z is read from the place's state, which starts at 0, is set by
// a scene and is cleared by a new entry. Positions in the shown list are world units shifted right
// by 4, so x 236748 becomes 14796.
TEST_F(Room, TheChairStandsAtZeroUntilAScenePlacesItAndEntryPutsItBack) {
  world.save.set_story_flag(337);
  world.corve.x = 200000;
  world.corve.z = 600000;
  frame();
  // Held by reference, so each later frame() is seen through the same name.
  const auto& shown = world.map.objects.shown;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].x, 236748 >> 4);
  EXPECT_EQ(shown[0].z, 0);
  st(world).chair_z = CHAIR_SET;
  frame();
  EXPECT_EQ(shown[0].z, CHAIR_SET >> 4);
  enter_again();
  EXPECT_EQ(st(world).chair_z, 0);
  // Moves the player to x cell 3, so the one object shown from here on is the pad, and the turn
  // checked below is the pad's.
  world.corve.x = 400000;
  frame();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].turn_y, 1854);
}

// bring_teyl keeps the player's model, kind 1, drops the other character, kind 26, and replaces a
// Teyl model that is already there instead of reusing it. She then stands in slot 0 at the x and z
// passed in, with no turn and at state step 3.
TEST_F(Room, TeylIsBroughtAloneAndAskedForAgain) {
  auto& models = world.chars.models;
  models.clear();
  for (const std::int32_t kind : {1, 26, TEYL}) {
    models.emplace_back();
    models.back().kind = kind;
    // A marker: an entry that still carries this name was kept, and one without it was made anew.
    models.back().name = "before";
  }
  bring_teyl(world, host.io, 286720, 614400);
  std::vector<std::int32_t> kinds;
  for (const auto& m : models) kinds.push_back(m.kind);
  EXPECT_EQ(kinds, (std::vector<std::int32_t>{1, TEYL}));
  EXPECT_EQ(models[0].name, "before");
  EXPECT_NE(models[1].name, "before");  // asked again
  ASSERT_FALSE(world.chars.slots.empty());
  const auto& teyl = world.chars.slots[0];
  EXPECT_EQ(teyl.kind, TEYL);
  EXPECT_EQ(teyl.position[0], 286720);
  EXPECT_EQ(teyl.position[2], 614400);
  EXPECT_EQ(teyl.rotation[1], 0);
  EXPECT_EQ(teyl.state_step, 3);
}

// Covers resume(), which goes on with a scene once its track has loaded. `world` refers into
// `host`, so `host` has to be declared first. Both track files are written up front under the
// names the tests ask for, since the load reads them from the data folder.
struct Resume : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Resume() {
    world.map.name = "map4_s04";
    start_state(world);
    world.play_state = PlayState::EventCall;
    game::testing::write_track(host.root / "data", "cutscenes/HSPTL4", game::testing::track({"HERO", "TEYL"}, 100));
    game::testing::write_track(host.root / "data", "cutscenes/HSPTL5", game::testing::track({"HERO", "TEYL"}, 100));
  }
  // A wait begun at `step` for the track `name`, its loads in.
  void waiting(std::uint32_t step, const char* name) {
    script::ask_track(world, host.io, name);
    world.track.waiting = 1;
    world.track.step = step;
  }
  // The resume called as the main pass would until it goes on.
  bool resumed() {
    // The bound makes a resume that never goes on fail the test instead of hanging it. Loads are
    // settled before each call because a resume may ask for more of them, which the next round
    // then brings in.
    for (int i = 0; i < 50; ++i) {
      host.loads.settle();
      if (resume(world, host.io)) return true;
    }
    return false;
  }
};

TEST_F(Resume, WithoutAWaitItAnswersFalseAndChangesNothing) {
  // An arbitrary step, there to show that a resume without a wait leaves the scene's step as it
  // was.
  world.steps[5] = 4;
  EXPECT_FALSE(resume(world, host.io));
  EXPECT_EQ(world.steps[5], 4);
  EXPECT_TRUE(world.chars.slots.empty());
}

TEST_F(Resume, WhileTheLoadsAreOutItWaits) {
  script::ask_track(world, host.io, "cutscenes/HSPTL4");
  world.track.waiting = 1;
  world.track.step = 0;
  // Called directly, with no settle() before it, so the track's load is still out. The wait must
  // survive this call, or the scene would never be taken up again.
  EXPECT_FALSE(resume(world, host.io));
  EXPECT_EQ(world.track.waiting, 1u);
  EXPECT_TRUE(resumed());
  EXPECT_EQ(world.track.waiting, 0u);
}

// Wait step 0 takes the track over and sets the time to 0, then prepares the scene: border, fade,
// light, chair and player control. The values set before the wait are chosen to be visibly
// replaced: weapon 2 moves to put_aside_weapon while the held one becomes -1, and x 999 gives way
// to the track's position.
TEST_F(Resume, StepZeroStartsTheFirstTalk) {
  world.held.weapon = 2;
  world.corve.x = 999;
  waiting(0, "cutscenes/HSPTL4");
  ASSERT_TRUE(resumed());
  EXPECT_EQ(world.track.waiting, 0u);
  ASSERT_TRUE(world.track.track);
  EXPECT_FALSE(world.track.requested);
  EXPECT_EQ(world.track.time, 0);
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_EQ(st(world).chair_z, CHAIR_SET);
  EXPECT_EQ(st(world).track_teyl, 0);
  EXPECT_EQ(world.corve.control_state, 117);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_EQ(world.fade.status, 4);
  EXPECT_EQ(world.held.hidden, 1);
  EXPECT_EQ(world.held.weapon, -1);
  EXPECT_EQ(world.corve.put_aside_weapon, 2);
  EXPECT_EQ(world.environment.origin_on_bone, 0);
  EXPECT_EQ(world.environment.offset, (std::array<std::int32_t, 3>{233472, -12288, 580812}));
  EXPECT_EQ(world.environment.spot_gain, 4096);
  // The pitch is kept as an unsigned 16-bit value, so -1024 is stored as 64512 and the expected
  // value needs the same cast.
  EXPECT_EQ(world.environment.pitch, static_cast<std::uint16_t>(-1024));
  ASSERT_FALSE(world.chars.slots.empty());
  EXPECT_EQ(world.chars.slots[0].kind, TEYL);
  // Teyl stays where she was brought (only the player follows the track
  // until the talk begins), her height put to the floor.
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{286720, 0, 614400}));
  EXPECT_EQ(world.corve.x, 0);  // the track's "HERO" at time 0
}

TEST_F(Resume, StepOneStartsTheSecondTalkWithItsSoundAndTheLightOnTheTrack) {
  // Set beforehand so that the reset to 0 checked below can be told from the starting value.
  st(world).pose_given = 1;
  waiting(1, "cutscenes/HSPTL5");
  // Recording must be on before the resume, which is the call that plays the sound.
  world.sound.requests.recording = true;
  ASSERT_TRUE(resumed());
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_EQ(st(world).pose_given, 0);
  EXPECT_EQ(world.environment.spot_gain, 4915);
  EXPECT_EQ(world.environment.origin_on_bone, 0);
  ASSERT_EQ(world.sound.requests.recorded_effects.size(), 1u);
  EXPECT_EQ(world.sound.requests.recorded_effects[0].second, 1310);
  ASSERT_FALSE(world.chars.slots.empty());
  // Teyl is on the track now: its "TEYL" is not at the place she was brought to.
  EXPECT_NE(world.chars.slots[0].position[0], 245760);
}

// Step 7 belongs to neither talk. The resume still clears the wait and answers true, but starts no
// track, brings nobody in and leaves the scene's step at 3.
TEST_F(Resume, AnotherWaitStepOnlyEndsTheWait) {
  waiting(7, "cutscenes/HSPTL4");
  world.steps[5] = 3;
  ASSERT_TRUE(resumed());
  EXPECT_EQ(world.track.waiting, 0u);
  EXPECT_EQ(world.steps[5], 3);
  EXPECT_FALSE(world.track.track);
  EXPECT_TRUE(world.chars.slots.empty());
}

// A negative time means no track is playing, so the player keeps x 777. From time 0 on the player
// is moved on both kinds of call, while the flag decides whether slot 0 is moved too.
TEST_F(Resume, TheFollowerWaitsForATimeAndPlacesTeylOnlyWhenAsked) {
  world.track.track = game::testing::track({"HERO", "TEYL"}, 10);
  world.chars.slots.resize(1);
  // A position the track does not give, so that an untouched slot can be told from a placed one.
  world.chars.slots[0].position = {5, 5, 5};
  world.corve.x = 777;
  world.track.time = -1;
  follow_track(world, true);
  EXPECT_EQ(world.corve.x, 777);
  world.track.time = 0;
  follow_track(world, false);
  EXPECT_EQ(world.corve.x, 0);
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{5, 5, 5}));
  follow_track(world, true);
  EXPECT_NE(world.chars.slots[0].position, (std::array<std::int32_t, 3>{5, 5, 5}));
  // A track without Teyl puts her at the origin.
  world.track.track = game::testing::track({"HERO"}, 10);
  follow_track(world, true);
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace game::maps::places::map4_s04
