// The boat outside its scenes: the pad, the hidden objects and the pickups by
// the player's cell, the lights' start points from the sine table, the
// meeting's set-up, the cast and camera on the track, the spoken messages
// past their voice lists, the five lights taking effect slots, and the
// resume by the track's wait step.
#include "game/src/maps/places/map6_s01.hpp"

#include <numeric>
#include <tuple>

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/script.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s01 {
namespace {

// Fixture that puts the world in an event call at step 3, the step the spoken messages run in,
// with sound requests recorded so a test can compare them in order.
struct Boat : ::testing::Test, game::testing::Play {
  Boat() {
    world.play_state = PlayState::EventCall;
    world.sound.requests.recording = true;
    world.steps[5] = 3;
  }
  // Messages of `pages` pages, the last one closing.
  void pages(std::size_t n) {
    // The old messages go first, so the message the tests show as number 0 is the one built here.
    // A count of 0 gives the same as 1: the closing page alone.
    map().messages.clear();
    for (std::size_t i = 0; i + 1 < n; ++i) map().messages.push_back(game::testing::message("Page"));
    map().messages.push_back(game::testing::message("End~E"));
  }
  template <class Say>
  void read_out(Say say) {
    // Runs until the message moves step 5 on from 3. The limit of 400 frames ends a message that
    // never closes, so callers must check the step afterwards.
    for (int i = 0; i < 400 && world.steps[5] == 3; ++i) {
      // Even frames release the pad and odd ones press ENTER, so each press follows a released
      // frame and is a new one, not a held button.
      pad(i % 2 ? game::testing::ENTER : 0);
      canvas.clear_step();
      say();
      ++world.clock.ticks;
    }
  }
};

TEST_F(Boat, SayAsksTheMeetingsLinesThenNoneAndSetsTheSpokenFlag) {
  // Three pages more than the 69 voiced lines: pages 69 to 71 have no entry in the list and must
  // ask for voice 0 instead of reading past its end.
  pages(72);
  read_out([&] { say(world, io, 0); });
  ASSERT_EQ(world.steps[5], 4);
  EXPECT_TRUE(world.frame_flags.has(flag_words::frame::SPOKEN));
  const auto& asked = world.sound.requests.recorded;
  // A line a page, each stopped by its page's turn or the close (request 19).
  ASSERT_EQ(asked.size(), 2 * 72u);
  for (std::size_t i = 0; i < 72; ++i) {
    EXPECT_EQ(asked[2 * i], i < 69 ? SAY_VOICES[i] : 0) << i;
    EXPECT_EQ(asked[2 * i + 1], 19) << i;
  }
  // The counter goes on past the end of the list, one for each page, voiced or not.
  EXPECT_EQ(world.track.voice, 72);
}

TEST_F(Boat, SayBackCountsInTheStateAndAMessageJustClosedMovesOnAtOnce) {
  pages(4);
  // Set to a known value because this message counts its lines in back_voice_line; the track's own
  // counter must still be 0 at the end.
  world.track.voice = 0;
  read_out([&] { vessa_not_back::say_back(world, io, 0); });
  ASSERT_EQ(world.steps[5], 4);
  EXPECT_EQ(world.sound.requests.recorded, (std::vector<std::uint16_t>{4527, 19, 4490, 19, 4531, 19, 0, 19}));
  EXPECT_EQ(st(world).back_voice_line, 4);
  EXPECT_EQ(world.track.voice, 0);
  // The next frame the same message moves the step on without showing.
  const auto asked = world.sound.requests.recorded.size();
  vessa_not_back::say_back(world, io, 0);
  EXPECT_EQ(world.steps[5], 5);
  EXPECT_EQ(world.sound.requests.recorded.size(), asked);
}

TEST_F(Boat, FiveLightsTakeFreeSlotsFromTheCursorWrappingElseAppend) {
  auto& fx = world.effects;
  // The stored lights are 16 times finer than the effect's points: 16, -320, -48 becomes 1, -20,
  // -3. The x differs for each light, so the slots also show the order in which they were filled.
  for (std::size_t i = 0; i < 5; ++i) st(world).lights[i] = {16 * static_cast<std::int32_t>(i + 1), -320, -48};
  // A full list: five appended.
  fx.slots.assign(3, effects::EffectSlot{effects::LightPoints{}});
  fx.slot_cursor = 1;
  hover(world, 7);
  ASSERT_EQ(fx.slots.size(), 8u);
  EXPECT_EQ(fx.slot_cursor, 8u);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto* p = std::get_if<effects::LightPoints>(&fx.slots[3 + i]);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->x, static_cast<std::int32_t>(i + 1)) << i;
    EXPECT_EQ(p->y, -20) << i;
    EXPECT_EQ(p->z, -3) << i;
    EXPECT_EQ(p->size, 1024) << i;
    EXPECT_EQ(p->spread, 12) << i;
    // The value passed to hover reaches the first light only; the other four carry 0.
    EXPECT_EQ(p->flags, i == 0 ? 7 : 0) << i;
  }
  // Free slots before the cursor are taken once the search passes the end.
  fx.slots.assign(6, effects::EffectSlot{effects::LightPoints{}});
  for (const std::size_t i : {0u, 1u, 4u}) fx.slots[i] = effects::Free{};
  fx.slot_cursor = 3;
  hover(world, 0);
  EXPECT_EQ(fx.slots.size(), 8u);
  EXPECT_EQ(fx.slot_cursor, 8u);
  // Three free slots take three lights and the other two are appended to the six, giving eight.
  // Slots 2, 3 and 5 are left out because they held light points before the call and would prove
  // nothing.
  for (const std::size_t i : {0u, 1u, 4u, 6u, 7u}) EXPECT_NE(std::get_if<effects::LightPoints>(&fx.slots[i]), nullptr) << i;
}

