// The lighthouse played through the whole game step: entered from the load
// screen, the map's own triggers firing its scenes one after another (Brinne
// in the lamp room; then, from a save that has seen every sign, the lights
// over the lighthouse on their track, the closing pictures with the credits
// roll, and the hand-over to the status screen) with no sound output, a pad
// closing every message. And the lamp room's haze as frame items.

#include <gtest/gtest.h>

#include "game/src/maps/places/map6_s02.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/frame_items.hpp"

namespace game::maps::places::map6_s02 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{3, 0}, {4, 0}, {5, 0}, {6, 0}};

struct LighthouseRun {
  game::testing::Host h;
  world::World& w = h.world;
  explicit LighthouseRun(std::span<const game::testing::Link> links) {
    auto& record = h.data->maps.maps[0];
    record.name = "map6_s02";
    h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP6_S02";
    record.messages.assign(80, message("Text~E"));
    h.data->sounds.sound_effects.resize(1700);
    // Every status a play-once row standing on its end, so that each pose ends.
    auto& rows = h.data->tables.status_rows;
    rows.clear();
    for (std::uint8_t i = 0; i < 76; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
    record.corve_anims.assign(64, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});
    // A credits record of six rolls; the fifth rolls three short lines.
    auto& credits = h.data->credits;
    credits.rolls.assign(6, {});
    credits.rolls[5] = {4700, 0, 264 + 3 * 40};
    credits.lines = {{40, 41, 42}, {43, 44}, {45}};
    credits.bryl_line = {50, 51};
    credits.widths.assign(256, 14);
    game::testing::chain_events(record, links);
    game::testing::write_track(h.root / "data", "cutscenes/UFO5", game::testing::track({"HERO"}, 200));
    game::testing::enter_until_event(h, 0);
  }
};

TEST(LighthouseRun, BrinneTheLightsTheClosingAndTheHandOverRunAsTheGoldenLines) {
  LighthouseRun r(EVENTS);
  auto& w = r.w;
  ASSERT_EQ(w.map.name, "map6_s02");
  ASSERT_TRUE(peek<State>(w.place));
  w.save.set_story_flag(469);  // the save holds it: the lights lead to the closing

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.play_state == PlayState::StatusMenu; };
  bool faded_in_second_blend = false;
  game::testing::run_scenes(
      r.h, 9000, 30000, done, [](int) { return std::optional<input::PadReading>{}; },
      [&](int i) {
        run.add(w, i);
        faded_in_second_blend |= w.events.argument == 4 && w.fade.status == 11;
      });
  for (const std::int32_t f : {410, 1025, 417, 460, 418, 588}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_TRUE(faded_in_second_blend);
  EXPECT_EQ(w.save.stats.games_cleared, 1);
  EXPECT_EQ(w.save.stats.ending_reached, 16);
  EXPECT_NE(w.options.extras_unlocked & 16u, 0u);
  EXPECT_TRUE(w.options_changed);
  game::testing::golden("map6_s02.jsonl", run.lines);
}

TEST(LighthouseRun, TheLampRoomsHazeFrameItemsEvery30Steps) {
  constexpr game::testing::Link NONE[] = {{2, 0}};
  LighthouseRun r(NONE);
  auto& w = r.w;
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i) {
    w.corve.x = LAMP_X - 20000;
    w.corve.z = LAMP_Z;
    const std::array<input::PadReading, 1> still{input::PadReading{0, 0, 0, 0, 0, 1}};
    r.h.step(still);
    if (i % 30 != 0) continue;
    lines.push_back(fmt::format("step {}", i));
    for (const auto& l : ::testing::frame_items::lines(r.h.frame, {0x60})) lines.push_back(l);
  }
  ASSERT_GT(lines.size(), 400u);
  game::testing::golden("lamp_haze_items.txt", lines);
}

}  // namespace
}  // namespace game::maps::places::map6_s02
