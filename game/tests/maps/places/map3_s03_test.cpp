// The floor of the four-plate door's per-step rules: the hallway's pools,
// collision groups and hum, the one-time sound, the plates in the door by
// their flags, the objects by flag and the floor pickups.
#include "game/src/maps/places/map3_s03.hpp"

#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map3_s03 {
namespace {

using game::testing::has;

// Checks what the place does on each frame from the player's cell, position and story flags. A
// test places the player and sets flags, then frame runs the rules and returns the names of the
// objects shown, while pools, collision flags, sounds and coordinates are read from the world.
// Some results last beyond a frame, such as laid pools and one-time sounds, so tests that loop
// over cases clear the flags first.
struct PlateFloor : ::testing::Test, game::testing::PlaceStep {
  PlateFloor() : PlaceStep(MODULE) {}
  // The effect slots hold different kinds of effect, so only those that hold a BloodPool are
  // counted.
  std::size_t pools() const {
    std::size_t n = 0;
    for (const auto& s : world.effects.slots) n += std::holds_alternative<effects::BloodPool>(s) ? 1 : 0;
    return n;
  }
  // A shown entry carries its position and an index into the object list, where the name is kept.
  // An object that is not shown this frame gives nullopt.
  std::optional<std::array<std::int32_t, 3>> shown_at(std::string_view name) const {
    for (const auto& e : world.map.objects.shown) {
      if (world.map.objects.list[e.object].name == name) return std::array<std::int32_t, 3>{e.x, e.y, e.z};
    }
    return std::nullopt;
  }
};

TEST_F(PlateFloor, TheHallwaysPoolsAreLaidOncePerStayAndAgainAfterReturning) {
  at(-4, 2);
  frame();
  EXPECT_EQ(pools(), 2u);
  frame();
  EXPECT_EQ(pools(), 2u);
  at(-3, 2);
  frame();
  // Leaving clears only the mark, not the pools: the first two remain, and the return adds four,
  // hence 2 + 4 = 6 below.
  EXPECT_EQ(st(world).blood_laid, 0);
  at(-4, 2);
  world.save.set_story_flag(250);
  const auto names = frame();
  EXPECT_EQ(pools(), 6u);  // two, and the blood pack's two more
  EXPECT_TRUE(has(names, "BLOOD_HI"));
}

TEST_F(PlateFloor, CollisionGroupsByTheHallwayAndTheBlood) {
  struct Case {
    std::int32_t cx, cz;
    bool blood;
    std::uint32_t groups;
  };
  // Read as bits, 1 is set everywhere, and the hallway adds 2 before the blood is there (1 + 2 =
  // 3) or 4 after it (1 + 4 = 5).
  const Case cases[] = {{-4, 2, false, 3}, {-4, 2, true, 5}, {-3, 2, true, 1}, {1, 2, false, 1}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    if (c.blood) world.save.set_story_flag(250);
    at(c.cx, c.cz);
    frame();
    EXPECT_EQ(world.map.physics.flags, c.groups) << c.cx << "," << c.cz;
  }
}

TEST_F(PlateFloor, TheHallwayHumIsKeyedOffOnLeaving) {
  at(-4, 2);
  frame();
  EXPECT_EQ(st(world).hallway_hum, 1);
  ::testing::internal::CaptureStderr();
  // Two frames are run away from the hallway, but the captured text must hold each sound once, so
  // only the first of them may act on leaving.
  at(-4, 1);
  frame();
  frame();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[sound] sound 1525 is past the game's sound effect table\n"
            "[sound] sound 1527 is past the game's sound effect table\n");
  EXPECT_EQ(st(world).hallway_hum, 0);
}

