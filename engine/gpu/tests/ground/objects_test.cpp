#include "engine/gpu/src/ground/objects.hpp"

#include <gtest/gtest.h>

namespace gpu::ground::objects {
namespace {

using Texels = std::vector<std::array<std::uint8_t, 2>>;

TEST(SeenSpread, FillsFromSeenNeighboursPassByPass) {
  // A row of four: open 10 and 21, then two closed.
  Texels t{{10, 100}, {21, 200}, {0, 0}, {0, 0}};
  seen_spread(t, {false, false, true, true}, 4);
  EXPECT_EQ(t, (Texels{{10, 100}, {21, 200}, {21, 200}, {21, 200}}));
  // 3 x 2: the closed middle of the top row takes the mean of five, rounded.
  t = {{1, 1}, {0, 0}, {2, 2}, {2, 2}, {2, 2}, {2, 2}};
  seen_spread(t, {false, true, false, false, false, false}, 3);
  EXPECT_EQ(t[1], (std::array<std::uint8_t, 2>{2, 2}));  // (9 + 2) / 5
  // All closed, or none: nothing changes.
  t = {{5, 5}, {7, 7}};
  seen_spread(t, {true, true}, 2);
  EXPECT_EQ(t, (Texels{{5, 5}, {7, 7}}));
}

}  // namespace
}  // namespace gpu::ground::objects
