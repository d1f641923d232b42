// The old town played through the whole game step: entered from the load
// screen, its events fired by the map's own triggers one after another (a
// locked door, a pickup, the generator and the bridge, the chained gate)
// with a creature alive and a pad answering every question.

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars/spawn.hpp"
#include "game/src/map.hpp"
#include "game/src/maps/places/map2_s00.hpp"
#include "game/src/moments.hpp"
#include "game/src/states.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map2_s00 {
namespace {

using game::testing::ENTER;
using game::testing::message;

// The events run one after another (flags 850 on), each at place 140.
constexpr game::testing::Link EVENTS[] = {{1, 140}, {2, 140}, {21, 140}, {23, 140}};

TEST(OldTownRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map2_s00";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP2_S00";
  record.messages.assign(80, message("Text~E"));
  record.messages[44] = message("Lower?~S2");
  record.messages[45] = message("Yes~E");
  record.messages[46] = message("No~E");
  game::testing::chain_events(record, EVENTS);
  w.pads.assign(1, input::PadState{});
  auto& o = w.options;
  o.control(Action::Enter) = ENTER;
  map::enter::new_save(w, 1);
  map::enter::init_world(w, h.io);
  w.entry_mode = map::enter::NEW_GAME;
  map::enter::take_over_map(w, 0);
  states::go_to(w, GameState::LoadScreen);
  for (int i = 0; i < 4000 && !(w.game_state == GameState::InGame && w.play_state == PlayState::EventCall); ++i) {
    h.step();
  }
  ASSERT_EQ(w.game_state, GameState::InGame);
  ASSERT_EQ(w.map.name, "map2_s00");
  // A creature lives: the messages and the pickup stop time around it.
  chars::Character& c = chars::spawn::fresh(w.chars, 1);
  c.kind = 2;
  c.used = 1;
  c.health = 100;

  game::testing::RunLines run(w);
  game::testing::step_with_enter(
      h, 1500, [&] { return w.save.story_flag(167); }, [&](int i) { run.add(w, i); });
  EXPECT_TRUE(w.save.story_flag(167));  // the gate scene ran to its end
  EXPECT_TRUE(w.save.story_flag(166));  // the bridge came down
  EXPECT_TRUE(w.save.story_flag(637));  // the pickup of place 140
  game::testing::golden("map2_s00.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map2_s00
