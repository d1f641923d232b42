#pragma once
// Reading pictures back from the card again and again through one kept
// buffer, so that a reader of many same-sized pictures (the headless run's
// kept frames) makes no card-side buffer per picture.

#include <chrono>
#include <cstdint>

#include "engine/gpu/src/device.hpp"

namespace gpu::device {

// The card-side buffer of such a reader: made at the first read, made anew
// only when a larger picture comes or a read did not come back.
struct ReadBuffer {
  gpu_backend::Buffer buffer;
  std::uint64_t size = 0;
};

// As read_texture_within, through `kept`'s buffer.
ReadBack read_texture_kept_within(const Gpu& gpu, ReadBuffer& kept, const gpu_backend::Texture& texture,
                                  gpu_backend::TextureFormat format, std::uint32_t width, std::uint32_t height,
                                  std::chrono::nanoseconds limit);
// As read_texture, through `kept`'s buffer.
ReadBack read_texture_kept(const Gpu& gpu, ReadBuffer& kept, const gpu_backend::Texture& texture,
                           gpu_backend::TextureFormat format, std::uint32_t width, std::uint32_t height);

}  // namespace gpu::device
