/*
 * Finds which specialization constants a stage's SPIR-V reads and cuts a pipeline's constants down
 * to those. Reads::of walks the module's instructions in order, traces computed constants back to
 * the ones carrying a SpecId, notes what each function reads and calls, then follows the calls
 * from the entry point's function. It stores the result as texts, names and decimal ids alike, and
 * Reads::filter matches the given constants against these. A malformed instruction ends a walk
 * early, and what was gathered before it still counts.
 */
#include "engine/gpu/src/gpu_backend/reads.hpp"

#include <fmt/format.h>

#include <unordered_map>
#include <unordered_set>

namespace gpu_backend::reads {
namespace {

// SPIR-V opcode numbers. An instruction's first word holds its opcode in the low 16 bits and its
// length in words, that word included, in the high 16.
constexpr std::uint32_t OP_NAME = 5;
constexpr std::uint32_t OP_ENTRY_POINT = 15;
constexpr std::uint32_t OP_FUNCTION = 54;
constexpr std::uint32_t OP_FUNCTION_END = 56;
constexpr std::uint32_t OP_FUNCTION_CALL = 57;
constexpr std::uint32_t OP_VARIABLE = 59;
constexpr std::uint32_t OP_DECORATE = 71;
constexpr std::uint32_t OP_EXECUTION_MODE_ID = 331;
constexpr std::uint32_t DECORATION_SPEC_ID = 1;

// SPIR-V packs strings four bytes to a word, lowest byte first, ended by a zero byte: "main" is
// 0x6E69616D followed by a zero word. Without a zero byte the text ends with the last of the
// `count` words.
std::string literal(const std::uint32_t* w, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    for (int b = 0; b < 4; ++b) {
      char c = static_cast<char>(w[i] >> (8 * b));
      if (c == 0) return out;
      out += c;
    }
  }
  return out;
}

const char* stage_name(shaders::Stage stage) {
  switch (stage) {
    case shaders::Stage::vertex: return "Vertex";
    case shaders::Stage::fragment: return "Fragment";
    case shaders::Stage::compute: return "Compute";
  }
  return "?";
}

}  // namespace

void calls_in(std::span<const std::uint32_t> body, std::vector<std::uint32_t>& list) {
  // Every block of a body lies between its OpFunction and OpFunctionEnd, so
  // the nested blocks, both branches, every case and every loop are walked
  // by going through its instructions in order.
  for (std::size_t at = 0; at < body.size();) {
    const std::uint32_t count = body[at] >> 16, op = body[at] & 0xFFFF;
    // A length of zero would keep the walk in place forever, and one past the end would read
    // outside the body.
    if (count == 0 || at + count > body.size()) return;
    // The called function's id is the fourth word, after the result type and result id: 0x00040039
    // starts a call (opcode 57) of four words, one without arguments.
    if (op == OP_FUNCTION_CALL && count >= 4) list.push_back(body[at + 3]);
    at += count;
  }
}

