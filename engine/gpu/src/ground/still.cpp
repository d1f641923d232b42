/*
 * Turns what a still object is and where it stands into hashable keys. frame_keys hashes the
 * frame's area name once through area_hash and siphash13, looks up each model's mesh id, and lets
 * key_of reduce the transform to whole steps. KeyHash and TargetHash then turn such keys, or a
 * room face, into table hashes that agree with the types' equality.
 */
#include "engine/gpu/src/ground/still.hpp"

#include <bit>
#include <cstring>

#include "engine/gpu/src/ground/placement_file.hpp"
#include "engine/gpu/src/resources.hpp"

namespace gpu::ground::still {

namespace {

struct Sip {
  std::uint64_t v0 = 0x736f6d6570736575ull;
  std::uint64_t v1 = 0x646f72616e646f6dull;
  std::uint64_t v2 = 0x6c7967656e657261ull;
  std::uint64_t v3 = 0x7465646279746573ull;

  void round() {
    v0 += v1, v1 = std::rotl(v1, 13), v1 ^= v0, v0 = std::rotl(v0, 32);
    v2 += v3, v3 = std::rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = std::rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = std::rotl(v1, 17), v1 ^= v2, v2 = std::rotl(v2, 32);
  }
  void word(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Builds the word lowest byte first whatever the host's byte order, so the hash does not depend on
// the machine; n must be at most 8, and 0 gives 0.
std::uint64_t word_at(const unsigned char* p, std::size_t n) {
  std::uint64_t m = 0;
  for (std::size_t k = 0; k < n; ++k) m |= std::uint64_t{p[k]} << (8 * k);
  return m;
}

std::size_t mix(std::size_t h, std::uint64_t v) { return (h ^ v) * 0x100000001b3ull; }

}  // namespace

std::size_t KeyHash::operator()(const Key& k) const {
  std::size_t h = mix(0xcbf29ce484222325ull, k.area);
  h = mix(h, k.mesh);
  // The cast through uint32 keeps a negative step from being sign-extended: -1 is mixed in as
  // 0xFFFFFFFF with the upper half zero.
  for (const std::int32_t t : k.turn) h = mix(h, static_cast<std::uint32_t>(t));
  for (const std::int32_t p : k.place) h = mix(h, static_cast<std::uint32_t>(p));
  return h;
}

std::size_t TargetHash::operator()(const Target& t) const {
  if (const auto* key = std::get_if<Key>(&t.is)) return KeyHash{}(*key);
  const auto& face = std::get<Target::Face>(t.is);
  // Equality compares room names by content, so the name is hashed and not its pointer.
  return mix(face.room ? std::hash<std::string>{}(*face.room) : 0, face.face);
}

std::uint64_t siphash13(std::string_view bytes) {
  Sip s;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) s.word(word_at(p + at, 8));
  // The last word holds the 0 to 7 left-over bytes with the length's low byte on top: 10 bytes
  // make one whole word, then two bytes and a 10 in bits 56 to 63.
  s.word(word_at(p + whole, bytes.size() - whole) | std::uint64_t{bytes.size() & 0xFF} << 56);
  s.v2 ^= 0xFF;
  for (int k = 0; k < 3; ++k) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t area_hash(std::string_view area) {
  std::string bytes(area);
  bytes.push_back(static_cast<char>(0xFF));
  return siphash13(bytes);
}

Key key_of(std::uint64_t area, std::uint32_t mesh, const engine::scene::Transform& transform) {
  const auto steps = objects::steps_of(transform);
  Key key;
  key.area = area;
  key.mesh = mesh;
  std::copy(steps.begin(), steps.begin() + 9, key.turn.begin());
  std::copy(steps.begin() + 9, steps.end(), key.place.begin());
  return key;
}

std::vector<std::optional<Key>> frame_keys(const engine::scene::Frame& frame, const resources::Resources& store) {
  std::vector<std::optional<Key>> keys;
  keys.reserve(frame.models.size());
  const std::uint64_t area = area_hash(frame.place_name.text());
  for (const engine::scene::Model& model : frame.models) {
    const auto found = store.mesh_ids.find(model.mesh.text());
    if (found == store.mesh_ids.end()) {
      // An empty entry keeps the result in step with frame.models, so index i means the same model
      // in both.
      keys.emplace_back();
      continue;
    }
    keys.push_back(key_of(area, found->second, model.transform));
  }
  return keys;
}

}  // namespace gpu::ground::still
