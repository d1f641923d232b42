#pragma once
// Items taken in the places' scenes: the common pickup that many places share
// (first aid, drinks, ampules and three kinds of rounds by pickup kind).

#include <cstdint>
#include <span>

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

// One entry of a place's pickups by event point: its story flag and kind.
struct PointPickup {
  std::int32_t flag = 0;
  std::uint64_t kind = 0;
};
// The common pickup of event point `point` in a table whose first entry is
// point `first`; a point outside the table takes the fallback.
Common at_point(const world::World& world, std::int32_t point, std::int32_t first,
                std::span<const PointPickup> table);

// One step of picking item `item` up from the floor: the player stops, bends
// down, the item turns in view while message `message` asks, a yes adds
// `count` of it, and the player stands up. Story flag `flag` is set while the
// item is shown and cleared again by a no.
void take_from_floor(world::World& world, StepIo& io, std::int32_t item, std::int32_t count, std::int32_t flag,
                     std::int32_t message);

// One frame of taking paper map `map`: the screen goes black, the map is
// shown still with message `message`, a yes marks it held and sets story
// flag `flag`; the world stands still throughout. Answers 1 on the frame
// that has just asked for the map's picture, else 0.
std::int32_t take_paper_map(world::World& world, StepIo& io, std::int32_t map, std::int32_t flag,
                            std::int32_t message);
// The still map `map` and its question, on the scene's sub-step: answers 1, 2
// and 3 go on to sub-steps 4 (keep it), 5 (leave it) and 0 (start over).
// Answers the message's result.
std::int32_t paper_map_question(world::World& world, StepIo& io, std::int32_t map, std::int32_t message);

// The item view at its start for `item`; and one frame of it growing into
// view and turning.
void set_up_view(world::World& world, std::int32_t item);
void turn_view(world::World& world);
// One call of a scene's step `step` showing the item taken: the item view
// turning, message `message` once it is in, and the taken sound (1307) in
// the call the message moves the event step on.
void show_taken(world::World& world, StepIo& io, std::int32_t message, std::int32_t step);

}  // namespace game::maps::pickups

namespace game::maps {
// Whether the player's current animation has reached its end keyframe.
bool corve_animation_ended(const world::World& world);
// Starts the player's bend-down (59) or stand-up (60) with his speed stopped.
void start_corve_move(world::World& world, std::int32_t control_state);
// The bend-down or stand-up on the event's sub-step: 0 starts it, 1 waits for
// its end and then sets sub-step 2, at which the caller moves on.
void corve_move(world::World& world, std::int32_t control_state);
// The same as a scene's whole step: once it has ended, step `next`.
void corve_move_then(world::World& world, std::int32_t control_state, std::int32_t next);
}  // namespace game::maps
