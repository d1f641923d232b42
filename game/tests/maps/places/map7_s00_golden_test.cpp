// The hospital floor played through the whole game step: the map entered from
// the load screen, Teyl's talk fired by the map's own trigger on its track
// read from the data folder, then the elevator ride, a pad closing every
// message.

#include <gtest/gtest.h>

#include "game/src/maps/places/map7_s00.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map7_s00 {
namespace {

TEST(HospitalFloorRun, TeylsTalkAndTheRideRunAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map7_s00";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP7_S00";
  game::testing::one_event(record, 3);
  // The ride comes once the talk has set flag 471.
  records::maps::Event ride = record.events[0];
  ride.needed_flag = 471;
  ride.done_flag = 851;
  ride.parameter = 4;
  record.events.push_back(ride);
  game::testing::write_track(h.root / "data", "cutscenes/HSPTL6", game::testing::track({"HERO", "TEYL"}, 160));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map7_s00");

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  std::int32_t highest = 0;
  game::testing::step_with_enter(
      h, 8000, [&] { return w.save.story_flag(472); },
      [&](int i) {
        highest = std::max(highest, w.steps[5]);
        run.add(w, i);
      });
  ASSERT_TRUE(w.save.story_flag(472));  // the ride ran to its end within the step limit
  EXPECT_TRUE(w.save.story_flag(471));  // so did the talk
  EXPECT_TRUE(w.save.story_flag(476));
  EXPECT_GE(highest, 28);  // the talk went its whole way, not skipped
  EXPECT_EQ(st(w).track_time, -1);
  EXPECT_EQ(st(w).hum_level, 0);
  game::testing::golden("map7_s00.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map7_s00
