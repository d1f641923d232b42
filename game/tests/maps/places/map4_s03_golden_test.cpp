// The Tendrak's yard played through the whole game step: entered from the
// load screen with the Tendrak spawned by the map's record, its scenes fired
// by the map's own triggers one after another (the rising, the Tendrak's
// end, the screens switching on and their message), a pad closing every
// message; then the screens' frame items every 30 steps of their table.

#include <gtest/gtest.h>

#include "game/src/maps/places/map4_s03.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/frame_items.hpp"

namespace game::maps::places::map4_s03 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{4, 0}, {5, 0}, {6, 0}, {7, 0}};

struct YardRun {
  game::testing::Host h;
  world::World& w = h.world;
  YardRun() {
    auto& record = h.data->maps.maps[0];
    record.name = "map4_s03";
    h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP4_S03";
    record.messages.assign(80, message("Text~E"));
    records::maps::Spawn tendrak;
    // Within the spawn radius of the player's start, outside the close view.
    tendrak.x = 86016;
    tendrak.z = 0;
    tendrak.kind = 20;
    tendrak.flags = 1;
    record.spawns.assign(1, tendrak);
    game::testing::chain_events(record, EVENTS);
    game::testing::enter_until_event(h, 0);
  }
};

TEST(TendrakYardRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  YardRun r;
  auto& w = r.w;
  ASSERT_EQ(w.map.name, "map4_s03");
  ASSERT_TRUE(peek<State>(w.place));
  // The player's poses: play-once rows that stand on their end at once.
  for (auto& rows : w.corve.status_rows) {
    rows.assign(256, anim::playback::StatusRow{0, 4096, 0, 0, anim::playback::ONCE, 0, 0});
  }
  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.save.story_flag(854) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      r.h, 3000, 12000, done, [](int) { return std::optional<input::PadReading>{}; }, [&](int i) { run.add(w, i); });
  EXPECT_TRUE(done());
  for (const std::int32_t f : {329, 324, 327, 330, 333, 332}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_EQ(st(w).screen_program, SEQUENCE);
  game::testing::golden("map4_s03.jsonl", run.lines);
}

TEST(TendrakYardRun, TheScreensFrameItemsEvery30Steps) {
  YardRun r;
  auto& w = r.w;
  w.play_state = PlayState::Gameplay;
  w.steps = {};
  st(w).screen_program = SEQUENCE;
  Screens::reset(st(w));
  std::vector<std::string> lines;
  for (int i = 0; i < 240; ++i) {
    w.corve.x = 666705;
    w.corve.z = 227041;
    const std::array<input::PadReading, 1> still{input::PadReading{0, 0, 0, 0, 0, 1}};
    r.h.step(still);
    if (i % 30 != 0) continue;
    const auto& f = r.h.frame;
    lines.push_back(fmt::format("step {}", i));
    for (const auto& l : ::testing::frame_items::lines(f, {0x50})) lines.push_back(l);
  }
  ASSERT_GT(lines.size(), 8u);
  game::testing::golden("tv_screens_items.txt", lines);
}

}  // namespace
}  // namespace game::maps::places::map4_s03
