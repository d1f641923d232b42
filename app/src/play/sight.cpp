#include "app/src/play/sight.hpp"

#include <chrono>

namespace quellmoor_vantorel::play::sight {

game::effects::flare::Answers::Answer answer_of(const gpu::sight::Given& given) {
  using Is = gpu::sight::Given::Is;
  game::effects::flare::Answers::Answer answer;
  answer.id = static_cast<std::uint32_t>(given.key);
  answer.answer = given.is == Is::answered ? (given.seen ? 1 : 0) : 2;
  return answer;
}

std::optional<game::effects::flare::Answers::Answer> SightAnswers::now() {
  const auto given = reader_->answer_now();
  if (given.is != gpu::sight::Given::Is::answered) return std::nullopt;
  return answer_of(given);
}

game::effects::flare::Answers::Answer SightAnswers::wait() {
  const auto t0 = clock_();
  const auto given = reader_->answer();
  const auto t1 = clock_();
  waits_->add(t1 > t0 ? std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0) : std::chrono::nanoseconds{0});
  return answer_of(given);
}

}  // namespace quellmoor_vantorel::play::sight
