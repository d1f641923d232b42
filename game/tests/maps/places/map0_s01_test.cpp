/*
 * Calls the cafe map's object update, event scripts, track routines, music choice and pickup table
 * directly, mostly one frame at a time, and checks what each leaves in the world. The fixture
 * builds the map's state and objects, and each test then sets story flags or event steps, places
 * the player and runs a frame or an event call. Results are read back from the list of shown
 * objects, the story flags, the character slots and the place state behind st(). Those stay in the
 * world between frames, so a test that walks through several cases has to reset what the case
 * before it may have changed.
 */
#include "game/src/maps/places/map0_s01.hpp"

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/chars/routines.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/scene.hpp"
#include "game/tests/flag_readers.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map0_s01 {
namespace {

using game::testing::has;

using game::testing::SKIP;

// The flying creature's update as the tests see it: the slots it ran for.
std::vector<std::size_t> creature_updates;
// Stands in for the creature's real update and notes only the slot it ran for. It gives the
// creature no health, so a test that needs it alive sets the health itself.
void record_creature(world::World&, StepIo&, std::size_t slot) { creature_updates.push_back(slot); }
constexpr chars::Routine RECORDING[] = {record_creature};

// The place state is made before the objects are set up, and creature_updates is a global that
// outlives a test, so it is emptied here. Marking every object GLOBAL lets the update show models
// although none was loaded.
struct Cafe : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Cafe() {
    world.map.name = "map0_s01";
    world.routines = RECORDING;
    world.chars.limit = 4;
    creature_updates.clear();
    start_state(world);
    init_world_objects(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  }
  // Runs one object update with the player at x, z and returns the names it showed. The shown list
  // is emptied first, so names from an earlier frame can't satisfy a check.
  std::vector<std::string> frame(std::int32_t x, std::int32_t z, std::int16_t facing = 0) {
    world.corve.x = x;
    world.corve.z = z;
    world.corve.angles[1] = facing;
    world.map.objects.shown.clear();
    update_world_objects(world, host.io);
    return game::testing::shown_names(world);
  }
  // Replaces the whole flag list instead of adding to it: flags({38}) after the fly-past also
  // drops 41 and 42.
  void flags(std::initializer_list<std::int32_t> set) {
    world.save.story_flags.clear();
    for (const std::int32_t f : set) world.save.set_story_flag(f);
  }
};

// Flag 47 swaps the whole building for the broken one and wins over 45, which shows the outside;
// 46 set beside 45 brings the inside back. The last row sets 35 to 38 together, so it doesn't tell
// which flag hides which item.
TEST_F(Cafe, TheBuildingAndTheItemsFollowTheFlags) {
  struct Case {
    std::vector<std::int32_t> set;
    std::vector<std::string_view> shown, hidden;
  };
  const std::vector<Case> cases = {
      {{}, {"IN1_HIDE", "IN_BLD1_", "MAP_HIDE", "FLASH_HI", "RADIO_HI", "KNIFE_HI"}, {"BRK_BLD1", "OUT_BLD_"}},
      {{47}, {"IN1_HIDE", "BRK_BLD1", "BRK_GLS1", "BRK_GLS2"}, {"IN_BLD1_", "OUT1_HID"}},
      {{45}, {"OUT1_HID", "OUT_BLD_"}, {"IN1_HIDE", "IN_BLD1_"}},
      {{45, 46}, {"IN1_HIDE", "IN_BLD1_"}, {"OUT1_HID", "OUT_BLD_"}},
      {{45, 47}, {"BRK_BLD1"}, {"OUT1_HID"}},
      {{35, 36, 37, 38}, {"IN_BLD1_"}, {"MAP_HIDE", "FLASH_HI", "RADIO_HI", "KNIFE_HI"}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const std::int32_t f : c.set) world.save.set_story_flag(f);
    const auto names = frame(-1000, 0);
    for (const auto n : c.shown) EXPECT_TRUE(has(names, n)) << n << " with " << c.set.size() << " flags";
    for (const auto n : c.hidden) EXPECT_FALSE(has(names, n)) << n << " with " << c.set.size() << " flags";
  }
}

// The update works flag 43 out again from 35 and 38 together; either alone leaves it clear.
TEST_F(Cafe, Flag43MarksTheKnifeAndTheMapBothTaken) {
  const std::pair<std::vector<std::int32_t>, bool> cases[] = {{{35}, false}, {{38}, false}, {{35, 38}, true}};
  for (const auto& [set, want] : cases) {
    world.save.story_flags.clear();
    for (const std::int32_t f : set) world.save.set_story_flag(f);
    frame(-1000, 0);
    EXPECT_EQ(world.save.story_flag(43), want);
  }
  // Three entries hold flags 0 to 2 only. The frame wants flag 43 clear, and it must do so without
  // growing the list to reach it.
  world.save.story_flags.assign(3, 0);  // flag 43 past the list's end: clearing leaves the list alone
  frame(-1000, 0);
  EXPECT_EQ(world.save.story_flags.size(), 3u);
}

// The cell is 163840 units a side, and its edges differ: x runs from 1 to 163839, with 0 already
// outside, while z takes in its lower edge 983040 (6 * 163840) and ends at 1146879.
TEST_F(Cafe, TheDrinksShowInTheirCellOnly) {
  struct Case {
    std::int32_t x, z;
    std::size_t drinks;
  };
  const Case cases[] = {{1, 983040, 2},      {163839, 1146879, 2}, {0, 1000000, 0},
                        {163840, 1000000, 0}, {100, 983039, 0},     {100, 1146880, 0}};
  for (const Case& c : cases) {
    const auto names = frame(c.x, c.z);
    EXPECT_EQ(static_cast<std::size_t>(std::count(names.begin(), names.end(), "DRINK_NE")), c.drinks) << c.x << " " << c.z;
  }
  // 596 is the flag that common pickup 13 carries, so taking that drink removes one of the two and
  // leaves the other standing.
  world.save.set_story_flag(596);
  const auto names = frame(100, 1000000);
  EXPECT_EQ(std::count(names.begin(), names.end(), "DRINK_NE"), 1);
}

// The objects are set up a second time because the fixture did it before flags 38 and 40 were set,
// and it is this setup that marks the creature as pending.
TEST_F(Cafe, EnteringWithTheMapTakenBringsTheCreature) {
  flags({38, 40});
  init_world_objects(world, host.io);
  EXPECT_EQ(st(world).creature_pending, 1);
  // The player stands where the town map left him, so the fly-past waits.
  for (int i = 0; i < 50 && st(world).creature_pending; ++i) {
    // Each round finishes the outstanding loads, lets the file queue take them in, and only then
    // runs the frame that can place the creature. The limit of 50 turns a load that never arrives
    // into a failed check instead of an endless loop.
    host.loads.settle();
    files::queue::update_from(world.files, host.loads, host.textures, files::queue::Mode::GameReads);
    frame(18784, 1094800, 1024);
  }
  ASSERT_EQ(st(world).creature_pending, 0);
  ASSERT_FALSE(world.chars.slots.empty());
  const chars::Character& c = world.chars.slots[0];
  EXPECT_EQ(c.kind, 2);
  EXPECT_EQ(c.position[0], -40960);
  EXPECT_EQ(c.position[2], 1146880);
  EXPECT_EQ(c.anim.status, 35);
  EXPECT_EQ(c.state_step, 3);
  // One entry means the creature's routine ran once, for slot 0: the loop stops at the frame that
  // clears creature_pending, and no earlier frame ran it.
  EXPECT_EQ(creature_updates, (std::vector<std::size_t>{0}));
  // While it lives (its routine, stood in for here, gives it health), an item
  // or message scene keeps the game's time running.
  world.chars.slots[0].health = 100;
  EXPECT_FALSE(game::testing::readers::scene_time_stands(world));
}

TEST_F(Cafe, TheFlyPastWaitsForThePlayerToMoveThenEndsWhenHeStrays) {
  flags({38});
  chars::Character& c = first_character(world);
  c.kind = 2;
  c.state_step = 3;
  // Standing still where the town map left him: the still wait grows up to
  // 7.5 s, then the fly-past starts.
  int frames = 0;
  while (!world.save.story_flag(41) && frames < 1000) {
    frame(18784, 1094800, 1024);
    ++frames;
  }
  // 30720 / 136 gives 225 whole steps, which reach 30600; the 226th reaches 30736, the first sum
  // past the wait, and one frame more makes 227.
  EXPECT_EQ(frames, 30720 / 136 + 2);
  EXPECT_EQ(world.chars.slots[0].state_step, 4);
  // Moving one unit starts it at once.
  flags({38});
  // The wait that has just run out is cleared, so the start seen next can come only from the
  // one-unit move.
  st(world).still_wait = 0;
  frame(18785, 1094800, 1024);
  EXPECT_TRUE(world.save.story_flag(41));
  // Straying on either axis ends it for good.
  struct Case {
    std::int32_t x, z;
    bool ends;
  };
  // The limit is 2867 units from the spot on each axis, inclusive: x 21651 still keeps the
  // fly-past going and 21652 ends it.
  const Case cases[] = {{18784 + 2867, 1094800, false}, {18784 + 2868, 1094800, true},
                        {18784, 1094800 - 2867, false}, {18784, 1094800 - 2868, true}};
  for (const Case& k : cases) {
    flags({38, 41});
    st(world).track_time = 0;
    // Cleared for each case, since the cut forced by an earlier ending would otherwise be read as
    // this one's.
    world.camera.force_cut = 0;
    frame(k.x, k.z);
    EXPECT_EQ(world.save.story_flag(42), k.ends) << k.x << " " << k.z;
    EXPECT_EQ(world.camera.force_cut != 0, k.ends);
    if (k.ends) { EXPECT_EQ(world.chars.slots[0].position[1], -40960); }
  }
  // The track's end ends it too.
  flags({38, 41});
  // The player is back on the spot, so only the track time can end the fly-past here.
  st(world).track_time = 102400;
  frame(18784, 1094800);
  EXPECT_TRUE(world.save.story_flag(42));
  flags({38, 41, 42});
  st(world).track_time = 5;
  frame(18784, 1094800);
  EXPECT_EQ(st(world).track_time, 5);  // over: it never runs again
}

// The player is away from the spot, so the fly-past begins in the first frame. It sets its flag
// though no creature exists, and must not make a slot for one.
TEST_F(Cafe, TheFlyPastWithoutACreatureMakesNoSlot) {
  flags({38});
  frame(0, 0);
  EXPECT_TRUE(world.save.story_flag(41));
  EXPECT_TRUE(world.chars.slots.empty());
}

// room_music does two jobs: called with 1 it chooses the song from the flags, called with 0 it
// moves the layer levels of the song already playing.
TEST_F(Cafe, TheMusicChoosesItsSongAndLayers) {
  const std::pair<std::vector<std::int32_t>, std::int32_t> songs[] = {{{}, 9}, {{49}, 30}, {{48, 49}, 6}};
  for (const auto& [set, song] : songs) {
    world.save.story_flags.clear();
    for (const std::int32_t f : set) world.save.set_story_flag(f);
    room_music(world, 1);
    EXPECT_EQ(world.sound.requests.chosen_song, song);
  }
  struct Case {
    std::vector<std::int32_t> set;
    std::uint16_t song;
    std::int16_t layer0, layer1, layer2;  // from 2048 after one 60 Hz frame
  };
  // A level moves by delta_time * rate >> 12. At 68, rate 1363 gives 22 (2048 to 2026) and 512
  // gives 8 (2048 to 2040). 0xF0000 gives 16320, more than the whole range, so levels land on 0 or
  // 4096 in one call. The two rows with flag 39 differ only in the song playing, which also
  // decides the layers.
  const std::vector<Case> cases = {
      {{146, 47, 48}, 8, 2026, 2026, 2026},  // layer word 1 at 1363: every layer falls slowly
      {{48}, 8, 2026, 2026, 2026},
      {{47, 48}, 8, 2040, 2040, 2040},        // 513 at 512
      {{47, 49}, 8, 4096, 0, 0},              // 256 at 0xF0000
      {{39}, 9, 4096, 4096, 0},               // 2: layers 0 and 1
      {{39}, 8, 0, 0, 0},                     // 513 at 0xF0000
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const std::int32_t f : c.set) world.save.set_story_flag(f);
    world.sound.requests.current_song = c.song;
    world.sound.requests.layer_state = 0;
    world.sound.requests.layer_levels.fill(2048);
    world.clock.delta_time = 68;
    room_music(world, 0);
    const auto& l = world.sound.requests.layer_levels;
    EXPECT_EQ(l[0], c.layer0) << c.set.size();
    EXPECT_EQ(l[1], c.layer1) << c.set.size();
    EXPECT_EQ(l[2], c.layer2) << c.set.size();
  }
}

