/*
 * Pins the recolouring of an item's picture, the shape of the case built around the part of a
 * design below its pocket level, and the picture that case is drawn with. body_bounds and
 * case_shape take the same points and level, and both come back empty when nothing lies below it.
 * The resulting shape goes into case_picture, whose texture places decide the layer. Expected
 * corners are exact, so they also fix the order of faces and corners.
 */
#include "game/src/chars/on_corve/kit.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/loads.hpp"
#include "testing/src/temp_folder.hpp"

namespace game::chars::on_corve::kit_test {
namespace {

using design::Pixel;
using design::Rgb;
using kit::Pt;

TEST(ItemPicture, GreysKeepTheirColourAndAlphasBecomeAllOrNothing) {
  // The second pixel is slightly tinted: (200 - 180) / 200 = 0.1, under the 0.15 limit. Alphas 1
  // and 7 become 255, and 0 stays 0.
  const std::vector<Pixel> grey = {{10, 10, 10, 1}, {200, 190, 180, 255}, {90, 90, 90, 0}, {255, 255, 255, 7}};
  const auto out = item_pixels(grey, Rgb::of(255, 0, 0));
  const std::vector<Pixel> want = {{10, 10, 10, 255}, {200, 190, 180, 255}, {90, 90, 90, 0}, {255, 255, 255, 255}};
  EXPECT_EQ(out, want) << "saturation 0.15 and below takes no colour";
  EXPECT_EQ(item_pixels(grey, Rgb{}), want);
}

TEST(ItemPicture, OfTwoEqualBinsTheLaterHueWins) {
  // Red and green have one opaque pixel apiece, so the tie goes to green at 120 degrees. Green
  // then takes the new colour, and red is too far from it to change.
  const std::vector<Pixel> p = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 0}};
  const auto out = item_pixels(p, Rgb::of(0, 0, 255));
  EXPECT_EQ(out[0], (Pixel{255, 0, 0, 255})) << "120 degrees from the green: kept";
  EXPECT_EQ(out[1], (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(out[2], (Pixel{0, 255, 0, 0})) << "alpha 0 never changes";
}

TEST(ItemPicture, FortyFiveDegreesFromTheMeanTakesHalf) {
  // The three reds set the main hue at 0. The last pixel's hue is 60 * (204 - 51) / (255 - 51) =
  // 45 degrees, so it goes halfway to black, with fractions cut: 127, 102, 25.
  const std::vector<Pixel> p = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 204, 51, 255}};
  const auto out = item_pixels(p, Rgb::of(0, 0, 0));
  EXPECT_EQ(out[0], (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(out[3], (Pixel{127, 102, 25, 255}));
}

TEST(Kit, BoundsCountOnlyPointsBelowThePocket) {
  // Strictly below: the point at level 0 is left out, or the smallest z would be 0 instead of 1.
  // With the level at -4 the lowest point is on it, so nothing remains.
  const std::vector<Pt> points = {{0, 0, 0}, {2, -4, 1}, {-1, -1, 3}, {9, 5, 9}};
  const auto b = kit::body_bounds(points, 0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->min, (Pt{-1, -4, 1}));
  EXPECT_EQ(b->max, (Pt{2, -1, 3}));
  EXPECT_FALSE(kit::body_bounds(points, -4));
  EXPECT_TRUE(kit::case_shape(points, -4).empty());
}

TEST(Kit, TheCaseIsFiveFacesWithPlacesPulledIn) {
  // Just the first point is below the pocket, so the margins show directly: 0.25 on either side in
  // x and in front, 0.3 underneath, none at the back (z 1), with the top at the pocket level.
  const auto shape = kit::case_shape({{2, -4, 1}, {0, 0, 0}}, 0);
  // Five faces of two triangles, three corners to a triangle.
  ASSERT_EQ(shape.size(), 30u);
  // The front's first triangle: c0, c1, c2.
  EXPECT_EQ(shape[0], (MeshVertex{61.5f, 1765.5f, 1.75f, -4.3f, 1.25f, 0, 0, 1}));
  // Texture places are in texels and sit half a texel inside the rectangle's edge, so 1765.5 and
  // not 1766.
  EXPECT_EQ(shape[1], (MeshVertex{69.5f, 1765.5f, 2.25f, -4.3f, 1.25f, 0, 0, 1}));
  EXPECT_EQ(shape[2], (MeshVertex{69.5f, 1752.5f, 2.25f, 0, 1.25f, 0, 0, 1}));
  EXPECT_EQ(shape[5], (MeshVertex{61.5f, 1752.5f, 1.75f, 0, 1.25f, 0, 0, 1}));
  // The right side from the side rectangle, its last corner (X1, Yt, Z1).
  EXPECT_EQ(shape[6], (MeshVertex{72.5f, 1763.5f, 2.25f, -4.3f, 1.25f, 1, 0, 0}));
  EXPECT_EQ(shape[11], (MeshVertex{72.5f, 1757.5f, 2.25f, 0, 1.25f, 1, 0, 0}));
  // The top, then the bottom with its normal down.
  EXPECT_EQ(shape[18].u, 58.5f);
  EXPECT_EQ(shape[18].ny, 1.0f);
  EXPECT_EQ(shape[24], (MeshVertex{72.5f, 1763.5f, 1.75f, -4.3f, 1, 0, -1, 0}));
  for (const auto& v : shape) EXPECT_NE(v.nz, -1.0f) << "no face lies against the body";
}

TEST(Kit, TheCasePictureRecoloursOnlyItsRectanglesDarkTexels) {
  engine::assets::Picture body;
  body.width = 80;
  // Just tall enough for the lowest texel used below, in row 1769.
  body.height = 1770;
  body.layers = 1;
  body.texels.assign(std::size_t{80} * 1770 * 4, 0);
  const auto put = [&](int x, int y, Pixel p) {
    std::copy(p.begin(), p.end(), body.texels.begin() + (x + 80 * y) * 4);
  };
  put(61, 1752, {100, 100, 100, 200});  // front, taking part
  put(62, 1752, {250, 120, 60, 255});   // front, reddish and bright: kept
  put(72, 1757, {0, 50, 60, 9});        // side
  put(58, 1769, {1, 2, 3, 0});          // top, alpha 0: kept
  put(10, 10, {100, 100, 100, 255});    // outside every rectangle
  // Black shows which texels take part, and that those keep their alphas of 200 and 9.
  const auto black = case_texels(body, Rgb::of(0, 0, 0));
  const auto at = [&](const engine::assets::Picture& p, int x, int y) {
    const auto i = static_cast<std::size_t>((x + 80 * y) * 4);
    return Pixel{p.texels[i], p.texels[i + 1], p.texels[i + 2], p.texels[i + 3]};
  };
  EXPECT_EQ(at(black, 61, 1752), (Pixel{0, 0, 0, 200}));
  EXPECT_EQ(at(black, 62, 1752), (Pixel{250, 120, 60, 255}));
  EXPECT_EQ(at(black, 72, 1757), (Pixel{0, 0, 0, 9}));
  EXPECT_EQ(at(black, 58, 1769), (Pixel{1, 2, 3, 0}));
  EXPECT_EQ(at(black, 10, 10), (Pixel{100, 100, 100, 255}));
  // One texel alone in its rectangle: its own brightness is the mean, so it takes the colour itself.
  const auto green = case_texels(body, Rgb::of(0, 200, 0));
  EXPECT_EQ(at(green, 72, 1757), (Pixel{0, 200, 0, 9}));

  ::testing::temp_folder::Folder root{"qm-kit"};
  engine::loads::Loads loads(root.path(), 0);
  const auto shape = kit::case_shape({{0, -2, 0}}, 0);
  EXPECT_EQ(case_picture(loads, Rgb{}, "pictures3d/body", body, shape),
            (CasePicture{"pictures3d/body", 0, 1770.0f}));
  // The colour is part of the made picture's name. Without a colour, as above, the body's own
  // picture is used and nothing is made.
  EXPECT_EQ(case_picture(loads, Rgb::of(1, 2, 255), "pictures3d/body", body, shape),
            (CasePicture{"pictures3d/made-on-corve-case-0102ff", 0, 1770.0f}));
  body.height = 885;  // two layers: the case's places lie in the second
  EXPECT_EQ(case_picture(loads, Rgb{}, "pictures3d/body", body, shape).layer, 1);
  // With no shape there are no places to derive a layer from, so it is 0.
  EXPECT_EQ(case_picture(loads, Rgb{}, "pictures3d/body", body, {}).layer, 0);
}

}  // namespace
}  // namespace game::chars::on_corve::kit_test
