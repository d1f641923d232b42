// The town's west end played through the whole game step: entered from the
// load screen with the Hovrak among the record's spawns, its events fired by
// the map's own triggers one after another (the walk-in, the hum, the light
// in the sky on its track), a pad closing every message.

#include <gtest/gtest.h>

#include "game/src/chars/hovrak.hpp"
#include "game/src/maps/places/map4_s05.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map4_s05 {
namespace {

using game::testing::message;

constexpr game::testing::Link EVENTS[] = {{3, 0}, {4, 0}, {5, 0}};

// The scripted walks turn and carry the player by his own step, which the
// synthetic animation rows cannot do: while a walk turns him he faces its
// aim at once, and while it walks he stands at its next point.
void carry_on_walks(world::World& w) {
  const std::int32_t step = w.steps[5];
  if (w.events.argument != 3 || step < 1 || step > 6 || w.events.walk.empty()) return;
  auto& c = w.corve;
  if (c.walk_phase == 2 || c.walk_phase == 7) c.angles[1] = static_cast<std::int16_t>(c.walk_target & 0xFFF);
  if (c.walk_phase == 5) {
    const auto last = step == 6 ? 0 : std::min<std::size_t>(4, w.events.walk.size() - 1);
    const auto& to = w.events.walk[std::min<std::size_t>(static_cast<std::size_t>(c.walk_counter), last)];
    c.x = to.x;
    c.z = to.z;
  }
}

TEST(WestEndRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map4_s05";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP4_S05";
  record.messages.assign(80, message("Text~E"));
  // The creature of the place, spawned in the ring round the player's entry
  // point for its entrance: it hides until the walk-in calls it out.
  record.spawns.clear();
  record.group_kinds = {chars::hovrak::KIND};
  records::maps::Spawn hovrak;
  hovrak.x = 86016;
  hovrak.kind = chars::hovrak::KIND;
  hovrak.flags = 3;
  record.spawns.push_back(hovrak);
  // The player's animation rows: every status a play-once row standing on its
  // end, so that each scripted pose ends.
  auto& rows = h.data->tables.status_rows;
  rows.clear();
  for (std::uint8_t i = 0; i < 76; ++i) rows.push_back(records::maps::CharacterAnim{0, i, i, false, 4096, 0, 0});
  record.corve_anims.assign(64, records::maps::CharacterAnim{0, 0, 0, false, 4096, 0, 0});
  game::testing::chain_events(record, EVENTS);
  game::testing::write_track(h.root / "data", "cutscenes/UFO2", game::testing::track({"HERO"}, 200));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map4_s05");
  ASSERT_TRUE(peek<State>(w.place));

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.save.story_flag(853) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 4000, 12000, done, [](int) { return std::optional<input::PadReading>{}; },
      [&](int i) {
        run.add(w, i);
        carry_on_walks(w);
      });
  for (const std::int32_t f : {348, 349, 351, 352, 457}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  ASSERT_FALSE(w.chars.slots.empty());
  EXPECT_EQ(w.chars.slots[0].kind, chars::hovrak::KIND);
  EXPECT_EQ(w.track.time, -1);
  EXPECT_EQ(st(w).hum_starts, 3);
  EXPECT_NE(w.save_list.for_continuing(), nullptr);
  game::testing::golden("map4_s05.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map4_s05
