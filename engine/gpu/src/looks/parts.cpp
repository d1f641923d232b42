/*
 * Builds the GPU objects the modern looks draw with: layouts, samplers, placeholders, depth-only
 * pipelines, shadow and beam pictures, and the compute steps that reduce a beam's depth to ranges.
 * LooksGpu::make comes first, since the shadow and beam pipelines take their module and layout
 * from it. LooksGpu::make_parts then adds the costly parts when a looks byte first asks for them
 * and drops the bind group so that it gets rebuilt. BeamRanges is used by make_beam but needs only
 * a device and a depth view, so it can also serve other depth pictures.
 */
#include "engine/gpu/src/looks/parts.hpp"

#include <vector>

#include "engine/gpu/src/looks.hpp"
#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/shader_texts.hpp"
#include "engine/gpu/src/resources/meshes.hpp"

namespace gpu::looks {

using namespace gpu_backend;

namespace {

constexpr std::uint32_t V = ShaderStage::VERTEX;
constexpr std::uint32_t F = ShaderStage::FRAGMENT;
constexpr std::uint32_t VF = V | F;
constexpr std::uint32_t C = ShaderStage::COMPUTE;

BindGroupLayoutEntry buffer(std::uint32_t binding, std::uint32_t visibility, BufferBindingType type,
                            bool dynamic = false) {
  return {binding, visibility, BufferBindingLayout{type, dynamic, 0}};
}
BindGroupLayoutEntry texture(std::uint32_t binding, std::uint32_t visibility, TextureSampleType type,
                             TextureViewDimension dimension) {
  return {binding, visibility, TextureBindingLayout{type, dimension, false}};
}
BindGroupLayoutEntry sampler(std::uint32_t binding, SamplerBindingType type) {
  return {binding, F, SamplerBindingLayout{type}};
}
// The format here must agree with the textures that BeamRanges::picture creates, or their bind
// groups won't match the layouts.
BindGroupLayoutEntry written_ranges(std::uint32_t binding) {
  return {binding, C,
          StorageTextureBindingLayout{StorageTextureAccess::write_only, TextureFormat::rg32float,
                                      TextureViewDimension::d2}};
}

// A 1 x 1 placeholder's view.
TextureView placeholder(const Device& device, const std::string& label, TextureFormat format, std::uint32_t layers,
                        TextureViewDimension dimension) {
  // The usage allows binding alone, so nothing can be drawn or copied into a placeholder. A cube
  // view needs six layers, which is why the caller gives the count.
  const Texture t = device.create_texture(
      {label, {1, 1, layers}, 1, 1, TextureDimension::d2, format, TextureUsage::TEXTURE_BINDING});
  TextureViewDescriptor view;
  view.dimension = dimension;
  return t.create_view(view);
}

SamplerDescriptor clamped(const std::string& label, FilterMode filter) {
  SamplerDescriptor s;
  s.label = label;
  s.mag_filter = s.min_filter = filter;
  s.mipmap_filter = FilterMode::nearest;
  s.lod_min_clamp = 0.0f;
  s.lod_max_clamp = 32.0f;
  return s;
}

// A shadow or beam pipeline: no colour target, depth written where nearer
// (larger), no bias, stencil inert; `fragment` none for casters never cut.
RenderPipeline depth_only(const Device& device, const std::string& label, const LooksGpu& looks,
                          const std::string& vertex, const std::optional<std::string>& fragment,
                          Constants constants) {
  RenderPipelineDescriptor d;
  d.layout = looks.shadow;
  // The constants are copied here and moved only into the fragment stage below. Moving them here
  // would leave the fragment stage with none, and the two stages would disagree on their
  // overrides.
  d.vertex = {looks.module, vertex, constants, {resources::Corner::layout()}};
  d.primitive.topology = PrimitiveTopology::triangle_list;
  d.primitive.cull_mode = CullMode::none;
  DepthStencilState depth;
  depth.format = TextureFormat::depth32float;
  depth.depth_write_enabled = true;
  // Larger depth is nearer, so the pass has to start from a small clear value such as 0 for a
  // caster to be written. At equal depth the first one drawn stays.
  depth.depth_compare = CompareFunction::greater;
  depth.stencil_front = depth.stencil_back = {CompareFunction::always, StencilOperation::keep,
                                              StencilOperation::keep, StencilOperation::keep};
  depth.stencil_read_mask = depth.stencil_write_mask = 0;
  d.depth_stencil = depth;
  // The empty target list matches a pass without colour. The stage is there for its effect on
  // depth alone, and leaving it out spares that work.
  if (fragment) d.fragment = FragmentState{looks.module, *fragment, std::move(constants), {}};
  return gpu::renderer::pipeline(device, label, std::move(d));
}

}  // namespace

LooksGpu LooksGpu::make(const Device& device, const RendererLayouts& l) {
  using BT = BufferBindingType;
  using ST = TextureSampleType;
  using VD = TextureViewDimension;
  LooksGpu g;
  // This one module also holds the entry points of the shadow and beam pipelines, which depth_only
  // looks up by name.
  g.module = device.create_shader_module(
      {"scene looks", gpu::renderer::module_text({"scene", "facing", "looks"})});
  // The numbering leaves out 10, which the shadow layout uses: both layouts serve as group 3 of
  // the same module, so a number must keep one meaning across them. The pictures read as
  // unfilterable can't go with a filtering sampler.
  g.looks_layout = device.create_bind_group_layout(
      {"looks",
       {buffer(0, VF, BT::uniform), buffer(1, VF, BT::read_only_storage), buffer(2, V, BT::read_only_storage),
        texture(3, F, ST::float_, VD::d2_array), sampler(4, SamplerBindingType::filtering),
        texture(5, F, ST::depth, VD::cube), sampler(6, SamplerBindingType::comparison),
        sampler(7, SamplerBindingType::non_filtering), buffer(8, F, BT::read_only_storage),
        texture(9, F, ST::unfilterable_float, VD::d2), texture(11, F, ST::depth, VD::d2),
        texture(12, F, ST::unfilterable_float, VD::d2), texture(13, F, ST::depth, VD::d2),
        texture(14, F, ST::unfilterable_float, VD::d2)}});
  // This layout has no shadow or beam pictures, because a texture can't be sampled in the pass
  // that draws into it. Binding 10 takes a dynamic offset, so one bind group can serve every face
  // by stepping from record to record.
  g.shadow_layout = device.create_bind_group_layout(
      {"shadow",
       {buffer(0, VF, BT::uniform), buffer(1, VF, BT::read_only_storage), buffer(10, V, BT::uniform, true)}});
  // The three pipeline layouts agree in groups 0 and 2. The marks differ from the meshes in group
  // 1 alone and the shadows in group 3 alone, so the other groups can stay bound when pipelines
  // change.
  g.meshes = device.create_pipeline_layout({"looks meshes", {l.view, l.picture, l.faces, g.looks_layout}});
  g.marks_meshes = device.create_pipeline_layout(
      {"marks laid under looks' meshes", {l.view, l.marks_picture, l.faces, g.looks_layout}});
  g.shadow = device.create_pipeline_layout({"shadow", {l.view, l.picture, l.faces, g.shadow_layout}});
  g.numbers = device.create_buffer({"looks", NUMBERS_BYTES, BufferUsage::UNIFORM | BufferUsage::COPY_DST, false});
  g.ground_sampler = device.create_sampler(clamped("ground", FilterMode::linear));
  SamplerDescriptor compare = clamped("shadow compare", FilterMode::linear);
  // This follows the depth direction of depth_only: against a stored 0.4, a place at 0.5 is nearer
  // and passes, while one at 0.3 fails. Turning round one comparison without the other would
  // invert the shadows.
  compare.compare = CompareFunction::greater_equal;
  g.shadow_compare = device.create_sampler(compare);
  g.shadow_plain = device.create_sampler(clamped("shadow plain", FilterMode::nearest));
  // A bind group has to fill every entry of its layout, so a picture that isn't there needs
  // something in its slot. Each placeholder must keep the sample type and view dimension of the
  // binding it fills.
  g.no_reference = placeholder(device, "no reference", TextureFormat::rgba16float, 1, VD::d2);
  g.no_depth = placeholder(device, "no depth", TextureFormat::depth32float, 1, VD::d2);
  g.no_ranges = placeholder(device, "no ranges", TextureFormat::rg32float, 1, VD::d2);
  g.no_shadow_map = placeholder(device, "no shadow map", TextureFormat::depth32float, SHADOW_FACES, VD::cube);
  g.no_ground_atlas = placeholder(device, "no ground atlas", TextureFormat::rgba8unorm, 1, VD::d2_array);
  g.no_ground_places = device.create_buffer({"no ground places", 16, BufferUsage::STORAGE, false});
  constexpr std::uint32_t WRITTEN = BufferUsage::STORAGE | BufferUsage::COPY_DST;
  g.look_draws = device.create_buffer({"look draws", FIRST_BYTES, WRITTEN, false});
  g.occluders = device.create_buffer({"occluders", FIRST_BYTES, WRITTEN, false});
  return g;
}

Shadows make_shadows(const Device& device, const LooksGpu& looks) {
  Shadows s;
  // Casters that are never cut go without a fragment stage; the others run fs_shadow. The vertex
  // stage is the same, so both kinds land at the same depth.
  s.whole = depth_only(device, "shadow", looks, "vs_shadow", std::nullopt, {});
  s.cut = depth_only(device, "shadow", looks, "vs_shadow", "fs_shadow", {});
  // Each face's record begins with its number; the rest is zero.
  std::vector<std::byte> records(FACE_RECORD * SHADOW_FACES, std::byte{0});
  // Only the first byte of a record is set. The GPU reads integers with the low byte first, so
  // byte 2 followed by zeros reads as face 2. FACE_RECORD must suit the device's alignment for
  // dynamic uniform offsets.
  for (std::uint32_t face = 0; face < SHADOW_FACES; ++face) records[face * FACE_RECORD] = std::byte(face);
  s.faces = device.create_buffer_init("shadow faces", BufferUsage::UNIFORM | BufferUsage::COPY_DST, records);
  s.map = device.create_texture({"shadow map",
                                 {SHADOW_SIDE, SHADOW_SIDE, SHADOW_FACES},
                                 1,
                                 1,
                                 TextureDimension::d2,
                                 TextureFormat::depth32float,
                                 TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT});
  // A depth attachment must be a single layer, so each face gets its own 2D view for drawing. The
  // cube view below covers the same texture for sampling.
  for (std::uint32_t face = 0; face < SHADOW_FACES; ++face) {
    TextureViewDescriptor v;
    v.dimension = TextureViewDimension::d2;
    v.base_array_layer = face;
    v.array_layer_count = 1;
    s.face_views[face] = s.map.create_view(v);
  }
  TextureViewDescriptor cube;
  cube.dimension = TextureViewDimension::cube;
  s.cube = s.map.create_view(cube);
  return s;
}

// Both sizes must be above 0, since WebGPU refuses an empty texture. The pictures have a fixed
// size, so a new size needs a new set.
ReferencePictures ReferencePictures::make(const Device& device, std::uint32_t width, std::uint32_t height) {
  const auto picture = [&](const std::string& label, TextureFormat format, std::uint32_t usage) {
    return device
        .create_texture({label, {width, height, 1}, 1, 1, TextureDimension::d2, format, usage})
        .create_view();
  };
  constexpr std::uint32_t DRAWN = TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
  ReferencePictures p;
  p.width = width;
  p.height = height;
  p.places = picture("reference places", TextureFormat::rgba32float, DRAWN);
  p.facings = picture("reference facings", TextureFormat::rgba16float, DRAWN);
  // The depth is an attachment only and can't be bound for reading; a program that needs the place
  // of a dot has to take it from the places picture.
  p.depth = picture("reference depth", TextureFormat::depth32float, TextureUsage::RENDER_ATTACHMENT);
  // This one is written as a storage texture, not drawn into, and may be copied out afterwards.
  p.traced = picture("reference traced", TextureFormat::rgba16float,
                     TextureUsage::TEXTURE_BINDING | TextureUsage::STORAGE_BINDING | TextureUsage::COPY_SRC);
  return p;
}

BeamRanges BeamRanges::make(const Device& device) {
  BeamRanges b;
  b.module = device.create_shader_module({"beam ranges", std::string(gpu::renderer::shader_text("beam_ranges"))});
  b.blocks_layout = device.create_bind_group_layout(
      {"beam blocks", {texture(0, C, TextureSampleType::depth, TextureViewDimension::d2), written_ranges(1)}});
  // Both layouts are group 0 of their own pipeline. Bindings 2 and 3 keep this step's variables
  // apart from the first step's 0 and 1 in the shared module.
  b.ranges_layout = device.create_bind_group_layout(
      {"beam ranges",
       {texture(2, C, TextureSampleType::unfilterable_float, TextureViewDimension::d2), written_ranges(3)}});
  const PipelineLayout blocks = device.create_pipeline_layout({"beam blocks", {b.blocks_layout}});
  const PipelineLayout ranges = device.create_pipeline_layout({"beam ranges", {b.ranges_layout}});
  b.blocks = device.create_compute_pipeline({"beam ranges", blocks, b.module, "cs_blocks", {}});
  b.ranges = device.create_compute_pipeline({"beam ranges", ranges, b.module, "cs_ranges", {}});
  return b;
}

// `reader` adds usage flags to the ranges picture alone, for instance COPY_SRC for a caller that
// wants to copy it out. The depth view must come from a texture that allows binding.
BeamPicture BeamRanges::picture(const Device& device, TextureView depth, std::uint32_t reader) const {
  const auto side = [&](const std::string& label, std::uint32_t more) {
    return device
        .create_texture({label,
                         {BLOCKS_SIDE, BLOCKS_SIDE, 1},
                         1,
                         1,
                         TextureDimension::d2,
                         TextureFormat::rg32float,
                         TextureUsage::TEXTURE_BINDING | TextureUsage::STORAGE_BINDING | more})
        .create_view();
  };
  BeamPicture p;
  p.depth = std::move(depth);
  // The blocks picture links the two steps: the first group writes it and the second reads it. It
  // is only handed to the groups, not stored in the result.
  const TextureView blocks = side("beam blocks", 0);
  p.ranges = side("beam ranges", reader);
  // The argument was moved from above, so the group has to take the view from p.depth.
  p.blocks_group = device.create_bind_group({"beam blocks", blocks_layout, {{0, p.depth}, {1, blocks}}});
  p.ranges_group = device.create_bind_group({"beam ranges", ranges_layout, {{2, blocks}, {3, p.ranges}}});
  return p;
}

void BeamRanges::record(CommandEncoder& encoder, const BeamPicture& beam) const {
  // The division drops any remainder, so BLOCKS_SIDE must be a multiple of RANGES_GROUP or the
  // last rows and columns would go unwritten. A side of 128 with groups of 8 would give 16 each
  // way.
  constexpr std::uint32_t GROUPS = BLOCKS_SIDE / RANGES_GROUP;
  {
    // The beam's depth must already be drawn in commands that run before this, and the blocks must
    // come before the ranges, which read them.
    ComputePass pass = encoder.begin_compute_pass({"beam blocks", std::nullopt});
    pass.set_pipeline(blocks);
    pass.set_bind_group(0, beam.blocks_group);
    pass.dispatch_workgroups(GROUPS, GROUPS);
    pass.end();
  }
  ComputePass pass = encoder.begin_compute_pass({"beam ranges", std::nullopt});
  pass.set_pipeline(ranges);
  pass.set_bind_group(0, beam.ranges_group);
  pass.dispatch_workgroups(GROUPS, GROUPS);
  pass.end();
}

Beam make_beam(const Device& device, const LooksGpu& looks) {
  Beam b;
  // Unlike the shadow pair, both beam pipelines run a fragment stage. They differ in BEAM_CUTS,
  // which is 0 here and keeps the module's own default in the second.
  b.whole = depth_only(device, "beam", looks, "vs_beam_shadow", "fs_beam_shadow", {{"BEAM_CUTS", 0.0}});
  b.cut = depth_only(device, "beam", looks, "vs_beam_shadow", "fs_beam_shadow", {});
  // The ranges come before the loop because each beam picture is built from their layouts.
  b.ranges = BeamRanges::make(device);
  for (BeamPicture& beam : b.beams) {
    const Texture depth = device.create_texture({"beam",
                                                 {BEAM_SIDE, BEAM_SIDE, 1},
                                                 1,
                                                 1,
                                                 TextureDimension::d2,
                                                 TextureFormat::depth32float,
                                                 TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT});
    beam = b.ranges.picture(device, depth.create_view());
  }
  return b;
}

// A part is made once and then kept, even when a later looks byte lacks its bit. On a fresh object
// 0x03 makes the shadows and returns true, the same byte again returns false, and 0x42 then adds
// only the beam.
bool LooksGpu::make_parts(const Device& device, std::uint8_t looks) {
  bool made = false;
  if ((looks & SHADOWS) && !shadows) {
    shadows = make_shadows(device, *this);
    made = true;
  }
  if ((looks & GROUNDING) && !ground) {
    ground = gpu::ground::Ground::make(device);
    made = true;
  }
  if ((looks & BEAM) && !beam) {
    beam = make_beam(device, *this);
    made = true;
  }
  // The old bind group still points at whatever filled the new part's slots before, so it is
  // dropped and must be built again before the next draw that uses it.
  if (made) bind.reset();
  return made;
}

}  // namespace gpu::looks
