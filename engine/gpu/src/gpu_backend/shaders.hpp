#pragma once
// Shaders: GLSL texts compiled to SPIR-V at run time, and the one table that
// gives every pipeline-overridable constant its specialization id, so one
// SPIR-V serves every variant of a pipeline.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"

namespace gpu_backend::shaders {

enum class Stage : std::uint8_t { vertex, fragment, compute };

// The specialization id of an overridable constant, by its name; nothing for
// a name not in the table. GLSL declares a constant with the id the compile
// defines as QM_ID_<NAME>:
//   layout(constant_id = QM_ID_SHAKE) const float SHAKE = 0.0;
std::optional<std::uint32_t> constant_id(std::string_view name);

// Every name in the table, in id order.
std::span<const std::string_view> constant_names();

// The text compiled for one entry point of a GLSL text: the stage's macro
// (VERTEX, FRAGMENT or COMPUTE), `<entry>` as `main` and QM_ID_<NAME> for
// every table constant are defined after the #version line, and the lines
// after keep their numbers. Compiling it alone gives the entry's SPIR-V.
std::string text_for(std::string_view source, Stage stage, std::string_view entry);

// Compiles one entry point of a GLSL text (its text_for). The error names the
// label, the entry and the compiler's message.
engine::Result<std::vector<std::uint32_t>> compile(std::string_view source, std::string_view label,
                                                   Stage stage, std::string_view entry);

// What else a compile depends on, for program keys: the target environment's
// Vulkan version, the SPIR-V version made (major, minor), the compiler's
// version text and the optimisation level.
struct Settings {
  std::uint32_t vulkan = 0;
  std::uint8_t spirv_major = 0;
  std::uint8_t spirv_minor = 0;
  std::string compiler;
  std::uint8_t optimisation = 0;
};
const Settings& settings();

// The kinds of specialization constant a SPIR-V module declares.
enum class ConstantKind : std::uint8_t { boolean, int32, uint32, float32, float64 };

// The specialization constants of a module: id -> kind.
std::map<std::uint32_t, ConstantKind> constants_of(std::span<const std::uint32_t> spirv);

// Four bytes that hold `value` converted to the kind as the standard converts
// an override's number: a boolean is value != 0, integers are truncated and
// saturated, a float is rounded to the nearest.
std::vector<std::byte> constant_bytes(ConstantKind kind, double value);

}  // namespace gpu_backend::shaders
