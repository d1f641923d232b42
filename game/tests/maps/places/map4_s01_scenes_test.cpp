// The antique shop's scenes call by call: the talk with Vessa on a synthetic
// AQSH1 track (its double advance, its skip, its end after the loads), the
// cabinet (refusal, again, the push), the room and the suite alone on their
// tracks, the vision's light, cast and shown frames, and the resume by wait
// step.
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/places/map4_s01.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map4_s01 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

constexpr std::uint32_t TALK = 3, ROOM = 4, VISION = 5, CABINET = 6, SUITE = 7;

struct Map4S01Scene : ::testing::Test, game::testing::SceneRun {
  Map4S01Scene() : SceneRun(MODULE, {}) {
    world.events.running = 0;
    // The shop's messages reach past 100; 100 asks whether to push the cabinet.
    using game::testing::message;
    map().messages.assign(120, message("Text~E"));
    map().messages[100] = message("Push it?~S3");
    map().messages[101] = message("Yes~E");
    map().messages[102] = message("No~E");
    map().messages[103] = message("Again~E");
    // Vessa's animation rows: one play-once row standing on its end.
    map().anim_characters = {"vessa"};
    world.chars.map_anims.assign(1, {anim::playback::StatusRow{0, 4096, 0, 0, anim::playback::ONCE, 0, 0}});
    const auto data = root / "data";
    game::testing::write_track(data, "cutscenes/AQSH1", game::testing::track({"HERO", "VESSA", "LIGH", "L_IN"}, 200));
    game::testing::write_track(data, "cutscenes/AQRM", game::testing::track({"HERO"}, 120));
    game::testing::write_track(data, "cutscenes/SQSU", game::testing::track({"HERO"}, 250));
  }
  void tick(std::uint32_t script, input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(script, pressed);
  }
  // Calls with Enter every other call until the event ends.
  int finish(std::uint32_t script, int most = 8000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) tick(script, n % 2 ? ENTER : 0);
    // An end that waits for the loads finishes in the resume.
    for (int i = 0; i < 10 && world.track.waiting != 0; ++i) tick(script);
    return n;
  }
  // The first call and the resume calls until the scene's track is in.
  void ready(std::uint32_t script) {
    frame(script);
    for (int i = 0; i < 10 && world.track.waiting != 0; ++i) frame(script);
    ASSERT_EQ(world.track.waiting, 0u) << dump();
  }
  void at_step(std::int32_t s) {
    world.steps = {};
    world.steps[5] = s;
  }
};

// ---- the talk ----

TEST_F(Map4S01Scene, TheTalkWaitsForItsTrackThenStartsAndFadesInInTheResume) {
  world.track.time = 5;
  frame(TALK);
  EXPECT_EQ(asked.front(), "cutscenes/AQSH1");
  ASSERT_EQ(world.track.waiting, 1u);
  EXPECT_EQ(world.track.step, 0u);
  EXPECT_EQ(world.steps[5], 0);
  EXPECT_EQ(world.corve.x, 0);  // nothing placed before the track is in
  for (int i = 0; i < 10 && world.track.waiting != 0; ++i) frame(TALK);  // the resume
  EXPECT_EQ(world.track.waiting, 0u);
  ASSERT_TRUE(world.track.track);
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_EQ(world.track.time, 0);
  EXPECT_EQ(world.corve.control_state, 51);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_NE(trace.back().find("fade=7/0"), std::string::npos) << dump();
  EXPECT_EQ(world.environment.origin_on_bone, 0u);
  // The camera follows the track's camera from its first frame.
  EXPECT_EQ(world.camera.goal, (std::array{-200 * 16, -300 * 16, 160}));
}

