// The deep sewer outside its scenes: its table row and State, the floor that
// gives way (every creature north of its edge taken, the spawn bits kept on
// the harder settings by chance), the hanging body's sway and creep, the
// paper map and the pickups by the player's cell, the Noosels dropping in
// past x 196608 while their drop cannot be seen, and the autosave.
#include "game/src/maps/places/map6_s03.hpp"

#include <gtest/gtest.h>

#include "game/src/camera/follow.hpp"
#include "game/src/chars.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maths.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map6_s03 {
namespace {

using game::testing::has;

struct Sewer : ::testing::Test, game::testing::PlaceStep {
  Sewer() : PlaceStep(MODULE) {}
  void stand(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
  }
  chars::Character& creature(std::int32_t kind, std::int32_t x, std::int32_t z, std::int32_t spawn_point) {
    chars::Character c;
    c.kind = kind;
    c.used = 1;
    c.position = {x, 0, z};
    c.spawn_point = spawn_point;
    world.chars.slots.push_back(c);
    return world.chars.slots.back();
  }
  // The view looks along z from (x, z) (world units) over the drop box.
  void look_from(std::int32_t x, std::int32_t z) {
    world.view.eye = {x >> 4, -128, z >> 4};
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    world.screen_width = 320;
    world.screen_height = 224;
    world.projection_distance = 256;
  }
  // One step from the random state `seed` with no sway and no creep, their
  // drifts as given.
  void drift_from(std::uint32_t seed, std::int8_t sway_dir, std::int8_t creep_dir) {
    State& s = st(world);
    s.sway = 0;
    s.sway_dir = sway_dir;
    s.creep = 0;
    s.creep_dir = creep_dir;
    world.random.state = seed;
    frame();
  }
};

TEST(SewerTable, TheRowTakesTheModulesHooks) {
  world::World w{std::make_shared<data::GameData>()};
  w.map.name = "map6_s03";
  const PlaceEntry& e = matched(w);
  EXPECT_EQ(e.start_map_state, &start_map_state);
  EXPECT_EQ(e.event, &event);
  EXPECT_EQ(e.resume, &resume);
  EXPECT_EQ(e.hand_over, nullptr);
  EXPECT_EQ(e.variant, 8);
  EXPECT_EQ(e.snow_map, 255);
  EXPECT_EQ(routine_of(e, 7), std::optional<std::uint8_t>{3});
  EXPECT_EQ(routine_of(e, 10), std::optional<std::uint8_t>{4});
}

TEST_F(Sewer, TheStateIsFreshAndEntryNamesTheObjectsInOrder) {
  world.place = MapState{};
  EXPECT_EQ(st(world).creep, 0);
  EXPECT_EQ(world.place.variant, 8);
  st(world).sway = 9;
  st(world).creep_dir = 2;
  world.chars.limit = 7;
  enter_again();
  const State& s = st(world);
  EXPECT_EQ(s.sway, 0);
  EXPECT_EQ(s.creep_dir, 0);
  EXPECT_EQ(world.chars.limit, 7u);  // only the easy setting lowers it
  const auto& list = world.map.objects.list;
  EXPECT_EQ(list[s.floor_objects[0]].name, "YUKABFO1");
  EXPECT_EQ(list[s.floor_objects[1]].name, "YUKAAFT1");
  EXPECT_EQ(list[s.body_object].name, "SITAI_NE");
  EXPECT_EQ(list[s.map_object].name, "MP_DRNBK");
  EXPECT_EQ(list[s.pickup_meshes[0]].name, "AIDKIT_N");
  EXPECT_EQ(list[s.pickup_meshes[5]].name, "SHOT_NEA");
  world.save.difficulty = -1;
  enter_again();
  EXPECT_EQ(world.chars.limit, 3u);
}

TEST_F(Sewer, TheFloorShowsAtXZeroAndBelowWithItsCollisionGroups) {
  struct Case {
    std::int32_t x;
    bool gone;
    std::vector<std::string> shown;
    std::uint32_t groups;
  };
  const Case cases[] = {
      {0, false, {"YUKABFO1"}, 3},
      {-500000, false, {"YUKABFO1"}, 3},
      {0, true, {"YUKAAFT1"}, 13},
      {1, false, {}, 1},
      {1, true, {}, 1},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    world.save.set_story_flag(430);  // given way before: only the object and groups here
    if (c.gone) world.save.set_story_flag(435);
    stand(c.x, 500000);
    EXPECT_EQ(frame(), c.shown) << c.x;
    EXPECT_EQ(world.map.physics.flags, c.groups) << c.x;
  }
}

TEST_F(Sewer, TheFloorGivingWayTakesEveryCreatureNorthOfItsEdgeOnce) {
  world.save.map = 20;
  world.save.enemy_states[20] = 0xFFFFFFFFu;
  creature(7, 400000, FLOOR_EDGE_Z - 1, 3);  // far from the player: taken all the same
  creature(8, -80000, FLOOR_EDGE_Z, 4);  // on the edge: stays
  creature(9, -80000, -900000, 40);  // taken; a spawn point past the word's bits
  creature(0, -80000, 0, 5);  // an empty slot
  creature(10, -80000, 100000, -1);  // no spawn point
  world.save.set_story_flag(435);
  stand(-1, 500000);
  frame();
  EXPECT_TRUE(world.save.story_flag(430));
  EXPECT_EQ(effects_of(FLOOR_SOUND), 1u);
  const auto& slots = world.chars.slots;
  EXPECT_EQ(slots[0].kind, 0);
  EXPECT_EQ(slots[1].kind, 8);
  EXPECT_EQ(slots[2].kind, 0);
  EXPECT_EQ(slots[4].kind, 0);
  EXPECT_EQ(world.save.enemy_states[20], ~(1u << 3));
  // Once only.
  world.chars.slots[1].position[2] = 0;
  frame();
  EXPECT_EQ(effects_of(FLOOR_SOUND), 1u);
  EXPECT_EQ(slots[1].kind, 8);
}

TEST_F(Sewer, NothingGivesWayBeforeItsFlagOrEastOfXZero) {
  creature(7, -80000, 0, 3);
  stand(-1, 500000);
  frame();
  EXPECT_EQ(world.chars.slots[0].kind, 7);
  world.save.set_story_flag(435);
  stand(1, 500000);
  frame();
  EXPECT_EQ(world.chars.slots[0].kind, 7);
  EXPECT_FALSE(world.save.story_flag(430));
}

TEST_F(Sewer, OnTheHarderSettingsSomeTakenCreaturesMayComeBack) {
  const struct {
    std::int32_t difficulty;
    bool some_kept;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& c : cases) {
    world.save.story_flags.clear();
    world.save.set_story_flag(435);
    world.save.difficulty = c.difficulty;
    world.save.map = 3;
    world.save.enemy_states[3] = 0xFFFFFFFFu;
    world.chars.slots.clear();
    for (std::int32_t i = 0; i < 32; ++i) creature(7, -80000, 0, i);
    world.random.state = 12345;
    stand(-1, 500000);
    frame();
    const std::uint32_t left = world.save.enemy_states[3];
    EXPECT_EQ(left != 0, c.some_kept) << c.difficulty;
    EXPECT_NE(left, 0xFFFFFFFFu) << c.difficulty;  // most stay gone
    for (const auto& s : world.chars.slots) EXPECT_EQ(s.kind, 0) << c.difficulty;
  }
}

TEST_F(Sewer, AnOutOfRangePlaceNumberKeepsEverySpawnBit) {
  for (const std::int32_t place : {-1, 1000}) {
    world.save.story_flags.clear();
    world.save.set_story_flag(435);
    world.save.map = place;
    world.chars.slots.clear();
    creature(7, -80000, 0, 2);
    const auto before = world.save.enemy_states;
    stand(-1, 500000);
    frame();
    EXPECT_EQ(world.chars.slots[0].kind, 0) << place;
    EXPECT_EQ(world.save.enemy_states, before) << place;
  }
}

TEST_F(Sewer, TheHangingBodyShowsInItsCellAndItsCreepNeverGoesBelowZero) {
  struct Case {
    std::int32_t x, z;
    bool shown;
  };
  const Case cells[] = {{163840, 1, true},      {327679, 163839, true}, {163839, 80000, false},
                        {327680, 80000, false}, {200000, 0, false},     {200000, 163840, false}};
  for (const Case& c : cells) {
    stand(c.x, c.z);
    EXPECT_EQ(has(frame(), "SITAI_NE"), c.shown) << c.x << "," << c.z;
  }
  for (const std::uint32_t seed : {1u, 77u, 0xDEADBEEFu, 424242u}) {
    world.place = start_map_state();
    enter_again();
    world.random.state = seed;
    stand(200000, 80000);
    std::int32_t low_sway = 0, high_sway = 0, high_creep = 0;
    for (int i = 0; i < 4000; ++i) {
      frame();
      const State& s = st(world);
      ASSERT_GE(s.creep, 0) << seed << " " << i;
      ASSERT_GE(s.sway_dir, -2);
      ASSERT_LE(s.sway_dir, 2);
      ASSERT_GE(s.creep_dir, -2);
      ASSERT_LE(s.creep_dir, 2);
      low_sway = std::min<std::int32_t>(low_sway, s.sway);
      high_sway = std::max<std::int32_t>(high_sway, s.sway);
      high_creep = std::max<std::int32_t>(high_creep, s.creep);
      const auto& shown = world.map.objects.shown;
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].z, (80691 + s.creep) >> 4);
      EXPECT_EQ(shown[0].turn_y, ((2048 + s.sway + 2048) & 0xFFF) - 2048);  // a twelve-bit turn
    }
    // Pushed back once past 32 to 63 either way; it moves both ways.
    EXPECT_GE(low_sway, -70) << seed;
    EXPECT_LE(high_sway, 70) << seed;
    EXPECT_LT(low_sway, 0) << seed;
    EXPECT_GT(high_sway, 0) << seed;
    EXPECT_GT(high_creep, 0) << seed;
  }
}

