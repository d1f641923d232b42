#include "engine/core/src/log.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(log, lines_carry_their_tag_and_are_captured_whole) {
  log::Capture capture;
  log::line("loads", "{} loads not in after {}", 3, "20 s");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0], "[loads] 3 loads not in after 20 s");
  EXPECT_TRUE(capture.contains("not in"));
}

}  // namespace
}  // namespace engine
