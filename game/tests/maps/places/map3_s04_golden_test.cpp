// The floor where Teyl is met played through the whole game step: entered
// from the load screen, its events fired by the map's own triggers one after
// another (the door at point 5, the talk with Teyl on its track read from the
// data folder, the plate), a pad closing every message.

#include <gtest/gtest.h>

#include "game/src/camera.hpp"
#include "game/src/maps/places/map3_s04.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s04 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{1, 5}, {4, 0}, {5, 0}};

TEST(TeylFloorRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map3_s04";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP3_S04";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  // Teyl's named table: every status a still row of its own.
  record.anim_characters = {"teyl"};
  record.anim_tables.assign(1, {});
  for (std::uint8_t i = 0; i < 16; ++i) {
    records::maps::CharacterAnim row;
    row.status = i;
    record.anim_tables[0].push_back(row);
  }
  game::testing::chain_events(record, EVENTS);
  game::testing::write_track(h.root / "data", "cutscenes/HSPTL3", game::testing::track({"HERO", "TEYL"}, 250));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map3_s04");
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
  for (const std::int32_t f : {232, 241, 294, 298, 299, 1475}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_GE(highest, 26);  // the talk went its whole way, not skipped
  EXPECT_EQ(st(w).part.timer, -1);
  // Play after the talk has its scene state back, as after every other talk:
  // the borders opening or gone (not held closed), the camera following the
  // player (no scripted eye or aim), the weapon shown, the light back on him.
  EXPECT_TRUE(w.events.border_status <= 1 || w.events.border_status >= 22) << w.events.border_status;
  EXPECT_EQ(w.camera.flags & (camera::SCRIPTED_MOVE | camera::SCRIPTED_TURN), 0u);
  EXPECT_EQ(w.held.hidden, 0);
  EXPECT_EQ(w.environment.origin_on_bone, 1u);
  game::testing::golden("map3_s04.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map3_s04