TEST_F(Boat, TheMeetingFollowsTheTrackWithTheCompanionsItIsAskedTo) {
  world.track.track = game::testing::track({"HERO", "QUARA", "VESSA", "VES"}, 20);
  // Track time has 12 fraction bits, so this is frame 5.
  world.track.time = 5 << 12;
  world.chars.slots.resize(2);
  st(world).vessa_on_track = 1;
  st(world).quarra_on_track = 0;
  world.chars.slots[1].position = {9, 9, 9};
  follow_meeting_track(world);
  // The test track moves x by 64 a frame and sets its characters 1600 apart: 5 * 64 = 320 for
  // HERO, 320 + 1600 = 1920 for QUARA, 320 + 3200 = 3520 for VESSA. The shorter name VES stands
  // further on still and must not be taken for her.
  EXPECT_EQ(world.corve.x, 320);
  EXPECT_EQ(world.chars.slots[0].position[0], 3520);  // the third track character
  // With its flag at 0 the second companion keeps the position it was given, though the track has
  // a place for it.
  EXPECT_EQ(world.chars.slots[1].position, (std::array<std::int32_t, 3>{9, 9, 9}));
  EXPECT_EQ(world.camera.cut_key.tag, 1);
  st(world).quarra_on_track = 1;
  follow_meeting_track(world);
  EXPECT_EQ(world.chars.slots[1].position[0], 1920);
  // One slot only: the second is not made.
  world.chars.slots.resize(1);
  // The flag for the second companion is still 1 here, so the missing slot alone must keep it from
  // being moved.
  follow_meeting_track(world);
  EXPECT_EQ(world.chars.slots.size(), 1u);
  // Before the track runs nothing moves.
  world.track.time = -1;
  world.corve.x = 5;
  follow_meeting_track(world);
  EXPECT_EQ(world.corve.x, 5);
}

TEST_F(Boat, TheMeetingIsSetUpOnceItsLoadsAreIn) {
  world.steps[5] = 0;
  // The clock, voice count, weapon and environment start from values other than the expected ones,
  // so a reset that is left out shows.
  world.track.time = 77;
  world.track.voice = 3;
  world.held.weapon = 2;
  world.environment.origin_on_bone = 1;
  world.environment.direction_flags = 1;
  meeting_loaded(world, loads);
  // The track's clock and voices from 0, Vessa followed, the weapon put away.
  EXPECT_EQ(std::tuple(world.track.time, world.track.voice, st(world).vessa_on_track, st(world).quarra_on_track),
            std::tuple(0, std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0}));
  // The weapon's number moves from held to put_aside_weapon before held becomes -1; in the other
  // order the 2 would be lost.
  EXPECT_EQ(std::tuple(world.held.hidden, world.corve.put_aside_weapon, world.held.weapon),
            std::tuple(std::uint8_t{1}, std::uint8_t{2}, std::int8_t{-1}));
  EXPECT_EQ(world.environment.origin_on_bone, 0u);
  EXPECT_EQ(world.environment.direction_flags, 0);
  EXPECT_EQ(world.environment.spot_gain, 2457);
  EXPECT_EQ(world.steps[5], 1);
}

struct Deck : ::testing::Test, game::testing::PlaceStep {
  Deck() : PlaceStep(MODULE) {}
};

