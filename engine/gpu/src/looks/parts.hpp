#pragma once
// What the modern looks need on the card, made only when a frame or a
// setting first asks for looks: the "scene looks" module with its layouts,
// the looks' numbers and per-draw buffers, samplers, the placeholders bound
// while a part is missing, and three parts made each on first need: the
// shadows (a cube of depth pictures), the grounding, and the beam (depth
// pictures seen from the lamp and from behind its bearer, with their depth
// ranges worked out on the card).

#include <array>
#include <cstdint>
#include <optional>

#include "engine/gpu/src/ground.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::looks {

inline constexpr std::uint64_t NUMBERS_BYTES = 544;
inline constexpr std::uint64_t FIRST_BYTES = 256;  // "look draws" and "occluders" to begin with
inline constexpr std::uint32_t SHADOW_SIDE = 2048;
inline constexpr std::uint32_t SHADOW_FACES = 6;
inline constexpr std::uint64_t FACE_RECORD = 256;
inline constexpr std::uint32_t BEAM_SIDE = 1024;
inline constexpr std::uint32_t BLOCK = 16;
inline constexpr std::uint32_t BLOCKS_SIDE = BEAM_SIDE / BLOCK;
inline constexpr std::uint32_t RANGES_GROUP = 8;  // the compute entries' workgroup side

// The layouts of the renderer the looks' pipeline layouts are made of.
struct RendererLayouts {
  gpu_backend::BindGroupLayout view;           // "scene"
  gpu_backend::BindGroupLayout picture;        // the resource store's picture layout
  gpu_backend::BindGroupLayout faces;          // the resource store's faces layout
  gpu_backend::BindGroupLayout marks_picture;  // "marks"
};

struct Shadows {
  gpu_backend::RenderPipeline whole;  // casters whose texels are never cut out
  gpu_backend::RenderPipeline cut;    // fs_shadow discards cut-out texels
  gpu_backend::Buffer faces;          // "shadow faces": one 256-byte record per face
  gpu_backend::Texture map;           // "shadow map"
  std::array<gpu_backend::TextureView, SHADOW_FACES> face_views;  // drawn into, one layer each
  gpu_backend::TextureView cube;                                  // read
};

// One beam's pictures and the groups its ranges are worked out with.
struct BeamPicture {
  gpu_backend::TextureView depth;         // "beam"
  gpu_backend::TextureView ranges;        // "beam ranges"
  gpu_backend::BindGroup blocks_group;    // "beam blocks"
  gpu_backend::BindGroup ranges_group;    // "beam ranges"
};

// The "beam ranges" module's two compute pipelines.
struct BeamRanges {
  gpu_backend::ShaderModule module;
  gpu_backend::BindGroupLayout blocks_layout;  // 0 the depth picture, 1 the blocks written
  gpu_backend::BindGroupLayout ranges_layout;  // 2 the blocks read, 3 the ranges written
  gpu_backend::ComputePipeline blocks;         // cs_blocks
  gpu_backend::ComputePipeline ranges;         // cs_ranges

  static BeamRanges make(const gpu_backend::Device& device);
  // The blocks and ranges textures of a depth picture and their groups;
  // `reader` adds usages to the ranges texture (a reader's copy).
  BeamPicture picture(const gpu_backend::Device& device, gpu_backend::TextureView depth,
                      std::uint32_t reader = 0) const;
  // Records both passes over a beam's depth picture.
  void record(gpu_backend::CommandEncoder& encoder, const BeamPicture& beam) const;
};

struct Beam {
  gpu_backend::RenderPipeline whole;  // BEAM_CUTS 0: texels never cut
  gpu_backend::RenderPipeline cut;
  BeamRanges ranges;
  // The world's casters seen from the light; the light's bearer seen from behind him.
  std::array<BeamPicture, 2> beams;
};

// The pictures the traced grounding is worked in, the frame's size.
struct ReferencePictures {
  std::uint32_t width = 0, height = 0;
  gpu_backend::TextureView places;   // "reference places": world place, a 1 for a grounded surface
  gpu_backend::TextureView facings;  // "reference facings"
  gpu_backend::TextureView depth;    // "reference depth"
  gpu_backend::TextureView traced;   // "reference traced": contact, sky, a 1 where traced

  static ReferencePictures make(const gpu_backend::Device& device, std::uint32_t width, std::uint32_t height);
};

struct LooksGpu {
  gpu_backend::ShaderModule module;              // "scene looks"
  gpu_backend::BindGroupLayout looks_layout;     // "looks"
  gpu_backend::BindGroupLayout shadow_layout;    // "shadow"
  gpu_backend::PipelineLayout meshes;            // "looks meshes"
  gpu_backend::PipelineLayout marks_meshes;      // "marks laid under looks' meshes"
  gpu_backend::PipelineLayout shadow;            // "shadow"
  gpu_backend::Buffer numbers;                   // "looks"
  gpu_backend::Sampler ground_sampler;           // "ground"
  gpu_backend::Sampler shadow_compare;           // "shadow compare"
  gpu_backend::Sampler shadow_plain;             // "shadow plain"
  gpu_backend::TextureView no_reference;
  gpu_backend::TextureView no_depth;
  gpu_backend::TextureView no_ranges;
  gpu_backend::TextureView no_shadow_map;
  gpu_backend::TextureView no_ground_atlas;
  gpu_backend::Buffer no_ground_places;
  gpu_backend::Buffer look_draws;
  gpu_backend::Buffer occluders;
  std::optional<Shadows> shadows;
  std::optional<gpu::ground::Ground> ground;
  std::optional<Beam> beam;
  // Made by the frame drawing from the parts in force; dropped when a part is made.
  std::optional<gpu_backend::BindGroup> bind;
  std::optional<gpu_backend::BindGroup> shadow_bind;  // "shadow", made with `bind` while the cube is
  std::optional<ReferencePictures> reference;
  std::optional<gpu_backend::RenderPipeline> reference_places;  // made on first use
  // The grounding's atlas view and places table `bind` names.
  const void* bound_atlas = nullptr;
  const void* bound_places = nullptr;

  // The base parts, with all three parts missing.
  static LooksGpu make(const gpu_backend::Device& device, const RendererLayouts& layouts);
  // Makes each part the looks byte needs and is missing; true when any was
  // made (the held bind group is then dropped).
  bool make_parts(const gpu_backend::Device& device, std::uint8_t looks);
};

Shadows make_shadows(const gpu_backend::Device& device, const LooksGpu& looks);
Beam make_beam(const gpu_backend::Device& device, const LooksGpu& looks);

}  // namespace gpu::looks
