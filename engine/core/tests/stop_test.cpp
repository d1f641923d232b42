#include "engine/core/src/stop.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/src/threads.hpp"

namespace engine::stop {
namespace {

// One asking reaches every stop made under it, however deep, and nothing
// above or beside it.
TEST(Stop, AskingReachesEveryStopUnderItAndNothingElse) {
  const Stop top;
  const Stop middle = Stop::under(top);
  const Stop leaf = Stop::under(middle);
  const Stop beside = Stop::under(top);
  const Stop apart;
  EXPECT_FALSE(top.asked() || middle.asked() || leaf.asked() || beside.asked() || apart.asked());
  middle.ask();
  EXPECT_TRUE(middle.asked());
  EXPECT_TRUE(leaf.asked());
  EXPECT_FALSE(top.asked());
  EXPECT_FALSE(beside.asked());
  top.ask();
  EXPECT_TRUE(beside.asked());
  EXPECT_FALSE(apart.asked());
}

// A stop made under one asked already is asked from the start; copies are
// the same stop, seen from another thread.
TEST(Stop, CopiesAreOneStopAndAStopUnderAnAskedOneStartsAsked) {
  const Stop top;
  top.ask();
  EXPECT_TRUE(Stop::under(top).asked());
  const Stop own;
  const Stop copy = own;
  EXPECT_TRUE(copy == own);
  EXPECT_FALSE(Stop() == own);
  std::thread asker = engine::threads::start("asker", [copy] { copy.ask(); });
  asker.join();
  EXPECT_TRUE(own.asked());
}

}  // namespace
}  // namespace engine::stop