TEST_F(Deck, EntryNamesThePadTheHiddenObjectsAndThePickupMeshesInOrder) {
  // Set before the entry so that the last check shows the entry clears it.
  st(world).objects_hidden = 1;
  enter_again();
  const State& s = st(world);
  const auto& list = world.map.objects.list;
  // The state keeps indices into the object list; at() throws on an index outside it, so a name
  // that was not found cannot read stray memory.
  const auto name = [&](std::uint64_t i) { return list.at(i).name; };
  EXPECT_EQ(name(s.pad), "PAD_NEAR");
  const char* hidden[] = {"DOOR2_HI", "BRI3_HID", "BAR1_HID", "WID1_HID", "WID2_HID", "GLAS2_HI", "RIGHT_HI"};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(name(s.hidden_objects[i]), hidden[i]) << i;
  const char* meshes[] = {"AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE", "SHOT_NEA"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(name(s.pickup_meshes[i]), meshes[i]) << i;
  EXPECT_EQ(s.objects_hidden, 0);
}

TEST_F(Deck, ThePadAndTheHiddenObjectsOnlyInTheBoatsCellAndThePickupsUntilTaken) {
  const std::vector<std::string> pickups{"SHELL_NE", "BULLET_N", "DRINK_NE"};
  std::vector<std::string> all{"PAD_NEAR", "DOOR2_HI", "BRI3_HID", "BAR1_HID", "WID1_HID",
                               "WID2_HID", "GLAS2_HI", "RIGHT_HI"};
  // The shown names are compared as an ordered list, so this is also the drawing order: pad,
  // hidden objects, then pickups.
  all.insert(all.end(), pickups.begin(), pickups.end());
  struct Case {
    std::int32_t x, z;
    std::uint8_t hidden;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  // The cell is 163840 wide both ways, but its edges differ: x runs from -163839 to 0 with 0
  // inside, z from 163840 to 327679. Story flags 722, 723 and 724 take away the shell, bullet and
  // drink meshes in that order, and objects_hidden leaves the pad and the pickups alone.
  const Case cases[] = {
      {-163840, 240000, 0, {}, {}},  // the cell to the west
      {-163839, 240000, 0, {}, all},
      {0, 240000, 0, {}, all},
      {1, 240000, 0, {}, {}},  // the cell to the east
      {-80000, 163839, 0, {}, {}},
      {-80000, 163840, 0, {}, all},
      {-80000, 327679, 0, {}, all},
      {-80000, 327680, 0, {}, {}},
      {-80000, 240000, 1, {}, {"PAD_NEAR", "SHELL_NE", "BULLET_N", "DRINK_NE"}},
      {-80000, 240000, 2, {}, all},  // only 1 hides them
      {-80000, 240000, 1, {722, 724}, {"PAD_NEAR", "BULLET_N"}},
      {-80000, 240000, 1, {723}, {"PAD_NEAR", "SHELL_NE", "DRINK_NE"}},
  };
  for (const Case& c : cases) {
    // Without this the flags of one case would still hide pickups in the next.
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    st(world).objects_hidden = c.hidden;
    world.corve.x = c.x;
    world.corve.z = c.z;
    EXPECT_EQ(frame(), c.shown) << c.x << "," << c.z << " hidden " << int{c.hidden};
  }
}

TEST_F(Deck, ThePadIsTurnedByItsOwnAngleAndTheHiddenObjectsByAHalfTurn) {
  world.corve.x = -80000;
  world.corve.z = 240000;
  frame();
  const auto& shown = world.map.objects.shown;
  // One pad, seven hidden objects and three pickups; the indices below rely on this count and
  // order.
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_EQ(shown[0].turn_y, 898);
  // Objects are placed in units of 16 and the shift rounds down, so -78795 gives -4925, where a
  // division by 16 would give -4924.
  EXPECT_EQ(std::tuple(shown[0].x, shown[0].z), std::tuple(-78795 >> 4, 247943 >> 4));
  for (std::size_t i = 1; i < 8; ++i) EXPECT_EQ(shown[i].turn_y & 4095, 2048) << i;  // 12 bits: a half turn either way
  EXPECT_EQ(std::tuple(shown[1].x, shown[1].z), std::tuple(-87572 >> 4, 240435 >> 4));
  EXPECT_EQ(std::tuple(shown[8].turn_y, shown[9].turn_y, shown[10].turn_y), std::tuple(318, 625, 113));
}

TEST(BoatLights, TheStartPointsComeFromTheSineTableAndAnEntryPastItReadsZero) {
  std::vector<std::int16_t> sines(4096);
  // Each entry holds its own index, so a light's offset from the centre tells which entry was
  // read.
  std::iota(sines.begin(), sines.end(), std::int16_t{0});
  // The angles are 819 apart, from 0 to 3276. x takes the sine, y the entry 1024 further on,
  // wrapped at 4096, and both are scaled by the light's own radius and subtracted from the centre.
  // Light 0 reads entries 0 and 1024, so its x stays at -94208 and only y moves, by 615.
  const std::array<std::array<std::int32_t, 2>, 5> whole{
      {{-94208, -4711}, {-94667, -5128}, {-95322, -5906}, {-95289, -5628}, {-95911, -4203}}};
  const auto lights = light_start(sines);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(lights[i], (Point{whole[i][0], whole[i][1], 0x12000})) << i;
  }
  // A table of 1000 entries: angles 1638, 1843, 2457, 3276 and beyond read 0.
  sines.resize(1000);
  // Two offsets survive the cut: the x of light 1, from entry 819, and the y of light 4, whose
  // 3276 + 1024 wraps to entry 204.
  const std::array<std::array<std::int32_t, 2>, 5> short_table{
      {{-94208, -4096}, {-94667, -4096}, {-94208, -4096}, {-94208, -4096}, {-94208, -4203}}};
  const auto cut = light_start(sines);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(cut[i], (Point{short_table[i][0], short_table[i][1], 0x12000})) << i;
  }
  // No table: every light at the ring's centre.
  for (const Point& p : light_start({})) EXPECT_EQ(p, (Point{-0x17000, -4096, 0x12000}));
}

