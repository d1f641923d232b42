#pragma once
// The keys of the modern looks' pipelines: the looks byte (which of the
// lighting, shadows and grounding a variant draws) and the lighting ways.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/gpu/src/picture.hpp"

namespace gpu::looks {

// A float's place in the total order as a signed integer: negative values
// have their magnitude bits flipped so larger magnitudes sort lower.
std::int32_t total_order(float f);

// The looks byte's bits, each a boolean override of the scene-with-looks module.
inline constexpr std::uint8_t LIGHTING = 0x01;
inline constexpr std::uint8_t SHADOWS = 0x02;
inline constexpr std::uint8_t GROUNDING = 0x04;
inline constexpr std::uint8_t REFERENCE = 0x08;
inline constexpr std::uint8_t SHOW_GROUND = 0x10;
inline constexpr std::uint8_t SHOW_SHADOW = 0x20;
inline constexpr std::uint8_t BEAM = 0x40;

// All seven overrides of a looks byte, 1 for a set bit and 0 for a clear one.
picture::Constants byte_constants(std::uint8_t looks);

// The lighting ways of a looks set.
struct Ways {
  std::uint8_t bits = 0;

  static constexpr std::uint8_t SOFT_WAY = 0x1;
  static constexpr std::uint8_t LAMP_WAY = 0x2;
  static constexpr std::uint8_t BEAM_RIM = 0x4;
  // Every way: fixes none, the looks' numbers decide.
  static constexpr std::uint8_t BY_VIEW = 7;

  // SOFT_WAY, LAMP_WAY, BEAM_RIM in that order; none for 7.
  picture::Constants constants() const;

  auto operator<=>(const Ways&) const = default;
};

// "Ways(5)".
std::string to_string(Ways ways);

// One occluder as the frame drawing gathers it: its rows of four floats
// and the key it is ordered by.
using Occluder = std::pair<std::vector<std::array<float, 4>>, float>;

// Orders occluders by key, ascending in the total order of floats (negative
// zero before positive zero, a NaN by its sign before or after every
// number), keeping the gathered order among equal keys.
void order_occluders(std::vector<Occluder>& occluders);

}  // namespace gpu::looks
