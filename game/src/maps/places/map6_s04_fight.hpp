#pragma once
// The fight with the possessed Vessa round the merry-go-round: the camera
// circling its centre, the player's fight animations and the two placed on
// the park's track.

#include <cstdint>

#include "game/src/maps/places/map6_s04.hpp"

namespace game::maps::places::map6_s04::fight {

// The fight's camera: `cut` 1 places it at once, 0 eases it.
void fight_camera(world::World& world, std::int32_t cut);
// The park's fight animations into the player's rows and special list.
void add_fight_animations(world::World& world);
// The player and the first character at the track's time.
void corve_and_vessa_on_track(world::World& world);

}  // namespace game::maps::places::map6_s04::fight
