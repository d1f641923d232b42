#pragma once
// The Noosel (kind 10, routine 4): it hangs upside down from ceilings,
// drops on the player and strikes, climbs back, waits, rests and stalks on
// the ground and strikes there, and calls out. Two places have ceiling gaps
// where a hanging Noosel falls the whole way. Its numbers are its own, the
// running map's "hanged_noosel" animation table and its kind tables' shape
// list "keyframes".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::chars::hanged_noosel {

// Whether it sees the player within `near` plus `far` weighted once by how
// nearly it faces him, the ray placed by `mode` (its own light mode).
bool sees_corve_in_light(world::World& world, std::size_t slot, std::int32_t near, std::int32_t far,
                         std::uint8_t mode);
// Whether a wall stands between it and the player.
bool wall_between(world::World& world, std::size_t slot);
// The floor's ground kind under (x, z); 0 where there is no floor.
std::int8_t ground_kind(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z);
// The index of the running map's "hanged_noosel" animation table; nothing,
// with the game stopped, when the map has none.
std::optional<std::size_t> table(world::World& world);

// Bits of `hanged_noosel.flags`.
inline constexpr std::uint16_t OFF_GROUND = 0x001;  // the last move left it off the ground
inline constexpr std::uint16_t LONG_DROP = 0x002;  // it drops the whole way (control state 8)
inline constexpr std::uint16_t POOLED = 0x004;  // its pool is laid
inline constexpr std::uint16_t WAS_HIT = 0x010;  // a hit arrived this step
inline constexpr std::uint16_t STRUCK = 0x020;  // it struck this step
inline constexpr std::uint16_t LANDED_SOUND = 0x040;  // the scripted landing has thudded
inline constexpr std::uint16_t SCRIPT_PLAY = 0x080;  // a place script lets its scripted animation play
inline constexpr std::uint16_t SCRIPT_SOUND = 0x100;  // the scripted creak has played
inline constexpr std::uint16_t FINALLY_DEAD = 0x200;  // dead and no longer a target

// Control states.
enum State : std::uint8_t {
  SET_UP = 0, HANGING_WAIT = 1, HANGING = 2, RUNNING = 3, STRIKE_ABOVE = 4, GROUND_WAIT = 5, RESTING = 6,
  STALKING = 7, FALLING = 8, KNOCKED_DOWN = 9, STAGGERED = 10, FALLING_HURT = 11, SLUMPING = 12, DEAD = 13,
  SCRIPTED = 14, GROUND_STRIKE = 15, CALLED = 16,
};

// Its sounds.
inline constexpr std::uint32_t CREAK = 1577, FOOTSTEP = 1578, STRIKE_CRY = 1579, PAIN_CRY = 1580, LANDING = 1581,
                               SOFT_LANDING = 1582, CALL = 1583, HANGING_STRIKE_CRY = 1584;

// Its numbers by the save's difficulty: starting health and the bases of
// its run and walk speeds.
struct Numbers {
  std::int32_t health = 0, run = 0, walk = 0;
};
Numbers numbers(std::int32_t difficulty);

// Whether (x, z) lies in a ceiling gap of map `map`; nothing when the map
// has no gap list.
std::optional<bool> in_ceiling_gap(std::string_view map, std::int32_t x, std::int32_t z);

// The routine: one step of the Noosel in slot `slot`.
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
// Its occasional call: while `call_timer` runs it only counts down; else one
// chance in `chance` when the player is farther than `least`, then a quiet
// time of 0x3800 plus a draw, less `spread` when the draw reaches it.
void maybe_call(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot, std::int32_t chance,
                std::int32_t least, std::int32_t spread);
// Fits its collision shape to its status and keyframe from the "keyframes"
// rows of the map's kind tables, the offsets turned by the facing.
void update_shape(world::World& world, std::size_t slot);

}  // namespace game::chars::hanged_noosel
