#pragma once
// What names one still object's grounding: where it stands and what it is.

#include <array>
#include <cstdint>

namespace gpu::ground::still {

// The area's hash, the mesh, and its turn and place rounded to whole steps.
struct Key {
  std::uint64_t area = 0;
  std::uint32_t mesh = 0;
  std::array<std::int32_t, 9> turn{};
  std::array<std::int32_t, 3> place{};
  friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace gpu::ground::still
