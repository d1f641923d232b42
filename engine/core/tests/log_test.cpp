#include "engine/core/src/log.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace engine::log_test {
namespace {

TEST(log, lines_carry_their_tag_and_are_captured_whole) {
  log::Capture capture;
  log::line("loads", "{} loads not in after {}", 3, "20 s");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0], "[loads] 3 loads not in after 20 s");
  EXPECT_TRUE(capture.contains("not in"));
}

// A fixture's capture and a test's own inside it: the inner one takes the
// lines while it lives, the outer one before and after; each keeps its own.
TEST(log, a_capture_inside_another_takes_the_lines_until_it_ends) {
  log::Capture outer;
  log::line("a", "before");
  {
    log::Capture inner;
    log::line("b", "inside");
    EXPECT_EQ(inner.lines(), std::vector<std::string>{"[b] inside"});
    EXPECT_EQ(outer.lines(), std::vector<std::string>{"[a] before"});
  }
  log::line("c", "after");
  EXPECT_EQ(outer.lines(), (std::vector<std::string>{"[a] before", "[c] after"}));
}

// Captures that end in another order than they were made: the lines go to
// the newest one still alive.
TEST(log, captures_ended_out_of_order_leave_the_newest_taking_the_lines) {
  log::Capture kept;
  auto first = std::make_unique<log::Capture>();
  auto second = std::make_unique<log::Capture>();
  first.reset();
  log::line("x", "to the second");
  EXPECT_EQ(second->lines(), std::vector<std::string>{"[x] to the second"});
  second.reset();
  log::line("y", "to the one kept");
  EXPECT_EQ(kept.lines(), std::vector<std::string>{"[y] to the one kept"});
}

}  // namespace
}  // namespace engine::log_test