TEST_F(Map4S01Scene, TheTalkRunsToItsEndWithVessaPlacedAndFreed) {
  // As the cabinet leaves it: the weapon put aside.
  world.held.weapon = -1;
  world.corve.put_aside_weapon = 2;
  world.save.set_story_flag(313);
  tick(TALK);
  tick(TALK);
  for (int i = 0; i < 80 && world.steps[5] < 9; ++i) tick(TALK, i % 2 ? ENTER : 0);
  ASSERT_GE(world.steps[5], 9) << dump();
  ASSERT_FALSE(world.chars.slots.empty());
  EXPECT_EQ(world.chars.slots[0].kind, 26);
  EXPECT_EQ(st(world).track_vessa, 1);
  EXPECT_TRUE(played(1309));
  EXPECT_TRUE(played(1310));
  // Vessa stands where the track's "VESSA" is.
  tick(TALK);
  const auto at = world.track.time;
  EXPECT_EQ(world.chars.slots[0].position[2], 50 * 16);
  EXPECT_EQ(world.chars.slots[0].position[0], (100 + 4 * (at >> 12)) * 16 + ((4 * (at & 0xFFF)) >> 12) * 16);
  bool cube_seen = false;
  for (int n = 0; n < 8000 && world.play_state == PlayState::EventCall; ++n) {
    tick(TALK, n % 2 ? ENTER : 0);
    if (st(world).cube_choice == 1) cube_seen = true;
  }
  EXPECT_EQ(world.track.waiting, 1u);
  finish(TALK);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  // The end asks for the loads; drained at once here, the rest follows.
  EXPECT_TRUE(cube_seen);
  for (const std::int32_t s : {13, 20, 27, 35, 40, 41, 42}) EXPECT_TRUE(visited(s)) << s;
  EXPECT_TRUE(has(303));
  EXPECT_TRUE(has(311));
  EXPECT_FALSE(has(313));
  EXPECT_EQ(st(world).cube_choice, 0u);
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_EQ(world.track.time, -1);
  EXPECT_EQ(world.track.waiting, 0u);
  EXPECT_EQ(world.events.border_status, 0);
  EXPECT_EQ(world.environment.origin_on_bone, 1u);
  EXPECT_EQ(world.environment.offset, (std::array{-327, -1146, 491}));
  EXPECT_EQ(world.environment.spot_gain, 4096);
  EXPECT_EQ(world.held.weapon, 2);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_TRUE(last_call_asked(19));  // the end stops the voice
}

TEST_F(Map4S01Scene, AnsweringStepThirteensMessageAsTheTrackEndsPassesOverStepFourteen) {
  ready(TALK);
  at_step(13);
  world.track.time = 0x38000 - 16 * 136 + 1;  // this call's growth passes the end
  world.environment.spot_gain = 4096;
  // Message 18 closed in the previous tick: it counts as answered again.
  world.track.closed_set = true;
  world.track.closed_message = 18;
  world.track.closed_tick = world.clock.ticks;
  tick(TALK);
  EXPECT_EQ(world.steps[5], 15);
  EXPECT_EQ(world.track.time, 0x38000);  // not step 14's 0x39000
  EXPECT_EQ(world.environment.spot_gain, 4096);  // nor its 2867
  // Step 15 says 18 too: answered a tick ago, it moves on at once.
  tick(TALK);
  EXPECT_EQ(world.steps[5], 16);
}

TEST_F(Map4S01Scene, ASkipOfTheTalkFadesThenEndsAsAFullRunDoes) {
  world.held.weapon = -1;
  world.corve.put_aside_weapon = 3;
  for (int i = 0; i < 10 && world.steps[5] < 3; ++i) tick(TALK);
  ASSERT_EQ(world.steps[5], 3);
  tick(TALK, SKIP);
  EXPECT_EQ(world.steps[5], 43);
  EXPECT_EQ(world.steps[7], 1);
  EXPECT_NE(trace.back().find("fade=3/0"), std::string::npos);
  finish(TALK);
  EXPECT_TRUE(visited(44));
  EXPECT_TRUE(has(303));
  EXPECT_FALSE(has(311));  // skipped over with step 12
  EXPECT_EQ(world.held.weapon, 3);
  EXPECT_EQ(world.track.time, -1);
}

// ---- the cabinet ----

TEST_F(Map4S01Scene, RefusingTheCabinetEndsTheSceneAndAgainAsksAgain) {
  world.corve.speed = 0;
  frame(CABINET);
  ASSERT_EQ(world.steps[5], 2);
  frame(CABINET);
  answer(CABINET, 3);
  EXPECT_EQ(world.steps[5], 0);
  frame(CABINET);
  frame(CABINET);
  answer(CABINET, 2);
  EXPECT_EQ(world.steps[5], -1);
  frame(CABINET);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.corve.scripted, 0);
  EXPECT_FALSE(has(302));
  EXPECT_EQ(st(world).cabinet_z, 257010);
}

