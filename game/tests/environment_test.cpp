/*
 * Drives a world's environment from preset numbers to the scene light, fog and dark marks that
 * come out of it. Lit fills the light tables, set_presets applies a pair at once, and
 * environment_update advances the flashlight weight, refresh requests, ranges and flare by one
 * step. Results are computed inside those two calls, so options, angles, view and random state
 * must be set before them.
 */
#include "game/src/environment.hpp"

#include <gtest/gtest.h>

#include "game/src/camera/follow.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/tests/camera_fixture.hpp"
#include "game/tests/play_fixture.hpp"

namespace game_environment_test {
namespace {

namespace env = game::environment;
namespace pr = game::environment::presets;
using game::testing::Play;

pr::LightPreset preset(std::int16_t world_light, std::uint8_t flags = 0, std::uint8_t kind = 0) {
  pr::LightPreset p;
  p.world_light = world_light;
  p.flags = flags;
  p.light_kind = kind;
  p.fog_distance = 65536;
  p.fog_mode = 1;
  p.fog_colour = {10, 20, 30};
  p.spotlight = 2048;
  p.darkness = 7;
  return p;
}

// Tests pick these presets by index: 0 is plain, 1 dark, 2 has FADE_B, and 3 is kind 2 with
// SPOT_BOOST. The list must stay shorter than nine, since one test counts on preset 8 being
// absent. A spot_gain of 4096 is one in Q12 and leaves the spotlight unscaled.
struct Lit : Play {
  Lit() {
    auto& light = data->tables3d.light;
    light.presets = {preset(100), preset(200, pr::DARK), preset(300, pr::FADE_B), preset(400, pr::SPOT_BOOST, 2)};
    light.preset_pairs = {{0, 0}, {1, 2}};
    for (std::size_t i = 0; i < light.fog_curve.size(); ++i) light.fog_curve[i] = static_cast<std::int32_t>(16 * i);
    light.falloff_shape = {4096, 2048, 1024};
    world.environment.spot_gain = 4096;
  }
};

TEST(environment, a_place_light_pair_set_at_once_reaches_the_scene) {
  Lit p;
  const auto pair = p.data->tables3d.light.preset_pairs[1];
  // The pair's off preset becomes target_a, the light without the flashlight, and its on preset
  // becomes target_b.
  env::set_presets(p.world, pair.off, pair.on);
  const auto& e = p.world.environment;
  EXPECT_EQ(e.target_a, pr::record_of(p.data->tables3d.light.presets[1]));
  EXPECT_EQ(e.target_b, pr::record_of(p.data->tables3d.light.presets[2]));
  EXPECT_EQ(e.final, e.current_a);  // the flashlight is off
  const auto& s = p.world.scene_light;
  EXPECT_EQ(s.world_light, 200);
  EXPECT_EQ(s.darkness, 7);
  EXPECT_TRUE(s.fog_on);
  EXPECT_EQ(s.fog_colour, (pr::Rgb{10, 20, 30}));
  EXPECT_EQ(p.world.fog.distance, 4096);
  EXPECT_EQ(p.world.fog.colour, (pr::Rgb{10, 20, 30}));
  EXPECT_TRUE(env::dark(p.world));
  // The map keeps one dark mark for each side of the pair: preset 1 carries DARK, preset 2 does
  // not.
  EXPECT_TRUE(p.world.map.dark[0]);
  EXPECT_FALSE(p.world.map.dark[1]);
  EXPECT_TRUE(p.world.map.light_changed);
}

TEST(environment, the_flashlight_weight_follows_the_carried_light_by_four_a_tick) {
  Lit p;
  env::set_presets(p.world, 1, 2);
  game::maps::flashlight::set(p.world, true);
  p.world.clock.delta_time = 136;
  env::environment_update(p.world);
  // 136 * 4 = 544, so the final light is (544 * 300 + 3552 * 200) >> 12 = 213.
  EXPECT_EQ(p.world.environment.flashlight_weight, 544);
  EXPECT_EQ(p.world.environment.final.world_light, (544 * 300 + (4096 - 544) * 200) >> 12);
  // Eleven steps would add up to 5984, so the weight has to stop at 4096.
  for (int i = 0; i < 10; ++i) env::environment_update(p.world);
  EXPECT_EQ(p.world.environment.flashlight_weight, 4096);
  EXPECT_FALSE(env::dark(p.world));  // the flashlight's own light is not dark
  game::maps::flashlight::set(p.world, false);
  env::environment_update(p.world);
  EXPECT_EQ(p.world.environment.flashlight_weight, 4096 - 544);
}

TEST(environment, the_dimming_follows_fade_b_and_the_brightness_option) {
  Lit p;
  p.world.options.brightness = 10;
  env::set_presets(p.world, 2, 2);
  // Preset 2 has a full fade_b of 4096, which leaves 84, below the cap of 255. Preset 0 has no
  // fade and gives 0 at the same brightness.
  EXPECT_EQ(p.world.scene_light.dimming, std::min(255, (84 * 4096) >> 12));
  env::set_presets(p.world, 0, 0);
  EXPECT_EQ(p.world.scene_light.dimming, 0);
}

TEST(environment, a_refresh_request_swaps_a_dark_light_for_preset_8_or_boosts_the_spotlight) {
  {
    Lit p;
    env::set_presets(p.world, 1, 1);
    p.world.environment.refresh_request = 1;
    env::environment_update(p.world);
    // The list holds four presets: preset 8 reads as a zero light.
    EXPECT_EQ(p.world.environment.final, pr::Light{});
    EXPECT_EQ(p.world.environment.refreshed, 1);
    EXPECT_EQ(p.world.environment.refresh_request, 0);
    // The request was used up by the step before, so refreshed lasts for one update only.
    env::environment_update(p.world);
    EXPECT_EQ(p.world.environment.refreshed, 0);
  }
  {
    Lit p;
    // Padding the list to nine entries makes index 8 exist, and its 999 then replaces the dark
    // light.
    auto& list = p.data->tables3d.light.presets;
    while (list.size() < 9) list.push_back(preset(999));
    env::set_presets(p.world, 1, 1);
    p.world.environment.refresh_request = 1;
    env::environment_update(p.world);
    EXPECT_EQ(p.world.environment.final.world_light, 999);
  }
  {
    Lit p;
    // Preset 3 is not dark, so the request adds 1228 to its spotlight and no swap is marked.
    env::set_presets(p.world, 3, 3);
    p.world.environment.refresh_request = 1;
    env::environment_update(p.world);
    EXPECT_EQ(p.world.environment.final.spotlight, 2048 + 1228);
    EXPECT_EQ(p.world.environment.refreshed, 0);
  }
}

TEST(environment, the_spotlight_falloff_is_made_per_face_of_the_light_direction) {
  Lit p;
  p.world.environment.pitch = 0;
  p.world.environment.yaw = 0;  // straight along +z
  env::set_presets(p.world, 0, 0);
  const auto& s = p.world.scene_light;
  EXPECT_EQ(s.direction, (env::Point{0, 0, 4096}));
  const std::int32_t q = 2048;  // gain 4096 · spotlight 2048
  for (std::size_t face = 0; face < 6; ++face) {
    const std::int64_t c = face == 4 ? 4096 : face == 5 ? -4096 : 0;
    // c is the Q12 cosine between the face and the light: 4096 for face 4 (+z), -4096 for face 5,
    // 0 for the sides. k comes to 4096 facing the light, 2314 sideways and 533 facing away, so it
    // stays above 0 and can divide 4194304.
    const std::int64_t k = (c * 4096 + 21807104) / 9420;
    EXPECT_EQ(s.faces[face][0], static_cast<std::int32_t>((4096 * k) >> 12)) << face;
    EXPECT_EQ(s.faces[face][1], (2048 * q) >> 12) << face;
    EXPECT_EQ(s.faces[face][2], static_cast<std::int32_t>(((((4194304 / k) * 1024) >> 10) * q) >> 12)) << face;
  }
  EXPECT_EQ(s.direction_angles[1], 0);
}

TEST(environment, daylight_takes_its_direction_from_the_road_in_force) {
  struct Case {
    std::uint8_t flare;
    std::int32_t pitch, yaw;
    std::int32_t spot;
  };
  // Road flare 0 fixes the direction and puts the spotlight out; 2, 3 and 5 share a pitch but have
  // their own yaw. For 1 and 6 the environment's own 100 and 200 hold.
  const Case cases[] = {{0, 0, -1024, 0}, {2, -227, 2218, 2048}, {3, -227, -853, 2048}, {5, -227, 1194, 2048},
                        {1, 100, 200, 2048}, {6, 100, 200, 2048}};
  for (const Case& c : cases) {
    Lit p;
    p.world.environment.pitch = 100;
    p.world.environment.yaw = 200;
    auto road = game::testing::road({-10, 10, -10, 10}, {-10, 10, -10, 10});
    road.lens_flare = c.flare;
    p.map().camera_roads = {road};
    game::camera::follow::start_corve_in_map(p.world);
    // The current road is chosen by hand after the start, so road 0 is the one in force when
    // set_presets looks.
    p.world.camera.current.listed = 1;
    p.world.camera.current.index = 0;
    env::set_presets(p.world, 3, 3);  // a kind-2 light
    const auto& sines = p.data->tables.sine;
    // The extra factor of 16 makes the cosine Q16, so each product shifted by 16 is Q12 again.
    const std::int32_t cp = game::maths::cos(sines, c.pitch) * 16;
    const env::Point want{static_cast<std::int32_t>((std::int64_t{cp} * game::maths::sin(sines, c.yaw)) >> 16),
                          -game::maths::sin(sines, c.pitch),
                          static_cast<std::int32_t>((std::int64_t{cp} * game::maths::cos(sines, c.yaw)) >> 16)};
    EXPECT_EQ(p.world.scene_light.direction, want) << int(c.flare);
    EXPECT_EQ(p.world.scene_light.faces[0][1], (2048 * ((4096 * c.spot) >> 12)) >> 12) << int(c.flare);
  }
}

TEST(environment, the_flashlight_flare_draws_eight_times_and_flickers) {
  Lit p;
  auto& list = p.data->tables3d.light.presets;
  list[0].flags = pr::FLARE;
  // The view at the origin looking along +z; bone 10 ahead of it.
  ::game::camera::follow::publish(p.world.view, {game::anim::bones::IDENTITY, p.world.view.eye}, true);
  p.world.view.eye = {0, 0, -1000};
  p.world.corve.bones.grow(11);
  p.world.random.state = 12345;
  env::set_presets(p.world, 0, 0);

  // A second generator with the same seed replays the draws: seven words are kept, and the eighth
  // only moves the state on.
  game::maths::Random r{12345};
  std::array<std::uint32_t, 7> words{};
  for (auto& w : words) w = r.next();
  r.next();
  const auto& s = p.world.scene_light;
  EXPECT_EQ(p.world.random, r);
  EXPECT_EQ(s.flicker_words, words);
  EXPECT_TRUE(s.flare_on);
  EXPECT_EQ(s.flare_point, (env::Point{0, 0, 0}));
  // The drop is 16 to 31, which takes 8 down to between -8 and -23, and the range check turns that
  // into 0. The result is therefore 8 or 0.
  std::int32_t flicker = 8;
  if ((words[2] & 0xFFE) > 3481) flicker -= static_cast<std::int32_t>((words[2] & 15) + 16);
  if (flicker < 0 || flicker > 32) flicker = 0;
  EXPECT_EQ(s.flicker, flicker);

  // A standing step draws nothing and keeps its words.
  p.world.clock.delta_time = 0;
  env::environment_update(p.world);
  EXPECT_EQ(p.world.random, r);
  EXPECT_EQ(s.flicker_words, words);

  // Too near the eye: no flare.
  p.world.view.eye = {0, 0, -100};
  // The clock still stands, yet the flare is judged anew from the eye's distance.
  env::environment_update(p.world);
  EXPECT_FALSE(s.flare_on);
}

TEST(environment, the_empty_place_gives_light_value_0) {
  Lit p;
  p.world.map.name = "nowhere";
  auto& e = p.world.environment;
  e.change_presets(p.data->tables3d.light.presets, 0, 0, {});
  env::environment_update(p.world);
  e.change_presets(p.data->tables3d.light.presets, 2, 2, {1, 0, 100});
  // A light value of 0 is the near end of the range 0 to 100, so the light stays at preset 0 and
  // the range remains in force.
  env::environment_update(p.world);
  EXPECT_EQ(e.current_a.world_light, 100);  // at the near end of the range
  EXPECT_EQ(e.ranged, 1u);
}

TEST(environment, bone_world_grows_the_list_or_gives_the_identity) {
  game::anim::bones::Bones bones;
  env::BoneWorld out;
  out.position = {1, 2, 3};
  // Without leave to grow, a missing bone overwrites the old position with the origin and leaves
  // the list empty. With it, index 5 grows the list to six.
  env::bone_world(out, bones, false, 5);
  EXPECT_EQ(out.rotation, game::anim::bones::IDENTITY);
  EXPECT_EQ(out.position, (env::Point{0, 0, 0}));
  EXPECT_TRUE(bones.list.empty());
  env::bone_world(out, bones, true, 5);
  EXPECT_EQ(bones.list.size(), 6u);
}

}  // namespace
}  // namespace game_environment_test
