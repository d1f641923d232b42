// The garage's scenes call by call: the messages, the item 116 scene, the
// still picture, the garage scene on a synthetic GARAGE1 (its whole way,
// the message its end picks by three flags, its skip window and the wait
// after a skip, a refused spawn) and the heavy object pushed (each answer,
// its end and its scrape).
#include <algorithm>

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/map5_s03.hpp"
#include "game/tests/maps/places/scenes.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map5_s03 {
namespace {

using game::testing::ENTER;
using game::testing::SKIP;

// Script numbers, passed as the first argument of frame, run, tick and run_out. Scripts 0, 2, 3, 6
// and 9 are passed as plain literals below.
constexpr std::uint32_t TURNED = 4, PICTURE = 5, GARAGE = 8, PUSH = 10;

struct Map5S03Scene : ::testing::Test, game::testing::SceneRun {
  Map5S03Scene() : SceneRun(MODULE, {66}) {
    world.events.running = 0;
    world.chars.limit = 5;  // as a map entry leaves it
    world.sound.links.loads = &loads;  // the song change waits for the map's chunks
    // The Drossler's table: a play-once row that stands on its end at once.
    map().anim_characters = {"drossler"};
    world.chars.map_anims.assign(1, {anim::playback::StatusRow{0, 4096, 0, 0, anim::playback::ONCE, 0, 0}});
    game::testing::write_track(root / "data", "cutscenes/GARAGE1", game::testing::track({"HERO", "DRO"}, 500));
  }
  // Steps the clock by one before the call. Tests that call frame directly do not take this extra
  // step.
  void tick(std::uint32_t script, input::Buttons pressed = 0) {
    ++world.clock.ticks;
    frame(script, pressed);
  }
  // Presses ENTER on odd calls and nothing on even ones, so a press is followed by a release and
  // the next one counts as new. A scene that never ends makes this return `most`, so callers must
  // check the play state afterwards, as scene_over does.
  int run_out(std::uint32_t script, int most = 8000) {
    int n = 0;
    for (; n < most && world.play_state == PlayState::EventCall; ++n) tick(script, n % 2 ? ENTER : 0);
    return n;
  }
  // The Drossler is recognised by character kind 38, wherever it stands in the list, so the test
  // does not depend on the slot it was given.
  bool drossler_in() const {
    for (const auto& c : world.chars.slots) {
      if (c.kind == 38) return true;
    }
    return false;
  }
  // What every end of the garage scene leaves, skipped or not.
  void scene_over() {
    // ASSERT leaves this helper but not the test that called it, so a failure here does not stop a
    // calling loop.
    ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
    EXPECT_TRUE(has(391));
    EXPECT_FALSE(drossler_in());
    EXPECT_EQ(st(world).track_time, -1);
    // Weapon 3 is what the callers put in the hand before the scene starts. A test that uses this
    // helper must set it first, or the check compares against something the scene never saved.
    EXPECT_EQ(world.held.weapon, 3);
    EXPECT_EQ(world.held.hidden, 0);
    EXPECT_EQ(world.events.border_status, 22);
    EXPECT_EQ(world.environment.origin_on_bone, 1);
    EXPECT_EQ(world.environment.offset, (std::array<std::int32_t, 3>{-327, -1146, 491}));
    // The mask keeps the low five bits: 0x1C means bits 2 to 4 set and bits 0 and 1 clear. Higher
    // bits are left unchecked.
    EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
    EXPECT_EQ(sounds.back(), 19);
  }
};

TEST_F(Map5S03Scene, TheMessagesAndTheLockedDoor) {
  run(2);
  EXPECT_EQ(sounds.front(), 1342);
  // The first run ended in Gameplay with its steps and sounds left behind. All three are put back,
  // so that sounds.front() below belongs to script 0 and not to script 2.
  world.play_state = PlayState::EventCall;
  world.steps = {};
  sounds.clear();
  run(0);
  EXPECT_EQ(sounds.front(), 1334);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

// Point 40 gives one of item 33, the fallback. Point 38 is in the list and gives its own item
// together with flag 717.
TEST_F(Map5S03Scene, APointOutsideTheListTakesTheFallbackPickup) {
  world.events.point = 40;
  run(3);
  EXPECT_EQ(held(33), 1);
  world.play_state = PlayState::EventCall;
  world.steps = {};
  world.events.point = 38;
  run(3);
  EXPECT_GE(held(194), 6);  // rounds for the shotgun
  EXPECT_TRUE(has(717));
}

TEST_F(Map5S03Scene, TheHiddenItemBecomesItem116) {
  items::inventory::add_to(world, 115, 1);
  // Checks the starting state: without item 115 in the inventory, the later check that it is gone
  // would pass for nothing.
  ASSERT_EQ(held(115), 1);
  run(TURNED);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_EQ(held(115), 0);
  EXPECT_EQ(held(116), 1);
  EXPECT_TRUE(has(390));
  EXPECT_EQ(count(1598), 1u);
  EXPECT_EQ(count(1307), 1u);
  EXPECT_EQ(world.corve.x, 424509);
  EXPECT_EQ(world.corve.angles[1], 580);
  EXPECT_EQ(world.events.item_view.item, 116);
  EXPECT_EQ(world.events.border_status, 22);
  for (const std::int32_t s : {3, 6, 7}) EXPECT_TRUE(visited(s)) << s;
}

TEST_F(Map5S03Scene, TheStillPictureIsAskedAtOnceAndShownWithItsMessage) {
  frame(PICTURE);
  ASSERT_FALSE(asked.empty());
  // Looked at after a single call, before run plays the script out, which pins the request to the
  // first call.
  EXPECT_EQ(world.events.picture.requested, 1);
  run(PICTURE);
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  for (const std::int32_t s : {2, 3, 6, 9}) EXPECT_TRUE(visited(s)) << s;
}

TEST_F(Map5S03Scene, ThePicturesOfScripts6And9SetTheirFlagsFromTheFirstCall) {
  frame(6);
  EXPECT_TRUE(has(398));
  // 393 still being unset after script 6 shows that it is script 9 that sets it.
  EXPECT_FALSE(has(393));
  frame(9);
  EXPECT_TRUE(has(393));
}

TEST_F(Map5S03Scene, TheGarageSceneRunsItsWholeWay) {
  world.held.weapon = 3;
  // Flag 204 lets the scene pass through step 7, which is among the steps checked below. The next
  // test leaves it unset.
  world.save.set_story_flag(204);
  frame(GARAGE);
  EXPECT_TRUE(std::find(asked.begin(), asked.end(), "cutscenes/GARAGE1") != asked.end()) << dump();
  EXPECT_EQ(st(world).picture_asked, 1);
  // The vial's picture is disc file 1800, not its neighbours.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), world.data->record_name(1800)), 1) << dump();
  // The neighbouring records catch an index that is off by one in either direction.
  for (const std::uint32_t other : {1799u, 1801u}) {
    EXPECT_EQ(std::count(asked.begin(), asked.end(), world.data->record_name(other)), 0) << other;
  }
  EXPECT_EQ(world.held.held, 166);
  EXPECT_EQ(world.held.hidden, 1);
  bool flag_395_at_20 = false, drossler_at_16 = false;
  int n = 0;
  // The same loop as run_out, written out because the flag and the character must be sampled in
  // the middle of the scene. Each sample is overwritten on every call spent at its step, so it
  // keeps the value of the last one.
  for (; n < 8000 && world.play_state == PlayState::EventCall; ++n) {
    tick(GARAGE, n % 2 ? ENTER : 0);
    if (world.steps[5] == 20) flag_395_at_20 = has(395);
    if (world.steps[5] == 16) drossler_at_16 = drossler_in();
  }
  EXPECT_TRUE(flag_395_at_20);
  EXPECT_TRUE(drossler_at_16);
  // Set at step 20 and gone by the end: together with the sample above, this proves that the flag
  // was raised and then cleared.
  EXPECT_FALSE(has(395));
  EXPECT_EQ(world.sound.requests.song_in_place, 34);
  for (const std::int32_t s : {1, 6, 7, 8, 10, 12, 14, 15, 16, 18, 20, 21, 22, 24, 26, 28, 30}) {
    EXPECT_TRUE(visited(s)) << s << dump();
  }
  // Step 32 is where a skip leads, so a scene played through must not touch it.
  EXPECT_FALSE(visited(32));
  EXPECT_EQ(count(1597), 1u);
  EXPECT_EQ(count(1596), 1u);
  EXPECT_EQ(count(1595), 2u);
  scene_over();
}

TEST_F(Map5S03Scene, WithoutFlag204TheSecondPictureMessageIsLeftOut) {
  world.held.weapon = 3;
  run_out(GARAGE);
  EXPECT_FALSE(visited(7));
  EXPECT_TRUE(visited(8));
}

TEST_F(Map5S03Scene, Message38NeedsTheThreeFlagsTogether) {
  struct Case {
    std::vector<std::int32_t> flags;
    std::int32_t message;
  };
  // All three flags give 38; every pair and the empty set give 44. The pairs matter, since a test
  // of just one or two of the flags would pass with fewer cases.
  const Case cases[] = {{{396, 397, 398}, 38}, {{396, 397}, 44}, {{396, 398}, 44}, {{397, 398}, 44}, {{}, 44}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.steps = {};
    // Starts right at the step that picks the message. The events are cleared as well, so the
    // number asked for comes from this call and not from the case before.
    world.steps[5] = 28;
    world.events = {};
    map().messages[38] = game::testing::message("Thirty-eight~E");
    map().messages[44] = game::testing::message("Forty-four~E");
    frame(GARAGE);
    EXPECT_EQ(world.events.message.asked, c.message) << c.flags.size();
  }
}

TEST_F(Map5S03Scene, TheSkipWindowIsSteps14To28) {
  struct Case {
    std::int32_t at;
    bool skips;
  };
  // Both edges are tried from either side: 13 and 29 must ignore the button, 14 and 28 must obey
  // it. Steps 13 and 29 may still move on by themselves, so the check is for step 32 and not for
  // an unchanged step.
  for (const Case c : {Case{13, false}, Case{14, true}, Case{20, true}, Case{28, true}, Case{29, false}}) {
    world.steps = {};
    world.steps[5] = c.at;
    world.fade.status = fade::IDLE;
    st(world).track_time = 0x20000;
    frame(GARAGE, SKIP);
    EXPECT_EQ(world.steps[5] == 32, c.skips) << c.at << dump();
  }
}

TEST_F(Map5S03Scene, ASkipEndsTheSceneWithFlag391AndNoCharacterLeft) {
  // The three places differ in what is still standing: at 14 and 21 the Drossler is in and flag
  // 395 is set, at 28 both are already gone. The skip has to reach the same end from all of them.
  for (const std::int32_t at : {14, 21, 28}) {
    // The last run's voice line and sound tasks done, as the sound side does.
    auto& r = world.sound.requests;
    r.line_in_effect = 0;
    r.task_pending = false;
    r.line_requested = false;
    r.seek_step = 0;
    r.head_kind = 0;
    world.held.weapon = 3;
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.save.story_flags.clear();
    world.chars.slots.clear();
    sounds.clear();
    steps_seen.clear();
    // The scene up to the step, then the skip.
    for (int n = 0; n < 8000 && world.steps[5] != at; ++n) {
      tick(GARAGE, n % 2 ? ENTER : 0);
    }
    // The loop above also stops after 8000 calls, so this tells a step reached from a limit
    // reached.
    ASSERT_EQ(world.steps[5], at) << dump();
    EXPECT_EQ(drossler_in(), at < 28) << at;  // step 27 took it out
    tick(GARAGE, SKIP);
    ASSERT_EQ(world.steps[5], 32) << at;
    run_out(GARAGE);
    EXPECT_TRUE(visited(33) && visited(34)) << at << dump();
    EXPECT_EQ(has(395), at < 28) << at;  // a skip does not clear it; step 27 does
    scene_over();
  }
}

TEST_F(Map5S03Scene, TheSkipsWaitTakesTheTrackToItsTail) {
  world.held.weapon = 3;
  for (int n = 0; n < 8000 && world.steps[5] != 16; ++n) tick(GARAGE, n % 2 ? ENTER : 0);
  tick(GARAGE, SKIP);
  ASSERT_EQ(world.steps[5], 32);
  // Sets the fade's status by hand, so that the next call goes on from step 32 to 33.
  world.fade.status = 5;
  tick(GARAGE);
  ASSERT_EQ(world.steps[5], 33);
  // The loads take a few calls to be seen done: until then the place
  // waits, and the step stays.
  tick(GARAGE);
  EXPECT_EQ(world.track.waiting, 1u);
  EXPECT_EQ(world.track.step, 1u);
  EXPECT_EQ(world.steps[5], 33);
  EXPECT_FALSE(drossler_in());
  int calls = 0;
  for (; calls < 10 && world.track.waiting == 1; ++calls) {
    tick(GARAGE);
    // Checked only while the wait is still on, because the call that ends it also moves the step
    // to 34.
    if (world.track.waiting == 1) { EXPECT_EQ(world.steps[5], 33); }
  }
  EXPECT_LT(calls, 10);
  EXPECT_EQ(world.steps[5], 34);
  EXPECT_EQ(st(world).track_time, 0x7A000);
  EXPECT_FALSE(drossler_in());
  EXPECT_EQ(world.held.weapon, 3);
  tick(GARAGE);
  scene_over();
}

TEST_F(Map5S03Scene, TheResumeEndsTheWaitWithTheTracksTail) {
  EXPECT_FALSE(resume(world, io));  // no wait
  world.steps[5] = 33;
  world.steps[9] = 77;
  world.track.waiting = 1;
  world.track.step = 5;  // not looked at
  st(world).track_time = 0x20000;
  // 0x8F has 0x0F in its low five bits, so the 0x1C expected at the end can come only from resume:
  // bits 0 and 1 cleared, bit 4 set.
  world.camera.flags = 0x8F;
  int calls = 0;
  // A resume that returns false must leave the step and the waiting mark untouched, ready for the
  // next call. The limit of ten keeps a wait that never ends from hanging the test.
  while (calls < 10 && !resume(world, io)) {
    ++calls;
    EXPECT_EQ(world.steps[5], 33);
    EXPECT_EQ(world.track.waiting, 1u);
  }
  EXPECT_LT(calls, 10);
  EXPECT_EQ(world.track.waiting, 0u);
  EXPECT_EQ(world.steps[5], 34);
  EXPECT_EQ(world.steps[9], 0);
  EXPECT_EQ(st(world).track_time, 0x7A000);
  EXPECT_EQ(world.fade.status, 7);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
}

TEST_F(Map5S03Scene, ARefusedSpawnHoldsTheSceneUntilASkip) {
  world.held.weapon = 3;
  for (int n = 0; n < 8000 && world.steps[5] != 13; ++n) {
    tick(GARAGE, n % 2 ? ENTER : 0);
  }
  ASSERT_EQ(world.steps[5], 13);
  tick(GARAGE);
  // The list left empty, as a refused spawn leaves it: the wait of step 15
  // for the first character's animation never ends.
  world.chars.slots.clear();
  for (int n = 0; n < 400 && world.steps[5] != 15; ++n) tick(GARAGE);
  ASSERT_EQ(world.steps[5], 15);
  // ENTER presses alone must not get past the missing character, however many calls go by; the
  // skip below is the way out.
  for (int n = 0; n < 200; ++n) tick(GARAGE, n % 2 ? ENTER : 0);
  EXPECT_EQ(world.steps[5], 15);
  tick(GARAGE, SKIP);
  EXPECT_EQ(world.steps[5], 32);
  run_out(GARAGE);
  scene_over();
}

TEST_F(Map5S03Scene, ThePushMovesThePlayerWithTheObjectAndItsScrapeRisesAndFalls) {
  world.corve.speed = 0;
  std::int32_t highest_scrape = 0;
  std::size_t scrapes = 0;
  int n = 0;
  for (; n < 3000 && world.play_state == PlayState::EventCall; ++n) {
    const auto before = world.sound.requests.recorded_effects.size();
    tick(PUSH, n % 2 ? ENTER : 0);
    // The scrape level falls back again, so its peak has to be caught call by call.
    highest_scrape = std::max<std::int32_t>(highest_scrape, st(world).scrape_level);
    EXPECT_LE(st(world).pushed_z, 247562);
    scrapes += world.sound.requests.recorded_effects.size() > before ? 1 : 0;
  }
  ASSERT_EQ(world.play_state, PlayState::Gameplay) << dump();
  EXPECT_TRUE(has(389));
  EXPECT_GT(st(world).pushed_z, 247193);
  // The first call's first push came before the player was placed.
  const std::int32_t d = (136 * 573) >> 12;
  // d is 136 * 573 = 77928, shifted right by 12, which is 19. The player has travelled from 243712
  // as far as the object from 246033, less that one push of 19.
  EXPECT_EQ(world.corve.z - 243712, st(world).pushed_z - 246033 - d);
  EXPECT_GT(highest_scrape, 0);
  EXPECT_EQ(count(1520), 1u);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  for (const std::int32_t s : {5, 6}) EXPECT_TRUE(visited(s)) << s;
}

TEST_F(Map5S03Scene, ThePushsSoundPastTheTableIsToldAtItsEnd) {
  world.steps[5] = 7;  // the end
  ::testing::internal::CaptureStderr();
  frame(PUSH);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("[sound] sound 1520 is past the game's sound effect table"), std::string::npos) << said;
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(has(389));
}

TEST_F(Map5S03Scene, TheObjectNeverPassesItsEndThePlayerMovedBackByTheExcess) {
  world.steps[5] = 6;
  // Two short of the end at 247562. A push of 19 would reach 247579, which is 17 too far, so the
  // player gets 1000 + 19 - 17 = 1002.
  st(world).pushed_z = 247560;
  st(world).scrape_level = 100;
  world.corve.z = 1000;
  // With quick fades the fade out would be over at once and the step could leave 6 before it is
  // checked.
  quick_fades = false;
  tick(PUSH);
  const std::int32_t d = (136 * 573) >> 12;
  EXPECT_EQ(st(world).pushed_z, 247562);
  EXPECT_EQ(world.corve.z, 1000 + 2);  // d pushed, d - 2 back
  EXPECT_GT(d, 2);
  EXPECT_EQ(st(world).scrape_level, 0);  // falls, not below 0
  EXPECT_EQ(world.steps[5], 6);  // the fade out begun
}

TEST_F(Map5S03Scene, ANoLeavesTheObjectAndTheThirdAnswerAsksAgain) {
  world.corve.speed = 0;
  frame(PUSH);
  ASSERT_EQ(world.steps[5], 2);
  frame(PUSH);
  // Answer 3 sends the script back to step 0, where the question starts over. Answer 2 below ends
  // it with flag 389 unset and the object where it stood.
  answer(PUSH, 3);
  EXPECT_EQ(world.steps[5], 0);
  frame(PUSH);
  frame(PUSH);
  answer(PUSH, 2);
  frame(PUSH);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(has(389));
  EXPECT_EQ(st(world).pushed_z, 246033);
  EXPECT_FALSE(played(1520));
}

}  // namespace
}  // namespace game::maps::places::map5_s03
