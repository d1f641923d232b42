// The upper hospital floors' place: the objects each area shows by the story
// flags, the chain flags, the once-only and random sounds, the hum machine's
// room, the beans, the picture squares, the chains, the pickups, the resume
// points and the scripts that end at once.
#include "game/src/maps/places/map7_s02.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/data.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/map7_s00.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map7_s02 {
namespace {

using game::testing::has;

// A point inside map cell c of an axis.
constexpr std::int32_t in_cell(std::int32_t c) { return c > 0 ? (c - 1) * 163840 + 1000 : (c + 1) * 163840 - 1000; }

// Puts the player on this floor with sound recording on, so that a test can move him between
// areas, run single frames and read which objects were shown and which sounds were asked for. The
// usual order is enter(), area(), frame(): the object list must exist before a frame can show
// anything from it.
struct Upper : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Upper() {
    world.map.name = "map7_s02";
    start_state(world);
    world.clock.delta_time = world.clock.delta_time_uncapped = 68;
    world.sound.requests.recording = true;
    host.data->sounds.sound_effects.resize(1700);  // every sound the floor plays
  }
  // Marking has to follow init_world_objects, which fills the list. The GLOBAL state stands in for
  // models that no test here loads from disk.
  void enter() {
    init_world_objects(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  }
  // The low byte is the x cell plus 16 and the high byte the z cell plus 16. 0xE11 gives x cell 1
  // and z cell -2, which in_cell turns into x 1000 and z -164840.
  void area(std::uint32_t code) {
    world.corve.x = in_cell(static_cast<std::int32_t>(code & 0xFF) - 16);
    world.corve.z = in_cell(static_cast<std::int32_t>(code >> 8) - 16);
  }
  // The shown list is emptied first, so the names returned belong to this one update and not to
  // earlier frames.
  std::vector<std::string> frame() {
    world.map.objects.shown.clear();
    update_world_objects(world, host.io);
    return game::testing::shown_names(world);
  }
  bool resume() {
    for (int i = 0; i < 20; ++i) {
      host.loads.settle();
      if (scenes::resume_after_loads(world, host.io)) return true;
    }
    return false;
  }
  // Earlier flags are wiped, so a table case cannot inherit anything from the case before it.
  void flags(const std::vector<std::int32_t>& set) {
    world.save.story_flags.clear();
    for (const std::int32_t f : set) world.save.set_story_flag(f);
  }
  // Reads the log of plain sound numbers. played() reads a separate log whose entries are pairs
  // with the sound number second, so a test must pick the counter that matches how the sound is
  // started.
  std::size_t requested(std::uint16_t n) const {
    const auto& r = world.sound.requests.recorded;
    return static_cast<std::size_t>(std::count(r.begin(), r.end(), n));
  }
  std::size_t played(std::uint16_t n) const {
    const auto& r = world.sound.requests.recorded_effects;
    return static_cast<std::size_t>(std::count_if(r.begin(), r.end(), [&](const auto& p) { return p.second == n; }));
  }
};

TEST(Areas, NoCellZero) {
  // Position 0 belongs to cell -1 (key byte 15) and position 1 to cell 1 (key byte 17). Key byte
  // 16, which would be cell 0, is skipped.
  EXPECT_EQ(objects::cell_key(0, -1) & 0xFF, 0x0Fu);
  EXPECT_EQ(objects::cell_key(1, -1) & 0xFF, 0x11u);
  // Cell 1 ends at 163839, so 163840 is already cell 2, or 0x12 in the low byte.
  EXPECT_EQ(objects::cell_key(163840, -327680), 0xD12u);  // -327680 is cell -3
}

TEST_F(Upper, EachAreaShowsItsObjectsByTheStoryFlags) {
  struct Case {
    std::uint32_t area;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  // Names are compared as an ordered list, so a change in the order of showing fails a case just
  // as a missing object does. Neighbouring rows often differ by one flag: in 0xE14, adding 539 to
  // 551 takes KEY_HIDE away.
  const Case cases[] = {
      {0xC0B, {}, {}},
      {0xC0B, {569}, {"DIARY_HI"}},
      {0xF12, {}, {"KAIGAR_H", "KAIGAL_H"}},
      {0xF12, {498, 499}, {"KAIGAR2_", "KAIGAL2_"}},
      {0xE0F, {}, {"STONE_HI", "WINDOW_H", "PAD_NEAR", "KEYX2_HI"}},
      {0xE14, {551}, {"BED3_HID", "KEY_HIDE"}},
      {0xE14, {551, 539}, {"BED3_HID"}},
      {0xE12, {}, {"JELLY_NE"}},
      {0xE12, {556}, {"KEY_HIDE"}},
      {0xE11, {}, {"REF1_HID", "SWORD_HI", "CHAIN1_N"}},
      {0xE11, {538, 552}, {"REF1_HID", "CHAIN1_H"}},
      {0xE11, {557}, {"REF2_HID", "DOR1_HID", "DOR2_HID", "DOR3_HID", "DOR4_HID", "CHAIN1_N"}},
      {0xC0E, {}, {"FUTA1_HI"}},
      {0xC0E, {486, 549}, {"KEY_HIDE", "FUTA2_HI"}},
      {0xC0E, {486, 529, 549}, {"FUTA2_HI"}},
      {0xD15, {}, {"DOOR_HID"}},
      {0xE0D, {}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID"}},
      {0xF0F, {}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID"}},
      {0xD12, {540, 544}, {"GOFUA_HI", "GOFUE_HI", "PAD_NEAR"}},
  };
  for (const Case& c : cases) {
    // The case's flags come first because flags() clears the whole set; the pickup flags added
    // next would be lost if the two were swapped. With those set, the expected lists need no
    // pickup models.
    flags(c.flags);
    for (const std::int32_t f : {27, 28, 29, 30, 31, 32, 33, 86}) world.save.set_story_flag(f);  // pickups taken
    enter();
    area(c.area);
    EXPECT_EQ(frame(), c.shown) << std::hex << c.area;
  }
}

TEST_F(Upper, TheDoorsTakeTheirAnglesAndTheLeavesTheDoorWords) {
  world.save.set_story_flag(557);
  enter();
  st(world).door_angles = {284, 659, -568, -170};
  area(0xE11);
  frame();
  // A reference, not a copy: the second frame() below refills the same list, and the later checks
  // read the new contents through it.
  const auto& shown = world.map.objects.shown;
  ASSERT_GE(shown.size(), 5u);
  // Entry 0 is REF2_HID, so the four doors are entries 1 to 4 and take door_angles 0 to 3.
  EXPECT_EQ(shown[1].turn_y, 284);
  EXPECT_EQ(shown[4].turn_y, -170);
  st(world).script.doors[3] = -100000;
  area(0xE0D);
  frame();
  ASSERT_EQ(shown.size(), 6u);
  // Shown positions are world units divided by 16 with an arithmetic shift, which rounds down:
  // -413286 becomes -25831, and the door word -100000 becomes -6250.
  EXPECT_EQ(shown[3].x, -413286 >> 4);
  EXPECT_EQ(shown[3].z, -100000 >> 4);
}

TEST_F(Upper, TheChainFlagsFollowTheSwordAndTheChain) {
  enter();
  area(0xE11);
  struct Case {
    std::vector<std::int32_t> flags;
    bool f553, f554;
  };
  // The third case starts with 553 and 554 already set and lacks 538, which shows that a frame
  // clears the two flags as well as setting them.
  const Case cases[] = {{{538}, true, false}, {{538, 552}, false, true}, {{552, 553, 554}, false, false}, {{}, false, false}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const std::int32_t f : c.flags) world.save.set_story_flag(f);
    frame();
    EXPECT_EQ(world.save.story_flag(553), c.f553);
    EXPECT_EQ(world.save.story_flag(554), c.f554);
  }
}

TEST_F(Upper, Sound1528OncePerSave) {
  enter();
  area(0xF0C);
  // The limit is strict: z -77824 leaves flag 478 clear, and one unit less sets it. Both values
  // stay inside z cell -1, so the area does not change between the two frames.
  world.corve.z = -77824;  // not below
  frame();
  EXPECT_FALSE(world.save.story_flag(478));
  world.corve.z = -77825;
  frame();
  EXPECT_TRUE(world.save.story_flag(478));
}

TEST_F(Upper, TheBoxRoomSoundPlaysFirstOnEntryThenByItsRoll) {
  flags({486});
  enter();
  area(0xC0E);
  // Read after enter(), because entering draws from the same generator to scatter the beans. Taken
  // earlier, it would not predict the roll below.
  const std::uint32_t before = world.random.state;
  frame();
  EXPECT_EQ(played(1653), 1u);
  const std::uint32_t r = (before * 1664525u + 1013904223u) >> 17;
  // The generator's top 15 bits are masked to 0 to 8191 and raised by 819, so the next wait lies
  // between 819 and 9010 and the frame that follows stays silent.
  EXPECT_EQ(st(world).sound_1653_countdown, (r & 0x1FFF) + 819);
  frame();
  EXPECT_EQ(played(1653), 1u);
  world.save.set_story_flag(549);  // the machine off: no more
  // The countdown is forced to 0 so that the sound would be due; flag 549 alone then keeps it
  // quiet.
  st(world).sound_1653_countdown = 0;
  frame();
  EXPECT_EQ(played(1653), 1u);
}

TEST_F(Upper, TheHumStartsStopsOnceAndStartsAgain) {
  enter();
  area(0xE15);
  frame();
  EXPECT_EQ(requested(1503), 1u);
  EXPECT_EQ(st(world).hum_state, 1);
  frame();
  EXPECT_EQ(requested(1503), 1u);  // kept, not asked again
  area(0xE14);
  frame();
  EXPECT_EQ(st(world).hum_state, 0);
  frame();
  area(0xE15);
  frame();
  EXPECT_EQ(requested(1503), 2u);
  // The hum is stopped by leaving before flag 549 is set, so coming back tests whether it may
  // start, not whether a running one goes on.
  area(0xE14);
  frame();
  world.save.set_story_flag(549);
  area(0xE15);
  frame();
  EXPECT_EQ(requested(1503), 2u);
  EXPECT_EQ(st(world).hum_state, 0);
}

TEST_F(Upper, TheBeansComeFromTheSeededGenerator) {
  // The seed must be set before enter(), which places the beans. The local x repeats the same
  // sequence beside it.
  world.random.state = 12345;
  std::uint32_t x = 12345;
  std::vector<std::int16_t> sine(4096);
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<std::int16_t>(i);
  host.data->tables.sine = sine;
  enter();
  for (std::size_t i = 0; i < BEANS; ++i) {
    // Each bean takes seven draws in a fixed order: y, z, two that are not checked here, the third
    // angle, the heading and the speed. Adding or reordering a draw shifts the values of the beans
    // after it.
    std::uint32_t v[7];
    for (auto& r : v) {
      x = x * 1664525u + 1013904223u;
      r = x >> 17;
    }
    const Bean& b = st(world).beans[i];
    // The ranges are y -5939 to -5531 and z -250142 to -249570, with x fixed.
    EXPECT_EQ(b.at, (Point{255180, static_cast<std::int32_t>(v[0] % 409) - 5939,
                           static_cast<std::int32_t>(v[1] % 573) - 250142}))
        << i;
    EXPECT_EQ(b.angles[2], static_cast<std::int16_t>(v[4] & 0xFFF));
    EXPECT_EQ(b.heading, v[5] & 0xFFF);
    // The raw speed 512 to 1023 is scaled by 9011/4096, which gives 1126 to 2250.
    EXPECT_EQ(b.speed, static_cast<std::int16_t>((static_cast<std::int32_t>(512 + (v[6] & 0x1FF)) * 9011) >> 12));
  }
  // Equal states prove that entering draws seven numbers a bean and no more.
  EXPECT_EQ(world.random.state, x);
  EXPECT_EQ(world.map.objects.list[st(world).bean_objects[15]].name, "BEAN8_HI");
}

TEST_F(Upper, TheSquaresSolveOn638InAnyOrder) {
  // Puts the cursor on the centre of a square, in 4096ths of a pixel step, and chooses it. Square
  // 8 is column 1, row 2, so the cursor stands at (0, 44).
  const auto choose = [&](std::int32_t panel, std::int32_t square) {
    st(world).panel = panel;
    const std::int32_t c = (square - 1) % 3, r = (square - 1) / 3;
    st(world).cursor = {(35 * c - 35) * 4096, (35 * r - 26) * 4096};
    choose_square(world, host.io);
  };
  // Step 9 is where squares are chosen, and a solved set moves on to 10. The step stays 9 after
  // two right panels and changes with the third, whichever panel that is.
  world.steps[5] = 9;
  choose(6, 8);
  choose(1, 6);
  EXPECT_EQ(world.steps[5], 9);
  choose(5, 3);
  EXPECT_EQ(world.steps[5], 10);
  // The same squares on other panels do not.
  world.save.story_flags.clear();
  // Solving left the step at 10, so it is put back before the swapped squares are tried.
  world.steps[5] = 9;
  choose(5, 6);
  choose(1, 3);
  choose(6, 8);
  EXPECT_EQ(world.steps[5], 9);
  // Square 8 on panel 1 clears 507 to 509 and sets 510.
  for (const std::int32_t f : {507, 508, 509}) world.save.set_story_flag(f);
  choose(1, 8);
  EXPECT_EQ(st(world).chosen_square, 8);
  for (const std::int32_t f : {507, 508, 509}) EXPECT_FALSE(world.save.story_flag(f));
  EXPECT_TRUE(world.save.story_flag(510));
  // Three choices solved the panels, three were misplaced and one replaced a square: seven calls,
  // one sound each.
  EXPECT_EQ(requested(SQUARE_SOUND), 7u);
  // Between squares nothing is chosen.
  st(world).cursor = {11 * 4096, 0};
  // Column centres are at -35, 0 and 35, so x 11 falls between two squares, and the earlier choice
  // of 8 is kept.
  choose_square(world, host.io);
  EXPECT_EQ(st(world).chosen_square, 8);
}

TEST_F(Upper, TheChainsRattleByTheirCountdowns) {
  auto& k = st(world).chain_countdowns;
  k[1] = 1;
  const std::uint32_t before = world.random.state;
  chain_rattle(world, true);
  // A step of 68 would take 1 below zero, but the countdown stops at 0. The new wait is drawn by
  // the next call, which is why the generator has not moved yet.
  EXPECT_EQ(k[1], 0);
  EXPECT_EQ(world.random.state, before);
  chain_rattle(world, true);
  const std::uint32_t r = (before * 1664525u + 1013904223u) >> 17;
  // The wait runs from 4915 to 11467. Passing true works on countdown 1 and leaves countdown 0
  // alone.
  EXPECT_EQ(k[1], static_cast<std::int16_t>(r % 6553 + 4915));
  EXPECT_EQ(k[0], 0);
  world.save.set_story_flag(555);
  chain_rattle(world, false);
  EXPECT_EQ(k[0], 0);
  // Countdown 0 was due, yet with flag 555 set the second chain draws nothing: the generator is
  // still one step past its start.
  EXPECT_EQ(world.random.state, (before * 1664525u + 1013904223u));
}

TEST_F(Upper, TheCommonPickupByTriggerArea) {
  struct Case {
    std::int32_t area, difficulty;
    pickups::Common got;
  };
  // Area 212 gives 12 at difficulty -1 and 6 at 0. Areas 211 and 220 have no entry of their own
  // and get the fallback.
  const Case cases[] = {{212, -1, {193, 12, 27, 9}}, {212, 0, {193, 6, 27, 9}}, {219, 0, {32, 1, 86, 6}},
                        {211, 0, pickups::FALLBACK}, {220, 0, pickups::FALLBACK}};
  for (const Case& c : cases) {
    world.save.difficulty = c.difficulty;
    world.options.more_ammo = 0;
    EXPECT_EQ(common_pickup(world, c.area), c.got) << c.area;
  }
}

TEST_F(Upper, TheRoomEntryAsksTheDimmetAndKeepsFlag420) {
  spawn_npcs(world, host.io);
  EXPECT_TRUE(world.save.story_flag(420));
  ASSERT_FALSE(world.chars.models.empty());
  EXPECT_EQ(world.chars.models.back().kind, 7);
  // Flag 420 is kept as the reverse of 549 at each spawn, so a second call must clear what the
  // first one set.
  world.save.set_story_flag(549);
  spawn_npcs(world, host.io);
  EXPECT_FALSE(world.save.story_flag(420));
}

TEST_F(Upper, ResumePointSixUnfinishedGoesOnAtSeven) {
  st(world).waiting_step = 6;
  bool at_seven = false, done = false;
  for (int i = 0; i < 20 && !done; ++i) {
    host.loads.settle();
    done = scenes::resume_after_loads(world, host.io);
    // Point 7 is noted only while the resume is unfinished, since finishing puts waiting_step back
    // to NOT_WAITING.
    at_seven = at_seven || (!done && st(world).waiting_step == 7);
  }
  ASSERT_TRUE(done);
  EXPECT_TRUE(at_seven);  // the models asked at point 6 were waited for at point 7
  EXPECT_EQ(st(world).waiting_step, NOT_WAITING);
  ASSERT_EQ(world.chars.slots.size(), 4u);  // each spawned once
  EXPECT_EQ(world.chars.slots[0].kind, 38);
  EXPECT_EQ(world.chars.slots[1].kind, 30);
  EXPECT_EQ(world.chars.slots[3].kind, 42);
  EXPECT_EQ(world.events.border_status, 20);
  EXPECT_EQ(world.environment.spot_gain, 2457);
}

TEST_F(Upper, ScriptsWithoutASceneEndTheEventAtOnce) {
  for (const std::uint32_t script : {13u, 19u, 46u, 200u}) {
    // Set again for each script, because the one before gave play back. Step 3 is there so that
    // the reset to 0 can be seen.
    world.play_state = PlayState::EventCall;
    world.steps[5] = 3;
    event(world, host.io, script);
    EXPECT_EQ(world.play_state, PlayState::Gameplay) << script;
    EXPECT_EQ(world.steps[5], 0) << script;
  }
}

TEST_F(Upper, AnotherPlacesStateIsReplaced) {
  // The world now holds another place's state. Asking about waiting loads must cope with that, and
  // st() is then called just for its effect of putting a fresh state in its place.
  world.place = map7_s00::start_map_state();
  EXPECT_FALSE(waits_for_loads(world));
  st(world);
  EXPECT_EQ(world.place.variant, 21);
  // A track time of -1 means that no track is running.
  EXPECT_EQ(st(world).track_time, -1);
  EXPECT_EQ(st(world).keypad_keys[4], 26);
  EXPECT_EQ(st(world).script.doors[5], -249446);
}

}  // namespace
}  // namespace game::maps::places::map7_s02
