// The school in fog played through the whole game step: entered from the
// load screen, its events fired by the map's own triggers one after another
// (a pickup, the gold symbol, the symbol wall, the switch, the school map)
// with a pad answering every question.

#include <gtest/gtest.h>

#include "game/src/maps/places/map1_s00.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map1_s00 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{3, 94}, {6, 0}, {10, 0}, {18, 0}, {20, 0}};

TEST(SchoolInFogRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[2];
  ASSERT_EQ(record.name, "map1_s00");
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 2);
  ASSERT_EQ(w.map.name, "map1_s00");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.save.story_flag(855) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 2000, 8000, done, [](int) { return std::optional<input::PadReading>{}; }, [&](int i) { run.add(w, i); });
  for (const std::int32_t f : {67, 71, 73, 84, 605, 1120}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_EQ(st(w).blink_time >= 0x3801, true);
  game::testing::golden("map1_s00.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map1_s00
