#pragma once
// Small makers of the states, layout entries and buffers the renderer's
// parts are made of, so each part reads as its table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::renderer::states {

using namespace gpu_backend;

inline constexpr auto ONE = BlendFactor::one;
inline constexpr auto ZERO = BlendFactor::zero;
inline constexpr auto ADD = BlendOperation::add;

// (source factor, destination factor, operation).
inline BlendComponent part(BlendFactor src, BlendFactor dst, BlendOperation op) { return {op, src, dst}; }

inline ColorTargetState written(TextureFormat format, std::optional<BlendState> blend = std::nullopt) {
  return {format, blend, ColorWrite::ALL};
}
inline ColorTargetState not_written(TextureFormat format) { return {format, std::nullopt, 0}; }
// A location the pass does not attach.
inline ColorTargetState hole() { return {TextureFormat::undefined, std::nullopt, 0}; }

inline StencilFaceState stencil_face(CompareFunction compare, StencilOperation pass) {
  return {compare, StencilOperation::keep, StencilOperation::keep, pass};
}

// A depth state whose stencil does nothing (compare always, keep, masks 0).
inline DepthStencilState depth_state(TextureFormat format, bool write, CompareFunction compare) {
  DepthStencilState d;
  d.format = format;
  d.depth_write_enabled = write;
  d.depth_compare = compare;
  d.stencil_front = d.stencil_back = stencil_face(CompareFunction::always, StencilOperation::keep);
  d.stencil_read_mask = d.stencil_write_mask = 0;
  return d;
}

// Layout entries: textures of float samples that are not filterable.
inline BindGroupLayoutEntry texture(std::uint32_t binding, std::uint32_t visibility = ShaderStage::FRAGMENT,
                                    TextureSampleType type = TextureSampleType::unfilterable_float) {
  return {binding, visibility, TextureBindingLayout{type, TextureViewDimension::d2, false}};
}
inline BindGroupLayoutEntry uniform(std::uint32_t binding, std::uint32_t visibility = ShaderStage::FRAGMENT) {
  return {binding, visibility, BufferBindingLayout{BufferBindingType::uniform}};
}
inline BindGroupLayoutEntry read_only(std::uint32_t binding, std::uint32_t visibility) {
  return {binding, visibility, BufferBindingLayout{BufferBindingType::read_only_storage}};
}
inline constexpr std::uint32_t BOTH = ShaderStage::VERTEX | ShaderStage::FRAGMENT;

// The scene's view: a uniform block for the fragment stage, and the same
// words as storage at VIEW_WORDS for the vertex stage. The software card
// compiles a stage anew for each set of values of the uniform words its
// branches test; the view's change nearly every frame, so read as uniforms
// the vertex stage was compiled again for most frames of play.
inline constexpr std::uint32_t VIEW_WORDS = 7;
inline Buffer view_buffer(const Device& device, const std::string& label) {
  return device.create_buffer({label, 272, BufferUsage::UNIFORM | BufferUsage::STORAGE | BufferUsage::COPY_DST, false});
}

// The "scene" group's layout, which the scene's and the looks' programs read.
inline BindGroupLayout scene_group_layout(const Device& device) {
  return device.create_bind_group_layout(
      {"scene",
       {uniform(0, BOTH), read_only(1, BOTH), read_only(2, BOTH), read_only(3, BOTH), read_only(4, BOTH), texture(5),
        read_only(6, BOTH), read_only(VIEW_WORDS, ShaderStage::VERTEX)}});
}

inline Buffer uniform_buffer(const Device& device, const std::string& label, std::uint64_t size) {
  return device.create_buffer({label, size, BufferUsage::UNIFORM | BufferUsage::COPY_DST, false});
}

// A pipeline that makes its triangles from the vertex index (no vertex
// buffer), with the given targets and depth.
RenderPipeline whole(const Device& device, const std::string& label, const PipelineLayout& layout,
                     const ShaderModule& module, const std::string& vertex, const std::string& fragment,
                     std::vector<ColorTargetState> targets,
                     std::optional<DepthStencilState> depth = std::nullopt, Constants constants = {});

// A pass of one pipeline over one picture and its 16-byte numbers: bind
// group layout, module and pipeline layout all named `name`, entries vs_<name>
// and fs_<name>, one rgba16float target.
struct SinglePass {
  BindGroupLayout layout;
  RenderPipeline pipeline;
  Buffer numbers;
};
SinglePass single_pass(const Device& device, const std::string& name, BlendState blend,
                       const std::string& numbers_label);

// A picture a look holds between frames: Rgba16Float, copied into and read.
Texture held_texture(const Device& device, const char* label, std::uint32_t width, std::uint32_t height);

// The output rule: IN_LIGHT 0 for an output that is neither sRGB nor a
// floating-point format, nothing otherwise.
Constants output_constants(TextureFormat format);

}  // namespace gpu::renderer::states
