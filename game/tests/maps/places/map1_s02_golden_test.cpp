// The upstairs school played through the whole game step: entered from the
// load screen, its events fired by the map's own triggers one after another
// (the dark weather, the phone, the door that swings open, the lift) with a
// pad answering every question; then the dark weather's own save loaded,
// whose flag brings the weather back through the place's restore event.

#include <gtest/gtest.h>

#include "game/src/maps/places/map1_s02.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map1_s02 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{5, 0}, {14, 0}, {15, 0}, {19, 0}};

// The scripted walks turn and carry the player by his own step, which the
// synthetic animation rows cannot do: as a walk begins he stands at its end,
// facing its heading, and the walk ends there.
void arrive_on_walks(world::World& w) {
  const bool walking = (w.events.argument == 5 && w.steps[5] == 7) ||
                       (w.events.argument == 14 && (w.steps[5] == 4 || w.steps[5] == 6));
  if (!walking || w.events.walk.empty() || w.corve.walk_phase > 1) return;
  w.corve.x = w.events.walk[0].x;
  w.corve.z = w.events.walk[0].z;
  w.corve.angles[1] = static_cast<std::int16_t>(w.events.walk_heading & 0xFFF);
}

TEST(UpstairsRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map1_s02";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP1_S02";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  // The player's animation rows: every status a play-once row standing on its
  // end, so that each scripted pose ends.
  auto& rows = h.data->tables.status_rows;
  rows.clear();
  for (std::uint8_t i = 0; i < 76; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
  record.corve_anims.assign(64, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});
  game::testing::chain_events(record, EVENTS);
  // A save made with flag 225 restores the dark weather when it is loaded.
  records::maps::Event restore;
  restore.needed_flag = 225;
  restore.play_state = static_cast<std::uint8_t>(PlayState::EventCall);
  restore.parameter = 21;
  restore.transition_flags = 1;
  record.events.insert(record.events.begin(), restore);  // before the chain: it comes first on loading
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map1_s02");

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto no_pad = [](int) { return std::optional<input::PadReading>{}; };
  const auto done = [&] { return w.save.story_flag(854) && w.play_state == PlayState::Gameplay; };
  int steps = 0;
  game::testing::run_scenes(h, 3000, 12000, done, no_pad, [&](int i) {
    run.add(w, steps = i);
    arrive_on_walks(w);
  });
  for (const std::int32_t f : {92, 96, 98, 120, 121, 122, 1202}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_FALSE(w.save.story_flag(225));
  EXPECT_EQ(st(w).lift_speed, 1638);

  // The save the dark weather made, loaded as the title's continue loads it.
  const auto* saved = w.save_list.for_continuing();
  ASSERT_NE(saved, nullptr);
  ASSERT_TRUE(saved->story_flag(225));
  w.save = *saved;
  map::enter::init_world(w, h.io);
  w.entry_mode = map::enter::LOAD_SAVE;
  map::enter::take_over_map(w, w.save.map);
  states::go_to(w, GameState::LoadScreen);
  w.effects.particles.room_weather = 0;
  const auto restored = [&] { return w.game_state == GameState::InGame && !w.save.story_flag(225); };
  game::testing::run_scenes(h, 100, 4000, restored, no_pad, [&](int i) { run.add(w, steps + 1 + i); });
  EXPECT_EQ(w.effects.particles.room_weather, 6);
  game::testing::golden("map1_s02.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map1_s02
