#pragma once
// The Gorvane (kind 14, routine 7): the great four-legged creature of the
// school's yard whose head splits into two jaws. It waits for the story,
// searches for the player, charges, opens its head to snap him up, roars
// when badly hurt, drips and strings slime and dies with a last cry. Too
// large for a round shape, it keeps a nine-point outline on its bones and
// pushes the player out of it; in "map1_s05" a strong push crushes him.

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/src/maths.hpp"

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game::chars::gorvane {

inline constexpr std::int32_t KIND = 14;

// Bits of `gorvane.flags`.
inline constexpr std::uint16_t HEAD_OPEN = 0x1, HOLDING = 0x2, SWEEP_SIDE = 0x4, TURNING = 0x8, HURT_ONCE = 0x10,
                               FORWARD = 0x20, OPEN_HIT = 0x40, SHORT_CRY = 0x80, LONG_CRY = 0x100, BITTEN = 0x200;

// Control states.
enum State : std::uint8_t {
  START = 0, CLOSING_IN = 1, SEARCHING = 2, CHARGING = 3, ROAR = 4, BACKING_OFF = 5, DYING = 6, REARING = 7,
  WAITING = 8,
};

inline constexpr std::int32_t START_HEALTH = 25500;
// Sounds.
inline constexpr std::uint32_t LONG_CRY_SOUND = 1422, CHARGE = 1471, FOOTSTEP = 1472, BITE = 1473,
                               SHORT_CRY_SOUND = 1474, LUNGE = 1475, ROAR_SOUND = 1477, DEATH_CRY = 1479;
inline constexpr std::uint32_t THROWN_CRY = 1326, CRUSHED_CRY = 1327;
// Story flags: the fight may start; it has died.
inline constexpr std::int32_t LET_LOOSE = 130, DEAD = 131;
// The player's received attack while it seizes him.
inline constexpr std::int32_t SEIZED = 47;

using Point = std::array<std::int32_t, 3>;
using Flat = std::array<std::int32_t, 2>;  // x, z

// The routine: one frame of the Gorvane in slot `slot`.
void update(world::World& world, engine::mixer::Mixer* mixer, std::size_t slot);
// Poses the model from the running map's "gorvane" table: the mesh set, the
// walking rows' speeds, the sway.
void animate(world::World& world, std::size_t slot);
// Turns toward the player by `rate` a second, or takes his direction when
// within (dt / 3 >> shift) + 1.
void turn_to_corve(world::World& world, std::size_t slot, std::int32_t shift, std::int32_t rate);
// After `wait`, sweeps sixteen headings about the player's direction for a
// clear one of length `reach`; the first clear becomes the heading goal.
void sweep_for_heading(world::World& world, std::size_t slot, std::int32_t wait, std::int32_t reach);
// Whether the way toward the player, `distance` long, is clear.
bool sight_on_corve(world::World& world, std::size_t slot, std::int32_t distance);
// Whether a ray from the body along `offset` meets nothing but the player.
bool sight_clear(world::World& world, std::size_t slot, const Point& offset);
// A point of the bone's frame (units of 16) in the world; (0, 0, 0) without a model.
Point bone_point(world::World& world, std::size_t slot, std::size_t bone, const Point& local);

// The segment query: the point's distance, its nearest point, where that
// lies (0 start, 1 end, 2 along) and its side (1 outside).
struct Nearest {
  std::int32_t distance = 0;
  Flat point{};
  std::uint8_t place = 0, side = 0, segment = 0;
};
void nearest_on_segment(Nearest& out, maths::Sines sines, const Flat& p, const Flat& from, const Flat& to);
// The push that moves the player, put at his place plus `offset`, out of the
// outline; keeps the segments' place and side marks.
Flat outline_push(world::World& world, std::size_t slot, const Flat& offset);
// The push's angle from its nearest point toward the player.
std::int32_t push_angle(std::int32_t dx, std::int32_t dz);
// 4096 × √q to about eight significant bits.
std::uint32_t root(std::uint32_t q);
// The player's push and crush from the frame's two pushes ("map1_s05").
void crush(world::World& world, std::size_t slot, const Flat& first, const Flat& second);
// The crush of a scaled push S whose squared length is q: the crush total,
// stagger or throw, cry, damage and vibration.
void press(world::World& world, const Flat& S, std::uint32_t q);
// The crushing part of a push component: 0 below 32, else ((|v| - 32) >> 4)² signed.
std::int32_t crushing(std::int32_t v);

}  // namespace game::chars::gorvane
