#include "app/src/play/sight.hpp"

#include <chrono>

namespace quellmoor_vantorel::play::sight {

game::effects::flare::Answers::Answer answer_of(const gpu::sight::Given& given) {
  using Is = gpu::sight::Given::Is;
  game::effects::flare::Answers::Answer answer;
  answer.stamp = given.key;
  answer.answer = given.is == Is::answered ? (given.seen ? 1 : 0) : given.is == Is::not_yet ? 255 : 2;
  return answer;
}

game::effects::flare::Answers::Answer SightAnswers::now() { return answer_of(reader_->answer_now()); }

game::effects::flare::Answers::Answer SightAnswers::wait() {
  const auto t0 = clock_();
  const auto given = reader_->answer();
  const auto t1 = clock_();
  waits_->add(t1 > t0 ? std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0) : std::chrono::nanoseconds{0});
  // The reader's own limit ends every wait: a read-back still on its way then counts as none.
  auto answer = answer_of(given);
  if (answer.answer == 255) answer.answer = 2;
  return answer;
}

}  // namespace quellmoor_vantorel::play::sight
