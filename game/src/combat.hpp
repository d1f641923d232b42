#pragma once
// Not built yet: attacks and hits (combat). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::combat {
// Attacks and hits.
struct Combat {};
}  // namespace game::combat
