#include "engine/gpu/src/looks.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/gpu/src/gpu_backend/shaders.hpp"

namespace gpu::looks {
namespace {

TEST(Ways, ConstantsUnlessEveryWay) {
  EXPECT_TRUE(Ways{7}.constants().empty());
  EXPECT_EQ(Ways{0}.constants(), (picture::Constants{{"SOFT_WAY", 0.0}, {"LAMP_WAY", 0.0}, {"BEAM_RIM", 0.0}}));
  EXPECT_EQ(Ways{5}.constants(), (picture::Constants{{"SOFT_WAY", 2.0}, {"LAMP_WAY", 0.0}, {"BEAM_RIM", 2.0}}));
  EXPECT_EQ(Ways{2}.constants(), (picture::Constants{{"SOFT_WAY", 0.0}, {"LAMP_WAY", 1.0}, {"BEAM_RIM", 0.0}}));
  EXPECT_EQ(to_string(Ways{5}), "Ways(5)");
}

TEST(LooksByte, AllSevenAlways) {
  const auto c = byte_constants(LIGHTING | GROUNDING | BEAM);
  ASSERT_EQ(c.size(), 7u);
  const std::vector<double> values = {1, 0, 1, 0, 0, 0, 1};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(c[i].second, values[i]) << c[i].first;
  for (const auto& [name, value] : byte_constants(0)) {
    EXPECT_EQ(value, 0.0) << name;
    EXPECT_TRUE(gpu_backend::shaders::constant_id(name)) << name;
  }
  for (const auto& [name, value] : Ways{0}.constants()) EXPECT_TRUE(gpu_backend::shaders::constant_id(name)) << name;
}

}  // namespace
}  // namespace gpu::looks

namespace {

TEST(Occluders, OrderedByTheTotalOrderOfFloatsKeepingTiesInPlace) {
  using gpu::looks::Occluder;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each occluder's one row names its place in the gathering.
  const std::vector<float> keys = {2.0f, -0.0f, nan, 0.0f, -inf, -nan, inf, -1.0f, 2.0f, 0.0f, -0.0f};
  std::vector<Occluder> occluders;
  for (std::size_t i = 0; i < keys.size(); ++i)
    occluders.push_back({{{static_cast<float>(i), 0.0f, 0.0f, 0.0f}}, keys[i]});
  gpu::looks::order_occluders(occluders);
  std::vector<int> order;
  for (const auto& o : occluders) order.push_back(static_cast<int>(o.first[0][0]));
  // -NaN, -inf, -1, -0 (1, 10), +0 (3, 9), 2 (0, 8), inf, NaN.
  EXPECT_EQ(order, (std::vector<int>{5, 4, 7, 1, 10, 3, 9, 0, 8, 6, 2}));
}

}  // namespace
