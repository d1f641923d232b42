#pragma once
// The frame loop: once per screen refresh it reads the controllers, takes the
// game steps that the fixed-rate frame clock says are due, hands each new
// frame description over, and asks the drawing object for the picture of the
// refresh, blended between the last two steps. On this platform nothing
// paces the loop to the screen: the engine's own clock (`platform::timer`)
// says when a refresh is due, and tests drive it with simulated times.

#include <memory>

#include "engine/platform/src/runner.hpp"

namespace platform::looping {

using runner::Instant;

// The two instants of one refresh, both since the loop's base time.
struct LinkTimes {
  Instant now;     // when the refresh's pass runs
  Instant target;  // when its picture will be shown
};

// The objects the window's opening hands the loop.
struct Parts {
  std::unique_ptr<runner::Controllers> controllers;
  std::unique_ptr<runner::Game> game;
  std::unique_ptr<runner::Draw> draw;
};

// The loop's state: the runner and the three objects it drives.
struct Looping {
  runner::Runner runner;
  std::unique_ptr<runner::Controllers> controllers;
  std::unique_ptr<runner::Game> game;
  std::unique_ptr<runner::Draw> draw;

  // The game window's loop: its frame clock steps every 16,717,562 ns and
  // catches up at most four periods.
  static Looping window(Parts parts);
  static Looping with_clock(engine::pace::FrameClock clock, Parts parts);

  // One pass for one refresh. A pass asked for while one is under way (a
  // modal panel running the event loop from inside a game step) does
  // nothing and answers false.
  bool frame(LinkTimes times);

 private:
  void pass(LinkTimes times);
  bool in_pass_ = false;
};

}  // namespace platform::looping
