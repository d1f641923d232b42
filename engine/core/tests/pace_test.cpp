/*
 * Checks when the frame clock lets a step be taken, using hand-picked instants in place of real
 * time. Most tests go through steps_at, which feeds a clock a list of instants and counts the
 * steps it grants at each, so the lists of counts show the schedule. The clock carries its plan
 * between calls in next: a granted step moves it on, a refusal leaves it alone, and a clock too
 * far behind plans afresh from the instant given. Because of that state, instants must be fed in
 * order and each table row starts with a new clock.
 */
#include "engine/core/src/pace.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace engine::pace {
namespace {

using std::chrono::nanoseconds;
constexpr std::int64_t P = FrameClock::WINDOW_PERIOD.count();

// Steps taken at each instant, asking until the clock says no.
std::vector<int> steps_at(FrameClock& clock, const std::vector<std::int64_t>& instants) {
  // The clock comes in by reference, so its plan carries over from one instant to the next and the
  // caller can read next afterwards. The result has one count per instant.
  std::vector<int> steps;
  for (std::int64_t at : instants) {
    int n = 0;
    while (clock.take_due(nanoseconds{at})) {
      // A clock that never moves next past the instant would loop for ever; the cap turns that
      // into a test failure.
      if (++n == 100) {
        ADD_FAILURE() << "the clock never stops being due";
        break;
      }
    }
    steps.push_back(n);
  }
  return steps;
}

TEST(pace, the_window_clock_steps_at_its_period_and_catches_up_four) {
  const FrameClock clock = FrameClock::window();
  EXPECT_EQ(clock.period, nanoseconds{16'717'562});
  EXPECT_EQ(clock.catch_up, 4u);
  // Empty means not yet armed, which is why the first take_due is due at whatever instant it gets,
  // even a negative one.
  EXPECT_FALSE(clock.next.has_value());
}

// One row: steps needs as many entries as instants, and next_after is the planned instant left
// once all have been asked.
struct Sequence {
  const char* name;
  std::vector<std::int64_t> instants;
  std::vector<int> steps;
  std::int64_t next_after;
};

// Lateness is measured from next, not from the last call. After a step at 0, next is P, so 5 * P
// is exactly four periods late and still yields the steps planned for P to 5 * P; one nanosecond
// more drops the backlog and gives a single step.
TEST(pace, take_due_over_sequences_of_instants) {
  const std::vector<Sequence> cases = {
      {"the first call is due and arms the clock", {1000}, {1}, 1000 + P},
      {"one period later one more step", {0, P}, {1, 1}, 2 * P},
      {"just before the planned instant nothing", {0, P - 1}, {1, 0}, P},
      {"two periods late: two steps", {0, 2 * P}, {1, 2}, 3 * P},
      {"four periods late: caught up in five steps", {0, 5 * P}, {1, 5}, 6 * P},
      {"more than four periods late: one step, restarted from now",
       {0, 5 * P + 1},
       {1, 1},
       5 * P + 1 + P},
      {"a long stall: one step, restarted from now", {0, P, 1'000'000'000}, {1, 1, 1}, 1'000'000'000 + P},
      {"a clock going backwards: nothing, nothing changes", {10 * P, 3 * P, 10 * P - 1}, {1, 0, 0}, 11 * P},
      {"a negative instant still arms", {-5 * P, -4 * P}, {1, 1}, -3 * P},
  };
  for (const Sequence& c : cases) {
    FrameClock clock = FrameClock::window();
    EXPECT_EQ(steps_at(clock, c.instants), c.steps) << c.name;
    // Stops here if the clock was never armed, as the next line dereferences the optional.
    ASSERT_TRUE(clock.next.has_value()) << c.name;
    EXPECT_EQ(clock.next->count(), c.next_after) << c.name;
  }
}

struct Refreshes {
  const char* name;
  std::int64_t interval;  // between refreshes
  int least;              // steps in one refresh after the first
  int most;
};

TEST(pace, take_due_at_steady_screen_rates) {
  const std::vector<Refreshes> cases = {
      {"60 Hz: at most one step a refresh", 1'000'000'000 / 60, 0, 1},
      {"120 Hz: a step every other refresh", 1'000'000'000 / 120, 0, 1},
      {"30 Hz: one or two steps a refresh", 1'000'000'000 / 30, 1, 2},
      {"the game's own rate: one step each", P, 1, 1},
  };
  for (const Refreshes& c : cases) {
    FrameClock clock = FrameClock::window();
    std::vector<std::int64_t> instants;
    for (int j = 0; j < 1200; ++j) instants.push_back(static_cast<std::int64_t>(j + 1) * c.interval);
    const std::vector<int> steps = steps_at(clock, instants);
    int total = 0;
    for (std::size_t j = 0; j < steps.size(); ++j) {
      total += steps[j];
      // The first refresh just arms the clock, so the bounds apply from the second on.
      if (j == 0) continue;
      EXPECT_GE(steps[j], c.least) << c.name << " refresh " << j;
      EXPECT_LE(steps[j], c.most) << c.name << " refresh " << j;
    }
    // Every step whose instant is reached has been taken, no more.
    const std::int64_t span = instants.back() - instants.front();
    // Steps are planned from the previous plan, not from the refresh that took them, so lateness
    // does not add up. At 60 Hz the span is 1199 * 16666666 ns, which holds 1195 whole periods:
    // 1196 steps over 1200 refreshes.
    EXPECT_EQ(total, span / P + 1) << c.name;
  }
}

TEST(pace, at_120_hz_no_two_refreshes_in_a_row_both_step) {
  FrameClock clock = FrameClock::window();
  std::vector<std::int64_t> instants;
  for (int j = 0; j < 20; ++j) instants.push_back(static_cast<std::int64_t>(j) * 8'333'333);
  const std::vector<int> steps = steps_at(clock, instants);
  for (std::size_t j = 1; j + 1 < steps.size(); ++j) {
    // Two refresh intervals last 16666666 ns, less than one period of 16717562 ns, so two planned
    // instants can't fall in neighbouring refreshes.
    EXPECT_LE(steps[j] + steps[j + 1], 1) << "refreshes " << j << " and " << j + 1;
  }
}

TEST(pace, a_clock_without_a_period_still_stops_being_due) {
  for (std::int64_t period : {0, -5}) {
    FrameClock clock = FrameClock::with(nanoseconds{period}, 4);
    // Asking again at 100 must be refused although the period adds nothing: next has to end up
    // past the instant just served.
    EXPECT_EQ(steps_at(clock, {100, 100, 200}), (std::vector<int>{1, 0, 1})) << period;
  }
}

TEST(pace, instants_near_the_end_of_time_saturate_instead_of_wrapping) {
  FrameClock clock = FrameClock::with(nanoseconds{1'000}, 4);
  const std::int64_t end = std::numeric_limits<std::int64_t>::max();
  // Adding 1000 to end - 10 would overflow a signed 64-bit count, so next stops at end. take_due
  // is called directly because steps_at asks until refused, and next can't move beyond end.
  EXPECT_TRUE(clock.take_due(nanoseconds{end - 10}));
  EXPECT_EQ(clock.next->count(), end);
  EXPECT_TRUE(clock.take_due(nanoseconds{end}));
  EXPECT_EQ(clock.next->count(), end);
}

}  // namespace
}  // namespace engine::pace
