/*
 * Runs lists of jobs with chosen failures at 1, 2 and 8 threads and checks that the lowest failing
 * index comes back, or the job count when none fails.
 */
#include "convert/src/spread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace convert::spread {
namespace {

TEST(spread, the_first_failure_in_job_order_is_the_answer_whatever_the_threads) {
  struct Case {
    std::size_t count;
    std::set<std::size_t> failing;
    std::size_t first;
  };
  const std::vector<Case> cases = {{0, {}, 0}, {1, {}, 1}, {50, {}, 50}, {50, {7}, 7}, {50, {40, 3, 9}, 3}, {50, {49}, 49}};
  for (unsigned threads : {1u, 2u, 8u}) {
    for (const Case& c : cases) {
      std::vector<engine::Status> statuses;
      std::atomic<std::size_t> ran{0};
      const std::size_t first = each(
          c.count, threads,
          [&](std::size_t i) -> engine::Status {
            // The count is atomic because jobs may run on several threads at once.
            ++ran;
            if (c.failing.count(i)) return engine::fail("job {}", i);
            return {};
          },
          statuses);
      EXPECT_EQ(first, c.first) << threads;
      ASSERT_EQ(statuses.size(), c.count);
      // Without a failure first equals count, which is no index into statuses.
      if (first < c.count) {
        EXPECT_EQ(statuses[first].error(), fmt::format("job {}", first));
      }
      // Every job before the first failure ran and succeeded.
      for (std::size_t i = 0; i < std::min(first, c.count); ++i) {
        EXPECT_TRUE(statuses[i]);
      }
      // One thread stops at the first failure: with job 7 of 50 failing, 8 jobs run.
      if (threads == 1) {
        EXPECT_EQ(ran.load(), std::min(c.count, first + 1));
      }
    }
  }
}

}  // namespace
}  // namespace convert::spread
