#include "engine/platform/src/looping.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/src/timer.hpp"

namespace platform::looping {
namespace {

using namespace std::chrono_literals;
using engine::pace::FrameClock;
using runner::DrawArgs;
using runner::PadInput;
using runner::StepArgs;

constexpr std::chrono::nanoseconds PERIOD = FrameClock::WINDOW_PERIOD;

struct Seen {
  std::vector<std::string> calls;
  struct Drawn {
    Instant at;
    float blend;
    bool stepped;
    std::uint64_t current;  // the step number of the current frame
  };
  std::vector<Drawn> draws;
  std::uint64_t steps = 0;
  std::vector<std::uint32_t> elapsed;  // the host's count at each step
  std::deque<bool> step_answers;       // default false: a frame to hand over
  std::deque<bool> ready_for;          // default true
  bool ready = true;
  std::function<void(engine::scene::Frame&)> fill;
  std::function<void()> inside_step;
};

class FakeGame final : public runner::Game {
 public:
  explicit FakeGame(Seen& seen) : seen_(seen) {}
  bool step(StepArgs args) override {
    seen_.steps += 1;
    seen_.calls.push_back("step");
    seen_.elapsed.push_back(args.host.elapsed);
    args.host.elapsed = 0;
    args.frame.step = seen_.steps;
    if (seen_.fill) seen_.fill(args.frame);
    if (seen_.inside_step) seen_.inside_step();
    if (seen_.step_answers.empty()) return false;
    bool answer = seen_.step_answers.front();
    seen_.step_answers.pop_front();
    return answer;
  }
  bool ready() override { return seen_.ready; }

 private:
  Seen& seen_;
};

class FakeDraw final : public runner::Draw {
 public:
  explicit FakeDraw(Seen& seen) : seen_(seen) {}
  void draw(const DrawArgs& args) override {
    seen_.calls.push_back("draw");
    seen_.draws.push_back({args.at, args.blend, args.stepped, args.frames.current.step});
  }
  void handed_over(const engine::scene::Frame& current) override {
    seen_.calls.push_back("handed " + std::to_string(current.step));
  }
  bool ready_for(const runner::Runner&) override {
    if (seen_.ready_for.empty()) return true;
    bool answer = seen_.ready_for.front();
    seen_.ready_for.pop_front();
    return answer;
  }

 private:
  Seen& seen_;
};

class FakeControllers final : public runner::Controllers {
 public:
  explicit FakeControllers(Seen& seen) : seen_(seen) {}
  void read(std::vector<PadInput>& readings) override {
    seen_.calls.push_back("read");
    readings.push_back(PadInput{0x4000});
  }
  void key(std::uint8_t, std::uint32_t) override {}
  void front(bool) override {}

 private:
  Seen& seen_;
};

Looping make(Seen& seen) {
  return Looping::window(Parts{std::make_unique<FakeControllers>(seen), std::make_unique<FakeGame>(seen),
                               std::make_unique<FakeDraw>(seen)});
}

// Refresh j of a screen at `refresh`: now j·T, target (j+1)·T.
LinkTimes refresh_times(std::int64_t j, std::chrono::nanoseconds refresh) {
  return LinkTimes{Instant{refresh * j}, Instant{refresh * (j + 1)}};
}

TEST(Looping, FirstPassTakesOneStepAndDrawsItWhole) {
  Seen seen;
  auto looping = make(seen);
  EXPECT_TRUE(looping.frame({Instant{0}, Instant{1ms}}));
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"read", "step", "handed 1", "draw"}));
  ASSERT_EQ(seen.draws.size(), 1u);
  EXPECT_EQ(seen.draws[0].blend, 1.0f);
  EXPECT_TRUE(seen.draws[0].stepped);
  EXPECT_EQ(seen.elapsed, (std::vector<std::uint32_t>{1}));
  const auto& c = looping.runner.counters;
  EXPECT_EQ(c.callbacks, 1u);
  EXPECT_EQ(c.steps, 1u);
  EXPECT_EQ(c.hand_overs, 1u);
  EXPECT_EQ(c.window_start, Instant{1ms});
  EXPECT_EQ(c.steps_at_start, 1u);
  EXPECT_EQ(looping.runner.readings.size(), 1u) << "readings refilled, not appended";
}

