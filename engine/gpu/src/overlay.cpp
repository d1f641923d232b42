/*
 * Gets pixels ready to be laid over the output and builds the pipelines that draw them.
 * Strip::make packs one image into a staging buffer and pairs it with a texture of its size;
 * place_of gives the eight floats that fill a 32-byte place uniform. Overlays::make_parts comes
 * first, since make and make_beside build from its layout and module and keep their pipelines by
 * target format.
 */
#include "engine/gpu/src/overlay.hpp"

#include <cstring>

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::overlay {

using namespace gpu_backend;
using namespace gpu::renderer::states;

std::atomic<std::uint64_t> STRIPS{0};

// Rounds up, so 100 texels (400 bytes) give 512 while 64 texels stay at 256.
std::uint32_t pitch_of(std::uint32_t width) { return (width * 4 + 255) / 256 * 256; }

std::array<float, 8> place_of(const Strip& strip, std::uint32_t w, std::uint32_t h) {
  return {static_cast<float>(strip.left), static_cast<float>(strip.top), static_cast<float>(strip.width),
          static_cast<float>(strip.height), static_cast<float>(w), static_cast<float>(h), 0, 0};
}

std::optional<Strip> Strip::make(const Device& device, std::uint64_t value, std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t> pixels, const Strip* reuse) {
  if (width == 0 || height == 0) return std::nullopt;
  const std::uint64_t row = std::uint64_t{width} * 4;
  if (pixels.size() != row * height) return std::nullopt;
  Strip s;
  s.width = width;
  s.height = height;
  s.value = value;
  s.pitch = pitch_of(width);
  s.buffer = device.create_buffer(
      {"readout", std::uint64_t{height} * s.pitch, BufferUsage::MAP_WRITE | BufferUsage::COPY_SRC, true});
  // Rows are copied one by one because the source is tightly packed while the buffer's rows start
  // pitch bytes apart. The unmap must come before the card can use the buffer.
  auto mapped = s.buffer.get_mapped_range();
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(mapped.data() + std::uint64_t{y} * s.pitch, pixels.data() + y * row, row);
  s.buffer.unmap();
  // Strips sharing a texture this way also share its contents: copying in the new pixels replaces
  // the old strip's picture.
  if (reuse && reuse->width == width && reuse->height == height) {
    s.texture = reuse->texture;
    s.view = reuse->view;
  } else {
    s.texture = device.create_texture({"overlay", {width, height, 1}, 1, 1, TextureDimension::d2,
                                       TextureFormat::rgba8unorm, TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING});
    s.view = s.texture.create_view();
  }
  // Taken last, so refused pixels use up no number.
  s.number = STRIPS.fetch_add(1);
  return s;
}

Overlays Overlays::make_parts(const Device& device) {
  Overlays o;
  o.layout = device.create_bind_group_layout({"overlay", {texture(0), uniform(1, BOTH)}});
  o.module = device.create_shader_module({"overlay", gpu::renderer::module_text({"overlay"})});
  o.pipeline_layout = device.create_pipeline_layout({"overlay", {o.layout}});
  o.note_place = uniform_buffer(device, "overlay: place", 32);
  o.readout_place = uniform_buffer(device, "readout: place", 32);
  return o;
}

namespace {

ColorTargetState premultiplied_over(TextureFormat format) {
  const auto one_minus = BlendFactor::one_minus_src_alpha;
  return written(format, BlendState{part(ONE, one_minus, ADD), part(ONE, one_minus, ADD)});
}

}  // namespace

void Overlays::make(const gpu::device::Gpu& gpu, TextureFormat format) {
  if (over.contains(format)) return;
  over[format] = whole(gpu.device, "overlay", pipeline_layout, module, "vs_overlay", "fs_overlay",
                       {premultiplied_over(format)}, std::nullopt, output_constants(format));
}

void Overlays::make_beside(const gpu::device::Gpu& gpu, TextureFormat format) {
  const auto key = std::pair{format, TextureFormat::rgba16float};
  if (beside.contains(key)) return;
  // The picture beside is left as it is.
  beside[key] = whole(gpu.device, "readout", pipeline_layout, module, "vs_overlay", "fs_overlay_beside",
                      {premultiplied_over(format), not_written(TextureFormat::rgba16float)}, std::nullopt,
                      output_constants(format));
}

}  // namespace gpu::overlay
