// The resort road's scene pieces: the cabinet's steps, the spoken messages,
// the track's advance, the effects cleared, the pool fight and the taken item.
#include "game/src/maps/places/map5_s02.hpp"

#include <gtest/gtest.h>

#include "game/src/chars/models.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map5_s03.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map5_s02 {
namespace {

// The scene pieces are called one by one here on a bare world, without the script around them.
// Each test therefore sets by itself what the script would have left: steps[5] as the step being
// run, steps[9] as that step's timer, and the room's own state through st(world).
struct Road : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Road() {
    world.play_state = PlayState::EventCall;
    host.map().messages.assign(60, game::testing::message("Text~E"));
    // Must be on before a test asks for sounds, since requests() reads back just the recorded
    // list.
    world.sound.requests.recording = true;
  }
  std::vector<std::uint16_t> requests() const { return world.sound.requests.recorded; }
};

// The place state is one slot shared between rooms. Writing through map5_s03's st first leaves
// another room's state there with a track time of 5, so the zeros below prove that this room's st
// builds its own state instead of reading old values.
TEST_F(Road, AFreshStateIsAllZero) {
  map5_s03::st(world).track_time = 5;
  const State& s = st(world);
  EXPECT_EQ(world.place.variant, 11);
  EXPECT_EQ(s.track_time, 0);
  EXPECT_EQ(s.door_angle, 0);
}

TEST_F(Road, TheCabinetAnswers0OutsideItsNineStepsAndChangesNothing) {
  // The base step is 10, so the nine steps are 10 to 18. The outside steps come first on purpose:
  // an inside step sets flag 377, and the check that an outside step leaves it unset would then
  // fail.
  for (const std::int32_t step : {9, 19, 30, 18, 10}) {
    world.steps[5] = step;
    world.steps[9] = 77;
    const bool inside = step >= 10 && step <= 18;
    EXPECT_EQ(show_drugs(world, host.io, step, 10, true), inside ? 1 : 0) << step;
    if (!inside) {
      EXPECT_EQ(world.steps[5], step);
      EXPECT_EQ(world.steps[9], 77);
      EXPECT_FALSE(world.save.story_flag(377));
      EXPECT_EQ(world.camera.flags, 0u);
    }
  }
  EXPECT_TRUE(world.save.story_flag(377));
}

TEST_F(Road, TheCabinetOpensUnderItsViewAndShutsAgain) {
  world.steps[5] = 10;
  world.corve.x = 1;
  ASSERT_EQ(show_drugs(world, host.io, 10, 10, true), 1);
  EXPECT_TRUE(world.save.story_flag(377));
  // Angles are held as unsigned 16-bit turns: 63918 is 63918 - 65536 = -1618, the door open, and
  // the 65451 of the shutting step is -85.
  EXPECT_EQ(st(world).door_angle, 63918);
  EXPECT_EQ(world.corve.x, 553164);
  EXPECT_EQ(world.corve.z, 244736);
  EXPECT_EQ(world.corve.angles[1], 2048);
  EXPECT_EQ(world.camera.goal, (std::array<std::int32_t, 3>{554024, -6594, 246661}));
  EXPECT_EQ(world.steps[5], 11);
  EXPECT_EQ(world.steps[9], 136);  // the wait began with this call's time
  // The half-second wait: 2048 / 136 passes in the 16th call.
  int calls = 1;
  while (world.steps[5] == 11 && calls < 50) {
    show_drugs(world, host.io, world.steps[5], 10, true);
    ++calls;
  }
  // The opening call counts as the first and leaves 136 on the timer. After 15 calls it stands at
  // 15 * 136 = 2040, still waiting; the 16th brings 2176, which is past 2048.
  EXPECT_EQ(calls, 16);
  // Without the player's place he stays.
  world.steps = {};
  world.steps[5] = 10;
  world.corve.x = 5;
  show_drugs(world, host.io, 10, 10, false);
  EXPECT_EQ(world.corve.x, 5);
  // The shutting step gives the camera back.
  world.steps[5] = 15;
  // The low five bits must go from 0x0F to 0x1C. Bit 0x80 is set as well but masked out of the
  // check, so nothing is claimed about it.
  world.camera.flags = 0x8F;
  show_drugs(world, host.io, 15, 10, false);
  EXPECT_EQ(st(world).door_angle, 65451);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  EXPECT_EQ(world.steps[5], 16);
  // The fade in of step 7 moves on at once into the stand-up.
  world.steps[5] = 17;
  show_drugs(world, host.io, 17, 10, false);
  EXPECT_EQ(world.fade.status, 7);
  EXPECT_EQ(world.steps[5], 18);
  EXPECT_EQ(world.corve.control_state, 60);
}

