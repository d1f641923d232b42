#pragma once
// The frame's buffer writes: a staging belt whose mapped chunks carry every
// upload of a frame into the encoder, and a buffer that grows to the next
// power of two when a frame's bytes no longer fit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::renderer {

// Chunks of mapped staging memory. A write takes room in an open chunk and
// records a copy into the target; `finish` closes the chunks before the
// encoder is submitted; `recall` maps them again once the card has read them.
struct Belt {
  struct Chunk {
    gpu_backend::Buffer buffer;
    std::uint64_t used = 0;
  };
  std::uint64_t chunk = 1u << 20;
  std::vector<Chunk> open;
  std::vector<Chunk> closed;
  // Chunks mapped again by their callbacks, waiting to be opened.
  struct Back {
    std::mutex lock;
    std::vector<gpu_backend::Buffer> chunks;
  };
  std::shared_ptr<Back> back = std::make_shared<Back>();
  std::uint64_t made = 0;  // chunks made in all

  // Copies the bytes (rounded up to a multiple of 4, the rest zero) to the
  // start of the target; nothing for none.
  void write(gpu_backend::CommandEncoder& encoder, const gpu_backend::Device& device,
             const gpu_backend::Buffer& target, std::span<const std::byte> bytes);
  void finish();
  void recall();
};

struct Grow {
  gpu_backend::Buffer buffer;
  std::string label;
  std::uint32_t usage = 0;

  static constexpr std::uint64_t FIRST = 256;
  static Grow make(const gpu_backend::Device& device, std::string label, std::uint32_t usage);

  // Writes the bytes at the buffer's start through the belt; a longer content
  // first replaces the buffer by one of the next power of two at or above its
  // length. Answers whether it was made again.
  bool write(const gpu_backend::Device& device, Belt& belt, gpu_backend::CommandEncoder& encoder,
             std::span<const std::byte> bytes);
};

// The next power of two at or above n (at least 1).
std::uint64_t grown_size(std::uint64_t n);

}  // namespace gpu::renderer
