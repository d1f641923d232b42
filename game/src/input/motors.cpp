#include "game/src/input/motors.hpp"

namespace game::input::motors {

bool insert(vibration::Vibration& state, std::int32_t strength, std::uint32_t& number) {
  if (!state.initialised) return false;
  vibration::Run run;
  run.key = strength;
  run.number = number = state.counter++;
  auto& runs = state.runs;
  std::size_t at = runs.size();
  if (!runs.empty()) {
    // Against the exact average of the first and last keys (75.5, not 75):
    // twice the key against their sum, in 64 bits so it cannot overflow.
    const std::int64_t sum = static_cast<std::int64_t>(runs.front().key) + runs.back().key;
    if (2 * static_cast<std::int64_t>(strength) >= sum) {
      for (std::size_t i = 0; i < runs.size(); ++i) {
        if (strength >= runs[i].key) {
          at = i;
          break;
        }
      }
    }
  }
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), run);
  return true;
}

}  // namespace game::input::motors
