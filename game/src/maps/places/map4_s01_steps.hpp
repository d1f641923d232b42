#pragma once
// The pieces the antique shop's scenes share between their files: the
// player's control state, the weapon put away, the free-standing light, the
// track's stretches and the vision's entry points.

#include <array>
#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::places::map4_s01 {

using Point = std::array<std::int32_t, 3>;

inline constexpr std::int32_t VESSA = 26;
inline constexpr std::int32_t BORDERS_SHOWN = 20;

namespace steps {

// Control state n with both halves' per-state fields cleared.
void take_control_state(world::World& world, std::int32_t n);
// The held weapon kept aside and the scene meshes shown; the hidden mark is
// the caller's.
void hide_weapon(world::World& world);
// The light stands free where it is, at `strength`.
void light_free(world::World& world, std::int16_t strength);
// The fade comes back in, without the step's mark.
void fade_in_now(world::World& world);
// The track from `from` (where a lower time starts) at `rate` frames a unit
// of delta; past `to` it stops there and the step moves on (true).
bool track_to(world::World& world, std::int32_t from, std::int32_t to, std::int32_t rate);
// The same, stopping at `to` without moving on.
void track_up_to(world::World& world, std::int32_t from, std::int32_t to, std::int32_t rate);
// Both halves of the player's animation run on (1) or hold (0).
void animating(world::World& world, std::uint8_t on);
// The first character's animation runs on or holds (an empty list: nothing).
void first_animating(world::World& world, std::uint8_t on);
// The player's animation plays once and stands on its end keyframe.
bool pose_ended(const world::World& world);
// Vessa in slot order at her place in the shop.
void spawn_vessa(world::World& world);

}  // namespace steps

// The vision (script 5), one call.
void vision(world::World& world, StepIo& io);
// The vision's step after its second wait: on, with the timer holding the
// call's real time, and once more past 1228.
void vision_after_lights(world::World& world);

}  // namespace game::maps::places::map4_s01
