/*
 * Holds the compute program that counts pixels per record and makes what it runs on: layout,
 * pipeline, edge buffer and the three input pictures. Tally::make sets up what does not depend on
 * a picture's size, sized makes or reuses the pictures, and copy can fill one of them from a
 * finished drawing. The counts buffers are not made here, nor is the program dispatched.
 */
#include "engine/gpu/src/tally.hpp"

namespace gpu::tally {

namespace BufferUsage = gpu_backend::BufferUsage;
namespace TextureUsage = gpu_backend::TextureUsage;
namespace ShaderStage = gpu_backend::ShaderStage;

// A names texel with z of 1 gives record x + 1024 × y + 1, so (5, 2) is 2054 and its four counts
// start at 8216. Slot 0 gathers the pixels without a name and those whose record lies past the
// buffer. The four values are the pixels covered, those that differ between plain and shaken,
// those not black in plain, and a flag for touching the edge. Many invocations can add to one slot
// at once, hence the atomics.
const char* const SHADER = R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) uniform texture2D names;
layout(set = 0, binding = 1) uniform texture2D shaken;
layout(set = 0, binding = 2) uniform texture2D plain;
layout(set = 0, binding = 3) buffer Counts { uint counts[]; };
layout(set = 0, binding = 4) uniform Edge { uvec4 edge; };

// A float made unsigned as the standard makes it: NaN and below zero give 0,
// too large gives the largest.
uint unsigned_of(float v) {
  if (!(v > 0.0)) return 0u;
  if (v >= 4294967040.0) return 4294967295u;
  return uint(v);
}

void tally() {
  uvec2 p = gl_GlobalInvocationID.xy;
  ivec2 size = textureSize(plain, 0);
  if (p.x >= uint(size.x) || p.y >= uint(size.y)) return;
  vec4 n = texelFetch(names, ivec2(p), 0);
  uint record = 0u;
  if (n.z == 1.0) record = unsigned_of(n.x) + 1024u * unsigned_of(n.y) + 1u;
  if (record >= uint(counts.length()) / 4u) record = 0u;
  uint at = 4u * record;
  atomicAdd(counts[at], 1u);
  vec4 a = texelFetch(plain, ivec2(p), 0);
  vec4 b = texelFetch(shaken, ivec2(p), 0);
  if (any(notEqual(a.rgb, b.rgb))) atomicAdd(counts[at + 1u], 1u);
  if (a.r > 0.0 || a.g > 0.0 || a.b > 0.0) atomicAdd(counts[at + 2u], 1u);
  if (p.x == edge.x || p.y == edge.y || p.x == edge.z || p.y == edge.w) atomicOr(counts[at + 3u], 1u);
}
)";

Tally Tally::make(const gpu_backend::Device& device) {
  using namespace gpu_backend;
  Tally t;
  // The shader reads with texelFetch and no sampler, so the textures need not be filterable.
  TextureBindingLayout texture{TextureSampleType::unfilterable_float, TextureViewDimension::d2, false};
  t.layout = device.create_bind_group_layout(
      {"tally",
       {{0, ShaderStage::COMPUTE, texture},
        {1, ShaderStage::COMPUTE, texture},
        {2, ShaderStage::COMPUTE, texture},
        {3, ShaderStage::COMPUTE, BufferBindingLayout{BufferBindingType::storage, false, 0}},
        {4, ShaderStage::COMPUTE, BufferBindingLayout{BufferBindingType::uniform, false, 16}}}});
  PipelineLayout layout = device.create_pipeline_layout({"tally", {t.layout}});
  ShaderModule module = device.create_shader_module({"tally", SHADER});
  t.pipeline = device.create_compute_pipeline({"tally", layout, module, "tally", {}});
  t.edge = device.create_buffer({"tally edge", 16, BufferUsage::UNIFORM | BufferUsage::COPY_DST, false});
  return t;
}

// The reference points into pictures, so a later call with another size replaces what it shows.
const Sized& Tally::sized(const gpu_backend::Device& device, std::uint32_t width,
                          std::uint32_t height, gpu_backend::TextureFormat format) {
  if (pictures && pictures->width == width && pictures->height == height) return *pictures;
  auto make = [&](const char* label, gpu_backend::TextureFormat f) {
    return device.create_texture({label, {width, height, 1}, 1, 1, gpu_backend::TextureDimension::d2, f,
                                  TextureUsage::COPY_SRC | TextureUsage::COPY_DST |
                                      TextureUsage::TEXTURE_BINDING});
  };
  Sized s;
  s.width = width;
  s.height = height;
  s.names = make("tally names", gpu_backend::TextureFormat::rgba16float);
  s.shaken = make("tally shaken", format);
  s.plain = make("tally plain", format);
  pictures = std::move(s);
  return *pictures;
}

// Goes out as a submission of its own, so it sees work already submitted but not commands still in
// an open encoder. The source must be at least as large as the target.
void copy(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
          const gpu_backend::Texture& source, const gpu_backend::Texture& target) {
  gpu_backend::CommandEncoder encoder = device.create_command_encoder("tally copy");
  encoder.copy_texture_to_texture({source, 0, {0, 0, 0}, gpu_backend::TextureAspect::all},
                                  {target, 0, {0, 0, 0}, gpu_backend::TextureAspect::all},
                                  {target.width(), target.height(), 1});
  queue.submit({encoder.finish()});
}

}  // namespace gpu::tally