struct Resume : ::testing::Test {
  game::testing::Host host;
  // Refers into host, so host must stay declared above it to be built first.
  world::World& world = host.world;
  Resume() {
    world.map.name = "map6_s01";
    world.place = start_map_state();
    world.play_state = PlayState::EventCall;
    game::testing::write_track(host.root / "data", "cutscenes/SIP", game::testing::track({"HERO", "VESSA", "QUARRA"}, 100));
    // Wait step 1 shows message 46, so the map needs more than 46 messages; 80 is ample.
    host.data->maps.maps[0].messages.assign(80, game::testing::message("Text~E"));
    host.data->maps.maps[0].name = "map6_s01";
  }
  // Asks for the track and marks the world as waiting on it; the loads stay out until resumed()
  // settles them.
  void waiting(std::uint32_t step) {
    script::ask_track(world, host.io, "cutscenes/SIP");
    world.track.waiting = 1;
    world.track.step = step;
  }
  // Lets the loads come in and tries again, up to 50 times; false means the wait never ended.
  bool resumed() {
    for (int i = 0; i < 50; ++i) {
      host.loads.settle();
      if (resume(world, host.io)) return true;
    }
    return false;
  }
};

TEST_F(Resume, WithoutAWaitItAnswersFalseAndChangesNothing) {
  world.steps[5] = 13;
  EXPECT_FALSE(resume(world, host.io));
  EXPECT_EQ(world.steps[5], 13);
}

TEST_F(Resume, WhileTheLoadsAreOutItWaits) {
  waiting(0);
  // Called without settling the loads first, so the track cannot be in yet.
  EXPECT_FALSE(resume(world, host.io));
  EXPECT_EQ(world.track.waiting, 1u);
  EXPECT_TRUE(resumed());
  EXPECT_EQ(world.track.waiting, 0u);
}

TEST_F(Resume, WaitStepZeroSetsTheMeetingUpAndStartsTheFadeIn) {
  world.fade.status = 4;
  world.held.weapon = 2;
  waiting(0);
  ASSERT_TRUE(resumed());
  ASSERT_TRUE(world.track.track);
  EXPECT_EQ(world.steps[5], 1);
  EXPECT_EQ(world.steps[7], 1);  // the fade in begun once
  EXPECT_EQ(std::tuple(world.fade.status, world.fade.speed), std::tuple(7, 0));
  ASSERT_FALSE(world.chars.slots.empty());
  // The resume makes this slot itself: the fixture adds no characters.
  EXPECT_EQ(world.chars.slots[0].kind, VESSA);
  EXPECT_EQ(st(world).vessa_on_track, 1);
  EXPECT_EQ(world.held.weapon, -1);
  // On the track at time 0: the player at "HERO", Vessa at "VESSA".
  EXPECT_EQ(world.corve.x, 0);
  // VESSA is second in this track, so at time 0 she stands one spacing of 1600 from the player.
  EXPECT_EQ(world.chars.slots[0].position[0], 1600);
}

TEST_F(Resume, WaitStepOneGoesOnToMessage46) {
  world.steps[5] = 13;
  waiting(1);
  ASSERT_TRUE(resumed());
  EXPECT_EQ(world.steps[5], 14);
  EXPECT_TRUE(world.frame_flags.has(flag_words::frame::SPOKEN));  // the spoken message is up
  EXPECT_FALSE(world.track.closed_set);
}

TEST_F(Resume, AnotherWaitStepOnlyEndsTheWait) {
  world.steps[5] = 30;
  waiting(5);
  ASSERT_TRUE(resumed());
  EXPECT_EQ(world.track.waiting, 0u);
  EXPECT_EQ(world.steps[5], 30);
  // No companion is made, so the meeting's set-up belongs to wait step 0 and is not run for an
  // unknown step.
  EXPECT_TRUE(world.chars.slots.empty());
}

}  // namespace
}  // namespace game::maps::places::map6_s01
