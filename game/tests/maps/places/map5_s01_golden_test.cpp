// The sewer exit played through the whole game step: entered from the load
// screen, its events fired by the map's own triggers one after another (the
// keypad keyed 9-4-2-7 and tried with the pad's cursor, the dial lock dialled
// to 473, the light over the water on its track), a pad closing every
// message.

#include <array>

#include <gtest/gtest.h>

#include "game/src/maps/places/map5_s01.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map5_s01 {
namespace {

namespace ctl = engine::controller;
using game::testing::ENTER;
using game::testing::toward;

constexpr game::testing::Link EVENTS[] = {{3, 0}, {5, 0}, {7, 0}};
constexpr std::array<std::uint8_t, 5> KEYS{9, 4, 2, 7, TRY_KEY};
constexpr std::array<std::uint8_t, 4> DIALS{3, 7, 4, 0};  // units first: 473

puzzles::Point centre(std::uint8_t key) {
  constexpr std::int32_t X[] = {-53, -1, 51}, Y[] = {-82, -30, 23, 75};
  const std::size_t at = key == TRY_KEY ? 11 : key - 1u;
  return {X[at % 3], Y[at / 3]};
}

TEST(SewerExitRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map5_s01";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP5_S01";
  record.messages.assign(80, game::testing::message("Text~E"));
  game::testing::chain_events(record, EVENTS);
  game::testing::write_track(h.root / "data", "cutscenes/UFO3", game::testing::track({"HERO"}, 200));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map5_s01");
  ASSERT_TRUE(peek<State>(w.place));

  std::size_t next_key = 0;
  const auto pad_for = [&](int i) -> ctl::Buttons {
    const bool press = i % 2 != 0;
    if (w.play_state != PlayState::EventCall) return 0;
    const State& s = st(w);
    if (w.events.argument == 3 && w.steps[5] == 4 && next_key < KEYS.size()) {
      const auto b = toward({s.cursor[0] >> 12, s.cursor[1] >> 12}, centre(KEYS[next_key]));
      if (b != 0) return b;
      if (!press) return 0;
      ++next_key;
      return ENTER;
    }
    if (w.events.argument == 5 && w.steps[5] == 5) {
      if (s.dial_step.mode != 1) return 0;
      for (std::size_t wheel = 0; wheel < 4; ++wheel) {
        if (s.dial_seed[wheel] == DIALS[wheel]) continue;
        if (static_cast<std::size_t>(s.dial_mode) != wheel) return press ? ctl::UP : 0;
        return (DIALS[wheel] - s.dial_seed[wheel] + 8) % 8 <= 4 ? ctl::LEFT : ctl::RIGHT;
      }
      return 0;
    }
    return press ? ENTER : 0;
  };

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 3000, 9000, done,
      [&](int i) { return std::optional<input::PadReading>{input::PadReading{pad_for(i), 0, 0, 0, 0, 1}}; },
      [&](int i) { run.add(w, i); });
  for (const std::int32_t f : {387, 371, 458}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_EQ(st(w).dial_seed, DIALS);
  EXPECT_EQ(st(w).track_time, -1);
  game::testing::golden("map5_s01.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map5_s01