// The screen rates: steps taken over two simulated seconds, steps per
// refresh, and the blend of refreshes that take no step.
TEST(Looping, ScreenRates) {
  struct Case {
    std::int64_t hz;
    std::uint64_t multi;  // refreshes with two steps or more
  } cases[] = {{60, 0}, {120, 0}, {30, 58}, {240, 0}};
  for (auto [hz, multi] : cases) {
    Seen seen;
    auto looping = make(seen);
    const auto refresh = std::chrono::nanoseconds(1'000'000'000 / hz);
    const std::int64_t refreshes = 2 * hz;
    for (std::int64_t j = 0; j < refreshes; ++j) looping.frame(refresh_times(j, refresh));
    const auto& c = looping.runner.counters;
    const auto end = refresh * refreshes;
    // One step at the first target, then one per period up to the last.
    const std::uint64_t due = static_cast<std::uint64_t>((end - refresh) / PERIOD) + 1;
    EXPECT_EQ(c.steps, due) << hz;
    EXPECT_EQ(c.hand_overs, due) << hz;
    EXPECT_EQ(c.callbacks, static_cast<std::uint64_t>(refreshes)) << hz;
    EXPECT_EQ(c.multi_step_refreshes, multi) << hz;
    EXPECT_EQ(c.extra_steps, multi) << hz;
    EXPECT_EQ(c.clock_jumps, 0u) << hz;
    EXPECT_LE(c.most_steps, hz == 30 ? 2u : 1u) << hz;
    for (std::uint32_t e : seen.elapsed) EXPECT_EQ(e, 1u);
    if (hz == 120) {
      // Every other pass steps; a pass between steps draws the same pair
      // half a step further on (the first due instant falls just after the
      // third target, so the alternation starts there).
      for (std::size_t i = 3; i < seen.draws.size(); ++i) {
        EXPECT_NE(seen.draws[i].stepped, seen.draws[i - 1].stepped) << i;
        if (seen.draws[i].stepped) continue;
        const double half = static_cast<double>(refresh.count()) / static_cast<double>(PERIOD.count());
        EXPECT_NEAR(seen.draws[i].blend, std::min(1.0, seen.draws[i - 1].blend + half), 1e-4) << i;
      }
    }
    for (std::size_t i = 2; i < seen.draws.size(); ++i) {
      EXPECT_GE(seen.draws[i].blend, 0.0f);
      EXPECT_LE(seen.draws[i].blend, 1.0f);
    }
  }
}

TEST(Looping, StallRestartsTheClockAndKeepsTheBlend) {
  Seen seen;
  auto looping = make(seen);
  const auto refresh = std::chrono::nanoseconds(1'000'000'000 / 120);
  std::int64_t j = 0;
  for (; j < 9; ++j) looping.frame(refresh_times(j, refresh));
  const float before = seen.draws.back().blend;
  const auto steps_before = looping.runner.counters.steps;
  // The next refresh comes ten periods late.
  const Instant late = Instant{refresh * j} + PERIOD * 10;
  looping.frame({late, late + (Instant{refresh * (j + 1)} - Instant{refresh * j})});
  const auto& c = looping.runner.counters;
  EXPECT_EQ(c.steps - steps_before, 1u);
  EXPECT_EQ(c.clock_jumps, 1u);
  EXPECT_GT(c.skipped, PERIOD * 5);
  // The step instants moved with the clock: the new pair starts from the
  // frame that was on show, instead of a burst of old steps.
  EXPECT_GT(before, 0.9f);
  EXPECT_EQ(seen.draws.back().blend, 0.0f);
  EXPECT_EQ(*looping.runner.last_step - *looping.runner.previous_step, PERIOD);
  EXPECT_EQ(*looping.runner.last_step, late + (Instant{refresh * (j + 1)} - Instant{refresh * j}));
}

TEST(Looping, StepWithNothingToHandOverGoesOnStepping) {
  Seen seen;
  auto looping = make(seen);
  looping.frame({Instant{0}, Instant{0}});
  seen.calls.clear();
  seen.step_answers = {true};
  // Three periods later: three steps due; the first hands nothing over.
  looping.frame({PERIOD * 3, PERIOD * 3});
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"read", "step", "step", "handed 3", "step", "handed 4", "draw"}));
  EXPECT_EQ(looping.runner.counters.hand_overs, 3u);
  EXPECT_EQ(looping.runner.counters.steps, 4u);
  EXPECT_EQ(looping.runner.counters.most_steps, 3u);
}

TEST(Looping, DrawingNotReadyKeepsTheFrameWaiting) {
  Seen seen;
  auto looping = make(seen);
  seen.ready_for = {false};
  looping.frame({Instant{0}, Instant{0}});
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"read", "step", "draw"}));
  EXPECT_EQ(looping.runner.waiting_step, Instant{0});
  EXPECT_FALSE(seen.draws[0].stepped);

  // Still not ready: no step is taken, nothing counted.
  seen.calls.clear();
  seen.ready_for = {false};
  looping.frame({PERIOD, PERIOD});
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"read", "draw"}));
  EXPECT_EQ(looping.runner.counters.steps, 1u);

  // Ready: the waiting frame goes first, then the steps due since.
  seen.calls.clear();
  looping.frame({PERIOD * 2, PERIOD * 2});
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"read", "handed 1", "step", "handed 2", "step", "handed 3", "draw"}));
  EXPECT_FALSE(looping.runner.waiting_step);
  EXPECT_EQ(looping.runner.last_step, PERIOD * 2);
  EXPECT_EQ(looping.runner.previous_step, PERIOD);
  EXPECT_EQ(looping.runner.counters.hand_overs, 3u);
}

