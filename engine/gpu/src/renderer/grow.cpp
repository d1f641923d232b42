#include "engine/gpu/src/renderer/grow.hpp"

#include <bit>

namespace gpu::renderer {

Grow Grow::make(const gpu_backend::Device& device, std::string label, std::uint32_t usage) {
  Grow g{device.create_buffer({label, FIRST, usage, false}), label, usage};
  return g;
}

std::uint64_t grown_size(std::uint64_t n) { return n <= 1 ? 1 : std::bit_ceil(n); }

bool Grow::write(const gpu_backend::Device& device, const gpu_backend::Queue& queue, Belt&,
                 std::span<const std::byte> bytes) {
  bool grew = false;
  if (bytes.size() > buffer.size()) {
    buffer = device.create_buffer({label, grown_size(bytes.size()), usage, false});
    grew = true;
  }
  // The queue's own staging stands in for the belt's chunks.
  if (!bytes.empty()) queue.write_buffer(buffer, 0, bytes);
  return grew;
}

}  // namespace gpu::renderer
