#pragma once
// The process-wide count of skip checks: every skippable scene (a movie, the
// credits, a scripted scene) raises it by one each time it looks at its skip
// input, so that the window's skip hold can tell a scene is listening.

#include <cstdint>

namespace game::screens::skip_counter {

// One more look at the skip input.
void raise();

// The count so far.
std::uint64_t value();

}  // namespace game::screens::skip_counter
