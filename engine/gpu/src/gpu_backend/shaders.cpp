/*
 * Turns GLSL text into SPIR-V words and works with the specialization constants those words
 * declare. The position of a name in one table is its id: constant_id looks it up, and text_for
 * writes the same number into the source as a define, so shader and caller agree without a second
 * list. compile passes the output of text_for to a shared shaderc compiler and copies the words
 * out. settings reports the target and optimisation level that compile uses. constants_of reads
 * ids and kinds back from a finished module, and constant_bytes encodes a number for such a kind.
 */
#include "engine/gpu/src/gpu_backend/shaders.hpp"

#include <fmt/format.h>
#include <glslang/build_info.h>
#include <shaderc/shaderc.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace gpu_backend::shaders {
namespace {

// Ids are positions: a new name goes at the end so older ids never move.
constexpr std::array<std::string_view, 46> NAMES = {
    // The scene's paths.
    "STEADY_3D", "JITTER", "FINE_JITTER", "DOTS_PIXEL", "EFFECTS_ORIGINAL", "OWN_PICTURE",
    "SMOOTH", "FOG", "POINT_LIGHT", "EFFECTS_FINE", "HDR_OVER", "HDR_LIT",
    // The scene's other choices.
    "NO_LAYER", "CUTS", "IN_ORDER", "SHAKE", "NAMES",
    // The looks.
    "LIGHTING", "SHADOWS", "GROUNDING", "REFERENCE", "SHOW_GROUND", "SHOW_SHADOW", "BEAM",
    "SOFT_WAY", "LAMP_WAY", "BEAM_RIM", "BEAM_CUTS",
    // The output's paths.
    "SCALED", "BLACK_LEVEL", "SMOOTH_BASE", "ORIGINAL", "EFFECTS_DOTS", "GREY", "JITTER_2D",
    "DOTS_PIXEL_2D", "FINE_2D", "HDR_LIFT", "HDR_GREY", "HDR_PAST_WHITE", "HDR_LAYERS",
    "HDR_LIT_AREA", "LARGE", "TWO_LEVELS", "IN_LIGHT",
    // Work-group sizes chosen per pipeline.
    "WORKGROUP_SIZE",
};

// Shared by compile and settings, so the values reported for program keys are the ones compiled
// with.
constexpr auto TARGET = shaderc_env_version_vulkan_1_3;
constexpr auto OPTIMISATION = shaderc_optimization_level_performance;

// Owns the shaderc handle: acquired on construction, released once on destruction.
struct Compiler {
  shaderc_compiler_t compiler = nullptr;
  Compiler() : compiler(shaderc_compiler_initialize()) {}
  ~Compiler() { shaderc_compiler_release(compiler); }
};

Compiler& compiler() {
  // Made once; shaderc compiles from several threads with one compiler.
  static Compiler the;
  return the;
}

const char* stage_macro(Stage stage) {
  switch (stage) {
    case Stage::vertex: return "VERTEX";
    case Stage::fragment: return "FRAGMENT";
    case Stage::compute: return "COMPUTE";
  }
  return "";
}

shaderc_shader_kind stage_kind(Stage stage) {
  switch (stage) {
    case Stage::vertex: return shaderc_vertex_shader;
    case Stage::fragment: return shaderc_fragment_shader;
    case Stage::compute: return shaderc_compute_shader;
  }
  return shaderc_glsl_infer_from_source;
}

}  // namespace

