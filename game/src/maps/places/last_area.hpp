#pragma once
// What the scenes of the last area's places share: the weapon put away for a
// scene and given back, the first character taken out, the camera given back
// with the default view, a walk's first point, timed waits and the end of a
// scene.

#include <array>
#include <cstdint>
#include <vector>

namespace game::world { struct World; }
namespace game::events { struct WalkPoint; }

namespace game::maps::places::last_area {

using Point = std::array<std::int32_t, 3>;

// The held weapon is put aside (its hand model hidden) and the player's
// meshes show the scene set 17.
void put_weapon_away(world::World& world);
// Slot 0 is taken out when the character list holds one.
void remove_first(world::World& world);

// The first point of a walk list (one made when it is empty).
void walk_to(std::vector<events::WalkPoint>& list, const Point& at);

// The event timer counts the step's timer time; true once it passes `n`.
bool timer_passes(world::World& world, std::int32_t n);

// Sound n played at a place at the scenes' volume.
void sound_at(world::World& world, std::uint32_t n, const Point& at);

// The scene ends: the player given back (with `pose`, standing in the held
// pose), play goes on, the event step and its words cleared.
void end_scene(world::World& world, bool pose);

}  // namespace game::maps::places::last_area
