// The elevator hall's per-step rules: the objects by cell and story flag,
// the rooms' light presets brought in once per change, the hall's light,
// doors and panel, and the humming room's sounds.
#include "game/src/maps/places/map3_s01.hpp"

#include <gtest/gtest.h>

#include "game/src/environment.hpp"
#include "game/tests/maps/places/shown.hpp"

namespace game::maps::places::map3_s01 {
namespace {

using game::testing::has;

struct Hall : ::testing::Test, game::testing::PlaceStep {
  Hall() : PlaceStep(MODULE) {}
  // Whether the step changed the light's presets, and to which.
  std::optional<std::pair<std::size_t, std::size_t>> presets_changed() {
    auto& env = world.environment;
    env.preset_off = env.preset_on = 99;
    frame();
    if (env.preset_off == 99) return std::nullopt;
    return std::pair{env.preset_off, env.preset_on};
  }
};

TEST_F(Hall, ObjectsByCellAndFlag) {
  struct Case {
    std::int32_t cx, cz;
    std::vector<std::int32_t> flags;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {1, 2, {}, {"BOT_HIDE", "DRINK_NE"}},
      {1, 2, {205, 681}, {}},
      {2, 2, {}, {"MAP_HIDE"}},
      {2, 2, {208}, {}},
      {3, 2, {}, {"KEY_HIDE"}},
      {3, 2, {209}, {}},
      {1, 4, {}, {"PAD_NEAR", "MAP_HIDE", "AIDKIT_N"}},
      {1, 4, {207, 199}, {"PAD_NEAR", "MAP2_HID"}},
      {2, 1, {}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID", "BT3_HIDE"}},
      {2, 1, {1552}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID", "BT3_HIDE"}},
      {2, 1, {1558}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID", "BT3_HIDE"}},
      {2, 1, {1552, 1558}, {"DR1L_HID", "DR1R_HID", "DR3L_HID", "DR3R_HID", "DR2L_HID", "DR2R_HID", "BT4_HIDE"}},
      {4, 4, {}, {}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const auto f : c.flags) world.save.set_story_flag(f);
    at(c.cx, c.cz);
    EXPECT_EQ(frame(), c.shown) << c.cx << "," << c.cz << " " << c.flags.size();
  }
}

TEST_F(Hall, EachRoomBringsItsPresetOnceOnEnteringAfterAnother) {
  struct Case {
    std::int32_t cx, cz;
    std::optional<std::pair<std::size_t, std::size_t>> change;
    std::uint8_t preset;
    bool dark;
  };
  // A walk through the rooms: each change of preset number applies once;
  // staying, or a cell of the same preset, applies nothing.
  const Case walk[] = {
      {1, -1, std::pair<std::size_t, std::size_t>{13, 13}, 2, true},
      {1, -1, std::nullopt, 2, false},
      {3, 1, std::nullopt, 2, false},
      {2, -1, std::pair<std::size_t, std::size_t>{7, 4}, 1, true},
      {2, -1, std::nullopt, 1, false},
      {1, 1, std::pair<std::size_t, std::size_t>{2, 2}, 3, false},
      {-1, 1, std::pair<std::size_t, std::size_t>{2, 2}, 5, false},
      {-1, -1, std::pair<std::size_t, std::size_t>{2, 2}, 6, false},
      {2, 1, std::pair<std::size_t, std::size_t>{4, 4}, 4, false},
      {2, 1, std::nullopt, 4, false},
      {4, 4, std::nullopt, 4, false},
      {1, -1, std::pair<std::size_t, std::size_t>{13, 13}, 2, true},
  };
  for (const Case& c : walk) {
    world.map.light_on = true;
    world.save.item_toggles = 0;
    at(c.cx, c.cz);
    EXPECT_EQ(presets_changed(), c.change) << c.cx << "," << c.cz;
    EXPECT_EQ(st(world).light_preset, c.preset) << c.cx << "," << c.cz;
    EXPECT_EQ(!world.map.light_on, c.dark) << c.cx << "," << c.cz;
    EXPECT_EQ((world.save.item_toggles & 2u) != 0, c.dark) << c.cx << "," << c.cz;
  }
}

TEST_F(Hall, TheHallSetsItsLightAndDoorsOnlyOnEntering) {
  at(2, 1);
  st(world).part.doors.fill(5);
  frame();
  EXPECT_EQ(st(world).part.doors[3], DOORS_AT_REST);
  const auto& env = world.environment;
  EXPECT_EQ(env.origin_on_bone, 0);
  EXPECT_EQ(env.offset, (std::array<std::int32_t, 3>{242073, -12288, 78233}));
  EXPECT_EQ(env.spot_gain, 2867);
  EXPECT_EQ(env.pitch, static_cast<std::uint16_t>(-1024));
  // The ride moves the doors; staying keeps what it left.
  st(world).part.doors[0] = 70000;
  frame();
  EXPECT_EQ(st(world).part.doors[0], 70000);
  for (const auto& e : world.map.objects.shown) {
    if (world.map.objects.list[e.object].name == "DR1L_HID") {
      EXPECT_EQ(e.z, 70000 >> 4);
    }
  }
}

TEST_F(Hall, TheRoomHumsOnlyOnceTheSwitchIsPulledAndStopsOutside) {
  at(4, -1);
  frame();
  EXPECT_EQ(requests_of(ROOM_HUM), 0u);
  EXPECT_EQ(st(world).hum_on, 0);
  world.save.set_story_flag(211);
  frame();
  EXPECT_EQ(requests_of(ROOM_HUM), 1u);
  EXPECT_EQ(st(world).hum_on, 1);
  frame();
  EXPECT_EQ(requests_of(ROOM_HUM), 1u);  // kept up, not asked again
  EXPECT_EQ(requests_of(SWITCH_HUM), 0u);  // only kept up, never asked here
  ::testing::internal::CaptureStderr();
  at(3, -1);
  frame();
  frame();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "[sound] sound 1495 is past the game's sound effect table\n"
            "[sound] sound 1503 is past the game's sound effect table\n");
  EXPECT_EQ(st(world).hum_on, 0);
  // Back in the room the hum is asked again.
  at(4, -1);
  frame();
  EXPECT_EQ(requests_of(ROOM_HUM), 2u);
}

}  // namespace
}  // namespace game::maps::places::map3_s01
