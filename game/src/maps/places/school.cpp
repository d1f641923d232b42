/*
 * Runs the event steps by script number and event point. ordinary_script tells the caller by its
 * answer whether the number was handled, so a place can go on to its own scripts on false.
 */
#include "game/src/maps/places/school.hpp"

#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::school {

bool ordinary_script(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, point_number(world)); return true;
    case 1: doors::locked(world, io); return true;
    case 2: events::messages::show_message_with_sound(world, io, 13, 1342, point_number(world)); return true;
    default: return false;
  }
}

// The entry is looked up again on each step from the current event point, so nothing is kept here
// between frames.
void common_pickup(world::World& world, StepIo& io, std::int32_t first, std::span<const pickups::PointPickup> table) {
  const pickups::Common p = pickups::at_point(world, point_number(world), first, table);
  events::items::take_item(world, io, p.item, p.count, p.flag, p.message);
}

}  // namespace game::maps::places::school
