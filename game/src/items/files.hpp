#pragma once
// Not built yet: the items (map subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::items::files {
// Asks for the models of a place's items.
void read_map_item_models(world::World& world, StepIo& io, std::int32_t place);
}  // namespace game::items::files