// The cabinet's half-second waits move on only once the timer passes 2048:
// in the opening call (which starts the timer with its own time) and in
// the waiting steps after the opening and after the shutting.
TEST_F(Road, TheCabinetsWaitsPassOnlyAbove2048) {
  // d is the step's offset from the base 10, before the timer's value ahead of the call, and time
  // what this call adds. Offset 1 with 2000 + 48 = 2048 stays, and 2000 + 49 = 2049 moves on.
  struct Row {
    std::int32_t d, before, time;
    bool moves;
  };
  for (const Row r : {Row{0, 0, 2047, false}, Row{0, 0, 2048, false}, Row{0, 0, 2049, true},
                      Row{1, 2000, 47, false}, Row{1, 2000, 48, false}, Row{1, 2000, 49, true},
                      Row{5, 0, 2047, false}, Row{5, 0, 2048, false}, Row{5, 0, 2049, true},
                      Row{6, 1000, 1047, false}, Row{6, 1000, 1048, false}, Row{6, 1000, 1049, true}}) {
    world.steps = {};
    world.steps[5] = 10 + r.d;
    world.steps[9] = r.before;
    world.clock.delta_time_uncapped = r.time;
    ASSERT_EQ(show_drugs(world, host.io, 10 + r.d, 10, false), 1);
    // Offsets 0 and 5 do their work and fall into the wait within the same call, so they end in
    // step 11 or 16 like the waiting offsets 1 and 6. With a time of 2049 they move on twice, from
    // 10 to 12 or from 15 to 17.
    const std::int32_t waiting = r.d == 0 || r.d == 1 ? 11 : 16;
    EXPECT_EQ(world.steps[5], r.moves ? waiting + 1 : waiting) << r.d << " " << r.time;
  }
}

// A message closed on this tick or the one before counts as already answered: the step moves on
// and no voice line is used up. From two ticks on the message is shown afresh, and the step waits
// for it.
TEST_F(Road, AMessageClosedTheFrameBeforeAdvancesWithoutBeingShown) {
  auto& t = world.track;
  for (const std::int32_t ago : {0, 1, 2}) {
    world.steps = {};
    world.steps[5] = 4;
    t.closed_set = true;
    t.closed_message = 17;
    world.clock.ticks = 100;
    t.closed_tick = 100 - ago;
    st(world).voice_counter = 0;
    // Cleared in each round, or the SPOKEN flag of the round before would satisfy the check below.
    world.frame_flags.reset();
    speak(world, host.io, 17);
    EXPECT_TRUE(world.frame_flags.has(flag_words::frame::SPOKEN));
    EXPECT_EQ(world.steps[5], ago <= 1 ? 5 : 4) << ago;
    EXPECT_EQ(st(world).voice_counter, ago <= 1 ? 0 : 1) << ago;  // shown: its first line asked
    // The closing tick is renewed to the present one, which the round with ago 1 proves: it goes
    // from 99 to 100.
    if (ago <= 1) { EXPECT_EQ(t.closed_tick, 100); }
  }
}

