/*
 * Checks the shared table of constant ids, the conversion of numbers to a constant's bytes, and
 * the compiling of one entry from GLSL text. The parts meet in the ids: the compiled text defines
 * a QM_ID_ macro for each constant it uses, and the constants found in the module are looked up by
 * the same numbers.
 */
#include "engine/gpu/src/gpu_backend/shaders.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace gpu_backend::shaders {
namespace {

TEST(ConstantIds, OneSharedTableWhoseIdsNeverMove) {
  // These numbers are fixed on purpose: moving a name in the table would change its id and fail
  // here. Ids from 0 to 45 make the 46 names counted below.
  EXPECT_EQ(constant_id("STEADY_3D"), 0u);
  EXPECT_EQ(constant_id("NAMES"), 16u);
  EXPECT_EQ(constant_id("IN_LIGHT"), 44u);
  EXPECT_EQ(constant_id("WORKGROUP_SIZE"), 45u);
  EXPECT_EQ(constant_id("NOT_A_CONSTANT"), std::nullopt);
  EXPECT_EQ(constant_names().size(), 46u);
}

TEST(ConstantBytes, NumbersBecomeTheConstantsOwnType) {
  // The result is raw bytes, so memcpy reads it as a number without breaking aliasing or alignment
  // rules. It needs at least four bytes.
  auto as_u32 = [](const std::vector<std::byte>& b) {
    std::uint32_t v;
    std::memcpy(&v, b.data(), 4);
    return v;
  };
  auto as_f32 = [](const std::vector<std::byte>& b) {
    float v;
    std::memcpy(&v, b.data(), 4);
    return v;
  };
  EXPECT_EQ(as_u32(constant_bytes(ConstantKind::boolean, 2.0)), 1u);
  EXPECT_EQ(as_u32(constant_bytes(ConstantKind::boolean, 0.0)), 0u);
  // Fractions are cut towards zero (3.7 gives 3, and -5.9 below gives -5), values out of range go
  // to the nearest limit, and NaN becomes 0. A plain C++ cast would be undefined for the last two
  // kinds.
  EXPECT_EQ(as_u32(constant_bytes(ConstantKind::uint32, 3.7)), 3u);
  EXPECT_EQ(as_u32(constant_bytes(ConstantKind::uint32, -1.0)), 0u);
  EXPECT_EQ(as_u32(constant_bytes(ConstantKind::uint32, 1e12)), 4294967295u);
  EXPECT_EQ(as_u32(constant_bytes(ConstantKind::uint32, std::nan(""))), 0u);
  EXPECT_EQ(static_cast<std::int32_t>(as_u32(constant_bytes(ConstantKind::int32, -5.9))), -5);
  EXPECT_FLOAT_EQ(as_f32(constant_bytes(ConstantKind::float32, 0.000125)), 0.000125f);
  EXPECT_EQ(constant_bytes(ConstantKind::float64, 1.5).size(), 8u);
}

TEST(Compile, EntriesAreChosenByNameAndStageAndTheirConstantsFound) {
  // Both entries sit behind FRAGMENT, which is defined only because the fragment stage is asked
  // for.
  const char* text = R"(#version 450
layout(constant_id = QM_ID_CUTS) const bool CUTS = true;
layout(constant_id = QM_ID_SHAKE) const float SHAKE = 0.0;
layout(constant_id = QM_ID_STEADY_3D) const uint STEADY_3D = 2u;
#ifdef FRAGMENT
layout(location = 0) out vec4 colour;
void fs_one() { colour = vec4(CUTS ? 1.0 : 0.0, SHAKE, float(STEADY_3D), 1.0); }
void fs_two() { colour = vec4(0.0); }
#endif
)";
  auto one = compile(text, "consts", Stage::fragment, "fs_one");
  ASSERT_TRUE(one) << one.error();
  // The first word of a SPIR-V module is its magic number.
  EXPECT_EQ(one->front(), 0x07230203u);
  auto kinds = constants_of(*one);
  EXPECT_EQ(kinds[*constant_id("CUTS")], ConstantKind::boolean);
  EXPECT_EQ(kinds[*constant_id("SHAKE")], ConstantKind::float32);
  EXPECT_EQ(kinds[*constant_id("STEADY_3D")], ConstantKind::uint32);
  EXPECT_TRUE(compile(text, "consts", Stage::fragment, "fs_two"));

  auto missing = compile(text, "consts", Stage::fragment, "fs_three");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error(), ::testing::HasSubstr("the shader \"consts\" does not compile for fs_three (FRAGMENT)"));
}


TEST(Compile, TheTextCompiledNamesItsDefinesAndKeepsTheSourcesLineNumbers) {
  // The semicolon missing after vec4(1.0) is deliberate; it gives the compiler an error on a known
  // line.
  const char* text = "// a comment first\n#version 450\n#ifdef FRAGMENT\nlayout(location = 0) out vec4 c;\n"
                     "void fs_bad() { c = vec4(1.0) }\n#endif\n";
  std::string compiled = text_for(text, Stage::fragment, "fs_bad");
  // GLSL wants #version ahead of other directives, so the defines go after it. Defining fs_bad as
  // main turns the chosen function into the entry point.
  EXPECT_THAT(compiled, ::testing::StartsWith("// a comment first\n#version 450\n#define FRAGMENT 1\n"
                                              "#define fs_bad main\n#define QM_ID_STEADY_3D 0\n"));
  EXPECT_THAT(compiled, ::testing::HasSubstr("#define QM_ID_WORKGROUP_SIZE 45\n"));
  auto failed = compile(text, "lines", Stage::fragment, "fs_bad");
  ASSERT_FALSE(failed);
  // The error is on the source's fifth line.
  EXPECT_THAT(failed.error(), ::testing::HasSubstr("lines:5:"));
}

}  // namespace
}  // namespace gpu_backend::shaders
