// The cafe's waking talk played through the whole game step: the map entered
// from the load screen, the talk fired by the map's own trigger, its track
// read from the data folder, and a pad closing every message.

#include <gtest/gtest.h>

#include "game/src/maps/places/map0_s01.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map0_s01 {
namespace {

TEST(CafeRun, TheWakingTalkRunsAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[1];
  ASSERT_EQ(record.name, "map0_s01");
  game::testing::one_event(record, 3);
  // Vessa's table: every status a still once row, so each action ends at once.
  record.anim_characters = {"vessa"};
  record.anim_tables.assign(1, {});
  for (std::uint8_t i = 0; i < 64; ++i) {
    records::maps::CharacterAnim row;
    row.status = i;
    record.anim_tables[0].push_back(row);
  }
  game::testing::write_track(h.root / "data", "cutscenes/CAFE", game::testing::track({"HERO", "VESSA"}, 320));
  game::testing::enter_until_event(h, 1);
  ASSERT_EQ(w.map.name, "map0_s01");

  game::testing::RunLines run(w);
  std::int32_t highest = 0;
  game::testing::step_with_enter(
      h, 6000, [&] { return w.save.story_flag(49); },
      [&](int i) {
        highest = std::max(highest, w.steps[5]);
        run.add(w, i);
      });
  EXPECT_TRUE(w.save.story_flag(49));  // the talk ran to its end
  EXPECT_GE(highest, 47);  // through Vessa's leaving, not skipped
  EXPECT_EQ(st(w).track_time, -1);
  game::testing::golden("map0_s01.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map0_s01
