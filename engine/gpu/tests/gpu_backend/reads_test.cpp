/*
 * Checks which specialization constants a shader entry is found to read, and how that set narrows
 * the constants handed to a pipeline stage. Most modules are assembled from SPIR-V text: a shared
 * head declares the constants, and each case appends its own types and functions. The words go
 * through Reads::of, whose entry is compared directly or stored in a Reads and queried by stage
 * and name. The last test starts from GLSL instead.
 */
#include "engine/gpu/src/gpu_backend/reads.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spirv-tools/libspirv.hpp>

namespace gpu_backend::reads {
namespace {

using ::testing::ElementsAre;
using Set = std::set<std::string>;

// SPIR-V assembled from text, so calls stay calls (the compiler would inline them).
std::vector<std::uint32_t> assembled(const std::string& body) {
  // SHAKE has both a name and an id, so reading it yields "15" and "SHAKE"; the others carry only
  // an id. The head stops before any function, so a body may still add types, as the array case
  // does.
  const std::string head = R"(
               OpCapability Shader
               OpMemoryModel Logical GLSL450
               OpEntryPoint GLCompute %main "main"
               OpExecutionMode %main LocalSize 1 1 1
               OpName %SHAKE "SHAKE"
               OpDecorate %SHAKE SpecId 15
               OpDecorate %unnamed SpecId 7
               OpDecorate %unused SpecId 3
               OpDecorate %sized SpecId 45
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
      %float = OpTypeFloat 32
       %uint = OpTypeInt 32 0
      %SHAKE = OpSpecConstant %float 0
    %unnamed = OpSpecConstant %uint 1
     %unused = OpSpecConstant %uint 2
      %sized = OpSpecConstant %uint 4
    %doubled = OpSpecConstantOp %uint IAdd %unnamed %unnamed
)";
  std::vector<std::uint32_t> words;
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
  // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void.
  // After a failure the test goes on with whatever words holds.
  EXPECT_TRUE(tools.Assemble(head + body, &words)) << body;
  return words;
}

// main calls outer, outer calls inner, and only inner touches constants. %x brings in SHAKE, and
// %y uses %doubled, which leads back to id 7.
const std::string CALLS = R"(
       %main = OpFunction %void None %fn
         %m0 = OpLabel
         %c0 = OpFunctionCall %void %outer
               OpReturn
               OpFunctionEnd
      %outer = OpFunction %void None %fn
         %o0 = OpLabel
         %c1 = OpFunctionCall %void %inner
               OpReturn
               OpFunctionEnd
      %inner = OpFunction %void None %fn
         %i0 = OpLabel
          %x = OpFAdd %float %SHAKE %SHAKE
          %y = OpIAdd %uint %doubled %doubled
               OpReturn
               OpFunctionEnd
)";

TEST(Reads, AnEntryReadsWhatItsFunctionsReadHoweverDeeplyCalled) {
  struct Case {
    const char* what;
    std::string body;
    Set reads;
  };
  const std::vector<Case> cases = {
      {"through two calls: a named constant and one computed from an unnamed one", CALLS, {"15", "7", "SHAKE"}},
      {"nothing read", R"(
       %main = OpFunction %void None %fn
         %m0 = OpLabel
               OpReturn
               OpFunctionEnd
)",
       {}},
      {"an array's size is read by every entry", R"(
      %array = OpTypeArray %float %sized
       %main = OpFunction %void None %fn
         %m0 = OpLabel
               OpReturn
               OpFunctionEnd
)",
       {"45"}},
      {"a function not called reads nothing for the entry", R"(
       %main = OpFunction %void None %fn
         %m0 = OpLabel
               OpReturn
               OpFunctionEnd
      %other = OpFunction %void None %fn
         %p0 = OpLabel
          %x = OpFAdd %float %SHAKE %SHAKE
               OpReturn
               OpFunctionEnd
)",
       {}},
  };
  for (const Case& c : cases) {
    // The name passed in is kept as the entry's label: the assembled module calls its entry
    // "main", yet "cs_x" comes back.
    Entry e = Reads::of(assembled(c.body), shaders::Stage::compute, "cs_x");
    EXPECT_EQ(e.reads, c.reads) << c.what;
    EXPECT_EQ(e.name, "cs_x");
    EXPECT_EQ(e.stage, shaders::Stage::compute);
  }
}

TEST(Reads, CallsAreListedAsOftenAsTheyAreMade) {
  auto words = assembled(R"(
       %main = OpFunction %void None %fn
         %m0 = OpLabel
         %c0 = OpFunctionCall %void %leaf
         %c1 = OpFunctionCall %void %leaf
               OpReturn
               OpFunctionEnd
       %leaf = OpFunction %void None %fn
         %l0 = OpLabel
               OpReturn
               OpFunctionEnd
)");
  std::vector<std::uint32_t> calls;
  // A SPIR-V module opens with a five-word header; skipping it starts the scan on the first
  // instruction. Both calls name %leaf, so the same id must appear twice, not merged.
  calls_in(std::span(words).subspan(5), calls);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], calls[1]);
}

TEST(Reads, APipelineHandsAStageOnlyTheConstantsItReads) {
  Reads reads;
  reads.entries.push_back(Reads::of(assembled(CALLS), shaders::Stage::compute, "cs_x"));
  // CALLS reads {"15", "7", "SHAKE"}. NAMES has id 16, which is not in that set, so it is dropped,
  // as is CUTS.
  const Constants given = {{"SHAKE", 1.0}, {"FOG", 2.0}, {"NAMES", 3.0}, {"CUTS", 4.0}};
  // By name (SHAKE) or by id (FOG is 7).
  EXPECT_THAT(reads.filter(shaders::Stage::compute, "cs_x", given),
              ElementsAre(std::pair<std::string, double>{"SHAKE", 1.0}, std::pair<std::string, double>{"FOG", 2.0}));
  // An entry it holds nothing of takes them all.
  EXPECT_EQ(reads.filter(shaders::Stage::compute, "cs_y", given), given);
  // The name matches here but the stage does not: an entry is found by both together.
  EXPECT_EQ(reads.filter(shaders::Stage::vertex, "cs_x", given), given);
  // The ids are strings in an ordered set, so "15" prints before "7".
  EXPECT_EQ(reads.debug(), "Reads { entries: [(Compute, \"cs_x\", {\"15\", \"7\", \"SHAKE\"})] }");
}

TEST(Reads, ACompiledWorkgroupSizeIsRead) {
  auto words = shaders::compile("#version 450\nlayout(local_size_x_id = QM_ID_WORKGROUP_SIZE) in;\nvoid cs_a() {}\n",
                                "size", shaders::Stage::compute, "cs_a");
  ASSERT_TRUE(words) << words.error();
  // cs_a has an empty body, so "45" can only come from the workgroup size declared in the layout.
  EXPECT_EQ(Reads::of(*words, shaders::Stage::compute, "cs_a").reads.count("45"), 1u);
}

}  // namespace
}  // namespace gpu_backend::reads
