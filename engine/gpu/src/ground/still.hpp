#pragma once
// What names one still object's grounding: where it stands and what it is.

#include <array>
#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/src/scene.hpp"

namespace gpu::resources {
struct Resources;
}

namespace gpu::ground::still {

// The area's hash, the mesh, and its turn and place rounded to whole steps.
struct Key {
  std::uint64_t area = 0;
  std::uint32_t mesh = 0;
  std::array<std::int32_t, 9> turn{};
  std::array<std::int32_t, 3> place{};
  friend bool operator==(const Key&, const Key&) = default;
};
struct KeyHash {
  std::size_t operator()(const Key& key) const;
};

// (contact, sky) of a texel, each 0 .. 1.
using Pair = std::array<float, 2>;

// SipHash-1-3 with both keys zero over the bytes, finished to 64 bits.
std::uint64_t siphash13(std::string_view bytes);
// The area's hash: SipHash-1-3 over its name followed by one byte 0xFF.
std::uint64_t area_hash(std::string_view area);
// The key of a mesh standing at `transform` in the area of `area` (its hash).
Key key_of(std::uint64_t area, std::uint32_t mesh, const engine::scene::Transform& transform);
// One key per model of the frame, in its order: none for a mesh name the
// store does not know. The area is the frame's place name.
std::vector<std::optional<Key>> frame_keys(const engine::scene::Frame& frame, const resources::Resources& store);

// A placement shown in the latest drawn frame.
struct Seen {
  std::string name;                        // the model's
  std::optional<std::uint64_t> first_step;  // none when already placed when first seen
  std::uint64_t last_seen = 0;              // the still counter of the frame that showed it last
  engine::scene::Transform transform;
};

// What composed texels are laid for: a room face, or a still object's own charts.
struct Target {
  struct Face {
    std::shared_ptr<const std::string> room;
    std::uint32_t face = 0;
    friend bool operator==(const Face& a, const Face& b) {
      return a.face == b.face && (a.room == b.room || (a.room && b.room && *a.room == *b.room));
    }
  };
  std::variant<Face, Key> is;
  friend bool operator==(const Target&, const Target&) = default;
};
struct TargetHash {
  std::size_t operator()(const Target& target) const;
};

// A still object whose ground is laid.
struct Placed {
  // x, y, layer, w, h per face chart, in face order; a chart spans (w + 2) x (h + 2).
  std::vector<std::array<std::uint32_t, 5>> spots;
  std::vector<Pair> texels;  // its own ground, chart after chart
  std::vector<std::pair<Target, std::vector<Pair>>> touched;  // the takes it casts
  std::uint32_t first = 0, count = 0;  // its place records
  bool standing = false;  // shown standing still now: only then drawn grounded and casting
};

// A room face charted again because still objects shade it.
struct Recharted {
  std::shared_ptr<const std::string> room;
  std::vector<std::uint32_t> corners;  // vertex indices in the room's mesh
  std::vector<Pair> under;             // the room's own ground over the chart
  std::optional<std::vector<std::uint8_t>> saved;  // the corners' records before redirection
  std::uint32_t w = 0, h = 0;
  std::uint32_t x = 0, y = 0, layer = 0;
};

}  // namespace gpu::ground::still
