#include "testing/src/road/drawn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace testing::road::drawn {
namespace {

// The console's proportion for its 320 x 224 screen, as its own sums give it.
constexpr double B = 3822.0 / 4096.0;
constexpr std::uint32_t W = 160, H = 120;

// A level camera at the origin, a metre up, looking along +z.
Camera level() { return turned({0, -4096, 0}, 0, 0); }

struct Seen {
  const char* what;
  Camera camera;
  Place place;
  double x, y;
};

TEST(road_drawn, a_place_falls_where_the_console_s_projection_puts_it_on_the_picture_s_4_3_area) {
  // With the projection plane 224 pixels from the eye, a place as far to
  // the side as the screen's half-width (160) is at that distance lies at
  // the picture's edge; one as far down as the screen's half-height (112)
  // lies 224 of 240 rows' way down, the console's rows being the taller.
  const Seen cases[] = {
      {"straight ahead", level(), {0, -4096, 16384}, 80, 60},
      {"half the screen's width to the right", level(), {16384.0 * 160 / 224, -4096, 16384}, 160, 60},
      {"a quarter of it to the left", level(), {-16384.0 * 80 / 224, -4096, 16384}, 40, 60},
      {"half the screen's height down", level(), {0, -4096 + 16384.0 * 112 / 224, 16384}, 80, 60 + 60 * B},
      {"at the feet 4 m ahead", level(), {0, 0, 16384}, 80, 60 + 60 * 2 * B * 0.25},
      // Turned a quarter to +x: +z lies to its left.
      {"ahead when turned to +x", turned({0, -4096, 0}, 1024, 0), {8192, -4096, 0}, 80, 60},
      {"+z when turned to +x", turned({0, -4096, 0}, 1024, 0), {8192, -4096, 8192.0 * 80 / 224}, 40, 60},
      // Looking straight down from 2 m: the floor below is the middle, a
      // place along +z is up the picture, one along +x to the right; the
      // depth, a height in the world, is the one the proportion scales.
      {"below, looking down", turned({0, -8192, 0}, 0, 1024), {0, 0, 0}, 80, 60},
      {"+x, looking down", turned({0, -8192, 0}, 0, 1024), {8192.0 * B * 80 / 224, 0, 0}, 120, 60},
      {"+z, looking down", turned({0, -8192, 0}, 0, 1024), {0, 0, 8192.0 * B * 56 / 224}, 80, 30},
      // A camera looking at a place at its own height, or straight down at
      // one, has it in the middle; the proportion moves any other up or
      // down the picture (world heights scaled before the turn).
      {"looked at", looking({1000, -9000, -7000}, {3000, -9000, 9000}, 256), {3000, -9000, 9000}, 80, 60},
      {"looked at from above", looking({0, -20000, 0}, {0, 0, 1}, 224), {0, 0, 1}, 80, 60},
  };
  for (const Seen& c : cases) {
    const auto at = project(c.camera, c.place, W, H);
    ASSERT_TRUE(at) << c.what;
    EXPECT_NEAR(at->x, c.x, 0.05) << c.what;
    EXPECT_NEAR(at->y, c.y, 0.05) << c.what;
  }
  // A wider picture shows the same 4:3 area in its middle.
  const auto wide = project(level(), {16384.0 * 160 / 224, -4096, 16384}, 200, 120);
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->x, 180, 0.05);
  // A camera looking at a place sees it as one turned its way does.
  const auto looked = project(looking({0, 0, 0}, {4096, 0, 4096}, 224), {5000, 800, 9000}, W, H);
  const auto turned_so = project(turned({0, 0, 0}, 512, 0), {5000, 800, 9000}, W, H);
  ASSERT_TRUE(looked && turned_so);
  EXPECT_NEAR(looked->x, turned_so->x, 1e-6);
  EXPECT_NEAR(looked->y, turned_so->y, 1e-6);
  // Behind the eye, or within 5 cm before it, nothing is drawn.
  EXPECT_FALSE(project(level(), {0, -4096, -100}, W, H));
  EXPECT_FALSE(project(level(), {0, -4096, 200}, W, H));
  EXPECT_TRUE(project(level(), {0, -4096, 210}, W, H));
}