TEST_F(Sewer, TheSwaysDriftIsRedrawnOnlyWhenADrawHasNoneOfTheBits0x3E0000) {
  struct Case {
    std::uint32_t seed;  // the state two draws before the drift's test draw
    std::uint32_t test;  // that draw
    std::int8_t dir;
  };
  // A drift of 1 with no sway: the test draw keeps it when it has one of
  // the bits 0x3E0000, else the next draw gives a new one.
  const Case cases[] = {
      {110691102, 0x00020000, 1},   // bit 17: kept
      {3934716702, 0x00200000, 1},  // bit 21: kept
      {3463775006, 0x003E0000, 1},
      {3718710046, 0x00400000, -2},  // bit 22 lies outside: redrawn
      {4278190878, 0x00010000, 0},   // bit 16 too
      {2003239710, 0x80000000, 2},
      {3673098935, 0x80000001, 0},
      {4150723358, 0x00000000, -2},
  };
  stand(170000, 80000);
  for (const Case& c : cases) {
    ASSERT_EQ(maths::step_random(maths::step_random(c.seed)), c.test);
    drift_from(c.seed, 1, 0);
    EXPECT_EQ(st(world).sway_dir, c.dir) << std::hex << c.test;
  }
}

TEST_F(Sewer, TheCreepsDriftIsRedrawnOnlyWhenADrawHasNoneOfTheBits0x7E0000) {
  struct Case {
    std::uint32_t seed;  // the state five draws before the creep's test draw
    std::uint32_t test;
    std::int8_t dir;
  };
  // No sway drift (three draws for the sway), a creep drift of 1 and no
  // creep: the fifth draw keeps it with one of the bits 0x7E0000.
  const Case cases[] = {
      {3870176033, 0x00020000, 1},  // bit 17: kept
      {3422827297, 0x00400000, 1},  // bit 22: kept
      {3376689953, 0x00800000, 0},  // bit 23 lies outside: redrawn
      {1522086689, 0x00010000, 0},  // bit 16 too
      {1788788502, 0x40000001, -2},
      {3468964641, 0x00000000, -2},
  };
  stand(170000, 80000);
  for (const Case& c : cases) {
    std::uint32_t r = c.seed;
    for (int i = 0; i < 5; ++i) r = maths::step_random(r);
    ASSERT_EQ(r, c.test);
    drift_from(c.seed, 0, 1);
    EXPECT_EQ(st(world).creep_dir, c.dir) << std::hex << c.test;
  }
}

