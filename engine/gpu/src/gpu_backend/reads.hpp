#pragma once
// Which pipeline-overridable constants each entry point of a shader module
// reads, found in the entry's SPIR-V, so a pipeline hands a stage only the
// constants it reads.

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/gpu_backend/shaders.hpp"

namespace gpu_backend::reads {

struct Entry {
  shaders::Stage stage = shaders::Stage::vertex;
  std::string name;
  // The texts by which the pipeline may give the constants it reads: each
  // constant's name (when the module names it) and its id in decimal.
  std::set<std::string> reads;
  bool operator==(const Entry&) const = default;
};

struct Reads {
  std::vector<Entry> entries;

  // The entry of a stage's SPIR-V (compiled for one entry point): the
  // constants its function and every function it calls, however deeply, read,
  // those every entry reads (array sizes, variables' initial values, the
  // workgroup size), and those they are computed from.
  static Entry of(std::span<const std::uint32_t> spirv, shaders::Stage stage, std::string name);

  // The first entry of the stage kind and name, if any.
  const Entry* find(shaders::Stage stage, const std::string& name) const;
  // The given constants the entry reads; all of them when it has no entry.
  Constants filter(shaders::Stage stage, const std::string& name, const Constants& given) const;
  // "Reads { entries: [...] }".
  std::string debug() const;
};

// Appends to `list` every function called anywhere in a function body (the
// words from its OpFunction to its OpFunctionEnd); one called twice is listed
// twice.
void calls_in(std::span<const std::uint32_t> body, std::vector<std::uint32_t>& list);

}  // namespace gpu_backend::reads
