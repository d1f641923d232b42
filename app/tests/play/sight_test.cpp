#include "app/src/play/sight.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace quellmoor_vantorel::play::sight {
namespace {

using gpu::sight::Given;

// A read-back that answers from a script, each wait taking the given time
// on a busy clock (no sleeping).
class Scripted final : public Reader {
 public:
  Given answer_now() const override { return now_answer; }
  Given answer() const override {
    const auto until = std::chrono::steady_clock::now() + waits.front();
    waits.pop_front();
    while (std::chrono::steady_clock::now() < until) {
    }
    return Given{Given::Is::answered, 77, true};
  }
  Given now_answer{Given::Is::not_yet};
  mutable std::deque<std::chrono::nanoseconds> waits;
};

TEST(SightAnswers, NowNeverWaitsNorCounts) {
  auto reader = std::make_shared<Scripted>();
  auto spread = std::make_shared<platform::counters::Spread>();
  SightAnswers answers(reader, spread);
  EXPECT_FALSE(answers.now());
  reader->now_answer = Given{Given::Is::answered, 5, false};
  auto a = answers.now();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->id, 5u);
  EXPECT_EQ(a->answer, 0);
  EXPECT_EQ(spread->count, 0u);
}

TEST(SightAnswers, WaitsAreCounted) {
  using namespace std::chrono_literals;
  auto reader = std::make_shared<Scripted>();
  reader->waits = {1ms, 3ms, 2ms};
  auto spread = std::make_shared<platform::counters::Spread>();
  SightAnswers answers(reader, spread);
  for (int i = 0; i < 3; ++i) {
    auto a = answers.wait();
    EXPECT_EQ(a.id, 77u);
    EXPECT_EQ(a.answer, 1);
  }
  EXPECT_EQ(spread->count, 3u);
  EXPECT_GE(spread->sum, 6ms);
  EXPECT_GE(spread->smallest, 1ms);
  EXPECT_LT(spread->smallest, 2ms + 500us);
  EXPECT_GE(spread->largest, 3ms);
  EXPECT_GE(spread->last, 2ms);
  EXPECT_LE(spread->smallest, spread->last);
  EXPECT_LE(spread->last, spread->largest);
}

TEST(SightAnswers, AnswerBytes) {
  EXPECT_EQ(answer_of(Given{Given::Is::none}).answer, 2);
  EXPECT_EQ(answer_of(Given{Given::Is::answered, 9, true}).answer, 1);
  EXPECT_EQ(answer_of(Given{Given::Is::answered, 9, false}).answer, 0);
}

}  // namespace
}  // namespace quellmoor_vantorel::play::sight