TEST_F(Sewer, ThePaperMapAndThePickupsShowInTheirCellsUntilTaken) {
  stand(-163839, 1);
  EXPECT_EQ(frame(), (std::vector<std::string>{"YUKABFO1", "MP_DRNBK"}));
  stand(0, 163839);
  EXPECT_TRUE(has(frame(), "MP_DRNBK"));
  stand(-163840, 80000);
  EXPECT_FALSE(has(frame(), "MP_DRNBK"));
  stand(-1000, 163840);
  EXPECT_FALSE(has(frame(), "MP_DRNBK"));
  world.save.set_story_flag(436);
  stand(-1000, 80000);
  EXPECT_FALSE(has(frame(), "MP_DRNBK"));

  stand(1, 163840);
  EXPECT_EQ(frame(), (std::vector<std::string>{"DRINK_NE", "BULLET_N", "DRINK_NE"}));
  stand(163839, 327679);
  EXPECT_EQ(frame().size(), 3u);
  world.save.set_story_flag(726);
  EXPECT_EQ(frame(), (std::vector<std::string>{"DRINK_NE", "DRINK_NE"}));
  for (const auto& [x, z] : {std::pair{0, 200000}, {163840, 200000}, {80000, 163839}, {80000, 327680}}) {
    stand(x, z);
    EXPECT_FALSE(has(frame(), "DRINK_NE")) << x << "," << z;
  }
}

