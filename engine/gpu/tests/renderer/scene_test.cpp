#include "engine/gpu/src/renderer/scene.hpp"
#include "engine/gpu/src/renderer/output.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/gpu/src/gpu_backend/shaders.hpp"
#include "engine/gpu/src/renderer/pipelines.hpp"

namespace engine_gpu_renderer_scene_test {
namespace {

using namespace gpu::renderer;

TEST(SceneWrites, ConsoleDotEqualsItsTable) {
  const int table[4][4] = {{-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(console_dot(x, y), table[y & 3][x & 3]) << x << "," << y;
  }
}

TEST(SceneWrites, TheWriteRule) {
  struct Row {
    float v;
    bool dithered;
    int want;
  };
  const int white_lit = lit_texel(texel_5bit(255), 128);  // a texel of 31 steps unchanged
  const Row rows[] = {
      {static_cast<float>(white_lit), false, 248}, {static_cast<float>(white_lit), true, 244},
      {2, true, 0},  {4, true, 0},   {5, true, 1},      {255, false, 248}, {255, true, 248},
      {252, true, 248}, {251, true, 247}, {7.9f, false, 0}, {8, false, 8},   {15.99f, false, 8},
  };
  EXPECT_EQ(white_lit, 248);
  for (const auto& r : rows) EXPECT_EQ(laid(std::floor(r.v), r.dithered), static_cast<float>(r.want)) << r.v << " " << r.dithered;
}

TEST(SceneWrites, AddAQuarter) {
  const std::pair<int, int> rows[] = {{248, 59}, {12, 0}, {11, 0}, {16, 1}, {15, 0}, {0, 0}};
  for (const auto& [value, want] : rows) EXPECT_EQ(quarter_of(value), want) << value;
}

TEST(SceneWrites, ConsoleDitherAndTexels) {
  EXPECT_EQ(console_dither(3, 0, 0), 0);    // 3 − 4 is below 0
  EXPECT_EQ(console_dither(13, 2, 1), 16);  // 13 + 3
  EXPECT_EQ(console_dither(252, 2, 1), 248);
  EXPECT_EQ(console_dither(8, 0, 0), 0);
  EXPECT_EQ(console_dither(8, 1, 0), 8);
  EXPECT_EQ(texel_5bit(7), 0);
  EXPECT_EQ(texel_5bit(8), 8);
  EXPECT_EQ(lit_texel(248, 255), 255);
  EXPECT_EQ(lit_texel(100, 64), 50);
}

// The uniform blocks a stage's SPIR-V declares, as (set, binding).
std::set<std::pair<std::uint32_t, std::uint32_t>> uniform_blocks(const std::vector<std::uint32_t>& spirv) {
  constexpr std::uint32_t DECORATE = 71, TYPE_POINTER = 32, VARIABLE = 59;
  constexpr std::uint32_t BLOCK = 2, BINDING = 33, SET = 34, UNIFORM = 2;
  std::set<std::uint32_t> blocks, uniform_vars;
  std::map<std::uint32_t, std::uint32_t> binding_of, set_of, uniform_pointee;
  for (std::size_t at = 5; at < spirv.size();) {
    const std::uint32_t count = spirv[at] >> 16, op = spirv[at] & 0xffff;
    if (count == 0 || at + count > spirv.size()) break;
    const std::uint32_t* w = &spirv[at];
    if (op == DECORATE && count >= 3 && w[2] == BLOCK) blocks.insert(w[1]);
    if (op == DECORATE && count >= 4 && w[2] == BINDING) binding_of[w[1]] = w[3];
    if (op == DECORATE && count >= 4 && w[2] == SET) set_of[w[1]] = w[3];
    if (op == TYPE_POINTER && count >= 4 && w[2] == UNIFORM) uniform_pointee[w[1]] = w[3];
    if (op == VARIABLE && count >= 4 && w[3] == UNIFORM) {
      const auto pointee = uniform_pointee.find(w[1]);
      if (pointee != uniform_pointee.end() && blocks.count(pointee->second)) uniform_vars.insert(w[2]);
    }
    at += count;
  }
  std::set<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint32_t v : uniform_vars) out.insert({set_of[v], binding_of[v]});
  return out;
}

// The software card compiles a stage anew for each set of values of the
// uniform words its branches test. The scene's view (group 0, binding 0)
// changes nearly every frame: a vertex stage that read it as a uniform block
// was compiled again for most frames of play, so the vertex stages read the
// same words as storage.
TEST(SceneStages, NoVertexStageReadsTheViewAsAUniformBlock) {
  using gpu_backend::shaders::Stage;
  const std::string scene = module_text({"scene", "facing"});
  const std::string looks = module_text({"scene", "facing", "looks"});
  struct Row {
    const std::string* text;
    Stage stage;
    const char* entry;
  };
  const Row rows[] = {{&scene, Stage::vertex, "vs_scene"},       {&scene, Stage::vertex, "vs_mesh"},
                      {&looks, Stage::vertex, "vs_mesh_looks"},  {&looks, Stage::vertex, "vs_shadow"},
                      {&looks, Stage::vertex, "vs_beam_shadow"}, {&scene, Stage::fragment, "fs_opaque"}};
  const std::pair<std::uint32_t, std::uint32_t> VIEW{0, 0};
  for (const Row& r : rows) {
    auto words = gpu_backend::shaders::compile(*r.text, "scene", r.stage, r.entry);
    ASSERT_TRUE(words) << r.entry << ": " << words.error();
    // The fragment stage keeps the uniform block: the check sees one where it is.
    EXPECT_EQ(uniform_blocks(*words).count(VIEW), r.stage == Stage::vertex ? 0u : 1u) << r.entry;
  }
}

}  // namespace
}  // namespace engine_gpu_renderer_scene_test
