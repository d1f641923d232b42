#pragma once
// The Hollek (kind 12, routine 6): a heavy creature that walks about its
// home with a stride its animation paces, notices the player by sight and
// hearing, runs after him, turns in place when its way is blocked, leaps
// onto him, holds and bites him, staggers under hits, crawls when wounded
// and dies. Its numbers are the running map's "hollek" tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars::hollek {

// Bits of `hollek.flags`.
inline constexpr std::int32_t AIRBORNE = 0x1;
inline constexpr std::int32_t POOLED = 0x2;
inline constexpr std::int32_t WOUNDED = 0x4;
inline constexpr std::int32_t HEADED = 0x8;  // a heading is chosen in this half of the stride
inline constexpr std::int32_t LEAPT = 0x10;  // no new leap yet
inline constexpr std::int32_t BITE_ARMED = 0x40;
inline constexpr std::int32_t HIT = 0x80;
inline constexpr std::int32_t STRIDE_ARMED = 0x100;
inline constexpr std::int32_t LEAP_SOUNDED = 0x200;
inline constexpr std::int32_t LIFTED = 0x400;
inline constexpr std::int32_t GROUP = 0x800;  // holds the group bits

// Control states.
enum State : std::uint8_t {
  SET_UP = 0, STAND = 1, WALK = 2, RUN = 3, TURN = 4, LEAP = 5, STAGGER = 6, WOUND = 7, DEAD = 8, HOLD = 10,
  RELEASED = 11,
};

// The health at or below which a hit wounds it: on hard the second.
inline constexpr std::int32_t WOUNDED_AT = 819200, WOUNDED_AT_HARD = 1638400;

// The routine: one step of the Hollek in slot `slot`.
void update(world::World& world, StepIo& io, std::size_t slot);
// Its decisions of one step.
void control(world::World& world, StepIo& io, std::size_t slot);
// One footstep of `foot` (0 or 1) while its keyframe lies two keyframes from
// `keyframe` + `offset`, once each time.
void footstep(world::World& world, StepIo& io, std::size_t slot, std::int32_t keyframe, std::int32_t offset,
              std::int32_t foot);

// A sight reach: (near, far) as `dimmet::sees_corve` takes them.
using Reach = std::pair<std::int32_t, std::int32_t>;

// Whether it sees the player with the reach the light mode picks: mode 0
// the first, 2 the second, 1 and 3 the third.
bool sees_by_light(world::World& world, std::size_t slot, std::int32_t curve, const std::array<Reach, 3>& reaches);
// Whether anything, wall or character, lies within `length` along `heading`.
bool blocked_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading);
// As `mirlet::clear_heading`; draws twelve times.
std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward);
// The index of the running map's "hollek" animation table; nothing, with
// the game stopped, when the map has none.
std::optional<std::size_t> table(world::World& world);

}  // namespace game::chars::hollek
