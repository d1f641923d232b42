#pragma once
// The player's control states: free control and, outside it, special
// animation rows, knock-downs, dying, his kick and stomp, the waiting pose,
// ledge falls, the push-back of a blow, death, holds and recoveries.

#include <cstdint>

namespace game::world { struct World; }
namespace game::corve::sounds { struct Sinks; }

namespace game::corve::logic {

// One step of free control (control states 0 and 1): the legs, then the
// upper body following them or using the weapon, its sounds, the aim start,
// the kick check and the aim control.
void free(world::World& world, sounds::Sinks& sinks);

// Chooses the special row with that id for a state that has not chosen one.
void blend_to_special(world::World& world, std::int32_t id);
// Jumps straight into the main part of the special row with that id.
void start_special(world::World& world, std::int32_t id);
// The special row being played, or nothing when none applies.
struct SpecialRow { std::int32_t status, id, first, last; };
bool current_special(const world::World& world, SpecialRow& out);

// States 23 to 30.
void knocked(world::World& world);
// States 8 and 36; answers 1 when the step ended in game over or the restart of map 0.
std::int32_t dying(world::World& world, sounds::Sinks& sinks, std::int32_t special, std::int32_t k, bool shift);
// States 5 and 6: attack record a (8 kick, 9 stomp), status s (49, 51).
void kick_or_stomp(world::World& world, std::int32_t a, std::int32_t s);

// The states of falls, blows, holds and recoveries; answers 1 when the step
// ends early (game over).
std::int32_t fall_or_hold(world::World& world, sounds::Sinks& sinks);

// The game-over reset of the player (without the play state change).
void reset_after_death(world::World& world);

}  // namespace game::corve::logic
