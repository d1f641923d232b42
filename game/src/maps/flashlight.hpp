#pragma once
// Where the player's flashlight shines from in the places' scenes: standing
// at a place in the world as the scene's light, or back on the player; and
// switched on or off.

#include <array>
#include <cstdint>

namespace game::world { struct World; }

namespace game::maps::flashlight {

// The light stands at `place` (world units), aimed by pitch and yaw, no
// longer on any bone of the player.
void stand_at(world::World& world, const std::array<std::int32_t, 3>& place, std::int16_t pitch, std::int16_t yaw,
              std::int16_t strength);

// The light back on the player at its place in play: on his bone 1, aimed
// as in play, at `strength` (4096 the ordinary light).
void on_player(world::World& world, std::int16_t strength = 4096);

// The light switched on or off as a scene does it: bit 0 of the light byte
// and the save's light toggle (bit 1 set while it is off).
void set(world::World& world, bool on);
// Bit 0 of the light byte alone, the save's toggle left as it is.
void light_only(world::World& world, bool on);
// Whether the light is on (bit 0 of the light byte), carried or not.
bool is_on(const world::World& world);

}  // namespace game::maps::flashlight
