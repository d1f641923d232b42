#pragma once
// Not built yet: the places' music routines (place machinery). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::music {

// A place's music routine, given the World and an argument.
using Routine = void (*)(world::World&, std::int32_t);
// The place's music routine by map name, if it has one.
Routine of(std::string_view map_name);

}  // namespace game::maps::music
