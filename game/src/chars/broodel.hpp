#pragma once
// The Broodel (kind 36, routine 24), the second caster of the last fight:
// it stands, turns toward the player and throws lightning from its two
// hands in timed bursts until beaten or given in, and zaps a player who
// comes near. While the last place's fight is not on it is the scene's
// figure, driven by the place script's commands; the bloody Broodel (kind
// 37, routine 25) is always such a figure. The posing, bone places and
// shape leash here serve the Vexarch too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace game::world { struct World; }
namespace game { struct StepIo; }
namespace game::chars { struct Character; }

namespace game::chars::broodel {

using Point = std::array<std::int32_t, 3>;

// Control states.
inline constexpr std::uint8_t WAITING = 1, TURNING = 2, CASTING = 3, BEATEN = 5;
// Bits of the slot's flags the casters use.
inline constexpr std::uint16_t DOWN = 0x2;  // beaten: the player takes no hits
inline constexpr std::uint16_t NORMAL_DAMAGE = 0x4;  // clear while casting: damage counts ten times
// The story flag its defeat sets.
inline constexpr std::int32_t BEATEN_FLAG = 582;
// The horizontal reach of its touch.
inline constexpr std::int32_t ZAP_REACH = 10240;

// Routine 24: the fighting Broodel while the last fight is on, else the
// scene's figure.
void update(world::World& world, StepIo& io, std::size_t slot);
// Routine 25: the bloody Broodel, a figure of the scene.
void update_bloody(world::World& world, StepIo& io, std::size_t slot);

// Its decisions by control state; may start a new state (state step 0).
void control(world::World& world, StepIo& io, std::size_t slot);
// One step of the cast: from `control` (second false) it turns and ends the
// cast, from the routine (second true) it throws the step's bolts.
void cast(world::World& world, std::size_t slot, bool second);

// Poses the slot's model and plays its animation block from the running
// map's animation table `table`; nothing without the table, the row or the
// model.
void animate_from(world::World& world, std::size_t slot, std::string_view table);
// The world place of bone `bone` of the slot's kind model (its bone list
// grown to hold it); (0, 0, 0) without a model.
Point bone_place(world::World& world, std::size_t slot, std::size_t bone);
// The angle from the slot to the player less its facing, -2047 … 2048.
std::int32_t off_corve(const world::World& world, std::size_t slot);
// Fits the collision shape about bone 2: the levels at its height and the
// centre following it at most 128 units a step; invisible, about the slot.
void update_shape(world::World& world, std::size_t slot);

// What the two casters share of their routines.
namespace fight {

// The facing turned toward the player by `step` while more than 113 off.
void turn_to_corve(world::World& world, Character& self, std::int32_t step);
// The fight's damage: the fight timer, the tenfold damage while casting
// and the beating. `beaten_below`: the Vexarch is beaten below 20.0, the
// Broodel at 0. Answers whether it was beaten in this step.
struct Counts {
  std::int32_t& defeated;
  std::int32_t& fight_timer;
};
bool take_damage(world::World& world, Character& self, Counts counts, bool vexarch);
// The fight timer's start: 300 s on hard, else 30 s.
std::int32_t fight_time(const world::World& world);
// The lightning set up for a caster at the slot: pictures asked, the
// origin, the caster's kind and mode, the player's place, the flashes gone
// and the bolts started.
void start_lightning(world::World& world, StepIo& io, const Character& self, std::int32_t mode);
// The player's lead for the arcing bolts, and his last place kept.
void follow_corve(world::World& world);
// The next draw's bits `mask` all clear.
bool chance(world::World& world, std::uint32_t mask);
inline constexpr std::uint32_t ONE_IN_4 = 0x600000, ONE_IN_8 = 0xA20000, ONE_IN_16 = 0x1E00000,
                               ONE_IN_64 = 0x1F80000, ONE_IN_2 = 0x200000;

}  // namespace fight

}  // namespace game::chars::broodel
