#pragma once
// The run list's ordering: where a new vibration run goes among the runs.

#include <cstdint>

#include "game/src/input/vibration.hpp"

namespace game::input::motors {

// Inserts a fresh run at its place by strength key and hands it the next
// run number; before the first update answers false (no run).
bool insert(vibration::Vibration& state, std::int32_t strength, std::uint32_t& number);

}  // namespace game::input::motors
