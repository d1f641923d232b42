// The elevator hall played through the whole game step: entered from the
// load screen, its events fired by the map's own triggers one after another
// (the switch pulled, the trembling message, the elevator ridden to a floor
// with the d-pad), a pad answering every question.

#include <gtest/gtest.h>

#include "engine/core/src/controller.hpp"
#include "game/src/maps/places/map3_s01.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s01 {
namespace {

using game::testing::ENTER;
using game::testing::message;
namespace ctl = engine::controller;

constexpr game::testing::Link EVENTS[] = {{12, 0}, {14, 0}, {5, 0}};

TEST(ElevatorHallRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map3_s01";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP3_S01";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map3_s01");
  w.save.set_story_flag(213);  // the car stands at floor 1

  // At the panel the d-pad brings the cursor onto button 3 and presses it.
  const auto pad = [&](int i) -> std::optional<input::PadReading> {
    if (w.play_state != PlayState::EventCall || w.events.argument != 5 || w.steps[5] != 4) return std::nullopt;
    const State* s = peek<State>(w.place);
    if (!s) return std::nullopt;
    const std::int32_t x = s->part.cursor_x >> 12, y = s->part.cursor_y >> 12;
    ctl::Buttons b = 0;
    if (x < -5) b |= ctl::RIGHT;
    if (x > 5) b |= ctl::LEFT;
    if (y < 30) b |= ctl::DOWN;
    if (y > 36) b |= ctl::UP;
    if (b == 0 && i % 2) b = ENTER;
    return input::PadReading{b, 0, 0, 0, 0, 1};
  };
  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(h, 3000, 9000, done, pad, [&](int i) { run.add(w, i); });
  for (const std::int32_t f : {211, 218}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_EQ(w.corve.x, 240025);
  game::testing::golden("map3_s01.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map3_s01
