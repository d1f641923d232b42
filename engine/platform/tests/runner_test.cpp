/*
 * Checks the runner's bookkeeping without a window or a running loop: the tests set step times by
 * hand, feed in callback times and compare the results exactly.
 */
#include "engine/platform/src/runner.hpp"

#include <gtest/gtest.h>

namespace platform::runner {
namespace {

using namespace std::chrono_literals;
using engine::pace::FrameClock;

TEST(Blend, FollowsTheLastTwoSteps) {
  auto r = Runner::with_clock(FrameClock::window());
  EXPECT_EQ(r.blend_at(Instant{5ms}), 1.0f) << "no step";
  r.last_step = Instant{10ms};
  // Without two steps at different times there is no interval to measure against, so the blend is
  // 1, the newest step alone.
  EXPECT_EQ(r.blend_at(Instant{15ms}), 1.0f) << "one step";
  r.previous_step = Instant{10ms};
  EXPECT_EQ(r.blend_at(Instant{15ms}), 1.0f) << "two steps at one instant";
  r.previous_step = Instant{0ms};
  // The steps are at 0 and 10 ms, so the blend is the time since the last step over their 10 ms
  // gap: at 15 ms it is 5 / 10 = 0.5. It is held between 0 and 1.
  struct Case {
    Instant at;
    float blend;
  } cases[] = {
      {Instant{5ms}, 0.0f}, {Instant{10ms}, 0.0f}, {Instant{15ms}, 0.5f}, {Instant{20ms}, 1.0f}, {Instant{90ms}, 1.0f}};
  for (auto [at, blend] : cases) EXPECT_FLOAT_EQ(r.blend_at(at), blend) << at.count();
}

TEST(HostClock, SaturatesInsteadOfWrapping) {
  HostClock host{UINT32_MAX - 1};
  // The first call reaches the largest value and the next two leave it there.
  host.add_one();
  host.add_one();
  host.add_one();
  EXPECT_EQ(host.elapsed, UINT32_MAX);
}

TEST(Counters, SpreadAndLead) {
  counters::Counters c;
  c.callback(Instant{10ms}, Instant{14ms});
  c.callback(Instant{20ms}, Instant{18ms});  // target before now: no lead
  c.callback(Instant{30ms}, Instant{32ms});
  EXPECT_EQ(c.callbacks, 3u);
  EXPECT_EQ(c.last_target, Instant{32ms});
  EXPECT_EQ(c.lead.count, 3u);
  // The leads are 4, 0 and 2 ms; the late target counts as 0, not as -2.
  EXPECT_EQ(c.lead.sum, 6ms);
  EXPECT_EQ(c.lead.smallest, 0ms);
  EXPECT_EQ(c.lead.largest, 4ms);
  EXPECT_EQ(c.lead.last, 2ms);
}

TEST(NoControllers, GivesNoReading) {
  NoControllers none;
  std::vector<PadInput> readings;
  none.key(0, 4);
  none.front(true);
  none.read(readings);
  EXPECT_TRUE(readings.empty());
}

TEST(Runner, StartsEmpty) {
  auto clock = FrameClock::with(std::chrono::nanoseconds{1000}, 2);
  auto r = Runner::with_clock(clock);
  EXPECT_EQ(r.clock, clock);
  EXPECT_EQ(r.counters, counters::Counters{});
  EXPECT_EQ(r.host.elapsed, 0u);
  EXPECT_FALSE(r.previous_step || r.last_step || r.waiting_step);
  EXPECT_EQ(r.spare, engine::scene::Frame{});
}

}  // namespace
}  // namespace platform::runner