TEST(road_drawn, a_room_shows_its_floor_from_above_and_its_walls_from_inside_only) {
  // A room 4 m square about the origin, its walls 0.375 m tall.
  const plan::Room room{.x0 = -512, .x1 = 512, .z0 = -512, .z1 = 512};
  const Point middle{80, 60};
  struct Case {
    const char* what;
    Camera camera;
    Face face;
  };
  const double wall_middle = -16.0 * plan::WALL_HEIGHT / 2;
  const Case cases[] = {
      {"the floor below", turned({0, -8192, 0}, 0, 1024), Face::floor},
      {"nothing from under the floor", turned({0, 4096, 0}, 0, 3072), Face::none},
      {"the far wall, level inside", turned({0, wall_middle, 0}, 0, 0), Face::wall},
      {"the far wall through the near one's back", turned({0, wall_middle, -16384}, 0, 0), Face::wall},
      {"nothing over the walls, level", turned({0, -4096, 0}, 0, 0), Face::none},
      {"nothing looking away from the room outside it", turned({0, wall_middle, -16384}, 2048, 0), Face::none},
      {"the floor beyond the near wall's back, over it", turned({0, -8192, -8192 - 4096}, 0, 512), Face::floor},
      // Low, the way down to the floor inside passes through the near wall.
      {"the floor beyond the near wall's back, through it", turned({0, wall_middle, -8192 - 4096}, 0, 76), Face::floor},
      {"the near wall from inside", turned({0, wall_middle, 4096}, 2048, 0), Face::wall},
  };
  for (const Case& c : cases) EXPECT_EQ(face_at(c.camera, room, middle, W, H), c.face) << c.what;
}

// A picture of one colour above row `from` and another from it down.
std::vector<std::uint8_t> two_bands(std::uint32_t from, std::array<std::uint8_t, 3> above, std::array<std::uint8_t, 3> below) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      for (std::uint8_t v : y < from ? above : below) out.push_back(v);
  return out;
}

TEST(road_drawn, the_room_a_picture_shows_is_found_by_the_camera_s_pitch_that_agrees_with_it) {
  // A floor 4 km across, seen a metre above its middle: level, it fills
  // the picture's lower half to the horizon in the middle row.
  const plan::Room room{.x0 = -250000, .x1 = 250000, .z0 = -250000, .z1 = 250000};
  const plan::Code code{2, 7};
  const auto floor = plan::colour_of(code.floor);
  const std::vector<std::uint8_t> bytes = two_bands(60, {0, 0, 0}, floor);
  const Pixels picture{W, H, 3, bytes};
  EXPECT_GT(agreement(level(), room, code, picture), 0.97);
  EXPECT_LT(agreement(turned({0, -4096, 0}, 0, 512), room, code, picture), 0.7);
  // Another place's floor hue does not count.
  const std::vector<std::uint8_t> other = two_bands(60, {0, 0, 0}, plan::colour_of(3));
  EXPECT_LT(agreement(level(), room, code, {W, H, 3, other}), 0.05);
  // Looking down by a 36th of a turn, the horizon lies above the middle
  // row by the tangent of 10 degrees times the projection plane's distance
  // (224) over the screen's half-height (112), of the picture's half-height.
  const double rows = 60 * 224.0 / 112 * std::tan(std::numbers::pi / 18);
  const std::vector<std::uint8_t> down = two_bands(static_cast<std::uint32_t>(std::lround(60 - rows)), {0, 0, 0}, floor);
  const Fit found = fit({0, -4096, 0}, 0, 0, room, code, {W, H, 3, down});
  EXPECT_NEAR(found.pitch, 4096.0 / 36, 8);
  EXPECT_EQ(found.heading, 0);
  EXPECT_GT(found.agreement, 0.97);
}

