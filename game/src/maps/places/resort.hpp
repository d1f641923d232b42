#pragma once
// What the sewer and resort places share: the six common pickup meshes they
// all name on entry, a scene's track time run on, and following the World's scene track with the player,
// the resort's two other figures, the camera and the light.

#include <array>
#include <cstdint>

namespace game::world { struct World; }

namespace game::maps::places::resort {

// Appends "AIDKIT_N", "DRINK_NE", "AMPULE_N", "BULLET_N", "SHELL_NE" and
// "SHOT_NEA" to the world-object list and answers their handles in that order.
std::array<std::uint64_t, 6> name_common(world::World& world);

// The World's track at `time`: the player at "HERO", character slot 0 at
// "DRO" and, with `second`, slot 1 at "CLD4" (a slot that does not exist is
// left alone; a name the track lacks places at the origin), then the camera
// and the scene light along it. Nothing without a track.
void follow_world_track(world::World& world, std::int32_t time, bool second);

// A scene's track time run on: below `from` it jumps there, else it grows
// by `rate` keyframes a second of `delta`; true once it has passed `to`,
// where it is then held.
bool run_track(std::int32_t& time, std::int32_t from, std::int32_t to, std::int32_t rate, std::int32_t delta);

}  // namespace game::maps::places::resort