TEST_F(Map4S01Scene, ThePushTakesTheCabinetTo260839WithTheExcessOffThePlayer) {
  world.corve.speed = 0;
  world.held.weapon = 1;
  frame(CABINET);
  frame(CABINET);
  answer(CABINET, 1);
  ASSERT_EQ(world.steps[5], 3);
  for (int i = 0; i < 100 && world.steps[5] < 6; ++i) tick(CABINET);
  ASSERT_EQ(world.steps[5], 6);
  EXPECT_TRUE(has(302));
  EXPECT_EQ(world.corve.z, 253542);
  EXPECT_EQ(world.corve.control_state, 105);
  EXPECT_EQ(world.held.held, 160);
  EXPECT_EQ(world.held.weapon, -1);
  EXPECT_TRUE(played(1538));
  EXPECT_EQ(world.camera.goal, (std::array{734617, -6144, 249896}));
  // A whole second of delta moves both 901 units.
  step_time = 4096;
  tick(CABINET);
  EXPECT_EQ(st(world).cabinet_z, 257010 + 901);
  EXPECT_EQ(world.corve.z, 253542 + 901);
  EXPECT_EQ(st(world).cabinet_level, 4096);
  for (int i = 0; i < 3; ++i) tick(CABINET);
  EXPECT_EQ(st(world).cabinet_z, 257010 + 4 * 901);
  tick(CABINET);  // 901 more would pass 260839 by 775
  EXPECT_EQ(st(world).cabinet_z, 260839);
  EXPECT_EQ(world.corve.z, 253542 + 3829);
  EXPECT_EQ(world.steps[5], 7);
  step_time = 136;
  finish(CABINET, 50);
  // The screen stays black with the player held for the next scene.
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.corve.scripted, 1);
  EXPECT_EQ(world.steps[5], 0);
}

TEST_F(Map4S01Scene, TheScrapeRisesByTwiceTheStepsTimeWhilePushedAndFallsAfter) {
  struct Case {
    std::int32_t step, before, after;
  };
  // 68 a step: up by 136 in step 6, at most 4096; down by 136 in step 7, not below 0.
  const Case cases[] = {{6, 0, 136},    {6, 3959, 4095}, {6, 3960, 4096}, {6, 3961, 4096}, {6, 4096, 4096},
                        {7, 4096, 3960}, {7, 137, 1},    {7, 136, 0},     {7, 135, 0}};
  for (const Case& c : cases) {
    at_step(c.step);
    world.play_state = PlayState::EventCall;
    world.clock.delta_time = 68;
    world.fade.status = 0;
    st(world).cabinet_z = 257010;
    st(world).cabinet_level = c.before;
    pad(0);
    event(world, io, CABINET);
    EXPECT_EQ(st(world).cabinet_level, c.after) << c.step << " " << c.before;
  }
}

TEST_F(Map4S01Scene, TheCabinetStopsOncePast260839) {
  struct Case {
    std::int32_t z_after;  // where the push would take it
    std::int32_t z, step;
  };
  // A whole second pushes 901: it stops once past 260839, the rest off the player.
  const Case cases[] = {{260838, 260838, 6}, {260839, 260839, 6}, {260840, 260839, 7}, {261000, 260839, 7}};
  for (const Case& c : cases) {
    at_step(6);
    world.play_state = PlayState::EventCall;
    world.clock.delta_time = 4096;
    st(world).cabinet_z = c.z_after - 901;
    world.corve.z = 1000;
    pad(0);
    event(world, io, CABINET);
    EXPECT_EQ(st(world).cabinet_z, c.z) << c.z_after;
    EXPECT_EQ(world.corve.z, 1000 + 901 - (c.z_after - c.z)) << c.z_after;
    EXPECT_EQ(world.steps[5], c.step) << c.z_after;
  }
}

// ---- the room and the suite ----

