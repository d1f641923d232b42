// The lighthouse's pieces: the fifteen lights, the haze seeded from the
// World's generator, the stair camera by side and after a reset, and the
// close of the lamp-room scene.
#include "game/src/maps/places/map6_s02.hpp"

#include <gtest/gtest.h>

#include "game/src/effects.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s02 {
namespace {

struct Lighthouse : ::testing::Test, game::testing::Play {
  Lighthouse() {
    world.map.name = "map6_s02";
    world.play_state = PlayState::EventCall;
  }
};

TEST_F(Lighthouse, AFreshStateHoldsTheLightsStartPoints) {
  const State& s = st(world);
  EXPECT_EQ(world.place.variant, 7);
  EXPECT_EQ(s.haze.size(), 2048u);
  EXPECT_EQ(s.ufo_lights[0], (Point{17203, -77824, -66355}));
  EXPECT_EQ(s.ufo_lights[14], (Point{0, -77824, -69632}));
  EXPECT_EQ(s.stairs_view, 0);
}

TEST_F(Lighthouse, FifteenLightsWithTheStrengthFromTheValue) {
  world.effects.slots.clear();
  world.effects.slot_cursor = 0;
  hover_lights(world, 614);
  ASSERT_EQ(world.effects.slots.size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) {
    const auto* p = std::get_if<effects::LightPoints>(&world.effects.slots[i]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, UFO_LIGHTS[i][0] >> 4);
    EXPECT_EQ(p->z, UFO_LIGHTS[i][2] >> 4);
    EXPECT_EQ(p->y, -4864);
    EXPECT_EQ(p->size, 1024);
    EXPECT_EQ(p->spread, 38);  // 614 >> 4
    EXPECT_EQ(p->flags, 0);
  }
  hover_lights(world, 0xFFFFFu);
  EXPECT_EQ(std::get<effects::LightPoints>(world.effects.slots[15]).spread, 0xFFF);
}

TEST_F(Lighthouse, TheHazeIsSeededFromTheGeneratorColumnByColumn) {
  State& s = st(world);
  s.haze.assign(2048, 5);
  world.random.state = 12345;
  maths::Random check{12345};
  start_glow(world, true);
  std::vector<std::int32_t> want(2048, 0);
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t p = i; p < 256; p += 16) {
      const std::uint32_t x = check.next();
      const std::size_t layer = (x >> 17) & 15;
      if (layer < 8) {
        want[256 * layer + p] = static_cast<std::int32_t>(x >> 21);
        if (layer > 0) want[256 * (layer - 1) + p] = static_cast<std::int32_t>((x >> 21) | 0x80000);
      }
    }
  }
  EXPECT_EQ(s.haze, want);
  EXPECT_EQ(world.random.state, check.state);
  for (const std::int32_t r : s.rates) EXPECT_EQ(r, 0x100000);
  EXPECT_GT(std::count_if(want.begin(), want.end(), [](std::int32_t v) { return v != 0; }), 0);
  // Without clearing, the positions whose layer came out 8 or more keep theirs.
  s.haze.assign(2048, 5);
  world.random.state = 12345;
  start_glow(world, false);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < 2048; ++i) kept += s.haze[i] == 5 ? 1 : 0;
  EXPECT_GT(kept, 0u);
}

