// The deep sewer played through the whole game step: entered from the load
// screen, its scenes fired by the map's own triggers one after another (the
// ladder down, the paper map, the ladder up), a pad closing every message,
// until the player stands past the Noosels' line and they have dropped in
// (called as he comes off the ladder up).

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/maps/places/map6_s03.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map6_s03 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{3, 0}, {5, 0}, {4, 0}};

TEST(DeepSewerRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map6_s03";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP6_S03";
  record.messages.assign(80, message("Text~E"));
  record.messages[15] = message("Take it?~S3");
  record.messages[16] = message("Yes~E");
  record.messages[17] = message("No~E");
  record.messages[18] = message("Again~E");
  record.spawns.clear();  // no creatures but the Noosels
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map6_s03");
  ASSERT_TRUE(peek<State>(w.place));
  w.chars.limit = 4;
  // The screen's projection, which the host leaves at 0 (every box would
  // count as seen).
  w.camera.projection = 256;
  w.camera.normal = 256;

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.save.story_flag(439) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 3000, 12000, done, [](int) { return std::optional<input::PadReading>{}; }, [&](int i) { run.add(w, i); });
  for (const std::int32_t f : {431, 436, 437, 433, 439}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_GT(w.corve.x, NOOSELS_PAST_X);
  game::testing::golden("map6_s03.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map6_s03
