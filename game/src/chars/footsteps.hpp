#pragma once
// Footsteps: the sound a step makes on a ground, with the places' own
// exceptions and a random pitch, and one step a foot as a walk animation
// passes the keyframes at which the feet come down.

#include <array>
#include <cstdint>
#include <utility>

namespace game::world { struct World; }
namespace game::corve::sounds { struct Sinks; }

namespace game::chars::footsteps {

struct FootstepSound {
  std::uint32_t sound = 0;
  std::int8_t walk_pitch = 0;  // for walking steps
  std::uint8_t run_pitch = 0;  // for running and heavy steps
  friend bool operator==(const FootstepSound&, const FootstepSound&) = default;
};

// Marks of a walker's flags word, one a foot.
inline constexpr std::uint32_t MARK_B = 0x10;
inline constexpr std::uint32_t MARK_A = 0x20;

// The step sound on ground kind k; draws the shared random state twice.
FootstepSound footstep_sound(world::World& world, std::uint8_t kind);

// The step rule: whether a walker playing status s at keyframe k plays a
// step for step status m and keyframes A (mark 0x20) and B (mark 0x10);
// updates the marks.
bool step_rule(std::uint32_t& marks, std::int32_t s, std::int32_t k, std::int32_t m, std::int32_t a, std::int32_t b);

// The player's step; answers (played, his new noise byte).
std::pair<bool, std::uint8_t> play_footsteps(world::World& world, corve::sounds::Sinks& sinks, std::int32_t status,
                                             std::int32_t keyframe, const std::array<std::int32_t, 3>& place,
                                             std::int32_t step_status, std::int32_t a, std::int32_t b,
                                             std::uint32_t sound, std::int8_t pitch);

// A character's step, with its marks in its npc word 5.
void npc_footsteps(world::World& world, corve::sounds::Sinks& sinks, std::size_t slot, std::int32_t step_status,
                   std::int32_t a, std::int32_t b, std::uint32_t sound, std::int8_t pitch);

}  // namespace game::chars::footsteps

namespace game::chars::npc {
// The footstep sound for the ground under character `slot`.
footsteps::FootstepSound ground_footsteps(world::World& world, std::size_t slot);
}  // namespace game::chars::npc
