#include "game/src/maps/doors.hpp"

#include "game/src/events/messages.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/world.hpp"

namespace game::maps::doors {

Locked locked_of(const world::World& world) {
  Locked out;
  const std::string& map = world.map.name;
  if (map == "map3_s02") out.message = 16;
  // An event started without a place has no place number.
  const bool placed = world.events.running != 2;
  if (!placed) return out;
  const std::int32_t number = world.events.point;
  if ((map == "map1_s02" && number == 27) || (map == "map2_s00" && (number == 57 || number == 58))) out.sound = 1349;
  out.at = event_place(world);
  return out;
}

std::int32_t locked(world::World& world, StepIo& io) {
  const Locked l = locked_of(world);
  // The message service plays its sound by place number, centred.
  const std::int32_t number = world.events.running != 2 ? world.events.point : 0;
  return events::messages::show_message_with_sound(world, io, l.message, l.sound, number);
}

}  // namespace game::maps::doors
