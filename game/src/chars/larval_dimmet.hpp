#pragma once
// The larval Dimmet (kind 6, routine 2): a small, shy creature that stands
// and wanders, watches the player, edges toward him more boldly each time,
// flees when he comes at it fast, stumbles, staggers under hits, falls on
// its front (and crawls away) or its back, dies with a blood pool, and fades
// away once it has run long enough. It asks the map through the Mirlet's
// questions and reads its shape rows through `mirlet::keyframe_at`.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::chars::larval_dimmet {

// Bits of `larval_dimmet.flags`.
inline constexpr std::uint16_t HURT = 0x0002;
inline constexpr std::uint16_t NOTICED = 0x0004;
inline constexpr std::uint16_t BLOCKED = 0x0008;
inline constexpr std::uint16_t POOLED = 0x0010;
inline constexpr std::uint16_t AIRBORNE = 0x0020;
inline constexpr std::uint16_t HOLDING = 0x0040;
inline constexpr std::uint16_t WOUNDED = 0x0080;

// Control states (5, the bite and hold, is entered by no transition).
enum State : std::uint8_t {
  SET_UP = 0, VANISH = 1, WANDER = 2, STAND = 3, APPROACH = 4, BITE = 5, RETREAT = 6, WATCH = 7, FLEE = 8,
  STUMBLE = 9, STAGGER = 10, ON_FRONT = 11, ON_BACK = 12, DEAD = 13,
};

inline constexpr std::int32_t HEALTH = 1228800;
inline constexpr std::int32_t FELLED_AT = 409600;  // a hit leaving this or less fells it
inline constexpr std::uint16_t RUN_LIMIT = 14336;  // run this long, it fades away

// The routine: one step of the larval Dimmet in slot `slot`.
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
// Its extra step this frame from its status row's speed: a × (dt × speed
// >> 12), divided by c (0: none; -1: backward), along heading h.
void slide(world::World& world, std::size_t slot, std::int32_t a, std::int32_t c, std::int32_t h);

// The index of the running map's "larval_dimmet" animation table; nothing,
// with the game stopped, when the map has none.
std::optional<std::size_t> table(world::World& world);

}  // namespace game::chars::larval_dimmet