TEST_F(Sewer, TheNooselsDropInOncePastX196608WhileTheirDropCannotBeSeen) {
  world.chars.limit = 8;
  creature(7, 131071, 0, 3);  // behind the player: taken
  creature(24, 0, 0, 6);
  creature(7, 131072, 0, 5);  // stays
  creature(30, 100, 0, 7);  // a kind past 24: taken, its mark kept
  world.chars.spawned.assign(2, 1);
  world.chars.spawned.push_back(1);
  look_from(170000, 300000);  // past the box, looking away from it
  stand(NOOSELS_PAST_X, 80000);
  frame();
  EXPECT_FALSE(world.save.story_flag(439));
  EXPECT_EQ(world.chars.slots[0].kind, 7);
  // In view: nothing comes.
  look_from(170000, 0);
  stand(NOOSELS_PAST_X + 1, 80000);
  frame();
  EXPECT_FALSE(world.save.story_flag(439));
  look_from(170000, 300000);
  world.sound.requests.recorded.clear();
  frame();
  EXPECT_TRUE(world.save.story_flag(439));
  const auto& slots = world.chars.slots;
  const auto of_kind = [&](std::int32_t k) {
    return std::count_if(slots.begin(), slots.end(), [&](const auto& c) { return c.kind == k; });
  };
  // The creatures behind the player are gone (their slots taken by the
  // Noosels); the one at 131072 stays.
  EXPECT_EQ(of_kind(7), 1);
  EXPECT_EQ(of_kind(24), 0);
  EXPECT_EQ(of_kind(30), 0);
  EXPECT_EQ(world.chars.spawned.at(3), 0);
  EXPECT_EQ(world.chars.spawned.at(6), 0);
  EXPECT_EQ(world.chars.spawned.at(2), 1);
  const std::array<std::array<std::int32_t, 2>, 2> drops{{{172851, 85606}, {168345, 77824}}};
  for (const auto& [x, z] : drops) {
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(),
                            [&](const auto& c) { return c.kind == NOOSEL && c.position[0] == x && c.position[2] == z; }),
              1)
        << x;
  }
  const auto noosels = std::count_if(slots.begin(), slots.end(), [](const auto& c) { return c.kind == NOOSEL; });
  EXPECT_EQ(noosels, 2);
  EXPECT_EQ(requests_of(NOOSELS_SOUND) + effects_of(NOOSELS_SOUND), 1u);
  frame();
  EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](const auto& c) { return c.kind == NOOSEL; }), 2);
}

TEST_F(Sewer, TheAutosaveComesOnceWhenAsked) {
  stand(-5000, 90000);
  frame();
  EXPECT_FALSE(world.save.story_flag(429));
  world.save.set_story_flag(432);
  frame();
  EXPECT_TRUE(world.save.story_flag(429));
  EXPECT_EQ(world.save.corve.x, -5000);
  stand(-6000, 90000);
  frame();
  EXPECT_EQ(world.save.corve.x, -5000);
}

TEST_F(Sewer, TheFloorKeepsGoneTheSpawnPointsUpTo31) {
  for (const std::int32_t point : {30, 31, 32}) {
    world.save.story_flags.clear();
    world.save.set_story_flag(435);
    world.save.map = 20;
    world.save.enemy_states[20] = 0xFFFFFFFFu;
    world.chars.slots.clear();
    creature(7, -80000, 0, point);
    stand(-1, 500000);
    frame();
    EXPECT_EQ(world.save.enemy_states[20], point <= 31 ? ~(1u << point) : 0xFFFFFFFFu) << point;
  }
}

}  // namespace
}  // namespace game::maps::places::map6_s03
