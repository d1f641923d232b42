// The upper hospital floors played through the whole game step: the map
// entered from the load screen, the talk with Teyl and the bloody scene on
// their tracks read from the data folder, the hidden room, the three picture
// panels set to 6-3-8 with the pad's direction buttons (the drop then falls
// into its hollow), and the hum machine switched on; the map's own triggers
// fire each scene and a pad closes every message.

#include <array>

#include <gtest/gtest.h>

#include "game/src/maps/places/map7_s02.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map7_s02 {
namespace {

namespace ctl = engine::controller;
using game::testing::CANCEL;
using game::testing::ENTER;
using game::testing::event_of;
using game::testing::toward;

TEST(UpperFloorsRun, TheTalksTheHiddenRoomThePanelsTheDropAndTheHumRunAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map7_s02";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP7_S02";
  record.messages.assign(200, game::testing::message("Text~E"));
  // Later scenes first: each fires once the one before has set its flag.
  record.events = {event_of(18, 487, 853), event_of(31, 512, 506), event_of(31, 509, 505), event_of(31, 551, 501),
                   event_of(20, 484, 852), event_of(29, 482, 851), event_of(28, 0, 850)};
  const auto root = h.root / "data";
  game::testing::write_track(root, "cutscenes/NURSE1", game::testing::track({"HERO", "TEYL"}, 170));
  game::testing::write_track(root, "cutscenes/NURSE2",
                             game::testing::track({"HERO", "BLS", "ADOO", "LIGH", "L_IN"}, 170));
  game::testing::write_track(root, "cutscenes/HIDDEN1",
                             game::testing::track({"HERO", "QUAR", "DRO", "DOC1", "DOC2", "LIGH", "L_IN"}, 40));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map7_s02");
  w.options.control(Action::Cancel) = CANCEL;
  w.save.set_story_flag(549);  // the machine starts off

  // Each panel's square, by the panel its trigger names.
  const auto square_of = [](std::int32_t panel) { return panel == 1 ? 6 : panel == 5 ? 3 : 8; };
  const auto centre = [](std::int32_t n) { return puzzles::Point{35 * ((n - 1) % 3) - 35, 35 * ((n - 1) / 3) - 26}; };
  const auto pad_for = [&](int i) -> ctl::Buttons {
    const bool press = i % 2 != 0;
    if (w.play_state != PlayState::EventCall) return 0;
    const auto index = static_cast<std::size_t>(w.events.current.index);
    const std::uint8_t script = index < record.events.size() ? record.events[index].parameter : 0;
    const State& s = st(w);
    if (script == 31 && w.steps[5] == 9) {
      const std::int32_t n = square_of(s.panel);
      if (s.chosen_square == n) return press ? CANCEL : 0;  // chosen: leave the panel
      const auto b = toward({s.cursor[0] >> 12, s.cursor[1] >> 12}, centre(n));
      return b != 0 ? b : press ? ENTER : 0;
    }
    return press ? ENTER : 0;
  };

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  bool done = false;
  for (int i = 0; i < 12000 && !done; ++i) {
    const std::array<input::PadReading, 1> pad{input::PadReading{pad_for(i), 0, 0, 0, 0, 1}};
    h.step(pad);
    run.add(w, i);
    // The machine's scene over: play given back, or the next trigger (the
    // last panel's, whose flag the drop cleared) already firing.
    done = w.save.story_flag(853) && !w.save.story_flag(549) &&
           (w.play_state == PlayState::Gameplay || w.events.current.index != 0);
  }
  ASSERT_TRUE(done);  // the machine runs within the step limit, its scene over
  EXPECT_TRUE(w.save.story_flag(570));  // the talk went its ordinary way
  EXPECT_TRUE(w.save.story_flag(482));
  EXPECT_TRUE(w.save.story_flag(484));  // the bloody scene ended
  EXPECT_TRUE(w.save.story_flag(551));  // the hidden room
  EXPECT_TRUE(w.save.story_flag(487));  // the drop fell into its hollow
  EXPECT_TRUE(puzzles::squares_solved(w.save, SOLUTION));
  EXPECT_EQ(st(w).drop.at, (Point{-571392, -204, -573440}));
  game::testing::golden("map7_s02.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map7_s02
