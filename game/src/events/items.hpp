#pragma once
// Taking an item lying in the world: the player is frozen, the item's model
// is loaded and shown turning in front of the camera, its message asks, and
// a yes adds it to the inventory.

#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::events::items {

// One step, by the services step: `item` and `count` to add, `flag` the
// story flag that marks it taken, `message` the map message that asks.
void take_item(world::World& world, StepIo& io, std::int32_t item, std::int32_t count, std::int32_t flag,
               std::int32_t message);

}  // namespace game::events::items
