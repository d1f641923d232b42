#pragma once
// A stop shared with work handed to other threads: once asked, work not yet
// begun is dropped and work under way ends at its next look. Stops form a
// tree: one made under another is asked as soon as the one above is, so the
// owner of many workers (the window, for every renderer and making it
// started) asks once and each job still ends by its own stop too.

#include <atomic>
#include <memory>

namespace engine::stop {

class Stop {
 public:
  // A stop of its own, not asked.
  Stop() : state_(std::make_shared<State>()) {}
  // A stop that is also asked when `above` is (or was already).
  static Stop under(const Stop& above) {
    Stop stop;
    stop.state_->above = above.state_;
    return stop;
  }

  // Asks this stop, and with it every stop made under it.
  void ask() const {
    if (state_) state_->asked.store(true);
  }
  // Whether this stop or one above it was asked.
  bool asked() const {
    for (const State* s = state_.get(); s; s = s->above.get())
      if (s->asked.load()) return true;
    return false;
  }
  // Whether two values are the same stop.
  bool operator==(const Stop& other) const { return state_ == other.state_; }

 private:
  struct State {
    std::atomic<bool> asked{false};
    std::shared_ptr<const State> above;
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine::stop
