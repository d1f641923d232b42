#pragma once
// A buffer that grows: made small, replaced by a larger one of the same
// label and usage when a write needs more room.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::renderer {

// The staging the renderer writes its buffers through, in chunks.
struct Belt {
  std::uint64_t chunk = 1u << 20;
};

struct Grow {
  gpu_backend::Buffer buffer;
  std::string label;
  std::uint32_t usage = 0;

  static constexpr std::uint64_t FIRST = 256;
  static Grow make(const gpu_backend::Device& device, std::string label, std::uint32_t usage);

  // Writes the bytes at the buffer's start; a longer content first replaces
  // the buffer by one of the next power of two at or above its length.
  // Answers whether it grew.
  bool write(const gpu_backend::Device& device, const gpu_backend::Queue& queue, Belt& belt,
             std::span<const std::byte> bytes);
};

// The next power of two at or above n (at least 1).
std::uint64_t grown_size(std::uint64_t n);

}  // namespace gpu::renderer
