#pragma once
// Animation services of the creatures: playing a given status row with the
// root placed and turned, and a sound once each time the animation passes a
// keyframe.

#include <array>
#include <cstdint>

#include "game/src/anim/playback.hpp"

namespace game::world { struct World; }
namespace game::chars { struct Character; }
namespace game::combat { struct Attack; }

namespace game::chars::enemy {

// Where the keyframe sounds go.
struct AnimSounds {
  virtual ~AnimSounds() = default;
  virtual void play_at_with_pitch(std::int32_t sound, const std::array<std::int32_t, 3>& at, std::int32_t volume,
                                  std::int32_t pitch, std::int32_t option) = 0;
};

// Places and turns the root of the kind's model from the slot's angles and
// place (the root is added when the model has no bone).
void place_root(world::World& world, Character& slot);
// Places and turns the root, then plays the slot's animation with `row`.
void play_animation(world::World& world, Character& slot, const anim::playback::StatusRow& row);
// A bite's arming by its animation: armed (its counters cleared once) while
// the status is odd, idle with the counters cleared while it is even.
void arm_by_status(combat::Attack& attack, std::uint8_t status);
// Plays sound n at the slot once when it plays status a at or past keyframe
// b; answers 1 when played this step.
std::int32_t play_anim_sound(world::World& world, AnimSounds& sounds, Character& slot, std::int32_t status,
                             std::int32_t keyframe, std::int32_t sound);

}  // namespace game::chars::enemy
