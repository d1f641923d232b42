#include "engine/gpu/src/looks.hpp"

#include <fmt/format.h>

namespace gpu::looks {

picture::Constants byte_constants(std::uint8_t looks) {
  static constexpr const char* NAMES[] = {"LIGHTING",    "SHADOWS",     "GROUNDING", "REFERENCE",
                                          "SHOW_GROUND", "SHOW_SHADOW", "BEAM"};
  picture::Constants out;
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

}  // namespace gpu::looks