TEST_F(Map4S01Scene, TheRoomPlaysAloneOnItsTrackAndEndsWithTheCameraBack) {
  world.held.weapon = 2;
  frame(ROOM);
  EXPECT_EQ(asked.front(), "cutscenes/AQRM");
  EXPECT_EQ(world.track.step, 2u);
  ready(ROOM);  // the resume: black at once, the player alone on the track
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_EQ(world.corve.control_state, 121);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_EQ(world.map.light_on & 1, 1);
  tick(ROOM);
  // The fade in is asked without the mark: the track's first stretch runs at once.
  EXPECT_EQ(world.steps[5], 3);
  EXPECT_EQ(world.steps[7], 0);
  EXPECT_EQ(world.track.time, 10 * 136);
  finish(ROOM);
  EXPECT_TRUE(has(305));
  for (const std::int32_t s : {4, 5, 6, 9, 10}) EXPECT_TRUE(visited(s)) << s;
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.held.weapon, 2);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.track.time, -1);
  EXPECT_TRUE(last_call_asked(19));  // the end stops the voice
  EXPECT_EQ(world.corve.control_state, 0);  // given back without the held pose
}

TEST_F(Map4S01Scene, ASkipOfTheSuiteKeepsTheStepFieldsAndGoesOnToBlack) {
  frame(SUITE);
  EXPECT_EQ(asked.front(), "cutscenes/SQSU");
  ready(SUITE);
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_EQ(world.fade.speed, 2048);
  EXPECT_EQ(world.environment.offset, (std::array{80281, 8192, 253952}));
  tick(SUITE);
  ASSERT_EQ(world.steps[5], 2);
  // A fade already under way with its mark set: the skip waits for black.
  world.steps[7] = 1;
  world.steps[9] = 77;
  quick_fades = false;
  world.fade.status = fade::GOING_OUT;
  tick(SUITE, SKIP);
  EXPECT_EQ(world.steps[5], 14);
  EXPECT_EQ(world.steps[9], 77);
  EXPECT_EQ(world.fade.status, fade::GOING_OUT);
  EXPECT_EQ(world.track.time, 0x81000);
  EXPECT_TRUE(last_call_asked(19));
  world.fade.status = fade::HELD;
  tick(SUITE);
  EXPECT_EQ(world.steps[5], 15);
  EXPECT_EQ(world.track.time, 0x81000 + ((136 * 15564) >> 12));
  tick(SUITE);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(309));
  EXPECT_EQ(world.environment.origin_on_bone, 1u);
  EXPECT_EQ(world.map.light_on & 1, 1);
  EXPECT_EQ(world.track.time, -1);
}

TEST_F(Map4S01Scene, TheSuiteRunsWholeAndItsLastStretchStopsAt0xe4000) {
  finish(SUITE);
  EXPECT_TRUE(has(309));
  for (const std::int32_t s : {2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13}) EXPECT_TRUE(visited(s)) << s;
  EXPECT_FALSE(visited(14));
  at_step(12);
  world.play_state = PlayState::EventCall;
  world.track.time = 0xe4000 - 10;
  quick_fades = false;
  world.fade.status = fade::IDLE;
  tick(SUITE);
  EXPECT_EQ(world.track.time, 0xe4000);
}

// ---- the vision ----

TEST_F(Map4S01Scene, TheVisionsFirstCallSaysItsFirstMessageAndRaisesTheLightOnce) {
  frame(VISION);
  EXPECT_EQ(world.steps[5], 2);
  EXPECT_EQ(st(world).light_value, 12 * 136);
  EXPECT_EQ(st(world).vision_sound, 1);
  EXPECT_EQ(st(world).vision_mark, 1);
  EXPECT_TRUE(has(312));
  EXPECT_EQ(world.effects.fire.name, "shop");
  EXPECT_TRUE(played(1540));
  EXPECT_EQ(world.corve.control_state, 142);
  EXPECT_EQ(world.track.time, 0x60000 + 5 * 136);
  EXPECT_EQ(world.environment.range_to, 409600);
  EXPECT_EQ(light_value(world), 12 * 136);
}

TEST_F(Map4S01Scene, TheVisionsLightReaches409600AfterAbout8Point3SecondsOfStepSeven) {
  frame(VISION);
  at_step(7);
  st(world).light_value = 0;
  step_time = 137;  // 30 steps a second
  int calls = 0;
  for (; calls < 400 && world.steps[5] == 7; ++calls) tick(VISION);
  EXPECT_EQ(calls, 250);  // 249 x 1644 = 409356 falls short
  EXPECT_NEAR(calls / 30.0, 8.3, 0.05);
  EXPECT_EQ(world.track.time, 0x8b000);
}

