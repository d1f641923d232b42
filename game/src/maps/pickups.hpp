#pragma once
// Items taken in the places' scenes: the common pickup that many places share
// (first aid, drinks, ampules and three kinds of rounds by pickup kind).

#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::maps::pickups {

// What a pickup hands to the item-taking scene.
struct Common {
  std::int32_t item = 0, count = 0, flag = 0, message = 0;
  friend bool operator==(const Common&, const Common&) = default;
};

// The common pickup of kind `kind` marked by story flag `flag`: rounds come
// in more with the more-ammo option, and at least double on the easy setting.
Common common(const world::World& world, std::uint64_t kind, std::int32_t flag);

// The pickup a place hands out for a number outside its list.
inline constexpr Common FALLBACK{33, 1, 0, 5};

// One step of picking item `item` up from the floor: the player stops, bends
// down, the item turns in view while message `message` asks, a yes adds
// `count` of it, and the player stands up. Story flag `flag` is set while the
// item is shown and cleared again by a no.
void take_from_floor(world::World& world, StepIo& io, std::int32_t item, std::int32_t count, std::int32_t flag,
                     std::int32_t message);

}  // namespace game::maps::pickups

namespace game::maps {
// Whether the player's current animation has reached its end keyframe.
bool corve_animation_ended(const world::World& world);
// Starts the player's bend-down (59) or stand-up (60) with his speed stopped.
void start_corve_move(world::World& world, std::int32_t control_state);
// The bend-down or stand-up on the event's sub-step: 0 starts it, 1 waits for
// its end and then sets sub-step 2, at which the caller moves on.
void corve_move(world::World& world, std::int32_t control_state);
}  // namespace game::maps
