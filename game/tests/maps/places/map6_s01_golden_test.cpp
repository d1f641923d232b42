// The boat played through the whole game step: entered from the load screen,
// its events fired by the map's own triggers one after another (the notice,
// the scene in which Vessa has not come back, the meeting on its track with
// Vessa and Quarra, the lights over the boat on theirs), a pad closing every
// message.

#include <gtest/gtest.h>

#include "game/src/maps/places/map6_s01.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map6_s01 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{0, 0}, {4, 0}, {3, 0}, {5, 0}};

TEST(BoatRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map6_s01";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP6_S01";
  record.messages.assign(100, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  // The player's, Vessa's and Quarra's animation rows: every status a
  // play-once row standing on its end, so that each scripted pose ends.
  auto& rows = h.data->tables.status_rows;
  rows.clear();
  for (std::uint8_t i = 0; i < 160; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
  record.corve_anims.assign(64, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});
  record.anim_characters = {"vessa", "quarra"};
  record.anim_tables.assign(2, std::vector<records::maps::CharacterAnim>(64, {0, 0, 0, false, 4096, 0, 0}));
  const auto data = h.root / "data";
  game::testing::write_track(data, "cutscenes/SIP",
                             game::testing::track({"HERO", "VESSA", "QUARRA", "LIGH", "L_IN"}, 200));
  game::testing::write_track(data, "cutscenes/UFO4", game::testing::track({"HERO"}, 60));
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map6_s01");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  std::int32_t highest = 0;
  bool quarra_came = false;
  const auto done = [&] { return w.save.story_flag(854) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 6000, 20000, done, [](int) { return std::optional<input::PadReading>{}; },
      [&](int i) {
        if (w.events.argument == 3) highest = std::max(highest, w.steps[5]);
        quarra_came = quarra_came || (w.chars.slots.size() > 1 && w.chars.slots[1].kind == QUARRA);
        run.add(w, i);
      });
  for (const std::int32_t f : {426, 1026, 427, 424, 1024, 459}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_GE(highest, 54);  // the meeting went its whole way, not skipped
  EXPECT_TRUE(quarra_came);
  EXPECT_EQ(w.track.time, -1);
  EXPECT_EQ(st(w).objects_hidden, 0);
  game::testing::golden("map6_s01.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map6_s01
