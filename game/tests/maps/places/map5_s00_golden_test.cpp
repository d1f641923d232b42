// The sewer played through the whole game step: entered from the load
// screen, its events fired by the map's own triggers one after another (the
// burning scene answered yes, then the long ladder down), a pad closing
// every message; the fire sheet's frame items every 30 steps while it burns.

#include <gtest/gtest.h>

#include "game/src/maps/places/map5_s00.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/frame_items.hpp"
#include "testing/src/pack_tables.hpp"

namespace game::maps::places::map5_s00 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{5, 0}, {6, 0}};

TEST(SewerRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map5_s00";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP5_S00";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures but the scene's
  // The player's animation rows: every status a play-once row standing on its
  // end, so that each scripted pose ends.
  auto& rows = h.data->tables.status_rows;
  rows.clear();
  for (std::uint8_t i = 0; i < 76; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
  record.corve_anims.assign(64, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});
  // The Noosels the scene spawns: their animation and shape tables.
  record.anim_characters.push_back("hanged_noosel");
  record.anim_tables.push_back(::testing::pack_tables::noosel_rows());
  records::maps::KindTables noosel;
  noosel.character = "hanged_noosel";
  noosel.shapes = {{"keyframes", ::testing::creatures::shape_list(::testing::pack_tables::NOOSEL_LIST, 120)}};
  record.kind_tables.push_back(noosel);
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map5_s00");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  std::vector<std::string> sheet;
  int burning = 0;
  std::size_t most = 0;
  const auto done = [&] { return w.save.story_flag(852) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 4000, 12000, done, [](int) { return std::optional<input::PadReading>{}; },
      [&](int i) {
        run.add(w, i);
        const auto items = ::testing::frame_items::lines(h.frame, {0x4F});
        if (items.empty()) return;
        most = std::max(most, items.size());
        if (burning++ % 30 != 0) return;
        sheet.push_back(fmt::format("step {} quads {}", i, items.size()));
        for (const auto& l : items) sheet.push_back(l);
      });
  EXPECT_FALSE(w.stopped) << *w.stopped;
  EXPECT_TRUE(w.save.story_flag(354));
  EXPECT_TRUE(w.save.story_flag(355));
  EXPECT_EQ(w.corve.x, 68403);
  EXPECT_EQ(w.corve.z, 212992);
  EXPECT_GT(burning, 30);
  EXPECT_LE(most, 3200u);
  game::testing::golden("map5_s00.jsonl", run.lines);
  game::testing::golden("fire_sheet_items.txt", sheet);
}

}  // namespace
}  // namespace game::maps::places::map5_s00