TEST_F(PlateFloor, TheRoomSoundWaitsForThePanelAndItsEdge) {
  struct Case {
    std::int32_t z;
    bool panel, plays;
  };
  // The edge and flag 242 are both needed: one unit short of the edge with the panel's flag stays
  // silent, and so does the edge without it.
  const Case cases[] = {{-74547, true, false}, {-74546, false, false}, {-74546, true, true}};
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    world.sound.requests.recorded_effects.clear();
    if (c.panel) world.save.set_story_flag(242);
    at(-4, -1);
    world.corve.z = c.z;
    frame();
    // A second frame past the edge must not play the sound again, as flag 239 is now set.
    frame();
    EXPECT_EQ(effects_of(1528), c.plays ? 1u : 0u) << c.z;
    EXPECT_EQ(world.save.story_flag(239), c.plays) << c.z;
  }
}

TEST_F(PlateFloor, EachPlateLiesInTheDoorByItsFirstSlotFlag) {
  constexpr const char* PLATES[] = {"BLUE_HID", "GREEN_HI", "YELLOW_H", "RED_HIDE"};
  // (x, y) of plate p in slot s.
  constexpr std::array<std::array<std::pair<std::int32_t, std::int32_t>, 4>, 4> WANT = {{
      {{{-81920, 0}, {-81920, 1638}, {-80281, 1638}, {-80281, 0}}},
      {{{-81920, -1638}, {-81920, 0}, {-80281, 0}, {-80281, -1638}}},
      {{{-83558, -1638}, {-83558, 0}, {-81920, 0}, {-81920, -1638}}},
      {{{-83558, 0}, {-83558, 1638}, {-81920, 1638}, {-81920, 0}}},
  }};
  // With no plate flags set, nothing is shown at the door.
  at(-1, 4);
  EXPECT_TRUE(frame().empty());
  for (std::int32_t p = 0; p < 4; ++p) {
    for (std::int32_t s = 0; s < 4; ++s) {
      world.save.story_flags.clear();
      world.save.set_story_flag(plate_flag(p, s));
      // Slot 3's flag is set as well, so the test fails if the search does not stop at the first
      // slot found.
      if (s < 3) world.save.set_story_flag(plate_flag(p, 3));  // a later slot's flag loses
      frame();
      const auto at_door = shown_at(PLATES[p]);
      ASSERT_TRUE(at_door) << p << "," << s;
      // Positions are relative to a plate's own slot: where p equals s, every row gives (-81920,
      // 0). Plate 0 in slot 2 is moved by 1639 and 1638 from there.
      const auto [x, y] = WANT[static_cast<std::size_t>(p)][static_cast<std::size_t>(s)];
      // Shown coordinates are a sixteenth of the table's, rounded down: 1638 becomes 102 but -1638
      // becomes -103.
      EXPECT_EQ(*at_door, (std::array<std::int32_t, 3>{x >> 4, y >> 4, 573440 >> 4})) << p << "," << s;
    }
  }
}

TEST_F(PlateFloor, ObjectsByFlagAndPickupsInTheirCells) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  // Rows for the same cell differ by their flags: in (-4, -1) the panel shows with 239 and goes
  // once 242 is set too, and in (-2, -1) flags 249 and 684 leave only AIDKIT_N.
  const Case cases[] = {
      {-4, 2, {}, {"PLATE_HI"}},
      {-4, 2, {243}, {}},
      {-1, -1, {}, {"PLATE_HI"}},
      {-4, -1, {239}, {"PANEL_HI"}},
      {-4, -1, {239, 242}, {}},
      {-3, 2, {}, {"LIGHTER_"}},
      {-2, 1, {}, {"ALCOHOL_"}},
      {-3, 1, {}, {"KEY_HIDE"}},
      {-2, -1, {}, {"BLOOD_NE", "BULLET_N", "AIDKIT_N"}},
      {-2, -1, {249, 684}, {"AIDKIT_N"}},
      {-2, -2, {}, {"PAD_NEAR", "SHOT_NEA"}},
      {-1, 1, {}, {"AIDKIT_N"}},
      {-3, -2, {683}, {}},
      {1, 2, {}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID"}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    // The whole list is compared, so an extra object or a changed order fails as well as a missing
    // one.
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz;
  }
}

}  // namespace
}  // namespace game::maps::places::map3_s03