TEST_F(Map4S01Scene, TheVisionPlacesVessaFromStepTenAndTheLightFromStepTwentyOne) {
  frame(VISION);
  tick(VISION);
  world.track.track = game::testing::track({"HERO", "VESSA", "LIGH", "L_IN"}, 400);
  world.chars.slots.resize(1);
  world.chars.slots[0].kind = 26;
  struct Case {
    std::int32_t step;
    bool vessa, light;
  };
  for (const Case c : {Case{9, false, false}, Case{10, true, false}, Case{20, true, false}, Case{21, true, true}}) {
    world.chars.slots[0].position = {1, 1, 1};
    world.environment.offset = {2, 2, 2};
    world.track.time = 0x100;
    world.steps[5] = c.step;
    vision_tail(world, io);
    EXPECT_EQ(world.chars.slots[0].position != (std::array{1, 1, 1}), c.vessa) << c.step;
    EXPECT_EQ(world.environment.offset != (std::array{2, 2, 2}), c.light) << c.step;
  }
}

TEST_F(Map4S01Scene, ASkipInTheVisionLeavesTheFireInItsSlotsUntilTheEnd) {
  world.effects.slots.assign(300, effects::EffectSlot{effects::Free{}});
  frame(VISION);
  EXPECT_EQ(world.effects.fire.bits, 250);
  world.effects.slots[5] = effects::FireBit{};
  tick(VISION, SKIP);
  EXPECT_EQ(world.steps[5], 30);
  EXPECT_TRUE(std::holds_alternative<effects::FireBit>(world.effects.slots[5]));
  tick(VISION);
  EXPECT_EQ(world.steps[5], 31);
  tick(VISION);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(306));
  EXPECT_TRUE(std::holds_alternative<effects::Free>(world.effects.slots[5]));
  EXPECT_EQ(world.corve.shown, 1);
  EXPECT_EQ(world.track.time, -1);
}

TEST_F(Map4S01Scene, TheVisionsSaysTakeItsOwnFourVoicesThenSoundZero) {
  frame(VISION);
  EXPECT_TRUE(played(4248));
  EXPECT_EQ(st(world).vision_voice, 1);
  EXPECT_EQ(world.track.voice, 0);  // the talk's counter is not the vision's
  st(world).vision_voice = 3;
  at_step(14);
  tick(VISION);
  EXPECT_TRUE(played(4246));
  at_step(17);
  tick(VISION);
  EXPECT_EQ(sounds.back(), 0);
  EXPECT_EQ(st(world).vision_voice, 5);
}

TEST_F(Map4S01Scene, TheVisionRunsWholeAndVessaStaysAfterIt) {
  world.held.weapon = 4;
  finish(VISION);
  EXPECT_TRUE(has(306));
  for (const std::int32_t s : {7, 9, 10, 11, 12, 14, 17, 19, 21, 22, 23, 25, 27, 28, 29}) {
    EXPECT_TRUE(visited(s)) << s;
  }
  ASSERT_FALSE(world.chars.slots.empty());
  EXPECT_EQ(world.chars.slots[0].kind, 26);
  EXPECT_EQ(st(world).vision_sound, 0);
  EXPECT_GE(st(world).light_value, 409600);
  EXPECT_EQ(world.held.weapon, 4);
  EXPECT_EQ(world.corve.shown, 1);
}

// From its first call to step 8 each frame of the vision is shown; from
// step 9, where the fire goes out, they may be passed over.
TEST_F(Map4S01Scene, TheVisionsFramesAreShownUpToStepNine) {
  EXPECT_EQ(frames_unlike(VISION, [](bool, std::int32_t s) { return s >= 0 && s <= 8; }), "") << dump();
  EXPECT_TRUE(has(306));
  for (const std::int32_t s : {8, 9, 29}) EXPECT_TRUE(visited(s)) << s;
}

// ---- the resume ----

