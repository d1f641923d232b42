// The room where Teyl is met twice played through the whole game step:
// entered from the load screen, its events fired by the map's own triggers
// one after another (the message, the first talk on its track, the second
// talk on its), a pad closing every message.

#include <gtest/gtest.h>

#include "game/src/maps/places/map4_s04.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map4_s04 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{0, 0}, {3, 0}, {4, 0}};

TEST(TeylRoomRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map4_s04";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP4_S04";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  // Teyl's named table: every status a still row of its own.
  record.anim_characters = {"teyl"};
  record.anim_tables.assign(1, {});
  for (std::uint8_t i = 0; i < 32; ++i) {
    records::maps::CharacterAnim row;
    row.status = i;
    record.anim_tables[0].push_back(row);
  }
  game::testing::chain_events(record, EVENTS);
  for (const char* name : {"cutscenes/HSPTL4", "cutscenes/HSPTL5"}) {
    game::testing::write_track(h.root / "data", name, game::testing::track({"HERO", "TEYL"}, 900));
  }
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map4_s04");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  std::int32_t highest = 0;
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 4000, 12000, done, [](int) { return std::optional<input::PadReading>{}; },
      [&](int i) {
        if (w.events.argument == 4) highest = std::max(highest, w.steps[5]);
        run.add(w, i);
      });
  for (const std::int32_t f : {338, 340, 1471}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_GE(highest, 26);  // the second talk went its whole way, not skipped
  EXPECT_EQ(w.track.time, -1);
  EXPECT_EQ(st(w).pose_given, 1);
  game::testing::golden("map4_s04.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map4_s04