// A time before 0x1B000, negative ones included, goes exactly to 0x1B000 without a step added.
// From there a call adds 272 for a delta of 68, and 0x2FFF0 + 272 would pass 0x30000, so it is
// held at that end.
TEST_F(Cafe, AdvanceJumpsToItsStartAndStopsAt48Frames) {
  struct Case {
    std::int32_t from, to;
  };
  const Case cases[] = {{-1, 0x1B000}, {0, 0x1B000}, {0x1AFFF, 0x1B000}, {0x1B000, 0x1B000 + 272},
                        {0x2FFF0, 0x30000}, {0x30000, 0x30000}};
  world.clock.delta_time = 68;
  for (const Case& c : cases) {
    st(world).track_time = c.from;
    advance(world);
    EXPECT_EQ(st(world).track_time, c.to) << c.from;
  }
}

// A track time of -1 means no track is running. The odd values 777 and {1, 2, 3} are there to show
// that nothing was written; the second half repeats the call with a real time to prove that the
// same track does move things.
TEST_F(Cafe, PlaceByTrackWithANegativeTimeMovesNothing) {
  st(world).track = game::testing::track({"HERO", "VESSA"}, 8);
  st(world).track_time = -1;
  world.corve.x = 777;
  world.camera.goal = {1, 2, 3};
  place_by_track(world);
  EXPECT_EQ(world.corve.x, 777);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_TRUE(world.chars.slots.empty());
  st(world).track_time = 0x3000;
  // With this set, placing by the track also makes the first character slot and turns it visible.
  st(world).vessa_shown = 1;
  place_by_track(world);
  EXPECT_NE(world.corve.x, 777);
  ASSERT_EQ(world.chars.slots.size(), 1u);
  EXPECT_EQ(world.chars.slots[0].anim.visible, 1);
  EXPECT_NE(st(world).camera, (std::array<std::int32_t, 6>{}));
}

