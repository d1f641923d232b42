// The school wing played through the whole game step: entered from the load
// screen, its events fired by the map's own triggers one after another (the
// steam, the keyboard played with the d-pad, an item taken, the locker
// scene along a synthetic LOCKER track with the cat) and a pad answering
// every question.

#include <gtest/gtest.h>

#include "engine/core/src/controller.hpp"
#include "game/src/maps/places/map1_s01.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map1_s01 {
namespace {

using game::testing::ENTER;
using game::testing::message;
namespace ctl = engine::controller;

constexpr game::testing::Link EVENTS[] = {{6, 0}, {9, 0}, {5, 0}, {13, 0}};

// The code's keys and the cursor's span on each, in pixels of the upper row.
constexpr std::int32_t CODE[] = {9, 1, 7, 2, 10};
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 11> SPANS = {
    {{-72, -57}, {-57, -46}, {-46, -31}, {-31, -14}, {-14, 1}, {1, 16}, {16, 29}, {29, 44}, {44, 58}, {58, 73}}};

// The pad at the keyboard: the d-pad moves the cursor over the code's next
// key and a press takes it; nothing is held while a key's wait runs.
std::optional<input::PadReading> keyboard_pad(const world::World& w, bool& pressed_last) {
  if (w.play_state != PlayState::EventCall || w.events.argument != 9 || w.steps[5] != 8) return std::nullopt;
  const State* s = peek<State>(w.place);
  input::PadReading r{0, 0, 0, 0, 0, 1};
  const std::int32_t sub = w.steps[6];
  if (!s || s->code_progress >= 5 || !(sub == 0 || sub == 2 || sub == 6)) {
    pressed_last = false;
    return r;
  }
  const auto [lo, hi] = SPANS[static_cast<std::size_t>(CODE[s->code_progress] - 1)];
  const std::int32_t x = s->cursor[0] >> 12;
  if (x < lo + 3) {
    r.buttons = ctl::RIGHT;
  } else if (x > hi - 4) {
    r.buttons = ctl::LEFT;
  } else if (!pressed_last) {
    r.buttons = ENTER;
  }
  pressed_last = r.buttons == ENTER;
  return r;
}

TEST(SchoolWingRun, TheMapsOwnTriggersRunItsScenesAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map1_s01";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP1_S01";
  record.messages.assign(80, message("Text~E"));
  record.spawns.clear();  // no creatures: the scenes alone
  // The cat's named table: every status a still row of its own.
  record.anim_characters = {"cat"};
  record.anim_tables.assign(1, {});
  for (std::uint8_t i = 0; i < 16; ++i) {
    records::maps::CharacterAnim row;
    row.status = i;
    record.anim_tables[0].push_back(row);
  }
  game::testing::chain_events(record, EVENTS);
  game::testing::write_track(h.root / "data", "cutscenes/LOCKER", game::testing::track({"HERO", "CAT"}, 140));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map1_s01");
  ASSERT_EQ(st(w).part.timer, -1);

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  bool pressed_last = false;
  bool cat_seen = false;
  const auto done = [&] { return w.save.story_flag(854) && w.play_state == PlayState::Gameplay; };
  game::testing::run_scenes(
      h, 3000, 12000, done, [&](int) { return keyboard_pad(w, pressed_last); },
      [&](int i) {
        run.add(w, i);
        cat_seen = cat_seen || (!w.chars.slots.empty() && w.chars.slots[0].kind == CAT);
      });
  for (const std::int32_t f : {68, 74, 75, 76, 77}) EXPECT_TRUE(w.save.story_flag(f)) << f;
  EXPECT_TRUE(cat_seen);
  EXPECT_EQ(st(w).part.timer, -1);
  EXPECT_EQ(static_cast<std::int16_t>(st(w).door_angle), -570);
  game::testing::golden("map1_s01.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map1_s01
