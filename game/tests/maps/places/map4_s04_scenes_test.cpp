// The room where Teyl is met twice, its events call by call: the message and
// the locked door, the first talk on a synthetic HSPTL4 (the chair's moves,
// the wait for Teyl's animation, the skip), the second on HSPTL5 (the pose
// given once, the sounds, the light back on the player, the skip), and the
// first talk's frames shown.
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/maps/places/map4_s04.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map4_s04 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

constexpr std::uint32_t FIRST = 3, SECOND = 4;

struct Map4S04Scene : ::testing::Test, game::testing::SceneRun {
  Map4S04Scene() : SceneRun(MODULE, {}) {
    world.events.running = 0;  // an event at a point
    for (const char* name : {"cutscenes/HSPTL4", "cutscenes/HSPTL5"}) {
      game::testing::write_track(root / "data", name, game::testing::track({"HERO", "TEYL"}, 1000));
    }
    // Teyl's table: a play-once row that stands on its end at once.
    map().anim_characters = {"teyl"};
    world.chars.map_anims.assign(1, {anim::playback::StatusRow{0, 4096, 0, 0, anim::playback::ONCE, 0, 0}});
  }
  void tick(std::uint32_t script, input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(script, pressed);
  }
  // The talk begun and its track read: at step 1.
  void begin(std::uint32_t script) {
    for (int i = 0; i < 20 && world.steps[5] == 0; ++i) frame(script);
    ASSERT_EQ(world.steps[5], 1) << dump();
  }
  int run_out(std::uint32_t script, int most = 6000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) tick(script, n % 2 ? ENTER : 0);
    return n;
  }
  // The voice lines asked for, in order.
  std::vector<std::uint16_t> voices() const {
    std::vector<std::uint16_t> out;
    for (const auto s : sounds) {
      if (s >= 4096 && s <= 5887) out.push_back(s);
    }
    return out;
  }
};

TEST_F(Map4S04Scene, TheMessageAndTheLockedDoor) {
  run(0);
  EXPECT_EQ(sounds.front(), 1334);
  world.play_state = PlayState::EventCall;
  world.steps = {};
  sounds.clear();
  run(1);
  EXPECT_FALSE(sounds.empty());
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

TEST_F(Map4S04Scene, TheFirstTalkRunsToItsEndAndHidesTheChair) {
  world.held.weapon = 3;
  frame(FIRST);
  EXPECT_EQ(asked.front(), "cutscenes/HSPTL4");
  begin(FIRST);
  EXPECT_EQ(world.chars.slots.at(0).kind, TEYL);
  EXPECT_EQ(st(world).chair_z, CHAIR_SET);
  std::int32_t chair_at_13 = 0;
  int n = 0;
  for (; n < 6000 && world.play_state == PlayState::EventCall; ++n) {
    tick(FIRST, n % 2 ? ENTER : 0);
    if (world.steps[5] == 13) chair_at_13 = st(world).chair_z;
    if (world.steps[5] == 7) {
      EXPECT_EQ(st(world).chair_z, 576716);
      EXPECT_EQ(world.corve.control_state, 135);
    }
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(chair_at_13, 577331);
  for (const std::int32_t s : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_TRUE(visited(s)) << s;
  EXPECT_TRUE(has(338));
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_EQ(world.held.weapon, 3);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(sounds.back(), 19);
  // The says speak the first list in order.
  const auto v = voices();
  ASSERT_EQ(v.size(), 6u);  // one page a say
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], FIRST_VOICES[i]) << i;
  // The end leaves the time as it was: the last call still placed the player.
  EXPECT_GT(world.track.time, 0x19000);
}

TEST_F(Map4S04Scene, TheFirstTalkWaitsForTeylsAnimationAtStepTwelve) {
  begin(FIRST);
  world.steps = {};
  world.steps[5] = 12;
  world.track.time = 0x19000;
  world.chars.slots[0].anim.keyframe = 5;  // not at its end
  for (int i = 0; i < 5; ++i) tick(FIRST);
  EXPECT_EQ(world.steps[5], 12);
  EXPECT_EQ(world.steps[6], 1);
  world.chars.slots[0].anim.keyframe = 0;
  tick(FIRST);
  EXPECT_EQ(world.steps[6], 2);
  tick(FIRST);
  EXPECT_EQ(world.steps[5], 13);
  // Each call of step 12 ran the track on, ten frames a second, up to 0x2e000.
  EXPECT_EQ(world.track.time, 0x19000 + 7 * 10 * 136);
}

TEST_F(Map4S04Scene, TheFirstTalksSkipWindowAndItsEnd) {
  begin(FIRST);
  struct Case {
    std::int32_t at;
    bool skips;
  };
  for (const Case c : {Case{1, true}, Case{13, true}}) {
    world.steps = {};
    world.steps[5] = c.at;
    world.fade.status = fade::IDLE;
    frame(FIRST, SKIP);
    EXPECT_EQ(world.steps[5] == 14 && world.fade.status != fade::IDLE, c.skips) << c.at << dump();
  }
  world.steps = {};
  world.steps[5] = 3;
  frame(FIRST, SKIP);
  ASSERT_EQ(world.steps[5], 14);
  run(FIRST);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(338));
}

