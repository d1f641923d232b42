#pragma once
// Keyframe playback: posing a bone list as the blend of two keyframes, and
// advancing an animation state one step through its status row. Time counts
// keyframes in 20.12 fixed point.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/src/anim/bones.hpp"
#include "game/src/records/anims.hpp"

namespace game::anim::playback {

// A character's animation state, as the playback keeps it.
struct AnimState {
  std::uint8_t status = 0;  // the row of the kind's status table
  std::uint8_t map_status_start = 0;
  std::uint8_t unlocked = 0;  // 1: advances each step
  std::uint8_t visible = 0;  // bit 0: posed even while standing still
  std::int32_t time = 0;  // keyframes, 20.12
  std::int16_t keyframe = 0;
  std::int16_t alpha = 0;  // blend value
  friend bool operator==(const AnimState&, const AnimState&) = default;
};

// A row of a status table: which keyframes a status plays and how.
struct StatusRow {
  std::uint32_t variable = 0;  // 1: the speed comes from the caller's callback
  std::int32_t duration = 0;  // keyframes per unit of step time, 20.12; sign = direction
  std::int16_t start_keyframe = 0;  // for a blend, 0xFFFF = from the current keyframe
  std::int16_t end_keyframe = 0;
  std::uint8_t playback = 0;  // 0 once, 1 loop, else blend
  std::uint8_t status = 0;
  std::uint8_t link_status = 0;  // taken when a once or blend row finishes
  friend bool operator==(const StatusRow&, const StatusRow&) = default;
};

inline constexpr std::uint8_t ONCE = 0;
inline constexpr std::uint8_t LOOP = 1;

// The keyframe a row's animation ends on: a once row played backward or
// standing still (speed from the caller, or a duration of 0 or below) ends at
// its first keyframe, every other row at its last.
inline std::int16_t ending_keyframe(const StatusRow& row) {
  const bool backward = (row.variable & 1) != 0 || row.duration <= 0;
  return row.playback == ONCE && backward ? row.start_keyframe : row.end_keyframe;
}

// What `set_pose` poses from.
struct PoseSource {
  std::int32_t mode = 0;  // 1: the bones not in `excluded`; non-zero: bone 1 takes bone 11's place
  std::int32_t excluded = 0;
  std::int32_t flags = 0;  // bit 0 (mode not 1): pose the bones of `active`
  std::int32_t active = 0;
  std::shared_ptr<const records::anims::Anim> anim;
  std::vector<std::shared_ptr<const records::anims::CorveKeyframes>> extra;
};

// Makes a bone list ready for an animation record: the identity root, each
// described bone's parent, and the starting translation and rotation of the
// bones whose description asks for them.
void init_bones(const records::anims::Anim& anim, bones::Bones& bones);

// Writes the local transforms of the chosen bones as keyframe n blended
// towards keyframe m by `fraction` (0..4095).
void set_pose(const PoseSource& source, bones::Bones& bones, std::int32_t n, std::int32_t m,
              std::int32_t fraction);

using SpeedCallback = std::int32_t (*)(void* context);

// Advances `state` by one step of `step` through `row` and poses the bones.
void play(AnimState& state, const StatusRow& row, const PoseSource& source, bones::Bones& bones,
          std::int32_t step, void* context, SpeedCallback speed);

}  // namespace game::anim::playback
