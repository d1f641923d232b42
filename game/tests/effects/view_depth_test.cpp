// The camera's two turns as effects and places read them: a point ahead of
// a turned or pitched camera has positive depth and its right and down
// offsets (the down one scaled for the pixel aspect), the camera's axes come
// from its own turn, a screen point at a depth goes back to where it was, and
// a view point goes on the screen by both paths of the screen scale.
#include "game/src/effects/view_depth.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/turned_cameras.hpp"

namespace game::effects::view {
namespace {

using game::testing::along;
using game::testing::look;
using game::testing::TURNED_CAMERAS;

constexpr camera::Point EYE{1000, -500, 2000};

TEST(ViewDepth, APointAheadHasPositiveDepthAndKeepsItsSide) {
  game::testing::EffectsWorld w;
  for (const auto& cam : TURNED_CAMERAS) {
    look(w.world, cam.turn, EYE);
    struct Case {
      std::int32_t x, y, z;
    };
    for (const Case& c : {Case{300, 200, 1000}, Case{-300, -200, 1000}, Case{0, 0, -800}}) {
      const auto p = along(cam.turn, EYE, c.x, c.y, c.z);
      const auto v = of_point(w.world.view, p);
      const auto want = game::testing::view_of(cam.turn, EYE, p);
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(static_cast<double>(v[k]), want[k], 1.5) << cam.name << k;
      if (c.x != 0) {
        EXPECT_EQ(v[0] > 0, c.x > 0) << cam.name;
      }
      if (c.y != 0) {
        EXPECT_EQ(v[1] > 0, c.y > 0) << cam.name;
      }
      EXPECT_EQ(v[2] > 0, c.z > 0) << cam.name;
    }
    // A camera that does not pitch keeps the offsets, the down one scaled.
    if (cam.turn[1][2] == 0) {
      const auto v = of_point(w.world.view, along(cam.turn, EYE, 300, 200, 1000));
      EXPECT_NEAR(v[0], 300, 1) << cam.name;
      EXPECT_NEAR(v[1], 200 * 3822 / 4096, 1) << cam.name;
      EXPECT_NEAR(v[2], 1000, 1) << cam.name;
    }
    // The same through the depth row the weather and the lighter read.
    const Camera reader = camera_of(w.world);
    const auto ahead = along(cam.turn, EYE, 0, 0, 1000);
    EXPECT_NEAR(reader.depth(ahead[0], ahead[1], ahead[2]), game::testing::view_of(cam.turn, EYE, ahead)[2], 1.5)
        << cam.name;
  }
}

TEST(ViewDepth, TheAxesAreTheCamerasOwnColumns) {
  game::testing::EffectsWorld w;
  const auto& quarter = TURNED_CAMERAS[1];
  look(w.world, quarter.turn, EYE);
  EXPECT_EQ(axis(w.world.view, 0), (std::array<std::int32_t, 3>{0, 0, -4096}));
  EXPECT_EQ(axis(w.world.view, 1), (std::array<std::int32_t, 3>{0, 4096, 0}));
  EXPECT_EQ(axis(w.world.view, 2), (std::array<std::int32_t, 3>{4096, 0, 0}));
  // The lighter's two screen axes are V's first rows: right, and down scaled
  // for the pixel aspect.
  const Camera reader = camera_of(w.world);
  EXPECT_EQ(reader.rows[0], (std::array<std::int32_t, 3>{0, 0, -4096}));
  EXPECT_EQ(reader.rows[1], (std::array<std::int32_t, 3>{0, 3822, 0}));
  EXPECT_EQ(reader.row, (std::array<std::int32_t, 3>{4096, 0, 0}));
}

TEST(ViewDepth, AScreenPointAtItsDepthGoesBackAlongTheCamerasAxes) {
  game::testing::EffectsWorld w;
  w.world.projection_distance = 256;
  for (const auto& cam : TURNED_CAMERAS) {
    look(w.world, cam.turn, EYE);
    // Screen (64, -40) at depth 1024: right 256, up 160 undone from the
    // pixel aspect, forward 1024.
    const auto back = at_screen(w.world, 64, -40, 1024);
    std::array<double, 3> v{};
    for (std::size_t a = 0; a < 3; ++a) {
      for (std::size_t k = 0; k < 3; ++k) v[a] += (back[k] * 256.0 - EYE[k]) * cam.turn[k][a] / 4096.0;
    }
    EXPECT_NEAR(v[0], 256, 1) << cam.name;
    EXPECT_NEAR(v[1], -40 * 1024 * 4096 / 3822 / 256, 1) << cam.name;
    EXPECT_NEAR(v[2], 1024, 1) << cam.name;
    // For a camera that does not pitch, projecting it again gives the screen point back.
    if (cam.turn[1][2] == 0) {
      const auto p = of_point(w.world.view, std::array<std::int64_t, 3>{std::llround(back[0] * 256.0), std::llround(back[1] * 256.0),
                                                                        std::llround(back[2] * 256.0)});
      EXPECT_NEAR(static_cast<double>(p[0] * 256 / p[2]), 64, 1) << cam.name;
      EXPECT_NEAR(static_cast<double>(p[1] * 256 / p[2]), -40, 1) << cam.name;
    }
  }
}

TEST(ViewDepth, BothProjectionPathsAndTheDepthHeldToOne) {
  struct Case {
    std::int32_t x, y, z, h, sx, sy;
  };
  // 100 and 128 take the plain division (h at least twice the depth); 129
  // and 1000 the seeded reciprocal; 0 is held to 1.
  const Case cases[] = {{1000, -500, 100, 256, 2559, -1280}, {1000, -500, 128, 256, 2000, -1000},
                        {1000, -500, 129, 256, 1984, -993},  {1000, -500, 1000, 256, 255, -128},
                        {1000, -500, 0, 256, 256000, -128000}};
  for (const Case& c : cases) {
    const auto s = project(c.x, c.y, c.z, c.h);
    EXPECT_EQ(s[0], c.sx) << c.z;
    EXPECT_EQ(s[1], c.sy) << c.z;
  }
}

}  // namespace
}  // namespace game::effects::view
