/*
 * Builds whole families of render pipelines on an empty device handle and checks how many were
 * made and what their descriptors say. Each test declares a Recording before it calls a builder,
 * so the recording holds the descriptors of that build, and later turns a pipeline from the result
 * back into its descriptor with of(). Two views of a set are compared: made counts the pipelines
 * created, while the map counts the kinds that can be looked up. These differ when skies sit
 * outside the map or when several kinds share one pipeline.
 */
#include "engine/gpu/src/renderer/pipelines.hpp"

#include <gtest/gtest.h>

#include <map>

#include "engine/gpu/tests/recording.hpp"

namespace engine_gpu_renderer_pipelines_test {
namespace {

using namespace gpu::renderer;
using namespace gpu_backend;

using gpu::testing::Recording;

// The builders get default-constructed handles throughout, so nothing here may depend on a working
// device, shader or layout.
const Device NO_DEVICE{};
const ShaderModule MODULE{};
const SceneLayouts LAYOUTS{};
// This format has a stencil aspect, which the role and area mark checks rely on; the test without
// stencil passes its own format instead.
constexpr auto STENCIL = TextureFormat::depth32float_stencil8;

// Counts the keys that pass the test by adding each bool as 0 or 1. It counts kinds, not distinct
// pipelines, so two kinds that share a pipeline count twice.
std::size_t count_if(const PipelineMap& set, auto test) {
  std::size_t n = 0;
  for (const auto& [k, p] : set) n += test(k);
  return n;
}

// Keeps the names in the order they were listed, since the tests compare positions and not just
// presence.
std::vector<std::string> names(const Constants& c) {
  std::vector<std::string> out;
  for (const auto& [n, v] : c) out.push_back(n);
  return out;
}

// A set for the general paths, not in order. The count works out as 3 roles * 2 mesh values * (4
// opaque + 6 blended) = 60, plus 2 laid marks and 2 skies, so 64 are made.
TEST(Pipelines, TheGeneralSceneSet) {
  Recording r;
  const ScenePipelines set = scene_pipelines(NO_DEVICE, MODULE, LAYOUTS, STENCIL, 0, false, Paths{Paths::GENERAL}, 2,
                                             std::nullopt);
  // Per role and mesh value: 2 opaque per marks value, 6 blended; then two
  // marks laid and two skies.
  EXPECT_EQ(r.made.size(), 3u * 2u * (2u * 2u + 6u) + 2u + 2u);
  // The map holds the 60 drawn kinds and the 2 laid marks (shade 7). The skies are kept in their
  // own optionals, which is why this is 2 less than the number made.
  EXPECT_EQ(set.pipelines.size(), 62u);
  EXPECT_EQ(count_if(set.pipelines, [](const Kind& k) { return k.no_layer; }), 0u);
  EXPECT_EQ(count_if(set.pipelines, [](const Kind& k) { return k.shade == 7; }), 2u);
  // This has to be an ASSERT: the lines below dereference both optionals, and it leaves the test
  // if either is empty.
  ASSERT_TRUE(set.sky_marked && set.sky_unmarked);
  EXPECT_EQ(r.of(*set.sky_marked).fragment->entry_point, "fs_sky");
  EXPECT_EQ(r.of(*set.sky_unmarked).fragment->entry_point, "fs_sky_unmarked");
  EXPECT_EQ(r.of(*set.sky_marked).vertex.entry_point, "vs_whole");
  // The sky takes no vertex buffers, so its vertex shader has to work out its positions by itself.
  EXPECT_TRUE(r.of(*set.sky_marked).vertex.buffers.empty());
  // A no-layer kind is drawn with the plain one.
  const Kind plain{0, 1, true, true, true, false};
  // The map has no such key here, so pipeline_of must fall back to the kind with no_layer cleared.
  // Comparing the inner handles shows it is the very same pipeline and not an equal copy.
  Kind no_layer = plain;
  no_layer.no_layer = true;
  EXPECT_EQ(pipeline_of(set.pipelines, no_layer).inner, set.pipelines.at(plain).inner);
  // The general set fixes no path: no constants but the kind's own.
  const auto& d = r.of(set.pipelines.at(Kind{0, 0, false, false, false, false}));
  EXPECT_EQ(names(d.vertex.constants), std::vector<std::string>{"CUTS"});
  EXPECT_EQ(d.fragment->entry_point, "fs_opaque_unmarked");
  EXPECT_EQ(d.vertex.entry_point, "vs_scene");
  EXPECT_EQ(d.label, "scene");
  EXPECT_EQ(d.fragment->targets.size(), 1u);
  EXPECT_EQ(r.of(set.pipelines.at(Kind{0, 0, true, true, true, false})).fragment->targets.size(), 2u);
  EXPECT_EQ(r.of(set.pipelines.at(Kind{0, 0, true, true, true, false})).vertex.entry_point, "vs_mesh");
}

// With a marks value of 0 the opaque kinds lose their marked half but gain no-layer forms, so each
// role and mesh value still has 4 opaque and 6 blended. That makes 3 * 2 * 10 = 60, plus one sky,
// 61 in all.
TEST(Pipelines, MarksValueZeroHasNoMarkedKindsNoMarksLaidAndOneSky) {
  Recording r;
  const ScenePipelines set =
      scene_pipelines(NO_DEVICE, MODULE, LAYOUTS, STENCIL, 0, false, Paths{5}, 0, std::nullopt);
  // A fitted set: no-layer forms too.
  EXPECT_EQ(r.made.size(), 3u * 2u * (4u + 6u) + 1u);
  EXPECT_EQ(count_if(set.pipelines, [](const Kind& k) { return k.marked; }), 0u);
  // Only opaque kinds are doubled for no-layer: 3 roles * 2 mesh values * 2 opaque = 12.
  EXPECT_EQ(count_if(set.pipelines, [](const Kind& k) { return k.no_layer; }), 12u);
  EXPECT_EQ(count_if(set.pipelines, [](const Kind& k) { return k.shade == 7; }), 0u);
  EXPECT_TRUE(set.sky_unmarked.has_value());
  EXPECT_FALSE(set.sky_marked.has_value());
}

// Passing a vector as the last argument asks for an in-order set. It has no skies, no laid marks,
// no averaging shade 3 and no opaque kinds other than meshes, so lookups of those kinds must not
// be made on it.
TEST(Pipelines, AnInOrderSet) {
  Recording r;
  const ScenePipelines set =
      scene_pipelines(NO_DEVICE, MODULE, LAYOUTS, STENCIL, 0, false, Paths{5}, 2, std::vector<bool>{false, true});
  EXPECT_FALSE(set.sky_marked || set.sky_unmarked);
  EXPECT_EQ(count_if(set.pipelines, [](const Kind& k) { return k.shade == 3 || k.shade == 7; }), 0u);
  EXPECT_EQ(count_if(set.pipelines, [](const Kind& k) { return k.shade == 0 && !k.mesh; }), 0u);
  // Per role: 8 opaque for meshes, 5 blended per mesh value.
  EXPECT_EQ(set.pipelines.size(), 3u * (8u + 5u + 5u));
  for (const auto& rec : r.made) {
    // Depth neither rejects nor records anything in this set, so the hardware test settles no
    // visibility and the result rests on the shaders, which are told through IN_ORDER.
    EXPECT_EQ(rec.descriptor.depth_stencil->depth_compare, CompareFunction::always);
    EXPECT_FALSE(rec.descriptor.depth_stencil->depth_write_enabled);
    EXPECT_EQ(rec.descriptor.vertex.constants.back().first, "IN_ORDER");
  }
}

// An HDR set, where each blended kind has five colour targets. The table fixes the scene blend per
// shade, and the second half fixes the stencil state per role.
TEST(Pipelines, BlendsAndStencilsByShadeAndRole) {
  Recording r;
  const ScenePipelines set =
      scene_pipelines(NO_DEVICE, MODULE, LAYOUTS, STENCIL, 0, true, Paths{Paths::GENERAL}, 2, std::nullopt);
  using F = BlendFactor;
  using O = BlendOperation;
  // Expected state for one blended shade: its fragment entry, the blend on target 0, and the write
  // mask on target 4, where 0 writes nothing and 15 writes all four channels.
  struct Row {
    std::uint32_t shade;
    const char* entry;
    std::optional<BlendState> scene;
    std::uint32_t lit_mask;
  };
  // Source times 0 plus destination times 1 leaves the stored alpha as it was, whatever the shader
  // outputs.
  const BlendComponent keep_alpha{O::add, F::zero, F::one};
  // With a scene value of 0.8 and a source of 0.3, shade 1 gives 1.1, shade 2 gives 0.8 - 0.3 =
  // 0.5, shade 5 gives 0.8 and shade 6 gives 0.3. Shade 3 expects colour already multiplied by
  // alpha: at alpha 0.5 it gives 0.3 + 0.8 * 0.5 = 0.7. Min and max keep both factors at one, as
  // WebGPU requires.
  const Row rows[] = {
      {1, "fs_blend_hdr", BlendState{{O::add, F::one, F::one}, keep_alpha}, 0},
      {2, "fs_blend_hdr", BlendState{{O::reverse_subtract, F::one, F::one}, keep_alpha}, 0},
      {3, "fs_average_hdr",
       BlendState{{O::add, F::one, F::one_minus_src_alpha}, {O::add, F::zero, F::one_minus_src_alpha}}, 15},
      {4, "fs_blend_hdr", BlendState{{O::add, F::one, F::one}, keep_alpha}, 0},
      {5, "fs_hold_hdr", BlendState{{O::max, F::one, F::one}, keep_alpha}, 0},
      {6, "fs_hold_white", BlendState{{O::min, F::one, F::one}, keep_alpha}, 0},
  };
  // Two absent blends are equal and one absent blend is a mismatch; the early return also keeps
  // the dereferences below from touching an empty optional.
  auto same = [](const std::optional<BlendState>& a, const std::optional<BlendState>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    auto eq = [](const BlendComponent& x, const BlendComponent& y) {
      return x.operation == y.operation && x.src_factor == y.src_factor && x.dst_factor == y.dst_factor;
    };
    return eq(a->color, b->color) && eq(a->alpha, b->alpha);
  };
  for (const Row& row : rows) {
    const auto& d = r.of(set.pipelines.at(Kind{row.shade, 0, true, false, false, false}));
    EXPECT_EQ(d.fragment->entry_point, row.entry) << row.shade;
    ASSERT_EQ(d.fragment->targets.size(), 5u);
    EXPECT_TRUE(same(d.fragment->targets[0].blend, row.scene)) << row.shade;
    // An undefined format leaves a hole in the target list, so the later targets keep their
    // indices whether or not marks are written.
    EXPECT_EQ(d.fragment->targets[1].format, TextureFormat::undefined);  // no mark target
    EXPECT_EQ(d.fragment->targets[4].write_mask, row.lit_mask) << row.shade;
    // Blended surfaces are tested against depth but do not write it, so they never hide what is
    // drawn after them. Greater means that larger depth values win.
    EXPECT_FALSE(d.depth_stencil->depth_write_enabled);
    EXPECT_EQ(d.depth_stencil->depth_compare, CompareFunction::greater);
  }
  // The average keeps the layer and the lit planes scaled by the constant.
  const auto& average = r.of(set.pipelines.at(Kind{3, 0, true, false, false, false}));
  // The destination factor is the blend constant, which is set on the render pass and not in the
  // pipeline, so it has to be set before drawing with this one.
  EXPECT_EQ(average.fragment->targets[3].blend->color.dst_factor, F::constant);
  EXPECT_EQ(average.fragment->targets[4].blend->color.src_factor, F::zero);
  const auto& opaque = r.of(set.pipelines.at(Kind{0, 0, true, false, true, false}));
  EXPECT_FALSE(opaque.fragment->targets[0].blend.has_value());
  EXPECT_TRUE(opaque.depth_stencil->depth_write_enabled);
  EXPECT_EQ(opaque.fragment->entry_point, "fs_opaque_hdr");

  // Expected stencil state per role. Role 0 ignores the stencil, role 1 writes the reference into
  // bit 0, and role 2 draws only where bit 0 differs from the reference and then writes it. With
  // an unchanged reference, a second role 2 fragment on the same pixel is therefore rejected.
  struct Role {
    std::uint8_t role;
    CompareFunction compare;
    StencilOperation pass;
    std::uint32_t mask;
  };
  for (const Role& role : {Role{0, CompareFunction::always, StencilOperation::keep, 0},
                           Role{1, CompareFunction::always, StencilOperation::replace, 1},
                           Role{2, CompareFunction::not_equal, StencilOperation::replace, 1}}) {
    const auto& ds = *r.of(set.pipelines.at(Kind{1, role.role, true, true, false, false})).depth_stencil;
    EXPECT_EQ(ds.stencil_front.compare, role.compare);
    EXPECT_EQ(ds.stencil_back.pass_op, role.pass);
    EXPECT_EQ(ds.stencil_front.fail_op, StencilOperation::keep);
    EXPECT_EQ(ds.stencil_read_mask, role.mask);
    EXPECT_EQ(ds.stencil_write_mask, role.mask);
  }
}

// A depth format without a stencil aspect must come with the default stencil state, or WebGPU
// refuses the pipeline. All roles therefore collapse to always and keep, and role 2 no longer
// rejects repeated fragments.
TEST(Pipelines, WithoutStencilTheRolesAreAlike) {
  Recording r;
  const ScenePipelines set = scene_pipelines(NO_DEVICE, MODULE, LAYOUTS, TextureFormat::depth32float, 0, false,
                                             Paths{Paths::GENERAL}, 2, std::nullopt);
  for (const auto& [kind, p] : set.pipelines) {
    const auto& ds = *r.of(p).depth_stencil;
    EXPECT_EQ(ds.format, TextureFormat::depth32float);
    EXPECT_EQ(ds.stencil_front.compare, CompareFunction::always);
    EXPECT_EQ(ds.stencil_front.pass_op, StencilOperation::keep);
    EXPECT_EQ(ds.stencil_write_mask, 0u);
  }
}

// Pins the position of the constants as well as their names, since other checks read them by index
// or from the back.
TEST(Pipelines, ConstantsComeInTheirOrder) {
  Recording r;
  const ScenePipelines set =
      scene_pipelines(NO_DEVICE, MODULE, LAYOUTS, STENCIL, 1, false, Paths{5}, 2, std::vector<bool>{true});
  const auto& d = r.of(set.pipelines.at(Kind{0, 0, false, true, false, true}));
  const auto n = names(d.vertex.constants);
  // Stops the test before the indexing below could run past the end of a shorter list.
  ASSERT_GE(n.size(), 5u);
  EXPECT_EQ(n[0], "CUTS");
  EXPECT_EQ(n[1], "NO_LAYER");
  EXPECT_EQ(n[2], "SHAKE");
  EXPECT_EQ(n[3], "STEADY_3D");
  EXPECT_EQ(n.back(), "IN_ORDER");
  EXPECT_EQ(d.vertex.constants[2].second, 0.000125);
  // Both stages must get the same names in the same order.
  EXPECT_EQ(names(d.fragment->constants), n);

  // A second recording is started before the second build, and lookups in that set go to it rather
  // than to r.
  Recording names_check;
  const ScenePipelines named =
      scene_pipelines(NO_DEVICE, MODULE, LAYOUTS, STENCIL, 2, false, Paths{Paths::GENERAL}, 2, std::nullopt);
  const auto& laid = names_check.of(named.pipelines.at(Kind{7, 1, true, false, false, false}));
  EXPECT_EQ(names(laid.vertex.constants), std::vector<std::string>{"NAMES"});
  EXPECT_EQ(laid.fragment->entry_point, "fs_lay");
  // Laying a mark changes no colour target; its whole effect is the stencil replace checked below.
  for (const auto& t : laid.fragment->targets) EXPECT_EQ(t.write_mask, 0u);
  EXPECT_EQ(laid.depth_stencil->stencil_front.pass_op, StencilOperation::replace);
}

// The looks set holds mesh kinds only: 3 roles * (8 opaque + 6 blended) + 1 laid mark = 43.
TEST(Pipelines, TheLooksSet) {
  Recording r;
  const LooksPipelines set = looks_pipelines(NO_DEVICE, MODULE, MODULE, PipelineLayout{}, PipelineLayout{}, STENCIL,
                                             0x05, false, Paths{5}, Ways{3}, 2, false);
  EXPECT_EQ(count_if(set, [](const Kind& k) { return !k.mesh; }), 0u);
  EXPECT_EQ(set.size(), 3u * (8u + 6u) + 1u);
  const auto& d = r.of(set.at(Kind{0, 0, false, true, true, true}));
  EXPECT_EQ(d.label, "scene looks");
  EXPECT_EQ(d.vertex.entry_point, "vs_mesh_looks");
  EXPECT_EQ(d.fragment->entry_point, "fs_opaque_looks");
  const auto n = names(d.vertex.constants);
  // The constants come in blocks of 7, 12, 3 and 2, 24 in all. The blocks start at 0, 7, 19 and
  // 22, and the indices below check these edges, so a constant added to one block shifts all the
  // later ones.
  ASSERT_EQ(n.size(), 7u + 12u + 3u + 2u);
  EXPECT_EQ(n[0], "LIGHTING");
  EXPECT_EQ(n[6], "BEAM");
  EXPECT_EQ(n[7], "STEADY_3D");
  EXPECT_EQ(n[19], "SOFT_WAY");
  EXPECT_EQ(n[22], "CUTS");
  EXPECT_EQ(n[23], "NO_LAYER");
  EXPECT_EQ(r.of(set.at(Kind{3, 1, true, true, false, false})).fragment->entry_point, "fs_average_looks");
  EXPECT_EQ(r.of(set.at(Kind{7, 1, true, true, false, false})).fragment->entry_point, "fs_lay");

  Recording by_view;
  const LooksPipelines hdr = looks_pipelines(NO_DEVICE, MODULE, MODULE, PipelineLayout{}, PipelineLayout{}, STENCIL,
                                             0x01, true, Paths{Paths::GENERAL}, Ways{Ways::BY_VIEW}, 0, true);
  EXPECT_EQ(by_view.of(hdr.at(Kind{2, 0, true, true, false, false})).fragment->entry_point, "fs_blend_hdr_looks");
  EXPECT_EQ(names(by_view.of(hdr.at(Kind{2, 0, true, true, false, false})).vertex.constants).back(), "IN_ORDER");
  // As in the scene's in-order set, the averaging shade has no pipeline, so callers must check
  // before looking it up.
  EXPECT_FALSE(hdr.contains(Kind{3, 0, true, true, false, false}));
}

// All 7 shades * 4 = 28 kinds can be looked up, yet only 4 pipelines are made, because kinds that
// mark alike share one.
TEST(Pipelines, TheAreaMarks) {
  Recording r;
  const ScenePipelines own = area_mark_pipelines(NO_DEVICE, MODULE, LAYOUTS, STENCIL, Paths{Paths::GENERAL},
                                                 std::nullopt, false);
  EXPECT_EQ(r.made.size(), 4u);
  EXPECT_FALSE(own.sky_marked || own.sky_unmarked);
  EXPECT_EQ(own.pipelines.size(), 7u * 4u);
  const auto& d = r.of(own.pipelines.at(Kind{0, 0, true, false, false, false}));
  EXPECT_EQ(d.label, "effects' area: marks");
  EXPECT_EQ(d.fragment->entry_point, "fs_area_mark");
  ASSERT_EQ(d.fragment->targets.size(), 1u);
  EXPECT_EQ(d.fragment->targets[0].format, TextureFormat::r8unorm);
  // Unlike the blended scene kinds, equal depth passes too, so a surface can still mark where its
  // own depth is already stored.
  EXPECT_EQ(d.depth_stencil->depth_compare, CompareFunction::greater_equal);
  EXPECT_EQ(d.depth_stencil->stencil_write_mask, 0u);

  Recording t;
  const ScenePipelines drawn =
      area_mark_pipelines(NO_DEVICE, MODULE, LAYOUTS, STENCIL, Paths{5}, std::optional<bool>(true), false);
  // Given a value for the optional argument, the builder makes 6 pipelines instead of 4, as the
  // shade now matters for some kinds.
  EXPECT_EQ(t.made.size(), 6u);
  const auto& opaque = t.of(drawn.pipelines.at(Kind{0, 0, true, false, false, false}));
  // Equal lets the opaque mark through only where the stored depth is this surface's own, so
  // hidden parts leave no mark.
  EXPECT_EQ(opaque.depth_stencil->depth_compare, CompareFunction::equal);
  // The mark goes to bit 7 alone, which leaves bit 0, used by the roles, untouched.
  EXPECT_EQ(opaque.depth_stencil->stencil_write_mask, 0x80u);
  EXPECT_EQ(opaque.fragment->entry_point, "fs_area_mark_stencil");
  EXPECT_EQ(opaque.fragment->targets.size(), 5u);
  const auto& blended = t.of(drawn.pipelines.at(Kind{3, 0, true, false, false, false}));
  EXPECT_EQ(blended.depth_stencil->depth_compare, CompareFunction::greater_equal);
  // For meshes, shades 0 and 5 still share a single pipeline, unlike the non-mesh shades 0 and 3
  // above, whose depth tests differ.
  EXPECT_EQ(drawn.pipelines.at(Kind{0, 0, true, true, false, false}).inner,
            drawn.pipelines.at(Kind{5, 0, true, true, false, false}).inner);
  EXPECT_EQ(t.of(drawn.pipelines.at(Kind{0, 0, false, false, false, false})).vertex.constants.front().first, "CUTS");
}

// The colon is part of the prefix: an empty path after it still counts, while the bare word,
// another prefix or a null pointer does not.
TEST(Pipelines, Listing) {
  EXPECT_TRUE(listing_of("dump:/tmp/x"));
  EXPECT_TRUE(listing_of("dump:"));
  EXPECT_FALSE(listing_of("dump"));
  EXPECT_FALSE(listing_of("read:/tmp/x"));
  EXPECT_FALSE(listing_of(nullptr));
}

}  // namespace
}  // namespace engine_gpu_renderer_pipelines_test