// The counter picks the voice line, 0 to 15. Past the list the request is still made, but with
// sound 0, and the counter goes on rising.
TEST_F(Road, TheVoiceLinesEndAfter16) {
  for (const std::uint8_t n : {0, 15, 16, 40}) {
    world.events = {};
    // A message noted as closed could let speak pass on without asking for a line.
    world.track.closed_set = false;
    st(world).voice_counter = n;
    const auto before = requests().size();
    speak(world, host.io, 30);
    ASSERT_EQ(requests().size(), before + 1);
    EXPECT_EQ(requests().back(), n == 0 ? 4462 : n == 15 ? 4467 : 0) << int{n};
    EXPECT_EQ(st(world).voice_counter, n + 1);
  }
}

// Start and end are given in track frames and the time is kept in 4096ths of a frame. A call adds
// the rate times the clock's 136, here 8 * 136 = 1088. A time below the start is set to the start
// with nothing added, and the step moves on only when the time would pass the end, which it is
// then clamped to.
TEST_F(Road, TheAdvanceJumpsToItsStartWithoutMovingOn) {
  world.steps[5] = 3;
  State& s = st(world);
  s.track_time = -1;
  advance(world, 8, 295, 315);
  EXPECT_EQ(s.track_time, 295 * 4096);
  EXPECT_EQ(world.steps[5], 3);
  advance(world, 8, 295, 315);
  EXPECT_EQ(s.track_time, 295 * 4096 + 8 * 136);
  s.track_time = 315 * 4096 - 8 * 136;
  advance(world, 8, 295, 315);  // reaches the end: not past it
  EXPECT_EQ(world.steps[5], 3);
  advance(world, 8, 295, 315);
  EXPECT_EQ(s.track_time, 315 * 4096);
  EXPECT_EQ(world.steps[5], 4);
}

TEST_F(Road, ClearingFreesBloodAndTheRoomsOwnCodes) {
  using namespace effects;
  GunfireFlame flame1, flame2;
  flame1.weapon = 1;
  flame2.weapon = 2;
  GunSmoke smoke;
  smoke.weapon = 1;
  GlassPiece glass1, glass0;
  glass1.look = 1;
  FireBit fire1, fire12;
  fire1.kind = 1;
  fire12.kind = 12;
  SteamPuff steam;
  steam.mode = 1;
  std::vector<EffectSlot> slots{BloodStain{}, BloodDrop{}, flame1, flame2, smoke, glass1, glass0,
                                fire1,        fire12,      steam,  LightPoints{}, ShimmerLight{}};
  clear_kind_1(slots);
  // One answer per slot, in the order of the list above, so a new slot needs its answer at the
  // same place. For flames, glass and fire bits the code inside decides: weapon 1 goes and 2
  // stays, look 1 goes and 0 stays, kind 1 goes and 12 stays.
  const bool freed[] = {true, false, true, false, true, true, false, true, false, true, false, false};
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(is_free(slots[i]), freed[i]) << i;
}

TEST_F(Road, TheFightIsSetUpOnceItsLoadsAreIn) {
  world.track.requested = script::Requested{12345, 1};
  world.chars.models.resize(3);
  world.chars.models[0].kind = 1;
  world.chars.models[1].kind = 7;
  world.chars.models[2].kind = 1;
  world.held.weapon = 3;
  world.held.held = 131;
  world.corve.y = 500;
  world.steps[5] = 0;
  fight_after_track(world, host.io);
  EXPECT_FALSE(world.track.requested);
  EXPECT_EQ(st(world).track_time, 0);
  EXPECT_EQ(world.corve.y, 0);
  std::vector<std::int32_t> kinds;
  for (const auto& m : world.chars.models) kinds.push_back(m.kind);
  // The model of kind 7 is dropped while both of kind 1 keep their order; the fight's two
  // creatures, 38 and 9, are added behind them.
  EXPECT_EQ(kinds, (std::vector<std::int32_t>{1, 1, 38, 9}));
  EXPECT_EQ(requests(), (std::vector<std::uint16_t>{166}));
  EXPECT_EQ(world.held.hidden, 1);
  // The weapon is put aside before the hand is emptied to -1, so that its number 3 is not lost.
  EXPECT_EQ(world.corve.put_aside_weapon, 3);
  EXPECT_EQ(world.held.weapon, -1);
  EXPECT_EQ(world.held.held, 160);
  EXPECT_EQ(world.held.held_file, 1484);
  EXPECT_EQ(world.corve.shape.kind, 5);
  EXPECT_EQ(world.corve.control_state, 153);
  EXPECT_EQ(world.steps[5], 1);
}

