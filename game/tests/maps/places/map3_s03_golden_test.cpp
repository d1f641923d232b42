// The floor of the four-plate door played through the whole game step:
// entered from the load screen, its events fired by the map's own triggers
// one after another (the four plates set into the door with the d-pad, the
// blood pack thrown), a pad closing every message.

#include <gtest/gtest.h>

#include "engine/core/src/controller.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/map3_s03.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map3_s03 {
namespace {

using game::testing::ENTER;
using game::testing::message;
namespace ctl = engine::controller;

constexpr game::testing::Link EVENTS[] = {{7, 0}, {7, 0}, {7, 0}, {7, 0}, {17, 0}};
// The slots' centres, in pixels from the screen's centre.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> SLOTS = {{{61, -64}, {61, 60}, {-62, 60}, {-62, -64}}};

TEST(PlateDoorRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map3_s03";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP3_S03";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  game::testing::chain_events(record, EVENTS);
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map3_s03");

  int plate = 0;
  // Each door event is started with the next plate; at placing the d-pad
  // brings the cursor onto that plate's own slot and presses.
  const auto pad = [&](int i) -> std::optional<input::PadReading> {
    if (w.play_state != PlayState::EventCall || w.events.argument != 7) return std::nullopt;
    if (w.steps[5] == 0) {
      plate = 0;
      while (plate < 3 && w.save.story_flag(plate_flag(plate, plate))) ++plate;
      w.events.last_item = static_cast<std::uint8_t>(FIRST_PLATE_ITEM + plate);
    }
    if (w.steps[5] != 8) return std::nullopt;
    const State& s = st(w);
    const auto [tx, ty] = SLOTS[s.active_slot & 3];
    const std::int32_t x = s.cursor[0] >> 12, y = s.cursor[1] >> 12;
    ctl::Buttons b = 0;
    if (x < tx - 3) b |= ctl::RIGHT;
    if (x > tx + 3) b |= ctl::LEFT;
    if (y < ty - 3) b |= ctl::DOWN;
    if (y > ty + 3) b |= ctl::UP;
    if (b == 0 && i % 2) b = ENTER;
    return input::PadReading{b, 0, 0, 0, 0, 1};
  };
  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  const auto done = [&] { return w.save.story_flag(855) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(h, 3000, 12000, done, pad, [&](int i) { run.add(w, i); });
  for (const std::int32_t f : {250, DOOR_SOLVED, plate_flag(0, 0), plate_flag(3, 3)}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  game::testing::golden("map3_s03.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map3_s03
