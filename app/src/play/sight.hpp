#pragma once
// The flare's sight answers over the renderer's read-back: whether the point
// of a light can be seen, answered at once when the card has it, or waited
// for with the time each wait took counted.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/gpu/src/sight.hpp"
#include "engine/platform/src/counters.hpp"
#include "game/src/effects/flare.hpp"

namespace quellmoor_vantorel::play::sight {

// The read-back side: the renderer's sight, or a test's.
class Reader {
 public:
  virtual ~Reader() = default;
  // The answer when the card has read it back, else not yet; never waits.
  virtual gpu::sight::Given answer_now() const = 0;
  // Waits with the reader's own limit for the answer.
  virtual gpu::sight::Given answer() const = 0;
};

// The renderer's sight as a reader; the handle shares its state with the
// renderer's, so the answers may outlive the renderer.
class OfSight final : public Reader {
 public:
  explicit OfSight(gpu::sight::Sight sight) : sight_(std::move(sight)) {}
  gpu::sight::Given answer_now() const override { return sight_.answer_now(); }
  gpu::sight::Given answer() const override { return sight_.answer(); }

 private:
  gpu::sight::Sight sight_;
};

// The game's answers as the flare reads them: the read-back's key as the
// stamp, 1 seen, 0 not seen, 255 while a read-back is on its way, 2 none.
game::effects::flare::Answers::Answer answer_of(const gpu::sight::Given& given);

class SightAnswers final : public game::effects::flare::Answers {
 public:
  // The clock that times each wait; tests give their own.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  SightAnswers(std::shared_ptr<const Reader> reader, std::shared_ptr<platform::counters::Spread> waits,
               Clock clock = [] { return std::chrono::steady_clock::now(); })
      : reader_(std::move(reader)), waits_(std::move(waits)), clock_(std::move(clock)) {}
  Answer now() override;
  Answer wait() override;

 private:
  std::shared_ptr<const Reader> reader_;
  std::shared_ptr<platform::counters::Spread> waits_;
  Clock clock_;
};

}  // namespace quellmoor_vantorel::play::sight