TEST_F(Road, TheFightsTailShowsTheBagUntilStep26AndFollowsTheTrack) {
  State& s = st(world);
  s.bag = map::objects::set_model_name(world, "06LBAG_H");
  for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;
  world.track.track = game::testing::track({"HERO", "DRO", "CLD4"}, 8);
  world.chars.slots.assign(2, chars::Character{});
  for (const std::int32_t step : {26, 27}) {
    // The tail adds to the shown list, so the bag from step 26 would still be counted in step 27
    // without this.
    world.map.objects.shown.clear();
    world.steps[5] = step;
    s.track_time = -1;
    world.corve.x = 9;
    fight_tail(world);
    EXPECT_EQ(world.map.objects.shown.size(), step <= 26 ? 1u : 0u) << step;
    EXPECT_EQ(world.corve.x, 9);  // no track time: nothing followed
  }
  // Time 2 * 4096 is frame 2 of the track. Its values, 8 for the player and 208 for the creature
  // in slot 1, are scaled by 16 into world positions.
  s.track_time = 2 * 4096;
  fight_tail(world);
  EXPECT_EQ(world.corve.x, 8 * 16);
  EXPECT_EQ(world.chars.slots[1].position[0], 208 * 16);
}

TEST_F(Road, TheTakenItemSoundsOnceTheStepHasMovedOn) {
  auto& v = world.events.item_view;
  world.steps[5] = 9;
  pickups::show_taken(world, host.io, 49, 9);  // growing: no message yet
  EXPECT_EQ(v.zoom, 0);
  EXPECT_TRUE(requests().empty());
  // Sets the view far enough along to take the message, sparing the calls in which it grows.
  v.progress = 0x800;
  int calls = 0;
  while (world.steps[5] == 9 && calls < 50) {
    // The button is let go on every other call, so that each press is a new one; the limit of 50
    // keeps a step that never moves on from hanging the test.
    host.pad(calls % 2 ? game::testing::ENTER : 0);
    pickups::show_taken(world, host.io, 49, 9);
    ++calls;
  }
  EXPECT_EQ(world.steps[5], 10);
  EXPECT_EQ(requests(), (std::vector<std::uint16_t>{1307}));
}

struct RoadObjects : ::testing::Test, game::testing::PlaceStep {
  RoadObjects() : PlaceStep(MODULE) {}
  std::uint16_t groups() const { return world.map.physics.flags; }
};

TEST_F(RoadObjects, EntryNamesTheObjectsInOrderAndSetsTheDoorByTheCabinetFlag) {
  const State& s = st(world);
  const char* names[] = {"PAD_NEAR", "BDOOR1_H", "BOX091_H", "BOX191_H", "BOX092_H", "BOX192_H",
                         "KEY_HIDE", "QURA_HID", "DRUG_HID", "06LBAG_H", "OBJ00_HI", "AIDKIT_N"};
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(world.map.objects.list.at(i).name, names[i]) << i;
  EXPECT_EQ(world.map.objects.list.size(), 17u);
  EXPECT_EQ(s.pad, 0u);
  EXPECT_EQ(s.door, 1u);
  EXPECT_EQ(s.obj00, 10u);
  EXPECT_EQ(s.pickup_meshes[5], 16u);
  EXPECT_EQ(s.track_time, -1);
  EXPECT_EQ(s.door_angle, 0);
  world.save.set_story_flag(377);
  // The second entry names its objects from an empty list again, which is why the key is expected
  // back at place 6.
  world.map.objects.list.clear();
  enter_again();
  EXPECT_EQ(s.door_angle, 65451);  // -85: shut
  EXPECT_EQ(s.key, 6u);
}

