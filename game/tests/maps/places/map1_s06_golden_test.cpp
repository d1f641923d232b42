// The school after the fight played through the whole game step: entered
// from the load screen, its scenes fired by the map's own triggers one after
// another (the waking scene, the key, the town map) with a pad answering
// every question.

#include <gtest/gtest.h>

#include "game/src/maps/places/map1_s06.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map1_s06 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{4, 0}, {5, 0}, {6, 0}};

TEST(AfterTheFightRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map1_s06";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP1_S06";
  record.messages.assign(80, message("Text~E"));
  record.messages[18] = message("Take it?~S3");  // the key's question and its answers
  record.messages[19] = message("Yes~E");
  record.messages[20] = message("No~E");
  record.messages[21] = message("Again~E");
  record.spawns.clear();  // no creatures: the scenes alone
  // The player's animation rows: every status a play-once row standing on its
  // end, so that each scripted pose ends.
  auto& rows = h.data->tables.status_rows;
  rows.clear();
  for (std::uint8_t i = 0; i < 76; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
  record.corve_anims.assign(64, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map1_s06");
  w.save.paper_map = 6;

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto no_pad = [](int) { return std::optional<input::PadReading>{}; };
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  bool tall = false;
  game::testing::run_scenes(h, 3000, 12000, done, no_pad, [&](int i) {
    run.add(w, i);
    tall = tall || w.screen_height == 448;
  });
  for (const std::int32_t f : {143, 134, 137, 136, 926}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_TRUE(tall);
  EXPECT_EQ(w.screen_height, 224);
  EXPECT_EQ(w.save.paper_map, 6);
  game::testing::golden("map1_s06.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map1_s06