TEST(road_drawn, a_figure_is_the_casts_grey_lit_or_dimmed_and_no_hue_nor_the_black_outside) {
  struct Case {
    std::array<std::uint8_t, 3> rgb;
    bool figure;
  };
  // Grey: its channels within 40% of its brightest one; and not darker
  // than 16.
  const Case cases[] = {
      {{61, 61, 61}, true},   {{190, 190, 190}, true}, {{16, 16, 16}, true},  {{15, 15, 15}, false},
      {{0, 0, 0}, false},     {{138, 0, 0}, false},    {{61, 61, 100}, true}, {{60, 60, 100}, false},
      {{100, 61, 61}, true},  {{100, 60, 60}, false},  {{30, 20, 20}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(figure_pixel(c.rgb[0], c.rgb[1], c.rgb[2]), c.figure) << int{c.rgb[0]} << "," << int{c.rgb[1]} << "," << int{c.rgb[2]};
}

TEST(road_drawn, a_figure_s_box_spans_its_feet_to_its_head_and_its_width_where_it_stands) {
  // 4 m ahead of a level camera a metre up: the feet 1 m below the eye,
  // the head 1.74 m up, 0.74 m above it, both lowest and highest on the
  // picture at its near side, 3.75 m ahead; 0.25 m to each side.
  const double height = 4096 * 1.74, half = 4096 * 0.25;
  const auto box = figure_box(level(), {0, 0, 16384}, height, half, 2, W, H);
  ASSERT_TRUE(box);
  const double feet = 60 + 60 * 2 * B / 3.75, head = 60 - 60 * 2 * B * 0.74 / 3.75;
  const double side = 80 * 1.5 * B * 0.25 / 4;
  EXPECT_EQ(box->y0, static_cast<std::int32_t>(std::floor(head - 2)));
  EXPECT_EQ(box->y1, static_cast<std::int32_t>(std::floor(feet + 2)));
  EXPECT_EQ(box->x0, static_cast<std::int32_t>(std::floor(80 - side - 2)));
  EXPECT_EQ(box->x1, static_cast<std::int32_t>(std::floor(80 + side + 2)));
  EXPECT_TRUE(in_view(level(), {0, 0, 16384}, height, 4, W, H));
  // Behind the camera, or off the picture, it has no box and is not in view.
  EXPECT_FALSE(figure_box(level(), {0, 0, -16384}, height, half, 2, W, H));
  EXPECT_FALSE(figure_box(level(), {40000, 0, 16384}, height, half, 2, W, H));
  EXPECT_FALSE(in_view(level(), {16384.0 * 158 / 224, 0, 16384}, height, 4, W, H));
  // Nearer, its head leaves the picture: it is no longer wholly in view.
  EXPECT_FALSE(in_view(level(), {0, 0, 4096}, height, 4, W, H));
  // The eye at its head, looking down (the player's own view): its head is
  // not before the eye, but its body below fills the picture about its feet.
  const Camera own = turned({0, -height, 0}, 0, 1024);
  EXPECT_FALSE(in_view(own, {0, 0, 0}, height, 4, W, H));
  const auto under = figure_box(own, {0, 0, 0}, height, half, 0, W, H);
  ASSERT_TRUE(under);
  EXPECT_EQ(under->area(), std::int64_t{W} * H);

  // The figure pixels inside a box and outside every box.
  std::vector<std::uint8_t> bytes(W * H * 3, 0);
  const auto paint = [&](std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 3> c) {
    for (std::size_t k = 0; k < 3; ++k) bytes[(y * W + x) * 3 + k] = c[k];
  };
  paint(10, 10, {90, 90, 90});
  paint(11, 12, {90, 90, 90});
  paint(50, 50, {90, 90, 90});
  paint(12, 11, {200, 0, 0});
  const Pixels picture{W, H, 3, bytes};
  const Box near_corner{8, 8, 12, 12};
  EXPECT_EQ(figure_pixels(picture), 3u);
  EXPECT_EQ(figure_pixels(picture, near_corner), 2u);
  const Box boxes[] = {near_corner};
  EXPECT_EQ(figure_pixels_outside(picture, boxes), 1u);
}

}  // namespace
}  // namespace testing::road::drawn
