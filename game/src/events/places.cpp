/*
 * Puts the player at a map entry in two stages. place_corve sets heading, x and z and resets his
 * state, but leaves y alone; put_corve_on_ground then looks up the floor at that x and z, so it
 * has to run second.
 */
#include "game/src/events/places.hpp"

#include "game/src/combat.hpp"
#include "game/src/corve.hpp"
#include "game/src/map.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/maths.hpp"
#include "game/src/physics.hpp"
#include "game/src/world.hpp"

namespace game::events::places {

void place_corve(world::World& world, StepIo&, const Point& entry) {
  auto& c = world.corve;
  // A parameter of 64 gives 1024, a quarter of the 4096 units in a turn.
  c.angles[1] = static_cast<std::int16_t>((16 * static_cast<std::int32_t>(entry.parameter_0)) & 0xFFF);
  c.x = entry.x;
  c.z = entry.z;
  if (entry.parameter_1 > 1) {
    // 0.4 forward.
    const auto& sine = world.data->tables.sine;
    // 1638 is 0.4 in Q12; the product is taken in 64 bits and shifted back.
    c.x += static_cast<std::int32_t>((static_cast<std::int64_t>(maths::sin(sine, c.angles[1])) * 1638) >> 12);
    c.z += static_cast<std::int32_t>((static_cast<std::int64_t>(maths::cos(sine, c.angles[1])) * 1638) >> 12);
  }
  world.events.current.loading_screen = entry.loading_screen;
  // 0 keeps the current paper map, while 24 is the entry's way to select map 0.
  if (entry.paper_map != 0) world.save.paper_map = entry.paper_map == 24 ? 0 : entry.paper_map;
  world.camera.start_heading = static_cast<std::uint16_t>(c.angles[1]);
  c.control_state = 0;
  c.target.present = 0;
  corve::reset_for_placement(world);
  combat::WorldSound sound(world);
  combat::weapons::stop_weapon_sounds(world, &sound);
  map::rooms::update_room(world);
}

std::optional<std::int32_t> put_corve_on_ground(world::World& world, StepIo& io) {
  const auto& place = maps::places::current(world);
  if (place.update_world_objects) place.update_world_objects(world, io);
  auto ground = physics::ground_at(world, world.corve.x, world.corve.z);
  // With no floor found, y keeps its old value and the caller gets an empty answer.
  if (ground) world.corve.y = *ground;
  return ground;
}

}  // namespace game::events::places
