// The antique shop played through the whole game step: entered from the load
// screen, its scenes fired by the map's own triggers one after another (the
// cabinet pushed aside, the talk with Vessa, the room, the suite and the
// vision) on their tracks read from the data folder, a pad closing every
// message and answering yes.

#include <gtest/gtest.h>

#include "game/src/maps/places/map4_s01.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map4_s01 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{6, 0}, {3, 0}, {4, 0}, {7, 0}, {5, 0}};

TEST(AntiqueShopRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map4_s01";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP4_S01";
  record.messages.assign(120, message("Text~E"));
  record.messages[100] = message("Push it?~S3");  // the cabinet's question
  record.messages[101] = message("Yes~E");
  record.messages[102] = message("No~E");
  record.messages[103] = message("Again~E");
  record.spawns.clear();  // no creatures: the scenes alone
  // The player's and Vessa's animation rows: every status a play-once row
  // standing on its end, so that each scripted pose ends.
  auto& rows = h.data->tables.status_rows;
  rows.clear();
  for (std::uint8_t i = 0; i < 160; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
  record.corve_anims.assign(64, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});
  record.anim_characters = {"vessa"};
  record.anim_tables.assign(1, std::vector<records::maps::CharacterAnim>(64, {0, 0, 0, false, 4096, 0, 0}));
  const auto data = h.root / "data";
  game::testing::write_track(data, "cutscenes/AQSH1", game::testing::track({"HERO", "VESSA", "LIGH", "L_IN"}, 200));
  game::testing::write_track(data, "cutscenes/AQRM", game::testing::track({"HERO"}, 120));
  game::testing::write_track(data, "cutscenes/SQSU", game::testing::track({"HERO"}, 250));
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map4_s01");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  std::int32_t brightest = 0;
  const auto done = [&] { return w.save.story_flag(855) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 6000, 20000, done, [](int) { return std::optional<input::PadReading>{}; },
      [&](int i) {
        if (peek<State>(w.place)) brightest = std::max(brightest, st(w).light_value);
        run.add(w, i);
      });
  for (const std::int32_t f : {302, 303, 305, 309, 312, 306}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_EQ(st(w).cabinet_z, CABINET_PUSHED);
  EXPECT_GE(brightest, 409600);
  EXPECT_EQ(w.track.time, -1);
  game::testing::golden("map4_s01.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map4_s01
