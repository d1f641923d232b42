#pragma once
// Animations: a character kind's or the player's keyframe record (folder
// "anims"), the player's extra keyframe sets (folder "corve_keyframes") and
// the scripted scenes' tracks (folder "cutscenes").

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::records::anims {

using engine::named::field;

struct Bone {
  static constexpr std::string_view type_name = "game::records::anims::Bone";
  std::int8_t parent = 0;
  std::int8_t rotation = 0;
  std::int8_t translation = 0;
  std::array<std::int8_t, 3> initial_translation{};

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Bone&, const Bone&) = default;
};

// One keyframe: two runs of signed bytes read as one stream.
struct Keyframe {
  static constexpr std::string_view type_name = "game::records::anims::Keyframe";
  std::vector<std::uint8_t> translations;
  std::vector<std::uint8_t> rotations;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

struct Anim {
  static constexpr std::string_view type_name = "game::records::anims::Anim";
  std::uint8_t bone_count = 0;
  std::uint8_t translated_bones = 0;  // how many bones have translation entries
  std::uint8_t rotated_bones = 0;     // how many bones have rotation entries
  std::uint32_t active_bones = 0;
  std::uint8_t scale_log2 = 0;
  std::uint8_t root_y_offset = 0;
  std::vector<Bone> bones;
  std::vector<Keyframe> keyframes;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Anim&, const Anim&) = default;
};

// One of the player's extra keyframe sets (one per weapon and one per place).
struct CorveKeyframes {
  static constexpr std::string_view type_name = "game::records::anims::CorveKeyframes";
  std::uint16_t first = 0;  // the number of its first keyframe
  std::vector<Keyframe> keyframes;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const CorveKeyframes&, const CorveKeyframes&) = default;
};

struct Segment {
  static constexpr std::string_view type_name = "game::records::anims::Segment";
  std::int16_t start = 0, frames = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Segment&, const Segment&) = default;
};

struct Hold {
  static constexpr std::string_view type_name = "game::records::anims::Hold";
  std::int16_t start = 0, end = 0, keyframe = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Hold&, const Hold&) = default;
};

struct CharacterKey {
  static constexpr std::string_view type_name = "game::records::anims::CharacterKey";
  std::array<std::int16_t, 3> position{};
  std::array<std::int16_t, 3> rotation{};

  void visit(engine::named::Visitor& v);
  friend bool operator==(const CharacterKey&, const CharacterKey&) = default;
};

struct CameraKey {
  static constexpr std::string_view type_name = "game::records::anims::CameraKey";
  std::array<std::int16_t, 3> position{};
  std::array<std::int16_t, 3> look_at{};
  std::int16_t unused_angle = 0;
  std::int16_t projection = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const CameraKey&, const CameraKey&) = default;
};

struct CharacterTrack {
  static constexpr std::string_view type_name = "game::records::anims::CharacterTrack";
  std::vector<std::uint8_t> name;  // the game's byte string
  std::vector<Hold> holds;
  std::vector<CharacterKey> keyframes;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const CharacterTrack&, const CharacterTrack&) = default;
};

struct CameraTrack {
  static constexpr std::string_view type_name = "game::records::anims::CameraTrack";
  std::vector<Hold> holds;
  std::vector<CameraKey> keyframes;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const CameraTrack&, const CameraTrack&) = default;
};

struct Cutscene {
  static constexpr std::string_view type_name = "game::records::anims::Cutscene";
  std::array<std::int32_t, 3> origin{};
  std::vector<Segment> segments;
  std::vector<Hold> holds;
  std::vector<CharacterTrack> characters;
  CameraTrack camera;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Cutscene&, const Cutscene&) = default;

  // The character track named `name` (its byte string up to a 0 byte), or
  // failing that the first whose first four bytes equal the name's; nothing
  // when none matches.
  const CharacterTrack* character(std::string_view name) const;
};

}  // namespace game::records::anims
