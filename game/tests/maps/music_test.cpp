// The music of each map: which function a map has, the songs they choose and
// what they hand the layer mixer, over hand-set rooms, story flags, players
// and creatures.
#include "game/src/maps/music.hpp"

#include <gtest/gtest.h>

#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/world.hpp"
#include "game/tests/boot_fixture.hpp"
#include "game/tests/carry.hpp"

namespace game::maps::music {
namespace {

using world::World;
using Volumes = std::array<std::uint8_t, 8>;

// The expected volumes, one byte for each of eight layers. In the tables below V1 belongs to the
// school maps and to songs 13 and 33 of otherworld_town, V2 to sewer, V3 to hospital_other, V4 to
// its song 31, and V5 to song 2 of otherworld_town.
constexpr Volumes V1{128, 128, 128, 128, 128, 128, 128, 128};
constexpr Volumes V2{128, 128, 255, 128, 128, 128, 0, 0};
constexpr Volumes V3{128, 128, 128, 128, 128, 96, 96, 0};
constexpr Volumes V4{128, 112, 128, 128, 0, 0, 0, 0};
constexpr Volumes V5{128, 128, 96, 80, 80, 112, 0, 0};

// Builds game data with three map records whose volume sets can be told apart by their numbers, so
// an expected set shows which record and table it was read from. Each call builds new data, so a
// test can change the sine table of its own world without touching another's.
std::shared_ptr<data::GameData> music_data() {
  auto d = testing::boot_data();
  // A flat sine table takes the wave out of the results. Tests that need a wave put in a table of
  // their own.
  d->tables.sine.assign(4096, 0);
  records::maps::Map road;
  road.name = "map0_s02";
  // The first byte is the table's own index, so a result starting with 6 came from table 6.
  for (std::uint8_t t = 0; t < 9; ++t) road.music_limit_tables.push_back({{t, 1, 2, 3, 4, 5, 6, 7}});
  road.music_limit_tables[3].limits.pop_back();  // seven bytes: no volumes
  d->maps.maps.push_back(road);
  records::maps::Map old;
  old.name = "map2_s00";
  old.music.limits = {10, 20, 30, 40, 50, 60, 70, 80};
  d->maps.maps.push_back(old);
  records::maps::Map last;
  last.name = "map7_s01";
  last.music_room_layers.push_back({{0, 1, 2, 3, 8, 5, 6, 9}});
  // Here the index fills all eight bytes of a table, which is what the t(n) of the last area's
  // test expects.
  for (std::uint8_t t = 0; t < 5; ++t) last.music_limit_tables.push_back({{t, t, t, t, t, t, t, t}});
  d->maps.maps.push_back(last);
  return d;
}

// One world on a chosen map, with short ways to set what the music functions read: room, song in
// place, story flags and the creature in slot 0. Changes made by a function stay in the world, so
// calling layers() twice on one Music tests what the first call left behind.
struct Music {
  World world{music_data()};

