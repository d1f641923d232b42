#include "app/src/play/sight.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace quellmoor_vantorel::play::sight {
namespace {

using gpu::sight::Given;

// A read-back that answers from a script, each wait moving a simulated clock
// on by the given time.
class Scripted final : public Reader {
 public:
  Given answer_now() const override { return now_answer; }
  Given answer() const override {
    now += waits.front();
    waits.pop_front();
    return Given{Given::Is::answered, 77, true};
  }
  SightAnswers::Clock clock() const {
    return [this] { return now; };
  }
  Given now_answer{Given::Is::not_yet};
  mutable std::deque<std::chrono::nanoseconds> waits;
  mutable std::chrono::steady_clock::time_point now{};
};

TEST(SightAnswers, NowNeverWaitsNorCounts) {
  auto reader = std::make_shared<Scripted>();
  auto spread = std::make_shared<platform::counters::Spread>();
  SightAnswers answers(reader, spread);
  EXPECT_EQ(answers.now().answer, 255);  // not ready
  reader->now_answer = Given{Given::Is::answered, 5, false};
  auto a = answers.now();
  EXPECT_EQ(a.stamp, 5u);
  EXPECT_EQ(a.answer, 0);
  EXPECT_EQ(spread->count, 0u);
}

TEST(SightAnswers, WaitsAreCounted) {
  using namespace std::chrono_literals;
  auto reader = std::make_shared<Scripted>();
  reader->waits = {1ms, 3ms, 2ms};
  auto spread = std::make_shared<platform::counters::Spread>();
  SightAnswers answers(reader, spread, reader->clock());
  for (int i = 0; i < 3; ++i) {
    auto a = answers.wait();
    EXPECT_EQ(a.stamp, 77u);
    EXPECT_EQ(a.answer, 1);
  }
  EXPECT_EQ(spread->count, 3u);
  EXPECT_EQ(spread->sum, 6ms);
  EXPECT_EQ(spread->smallest, 1ms);
  EXPECT_EQ(spread->largest, 3ms);
  EXPECT_EQ(spread->last, 2ms);
}

TEST(SightAnswers, AnswerBytes) {
  EXPECT_EQ(answer_of(Given{Given::Is::none}).answer, 2);
  EXPECT_EQ(answer_of(Given{Given::Is::not_yet}).answer, 255);
  EXPECT_EQ(answer_of(Given{Given::Is::answered, 9, true}).answer, 1);
  EXPECT_EQ(answer_of(Given{Given::Is::answered, 9, false}).answer, 0);
}

}  // namespace
}  // namespace quellmoor_vantorel::play::sight
