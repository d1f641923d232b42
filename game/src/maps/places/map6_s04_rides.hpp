#pragma once
// The park's rides: the merry-go-round with its horses and the possessed
// Vessa riding it in the fight, the big wheel and the tilting wheel, their
// sounds, and the world objects they show.

#include "game/src/maps/places/map6_s04.hpp"

namespace game::maps::places::map6_s04::rides {

// The seventeen meshes named, their indices kept in the State.
void init_world_objects(world::World& world, StepIo& io);
// One frame of the rides, the fight camera in the fight and the glow pass.
void update_world_objects(world::World& world, StepIo& io);

}  // namespace game::maps::places::map6_s04::rides
