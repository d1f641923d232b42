// The other-world hospital's place: its map cells, the objects each cell
// shows by the story flags, the ghost child's walk and fade, the entry's
// spawn overrides, the resume steps and the common pickups.
#include "game/src/maps/places/map7_s01.hpp"

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/places/map7_s00.hpp"
#include "game/src/maps/scene.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map7_s01 {
namespace {

using game::testing::has;

// A point inside map cell c of an axis.
constexpr std::int32_t in_cell(std::int32_t c) { return c > 0 ? (c - 1) * 163840 + 1000 : (c + 1) * 163840 - 1000; }

// GoogleTest builds a new fixture for each test, so flags, countdowns and characters left by one
// test never reach the next.
struct Hospital : ::testing::Test {
  game::testing::Play host;
  // A reference into host, so host has to stay declared above it: members are built in that order.
  world::World& world = host.world;
  Hospital() {
    world.map.name = "map7_s01";
    start_state(world);
    // Both deltas are 68, about one 60 Hz frame of a second counted as 4096. The countdown and
    // fade numbers below rest on it: 100 becomes 32 after one frame.
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
  }
  void enter() {
    init_world_objects(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  }
  void at(std::int32_t cx, std::int32_t cz) {
    world.corve.x = in_cell(cx);
    world.corve.z = in_cell(cz);
  }
  std::vector<std::string> frame() {
    // Emptied first, so the names returned come from this one update and not from earlier frames.
    world.map.objects.shown.clear();
    update_world_objects(world, host.io);
    return game::testing::shown_names(world);
  }
  // The resume routine run until the wait for the loads has seen them in.
  bool resume() {
    // The tries are bounded, so a wait that never ends makes the test fail instead of hanging it.
    for (int i = 0; i < 20; ++i) {
      host.loads.settle();
      if (resume_after_loads(world, host.io)) return true;
    }
    return false;
  }
  void flags(std::initializer_list<std::int32_t> set) {
    // The given flags replace those set before; they are not added to them.
    world.save.story_flags.clear();
    for (const std::int32_t f : set) world.save.set_story_flag(f);
  }
};

TEST(Cells, CellZeroNeverOccurs) {
  // A cell is 163840 wide and numbered outwards from 1 or -1. The sizes mirror each other: 163839
  // is still cell 1 and 163840 starts cell 2, as -163840 starts cell -2. Zero itself falls on the
  // negative side, in cell -1.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, -1},      {1, 1},       {163839, 1}, {163840, 2},
                                                         {-163839, -1}, {-163840, -2}, {-163841, -2}};
  for (const auto& [v, c] : cases) EXPECT_EQ(cell(v), c) << v;
}

TEST_F(Hospital, EachCellShowsItsObjectsByTheStoryFlags) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  // The names are compared in order, so a change in the order of drawing fails too. In cell (-1,
  // -2) flags 31 and 32 are set to keep SHOT_NEA and AIDKIT_N out of the list; the pickup test
  // below finds both there with no flags.
  const Case cases[] = {
      {-5, -4, {}, {}},
      {-5, -4, {569}, {"DIARY_HI"}},
      {-4, -4, {}, {"STONE1_H", "KUBOMI_H"}},
      {-4, -4, {521}, {"KUBOMI_H"}},
      {-2, -4, {}, {"FUTA1_HI"}},
      {-2, -4, {486, 549}, {"KEY_HIDE", "FUTA2_HI"}},
      {-2, -4, {486, 529, 549}, {"FUTA2_HI"}},
      {-1, -3, {522}, {"DRIVER_H"}},
      {-3, -2, {}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID"}},
      {-1, -1, {}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID"}},
      {-1, -2, {31, 32}, {"ANA_HIDE", "KEYX1_HI", "KEYX2_HI", "PAD_NEAR"}},
      {-1, -2, {31, 32, 563, 489, 526}, {"STONE_HI", "WINDOW_H", "KEYX2_HI", "PAD_NEAR"}},
      {-4, -1, {}, {"KEY1_HID"}},
      {-4, -1, {490}, {"KEY2_HID"}},
      {-4, -1, {490, 525}, {}},
      {2, -1, {33, 86, 498}, {"KAIGAR2_", "KAIGAL_H"}},
      {3, -1, {29, 393}, {"ZUKAN_HI", "SCRAP_HI"}},
      {5, -3, {}, {"DOOR_HID"}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const std::int32_t f : c.flags) world.save.set_story_flag(f);
    // Entry comes after the flags because it reads them: the stone and the elevator get their
    // places there.
    enter();
    at(c.cx, c.cz);
    EXPECT_EQ(frame(), c.shown) << c.cx << ", " << c.cz;
  }
}

TEST_F(Hospital, TheStoneAndTheElevatorStandByTheirFlagsAtEntry) {
  flags({487, 479});
  enter();
  at(-4, -4);
  frame();
  ASSERT_FALSE(world.map.objects.shown.empty());
  const auto& stone = world.map.objects.shown[0];
  // A shown entry holds an index into the object list, so the name has to be looked up through it.
  EXPECT_EQ(world.map.objects.list[stone.object].name, "STONE3_H");
  EXPECT_EQ(st(world).stone_place, (Placed{{-571392, -204, -573440}, {0, 1024, -1024}}));
  EXPECT_EQ(st(world).elevator_place, (std::array<std::int32_t, 3>{-413286, 0, -249446}));
  // The sixth door value is the elevator's own z, the third number of elevator_place, so the two
  // must move together.
  EXPECT_EQ(st(world).script.doors[5], -249446);
  flags({});
  enter();
  EXPECT_EQ(st(world).stone_place, (Placed{{-571392, -5529, -575897}, {0, 1024, 0}}));
  EXPECT_EQ(st(world).script.doors[0], -85606);
}

TEST_F(Hospital, TheCommonPickupsShowInTheirCellsUntilTaken) {
  enter();
  at(-1, -2);
  auto names = frame();
  EXPECT_TRUE(has(names, "SHOT_NEA"));
  EXPECT_TRUE(has(names, "AIDKIT_N"));
  world.save.set_story_flag(31);
  // No new entry is needed: the flag is read on each frame, and the pickup goes on the next one.
  names = frame();
  EXPECT_FALSE(has(names, "SHOT_NEA"));
  EXPECT_EQ(world.camera_mode, 1);
}

TEST_F(Hospital, TheCommonPickupByTriggerArea) {
  struct Case {
    std::int32_t area, difficulty, more_ammo;
    pickups::Common got;
  };
  // The amount, second in each result, depends on the difficulty: area 170 gives 12 at -1 and 6 at
  // 0. Areas 169 and 178 lie just outside 170 to 177 and get the fallback.
  const Case cases[] = {
      {170, -1, 0, {193, 12, 27, 9}}, {170, 0, 0, {193, 6, 27, 9}},  {171, 0, 1, {192, 30, 28, 8}},
      {175, 0, 0, {33, 1, 32, 5}},    {177, 0, 0, {32, 1, 86, 6}},   {174, 1, 0, {194, 6, 31, 10}},
      {169, 0, 0, pickups::FALLBACK}, {178, 0, 0, pickups::FALLBACK}, {0, -1, 0, pickups::FALLBACK},
  };
  for (const Case& c : cases) {
    world.save.difficulty = c.difficulty;
    world.options.more_ammo = static_cast<std::int8_t>(c.more_ammo);
    EXPECT_EQ(common_pickup(world, c.area), c.got) << c.area;
  }
  // Checked by value, since the cases above compare the fallback only with itself.
  EXPECT_EQ(pickups::FALLBACK, (pickups::Common{33, 1, 0, 5}));
}

TEST_F(Hospital, TheRandomRoomSoundsCountDownFromTheirRolls) {
  world.random.state = 0;
  // The first roll from state 0, worked out by hand: 1013904223 >> 17 is 7735, which the mask
  // 0x3FFF leaves unchanged. The mask keeps the starting countdown within 0 to 16383.
  const std::uint32_t first = (0u * 1664525u + 1013904223u) >> 17;
  enter();
  EXPECT_EQ(st(world).sound_1646_countdown, first & 0x3FFF);
  st(world).sound_1646_countdown = 100;
  at(-5, -1);
  frame();
  EXPECT_EQ(st(world).sound_1646_countdown, 32u);
  // Read before the frame, because the roll moves the state on.
  const std::uint32_t before = world.random.state;
  frame();  // it reaches 0: the sound, and a new roll
  // The new countdown lies within 8192 to 18431, so the sound cannot come again at once.
  const std::uint32_t roll = (before * 1664525u + 1013904223u) >> 17;
  EXPECT_EQ(st(world).sound_1646_countdown, 8192 + roll % 10240);
}

TEST_F(Hospital, TheGhostChildComesOnceWalksOffAndFades) {
  enter();
  at(-2, -1);
  // Still in cell -2, but short of x -253952, past which she would start to walk.
  world.corve.x = -260000;
  frame();
  ASSERT_EQ(world.chars.slots.size(), 1u);
  EXPECT_EQ(world.chars.slots[0].kind, GHOST_CHILD);
  EXPECT_EQ(world.chars.slots[0].position[0], -245760);
  EXPECT_EQ(world.chars.slots[0].position[2], -81920);
  frame();
  EXPECT_EQ(world.chars.slots.size(), 1u);  // no second ghost
  // Slot 0 of another kind brings no ghost a frame either.
  world.chars.slots[0].kind = 16;
  // The first frame adds a ghost because slot 0 no longer holds one; the second must find her in
  // the later slot and add no other.
  frame();
  frame();
  EXPECT_EQ(std::count_if(world.chars.slots.begin(), world.chars.slots.end(),
                          [](const auto& c) { return c.kind == GHOST_CHILD; }),
            1);
  // Brings the ghost back to slot 0, where the rest of the test reads her.
  world.chars.slots.erase(world.chars.slots.begin());
  ASSERT_EQ(world.chars.slots[0].kind, GHOST_CHILD);
  // Not yet: the player has not come near.
  world.corve.x = -253952;
  frame();
  EXPECT_FALSE(world.save.story_flag(485));
  // The limit itself does not count: at -253952 nothing happens, one unit further sets flag 485
  // and her path.
  world.corve.x = -253951;
  frame();
  EXPECT_TRUE(world.save.story_flag(485));
  // Her x stays as it was when she appeared, so she walks along z alone, from -81920 to -143360,
  // at the player's height.
  EXPECT_EQ(world.events.path.at(0), (events::WalkPoint{-245760, world.corve.y, -143360}));
  EXPECT_EQ(world.events.path_heading, 1024);
  // While her line plays she stays seen up to z -98304, and holds 1.
  world.sound.requests.line_in_effect = 4665 & 0xFFF;
  world.chars.slots[0].position[2] = -90000;
  frame();
  EXPECT_EQ(st(world).ghost_fade, 1);
  EXPECT_EQ(world.chars.slots[0].fade, 0);
  // The line ended: she fades by 40 a 60 Hz frame, gone once fully faded.
  world.sound.requests.line_in_effect = 0;
  int frames = 0;
  // The list is tested for being empty first, since she may be taken out of it altogether.
  while (!world.chars.slots.empty() && world.chars.slots[0].kind == GHOST_CHILD && frames < 200) {
    frame();
    ++frames;
  }
  // From the held 1, 102 steps of 40 make 4081 and the 103rd makes 4121, the first past 4096.
  EXPECT_EQ(frames, 103);
}

TEST_F(Hospital, PastZ98304HerFadeFollowsHerWalk) {
  enter();
  world.save.set_story_flag(485);
  chars::Character& ghost = maps::first_character(world);
  ghost.kind = GHOST_CHILD;
  ghost.position[2] = -98304 - 5000;
  world.sound.requests.line_in_effect = 1;
  at(-2, -1);
  frame();
  // She is 5000 past -98304 and her fade is 1000, one for every 5 units walked.
  EXPECT_EQ(world.chars.slots[0].fade, 1000);
  EXPECT_EQ(st(world).ghost_fade, 1000);
  world.chars.slots[0].position[2] = -122881;
  frame();
  // One unit past -122880 she is gone; a removed slot and an emptied one both count.
  EXPECT_TRUE(world.chars.slots.empty() || world.chars.slots[0].kind == 0);
}

TEST_F(Hospital, TheEntrysSpawnOverridesByDifficulty) {
  struct Case {
    std::int32_t difficulty;
    std::vector<std::size_t> present;
  };
  const Case cases[] = {{1, {9, 11}}, {0, {}}, {-1, {8}}};
  for (const Case& c : cases) {
    // Cleared for each case, so that only this entry's overrides are collected.
    world.chars.spawn_steps.clear();
    world.save.difficulty = c.difficulty;
    enter();
    std::vector<std::size_t> present;
    for (std::size_t i = 0; i < world.chars.spawn_steps.size(); ++i) {
      if (world.chars.spawn_steps[i].set) present.push_back(i);
    }
    EXPECT_EQ(present, c.present) << c.difficulty;
  }
  // Reads what the last case, difficulty -1, left behind, so that case has to stay last.
  EXPECT_EQ(world.chars.spawn_steps[8].step, 0);
  world.chars.spawn_steps.clear();
  world.save.difficulty = 1;
  enter();
  EXPECT_EQ(world.chars.spawn_steps[9].step, 27);
  EXPECT_EQ(world.chars.spawn_steps[11].step, 23);
}

TEST_F(Hospital, TheRoomEntryAsksTheOneModelThePlaceNeeds) {
  spawn_npcs(world, host.io);
  ASSERT_EQ(world.chars.models.size(), 1u);
  EXPECT_EQ(world.chars.models[0].kind, GHOST_CHILD);
  EXPECT_FALSE(world.chars.first_kind);
  spawn_npcs(world, host.io);  // already the wanted kind: kept
  EXPECT_EQ(world.chars.models.size(), 1u);
  world.save.set_story_flag(485);
  spawn_npcs(world, host.io);
  // Still one model: kind 16 takes the ghost's place once flag 485 is set, and is not added beside
  // her.
  ASSERT_EQ(world.chars.models.size(), 1u);
  EXPECT_EQ(world.chars.models[0].kind, 16);
  EXPECT_EQ(world.chars.first_kind, std::optional<std::uint8_t>{16});
}

TEST_F(Hospital, TheResumeSteps) {
  // A step of no scene only ends the wait.
  st(world).waiting_step = 200;
  ASSERT_TRUE(waits_for_loads(world));
  EXPECT_TRUE(resume());
  EXPECT_FALSE(waits_for_loads(world));
  // 7: the ghost child in the room of the pictures.
  world.steps[5] = 0;
  st(world).waiting_step = 7;
  EXPECT_TRUE(resume());
  ASSERT_FALSE(world.chars.slots.empty());
  EXPECT_EQ(world.chars.slots[0].kind, GHOST_CHILD);
  EXPECT_EQ(world.chars.slots[0].position[0], 234291);
  // The mask keeps the angle within one turn of 4096, so -1024 and 3072 (0xC00) count as the same
  // heading.
  EXPECT_EQ(world.chars.slots[0].rotation[1] & 0xFFF, 0xC00);
  EXPECT_EQ(world.steps[5], 1);
  // 9: the door panel's marks cleared and its picture faded in.
  st(world).door_marks = 5;
  st(world).door_cursor = {7, 7};
  st(world).waiting_step = 9;
  EXPECT_TRUE(resume());
  EXPECT_EQ(st(world).door_marks, 0u);
  EXPECT_EQ(st(world).door_cursor, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(world.fade.status, 7);
  EXPECT_EQ(world.steps[7], 1);
  // Not reset since the resume above left it at 1.
  EXPECT_EQ(world.steps[5], 2);
  // 3: Teyl's scene closed.
  world.play_state = PlayState::EventCall;
  st(world).waiting_step = 3;
  EXPECT_TRUE(resume());
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_TRUE(world.save.story_flag(482));
}

TEST_F(Hospital, AnotherPlacesStateIsReplaced) {
  EXPECT_FALSE(waits_for_loads(world));
  world.place = map7_s00::start_map_state();
  // Asking about the wait leaves the other place's state alone, as variant 19 below shows; only st
  // puts this place's own state in.
  EXPECT_FALSE(waits_for_loads(world));
  EXPECT_EQ(world.place.variant, 19);
  st(world);
  EXPECT_EQ(world.place.variant, 20);
  EXPECT_EQ(st(world).waiting_step, NOT_WAITING);
}

}  // namespace
}  // namespace game::maps::places::map7_s01
