// The resort road played through the whole game step: entered from the load
// screen, its events fired by the map's own triggers one after another (the
// message, the boxes moved off the key, the key, the cabinet, the fight by
// the pool on its track read from the data folder, the two items), a pad
// closing every message and answering every question yes.

#include <gtest/gtest.h>

#include "game/src/maps/places/map5_s02.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/pack_tables.hpp"

namespace game::maps::places::map5_s02 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{0, 0}, {3, 0}, {4, 0}, {6, 0}, {10, 0}, {11, 0}};

TEST(RoadRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map5_s02";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP5_S02";
  record.messages.assign(80, message("Text~E"));
  record.messages[45] = message("Move them?~S3");
  record.messages[46] = message("Yes~E");
  record.messages[47] = message("No~E");
  record.messages[48] = message("Again~E");
  record.spawns.clear();
  // The player's animation rows: every status a play-once row standing on its
  // end, so that each scripted pose ends.
  auto& rows = h.data->tables.status_rows;
  rows.clear();
  for (std::uint8_t i = 0; i < 76; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
  record.corve_anims.assign(128, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});  // no creatures but the fight's own
  // The Drossler's named table, every status a still row of its own; the
  // Noosel's the creature bench's, with its shapes.
  record.anim_characters = {"drossler", "dimmet"};
  record.anim_tables.assign(2, {});
  for (std::uint8_t i = 0; i < 16; ++i) {
    records::maps::CharacterAnim row;
    row.status = i;
    record.anim_tables[0].push_back(row);
  }
  ::testing::pack_tables::fill(record);
  game::testing::chain_events(record, EVENTS);
  game::testing::write_track(h.root / "data", "cutscenes/POOL1", game::testing::track({"HERO", "DRO", "CLD4"}, 340));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map5_s02");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  std::int32_t highest = 0;
  const auto done = [&] { return w.save.story_flag(856) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 6000, 16000, done, [](int) { return std::optional<input::PadReading>{}; },
      [&](int i) {
        if (w.events.argument == 10) highest = std::max(highest, w.steps[5]);
        run.add(w, i);
      });
  for (const std::int32_t f : {375, 376, 377, 396, 379, 380}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_FALSE(w.save.story_flag(381));
  EXPECT_GE(highest, 41);  // the fight went its whole way, not skipped
  EXPECT_EQ(st(w).track_time, -1);
  EXPECT_EQ(st(w).fight_stage, 2);
  game::testing::golden("map5_s02.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map5_s02
