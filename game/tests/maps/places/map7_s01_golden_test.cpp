// The other-world hospital played through the whole game step: the map
// entered from the load screen, the talk with Teyl on its track read from the
// data folder, the three picture panels set to 2-9-7 with the pad's direction
// buttons (the stone then rolls into its hollow), and the door panel's marks
// set to their door's pattern; the map's own triggers fire each scene and a
// pad closes every message.

#include <array>

#include <gtest/gtest.h>

#include "game/src/maps/places/map7_s01.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/maps/places/tracks.hpp"

namespace game::maps::places::map7_s01 {
namespace {

namespace ctl = engine::controller;
using game::testing::CANCEL;
using game::testing::ENTER;

constexpr std::uint32_t DOOR_PATTERN = 0x62B93E4;  // the door of flag 493
constexpr puzzles::Point MARKS[] = {
    {133, 34},  {159, 34},  {185, 34},  {133, 60},  {159, 60},  {185, 60},  {133, 86},  {159, 86},  {185, 86},
    {67, 152},  {93, 152},  {120, 152}, {67, 178},  {93, 178},  {120, 178}, {67, 204},  {93, 204},  {119, 204},
    {198, 152}, {224, 152}, {251, 152}, {198, 178}, {224, 178}, {251, 178}, {198, 204}, {224, 204}, {251, 204}};

// An event of the map: script `script` fired at once once `needed` is set,
// marked by `done` (which the play states set before each call).
records::maps::Event event_of(std::uint8_t script, std::int16_t needed, std::int16_t done) {
  records::maps::Event e;
  e.needed_flag = needed;
  e.done_flag = done;
  e.play_state = static_cast<std::uint8_t>(PlayState::EventCall);
  e.parameter = script;
  e.transition_flags = 1;
  return e;
}

// The direction buttons that bring a cursor at `at` toward `to` (whole
// pixels), or none within two pixels.
ctl::Buttons toward(std::array<std::int32_t, 2> at, puzzles::Point to) {
  ctl::Buttons b = 0;
  if (at[0] < to.x - 2) b |= ctl::RIGHT;
  if (at[0] > to.x + 2) b |= ctl::LEFT;
  if (at[1] < to.y - 2) b |= ctl::DOWN;
  if (at[1] > to.y + 2) b |= ctl::UP;
  return b;
}

TEST(HospitalRun, TheTalkThePanelsTheStoneAndTheDoorRunAsTheGoldenLines) {
  game::testing::Host h;
  auto& w = h.world;
  auto& record = h.data->maps.maps[0];
  record.name = "map7_s01";
  h.data->files[::testing::data_folder::FIRST_MAP].name = "MAP7_S01";
  record.messages.assign(100, game::testing::message("Text~E"));
  // Later scenes first: each fires once the one before has set its flag.
  record.events = {event_of(40, 487, 493), event_of(30, 514, 506), event_of(30, 508, 505), event_of(30, 482, 501),
                   event_of(27, 0, 850)};
  game::testing::write_track(h.root / "data", "cutscenes/NURSE1", game::testing::track({"HERO", "TEYL"}, 170));
  game::testing::enter_until_event(h, 0);
  ASSERT_EQ(w.map.name, "map7_s01");
  w.options.control(Action::Cancel) = CANCEL;

  // Each panel's square, by the panel its trigger names.
  const auto square_of = [](std::int32_t panel) { return panel == 1 ? 2 : panel == 5 ? 9 : 7; };
  const auto centre = [](std::int32_t n) { return puzzles::Point{35 * ((n - 1) % 3) - 35, 35 * ((n - 1) / 3) - 26}; };
  const auto pad_for = [&](int i) -> ctl::Buttons {
    const bool press = i % 2 != 0;
    if (w.play_state != PlayState::EventCall) return 0;
    const auto index = static_cast<std::size_t>(w.events.current.index);
    const std::uint8_t script = index < record.events.size() ? record.events[index].parameter : 0;
    const State& s = st(w);
    if (script == 30 && w.steps[5] == 9) {
      const std::int32_t n = square_of(s.panel);
      if (s.chosen_square == n) return press ? CANCEL : 0;  // chosen: leave the panel
      const auto b = toward({s.cursor[0] >> 12, s.cursor[1] >> 12}, centre(n));
      return b != 0 ? b : press ? ENTER : 0;
    }
    if (script == 40 && w.steps[5] == 4) {
      const std::uint32_t left = DOOR_PATTERN ^ s.door_marks;
      for (std::size_t e = 0; e < std::size(MARKS); ++e) {
        if ((left >> puzzles::mark_bit(e) & 1) == 0) continue;
        const auto at = puzzles::on_picture(s.door_cursor);
        const auto b = toward({at.x, at.y}, MARKS[e]);
        return b != 0 ? b : press ? ENTER : 0;
      }
      return 0;
    }
    return press ? ENTER : 0;
  };

  game::testing::RunLines run(w, game::testing::RunLines::Keep::AtChanges);
  bool done = false;
  for (int i = 0; i < 12000 && !done; ++i) {
    const std::array<input::PadReading, 1> pad{input::PadReading{pad_for(i), 0, 0, 0, 0, 1}};
    h.step(pad);
    run.add(w, i);
    // The door's scene clears its trigger's flag 493 as it ends.
    done = w.save.story_flag(492) && !w.save.story_flag(493);
  }
  ASSERT_TRUE(done);  // the door opened within the step limit, its scene over
  EXPECT_TRUE(w.save.story_flag(570));  // the talk went its ordinary way
  EXPECT_FALSE(w.save.story_flag(571));
  EXPECT_TRUE(w.save.story_flag(482));
  EXPECT_TRUE(w.save.story_flag(487));  // the stone rolled into its hollow
  EXPECT_TRUE(puzzles::squares_solved(w.save, SOLUTION));
  EXPECT_EQ(st(w).stone_place, (Placed{{-571392, -204, -573440}, {0, 1024, -1024}}));
  game::testing::golden("map7_s01.jsonl", run.lines);
}

}  // namespace
}  // namespace game::maps::places::map7_s01
