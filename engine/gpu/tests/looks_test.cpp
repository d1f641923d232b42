#include "engine/gpu/src/looks.hpp"

#include <gtest/gtest.h>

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