Entry Reads::of(std::span<const std::uint32_t> spirv, shaders::Stage stage, std::string name) {
  Entry entry{stage, std::move(name), {}};
  // The module header takes five words, so anything shorter has no instructions and the entry
  // reads nothing.
  if (spirv.size() < 5) return entry;

  std::unordered_map<std::uint32_t, std::uint32_t> spec_ids;     // result id -> SpecId
  std::unordered_map<std::uint32_t, std::string> names;
  // Every constant computed from specialization constants -> those it is computed from.
  std::unordered_map<std::uint32_t, std::unordered_set<std::uint32_t>> from;
  std::unordered_set<std::uint32_t> everyone;  // read by every entry
  struct Function {
    std::unordered_set<std::uint32_t> reads;
    std::vector<std::uint32_t> calls;
  };
  std::unordered_map<std::uint32_t, Function> functions;
  std::vector<std::uint32_t> sized_by;
  std::uint32_t entry_function = 0;
  bool entry_seen = false;

  // The decorations come before the constants, so SpecIds are known first.
  std::uint32_t current = 0;
  std::size_t body_start = 0;
  for (std::size_t at = 5; at < spirv.size();) {
    const std::uint32_t count = spirv[at] >> 16, op = spirv[at] & 0xFFFF;
    if (count == 0 || at + count > spirv.size()) break;
    const std::uint32_t* w = &spirv[at];
    // Adds the constants with a SpecId behind every operand from word `first` on. Operands are not
    // told apart from literals, so a literal equal to such an id is counted too, which can only
    // add reads.
    auto refers = [&](std::size_t first, std::unordered_set<std::uint32_t>& into) {
      for (std::size_t i = first; i < count; ++i) {
        auto f = from.find(w[i]);
        if (f != from.end()) into.insert(f->second.begin(), f->second.end());
      }
    };
    if (current != 0) {
      if (op == OP_FUNCTION_END) {
        // The calls are gathered once the body's end is known; `at` is the OpFunctionEnd itself,
        // which the span leaves out.
        calls_in(spirv.subspan(body_start, at - body_start), functions[current].calls);
        current = 0;
      } else {
        // Any operand that is such a constant: a superset of the true reads.
        refers(1, functions[current].reads);
      }
    } else if (op == OP_FUNCTION && count >= 5) {
      current = w[2];
      body_start = at;
      functions[current];
    } else if (op == OP_NAME && count >= 3) {
      names[w[1]] = literal(w + 2, count - 2);
    } else if (op == OP_ENTRY_POINT && count >= 3 && !entry_seen) {
      // Only the first entry point counts, as the module is compiled for one.
      entry_seen = true;
      entry_function = w[2];
    } else if (op == OP_DECORATE && count >= 4 && w[2] == DECORATION_SPEC_ID) {
      spec_ids[w[1]] = w[3];
    } else if ((op == 48 || op == 49 || op == 50) && count >= 3) {  // the specialization constants
      // A constant with a SpecId is its own source. One without cannot be set by a pipeline and is
      // left out, so every id reaching `read` has a SpecId.
      if (spec_ids.count(w[2])) from[w[2]] = {w[2]};
    } else if ((op == 51 || op == 52) && count >= 3) {  // computed from others
      std::unordered_set<std::uint32_t> sources;
      // The operands' sources are already resolved, so the set stays flat: with N given by SpecId
      // 7 and M = N * 2, M maps to {N}, and so does anything computed from M.
      refers(3, sources);
      if (!sources.empty()) from[w[2]] = std::move(sources);
    } else if (op == OP_EXECUTION_MODE_ID && count >= 3) {
      // It comes before the constants it names: looked at after the walk.
      sized_by.insert(sized_by.end(), w + 3, w + count);
    } else if ((op >= 19 && op <= 39) || op == OP_VARIABLE) {
      // Array sizes, initial values and workgroup sizes are every entry's.
      refers(2, everyone);
    }
    at += count;
  }
  // The workgroup size given by constants is named by the execution mode or
  // decorated, not referred to.
  for (std::uint32_t id : sized_by) {
    auto f = from.find(id);
    if (f != from.end()) everyone.insert(f->second.begin(), f->second.end());
  }
  for (std::size_t at = 5; at < spirv.size();) {
    const std::uint32_t count = spirv[at] >> 16, op = spirv[at] & 0xFFFF;
    if (count == 0 || at + count > spirv.size()) break;
    // Decoration 11 with value 25 is BuiltIn WorkgroupSize. It stands before the constant it
    // marks, so it needs this second walk, after `from` is filled.
    if (op == OP_DECORATE && count >= 4 && spirv[at + 2] == 11 && spirv[at + 3] == 25) {
      auto f = from.find(spirv[at + 1]);
      if (f != from.end()) everyone.insert(f->second.begin(), f->second.end());
    }
    at += count;
  }

  std::unordered_set<std::uint32_t> read = everyone;
  std::vector<std::uint32_t> work{entry_function};
  std::unordered_set<std::uint32_t> visited;
  while (!work.empty()) {
    std::uint32_t f = work.back();
    work.pop_back();
    // A function reached by several calls is handled once, which also ends the loop on a cycle.
    if (!visited.insert(f).second) continue;
    auto found = functions.find(f);
    // Without an entry point the id is 0, which no function has, and only the reads common to
    // every entry remain.
    if (found == functions.end()) continue;
    read.insert(found->second.reads.begin(), found->second.reads.end());
    work.insert(work.end(), found->second.calls.begin(), found->second.calls.end());
  }
  for (std::uint32_t id : read) {
    auto n = names.find(id);
    if (n != names.end() && !n->second.empty()) entry.reads.insert(n->second);
    // The id is added even when there is a name, so either text finds the constant: N above gives
    // "N" and "7".
    entry.reads.insert(std::to_string(spec_ids[id]));
  }
  return entry;
}

// The pointer leads into `entries` and holds only until that vector changes.
const Entry* Reads::find(shaders::Stage stage, const std::string& name) const {
  for (const Entry& e : entries) {
    if (e.stage == stage && e.name == name) return &e;
  }
  return nullptr;
}

// Keeps the order of `given`. A constant passes by its own text or by the id constant_id finds for
// it.
Constants Reads::filter(shaders::Stage stage, const std::string& name, const Constants& given) const {
  const Entry* e = find(stage, name);
  if (!e) return given;
  Constants out;
  for (const auto& [constant, value] : given) {
    auto id = shaders::constant_id(constant);
    if (e->reads.count(constant) || (id && e->reads.count(std::to_string(*id)))) out.emplace_back(constant, value);
  }
  return out;
}

// One vertex entry reading N prints as Reads { entries: [(Vertex, "main", {"7", "N"})] }; the set
// keeps the texts sorted, so the output is stable.
std::string Reads::debug() const {
  std::string out = "Reads { entries: [";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    out += fmt::format("{}({}, \"{}\", {{", i ? ", " : "", stage_name(e.stage), e.name);
    bool first = true;
    for (const std::string& r : e.reads) {
      out += fmt::format("{}\"{}\"", first ? "" : ", ", r);
      first = false;
    }
    out += "})";
  }
  return out + "] }";
}

}  // namespace gpu_backend::reads