TEST(Looping, OneStepMarksEndTheRefreshesStepping) {
  struct Case {
    std::optional<engine::scene::OneStepFlag> flag;
    std::optional<engine::scene::OneStepRecord> record;
    bool stops;
  } cases[] = {
      {engine::scene::OneStepFlag{false}, std::nullopt, true},
      {engine::scene::OneStepFlag{true}, std::nullopt, false},
      {std::nullopt, engine::scene::OneStepRecord{true}, true},
      {std::nullopt, engine::scene::OneStepRecord{false}, false},
      {std::nullopt, std::nullopt, false},
  };
  for (const auto& k : cases) {
    Seen seen;
    auto looping = make(seen);
    looping.frame({Instant{0}, Instant{0}});
    seen.fill = [&](engine::scene::Frame& f) {
      if (f.step == 2) {
        f.one_step_flag = k.flag;
        f.one_step_record = k.record;
      }
    };
    looping.frame({PERIOD * 3, PERIOD * 3});
    EXPECT_EQ(looping.runner.counters.steps, k.stops ? 2u : 4u);
    // The next pass goes on with the steps still due.
    looping.frame({PERIOD * 3, PERIOD * 3});
    EXPECT_EQ(looping.runner.counters.steps, 4u);
  }
}

TEST(Looping, GameNotReadyTakesNoStep) {
  Seen seen;
  auto looping = make(seen);
  seen.ready = false;
  looping.frame({Instant{0}, Instant{0}});
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"read", "draw"}));
  EXPECT_EQ(looping.runner.host.elapsed, 0u);
}

TEST(Looping, PassFromInsideAStepIsSkipped) {
  Seen seen;
  auto looping = make(seen);
  bool inner = true;
  seen.inside_step = [&] { inner = looping.frame({Instant{0}, Instant{0}}); };
  EXPECT_TRUE(looping.frame({Instant{0}, Instant{0}}));
  EXPECT_FALSE(inner);
  EXPECT_EQ(looping.runner.counters.callbacks, 1u);
  seen.inside_step = nullptr;
  EXPECT_TRUE(looping.frame({PERIOD, PERIOD})) << "the borrow is given back";
}

TEST(Beat, GridSkipsMissedBeats) {
  auto beat = timer::Beat::at_rate(100.0);
  EXPECT_EQ(beat.period, 10ms);
  auto first = beat.due(Instant{3ms});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->now, Instant{3ms});
  EXPECT_EQ(first->target, Instant{13ms});
  EXPECT_FALSE(beat.due(Instant{12ms}));
  auto late = beat.due(Instant{47ms});
  ASSERT_TRUE(late);
  EXPECT_EQ(late->target, Instant{53ms});
  for (auto rate : {std::optional<double>{}, std::optional<double>{0.5}, std::optional<double>{1.0 / 0.0}})
    EXPECT_EQ(timer::Beat::at_rate(rate).period, std::chrono::nanoseconds(16'666'667));
}

// A rate past a billion beats a second rounds to no period at all; the beat
// still moves on by at least a nanosecond instead of dividing by nothing.
TEST(Beat, RatesTooHighForTheClockBeatEveryNanosecond) {
  for (double rate : {3e9, 1e300}) {
    auto beat = timer::Beat::at_rate(rate);
    EXPECT_EQ(beat.period, 1ns) << rate;
    ASSERT_TRUE(beat.due(Instant{5ns}));
    auto late = beat.due(Instant{9ns});
    ASSERT_TRUE(late);
    EXPECT_EQ(late->target, Instant{10ns});
  }
  timer::Beat unset;  // made without a rate
  ASSERT_TRUE(unset.due(Instant{5ns}));
  auto next = unset.due(Instant{7ns});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->target, Instant{8ns});
}

TEST(Beat, DrivesTheLoopFromAnInjectedClock) {
  Seen seen;
  auto looping = make(seen);
  timer::SimulatedClock clock;
  auto beat = timer::Beat::at_rate(60.0);
  int passes = 0;
  for (int ms = 0; ms <= 1000; ++ms) {
    clock.at = Instant{std::chrono::milliseconds(ms)};
    if (beat.tick(clock, looping)) passes += 1;
  }
  // Beats at 0, 16.67 … 983.3 ms; the one after lies past 1000 ms.
  EXPECT_EQ(passes, 60);
  EXPECT_EQ(looping.runner.counters.callbacks, 60u);
  EXPECT_EQ(looping.runner.counters.steps, 59u);
}

}  // namespace
}  // namespace platform::looping
