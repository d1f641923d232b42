// The other hospital played through the whole game step: entered from the
// load screen, its events fired by the map's own triggers one after another
// (the sound in the dark, the light coming on, Brinne on the stairway along
// its track read from the data folder).

#include <gtest/gtest.h>

#include "game/src/maps/places/map3_s02.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s02 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{3, 0}, {4, 0}, {5, 0}};

TEST(DarkRoomsRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map3_s02";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP3_S02";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  game::testing::chain_events(record, EVENTS);
  game::testing::write_track(h.root / "data", "cutscenes/DWSTWY",
                             game::testing::track({"BRINA", "LIGHT", "L_INT"}, 100));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map3_s02");

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  // No scene here ducks the music: the song's first layer, which plays at
  // the second's level throughout, is never pulled under it.
  int ducked = 0;
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 3000, 9000, done, [](int) { return std::optional<input::PadReading>{}; }, [&](int i) {
        const auto& volumes = w.song_player.layer_volumes;
        if (volumes[0] < volumes[1]) ++ducked;
        run.add(w, i);
      });
  for (const std::int32_t f : {236, 237}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_EQ(light_value(w), 409600);
  EXPECT_EQ(st(w).part.timer, -1);
  EXPECT_EQ(ducked, 0) << "a scene's start ducked the music's first layer";
  game::testing::golden("map3_s02.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map3_s02
