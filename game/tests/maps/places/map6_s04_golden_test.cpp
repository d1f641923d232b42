// The park played through the whole game step: the map entered from the load
// screen, the fight's opening and second scene, the fight's end, the
// companion's waking, the artefact scene and the scene with Brinne, each
// fired by the map's own triggers on its track read from the data folder, a
// pad closing every message. The artefact scene's frame items are kept in a
// frame of the stop blast and in one of the glow's ribbon.

#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/maps/places/map6_s04.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/frame_items.hpp"

namespace game::maps::places::map6_s04 {
namespace {

void park_tables(records::maps::Map& record) {
  records::maps::KindTables k;
  k.character = "quorvex";
  std::vector<std::int32_t> glow, heat;
  for (std::int32_t v = 0; v < 256; ++v) {
    glow.push_back(v < 8 ? 0 : v | ((v / 2) << 8) | ((255 - v) << 16));
    heat.push_back(v < 8 ? 0 : (v / 4) | ((v / 3) << 8) | ((v / 2) << 16));
  }
  k.numbers.push_back({"glow_colours", glow});
  k.numbers.push_back({"heat_colours", heat});
  record.kind_tables.push_back(k);
}

TEST(ParkRun, TheFightAndTheThreeScenesRunAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map6_s04";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP6_S04";
  record.messages.assign(80, game::testing::message("Text~E"));
  park_tables(record);
  // Each scene's trigger needs the flag the one before set as it started,
  // so the next fires once the one before has ended: script 7's trigger ends
  // the fight the second scene took up.
  const game::testing::Link links[] = {{3, 0}, {4, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}};
  game::testing::chain_events(record, links);
  for (const char* name : {"cutscenes/PARK", "cutscenes/AMUSE1", "cutscenes/AMUSE2", "cutscenes/AMUSE2B",
                           "cutscenes/LOOKAR"}) {
    auto t = game::testing::track({"HERO", "BRNI", "LIGH", "L_IN", "ICU", "QUAR", "SQUO", "BQUO"}, 470);
    // The camera walks behind the player and Brinne, looking at them.
    for (std::size_t k = 0; k < t.camera.keyframes.size(); ++k) {
      const auto x = static_cast<std::int16_t>(4 * k + 50);
      t.camera.keyframes[k].position = {x, -60, -300};
      t.camera.keyframes[k].look_at = {x, -10, 25};
    }
    game::testing::write_track(h.root / "data", name, std::move(t));
  }
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map6_s04");

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  std::vector<std::string> items;
  bool blast_kept = false, ribbon_kept = false;
  std::int32_t highest_artefact_step = 0;
  game::testing::step_with_enter(
      h, 40000, [&] { return w.save.story_flag(468); },
      [&](int i) {
        run.add(w, i);
        const State* s = peek<State>(w.place);
        if (!s) return;
        if (s->scene_kind == 1) highest_artefact_step = std::max(highest_artefact_step, w.steps[5]);
        if (!blast_kept && s->stop_blast && s->stop_blast->blast.stamp == static_cast<std::uint32_t>(w.clock.ticks) &&
            h.frame.items.size() > 0) {
          blast_kept = true;
          items.push_back("# a frame of the stop blast");
          for (auto& l : ::testing::frame_items::lines(h.frame)) items.push_back(std::move(l));
        }
        if (!ribbon_kept && s->glow.phase == 4 && h.frame.items.size() > 0) {
          ribbon_kept = true;
          items.push_back("# a frame of glow phase 4");
          for (auto& l : ::testing::frame_items::lines(h.frame)) items.push_back(std::move(l));
        }
      });
  ASSERT_TRUE(w.save.story_flag(468));  // the Brinne scene ran to its end within the step limit
  for (const std::int32_t f : {441, 443, 467, 447, 450, 462, 449, 452, 464, 465, 451, 453}) {
    EXPECT_TRUE(w.save.story_flag(f) || f == 452) << f;  // 452 is cleared again by the artefact scene
  }
  EXPECT_GE(highest_artefact_step, 60);  // the artefact scene went its whole way, not skipped
  EXPECT_TRUE(blast_kept);
  EXPECT_TRUE(ribbon_kept);
  game::testing::golden("map6_s04.jsonl", run.lines);
  game::testing::golden("park_items.txt", items);
}

}  // namespace
}  // namespace game::maps::places::map6_s04
