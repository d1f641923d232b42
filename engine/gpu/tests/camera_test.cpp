/*
 * Checks the numbers that turn a scene camera into a view and a lens, without a device. The
 * proportion factor, in 4096ths, comes from the screen's size and enters both the y parts of the
 * view and the lens. Views and lenses are optional results, and the tests also fix which cameras
 * must give none.
 */
#include "engine/gpu/src/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace engine_gpu_camera_test {
namespace {

using engine::scene::Camera;
using gpu::camera::lens_of;
using gpu::camera::proportion_4096;
using gpu::camera::world_to_view;

// A valid camera on a 320 by 224 screen. The refusal tests start from it and spoil one value at a
// time, so a refusal has one cause.
Camera play_camera() {
  Camera camera;
  camera.projection = 256;
  camera.screen_width = 320;
  camera.screen_height = 224;
  return camera;
}

TEST(Camera, ProportionFactorByScreen) {
  struct Row {
    float w, h;
    int q;
  };
  // The rows fit 4096 * 4 h / (3 w), rounded down: 320 by 224 gives 3822.9, so 3822. The sides
  // lose their fractions first, as 320.9 by 224.9 would otherwise give 3827, and a side below 1
  // becomes 0 and yields 0.
  const Row rows[] = {
      {320, 224, 3822}, {320, 240, 4096}, {640, 480, 4096}, {320, 1, 17},
      {1, 1, 5461},     {0.5f, 224, 0},   {320, 0.99f, 0},  {320.9f, 224.9f, 3822},
  };
  for (const auto& r : rows) EXPECT_EQ(proportion_4096(r.w, r.h), r.q) << r.w << " x " << r.h;
}

TEST(Camera, ViewRowsScaleTheYRowAndColumnByB) {
  Camera camera = play_camera();
  // A turn with every entry set, so the y row and y column both show.
  camera.turn = {0.8f, 0.0f, -0.6f, 0.1f, 0.9f, 0.2f, 0.6f, 0.1f, 0.8f};
  camera.place = {1, 2, 3};
  const auto rows = world_to_view(camera);
  ASSERT_TRUE(rows);
  // The inverse of the turn in double.
  const auto& m = camera.turn;
  // The inverse is worked out here from cofactors in double, independent of the tested code and
  // precise enough for the 1e-6 bound.
  double inv[9];
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  inv[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  inv[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  inv[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  inv[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  inv[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  inv[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  inv[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  inv[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  inv[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  const double b = 3822.0 / 4096.0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double want = inv[r * 3 + c];
      // The middle entry is both divided and multiplied by b, so it stays as it was; testing just
      // that entry would not show a missing factor.
      if (r == 1) want /= b;
      if (c == 1) want *= b;
      EXPECT_NEAR((*rows)[r][c], want, 1e-6) << r << "," << c;
    }
    // The move puts the camera's place at the view's origin.
    const double at = (*rows)[r][0] * 1.0 + (*rows)[r][1] * 2.0 + (*rows)[r][2] * 3.0 + (*rows)[r][3];
    EXPECT_NEAR(at, 0.0, 1e-5) << r;
  }
  // A place 5 m ahead of an unturned camera is 5 m deep.
  camera.turn = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The place is still (1, 2, 3), so the point (1, 2, 8) lies 5 further along z.
  const auto plain = world_to_view(camera);
  ASSERT_TRUE(plain);
  EXPECT_NEAR(gpu::camera::apply(*plain, {1, 2, 8})[2], 5.0f, 1e-6);
}

TEST(Camera, NoViewBelowTheDeterminantOrScreenBounds) {
  Camera camera = play_camera();
  // The determinant of an evenly scaled turn is the cube of its scale, hence the cube root.
  const float s = std::cbrt(1e-13f);  // determinant 1e-13
  camera.turn = {s, 0, 0, 0, s, 0, 0, 0, s};
  EXPECT_FALSE(world_to_view(camera));
  const float t = std::cbrt(2e-12f);  // above the bound
  camera.turn = {t, 0, 0, 0, t, 0, 0, 0, t};
  EXPECT_TRUE(world_to_view(camera));
  camera = play_camera();
  camera.turn = {1, 2, 3, 2, 4, 6, 0, 0, 1};  // singular
  EXPECT_FALSE(world_to_view(camera));
  camera = play_camera();
  // A width of 0.9 loses its fraction and counts as 0, while a width of 1 is the smallest that
  // passes.
  camera.screen_width = 0.9f;
  EXPECT_FALSE(world_to_view(camera));
  camera.screen_width = 1;
  EXPECT_TRUE(world_to_view(camera));
}

TEST(Camera, LensOfThePlayScreen) {
  const auto lens = lens_of(play_camera());
  ASSERT_TRUE(lens);
  const float fy = 2.0f * 256.0f * (3822.0f / 4096.0f) / 224.0f;
  EXPECT_FLOAT_EQ(lens->fy, fy);
  // With these numbers fy is about 2.1328 and fx about 1.5996, slightly under 2 * 256 / 320 = 1.6
  // because the factor was rounded down to 3822.
  EXPECT_FLOAT_EQ(lens->fx, 0.75f * fy);
  EXPECT_FLOAT_EQ(lens->near, 0.05f);
  Camera flat = play_camera();
  flat.projection = 0;
  EXPECT_FALSE(lens_of(flat));
  flat = play_camera();
  flat.screen_height = 0;
  EXPECT_FALSE(lens_of(flat));
}

}  // namespace
}  // namespace engine_gpu_camera_test
