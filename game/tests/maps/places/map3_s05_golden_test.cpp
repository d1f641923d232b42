// The floor of the basement rooms played through the whole game step:
// entered from the load screen, its events fired by the map's own triggers
// one after another (the fire, the walk to the picture, the shelf pushed
// aside), a pad closing every message and answering yes.

#include <gtest/gtest.h>

#include "game/src/maps/places/map3_s05.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s05 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{8, 0}, {12, 0}, {13, 0}};

// The scripted walk turns and carries the player by his own step, which the
// synthetic animation rows cannot do: as the walk begins he stands at its
// first point, facing its heading, and the walk ends there.
void arrive_on_walks(world::World& w) {
  const bool walking = w.events.argument == 12 && (w.steps[5] == 5 || w.steps[5] == 7);
  if (!walking || w.events.walk.empty() || w.corve.walk_phase > 1) return;
  w.corve.x = w.events.walk[0].x;
  w.corve.z = w.events.walk[0].z;
  w.corve.angles[1] = static_cast<std::int16_t>(w.events.walk_heading & 0xFFF);
}

TEST(BasementRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map3_s05";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP3_S05";
  record.messages.assign(80, message("Text~E"));
  record.messages[28] = message("Push it?~S3");  // the shelf's question
  record.messages[29] = message("Yes~E");
  record.messages[30] = message("No~E");
  record.messages[31] = message("Again~E");
  record.spawns.clear();  // no creatures: the scenes alone
  // The player's animation rows: every status a play-once row standing on its
  // end, so that each scripted pose ends.
  auto& rows = h.data->tables.status_rows;
  rows.clear();
  for (std::uint8_t i = 0; i < 160; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
  record.corve_anims.assign(64, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map3_s05");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  std::int32_t hottest = 0;
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 3000, 9000, done, [](int) { return std::optional<input::PadReading>{}; },
      [&](int i) {
        if (peek<State>(w.place)) hottest = std::max(hottest, st(w).light_value);
        run.add(w, i);
        arrive_on_walks(w);
      });
  for (const std::int32_t f : {260, 282, 284}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_GT(hottest, 0);
  // The shelf moves on while the screen fades; the fade ends first.
  EXPECT_GT(st(w).shelf_x, 249856);
  EXPECT_LE(st(w).shelf_x, SHELF_PUSHED);
  game::testing::golden("map3_s05.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map3_s05
