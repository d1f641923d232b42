// The street of turning fans played through the whole game step: entered
// from the load screen with the player between the fans, the message with
// its sound and the locked door fired by the map's own triggers, a pad
// closing every message.

#include <gtest/gtest.h>

#include "game/src/maps/places/map4_s02.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map4_s02 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{0, 0}, {1, 0}, {9, 0}};

TEST(FanStreetRun, TheMapsOwnTriggersRunItsEventsAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map4_s02";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP4_S02";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the place alone
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map4_s02");
  ASSERT_TRUE(peek<State>(w.place));
  w.corve.x = 249856;
  w.corve.z = 92160;

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 3000, 9000, done, [](int) { return std::optional<input::PadReading>{}; }, [&](int i) { run.add(w, i); });
  EXPECT_TRUE(done());
  EXPECT_TRUE(st(w).hum_on);
  EXPECT_NE(st(w).fan_angles[0], 0);
  game::testing::golden("map4_s02.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map4_s02
