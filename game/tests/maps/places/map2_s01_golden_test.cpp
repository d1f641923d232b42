// The church's talk with Quarra played through the whole game step: the map
// entered from the load screen, the talk fired by the map's own trigger, its
// track read from the data folder, and a pad closing every message.

#include <gtest/gtest.h>

#include "game/src/map.hpp"
#include "game/src/maps/places/map2_s01.hpp"
#include "game/src/states.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map2_s01 {
namespace {

using game::testing::ENTER;
using game::testing::message;

TEST(ChurchRun, TheTalkWithQuarraRunsAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map2_s01";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP2_S01";
  record.messages.assign(80, message("Text~E"));
  record.events.clear();
  records::maps::Event e;
  e.done_flag = 850;
  e.play_state = static_cast<std::uint8_t>(PlayState::EventCall);
  e.parameter = 3;
  e.transition_flags = 1;
  record.events.push_back(e);
  game::testing::write_track(h.root / "data", "cutscenes/CHRC", game::testing::track({"HERO", "QUARRA"}, 256));
  w.pads.assign(1, input::PadState{});
  w.options.control(Action::Enter) = ENTER;
  map::enter::new_save(w, 1);
  map::enter::init_world(w, h.io);
  w.entry_mode = map::enter::NEW_GAME;
  map::enter::take_over_map(w, 0);
  states::go_to(w, GameState::LoadScreen);
  for (int i = 0; i < 4000 && !(w.game_state == GameState::InGame && w.play_state == PlayState::EventCall); ++i) {
    h.step();
  }
  ASSERT_EQ(w.game_state, GameState::InGame);
  ASSERT_EQ(w.map.name, "map2_s01");

  game::testing::RunLines run(w);
  std::int32_t highest = 0;
  for (int i = 0; i < 6000 && !w.save.story_flag(179); ++i) {
    const std::array<input::PadReading, 1> pad{input::PadReading{i % 2 ? ENTER : 0u, 0, 0, 0, 0, 1}};
    h.step(pad);
    highest = std::max(highest, w.steps[5]);
    run.add(w, i);
  }
  for (const std::int32_t f : {176, 179, 182, 946, 980}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_GE(highest, 30);  // played through, not skipped
  EXPECT_EQ(st(w).part.timer, -1);
  game::testing::golden("map2_s01.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map2_s01
