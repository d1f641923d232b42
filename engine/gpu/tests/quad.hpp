#pragma once
// A quad the GPU layer's tests and benchmarks both draw: one shader text
// with several entries, its layouts, a tint group and corners.

#include <optional>
#include <span>
#include <vector>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::testing {

// One text, several entries: a quad in clip space whose colour a constant and
// a uniform choose; the blue channel tells whether the face was seen as front.
constexpr const char* QUAD = R"(
#version 450
layout(constant_id = QM_ID_NAMES) const bool NAMES = false;
layout(set = 0, binding = 0) uniform Tint { vec4 tint; };
#ifdef VERTEX
layout(location = 0) in vec2 place;
void vs_quad() { gl_Position = vec4(place, 0.5, 1.0); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 colour;
void fs_quad() {
  vec4 c = vec4(1.0, 0.0, 0.0, 1.0);
  if (NAMES) c = vec4(0.0, 1.0, 0.0, 1.0);
  c.b = gl_FrontFacing ? 1.0 : 0.0;
  colour = c * tint;
}
#endif
#ifdef COMPUTE
layout(local_size_x_id = QM_ID_WORKGROUP_SIZE) in;
layout(set = 0, binding = 1) buffer Out { uint values[]; };
void cs_squares() {
  uint i = gl_GlobalInvocationID.x;
  if (i < values.length()) values[i] = i * i + gl_WorkGroupSize.x;
}
#endif
)";

struct Quad {
  gpu_backend::BindGroupLayout layout;
  gpu_backend::PipelineLayout pipeline_layout;
  gpu_backend::ShaderModule module;
  gpu_backend::Buffer tint;
  gpu_backend::BindGroup group;
  gpu_backend::Buffer corners;
};

// A group of the quad's layout drawing with `tint` (the compute entry's
// buffer is a stand-in).
inline gpu_backend::BindGroup tint_group(const gpu_backend::Device& device, const Quad& q,
                                         const gpu_backend::Buffer& tint) {
  using namespace gpu_backend;
  Buffer unused = device.create_buffer({"unused", 16, BufferUsage::STORAGE});
  return device.create_bind_group(
      {"tint", q.layout, {{0, BufferBinding{tint}}, {1, BufferBinding{unused}}}});
}

// White tint; the top-left quarter of the target.
inline Quad make_quad(const gpu_backend::Device& device, const gpu_backend::Queue& queue) {
  using namespace gpu_backend;
  Quad q;
  q.layout = device.create_bind_group_layout(
      {"tint", {{0, ShaderStage::FRAGMENT, BufferBindingLayout{BufferBindingType::uniform}},
                {1, ShaderStage::COMPUTE, BufferBindingLayout{BufferBindingType::storage}}}});
  q.pipeline_layout = device.create_pipeline_layout({"quad", {q.layout}});
  q.module = device.create_shader_module({"quad", QUAD});
  q.tint = device.create_buffer({"tint", 16, BufferUsage::UNIFORM | BufferUsage::COPY_DST});
  std::vector<float> one = {1, 1, 1, 1};
  queue.write_buffer(q.tint, 0, std::as_bytes(std::span(one)));
  q.group = tint_group(device, q, q.tint);
  // The top-left quarter of the target, corners counter-clockwise with y up.
  std::vector<float> corners = {-1, 0, 0, 0, 0, 1, -1, 0, 0, 1, -1, 1};
  q.corners = device.create_buffer_init("corners", BufferUsage::VERTEX, std::as_bytes(std::span(corners)));
  return q;
}

// The quad's pipeline into an rgba8unorm target, back faces culled; `names`
// sets the NAMES constant (green instead of red).
inline gpu_backend::RenderPipeline quad_pipeline(const gpu_backend::Device& device, const Quad& q,
                                                 double names) {
  using namespace gpu_backend;
  RenderPipelineDescriptor d;
  d.label = "quad";
  d.layout = q.pipeline_layout;
  d.vertex = {q.module, "vs_quad", {}, {{8, VertexStepMode::vertex, {{VertexFormat::float32x2, 0, 0}}}}};
  d.primitive.cull_mode = CullMode::back;
  d.fragment = FragmentState{
      q.module, "fs_quad", {{"NAMES", names}}, {{TextureFormat::rgba8unorm, std::nullopt, ColorWrite::ALL}}};
  return device.create_render_pipeline(d);
}

}  // namespace gpu::testing