  Music(std::string_view map = "map0_s02") { world.map.name = map; }
  void flags(std::initializer_list<std::int32_t> on) {
    for (auto n : on) world.save.set_story_flag(n);
  }
  bool flag(std::int32_t n) const { return world.save.story_flag(n); }
  void at(std::uint32_t room, std::int8_t song = 0) {
    world.save.room = static_cast<std::int32_t>(room);
    world.sound.requests.song_in_place = song;
  }
  // The 0 means that no song is to be chosen, so the function answers with its layers.
  std::optional<Layers> layers(Routine r) { return decide(r, world, 0); }
  std::uint8_t value(std::uint8_t kind, std::uint8_t layer) const {
    for (const auto& v : world.map_music.values)
      if (v.kind == kind && v.layer == layer) return v.value;
    // A missing entry is reported as a failure, because the 0 returned would otherwise pass in
    // rows that expect a value of 0.
    ADD_FAILURE() << "no value " << int(kind) << "," << int(layer);
    return 0;
  }
  void creature(std::int32_t health, std::int32_t y = 0) {
    // Three slots are made although only the first is filled, because the song 40 test also sets a
    // flag in slot 2. A second call keeps the slots and changes just health and height.
    world.chars.slots.resize(3);
    world.chars.slots[0].health = health;
    world.chars.slots[0].position[1] = y;
  }
};

// The set is taken by value, so the caller's base set stays as it was.
Volumes with(Volumes v, std::size_t layer, std::uint8_t value) {
  v[layer] = value;
  return v;
}

TEST(Of, EveryListedMapHasItsFunctionAndOthersNone) {
  // The two near misses, map1_s0 and map1_s050, show that the whole name must match and not just
  // its beginning. Several maps share one function's behaviour, as map0_s02 and map5_s03 do with
  // town_road.
  const std::pair<const char*, Routine> cases[] = {
      {"map0_s02", town_road},       {"map5_s03", town_road},        {"map6_s01", boat},
      {"map1_s00", school_fog},      {"map1_s03", school_upstairs},  {"map1_s05", gorvane_fight},
      {"map1_s06", school_after},    {"map2_s00", old_town},         {"map4_s06", shop_quarter},
      {"map3_s06", hospital_fog},    {"map4_s04", hospital_other},   {"map4_s05", otherworld_town},
      {"map5_s00", sewer},           {"map5_s01", sewer_exit},       {"map6_s02", lighthouse},
      {"map6_s03", sewer_deep},      {"map6_s05", park},             {"map7_s00", nullptr},
      {"map1_s0", nullptr},          {"map1_s050", nullptr},         {"", nullptr},
  };
  for (const auto& [name, routine] : cases) EXPECT_EQ(of(name), routine) << name;
}

TEST(Choose, TheChoosingFunctionsPickTheirSongsAndMoveNoLayers) {
  struct Case {
    Routine fn;
    std::uint32_t room;
    std::vector<std::int32_t> flags;
    std::int32_t choose;
    std::int32_t song;  // 3: left as it was
  };
  // The boat shows how the flags combine: 23 with no flags, 20 once 424 is up, 23 again when 425
  // joins it, and 20 when 426 follows. The choose argument is 1, 2 or -1 here, and for these
  // functions each of them leads to a choice.
  const Case cases[] = {
      {town_road, 5, {}, 1, 6},
      {town_road, 17, {}, 1, 7},
      {town_road, 18, {}, 1, 29},
      {town_road, 18, {379}, 2, 7},
      {town_road, 9, {}, 1, 3},
      {boat, 0, {}, 1, 23},
      {boat, 0, {424, 425}, 1, 23},
      {boat, 0, {424, 425, 426}, 1, 20},
      {boat, 0, {424}, 1, 20},
      {hospital_fog, 0, {}, 1, 25},
      {hospital_fog, 0, {295}, 1, 16},
      {hospital_other, 0, {}, 1, 8},
      {hospital_other, 0, {237}, -1, 2},
      {park, 0, {}, 1, 37},
      {park, 0, {440}, 1, 39},
  };
  for (const auto& k : cases) {
    Music m;
    m.at(k.room);
    for (auto f : k.flags) m.flags({f});
    // Song 3 is put in beforehand, so the row for room 9 can show that the request kept its old
    // value.
    m.world.sound.requests.chosen_song = 3;
    // An empty result means that no layers go to the mixer on a call that chooses a song.
    EXPECT_FALSE(decide(k.fn, m.world, k.choose)) << k.room;
    EXPECT_EQ(m.world.sound.requests.chosen_song, k.song) << k.room << " " << k.flags.size();
  }
  // The park chooses only with 1; the others never choose.
  for (const Routine fn : {park, sewer, school_fog}) {
    Music m;
    m.world.sound.requests.chosen_song = 3;
    // When a function does not choose, it falls through to its layers even though the argument is
    // not 0, and the song request stays untouched.
    EXPECT_TRUE(decide(fn, m.world, 2));
    EXPECT_EQ(m.world.sound.requests.chosen_song, 3);
  }
}

// The player's light: not carried, carried and switched off, switched on.
enum class Light { NONE, OFF, ON };

// Carries the light the inventory's way and switches it as a scene does.
void hold_light(World& world, Light light) {
  // NONE returns before the light is carried or switched. OFF therefore differs from NONE by the
  // item in the inventory, which is what the rows marked as carried but off rely on.
  if (light == Light::NONE) return;
  game::testing::carry(world, 2);
  flashlight::set(world, light == Light::ON);
}

// One row for check(): where the player is, what is playing, which story flags are up, and the
// layers expected. Light and z come last with defaults, so that rows which don't depend on them
// can leave them out.
struct LayerCase {
  Routine fn;
  const char* map;
  std::uint32_t room;
  std::int8_t song;
  std::vector<std::int32_t> flags;
  Layers want;
  Light light = Light::NONE;
  std::int32_t z = 0;
};

void check(const LayerCase& k) {
  // A new world for each row keeps flags that a function raises or clears from reaching the next
  // row.
  Music m(k.map);
  m.at(k.room, k.song);
  for (auto f : k.flags) m.flags({f});
  hold_light(m.world, k.light);
  m.world.corve.z = k.z;
  const auto got = m.layers(k.fn);
  // Inside this helper a failed ASSERT leaves check() alone, so the caller's loop goes on with its
  // next row.
  ASSERT_TRUE(got);
  EXPECT_EQ(got->flags, k.want.flags) << k.map << " room " << k.room << " song " << int(k.song);
  EXPECT_EQ(got->step, k.want.step) << k.map << " room " << k.room << " song " << int(k.song);
  EXPECT_EQ(got->volumes, k.want.volumes) << k.map << " room " << k.room << " song " << int(k.song);
}

TEST(Layers, TheRoadsByRoomStoryAndSong) {
  // Mirrors the road tables of music_data: t(6) is the set read from table 6.
  const auto t = [](std::uint8_t n) { return Volumes{n, 1, 2, 3, 4, 5, 6, 7}; };
  // Rooms 2 and 4 answer 2 with the light on and 1 with it off. In rooms 19 and 20 with song 23,
  // the story adds bits to a base of 2: 424 and 425 give 6, which is 2 + 4, and 423, 425 and 426
  // give 14, which is 2 + 4 + 8. Room 18 reads table 4 during song 7 and table 5 otherwise.
  const LayerCase cases[] = {
      {town_road, "map0_s02", 0, 0, {}, {254, 409, t(0)}},
      {town_road, "map0_s02", 1, 0, {}, {513, 983040, t(0)}},
      {town_road, "map0_s02", 1, 0, {182}, {254, 983040, t(0)}},
      {town_road, "map0_s02", 3, 0, {}, {1, 409, t(1)}},
      {town_road, "map0_s02", 4, 0, {}, {2, 409, t(1)}, Light::ON},
      {town_road, "map0_s02", 2, 0, {}, {2, 409, t(1)}, Light::ON},
      {town_road, "map0_s02", 2, 0, {}, {1, 409, t(1)}, Light::OFF},  // carried, but off
      {town_road, "map0_s02", 4, 0, {}, {1, 409, t(1)}, Light::OFF},
      {town_road, "map0_s02", 5, 0, {}, {1, 409, t(0)}},
      {town_road, "map0_s02", 6, 34, {}, {513, 409, t(0)}},
      {town_road, "map0_s02", 7, 34, {395}, {254, 983040, t(0)}},
      {town_road, "map0_s02", 9, 34, {391, 395}, {513, 983040, t(0)}},
      {town_road, "map0_s02", 8, 5, {}, {1, 409, t(6)}},
      {town_road, "map0_s02", 10, 0, {312, 303}, {12, 1024, t(2)}},
      {town_road, "map0_s02", 12, 0, {303}, {8, 1024, t(2)}},
      {town_road, "map0_s02", 13, 0, {311}, {2, 512, t(2)}},
      {town_road, "map0_s02", 13, 0, {}, {513, 983040, t(2)}},
      {town_road, "map0_s02", 11, 0, {}, {513, 409, t(0)}},
      {town_road, "map0_s02", 17, 0, {}, {513, 409, std::nullopt}},  // set 3 holds seven bytes
      {town_road, "map0_s02", 18, 7, {379, 381}, {769, 983040, t(4)}},
      {town_road, "map0_s02", 18, 0, {379}, {769, 512, t(5)}},
      {town_road, "map0_s02", 18, 0, {381}, {510, 983040, t(5)}},
      {town_road, "map0_s02", 18, 0, {378}, {769, 1024, t(5)}},
      {town_road, "map0_s02", 18, 0, {}, {769, 512, t(5)}},
      {town_road, "map0_s02", 19, 0, {}, {22, 409, t(8)}},
      {town_road, "map0_s02", 20, 23, {}, {2, 1024, t(7)}},
      {town_road, "map0_s02", 20, 23, {424, 425}, {6, 1024, t(7)}},
      {town_road, "map0_s02", 19, 23, {423, 425, 426}, {14, 1024, t(7)}},
      {town_road, "map0_s02", 19, 23, {423, 427}, {26, 1024, t(7)}},
      {boat, "map0_s02", 21, 0, {}, {254, 409, t(0)}},
      {town_road, "map5_s02", 2, 0, {}, {1, 409, std::nullopt}},  // no record: no volumes
  };
  for (const auto& k : cases) check(k);
  // Both 379 and 381: 381 is cleared.
  Music m;
  m.at(18);
  m.flags({379, 381});
  // The result is dropped because this call is made for its effect on the story flags.
  m.layers(town_road);
  EXPECT_FALSE(m.flag(381));
}

TEST(Layers, TheSchoolHospitalTownAndSewers) {
  // None of these maps has a record in music_data, so V1 to V5 cannot have been read from one. In
  // hospital_other's song 31 each added flag replaces the answer before it: 4, then 2 with 293, 8
  // with 298, 513 with 299 and 1 with 294. In hospital_fog's room 1 the z edge lies between
  // 586547, which gives 14, and 586548, which gives 6.
  const LayerCase cases[] = {
      {school_fog, "map1_s00", 12, 0, {}, {4, 409, V1}},
      {school_fog, "map1_s00", 23, 0, {71}, {32, 409, V1}},
      {school_fog, "map1_s00", 23, 0, {71, 72}, {510, 409, V1}},
      {school_fog, "map1_s00", 23, 0, {72}, {32, 409, V1}},
      {school_fog, "map1_s00", 42, 0, {}, {0, 409, V1}},  // past the table
      {school_upstairs, "map1_s02", 5, 0, {}, {4, 409, V1}},
      {school_upstairs, "map1_s02", 5, 0, {121}, {1, 983040, V1}},
      {school_upstairs, "map1_s02", 5, 0, {121, 96}, {12, 983040, V1}},
      {school_upstairs, "map1_s02", 7, 0, {122}, {1, 983040, V1}},
      {school_upstairs, "map1_s02", 7, 0, {122, 98}, {4, 409, V1}},
      {school_upstairs, "map1_s02", 23, 0, {}, {1, 409, V1}},
      {school_upstairs, "map1_s02", 23, 0, {1202, 1173}, {16, 409, V1}},
      {school_upstairs, "map1_s02", 23, 0, {1202}, {510, 409, V1}},
      {school_upstairs, "map1_s02", 38, 0, {100}, {1, 1228, V1}},
      {school_upstairs, "map1_s02", 38, 0, {100, 107}, {2, 409, V1}},
      {school_after, "map1_s06", 0, 0, {133}, {254, 409, V1}},
      {school_after, "map1_s06", 0, 0, {}, {1, 409, V1}},
      {hospital_fog, "map3_s00", 3, 16, {}, {20, 614, std::nullopt}},
      {hospital_fog, "map3_s00", 1, 16, {}, {14, 614, std::nullopt}, Light::NONE, 586547},
      {hospital_fog, "map3_s00", 1, 16, {}, {6, 614, std::nullopt}, Light::NONE, 586548},
      {hospital_fog, "map3_s00", 1, 16, {197}, {4, 614, std::nullopt}, Light::NONE, 586548},
      {hospital_fog, "map3_s00", 17, 16, {211}, {100, 614, std::nullopt}},
      {hospital_fog, "map3_s00", 0, 16, {1552, 1558}, {286, 614, std::nullopt}},
      {hospital_fog, "map3_s00", 0, 25, {}, {510, 983040, std::nullopt}},
      {hospital_fog, "map3_s00", 0, 25, {295}, {769, 819, std::nullopt}},
      {hospital_fog, "map3_s00", 0, 34, {}, {513, 983040, std::nullopt}},
      {hospital_fog, "map3_s00", 0, 34, {1427}, {510, 983040, std::nullopt}},
      {hospital_fog, "map3_s00", 0, 34, {1427, 197}, {513, 819, std::nullopt}},
      {hospital_fog, "map3_s00", 0, 2, {}, {1, 614, std::nullopt}},
      {hospital_other, "map3_s02", 0, 8, {}, {254, 983040, V3}},
      {hospital_other, "map3_s02", 0, 32, {}, {1, 614, V3}},
      {hospital_other, "map3_s02", 0, 32, {338, 339}, {14, 614, V3}},
      {hospital_other, "map3_s02", 0, 32, {338, 339, 340}, {4, 614, V3}},
      {hospital_other, "map3_s02", 3, 31, {}, {4, 983040, V4}},
      {hospital_other, "map3_s02", 3, 31, {293}, {2, 1024, V4}},
      {hospital_other, "map3_s02", 3, 31, {293, 298}, {8, 512, V4}},
      {hospital_other, "map3_s02", 3, 31, {293, 298, 299}, {513, 2048, V4}},
      {hospital_other, "map3_s02", 3, 31, {293, 298, 299, 294}, {1, 983040, V4}},
      {hospital_other, "map3_s02", 3, 2, {}, {513, 614, V3}},
      {hospital_other, "map3_s02", 4, 2, {}, {1, 614, V3}},
      {hospital_other, "map3_s02", 5, 2, {}, {510, 614, V3}},
      {hospital_other, "map3_s02", 25, 2, {286}, {318, 614, V3}},  // 285 raised, 286 lowered
      {hospital_other, "map3_s02", 23, 2, {}, {30, 614, V3}},
      {hospital_other, "map3_s02", 26, 2, {285}, {4, 614, V3}},
      {hospital_other, "map3_s02", 58, 2, {}, {1, 614, V3}},
      {hospital_other, "map3_s02", 33, 2, {}, {40, 614, V3}},
      {otherworld_town, "map4_s02", 4, 2, {314}, {60, 409, V5}},
      {otherworld_town, "map4_s02", 4, 2, {}, {2, 409, V5}},
      {otherworld_town, "map4_s02", 15, 13, {}, {4, 409, V1}},
      {otherworld_town, "map4_s02", 16, 13, {}, {6, 409, V1}},
      {otherworld_town, "map4_s02", 17, 13, {}, {1, 409, V1}},
      {otherworld_town, "map4_s02", 14, 13, {352}, {257, 40960, V1}},
      {otherworld_town, "map4_s02", 14, 13, {350}, {257, 512, V1}},
      {otherworld_town, "map4_s02", 14, 13, {}, {257, 4096, V1}},
      {otherworld_town, "map4_s02", 14, 13, {348}, {510, 409, V1}},  // no creature: health 0
      {otherworld_town, "map4_s02", 18, 33, {}, {2, 409, V1}},
      {otherworld_town, "map4_s02", 18, 33, {333}, {14, 409, V1}},
      {otherworld_town, "map4_s02", 18, 33, {333, 330}, {30, 163840, V1}},
      {otherworld_town, "map4_s02", 18, 33, {333, 330, 334}, {2, 409, V1}},
      {otherworld_town, "map4_s02", 19, 33, {}, {260, 409, V1}},
      {otherworld_town, "map4_s02", 19, 33, {320}, {257, 409, V1}},
      {otherworld_town, "map4_s02", 20, 33, {}, {272, 409, V1}},
      {otherworld_town, "map4_s02", 20, 33, {329}, {288, 2048, V1}},  // no creature
      {otherworld_town, "map4_s02", 21, 33, {}, {8, 409, V1}},
      {otherworld_town, "map4_s02", 22, 33, {}, {257, 409, V1}},
      {sewer, "map5_s00", 3, 0, {354}, {46, 1024, V2}},
      {sewer, "map5_s00", 3, 0, {}, {12, 1024, V2}},
      {sewer, "map5_s00", 15, 0, {}, {0, 1024, V2}},
  };
  for (const auto& k : cases) check(k);
}

TEST(Layers, TheHospitalsRoomsRaiseAndLowerTheirStoryFlags) {
  {
    // Room 4 grows a short flag list to set 286; item 75 held keeps the table's value.
    Music m("map3_s02");
    m.at(4, 2);
    // Ten entries are too few for flag 286, so setting it must grow the list to 287, the index
    // plus one.
    m.world.save.story_flags.assign(10, 0);
    EXPECT_EQ(m.layers(hospital_other)->flags, 1u);
    EXPECT_EQ(m.world.save.story_flags.size(), 287u);
    EXPECT_TRUE(m.flag(286));
    m.world.save.items[0].item = 75;
    m.world.save.items[0].count = 1;
    m.world.save.slots_used = 1;
    // Flag 286 is still up from the call before, so the change from 1 to 14 comes from the item.
    EXPECT_EQ(m.layers(hospital_other)->flags, 14u);
  }
  {
    Music m("map3_s02");
    m.at(25, 2);
    m.flags({286});
    // The first visit to room 25 swaps the flags: 286 goes down and 285 comes up. Room 24 then
    // raises 286 again for the second visit.
    EXPECT_EQ(m.layers(hospital_other)->flags, 318u);
    EXPECT_TRUE(m.flag(285));
    EXPECT_FALSE(m.flag(286));
    m.at(24, 2);
    m.layers(hospital_other);
    EXPECT_TRUE(m.flag(286));
    m.at(25, 2);
    // The room and flag 286 are the same as on the first visit, but that visit raised 285, so the
    // answer is now 2 instead of 318.
    EXPECT_EQ(m.layers(hospital_other)->flags, 2u);
  }
  {
    Music m("map4_s02");
    m.at(19, 33);
    m.layers(otherworld_town);
    EXPECT_TRUE(m.flag(334));
    m.at(4, 2);
    // The edge is strict: at 163840 the flag stays down, and one unit less raises it.
    m.world.corve.z = 163840;
    m.layers(otherworld_town);
    EXPECT_FALSE(m.flag(314));
    m.world.corve.z = 163839;
    m.layers(otherworld_town);
    EXPECT_TRUE(m.flag(314));
  }
  {
    Music m("map1_s02");
    m.at(11);
    // In room 11 the function clears flag 121 itself, so a later room won't see it.
    m.flags({121});
    m.layers(school_upstairs);
    EXPECT_FALSE(m.flag(121));
  }
}

TEST(Layers, TheSchoolFightFollowsTheCreaturesFlagWord) {
  Music m("map1_s05");
  EXPECT_EQ(m.layers(gorvane_fight)->flags, 1u);  // no creature
  m.creature(0);
  EXPECT_EQ(m.layers(gorvane_fight)->flags, 1u);
  m.creature(1);
  // One point of health is enough for the creature to count, while a health of 0 gives the same
  // answer as no creature at all.
  EXPECT_EQ(m.layers(gorvane_fight)->flags, 2u);
  m.world.chars.slots[0].extras.as<chars::extras::Gorvane>().flags = 16;
  // With 16 set in the creature's flag word, the answer gains 4: 2 becomes 6.
  EXPECT_EQ(m.layers(gorvane_fight)->flags, 6u);
  // Another kind's extras count as a word of 0.
  m.world.chars.slots[0].extras.as<chars::extras::Dimmet>();
  EXPECT_EQ(m.layers(gorvane_fight)->flags, 2u);
}

TEST(Layers, TheOtherworldTownsFightRemembersItsFlagsByHeight) {
  Music m("map4_s02");
  m.at(14, 13);
  m.flags({348});
  // The rows run in order on one world, because the answer depends on the value remembered from
  // the row before.
  struct Step {
    std::int32_t health, y;
    std::uint32_t flags;
  };
  // The base is 266 or 274 and switches at two different heights. At -10241 it becomes 274, it
  // stays 274 at -5000 and -2048, and it returns to 266 at -2047. The first row also stands at
  // -5000 but gives 266, as nothing was remembered yet. Health adds bits on top: 36 at 4096000, 4
  // at 8192000 and none at 12288000. One point below 4096000 the answer is 510 whatever the
  // height.
  for (const Step s : {Step{4096000, -5000, 266 | 36}, Step{4096000, -10241, 274 | 36}, Step{8192000, -5000, 274 | 4},
                       Step{12288000, -2048, 274}, Step{12288000, -2047, 266}, Step{4095999, 0, 510}}) {
    m.creature(s.health);
    m.world.corve.y = s.y;
    EXPECT_EQ(m.layers(otherworld_town)->flags, s.flags) << s.health << " " << s.y;
  }
  // A creature high up (y at 4096 or more) gives 288 instead of 352.
  m.at(20, 33);
  m.flags({324});
  // The health of 10 keeps the creature alive in both calls, so the height alone decides between
  // the two answers.
  m.creature(10, 4095);
  EXPECT_EQ(m.layers(otherworld_town)->flags, 352u);
  m.creature(10, 4096);
  EXPECT_EQ(m.layers(otherworld_town)->flags, 288u);
  // The map start forgets the remembered value but keeps the wobble.
  m.world.map_music.wobble = 7;
  m.world.map_music.set(0, 1, 2);
  m.world.map_music.wave_phase = 5;
  maps::start_state(m.world);
  EXPECT_EQ(m.world.map_music.remembered, 0u);
  EXPECT_EQ(m.world.map_music.wave_phase, 0);
  EXPECT_TRUE(m.world.map_music.values.empty());
  EXPECT_EQ(m.world.map_music.wobble, 7u);
}

TEST(Layers, TheOldTownTakesItsRecordsVolumesUnderTheValueList) {
  Music m("map2_s00");
  struct Case {
    std::uint32_t room;
    std::vector<std::int32_t> flags;
    Light light;
    std::uint32_t want;
  };
  using enum Light;
  // In room 33 two things add up. The light gives 4 when on and 2 when off, and flag 165 adds 16,
  // which makes 20 and 18. Flag 195 takes the 16 away again and leaves 4. Room 37 uses a lower
  // pair, 2 with the light on and 1 with it off.
  const Case cases[] = {{0, {}, NONE, 2},       {0, {}, ON, 4},         {0, {}, OFF, 2},   {27, {}, ON, 6},
                        {27, {}, OFF, 2},       {30, {}, NONE, 2},      {33, {}, NONE, 2}, {33, {165}, ON, 20},
                        {33, {165}, OFF, 18},   {33, {165, 195}, ON, 4}, {35, {}, ON, 6},  {37, {}, ON, 2},
                        {37, {}, OFF, 1},       {38, {}, NONE, 1}};
  for (const auto& k : cases) {
    Music c("map2_s00");
    c.at(k.room);
    for (auto f : k.flags) c.flags({f});
    hold_light(c.world, k.light);
    EXPECT_EQ(c.layers(old_town)->flags, k.want) << k.room;
  }
  m.world.map_music.set(0, 2, 99);
  m.world.map_music.set(1, 3, 98);
  // The entry of kind 0 replaces layer 2, so 30 becomes 99. The entry of kind 1 for layer 3 is
  // ignored here, and the record's 40 stays.
  EXPECT_EQ(m.layers(old_town)->volumes, (Volumes{10, 20, 99, 40, 50, 60, 70, 80}));
  m.world.map.name = "map9_s00";
  // Without a record there are no volumes, even though the value list still holds entries.
  EXPECT_EQ(m.layers(old_town)->volumes, std::nullopt);
}

TEST(Values, TheShopQuartersWobbleMakesLayerThreeOnItsFirstCall) {
  Music m("map2_s02");
  auto got = m.layers(shop_quarter);
  EXPECT_EQ(got->flags, 2u);
  EXPECT_EQ(got->volumes, (Volumes{128, 128, 128, 0, 128, 0, 0, 0}));
  // Until flag 296 is up, the call stores no value and layer 3 stays at 0.
  EXPECT_TRUE(m.world.map_music.values.empty());
  m.flags({296});
  m.world.clock.delta_time = 68;
  m.world.data = [] {
    auto d = music_data();
    // Each entry equals its own index, so the sine values in the sum below are simply the two
    // indexes.
    for (std::size_t i = 0; i < 4096; ++i) d->tables.sine[i] = static_cast<std::int16_t>(i);
    return d;
  }();
  got = m.layers(shop_quarter);
  // acc = 68 × 262145 = 17825860: i1 = 68, i2 = 1114116 & 4095 = 4.
  const std::int64_t c = 262144 + 8 * 68 + 32 * 4;
  EXPECT_EQ(got->flags, 10u);
  EXPECT_EQ(m.value(0, 3), c >> 12);
  EXPECT_EQ(got->volumes, with(Volumes{128, 128, 128, 0, 128, 0, 0, 0}, 3, static_cast<std::uint8_t>(c >> 12)));
  // The running sum is kept in full. The indexes are cut out of it for the lookup, but the stored
  // value does not wrap at the table's size.
  EXPECT_EQ(m.world.map_music.wobble, 17825860u);
  m.flags({190});
  got = m.layers(shop_quarter);
  // Flag 190 takes the 8 back out of the flags, while the volume of layer 3 stays at 64 from the
  // value list.
  EXPECT_EQ(got->flags, 2u);
  EXPECT_EQ(got->volumes, with(Volumes{128, 128, 128, 0, 128, 0, 0, 0}, 3, static_cast<std::uint8_t>(c >> 12)));
  // Rooms 12 and 17.
  Music r("map2_s02");
  r.at(12);
  EXPECT_EQ(r.layers(shop_quarter)->flags, 18u);
  r.at(17);
  r.flags({295});
  EXPECT_EQ(r.layers(shop_quarter)->flags, 6u);
  r.at(12);
  // Flag 295 is still up from room 17, so room 12 gives 2 here instead of the 18 it gave before.
  EXPECT_EQ(r.layers(shop_quarter)->flags, 2u);
}

TEST(Values, TheSewerExitsLayerFourByPlaceAndWave) {
  struct Case {
    std::int32_t x, z;
    std::uint32_t room;
    std::int16_t wave;
    std::uint8_t want;
  };
  // The rows fit f × h >> 23, with f held between 0 and 131071. For x 300000, 103392 × 4096 >> 23
  // is 50. At the upper limit, a flat wave gives 131071 × 4096 >> 23 = 63, and the full wave's
  // 6144 gives 95.
  const Case cases[] = {
      {0, 0, 1, 0, 0},                  // f below 0
      {1000000, -1000000, 1, 4096, 95}, // f above 131071: h 6144
      {1000000, -1000000, 1, 0, 63},    // h 4096
      {65536 + 4096, 0, 1, 0, 0},       // e − 811008 below 0
      {300000, -300000, 1, 0, 50},      // f = min(103392, 234464)
      {0, -2000000, 10, 0, 63},         // room 10: min(1897600, 614400) ÷ 2
  };
  for (const auto& k : cases) {
    Music m("map5_s01");
    m.at(k.room);
    m.world.data = [&] {
      auto d = music_data();
      // The whole table holds one value, so the result does not depend on where the wave's phase
      // stands.
      d->tables.sine.assign(4096, k.wave);
      return d;
    }();
    m.world.corve.x = k.x;
    m.world.corve.z = k.z;
    const auto got = m.layers(sewer_exit);
    EXPECT_EQ(m.value(0, 4), k.want) << k.x << " " << k.z;
    EXPECT_EQ(got->volumes, (Volumes{128, 128, 128, 128, k.want, 0, 0, 0}));
    EXPECT_EQ(got->step, 819u);
    EXPECT_EQ(got->flags, k.room == 10 ? 18u : 22u);
  }
  // A wave index outside a short table counts as no wave: h 4096.
  Music m("map5_s01");
  m.world.data = [] {
    auto d = music_data();
    // The ten entries hold 4096 on purpose: if one were read, the result would be 95, not 63.
    d->tables.sine.assign(10, 4096);
    return d;
  }();
  m.world.clock.music_phase_step = 120;
  m.world.corve.x = 1000000;
  m.world.corve.z = -1000000;
  m.layers(sewer_exit);
  EXPECT_EQ(m.value(0, 4), 63);
  // The phase still moves on by its step when the table has no entry for it.
  EXPECT_EQ(m.world.map_music.wave_phase, 120);
}

TEST(Values, TheLighthousesWaveAndSongs) {
  // The sine table is flat here, so the wave factor is 12288 ÷ 4 = 3072, and layer 2 becomes 96 ×
  // 3072 >> 12 = 72. Room 19 has its own louder value of 95. Song 41 gives no volumes, so its rows
  // test just the flags and the step.
  const LayerCase cases[] = {
      {lighthouse, "map6_s00", 3, 21, {469}, {769, 819, with(Volumes{128, 128, 128, 128, 128, 48, 40, 56}, 2, 72)}},
      {lighthouse, "map6_s00", 3, 21, {417}, {257, 819, with(Volumes{128, 128, 128, 128, 128, 48, 40, 56}, 2, 72)}},
      {lighthouse, "map6_s00", 3, 21, {417, 460}, {510, 819, with(Volumes{128, 128, 128, 128, 128, 48, 40, 56}, 2, 72)}},
      {lighthouse, "map6_s00", 3, 41, {419}, {260, 8192, std::nullopt}},
      {lighthouse, "map6_s00", 3, 41, {418}, {769, 819, std::nullopt}},
      {lighthouse, "map6_s00", 3, 41, {}, {258, 8192, std::nullopt}},
      {lighthouse, "map6_s00", 14, 2, {410, 426}, {198, 819, with(Volumes{128, 128, 128, 128, 128, 48, 40, 56}, 2, 72)}},
      {lighthouse, "map6_s00", 19, 2, {402}, {126, 819, with(Volumes{128, 128, 128, 128, 128, 48, 40, 56}, 2, 95)}},
      {lighthouse, "map6_s00", 19, 2, {}, {6, 819, with(Volumes{128, 128, 128, 128, 128, 48, 40, 56}, 2, 95)}},
  };
  for (const auto& k : cases) check(k);
  // Song 5 by game state: the inventory open from play is soft, the save screen's fade too.
  struct State {
    GameState now, before;
    std::int32_t sub_step, fade;
    std::uint32_t flags;
  };
  // Each screen is tried from both sides. The inventory gives 254 when opened from play at
  // sub-step 0, but 513 at sub-step 25 or when the save screen came before it. The save screen
  // gives 513 at fade statuses 2 and 5, and 254 at 1 and 6. The load status screen depends on the
  // state before it.
  const State states[] = {
      {GameState::InventoryScreen, GameState::InGame, 0, 0, 254},
      {GameState::InventoryScreen, GameState::InGame, 25, 0, 513},
      {GameState::InventoryScreen, GameState::SaveScreen, 0, 0, 513},
      {GameState::SaveScreen, GameState::InGame, 0, 1, 254},
      {GameState::SaveScreen, GameState::InGame, 0, 2, 513},
      {GameState::SaveScreen, GameState::InGame, 0, 5, 513},
      {GameState::SaveScreen, GameState::InGame, 0, 6, 254},
      {GameState::LoadStatusScreen, GameState::SaveScreen, 0, 0, 513},
      {GameState::LoadStatusScreen, GameState::InGame, 0, 0, 254},
      {GameState::InGame, GameState::InGame, 0, 0, 513},
  };
  for (const auto& s : states) {
    Music m("map6_s00");
    m.at(3, 5);
    using namespace flag_words::frame;
    const auto every = FULL_SCREEN_2D | DUCK_WHOLLY | DUCK_QUARTER | DUCK_HALF | SPOKEN | FIRST_PLAY_PASS | SONG_CHANGING;
    // All these bits are raised first, so that clearing one too many would show up as well as
    // failing to clear the right one.
    m.world.frame_flags.set(every);
    m.world.game_state = s.now;
    m.world.previous = s.before;
    m.world.steps[1] = s.sub_step;
    m.world.fade.status = s.fade;
    const auto got = m.layers(lighthouse);
    EXPECT_EQ(got->flags, s.flags) << int(s.now) << " " << s.fade;
    // The step goes with the answer: 513 comes in at 12288, while 254 uses 983040.
    EXPECT_EQ(got->step, s.flags == 513 ? 12288u : 983040u);
    EXPECT_EQ(m.world.frame_flags.value(), every.mask & ~DUCK_HALF.mask);  // only the menu duck cleared
  }
  // A wave of 4096: (4096 + 12288) ÷ 4 × 96 >> 12 = 384 as a byte.
  Music m("map6_s00");
  m.world.data = [] {
    auto d = music_data();
    d->tables.sine.assign(4096, 4096);
    return d;
  }();
  m.at(3, 2);
  m.layers(lighthouse);
  EXPECT_EQ(m.value(0, 2), static_cast<std::uint8_t>(96 * 4096 >> 12));
}

TEST(Values, TheDeepSewerAndTheParkByDistance) {
  struct Case {
    std::uint32_t room;
    std::int32_t x, z;
    std::array<std::uint8_t, 3> want;  // layers 5, 6, 7
  };
  // In rooms 18 to 20 layer 7 fits 80 − (80 × d >> 16), where d is 327680 − x, and it stays within
  // 0 and 80. At x 262145, d is 65535 and 1 is left. At 327680 − 40960, 50 is taken off and 30 is
  // left. Layer 6 reaches its full 80 earlier, by x 262144.
  const Case cases[] = {
      {15, 0, 0, {0, 0, 0}},
      {17, 94208, 81920, {80, 0, 0}},                    // at the point: l = 0
      {17, 94208 + 20479, 81920, {80, 0, 0}},            // o below 20480
      {17, 94208 + 40960, 81920, {65, 0, 0}},            // o 40960: 80 − 15
      {17, 94208 + 409600, 81920, {0, 0, 0}},
      {18, 262145, 0, {80, 80, 1}},
      {19, 262144, 0, {80, 80, 0}},
      {20, 262144 - 40960, 0, {80, 50, 0}},
      {20, 327681, 0, {80, 80, 80}},
      {20, 327680 - 40960, 0, {80, 80, 30}},
  };
  for (const auto& k : cases) {
    Music m("map6_s03");
    m.at(k.room);
    // Flag 435 is up in all of these rows, since the distances count only with it. The rows after
    // this loop show the fixed 80s without it.
    m.flags({435});
    m.world.corve.x = k.x;
    m.world.corve.z = k.z;
    const auto got = m.layers(sewer_deep);
    EXPECT_EQ(got->flags, k.room == 15 ? 14u : 510u) << k.room;
    EXPECT_EQ(got->step, 1024u);
    EXPECT_EQ(got->volumes, (Volumes{128, 128, 255, 96, 96, k.want[0], k.want[1], k.want[2]})) << k.room << " " << k.x;
  }
  // With no flags, with 431, or with 435 and 437 together, layers 5 to 7 stay at 80, so 437
  // switches the distance rule off again. In the park's song 39, flag 443 gives 264 and 444 adds 2
  // to make 266, while 446 silences layer 1 once 445 is up.
  const LayerCase others[] = {
      {sewer_deep, "map6_s03", 17, 0, {}, {2, 1351, Volumes{128, 128, 255, 96, 96, 80, 80, 80}}},
      {sewer_deep, "map6_s03", 17, 0, {431}, {6, 1024, Volumes{128, 128, 255, 96, 96, 80, 80, 80}}},
      {sewer_deep, "map6_s03", 17, 0, {435, 437}, {1, 1351, Volumes{128, 128, 255, 96, 96, 80, 80, 80}}},
      {park, "map6_s04", 0, 36, {}, {2, 983040, Volumes{128, 128, 0, 0, 128, 128, 0, 0}}},
      {park, "map6_s04", 0, 36, {464}, {16, 409, Volumes{128, 128, 0, 0, 128, 128, 0, 0}}},
      {park, "map6_s04", 0, 36, {465}, {32, 409, Volumes{128, 128, 0, 0, 128, 128, 0, 0}}},
      {park, "map6_s04", 0, 39, {}, {769, 983040, Volumes{128, 96, 128, 128, 128, 0, 0, 0}}},
      {park, "map6_s04", 0, 39, {443}, {264, 819, Volumes{128, 96, 128, 128, 128, 0, 0, 0}}},
      {park, "map6_s04", 0, 39, {443, 444}, {266, 819, Volumes{128, 96, 128, 128, 128, 0, 0, 0}}},
      {park, "map6_s04", 0, 39, {445, 470, 447}, {257, 983040, Volumes{128, 128, 128, 128, 128, 0, 0, 0}}},
      {park, "map6_s04", 0, 39, {445, 470}, {258, 2048, Volumes{128, 128, 128, 128, 128, 0, 0, 0}}},
      {park, "map6_s04", 0, 39, {445, 446}, {257, 983040, Volumes{128, 0, 128, 128, 128, 0, 0, 0}}},
      {park, "map6_s04", 2, 2, {}, {2, 819, Volumes{128, 128, 0, 0, 0, 0, 0, 0}}},
      {park, "map6_s04", 6, 2, {}, {1, 819, Volumes{128, 128, 0, 0, 0, 0, 0, 0}}},
  };
  for (const auto& k : others) check(k);
  // Song 39 with 445 and 448 leaves (1, 1) as it was.
  Music m("map6_s04");
  m.at(0, 39);
  // The rows above give layer 1 a volume of 0, 96 or 128, so 77 would disappear if the function
  // wrote there.
  m.world.map_music.set(1, 1, 77);
  m.flags({445, 448, 462});
  auto got = m.layers(park);
  EXPECT_EQ(got->flags, 272u);
  EXPECT_EQ(m.value(1, 1), 77);
  // The kept 77 also reaches the volumes, so here layer 1 is taken from the value list.
  EXPECT_EQ(got->volumes, (Volumes{128, 77, 128, 128, 128, 0, 0, 0}));
  // Room 3: 128 near the point, falling by 1 a 256 units past 40960.
  struct Near {
    std::int32_t dx;
    std::uint8_t v;
  };
  for (const Near n : {Near{0, 128}, Near{40959, 128}, Near{43520, 119}, Near{200000, 0}}) {
    Music p("map6_s04");
    p.at(3, 2);
    // Only x moves away from the point at (-65536, -262144), so dx is the whole distance.
    p.world.corve.x = -65536 + n.dx;
    p.world.corve.z = -262144;
    got = p.layers(park);
    EXPECT_EQ(got->flags, 4u);
    EXPECT_EQ(p.value(2, 2), n.v) << n.dx;
  }
}

TEST(Nowhere, TheLastAreasRoomsSongsAndBits) {
  // The table number also names the song group: 14 and 22 read table 2, 10 and 15 read table 1, 29
  // reads table 3 and 40 reads table 4. Songs 35 and 3 expect no volumes.
  const auto t = [](std::uint8_t n) { return Volumes{n, n, n, n, n, n, n, n}; };
  struct Case {
    std::uint32_t room;
    std::int8_t song;
    std::vector<std::int32_t> flags;
    Layers want;
  };
  // In room 33 the flags 541 to 544 together give 30, which is 2 + 4 + 8 + 16, and 540 adds 32 to
  // make 62. Flag 560 brings the answer to 0 although 541 is up. Room 4 answers 1 until flag 485
  // turns it into 8.
  const Case cases[] = {
      {29, 22, {555}, {2, 409, t(2)}},
      {29, 14, {555}, {8, 409, t(2)}},
      {29, 22, {573, 552}, {8, 409, t(2)}},  // 8: bits 1 and 2 clear, unchanged
      {29, 22, {573}, {24, 409, t(2)}},      // bits 1 and 2 clear: 24 stays
      {33, 14, {540, 541, 542, 543, 544}, {62, 409, t(2)}},
      {33, 14, {541, 542, 543, 544}, {30, 409, t(2)}},
      {33, 14, {560, 541}, {0, 409, t(2)}},
      {4, 14, {}, {1, 409, t(2)}},
      {4, 14, {485}, {8, 409, t(2)}},
      {7, 14, {527}, {9, 409, t(2)}},
      {8, 14, {}, {0, 409, t(2)}},
      {2, 22, {}, {4, 409, t(2)}},
      {21, 14, {}, {0, 983040, t(2)}},
      {32, 14, {}, {1, 983040, t(2)}},
      {36, 14, {}, {0, 2048, t(2)}},
      {25, 14, {498, 499}, {6, 409, t(2)}},
      {17, 14, {486}, {16, 409, t(2)}},
      {1, 10, {}, {1, 409, t(1)}},
      {1, 15, {476, 471}, {513, 983040, t(1)}},
      {1, 15, {476}, {254, 983040, t(1)}},
      {2, 10, {475}, {254, 4096, t(1)}},
      {3, 10, {}, {513, 614, t(1)}},
      {9, 10, {}, {1, 409, t(1)}},
      {0, 29, {}, {257, 983040, t(3)}},
      {0, 29, {576}, {256, 983040, t(3)}},
      {0, 35, {582}, {769, 409, std::nullopt}},
      {0, 35, {580}, {288, 983040, std::nullopt}},
      {0, 35, {577}, {318, 409, std::nullopt}},
      {0, 35, {}, {769, 409, std::nullopt}},
      {0, 35, {591, 575, 576}, {274, 983040, std::nullopt}},
      {0, 40, {575}, {257, 1024, t(4)}},
      {0, 40, {580}, {769, 8192, t(4)}},
      {0, 40, {578, 592}, {321, 983040, t(4)}},
      {0, 40, {578, 592, 593}, {480, 409, t(4)}},
      {0, 40, {}, {769, 409, t(4)}},
      {0, 3, {}, {1, 409, std::nullopt}},
  };
  for (const auto& k : cases) {
    Music m("map7_s01");
    m.at(k.room, k.song);
    for (auto f : k.flags) m.flags({f});
    const auto got = decide_nowhere(m.world);
    // In the test body itself a failed ASSERT ends the whole test, so later rows don't run after
    // an empty result.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->flags, k.want.flags) << k.room << " song " << int(k.song);
    EXPECT_EQ(got->step, k.want.step) << k.room << " song " << int(k.song);
    EXPECT_EQ(got->volumes, k.want.volumes) << k.room << " song " << int(k.song);
  }
}

TEST(Nowhere, SongFourSetsFlag572OnlyWhileNoSongPlays) {
  struct Case {
    std::uint32_t room;
    std::vector<std::int32_t> flags;
    std::uint16_t current;
    std::uint32_t flags_out, step;
    bool set_572;
  };
  // With 571 up, the layers are the same whether a song plays or not, but flag 572 comes up only
  // when the current song is 0. Once both flags are up the answer moves on from 513 to 4 at a step
  // of 20480, so this flag is what carries the scene forward between calls.
  const Case cases[] = {
      {20, {482}, 0, 4, 983040, false},  {5, {482}, 0, 2, 409, false},
      {5, {571, 572}, 0, 4, 20480, true}, {5, {571}, 0, 513, 983040, true},
      {5, {571}, 9, 513, 983040, false},  {5, {572}, 0, 513, 4096, true},
      {5, {570}, 0, 513, 4096, true},     {5, {570}, 9, 513, 4096, false},
      {5, {}, 0, 2, 409, false},
  };
  for (const auto& k : cases) {
    Music m("map7_s01");
    m.at(k.room, 4);
    for (auto f : k.flags) m.flags({f});
    m.world.sound.requests.current_song = k.current;
    const auto got = decide_nowhere(m.world);
    EXPECT_EQ(got->flags, k.flags_out) << k.room << " " << k.flags.size();
    EXPECT_EQ(got->step, k.step);
    EXPECT_EQ(m.flag(572), k.set_572) << k.room << " " << k.flags.size();
  }
  // The helper is also called alone, first with a song playing and then with none, to show that it
  // waits without raising the flag early.
  Music m;
  m.world.sound.requests.current_song = 1;
  set_572_once_quiet(m.world);
  EXPECT_FALSE(m.flag(572));
  m.world.sound.requests.current_song = 0;
  set_572_once_quiet(m.world);
  EXPECT_TRUE(m.flag(572));
}

TEST(Nowhere, SongFortyFollowsTheLayerLevels) {
  struct Case {
    std::vector<std::int32_t> flags;
    std::array<std::int16_t, 4> levels;
    bool slot_bit;
    std::uint32_t want_flags, want_step;
  };
  // With 591 up, layers join one after another as those before them reach 4096. Layer 1 alone
  // gives 258, layers 1 and 2 give 270, and layers 1 to 3 give 286. Flag 576 adds 4 to the first
  // of these and makes 262. With 577 the creature slot's flag decides instead: 286 when it is set
  // and 258 when it is not.
  const Case cases[] = {
      {{577}, {0, 4096, 0, 0}, true, 286, 4096},
      {{577}, {0, 4096, 0, 0}, false, 258, 4096},
      {{591}, {0, 4096, 4096, 4096}, false, 286, 491},
      {{591}, {0, 4096, 4096, 0}, false, 270, 491},
      {{591, 576}, {0, 4096, 0, 0}, false, 262, 491},
      {{591}, {0, 4096, 0, 0}, false, 258, 491},
      {{577}, {4096, 0, 0, 0}, false, 258, 983040},
      {{591}, {4096, 0, 0, 0}, false, 258, 409},
  };
  for (const auto& k : cases) {
    Music m("map7_s01");
    m.at(0, 40);
    for (auto f : k.flags) m.flags({f});
    // Only the first four layer levels are replaced, and the rest keep what the new world gave
    // them.
    std::copy(k.levels.begin(), k.levels.end(), m.world.sound.requests.layer_levels.begin());
    m.creature(1);
    // Slot 2 exists because creature() has just made three slots, so that call must come first.
    if (k.slot_bit) m.world.chars.slots[2].flags = 4;
    const auto got = decide_nowhere(m.world);
    EXPECT_EQ(got->flags, k.want_flags);
    EXPECT_EQ(got->step, k.want_step);
  }
  // Layer 0 not yet up with a song playing: the music level and layers 0 and 1 are set at once.
  Music m("map7_s01");
  m.at(0, 40);
  m.flags({591});
  m.world.sound.requests.current_song = 3;
  // The target starts at 90, so the 40 checked below must have been written by the call.
  m.world.sound.requests.music_target = 90;
  decide_nowhere(m.world);
  EXPECT_EQ(m.world.sound.requests.music_target, 40);
  EXPECT_EQ(m.world.sound.requests.layer_levels[0], 4096);
  EXPECT_EQ(m.world.sound.requests.layer_levels[1], 32);
  // Song 29 with 576 and 591 marks the frame flags word.
  Music f("map7_s01");
  f.at(0, 29);
  f.flags({576, 591});
  decide_nowhere(f.world);
  EXPECT_TRUE(f.world.frame_flags.has(flag_words::frame::DUCK_QUARTER));
}

TEST(Routines, AFunctionHandsItsLayersToTheMixer) {
  Music m("map5_s00");
  m.world.sound.music_handled = 0;
  // Called as a map's routine with 0, the function passes its layers on itself, and music_handled
  // shows that the mixer was reached.
  sewer(m.world, 0);
  EXPECT_EQ(m.world.sound.music_handled, 1u);
  Music c("map3_s00");
  c.world.sound.music_handled = 0;
  hospital_fog(c.world, 1);
  // A call that chooses a song must leave the mixer alone, so the count stays at 0 while the song
  // request changes.
  EXPECT_EQ(c.world.sound.music_handled, 0u);
  EXPECT_EQ(c.world.sound.requests.chosen_song, 25);
  // of() gives a null routine for maps without a function, so decide has to accept one and answer
  // with nothing.
  EXPECT_FALSE(decide(nullptr, c.world, 0));
}

}  // namespace
}  // namespace game::maps::music
