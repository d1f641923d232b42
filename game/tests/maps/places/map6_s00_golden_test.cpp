// The lighthouse grounds played through the whole game step: entered from
// the load screen, the crack scene fired by the map's own trigger on its
// track, a pad closing every message, until the ground has cracked and play
// goes on; then the crack quads' frame items every 30 steps of the scene,
// the player's walk turned to the light over the ground.

#include <gtest/gtest.h>

#include "game/src/maps/places/map6_s00.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/frame_items.hpp"

namespace game::maps::places::map6_s00 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{3, 0}};


struct GroundsRun {
  game::testing::Host h;
  world::World& w = h.world;
  // `lit`: a warm spotlight in every light preset, so that the ground shows.
  explicit GroundsRun(bool lit = false) {
    if (lit) {
      for (auto& p : h.data->tables3d.light.presets) {
        p.spotlight = 0x1000;
        p.light_kind = 1;
        p.light_tint = {200, 180, 160};
      }
    }
    auto& record = h.data->maps.maps[0];
    record.name = "map6_s00";
    h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP6_S00";
    record.messages.assign(80, message("Text~E"));
    record.spawns.clear();  // no creatures: the scene alone
    game::testing::chain_events(record, EVENTS);
    // The player's walk on the track crosses the scene's ground.
    auto track = game::testing::track({"HERO"}, 600);
    track.origin = {-49152 / 16, 0, 990000 / 16};
    if (lit) {
      // Turned to face the light over the ground (the step's light stands
      // at the origin here, no model placing it).
      for (auto& k : track.characters[0].keyframes) k.rotation = {0, 2048, 0};
    }
    game::testing::write_track(h.root / "data", "cutscenes/RSU", std::move(track));
    game::testing::enter_until_event(h, 0);
  }
};

TEST(GroundsRun, TheMapsOwnTriggerRunsTheCrackSceneAsTheGoldenLines) {
  GroundsRun r;
  auto& w = r.w;
  ASSERT_EQ(w.map.name, "map6_s00");
  ASSERT_TRUE(peek<State>(w.place));
  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.save.story_flag(402) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      r.h, 4000, 8000, done, [](int) { return std::optional<input::PadReading>{}; }, [&](int i) { run.add(w, i); });
  EXPECT_TRUE(done());
  for (const std::int32_t f : {402, 413, 415}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_FALSE(w.save.story_flag(414));
  EXPECT_EQ(w.track.time, -1);
  game::testing::golden("map6_s00.jsonl", run.lines);
}

TEST(GroundsRun, TheCrackQuadsFrameItemsEvery30Steps) {
  GroundsRun r(true);
  auto& w = r.w;
  std::vector<std::string> lines;
  std::size_t handed = 0;
  for (int i = 0; i < 2400 && w.play_state == PlayState::EventCall; ++i) {
    const std::array<input::PadReading, 1> pad{input::PadReading{i % 2 ? game::testing::ENTER : 0u, 0, 0, 0, 0, 1}};
    r.h.step(pad);
    if (i % 30 != 0) continue;
    const auto items = ::testing::frame_items::lines(r.h.frame, {static_cast<std::uint16_t>(CRACK_ITEMS)});
    handed += items.size();
    lines.push_back(fmt::format("step {} event step {} open {} items {}", i, w.steps[5], st(w).crack_progress,
                                items.size()));
    // Every eighth item keeps the file small and still crosses every layer.
    for (std::size_t k = 0; k < items.size(); k += 8) lines.push_back(items[k]);
  }
  EXPECT_GT(handed, 0u);
  game::testing::golden("ground_cracks_items.txt", lines);
}

}  // namespace
}  // namespace game::maps::places::map6_s00
