/*
 * Finds a character's track in a scripted scene by name, and lists for each animation record the
 * members a visitor walks. The lookup treats names as raw bytes cut at the first 0 byte. A member
 * added to a struct joins the defaulted operator== by itself, but a visit hands it on only once it
 * has a field call here.
 */
#include "game/src/records/anims.hpp"

#include <algorithm>

namespace game::records::anims {

// Without a 0 byte the whole vector is the text. The view points into bytes, so it must not
// outlive them.
static std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(end - bytes.begin()));
}

// Exact matches get a full pass first, so a later exact track beats an earlier prefix one: with
// ABCD1 and ABCD2 stored, ABCD2 finds the second, while ABCD3 falls through to the first. The
// pointer is into characters.
const CharacterTrack* Cutscene::character(std::string_view name) const {
  for (const CharacterTrack& c : characters) {
    if (text_of(c.name) == name) return &c;
  }
  // A shorter name has no four-byte prefix to compare, so it can match only exactly.
  if (name.size() < 4) return nullptr;
  for (const CharacterTrack& c : characters) {
    std::string_view own = text_of(c.name);
    if (own.size() >= 4 && own.substr(0, 4) == name.substr(0, 4)) return &c;
  }
  return nullptr;
}

}  // namespace game::records::anims

namespace game::records::anims {

// The records' fields, written and read by the same walk.
void Bone::visit(engine::named::Visitor& v) {
  field(v, "parent", parent);
  field(v, "rotation", rotation);
  field(v, "translation", translation);
  field(v, "initial_translation", initial_translation);
}

void Keyframe::visit(engine::named::Visitor& v) {
  field(v, "translations", translations);
  field(v, "rotations", rotations);
}

void Anim::visit(engine::named::Visitor& v) {
  field(v, "bone_count", bone_count);
  field(v, "translated_bones", translated_bones);
  field(v, "rotated_bones", rotated_bones);
  field(v, "active_bones", active_bones);
  field(v, "scale_log2", scale_log2);
  field(v, "root_y_offset", root_y_offset);
  field(v, "bones", bones);
  field(v, "keyframes", keyframes);
}

void CorveKeyframes::visit(engine::named::Visitor& v) {
  field(v, "first", first);
  field(v, "keyframes", keyframes);
}

void Segment::visit(engine::named::Visitor& v) {
  field(v, "start", start);
  field(v, "frames", frames);
}

void Hold::visit(engine::named::Visitor& v) {
  field(v, "start", start);
  field(v, "end", end);
  field(v, "keyframe", keyframe);
}

void CharacterKey::visit(engine::named::Visitor& v) {
  field(v, "position", position);
  field(v, "rotation", rotation);
}

void CameraKey::visit(engine::named::Visitor& v) {
  field(v, "position", position);
  field(v, "look_at", look_at);
  field(v, "unused_angle", unused_angle);
  field(v, "projection", projection);
}

void CharacterTrack::visit(engine::named::Visitor& v) {
  field(v, "name", name);
  field(v, "holds", holds);
  field(v, "keyframes", keyframes);
}

void CameraTrack::visit(engine::named::Visitor& v) {
  field(v, "holds", holds);
  field(v, "keyframes", keyframes);
}

void Cutscene::visit(engine::named::Visitor& v) {
  field(v, "origin", origin);
  field(v, "segments", segments);
  field(v, "holds", holds);
  field(v, "characters", characters);
  field(v, "camera", camera);
}

}  // namespace game::records::anims