TEST_F(RoadObjects, TheBoxesTheKeyAndTheCabinetByCellAndFlags) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
    std::uint16_t groups;
  };
  // These follow the boxes, the key and the drugs in the shown order, which is compared as a
  // whole. The case with flags 714 and 715 lists its names by itself, because those flags take the
  // last two away.
  const std::vector<std::string> a_always{"BDOOR1_H", "QURA_HID", "SHELL_NE", "DRINK_NE"};
  const auto with = [&](std::vector<std::string> first) {
    first.insert(first.end(), a_always.begin(), a_always.end());
    return first;
  };
  // Cells are 163840 wide. The boxes' cell runs over x 491520 to 655359 and z 163840 to 327679;
  // the pad's has the same x range and lies below it in z. Flag 375 swaps the boxes, shows the key
  // until 376 is set, and adds 2 to the groups, but only inside the boxes' cell: outside it the
  // groups stay 1.
  const Case cases[] = {
      {550000, 200000, {}, with({"BOX091_H", "BOX191_H"}), 1},
      {491520, 163840, {375}, with({"BOX092_H", "BOX192_H", "KEY_HIDE"}), 3},  // the cell's first corner
      {655359, 327679, {375, 376}, with({"BOX092_H", "BOX192_H"}), 3},  // and its last
      {550000, 200000, {377}, with({"BOX091_H", "BOX191_H", "DRUG_HID", "DRUG_HID", "DRUG_HID"}), 1},
      {550000, 200000, {714, 715}, {"BOX091_H", "BOX191_H", "BDOOR1_H", "QURA_HID"}, 1},
      {550000, 100000, {}, {"PAD_NEAR", "OBJ00_HI", "DRINK_NE", "DRINK_NE"}, 1},
      {550000, 1, {380, 712}, {"PAD_NEAR", "DRINK_NE"}, 1},
      {550000, 0, {375}, {}, 1},  // z 0 is in neither cell
      {491519, 200000, {375}, {}, 1},
      {655360, 100000, {}, {}, 1},
      {550000, 327680, {375}, {}, 1},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    world.corve.x = c.x;
    world.corve.z = c.z;
    // The 2 left by a case with flag 375 must not carry over into the next one.
    world.map.physics.flags = 0;
    EXPECT_EQ(frame(), c.shown) << c.x << "," << c.z;
    EXPECT_EQ(groups(), c.groups) << c.x << "," << c.z;
  }
}

TEST_F(RoadObjects, TheKeyTheDoorAndTheCabinetTurnAsPlaced) {
  world.save.set_story_flag(375);
  world.save.set_story_flag(377);
  // Set after the entry, which chooses the angle by itself from flag 377.
  st(world).door_angle = 63918;
  world.corve.x = 550000;
  world.corve.z = 200000;
  // This call also draws the frame that the checks below read. With 375 and 377 set, the order is
  // two boxes, the key at 2, three drugs at 3 to 5 and the door at 6.
  ASSERT_EQ(frame()[2], "KEY_HIDE");
  const auto& shown = world.map.objects.shown;
  ASSERT_GE(shown.size(), 7u);
  EXPECT_EQ(shown[2].turn_y, -313);
  EXPECT_EQ(std::tuple(shown[5].turn_x, shown[5].turn_y, shown[5].turn_z), std::tuple(0, -34, 232 >> 2));
  EXPECT_EQ(shown[6].turn_y, -1618);  // the door open
  // Shown positions are world positions divided by 16 and rounded down: 551042 becomes 34440 and
  // 243593 becomes 15224.
  EXPECT_EQ(std::tuple(shown[6].x, shown[6].y, shown[6].z), std::tuple(551042 >> 4, 0, 243593 >> 4));
}

}  // namespace
}  // namespace game::maps::places::map5_s02
