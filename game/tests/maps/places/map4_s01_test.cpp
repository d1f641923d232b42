// The antique shop: its objects by the player's place, the cabinet's place by
// flag 302, the collision groups, the light value, and the cast and camera
// placed from the World's scene track.
#include "game/src/maps/places/map4_s01.hpp"

#include <gtest/gtest.h>

#include "game/src/map/objects.hpp"
#include "game/src/maps/places/map0_s02.hpp"
#include "game/tests/maps/places/shown.hpp"
#include "game/tests/maps/places/tracks.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map4_s01 {
namespace {

using Names = std::vector<std::string>;

struct Shop : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Shop() {
    world.map.name = "map4_s01";
    start_state(world);
    world.play_state = PlayState::EventCall;
  }
  void enter() {
    init_world_objects(world, host.io);
    for (auto& o : world.map.objects.list) o.state = map::objects::GLOBAL;  // every model found
  }
  Names frame(std::int32_t x, std::int32_t z) {
    world.corve.x = x;
    world.corve.z = z;
    world.map.objects.shown.clear();
    update_world_objects(world, host.io);
    return game::testing::shown_names(world);
  }
};

TEST_F(Shop, EntryPlacesTheCabinetByFlag302) {
  enter();
  EXPECT_EQ(st(world).cabinet_z, 257010);
  EXPECT_EQ(st(world).cube_choice, 0u);
  world.save.set_story_flag(302);
  st(world).cube_choice = 1;
  enter();
  EXPECT_EQ(st(world).cabinet_z, 260839);
  EXPECT_EQ(st(world).cube_choice, 0u);
  // The six objects in their order: two cabinets, the pad, the wall, the cubes.
  const State& s = st(world);
  const auto& list = world.map.objects.list;
  const Names names{list[s.cabinet_object].name, list[s.back_object].name, list[s.pad_object].name,
                    list[s.wall_object].name,    list[s.cube_objects[0]].name, list[s.cube_objects[1]].name};
  EXPECT_EQ(names, (Names{"MOV1_HID", "MOV1_HID", "PAD_NEAR", "WALLX_HI", "CUBE90_H", "CUBE9_HI"}));
  EXPECT_NE(s.cabinet_object, s.back_object);
}

TEST_F(Shop, TheObjectsAndCollisionGroupsByThePlayersPlace) {
  struct Case {
    std::int32_t x, z;
    std::vector<std::int32_t> flags;
    std::uint32_t groups_before, groups;
    Names shown;
  };
  const Names shop{"MOV1_HID", "PAD_NEAR", "CUBE90_H"};
  const Case cases[] = {
      // The shop's corners: x 655360 and z 163840 inside; 819200 and 327680 outside.
      {655360, 163840, {}, 1, 3, shop},
      {819199, 327679, {}, 4, 6, shop},
      {655360, 163840, {302}, 6, 1, shop},
      {700000, 200000, {313}, 1, 3, {"MOV1_HID", "PAD_NEAR", "WALLX_HI", "CUBE90_H"}},
      // The back room, south of the shop, while flag 310 is clear.
      {700000, 163839, {}, 6, 1, {"MOV1_HID"}},
      {700000, 1, {}, 6, 1, {"MOV1_HID"}},
      {700000, 0, {}, 6, 1, {}},
      {700000, 100000, {310}, 6, 1, {}},
      {700000, 327680, {}, 6, 1, {}},
      // West of the shop the pad stands by x 95846.
      {819200, 200000, {}, 6, 1, {}},
      {1, 163840, {}, 6, 1, {"PAD_NEAR"}},
      {163839, 327679, {}, 6, 1, {"PAD_NEAR"}},
      {163840, 200000, {}, 6, 1, {}},
      {0, 200000, {}, 6, 1, {}},
      {100000, 327680, {}, 6, 1, {}},
  };
  for (const Case& c : cases) {
    world.save.story_flags.clear();
    for (const std::int32_t f : c.flags) world.save.set_story_flag(f);
    enter();
    world.map.physics.flags = c.groups_before;
    EXPECT_EQ(frame(c.x, c.z), c.shown) << c.x << " " << c.z;
    EXPECT_EQ(world.map.physics.flags, c.groups) << c.x << " " << c.z;
  }
}

