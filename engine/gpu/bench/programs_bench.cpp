// A stage taken from the programs file (read, unpack, validate, module)
// against the same entry compiled from its GLSL text, side by side, for a
// small and a large module.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <benchmark/benchmark.h>

#include <fstream>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/programs.hpp"
#include "engine/gpu/tests/quad.hpp"
#include "testing/src/temp_folder.hpp"

namespace programs_bench {
namespace {

namespace fs = std::filesystem;
using namespace gpu_backend;

// A module of many functions, each calling the one before: a large program.
std::string large_text() {
  // f0 ends the chain and comes first, because GLSL needs a function declared before it is called.
  std::string text = "#version 450\nlayout(local_size_x = 64) in;\n"
                     "layout(set = 0, binding = 0) buffer Out { float values[]; };\n"
                     "float f0(float x) { return x; }\n";
  // Makes f1 to f119. For i = 7 the loop runs 2 + 7 % 5 = 4 times and the function then calls f6;
  // doubled braces come out of the formatter as single ones.
  for (int i = 1; i < 120; ++i) {
    text += fmt::format(
        "float f{0}(float x) {{ float s = 0.0; for (int k = 0; k < {1}; ++k) s += sin(x * {0}.0 + float(k)); "
        "return s * 0.5 + f{2}(x * 0.75 + 0.125); }}\n",
        i, 2 + i % 5, i - 1);
  }
  // Calls the last function, so the number must stay one below the loop's bound. Storing the
  // result in the buffer keeps the whole chain in use.
  text += "void cs_large() { uint i = gl_GlobalInvocationID.x; values[i] = f119(float(i)); }\n";
  return text;
}

// The first three fields are given when the case is made; pack fills in key and file, and file
// stays empty if packing fails.
struct Case {
  std::string text;
  shaders::Stage stage;
  std::string entry;
  programs::Key key = 0;
  std::optional<programs::File> file;
};

struct Bench {
  gpu::device::Gpu gpu;
  Case small{gpu::testing::QUAD, shaders::Stage::fragment, "fs_quad"};
  Case large{large_text(), shaders::Stage::compute, "cs_large"};
  std::string why;  // why a case was not packed; empty when both were

  // Each case packed alone in `folder`, as a dump and the packer would.
  void pack(Case& c, const fs::path& folder, const std::string& name) {
    // A folder for each case, so that its pack holds this one program and nothing of the other.
    const fs::path in = folder / name;
    fs::create_directories(in);
    auto words = shaders::compile(c.text, name, c.stage, c.entry);
    if (!words) {
      why = name + ": " + words.error();
      return;
    }
    // Made from the text, stage and entry. It names the two files below and is what from_pack
    // later asks the pack for.
    c.key = programs::program_key(programs::module_hash(c.text), c.stage, c.entry);
    const std::string stem = programs::hex(c.key);
    std::ofstream(in / (stem + ".info")) << programs::Facts::of(*words).write();
    // Opened as binary and sized in bytes, four to a word. Both streams are temporaries that close
    // at the end of their statement, so the files are complete before the packer reads them.
    std::ofstream(in / (stem + ".spv"), std::ios::binary)
        .write(reinterpret_cast<const char*>(words->data()), static_cast<std::streamsize>(words->size() * 4));
    const fs::path out = folder / (name + ".pack");
    if (!gpu::programs::pack(in, out)) {
      why = name + ": not packed";
      return;
    }
    c.file = programs::File::open(out);
    if (!c.file) why = name + ": the pack did not open";
  }
};

Bench& bench() {
  static Bench* b = [] {
    // Gives only the device; the cases take their default values. std::get throws if no headless
    // device was opened.
    auto* made = new Bench{std::get<gpu::device::Gpu>(gpu::device::Gpu::headless())};
    // The packs stay open; their files go with the folder once packed.
    const ::testing::temp_folder::Folder folder{"qm-programs-bench"};
    made->pack(made->small, folder, "small");
    made->pack(made->large, folder, "large");
    return made;
  }();
  return *b;
}

void module_from(const std::vector<std::uint32_t>& words, benchmark::State& state) {
  // Goes straight to the Vulkan handle, so both ways of getting the words end in the same bare
  // module creation.
  VkDevice device = bench().gpu.device.shared->device;
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // Vulkan wants the size in bytes, not in words.
  info.codeSize = words.size() * 4;
  info.pCode = words.data();
  VkShaderModule module = VK_NULL_HANDLE;
  if (vkCreateShaderModule(device, &info, nullptr, &module) != VK_SUCCESS) state.SkipWithError("no module");
  // Also reached when creation failed; the handle is then null, which Vulkan allows here.
  vkDestroyShaderModule(device, module, nullptr);
}

void from_pack(benchmark::State& state, Case Bench::*which) {
  // The first call of bench() builds and packs both cases, and as it stands before the loop none
  // of that is timed.
  if (!bench().why.empty()) return state.SkipWithError(bench().why.c_str());
  Case& c = bench().*which;
  for (auto _ : state) {
    // Taken anew in every iteration, so reading and unpacking are counted along with the
    // validation and the module.
    auto program = c.file->take(c.key);
    if (!program || programs::invalid(program->words)) {
      state.SkipWithError("the carried program did not load");
      break;
    }
    module_from(program->words, state);
  }
}

void compiled(benchmark::State& state, Case Bench::*which) {
  if (!bench().why.empty()) return state.SkipWithError(bench().why.c_str());
  Case& c = bench().*which;
  for (auto _ : state) {
    // Compiles the whole text again each time. The words go to the module without the separate
    // validation that from_pack does.
    auto words = shaders::compile(c.text, "bench", c.stage, c.entry);
    if (!words) {
      state.SkipWithError(words.error().c_str());
      break;
    }
    module_from(*words, state);
  }
}

// The names put the two ways of one size under a common prefix, so a filter such as stage/large
// runs just that pair.
BENCHMARK_CAPTURE(from_pack, small, &Bench::small)->Name("stage/small/from_pack")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(compiled, small, &Bench::small)->Name("stage/small/compiled")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(from_pack, large, &Bench::large)->Name("stage/large/from_pack")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(compiled, large, &Bench::large)->Name("stage/large/compiled")->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace programs_bench
