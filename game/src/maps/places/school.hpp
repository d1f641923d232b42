#pragma once
// What the school's places share in their event tables: the first three
// scripts every school place runs alike, and the common pickup by the place's
// own table of event points.

#include <cstdint>
#include <span>

#include "game/src/maps/pickups.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::places::school {

// One step of scripts 0 to 2: message 11 with sound 1334 at the event's
// point, the locked door, message 13 with sound 1342. False for another script.
bool ordinary_script(world::World& world, StepIo& io, std::uint32_t script);

// One step of the common pickup of the running event's point, in the place's
// table whose first entry is point `first`.
void common_pickup(world::World& world, StepIo& io, std::int32_t first, std::span<const pickups::PointPickup> table);

}  // namespace game::maps::places::school
