#pragma once
// The Vexarch (kind 22, routine 13), the first caster of the last fight:
// posed by the place's scenes until its fight begins, then it turns toward
// the player and throws lightning from bone 2 in timed bursts until beaten
// or given in; it sets the boss camera's height from that bone. The little
// Vexarch (kind 41, routine 28) only grows into view.

#include <cstddef>
#include <cstdint>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars::vexarch {

// Control states the place moves it through, and its own.
inline constexpr std::uint8_t WAITING = 1, POSED = 2, RISING = 3, RISEN = 5, CASTING = 7, FIGHT_BEGINS = 10,
                              TURNING = 11, BEATEN = 12, DOWN = 13;
// The story flag set half a second after its defeat.
inline constexpr std::int32_t BEATEN_FLAG = 578;
// Health below which a blow beats it (20.0).
inline constexpr std::int32_t BEATEN_BELOW = 81920;

// Routine 13.
void update(world::World& world, StepIo& io, std::size_t slot);
// Routine 28: the little Vexarch.
void update_little(world::World& world, StepIo& io, std::size_t slot);

// Its decisions by control state; may start a new state (state step 0).
void control(world::World& world, StepIo& io, std::size_t slot);
// One step of the cast: from `control` (second false) it turns and ends the
// cast, from the routine (second true) it throws the step's bolts.
void cast(world::World& world, std::size_t slot, bool second);
// Poses it from its "vexarch" table and plays the sound of a keyframe band
// it enters.
void animate(world::World& world, std::size_t slot);
// The sound band of a keyframe: 0 … 4, or -1 for none.
std::int32_t band(std::int32_t keyframe);
// The little Vexarch's growth (Q12) at a timer value.
std::int32_t growth(const world::World& world, std::int32_t timer);

}  // namespace game::chars::vexarch
