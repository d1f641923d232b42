// The school after the fight, its per-step rules: the objects by cell and
// flag, the waking room's presets in and out, the following sound's level by
// cell, height and story, its start and balance, and the room-entry view.
#include "game/src/maps/places/map1_s06.hpp"

#include <gtest/gtest.h>

#include "game/src/environment.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map1_s06 {
namespace {

// Each test gets a new fixture and so a new world, but within one test the flags, the cell and the
// module's state carry over from row to row unless a row writes them again.
struct AfterTheFight : ::testing::Test, game::testing::PlaceStep {
  AfterTheFight() : PlaceStep(MODULE) {}
  // Replaces the whole flag set, so a flag that the module raised in an earlier frame is gone too.
  // To add a flag and keep the rest, the tests call set_story_flag.
  void flags(std::initializer_list<std::int32_t> list) {
    world.save.story_flags.clear();
    for (const auto f : list) world.save.set_story_flag(f);
  }
  // The presets the step changed to, or none.
  std::optional<std::pair<std::size_t, std::size_t>> presets_changed() {
    auto& env = world.environment;
    // 99 stands for untouched: both fields are overwritten before the step, so a value left from
    // an earlier change can't pass for a new one. The pair returned is off first, then on.
    env.preset_off = env.preset_on = 99;
    frame();
    if (env.preset_off == 99) return std::nullopt;
    return std::pair{env.preset_off, env.preset_on};
  }
  // Level 1843 gives 1843 >> 4 = 115 and so 255 - 115 = 140; from level 4080 on the result stays
  // at 0.
  std::int32_t attenuation() const { return std::max(255 - (st(world).sound_level >> 4), 0); }
};

using Change = std::optional<std::pair<std::size_t, std::size_t>>;

TEST_F(AfterTheFight, TheObjectsByCellAndFlag) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {1, -1, {}, {"REDX_HID", "KEY_HIDE"}},  {1, -1, {137}, {"REDX_HID"}}, {3, 1, {}, {"MAP_HIDE"}},
      {3, 1, {67}, {}},                       {2, 4, {}, {"PAD_NEAR"}},     {4, 1, {}, {"PICT00_H"}},
      {2, -1, {}, {}},                        {-1, -1, {}, {}},
  };
  for (const Case& c : cases) {
    // A vector doesn't convert to the initializer list that flags takes, so the row's flags are
    // added one by one after clearing.
    flags({});
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz;
  }
  at(1, -1);
  flags({});
  frame();
  // With no flags the cell shows two objects, and index 1 is KEY_HIDE. The cast turns 0xFE56 into
  // the signed 16-bit turn -426.
  EXPECT_EQ(world.map.objects.shown[1].turn_y, static_cast<std::int16_t>(0xFE56));
}

TEST_F(AfterTheFight, CellThreeOneMarksTheWayOnEvenWithTheMapTaken) {
  flags({67, 930});
  at(3, 1);
  frame();
  EXPECT_TRUE(world.save.story_flag(142));
  EXPECT_TRUE(world.save.story_flag(931));
  // This clears 931 itself as well, so the next frame shows that standing in the cell without 930
  // doesn't raise it again.
  flags({});
  frame();
  EXPECT_FALSE(world.save.story_flag(931));
}

TEST_F(AfterTheFight, TheWakingRoomsPresetsComeOnceAndTheCorridorPutsThemAndTheLightBack) {
  struct Case {
    std::int32_t cx, cz;
    Change change;
    std::uint8_t presets;
  };
  // The order of the rows matters, because room_presets carries over: the second row expects no
  // change only because the first has already made it.
  const Case cases[] = {
      {1, -1, std::pair<std::size_t, std::size_t>{7, 4}, 1},
      {1, -1, std::nullopt, 1},
      {3, 1, std::nullopt, 1},  // straight on into another cell: the room's presets stay
      {2, -1, std::pair<std::size_t, std::size_t>{2, 2}, 0},
      {2, -1, std::nullopt, 0},
      {1, -1, std::pair<std::size_t, std::size_t>{7, 4}, 1},
  };
  world.map.light_on = 1;
  for (const Case& c : cases) {
    at(c.cx, c.cz);
    // True for the fourth row alone, the first step in the corridor with the room's presets still
    // on.
    const bool corridor_change = c.presets == 0 && c.change.has_value();
    world.map.light_on = 1;
    world.save.item_toggles = 0;
    // This call runs the frame, so the light and the toggles have to be set before it and checked
    // after it.
    EXPECT_EQ(presets_changed(), c.change) << c.cx << "," << c.cz;
    EXPECT_EQ(st(world).room_presets, c.presets);
    EXPECT_EQ(world.map.light_on & 1, corridor_change ? 0 : 1) << c.cx << "," << c.cz;
    EXPECT_EQ((world.save.item_toggles & 2) != 0, corridor_change);
  }
}

