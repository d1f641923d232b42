// The hospital where Quarra is met played through the whole game step:
// entered from the load screen, its events fired by the map's own triggers
// one after another (the aid kit, the talk with Quarra on its track read
// from the data folder, the key she leaves), a pad closing every message.

#include <gtest/gtest.h>

#include "game/src/maps/places/map3_s06.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s06 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{3, 0}, {4, 0}, {6, 0}};

TEST(QuarraRoomRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map3_s06";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP3_S06";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  // Quarra's named table: every status a still row of its own.
  record.anim_characters = {"quarra"};
  record.anim_tables.assign(1, {});
  for (std::uint8_t i = 0; i < 16; ++i) {
    records::maps::CharacterAnim row;
    row.status = i;
    record.anim_tables[0].push_back(row);
  }
  game::testing::chain_events(record, EVENTS);
  game::testing::write_track(h.root / "data", "cutscenes/HSPTL2", game::testing::track({"HERO", "QUARA"}, 250));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map3_s06");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  std::int32_t highest = 0;
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 3000, 9000, done, [](int) { return std::optional<input::PadReading>{}; },
      [&](int i) {
        if (w.events.argument == 4) highest = std::max(highest, w.steps[5]);
        run.add(w, i);
      });
  for (const std::int32_t f : {199, 295, 296, 297}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_GE(highest, 32);  // the talk went its whole way, not skipped
  EXPECT_EQ(st(w).part.timer, -1);
  EXPECT_EQ(w.map.light_on & 1, 1);
  game::testing::golden("map3_s06.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map3_s06