TEST_F(Map4S01Scene, TheResumeContinuesEachSceneByItsWaitStep) {
  struct Case {
    std::uint32_t wait_step;
    std::int32_t step_before, step_after;
  };
  const Case cases[] = {{0, 0, 1}, {1, 0, 0}, {2, 0, 1}, {3, 0, 0}, {4, 0, 1}, {5, 11, 12}, {6, 22, 23}, {7, 3, 3}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    world.track.waiting = 1;
    world.track.step = c.wait_step;
    world.track.time = -1;
    at_step(c.step_before);
    world.clock.delta_time_uncapped = 136;
    bool resumed = false;
    for (int i = 0; i < 5 && !resumed; ++i) resumed = resume(world, io);
    EXPECT_TRUE(resumed) << c.wait_step;
    EXPECT_EQ(world.track.waiting, 0u) << c.wait_step;
    EXPECT_EQ(world.steps[5], c.step_after) << c.wait_step;
    EXPECT_EQ(has(303), c.wait_step == 1) << c.wait_step;
  }
  // Past 1228 of real time the vision's second wait moves on twice.
  world.track.waiting = 1;
  world.track.step = 6;
  at_step(22);
  world.clock.delta_time_uncapped = 1229;
  for (int i = 0; i < 5 && world.track.waiting != 0; ++i) resume(world, io);
  EXPECT_EQ(world.steps[5], 24);
  // Not waiting: nothing changes.
  at_step(9);
  EXPECT_FALSE(resume(world, io));
  EXPECT_EQ(world.steps[5], 9);
}

TEST_F(Map4S01Scene, TheSuitesLastStretchRunsInSteps8To12And14) {
  frame(SUITE);
  ready(SUITE);
  for (const std::int32_t at : {8, 12, 13, 14}) {
    at_step(at);
    world.play_state = PlayState::EventCall;
    world.track.time = 0x90000;
    world.clock.delta_time = 68;
    pad(0);
    event(world, io, SUITE);
    const bool runs = (at >= 8 && at <= 12) || at == 14;
    EXPECT_EQ(world.track.time, runs ? 0x90000 + ((68 * 15564) >> 12) : 0x90000) << at;
  }
}

TEST_F(Map4S01Scene, TheVisionSkipsOnlyFromStep2To28) {
  for (const std::int32_t at : {1, 2, 28, 29}) {
    at_step(at);
    world.play_state = PlayState::EventCall;
    world.fade.status = 0;
    pad(SKIP);
    event(world, io, VISION);
    EXPECT_EQ(world.steps[5] >= 30, at >= 2 && at <= 28) << at;
  }
}

// The shop's timed waits: the talk's steps 5 and 7 move on once their timer
// has reached 2049 and 4097, every other wait once it has passed its time
// (the talk's 20, 24 and 32, the cabinet's stand-still and borders, the
// suite's 3, 9 and 11, the vision's 12, 23 and 27, and 22 that opens 23).
TEST_F(Map4S01Scene, TheShopsWaitsMoveOnAtTheirTimes) {
  const Wait waits[] = {{TALK, 5, 2049, true},    {TALK, 7, 4097, true},    {TALK, 20, 6144, false},
                        {TALK, 24, 6144, false},  {TALK, 32, 3276, false},  {CABINET, 1, 4096, false},
                        {CABINET, 4, 6144, false}, {SUITE, 3, 6144, false}, {SUITE, 9, 6144, false},
                        {SUITE, 11, 2457, false}, {VISION, 12, 4096, false}, {VISION, 23, 1228, false},
                        {VISION, 27, 5734, false}};
  world.corve.speed = 100;  // the cabinet's first wait ends early for a player standing still
  for (const Wait& w : waits) EXPECT_EQ(wait_misses(w), "");
  // The vision's step 22 opens the wait of step 23 with its own call's time:
  // past 1228 that call moves on twice.
  for (const std::int32_t d : {-1, 0, 1}) {
    world.play_state = PlayState::EventCall;
    at_step(22);
    rate(1228 + d);
    for (int i = 0; i < 5 && world.steps[5] == 22; ++i) frame(VISION);
    EXPECT_EQ(world.steps[5], d > 0 ? 24 : 23) << "script 5 step 22 at " << 1228 + d;
  }
}

}  // namespace
}  // namespace game::maps::places::map4_s01