// The place state is swapped for an empty one, as if another map's were there. The track routine
// must put a fresh cafe state in its place and work without a track, which puts the player's x at
// 0.
TEST_F(Cafe, TrackRoutinesOnAnotherPlacesStateStartAFreshOneWithoutATrack) {
  world.place = MapState{};
  world.corve.x = 5;
  place_corve(world, 0x1000);
  EXPECT_EQ(world.corve.x, 0);
  EXPECT_EQ(world.place.variant, State::VARIANT);
  EXPECT_FALSE(st(world).track);
}

// Step 6 is the first that hears the skip, and 52 is where the skip sends the talk. The ending
// must leave what the full talk leaves: flag 49 set, the track time at -1 and Vessa's slot empty.
TEST_F(Cafe, SkippingTheTalkEndsItAsThePlayedThroughOneDoes) {
  world.play_state = PlayState::EventCall;
  world.steps[5] = 6;
  first_character(world).kind = 26;  // Vessa
  host.pad(SKIP);
  event(world, host.io, 3);
  EXPECT_EQ(world.steps[5], 52);
  host.no_pad();
  world.fade.status = 5;  // black
  for (int i = 0; i < 40 && world.play_state == PlayState::EventCall; ++i) {
    // Set again before each call, so a step that waits for black is never held up.
    world.fade.status = 5;
    event(world, host.io, 3);
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(49));
  EXPECT_TRUE(world.chars.slots.empty() || world.chars.slots[0].kind == 0);  // Vessa left
  EXPECT_EQ(st(world).track_time, -1);
}

