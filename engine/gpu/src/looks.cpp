/*
 * Turns the looks byte and the lighting ways into named shader overrides, and sorts occluders by
 * their float key through an integer mapping.
 */
#include "engine/gpu/src/looks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace gpu::looks {

picture::Constants byte_constants(std::uint8_t looks) {
  static constexpr const char* NAMES[] = {"LIGHTING",    "SHADOWS",     "GROUNDING", "REFERENCE",
                                          "SHOW_GROUND", "SHOW_SHADOW", "BEAM"};
  picture::Constants out;
  // Bit i goes to NAMES[i], so the names must keep the order of the header's bit constants: 0x41
  // sets LIGHTING and BEAM alone.
  for (unsigned i = 0; i < 7; ++i) out.emplace_back(NAMES[i], (looks >> i) & 1u ? 1.0 : 0.0);
  return out;
}

picture::Constants Ways::constants() const {
  if (bits == BY_VIEW) return {};
  return {{"SOFT_WAY", (bits & SOFT_WAY) ? picture::PATH_BY_VIEW : picture::PATH_NEVER},
          {"LAMP_WAY", (bits & LAMP_WAY) ? picture::PATH_ALWAYS : picture::PATH_NEVER},
          {"BEAM_RIM", (bits & BEAM_RIM) ? picture::PATH_BY_VIEW : picture::PATH_NEVER}};
}

std::string to_string(Ways ways) { return fmt::format("Ways({})", ways.bits); }

namespace {

}  // namespace

std::int32_t total_order(float f) {
  const auto bits = std::bit_cast<std::int32_t>(f);
  // For a negative float the shifts make the mask 0x7FFFFFFF, otherwise 0: -0.0 becomes -1, just
  // under +0.0 at 0.
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

void order_occluders(std::vector<Occluder>& occluders) {
  std::stable_sort(occluders.begin(), occluders.end(),
                   [](const Occluder& a, const Occluder& b) { return total_order(a.second) < total_order(b.second); });
}

}  // namespace gpu::looks
