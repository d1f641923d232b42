#pragma once
// What the presenting tests share: an output cleared to a colour, one
// pipeline drawn onto it with a picture and a place uniform, the pixels read
// back, and the standard sRGB conversions as the reference uses them.

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::testing {

inline double to_light(double shown) {
  return shown <= 0.04045 ? shown / 12.92 : std::pow((shown + 0.055) / 1.055, 2.4);
}
inline double to_shown(double light) {
  return light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1.0 / 2.4) - 0.055;
}
inline int byte_of(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// An rgba8unorm picture with the given texels, for binding.
inline gpu_backend::Texture picture_of(gpu::device::Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint8_t>& rgba) {
  using namespace gpu_backend;
  Texture t = gpu.device.create_texture({"test picture", {width, height, 1}, 1, 1, TextureDimension::d2,
                                         TextureFormat::rgba8unorm, TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING});
  gpu.queue.write_texture({t}, std::as_bytes(std::span(rgba)), {0, width * 4, height}, {width, height, 1});
  return t;
}

// Clears an output to `clear` (in the format's own values), draws `vertices`
// with the pipeline and group 0, and reads the output back as stored.
inline std::vector<std::uint8_t> draw_onto(gpu::device::Gpu& gpu, gpu_backend::TextureFormat format,
                                           std::uint32_t width, std::uint32_t height, gpu_backend::Color clear,
                                           const gpu_backend::RenderPipeline& pipeline,
                                           const gpu_backend::BindGroup& group, std::uint32_t vertices) {
  using namespace gpu_backend;
  auto output = gpu::device::Offscreen::make(gpu.device, width, height, format);
  CommandEncoder e = gpu.device.create_command_encoder("test draw");
  {
    RenderPassDescriptor d;
    d.color_attachments.push_back({output.view, LoadOp::clear, StoreOp::store, clear});
    RenderPass pass = e.begin_render_pass(d);
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.draw(vertices);
    pass.end();
  }
  gpu.queue.submit({e.finish()});
  auto back = gpu::device::read_texture(gpu, output.texture, format, width, height);
  EXPECT_TRUE(back.came_back);
  return back.bytes;
}

// A uniform buffer holding floats.
inline gpu_backend::Buffer floats_buffer(gpu::device::Gpu& gpu, const std::vector<float>& values) {
  return gpu.device.create_buffer_init("test place", gpu_backend::BufferUsage::UNIFORM,
                                       std::as_bytes(std::span(values)));
}

}  // namespace gpu::testing
