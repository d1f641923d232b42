#pragma once
// Scripted actors: the services place scripts call once a step to move the
// player character and other characters without the player's hands (walk
// along points, play an animation to its end). Each reports completion by
// advancing the World's step counters, so a script written as a switch over
// its step moves on by itself.

#include <cstdint>

namespace game::world { struct World; }

namespace game::events::actors {

// Control states of the scripted moves.
inline constexpr std::int32_t STAND = 52;
inline constexpr std::int32_t WALK = 54;
inline constexpr std::int32_t TURN_RIGHT = 56;
inline constexpr std::int32_t TURN_LEFT = 57;

// Advances once the actor's current animation has reached its end keyframe
// (the player when not `is_character`, else character `index`).
void animate(world::World& world, bool is_character, std::int32_t index, bool by_services_step);

// Starts an animation in `state` and advances event.step once it has ended.
void play_to_end(world::World& world, bool is_character, std::int32_t index, std::int32_t state);

// Walks the player through the first `point_count` points of the walk list
// with `move_state`, then turns him to the walk's heading; advances
// event.step when done.
void walk_corve(world::World& world, std::int32_t move_state, std::int32_t point_count);

// The same for the first character slot along the path list; true on the
// step it finishes.
bool walk_path(world::World& world, std::int32_t move_state);

// The turn flag a scripted move sets: 53 → 1, 54 → 0, 56 → 3, 57 → 4; other
// moves leave it (answers `flag`).
std::uint8_t turn_flag_of(std::int32_t state, std::uint8_t flag);

}  // namespace game::events::actors