TEST_F(Lighthouse, TheStairCameraCutsOnAResetOrAChangeOfSideOnly) {
  State& s = st(world);
  auto& camera = world.camera;
  world.options.self_view = false;
  // Below the landing: the lower view.
  world.corve.y = 13107;
  camera.flags = 0x80;
  camera.force_cut = 0;
  stairs_camera(world, true);
  EXPECT_EQ(s.stairs_view, 1);
  EXPECT_EQ(camera.goal, (Point{-81920, std::max(13107 - 14581, -39526), -81960}));
  EXPECT_EQ(camera.look, (Point{-81920, 13107 - 14581 + 8192, -81879}));
  EXPECT_EQ(camera.flags & 0xFFu, 0x0Fu);
  EXPECT_EQ(camera.force_cut, 1);
  EXPECT_EQ(camera.cut_key.tag, -1);
  // The same side: no cut, scripted move and turn.
  camera.force_cut = 0;
  camera.flags = 0x84;
  world.corve.y = -60000;
  stairs_camera(world, false);
  EXPECT_EQ(camera.goal[1], -39526);
  EXPECT_EQ(camera.force_cut, 0);
  EXPECT_EQ(camera.flags & 0xFFu, 0x03u);
  // Up the landing: the upper view, a cut.
  world.corve.y = 13108;
  stairs_camera(world, false);
  EXPECT_EQ(s.stairs_view, 0);
  EXPECT_EQ(camera.goal, (Point{-78028, 5775, -75612}));
  EXPECT_EQ(camera.look, (Point{-81305, 14172, -89292}));
  EXPECT_EQ(camera.force_cut, 1);
  // A reset cuts on the same side too.
  camera.force_cut = 0;
  stairs_camera(world, true);
  EXPECT_EQ(camera.force_cut, 1);
  EXPECT_EQ(s.stairs_view, 0);
}

TEST_F(Lighthouse, TheTurnedSelfViewGivesTheCameraBack) {
  State& s = st(world);
  auto& camera = world.camera;
  world.options.self_view = true;
  world.options.view_reversed = true;
  camera.normal = 300;
  camera.projection = 100;
  // Reversed and the view not held: behind. The view field 0x400 cuts back.
  camera.flags = 0x400 | 0x3;
  camera.force_cut = 0;
  camera.goal = {1, 2, 3};
  world.corve.y = 0;
  stairs_camera(world, false);
  EXPECT_EQ(camera.goal, (Point{1, 2, 3}));
  EXPECT_EQ(camera.flags, 0x400u | 0x1Cu);
  EXPECT_EQ(camera.force_cut, 1);
  EXPECT_EQ(camera.projection, 300);
  EXPECT_EQ(s.stairs_view, 1);
  // The view held while not reversed: behind, and the field 0x200 cuts back.
  world.options.view_reversed = false;
  camera.flags = camera::VIEW_HELD | 0x3;
  camera.force_cut = 0;
  stairs_camera(world, false);
  EXPECT_EQ(camera.flags, camera::VIEW_HELD | 0x1Cu);
  EXPECT_EQ(camera.force_cut, 1);
}

TEST_F(Lighthouse, TheLampRoomScenesCloseSetsItsFlagsAndGivesPlayBack) {
  world.save.set_story_flag(407);
  world.held.weapon = -1;
  world.corve.put_aside_weapon = 4;
  world.held.hidden = 1;
  world.chars.slots.resize(1);
  world.chars.slots[0].kind = 34;
  world.steps[5] = 9;
  world.steps[8] = 3;
  world.camera.normal = 250;
  world.camera.flags = 0xFF;
  brinne_scene_over(world);
  EXPECT_TRUE(world.save.story_flag(410));
  EXPECT_FALSE(world.save.story_flag(407));
  EXPECT_TRUE(world.save.story_flag(1025));
  EXPECT_EQ(world.play_state, PlayState::Gameplay);
  EXPECT_EQ(world.steps[5], 0);
  EXPECT_EQ(world.events.border_status, 22);
  EXPECT_EQ(world.fade.status, 7);
  EXPECT_EQ(world.held.weapon, 4);
  EXPECT_EQ(world.held.hidden, 0);
  EXPECT_EQ(world.corve.x, 241664);
  EXPECT_EQ(world.corve.z, -79872);
  EXPECT_EQ(world.corve.angles[1], 1867);
  EXPECT_EQ(world.chars.slots[0].kind, 0);
  EXPECT_EQ(world.camera.flags & 0x1Fu, 0x1Cu);
  EXPECT_EQ(world.camera.projection, 250);
  // The flag list grows to hold 1025.
  world.save.story_flags.assign(4, 0);
  brinne_scene_ended(world);
  EXPECT_TRUE(world.save.story_flag(1025));
  EXPECT_TRUE(world.save.story_flag(410));
}

}  // namespace
}  // namespace game::maps::places::map6_s02