// A linear search whose index is the id: "STEADY_3D" gives 0 and "JITTER" gives 1, the same
// numbers text_for defines.
std::optional<std::uint32_t> constant_id(std::string_view name) {
  for (std::size_t i = 0; i < NAMES.size(); ++i) {
    if (NAMES[i] == name) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

std::span<const std::string_view> constant_names() { return NAMES; }

std::string text_for(std::string_view source, Stage stage, std::string_view entry) {
  // The defines go after the #version line (it must come first); a source
  // without one gets them at its top.
  std::size_t after = 0;
  // Number of the line now being read, counted from 1; after the #version line is found, it is the
  // number of the line following it.
  std::size_t line = 1;
  for (std::size_t at = 0; at < source.size();) {
    std::size_t end = source.find('\n', at);
    std::string_view text = source.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    std::size_t first = text.find_first_not_of(" \t");
    if (first != std::string_view::npos && text.substr(first).starts_with("#version")) {
      after = end == std::string_view::npos ? source.size() : end + 1;
      ++line;
      break;
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
    ++line;
  }
  // No #version was found, so the whole source follows the defines and numbering restarts at 1.
  if (after == 0) line = 1;
  std::string out(source.substr(0, after));
  // A #version line that ends the source without a newline would otherwise run into the first
  // define.
  if (after > 0 && out.back() != '\n') out += '\n';
  // Renaming the entry to main lets compile always ask for "main"; an entry already called main is
  // unaffected, since a macro is not expanded again inside itself.
  out += fmt::format("#define {} 1\n#define {} main\n", stage_macro(stage), entry);
  for (std::size_t i = 0; i < NAMES.size(); ++i) out += fmt::format("#define QM_ID_{} {}\n", NAMES[i], i);
  // The next line is numbered as it was in the source.
  out += fmt::format("#line {}\n", line);
  out += source.substr(after);
  return out;
}

engine::Result<std::vector<std::uint32_t>> compile(std::string_view source, std::string_view label,
                                                   Stage stage, std::string_view entry) {
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, TARGET);
  shaderc_compile_options_set_source_language(options, shaderc_source_language_glsl);
  shaderc_compile_options_set_optimization_level(options, OPTIMISATION);
  const std::string text = text_for(source, stage, entry);
  // An owned copy, because a string_view need not end in a null and shaderc takes a C string.
  std::string name(label.empty() ? "shader" : label);
  shaderc_compilation_result_t result =
      shaderc_compile_into_spv(compiler().compiler, text.data(), text.size(),
                               stage_kind(stage), name.c_str(), "main", options);
  shaderc_compile_options_release(options);
  // A starting value only; both branches below replace it.
  engine::Result<std::vector<std::uint32_t>> out = engine::fail("no result");
  if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
    // Copied into a string because the text belongs to the result, which is released before
    // returning.
    std::string message = shaderc_result_get_error_message(result);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    out = engine::fail("the shader \"{}\" does not compile for {} ({}): {}", name, entry,
                       stage_macro(stage), message);
  } else {
    std::size_t bytes = shaderc_result_get_length(result);
    // The length is in bytes and SPIR-V words are four bytes each; the copy must happen before the
    // result is released.
    std::vector<std::uint32_t> words(bytes / 4);
    std::memcpy(words.data(), shaderc_result_get_bytes(result), words.size() * 4);
    out = std::move(words);
  }
  shaderc_result_release(result);
  return out;
}

const Settings& settings() {
  // Built on the first call and then shared, so the returned reference stays valid.
  static const Settings the = [] {
    Settings s;
    s.vulkan = TARGET;
    unsigned version = 0, revision = 0;
    shaderc_get_spv_version(&version, &revision);
    // The version word holds major in bits 16 to 23 and minor in bits 8 to 15: 0x00010600 gives 1
    // and, once the cast drops the higher bits, 6.
    s.spirv_major = static_cast<std::uint8_t>(version >> 16);
    s.spirv_minor = static_cast<std::uint8_t>(version >> 8);
    s.compiler = fmt::format("glslang {}.{}.{}{} spirv {:#x} revision {}", GLSLANG_VERSION_MAJOR,
                             GLSLANG_VERSION_MINOR, GLSLANG_VERSION_PATCH, GLSLANG_VERSION_FLAVOR,
                             version, revision);
    s.optimisation = static_cast<std::uint8_t>(OPTIMISATION);
    return s;
  }();
  return the;
}

// Walks the instructions once to collect three maps, then joins them: SpecId to constant, constant
// to type, type to kind. A module no longer than its header gives an empty map.
std::map<std::uint32_t, ConstantKind> constants_of(std::span<const std::uint32_t> spirv) {
  std::map<std::uint32_t, ConstantKind> found;
  if (spirv.size() < 5) return found;
  std::unordered_map<std::uint32_t, std::uint32_t> spec_ids;  // result id -> SpecId
  std::unordered_map<std::uint32_t, ConstantKind> types;      // type id -> kind
  std::unordered_map<std::uint32_t, std::uint32_t> typed;     // constant id -> type id
  // The first five words are the module header; instructions start after them.
  std::size_t at = 5;
  while (at < spirv.size()) {
    std::uint32_t word = spirv[at];
    // The high half of an instruction's first word is its length in words, the low half its
    // opcode: 0x00040047 is four words of opcode 71.
    std::uint32_t count = word >> 16;
    std::uint32_t op = word & 0xFFFF;
    // A zero length would loop forever, and one past the end would read outside the span; what was
    // collected so far is still used.
    if (count == 0 || at + count > spirv.size()) break;
    const std::uint32_t* w = &spirv[at];
    if (op == 71 && count >= 4 && w[2] == 1) spec_ids[w[1]] = w[3];  // OpDecorate SpecId
    if (op == 20 && count >= 2) types[w[1]] = ConstantKind::boolean;  // OpTypeBool
    // Integer type: the fourth word is the signedness, nonzero for signed.
    if (op == 21 && count >= 4) types[w[1]] = w[3] ? ConstantKind::int32 : ConstantKind::uint32;
    if (op == 22 && count >= 3)
      types[w[1]] = w[2] == 64 ? ConstantKind::float64 : ConstantKind::float32;
    // Scalar specialization constants (true, false, or a number): the type id comes before the
    // result id.
    if ((op == 48 || op == 49 || op == 50) && count >= 3) typed[w[2]] = w[1];
    at += count;
  }
  // Joined after the walk because decorations precede types and constants in a module. An id
  // lacking a recorded constant or type is skipped.
  for (auto [id, spec] : spec_ids) {
    auto t = typed.find(id);
    if (t == typed.end()) continue;
    auto k = types.find(t->second);
    if (k == types.end()) continue;
    found[spec] = k->second;
  }
  return found;
}

std::vector<std::byte> constant_bytes(ConstantKind kind, double value) {
  std::vector<std::byte> out(kind == ConstantKind::float64 ? 8 : 4);
  // Copies sizeof v bytes, so the casts below set the width and must match the size chosen for
  // out.
  auto put = [&](auto v) { std::memcpy(out.data(), &v, sizeof v); };
  // Brings the value into range before the integer cast, which is undefined for values that do not
  // fit. For uint32, 3.9 becomes 3, -1.5 becomes 0 and 5e9 becomes 4294967295; NaN becomes 0.
  auto clamp_to = [&](double lo, double hi) {
    if (std::isnan(value)) return 0.0;
    return std::trunc(std::fmin(std::fmax(value, lo), hi));
  };
  switch (kind) {
    // Stored as a full 32-bit 0 or 1. NaN compares unequal to zero, so it gives 1.
    case ConstantKind::boolean: put(static_cast<std::uint32_t>(value != 0.0 ? 1 : 0)); break;
    case ConstantKind::int32:
      put(static_cast<std::int32_t>(clamp_to(-2147483648.0, 2147483647.0)));
      break;
    case ConstantKind::uint32: put(static_cast<std::uint32_t>(clamp_to(0.0, 4294967295.0))); break;
    case ConstantKind::float32: put(static_cast<float>(value)); break;
    case ConstantKind::float64: put(value); break;
  }
  return out;
}

}  // namespace gpu_backend::shaders
