#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "game/src/camera/follow.hpp"
#include "game/src/effects/flare.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/world.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/turned_cameras.hpp"

namespace game_effects_flare_test {
namespace {

namespace flare = game::effects::flare;
using game::testing::EffectsWorld;

// A flashlight 1000 units of 16 in front of the camera, on screen centre,
// its direction turned so the facing angle can be chosen.
struct Lit : EffectsWorld {
  explicit Lit(std::int32_t depth = 1000) {
    game::maps::flashlight::set(world, true);
    world.environment.flashlight_weight = 4096;
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    world.view.eye = {0, 0, 0};
    world.projection_distance = 256;
    world.screen_width = 320;
    world.screen_height = 240;
    world.scene_light.position = {0, 0, depth * 16};
    world.scene_light.direction = {0, 0, -4096};  // straight at the camera
  }
};

TEST(flare, depth_factor_edges_and_the_near_plane) {
  struct Case {
    std::int32_t depth;
    std::int16_t target;
    bool placed;
  };
  // Facing straight at the camera (2048): factor 5324.
  const Case cases[] = {{128, 0, false},
                        {129, std::min((5324 * 16384) >> 12, 6144), true},
                        {203, 6144, true},
                        {204, 6144, true},
                        {3324, (5324 * 819) >> 12, true},
                        {5000, (5324 * 819) >> 12, true}};
  for (const auto& c : cases) {
    Lit l(c.depth);
    flare::place(l.world);
    EXPECT_EQ(l.world.flare.placed, c.placed ? 1 : 0) << c.depth;
    if (c.placed) {
      EXPECT_EQ(l.world.flare.target, c.target) << c.depth;
      EXPECT_EQ(l.world.flare.asked, 1) << c.depth;
      EXPECT_EQ(l.world.flare.id, 7u);
      EXPECT_EQ(l.world.flare.g, 2048);
    }
  }
}

TEST(flare, a_flashlight_ahead_of_a_turned_camera_is_placed_as_ahead_of_a_straight_one) {
  Lit straight;
  flare::place(straight.world);
  ASSERT_EQ(straight.world.flare.placed, 1);
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    Lit l;
    const game::camera::Point eye{300, -200, 500};
    game::testing::look(l.world, cam.turn, eye);
    const auto at = game::testing::along(cam.turn, eye, 0, 0, 1000);
    l.world.scene_light.position = {at[0] * 16, at[1] * 16, at[2] * 16};
    for (std::size_t k = 0; k < 3; ++k) l.world.scene_light.direction[k] = static_cast<std::int16_t>(-cam.turn[k][2]);
    flare::place(l.world);
    EXPECT_EQ(l.world.flare.placed, 1) << cam.name;
    // The pitched view squashes world y, so its depth and facing differ a little.
    if (cam.turn[1][2] == 0) {
      EXPECT_EQ(l.world.flare.target, straight.world.flare.target) << cam.name;
    }
  }
}

TEST(flare, facing_factor_edges) {
  // At depth 3324 the depth factor is 819; the facing factor is read back
  // through the target: (f × 819) >> 12.
  struct Case {
    std::int32_t facing;
    std::int32_t factor;
    bool asked;
  };
  const Case cases[] = {{852, 614, false}, {853, 614, true}, {1896, -1, true}, {1897, 5324, true}};
  for (const auto& c : cases) {
    // The angle between the view ray and the light's direction: the
    // direction turned in the y-z plane, nudged until the angle is exact.
    // The view squashes world y by the pixel aspect: its y is stretched first.
    const double a = 2 * 3.14159265358979 * (2048 - c.facing) / 4096.0;
    const auto y0 = static_cast<std::int32_t>(std::lround(4096 * std::sin(a) * 4096 / 3822));
    const auto z0 = static_cast<std::int32_t>(std::lround(-4096 * std::cos(a)));
    std::optional<Lit> hit;
    for (std::int32_t dy = -12; dy <= 12 && !hit; ++dy) {
      Lit l(3324);
      l.world.scene_light.direction = {0, y0 + dy, z0};
      flare::place(l.world);
      if (l.world.flare.g == c.facing) {
        hit.emplace(3324);
        hit->world.scene_light.direction = {0, y0 + dy, z0};
      }
    }
    ASSERT_TRUE(hit) << c.facing;
    flare::place(hit->world);
    const auto& f = hit->world.flare;
    EXPECT_EQ(f.asked, c.asked ? 1 : 0) << c.facing;
    if (c.factor > 0) {
      EXPECT_EQ(f.target, (c.factor * 819) >> 12) << c.facing;
    } else {
      EXPECT_GT(f.target, (2048 * 819) >> 12);
      EXPECT_LT(f.target, (5324 * 819) >> 12);
    }
  }
}

TEST(flare, water_zones_of_kind_1_shine_and_of_kind_2_only_count_waves) {
  for (const std::uint8_t kind : {1, 2}) {
    Lit l;
    auto data = std::make_shared<game::data::GameData>(*l.data);
    auto record = data->maps.maps.empty() ? nullptr : &data->maps.maps[0];
    ASSERT_NE(record, nullptr);
    record->kind = 0;
    if (data->maps.kinds.empty()) data->maps.kinds.resize(1);
    data->maps.kinds[0].water_zones = {{.kind = 0, .surface = 9, .min_x = -10, .max_x = 10, .min_z = -10, .max_z = 100},
                                       {.kind = kind, .surface = -3, .min_x = -10, .max_x = 10, .min_z = -10, .max_z = 100}};
    l.world.data = data;
    l.world.map.name = record->name;
    l.world.effects.water.shine = 1;
    flare::place(l.world);
    EXPECT_EQ(l.world.effects.water.shine, kind == 1 ? 1 : 0);
    EXPECT_EQ(l.world.effects.water.wave_counter, 1u);
    if (kind == 1) {
      EXPECT_EQ(l.world.effects.water.surface, -3 * 256);
    }
    l.world.clock.delta_time = 0;
    flare::place(l.world);
    EXPECT_EQ(l.world.effects.water.wave_counter, 1u);  // paused: no count
  }
}

TEST(flare, an_answer_counts_only_for_its_own_question) {
  using A = flare::Answers::Answer;
  EXPECT_TRUE(flare::counts_as_seen(A{9, 1}, 1, 9));
  EXPECT_TRUE(flare::counts_as_seen(A{9, 3}, 1, 9));
  EXPECT_FALSE(flare::counts_as_seen(A{8, 1}, 1, 9));  // stale
  EXPECT_FALSE(flare::counts_as_seen(A{9, 2}, 1, 9));  // none held
  EXPECT_FALSE(flare::counts_as_seen(A{9, 255}, 1, 9));  // not ready
  EXPECT_FALSE(flare::counts_as_seen(A{9, 0}, 1, 9));
  EXPECT_FALSE(flare::counts_as_seen(A{9, 1}, 0, 9));  // not asked
}

}  // namespace
}  // namespace game_effects_flare_test