TEST_F(Shop, TheShownPlacesAndTurns) {
  enter();
  auto& s = st(world);
  s.cube_choice = 1;
  frame(700000, 200000);
  const auto& shown = world.map.objects.shown;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(world.map.objects.list[shown[2].object].name, "CUBE9_HI");
  // The pad turns 751 in the shop and 1028 by the road.
  EXPECT_EQ(shown[1].turn_y, 751);
  frame(100000, 200000);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].turn_y, 1028);
  EXPECT_EQ(shown[0].x, 95846 >> 4);
  // The cabinet moves with its z.
  s.cabinet_z = 258000;
  frame(700000, 200000);
  EXPECT_EQ(shown[0].z, 258000 >> 4);
}

TEST_F(Shop, TheLightValueNeverMakesAState) {
  st(world).light_value = 409600;
  EXPECT_EQ(light_value(world), 409600);
  world.place = map0_s02::start_map_state();
  EXPECT_EQ(light_value(world), 0);
  EXPECT_NE(world.place.variant, State::VARIANT);
  EXPECT_EQ(matched(world).light_value, &light_value);
}

TEST_F(Shop, FollowTrackPlacesThePlayerVessaAndTheCamera) {
  world.chars.slots.resize(1);
  world.track.track = game::testing::track({"HERO", "VESSA"}, 10);
  world.track.time = 2 << 12;
  follow_track(world, false);
  // Keyframe 2: the player at (8, -10, 0) track units, turned 16; a track
  // unit is 16 world units.
  EXPECT_EQ((std::array{world.corve.x, world.corve.y, world.corve.z}), (std::array{128, -160, 0}));
  EXPECT_EQ(world.corve.heading(), 16);
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{}));
  EXPECT_EQ(world.camera.goal, (std::array{-198 * 16, -300 * 16, 160}));
  EXPECT_EQ(world.camera.look, (std::array{0, -20 * 16, 32}));
  EXPECT_EQ(world.camera.projection, 300);
  EXPECT_EQ(world.camera.flags & 0x8Fu, 0x0Fu);
  EXPECT_EQ(world.camera.cut_key.time, 2 << 12);
  EXPECT_EQ(world.camera.cut_key.tag, 1);  // inside the track's one segment
  // With Vessa: the track's "VESSA" (its second character) places slot 0.
  follow_track(world, true);
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{108 * 16, -160, 800}));
  EXPECT_EQ(world.chars.slots[0].rotation[1], 16);
}

TEST_F(Shop, FollowTrackWithoutTheCastPlacesThemAtTheOrigin) {
  // A name matches on its first four letters; an empty list stays empty.
  world.track.track = game::testing::track({"HEROINE", "VESS"}, 10);
  world.track.time = 3 << 12;
  follow_track(world, true);
  EXPECT_EQ(world.corve.x, 192);
  EXPECT_TRUE(world.chars.slots.empty());
  world.chars.slots.resize(1);
  world.chars.slots[0].position = {5, 5, 5};
  world.track.track = game::testing::track({"HER", "CAT"}, 10);
  world.corve.angles = {1, 2, 3};
  follow_track(world, true);
  EXPECT_EQ((std::array{world.corve.x, world.corve.y, world.corve.z}), (std::array{0, 0, 0}));
  EXPECT_EQ(world.corve.angles, (std::array<std::int16_t, 3>{}));
  EXPECT_EQ(world.chars.slots[0].position, (std::array<std::int32_t, 3>{}));
  // Without a track the cast stands at the origin and the camera is left alone.
  world.track.track.reset();
  world.corve.x = 77;
  world.camera.goal = {1, 2, 3};
  follow_track(world, false);
  EXPECT_EQ(world.corve.x, 0);
  EXPECT_EQ(world.camera.goal, (std::array{1, 2, 3}));
}

}  // namespace
}  // namespace game::maps::places::map4_s01
