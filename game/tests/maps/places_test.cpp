/*
 * Checks how a map name finds its place entry and how a place's State is made, replaced and
 * dropped. The fixture's `at` writes the name and asks `matched` for the entry; other tests ask
 * `current`, which holds the hooks back until `start_state` has made the State, so the name must
 * be in `world.map.name` before either. Within a test the State in `world.place` stays from one
 * start to the next, which the replacement tests rely on.
 */
#include "game/src/maps/places.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "game/src/maps/places/map0_s02.hpp"
#include "game/src/maps/places/map2_s00.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/world.hpp"
#include "testing/src/data_folder.hpp"

namespace game::maps::places::places_test {
namespace {

struct Places : ::testing::Test {
  world::World world{std::make_shared<data::GameData>(::testing::data_folder::game_data())};
  const PlaceEntry& at(std::string name) {
    world.map.name = std::move(name);
    return matched(world);
  }
};

TEST_F(Places, TheLookupFindsEachNameByLengthThenBytes) {
  struct Case {
    const char* name;
    std::ptrdiff_t entry;  // 1-based table entry, 0 the default
  };
  // Names one letter too long, one too short, empty, in capitals, or of the right form but without
  // a row must fall to the default.
  const Case cases[] = {
      {"map0_s00", 1},  {"map0_s02", 3},     {"map2_s00", 4},  {"map7_s03", 22}, {"map3_s06", 38},
      {"map2_s03", 40}, {"map6_s05", 43},    {"map0_s00x", 0}, {"map0_s0", 0},   {"", 0},
      {"MAP0_S00", 0},  {"map2_s05", 0},
  };
  for (const Case& c : cases) {
    const PlaceEntry& e = at(c.name);
    // The address tells a row from the default: inside the table, the distance from its start plus
    // one is the entry, so the first row gives 0 + 1 = 1. `at` must therefore answer a reference,
    // not a copy.
    const std::ptrdiff_t got = &e >= PLACE_TABLE.data() && &e < PLACE_TABLE.data() + PLACE_COUNT
                                   ? &e - PLACE_TABLE.data() + 1
                                   : 0;
    EXPECT_EQ(got, c.entry) << c.name;
    if (c.entry == 0) {
      EXPECT_TRUE(e.name.empty());
      EXPECT_TRUE(e.characters.empty());
      EXPECT_EQ(e.snow_map, 255);
    }
  }
}

TEST_F(Places, AFoundNameWithoutAPlaceBehavesAsTheDefault) {
  // The lookup test finds this name at entry 40, so a matched row can still have null hooks.
  const PlaceEntry& e = at("map2_s03");
  EXPECT_TRUE(e.characters.empty());
  EXPECT_EQ(e.snow_map, 255);
  EXPECT_EQ(e.start_map_state, nullptr);
  EXPECT_EQ(e.event, nullptr);
  EXPECT_EQ(e.room_music, nullptr);
}

TEST_F(Places, TheVariantsCountTheRowsWithAStateInTableOrder) {
  std::uint8_t k = 0;
  for (const PlaceEntry& e : PLACE_TABLE) {
    // `++k` runs only for a row with a variant, so rows with 0 leave no gap: map7_s03 is entry 22
    // with variant 0, and variant 22 falls to a later row, map1_s00.
    if (e.variant != 0) { EXPECT_EQ(e.variant, ++k) << e.name; }
    // A built module gives exactly its row's variant.
    if (e.start_map_state) { EXPECT_EQ(e.start_map_state().variant, e.variant) << e.name; }
  }
  EXPECT_EQ(k, 37);
  EXPECT_EQ(at("map7_s03").variant, 0);
  EXPECT_EQ(at("map1_s00").variant, 22);
  EXPECT_TRUE(every_place_built());  // every row with a State has its module
}

TEST_F(Places, CharactersAndWeatherComeFromTheRowWithOrWithoutItsModule) {
  // The old town is built; the church is not, yet its creatures still run.
  EXPECT_EQ(at("map2_s00").characters.size(), 4u);
  EXPECT_EQ(at("map2_s00").snow_map, 7);
  world.map.name = "map2_s01";
  const PlaceEntry church = current(world);
  ASSERT_EQ(church.characters.size(), 2u);
  EXPECT_EQ(routine_of(church, 30), 19);
  EXPECT_EQ(routine_of(church, 2), std::nullopt);
  EXPECT_EQ(church.event, nullptr);
  EXPECT_EQ(at("map1_s06").snow_map, 6);
}

TEST_F(Places, NoHookOfAPlaceRunsBeforeItsStateExists) {
  world.map.name = "map2_s00";
  // `before` is a copy and keeps its null hooks, so the entry is asked for again once the State
  // exists.
  const PlaceEntry before = current(world);
  EXPECT_EQ(before.update_world_objects, nullptr);
  EXPECT_EQ(before.event, nullptr);
  EXPECT_EQ(before.light_value, nullptr);
  EXPECT_EQ(before.waits_for_loads, nullptr);
  EXPECT_EQ(before.resume, nullptr);
  EXPECT_NE(before.start_map_state, nullptr);
  EXPECT_EQ(before.characters.size(), 4u);
  EXPECT_EQ(before.snow_map, 7);
  start_state(world);
  const PlaceEntry after = current(world);
  EXPECT_EQ(after.update_world_objects, &map2_s00::update_world_objects);
  EXPECT_EQ(after.event, &map2_s00::event);
  EXPECT_EQ(after.resume, &map2_s00::resume_after_loads);
}

TEST_F(Places, TakingOverAPlaceReplacesTheStateAndResetsTheTrack) {
  world.map.name = "map0_s02";
  start_state(world);
  EXPECT_EQ(world.place.variant, 3);
  // Left nonzero so that the zeros below show the reset.
  world.track.waiting = 1;
  world.track.voice = 3;
  world.map.name = "map2_s00";
  start_state(world);
  EXPECT_EQ(world.place.variant, 4);
  ASSERT_NE(peek<map2_s00::State>(world.place), nullptr);
  EXPECT_EQ(peek<map2_s00::State>(world.place)->wait_code, 255);
  EXPECT_EQ(world.track.waiting, 0u);
  EXPECT_EQ(world.track.voice, 0);
  // A place that keeps no State drops the one left.
  world.map.name = "map7_s03";
  start_state(world);
  EXPECT_EQ(world.place.variant, 0);
  EXPECT_EQ(world.place.state, nullptr);
  world.map.name = "nowhere";
  start_state(world);
  EXPECT_EQ(world.place.variant, 0);
}

TEST_F(Places, AModulesStReplacesAnotherPlacesState) {
  world.map.name = "map0_s02";
  start_state(world);
  // This mark is lost on the next line: `st` hands out the held State only if it is its own
  // module's, and otherwise puts a fresh one in its place.
  map0_s02::st(world).presets_done = 1;
  map2_s00::State& town = map2_s00::st(world);
  EXPECT_EQ(world.place.variant, 4);
  EXPECT_EQ(town.wait_code, 255);
  EXPECT_EQ(town.light, 0);
  EXPECT_EQ(&map2_s00::st(world), &town);  // held now: the same State
  EXPECT_EQ(map0_s02::st(world).presets_done, 0);  // and back: a fresh one
}

// A State of the scripted places' kind, to reach its script part.
struct Scripted : State {
  static constexpr std::uint8_t VARIANT = 22;
  ScriptPart part;
  ScriptPart* script_part() override { return &part; }
};

TEST_F(Places, TheScriptPartIsReachedOnlyInAPlaceWithAScript) {
  world.place = fresh<Scripted>();
  EXPECT_EQ(shared::script(world), &peek<Scripted>(world.place)->part);
  EXPECT_FALSE(world.stopped);

  world.map.name = "map2_s00";
  start_state(world);
  // Asking for a script where the State has none answers null and also stops the world with a
  // reason.
  EXPECT_EQ(shared::script(world), nullptr);
  ASSERT_TRUE(world.stopped);
  EXPECT_EQ(*world.stopped, "a place with a script");
  // The waits answer for a State without one without stopping anything else.
  EXPECT_FALSE(shared::waits_for_loads(world));
}

}  // namespace
}  // namespace game::maps::places::places_test
