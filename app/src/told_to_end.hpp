#pragma once
// SIGINT (Ctrl+C) and SIGTERM end the program at any moment. While the
// window's or the panel's loop runs it ends as its Quit does, keeping what
// that keeps; where nothing serves the loop (the opening, an alert waiting
// for its answer, the terminal's work) it ends at once with status 1, a
// start that is under way taking back what it made (leaving.hpp).

#include <chrono>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::told_to_end {

// The longest a quit asked by a signal may take before the program ends at once.
inline constexpr std::chrono::seconds QUIT_BOUND{10};

// Catches SIGINT and SIGTERM from here on and starts the thread "signal
// watch" that acts on them: in the loop, "[app] {signal}: the app quits as
// its Quit does" and the loop's quit, then at once should it not end within
// QUIT_BOUND or at a second signal; elsewhere at once, with one line
// "[app] {signal}: the app ends at once", followed by what was left
// (the question unanswered, what this start made taken back). Called once,
// before any other thread starts.
engine::Status watch();

}  // namespace quellmoor_vantorel::told_to_end