// 5 and 47 lie just outside the steps 6 to 46 that hear the skip. The test asks only that the talk
// isn't sent to 52, as a step may still move on by itself.
TEST_F(Cafe, TheSkipIsNotHeardBeforeStepSixNorAfter46) {
  for (const std::int32_t s : {5, 47}) {
    world.play_state = PlayState::EventCall;
    world.steps = {};
    world.steps[5] = s;
    host.pad(SKIP);
    event(world, host.io, 3);
    EXPECT_NE(world.steps[5], 52) << s;
  }
}

// Steps 19 and 21 write to the creature's slot. With no characters they must pass on without
// making one, and step 21 still sets flag 47 and ends the scene.
TEST_F(Cafe, TheWindowScenesSlotStepsTouchNoMissingCreature) {
  world.play_state = PlayState::EventCall;
  world.steps[5] = 19;
  st(world).track_time = -1;
  event(world, host.io, 5);
  EXPECT_EQ(world.steps[5], 20);
  EXPECT_TRUE(world.chars.slots.empty());
  world.steps[5] = 21;
  event(world, host.io, 5);
  EXPECT_TRUE(world.chars.slots.empty());
  EXPECT_TRUE(world.save.story_flag(47));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
}

// The event is entered at step 4, with no answer given, so the map's flag stays clear and no track
// may be requested.
TEST_F(Cafe, TheTownMapAnsweredNoEndsWithoutTheMapOrTheCreaturesTrack) {
  world.play_state = PlayState::EventCall;
  world.steps[5] = 4;
  for (int i = 0; i < 10 && world.play_state == PlayState::EventCall; ++i) {
    world.fade.status = 5;
    event(world, host.io, 8);
  }
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_FALSE(world.save.story_flag(38));
  EXPECT_FALSE(st(world).requested);
}

// 12 and 15 are the neighbours on either side of the two numbers the cafe knows. Each entry begins
// with the item, its count and its story flag.
TEST_F(Cafe, TheCommonPickupAndItsFallback) {
  EXPECT_EQ(common_pickup(world, 13), (pickups::Common{32, 1, 596, 6}));
  EXPECT_EQ(common_pickup(world, 14), (pickups::Common{32, 1, 597, 6}));
  EXPECT_EQ(common_pickup(world, 12), pickups::FALLBACK);
  EXPECT_EQ(common_pickup(world, 15), pickups::FALLBACK);
}

// Step 2 is set beforehand to show that ending the event also puts the step back to 0.
TEST_F(Cafe, AScriptWithoutASceneEndsTheEvent) {
  world.play_state = PlayState::EventCall;
  world.steps[5] = 2;
  event(world, host.io, 4);
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.steps[5], 0);
}

}  // namespace
}  // namespace game::maps::places::map0_s01
