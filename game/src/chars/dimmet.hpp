#pragma once
// The Dimmet (kinds 7 to 9, routine 3): the pack creature that predicts
// where the player goes, searches, hunts and chases him, lunges at him or
// grabs and holds him; hits make it flinch, stagger and fall, it rises again
// and dies into a body. Its numbers are its own, the running map's "dimmet"
// animation table and the map record's Dimmet shape lists. The larval
// Dimmet reads this header too: what is here stays additive.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/src/records/maps.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars::dimmet {

// Whether it sees the player: within `near` plus `far` weighted by how
// nearly it faces him (the weight to the power `curve`), ray by the light mode.
bool sees_corve(world::World& world, std::size_t slot, std::int32_t curve, std::int32_t near, std::int32_t far);
// Whether a wall stands between it and the player.
bool wall_between(world::World& world, std::size_t slot);
// The index of the running map's "dimmet" animation table; nothing, with
// the game stopped, when the map has none.
std::optional<std::size_t> table(world::World& world);
// Row `row` of the shape list `rows` named `list` for status `status`; the
// row count itself reads the last row when `end` allows it. Any other row
// outside the list stops the game and reads a zero row.
const records::maps::ShapeKeyframe& row(world::World& world, std::span<const records::maps::ShapeKeyframe> rows,
                                        std::string_view list, std::int32_t row, std::int32_t status, bool end);

// Bits of `dimmet.flags`.
inline constexpr std::uint16_t ROUSED = 0x0001;  // takes part: may hunt, may hasten off screen
inline constexpr std::uint16_t CHASE_VARIANT = 0x0002;  // hunts in the chase (control state 2)
inline constexpr std::uint16_t LUNGE_BIASED = 0x0004;  // prefers the lunge to the grab
inline constexpr std::uint16_t WANDER_POINT = 0x0008;  // a wander heading is chosen
inline constexpr std::uint16_t DETOUR = 0x0010;  // a heading round an obstacle is chosen
inline constexpr std::uint16_t HOLDING = 0x0020;  // the grab holds the player
inline constexpr std::uint16_t DOWNED = 0x0040;  // knocked down or lying
inline constexpr std::uint16_t RISING = 0x0080;  // getting up
inline constexpr std::uint16_t AIRBORNE = 0x0100;  // it still falls after the move
inline constexpr std::uint16_t POOLED = 0x0200;  // the body's pool is laid
inline constexpr std::uint16_t ALERTED = 0x0400;  // knows of the player
inline constexpr std::uint16_t PROWL = 0x0800;  // slow search with small wander steps
inline constexpr std::uint16_t HASTE = 0x1000;  // this step only: faster move, turns at once
inline constexpr std::uint16_t KNOCKED = 0x2000;  // its speed is a push that decays, unsteered
inline constexpr std::uint16_t DEATH_CRIED = 0x4000;  // the scripted death has cried

// Bits of `dimmets.group_flags`.
inline constexpr std::uint16_t GRAB_UNDER_WAY = 0x1;  // a grab is under way or holds the player
inline constexpr std::uint16_t REACH_UNDER_WAY = 0x2;  // a lunge, a grab's reach or a Noosel's strike

// Control states.
enum State : std::uint8_t {
  SET_UP = 0, DORMANT = 1, CHASE = 2, HUNT = 3, SEARCH = 4, LUNGE = 5, GRAB = 6, FLINCH = 7, RISE = 8,
  STAGGER = 9, DEAD = 10, WAITING = 11, AMBUSH = 12, SCRIPTED_DEATH = 13,
};

// Its cries.
inline constexpr std::int32_t ALERT_CRY = 1363, LUNGE_CRY = 1364, PAIN_CRY = 1365, GRAB_CRY = 1366;

// What four places change, by the running map's name; each flag is 0 or 1
// and they lie in this order, the first in the lowest byte.
struct PlaceRules {
  std::uint8_t first = 0;  // "map0_s00": the chase acts, the hunt does not
  std::uint8_t second = 0;  // "map1_s00", "map1_s01": shorter sight
  std::uint8_t third = 0;  // "map6_s03": more health off easy; not heard on the radio
  std::uint8_t fourth = 0;  // "map5_s02", "map7_s02": no pool; the body fades and its slot is freed

  static PlaceRules of(std::string_view map);
  friend bool operator==(const PlaceRules&, const PlaceRules&) = default;
};

// Its numbers by the save's difficulty (-1 easy, 0 normal, 1 hard).
struct Numbers {
  std::int32_t health = 0;  // at set-up
  std::int32_t low_health = 0;  // at or below it a hit is a stagger, not a flinch
  std::int32_t stagger = 0;  // recent damage that staggers
  std::int32_t regeneration = 0;  // health per Q12 second
};
Numbers numbers(std::int32_t difficulty);

// The routine: one step of the Dimmet in slot `slot`.
void update(world::World& world, StepIo& io, std::size_t slot);
// Asks for cry `sound`: only the pain cry replaces a pending cry, and
// nothing replaces a pending pain cry. Draws once when asked.
void cry(world::World& world, std::size_t slot, std::int32_t sound);
// The decision and steering step, after damage and before the move, with
// the low-health threshold of the difficulty; the group's prediction is made
// by the step's first Dimmet. Only with a step time that is not zero.
void control(world::World& world, std::size_t slot, std::int32_t low_health);
// Sets it up for a grab or a lunge.
void start_grab(world::World& world, std::size_t slot);
void start_lunge(world::World& world, std::size_t slot);
// Fits its collision shape to its status and keyframe from the map's Dimmet
// shape lists, the offsets turned by the facing.
void update_shape(world::World& world, std::size_t slot);

}  // namespace game::chars::dimmet
