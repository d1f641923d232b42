/*
 * Copies a texture into a mappable buffer, waits up to a limit for the card, and hands back
 * tightly packed rows. The buffer lives in the caller's ReadBuffer and serves later reads while it
 * is large enough. When the wait runs out, the buffer is given up and zero bytes of the expected
 * size are returned.
 */
#include "engine/gpu/src/kept_read.hpp"

#include <atomic>
#include <cstring>
#include <memory>

#include "engine/core/src/log.hpp"

namespace gpu::device {

namespace BufferUsage = gpu_backend::BufferUsage;
using gpu_backend::TextureFormat;

ReadBack read_texture_kept_within(const Gpu& gpu, ReadBuffer& kept, const gpu_backend::Texture& texture,
                                  TextureFormat format, std::uint32_t width, std::uint32_t height,
                                  std::chrono::nanoseconds limit) {
  auto texel = gpu_backend::texel_copy_size(format);
  if (!texel) {
    // Outside the contract: a caller's fault, said and answered with nothing.
    engine::log::line("gpu", "a picture's read back wants a plain colour format, not {}",
                      gpu_backend::format_name(format));
    return {};
  }
  std::uint64_t row = std::uint64_t{*texel} * width;
  // Texture to buffer copies need rows that start at multiples of 256 bytes. A row of 100 texels
  // at 4 bytes is 400 bytes and gets a stride of 512.
  std::uint64_t stride = (row + 255) / 256 * 256;
  // Sized by padded rows, not by the picture's own bytes; a smaller picture reuses the larger
  // buffer.
  if (!kept.buffer || kept.size < stride * height) {
    kept.size = stride * height;
    kept.buffer = gpu.device.create_buffer(
        {"offscreen read", kept.size, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false});
  }
  const gpu_backend::Buffer buffer = kept.buffer;
  gpu_backend::CommandEncoder encoder = gpu.device.create_command_encoder("offscreen read");
  encoder.copy_texture_to_buffer({texture, 0, {0, 0, 0}, gpu_backend::TextureAspect::all},
                                 {buffer, {0, static_cast<std::uint32_t>(stride), height}},
                                 {width, height, 1});
  gpu.queue.submit({encoder.finish()});
  // Shared with the callback, which may run after this function has returned on a timeout, when a
  // local flag would be gone.
  auto mapped = std::make_shared<std::atomic<bool>>(false);
  buffer.map_async(gpu_backend::MapMode::read, 0, 0, [mapped](gpu_backend::MapStatus status) {
    mapped->store(status == gpu_backend::MapStatus::success, std::memory_order_release);
  });
  settle_within(gpu.device, limit);
  ReadBack out;
  // A failed mapping leaves the flag false and so ends the same way as a timeout.
  if (mapped->load(std::memory_order_acquire)) {
    auto bytes = buffer.get_mapped_range();
    out.bytes.resize(row * height);
    // Rows are copied one at a time to drop the padding between stride and row.
    for (std::uint32_t y = 0; y < height; ++y)
      std::memcpy(out.bytes.data() + y * row, bytes.data() + y * stride, row);
    // Must be unmapped before the next read, as a mapped buffer cannot be a copy target.
    buffer.unmap();
    out.came_back = true;
    return out;
  }
  engine::log::line("gpu", "a picture's read back not in after {} s: black given", seconds_text(limit));
  // Its mapping may still come: the next read makes a buffer of its own.
  kept = {};
  out.bytes.assign(row * height, 0);
  return out;
}

// The same read with the common LIMIT as its longest wait.
ReadBack read_texture_kept(const Gpu& gpu, ReadBuffer& kept, const gpu_backend::Texture& texture,
                           TextureFormat format, std::uint32_t width, std::uint32_t height) {
  return read_texture_kept_within(gpu, kept, texture, format, width, height, LIMIT);
}

}  // namespace gpu::device