// The walk of the second talk poses the player in the first call whose
// track time is 0x20000 or more, and only once.
TEST_F(Map4S04Scene, TheSecondTalksWalkPosesThePlayerFromTrackTime0x20000) {
  frame(SECOND);
  begin(SECOND);
  rate(136);  // the walk grows the time by 8 x 136 a call
  struct Row {
    std::int32_t after;
    bool posed;
  };
  for (const Row r : {Row{0x20000 - 1, false}, Row{0x20000, true}, Row{0x20000 + 1, true}}) {
    for (const std::int32_t walking : {7, 8}) {
      world.steps = {};
      world.steps[5] = walking;
      st(world).pose_given = 0;
      world.corve.control_state = 0;
      world.track.time = r.after - 8 * 136;
      frame(SECOND);
      EXPECT_EQ(world.track.time, r.after) << walking;
      EXPECT_EQ(st(world).pose_given, r.posed ? 1 : 0) << walking << " " << r.after;
      EXPECT_EQ(world.corve.control_state == 134, r.posed) << walking << " " << r.after;
      // Posed once: a later call leaves the player as he now stands.
      world.corve.control_state = 7;
      world.steps[5] = 8;
      frame(SECOND);
      EXPECT_EQ(world.corve.control_state == 134, !r.posed && world.track.time >= 0x20000) << walking;
    }
  }
}

TEST_F(Map4S04Scene, TheSecondTalkPosesThePlayerOnceAndEndsWithTheLightOnHim) {
  world.held.weapon = 4;
  frame(SECOND);
  EXPECT_EQ(asked.front(), "cutscenes/HSPTL5");
  EXPECT_EQ(world.map.light_on & 1, 1);
  begin(SECOND);
  EXPECT_EQ(world.environment.spot_gain, 4915);
  std::vector<std::int32_t> posed_at;  // the steps in which the pose came
  std::int32_t time_at_pose = 0;
  int n = 0;
  for (; n < 8000 && world.play_state == PlayState::EventCall; ++n) {
    const bool before = st(world).pose_given != 0;
    const std::int32_t s = world.steps[5];
    tick(SECOND, n % 2 ? ENTER : 0);
    if (!before && st(world).pose_given != 0) {
      posed_at.push_back(s);
      time_at_pose = world.track.time;
      EXPECT_EQ(world.corve.control_state, 134);
    }
    if (world.steps[5] == 22) { EXPECT_EQ(world.corve.shown, 0); }
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  ASSERT_EQ(posed_at.size(), 1u);
  EXPECT_TRUE(posed_at[0] == 7 || posed_at[0] == 8);
  EXPECT_GE(time_at_pose, 0x20000);
  EXPECT_LT(time_at_pose, 0x20000 + 8 * 136);
  for (const std::int32_t f : {340, 1471}) EXPECT_TRUE(has(f)) << f;
  EXPECT_EQ(count(1310), 2u);
  EXPECT_EQ(count(1309), 1u);
  EXPECT_EQ(world.track.time, -1);
  EXPECT_EQ(world.corve.shown, 1);
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_EQ(world.held.weapon, 4);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.environment.origin_on_bone, 1);
  EXPECT_EQ(world.environment.offset, (std::array<std::int32_t, 3>{-327, -1146, 491}));
  EXPECT_EQ(world.environment.spot_gain, 4096);
  EXPECT_EQ(world.camera.projection, static_cast<std::int16_t>(world.camera.normal));
  const auto v = voices();
  ASSERT_GE(v.size(), 8u);
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], SECOND_VOICES[i]) << i;
}

TEST_F(Map4S04Scene, TheSecondTalksTrackStepsClampOrRunOn) {
  begin(SECOND);
  struct Case {
    std::int32_t step, time, next_step, next_time;
  };
  const std::int32_t d = 10 * 136;
  const Case cases[] = {
      {5, 81920 - 100, 6, 81920},              // clamps and moves on
      {19, 0x7e000 - 100, 20, 0x7e000},
      {21, 0x97000 - 100, 22, 0x97000 - 100 + d},  // moves on, not clamped
      {23, 0xa0000 - 100, 24, 0xa0000 - 100 + d},
      {25, 0xc8000 - 100, 26, 0xc8000},
      {21, 0x1000, 21, 0x7f000},  // below its start it jumps there
  };
  for (const Case& c : cases) {
    world.steps = {};
    world.steps[5] = c.step;
    world.track.time = c.time;
    tick(SECOND);
    EXPECT_EQ(world.steps[5], c.next_step) << c.step;
    EXPECT_EQ(world.track.time, c.next_time) << c.step;
  }
}

TEST_F(Map4S04Scene, TheSecondTalksSkipWindowEndsItWithItsFlags) {
  begin(SECOND);
  struct Case {
    std::int32_t at;
    bool skips;
  };
  for (const Case c : {Case{1, true}, Case{21, true}, Case{22, false}}) {
    world.steps = {};
    world.steps[5] = c.at;
    world.track.time = 0x80000;
    frame(SECOND, SKIP);
    EXPECT_EQ(world.steps[5] == 26, c.skips) << c.at;
  }
  world.steps = {};
  world.steps[5] = 2;
  frame(SECOND, SKIP);
  run(SECOND);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(340));
  EXPECT_TRUE(has(1471));
  EXPECT_EQ(st(world).pose_given, 0);
}

// Every call of the first talk has its frame shown (the resume's calls are
// not the talk's own); the second talk's may be passed over.
TEST_F(Map4S04Scene, EachCallOfTheFirstTalkHasItsFrameShown) {
  EXPECT_EQ(frames_unlike(FIRST, [](bool resumed, std::int32_t) { return !resumed; }), "") << dump();
  for (const std::int32_t s : {1, 13, 14}) EXPECT_TRUE(visited(s)) << s;
  world.play_state = PlayState::EventCall;
  world.steps = {};
  EXPECT_EQ(frames_unlike(SECOND, [](bool, std::int32_t) { return false; }), "") << dump();
}

TEST_F(Map4S04Scene, OtherScriptsEndAtOnce) {
  frame(2);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

}  // namespace
}  // namespace game::maps::places::map4_s04
