// The valve and boxes rooms played through the whole game step: entered from
// the load screen, their events fired by the map's own triggers one after
// another (the valve, the first box, the lights over the school along a
// synthetic UFO1 track with the player and a camera) with a pad answering
// every question.

#include <gtest/gtest.h>

#include "game/src/maps/places/map1_s03.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map1_s03 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{8, 0}, {12, 0}, {16, 0}};

TEST(ValveRoomsRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map1_s03";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP1_S03";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  // The player's animation rows: every status a play-once row standing on its
  // end, so that each scripted pose ends.
  auto& rows = h.data->tables.status_rows;
  rows.clear();
  for (std::uint8_t i = 0; i < 76; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
  record.corve_anims.assign(64, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});
  game::testing::chain_events(record, EVENTS);
  game::testing::write_track(h.root / "data", "cutscenes/UFO1", game::testing::track({"HERO"}, 40));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map1_s03");

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto no_pad = [](int) { return std::optional<input::PadReading>{}; };
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  bool followed = false;
  game::testing::run_scenes(h, 3000, 12000, done, no_pad, [&](int i) {
    run.add(w, i);
    followed = followed || st(w).track_time > 0;
  });
  for (const std::int32_t f : {1364, 100, 101, 102, 103, 104, 456}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_TRUE(followed);
  EXPECT_EQ(st(w).track_time, -1);
  game::testing::golden("map1_s03.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map1_s03
