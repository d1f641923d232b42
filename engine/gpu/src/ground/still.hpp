#pragma once
// What names one still object's grounding: where it stands and what it is.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

}  // namespace gpu::ground::still