TEST_F(AfterTheFight, TheSoundsLevelByCellHeightAndStory) {
  struct Case {
    std::int32_t cx, cz, y;
    std::vector<std::int32_t> flags;
    std::int16_t before, after;
    std::int32_t attenuation;
  };
  world.clock.delta_time = 4096;  // a second a step
  const Case cases[] = {
      {1, -1, 0, {}, 300, 300, 237},  // the waking room leaves it until the scene is over
      {1, -1, 0, {134}, 300, 614, 217},
      {2, -1, 0, {}, 300, 1024, 191},
      {2, -1, -4096, {}, 300, 1843, 140},
      {2, -1, -4096, {142}, 300, 300, 237},
      {4, 4, 0, {}, 300, 1843, 140},  // elsewhere, not yet past cell (3, 1)
      {4, 4, 0, {142}, 1000, 181, 244},  // past it: 819 a second down
  };
  for (const Case& c : cases) {
    flags({});
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    world.corve.y = c.y;
    // Written for every row, so no row starts from the level the last one reached.
    st(world).sound_level = c.before;
    frame();
    EXPECT_EQ(st(world).sound_level, c.after) << c.cx << "," << c.cz << " y " << c.y;
    EXPECT_EQ(attenuation(), c.attenuation);
  }
}

TEST_F(AfterTheFight, TheSoundStartsOnceAfterWakingAndRunsOutPastCellThreeOne) {
  at(4, 4);
  frame();
  EXPECT_EQ(requests_of(FOLLOWING_SOUND), 0u);
  flags({143});
  frame();
  frame();
  EXPECT_EQ(requests_of(FOLLOWING_SOUND), 1u);
  EXPECT_EQ(st(world).sound_on, 1);
  // Added beside 143 rather than replacing it, so the silence at the end is due to 142 and not to
  // a lost 143.
  world.save.set_story_flag(142);
  world.clock.delta_time = 4096;
  st(world).sound_level = 1000;
  // The level falls by 819 a frame here: 1000 to 181 with the sound still on, then to 0, where it
  // goes off.
  frame();
  EXPECT_EQ(st(world).sound_on, 1);
  frame();
  EXPECT_EQ(st(world).sound_level, 0);
  EXPECT_EQ(st(world).sound_on, 0);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(requests_of(FOLLOWING_SOUND), 1u);  // never again after flag 142
}

TEST_F(AfterTheFight, TheBalanceMovesAShareAStepAndRestsAShareShortOfItsTarget) {
  world.options.mono = true;  // every target 0
  flags({143});
  at(2, -1);
  world.clock.delta_time = 640;  // a share of 10
  st(world).balance = 25;
  std::vector<std::int8_t> seen;
  for (int i = 0; i < 5; ++i) {
    frame();
    seen.push_back(st(world).balance);
  }
  // With a share of 10, 5 still moves down across the target to -5, but -5 stays, as another share
  // would carry it up past 0.
  EXPECT_EQ(seen, (std::vector<std::int8_t>{15, 5, -5, -5, -5}));
  st(world).balance = 120;
  world.clock.delta_time = 64 * 200;
  frame();
  EXPECT_EQ(st(world).balance, -80);  // down by a share of 200, not past -127
}

TEST_F(AfterTheFight, TheRoomEntryViewOnlyOnTheWakingScenesEndMarkExactly) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {END_MARK_X, END_MARK_Z}, {END_MARK_X + 1, END_MARK_Z}, {END_MARK_X, END_MARK_Z - 1}};
  for (const auto& [x, z] : cases) {
    // Goal and flags are reset for each position, so off the mark an untouched camera reads as
    // zeros with both low bits set.
    world.camera.goal = {};
    world.camera.flags = 0x03;
    world.corve.x = x;
    world.corve.z = z;
    MODULE.room_entry(world, host.io);
    const bool on_mark = x == END_MARK_X && z == END_MARK_Z;
    using Point = std::array<std::int32_t, 3>;
    const Point want = on_mark ? Point{88842, -9748, -78479} : Point{};
    EXPECT_EQ(world.camera.goal, want) << x << "," << z;
    EXPECT_EQ(world.camera.flags & 3u, on_mark ? 0u : 3u);
  }
}

TEST_F(AfterTheFight, EntryStopsTheDyingFiresSoundUnlessThePlayerHasWoken) {
  for (const bool woken : {false, true}) {
    flags({});
    if (woken) world.save.set_story_flag(143);
    // Not zero, so the check below proves that entry clears the level, whether or not flag 143 is
    // set.
    st(world).sound_level = 500;
    ::testing::internal::CaptureStderr();
    enter_again();
    // This also ends the capture, which each round must do, since GoogleTest allows one stderr
    // capture at a time.
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The fixture's short sound table: the stop says the sound is past it.
    EXPECT_EQ(said.find("1359") != std::string::npos, !woken) << said;
    EXPECT_EQ(st(world).sound_level, 0);
  }
}

}  // namespace
}  // namespace game::maps::places::map1_s06
