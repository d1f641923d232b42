#pragma once
// Sampling a scripted scene's tracks: the camera and each named character at
// a time in frames (20.12), through the shots' ends and the holds.

#include <array>
#include <cstdint>

#include "game/src/records/anims.hpp"

namespace game::anim::cutscene {

struct CameraAt {
  std::array<std::int32_t, 3> position{};
  std::array<std::int32_t, 3> look_at{};
  std::int32_t projection = 0;
  std::int16_t angle = 0;
  friend bool operator==(const CameraAt&, const CameraAt&) = default;
};

struct CharacterAt {
  std::array<std::int32_t, 3> position{};
  std::array<std::int16_t, 3> rotation{};
  friend bool operator==(const CharacterAt&, const CharacterAt&) = default;
};

// A track without keyframes answers the origin, zero angles and projection.
CameraAt camera_at(const records::anims::Cutscene& track, std::int32_t time);
CharacterAt character_at(const records::anims::Cutscene& track, const records::anims::CharacterTrack& character,
                         std::int32_t time);

}  // namespace game::anim::cutscene
