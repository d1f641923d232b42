// The courtyard played through the whole game step: entered from the load
// screen, its two scripts fired by the map's own triggers one after the
// other (the fire lit, then dying down) with no creature in the place.

#include <gtest/gtest.h>

#include "game/src/maps/places/map1_s05.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map1_s05 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{2, 0}, {3, 0}};

TEST(CourtyardRun, TheMapsOwnTriggersRunItsScriptsAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map1_s05";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP1_S05";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no Gorvane: the scripts alone
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map1_s05");

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto no_pad = [](int) { return std::optional<input::PadReading>{}; };
  const auto done = [&] { return w.save.story_flag(852) && w.play_state == PlayState::Gameplay; };
  bool flickered = false;
  game::testing::run_scenes(h, 3000, 8000, done, no_pad, [&](int i) {
    run.add(w, i);
    flickered = flickered || (w.save.story_flag(129) && w.environment.spot_gain != LIT);
  });
  for (const std::int32_t f : {130, 132}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_FALSE(w.save.story_flag(129));
  EXPECT_TRUE(flickered);
  EXPECT_EQ(w.environment.spot_gain, 0);
  game::testing::golden("map1_s05.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map1_s05
