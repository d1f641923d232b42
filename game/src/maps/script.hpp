#pragma once
// Not built yet: the place scripts (place machinery). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::maps::script {
// The place scripts' cutscene track.
struct Track {};
}  // namespace game::maps::script
