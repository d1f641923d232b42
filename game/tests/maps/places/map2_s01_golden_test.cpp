// The church's talk with Quarra played through the whole game step: the map
// entered from the load screen, the talk fired by the map's own trigger, its
// track read from the data folder, and a pad closing every message.

#include <gtest/gtest.h>

#include "game/src/maps/places/map2_s01.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map2_s01 {
namespace {

TEST(ChurchRun, TheTalkWithQuarraRunsAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map2_s01";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP2_S01";
  game::testing::one_event(record, 3);
  game::testing::write_track(h.root / "data", "cutscenes/CHRC", game::testing::track({"HERO", "QUARRA"}, 256));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map2_s01");

  game::testing::RunLines run(w);
  std::int32_t highest = 0;
  game::testing::step_with_enter(
      h, 6000, [&] { return w.save.story_flag(179); },
      [&](int i) {
        highest = std::max(highest, w.steps[5]);
        run.add(w, i);
      });
  for (const std::int32_t f : {176, 179, 182, 946, 980}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_GE(highest, 30);  // played through, not skipped
  EXPECT_EQ(st(w).part.timer, -1);
  game::testing::golden("map2_s01.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map2_s01
