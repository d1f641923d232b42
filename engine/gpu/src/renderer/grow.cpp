/*
 * Carries a frame's bytes to the card through mapped staging chunks. A chunk goes round from
 * `open` to `closed` to `back` and is opened again from there, so call write, then finish, then
 * submit, then recall.
 */
#include "engine/gpu/src/renderer/grow.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace gpu::renderer {

using namespace gpu_backend;

Grow Grow::make(const Device& device, std::string label, std::uint32_t usage) {
  Grow g{device.create_buffer({label, FIRST, usage, false}), label, usage};
  return g;
}

// 0 and 1 give 1, 300 gives 512, and 512 stays 512.
std::uint64_t grown_size(std::uint64_t n) { return n <= 1 ? 1 : std::bit_ceil(n); }

bool Grow::write(const Device& device, Belt& belt, CommandEncoder& encoder, std::span<const std::byte> bytes) {
  bool grew = false;
  // Old contents are not carried over. On true, whatever was bound to the former buffer has to be
  // bound anew.
  if (bytes.size() > buffer.size()) {
    buffer = device.create_buffer({label, grown_size(bytes.size()), usage, false});
    grew = true;
  }
  belt.write(encoder, device, buffer, bytes);
  return grew;
}

void Belt::write(CommandEncoder& encoder, const Device& device, const Buffer& target,
                 std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  // Buffer copies need sizes in multiples of 4: 5 bytes become 8, with the last 3 zeroed below.
  const std::uint64_t size = (bytes.size() + 3) & ~std::uint64_t{3};
  Chunk* room = nullptr;
  for (Chunk& c : open)
    if (c.buffer.size() - c.used >= size) {
      room = &c;
      break;
    }
  if (!room) {
    // A chunk that came back mapped, or a new one.
    Buffer taken;
    {
      // The map callbacks push to this list under the same lock.
      std::lock_guard hold(back->lock);
      auto it = std::find_if(back->chunks.begin(), back->chunks.end(),
                             [&](const Buffer& b) { return b.size() >= size; });
      if (it != back->chunks.end()) {
        taken = *it;
        back->chunks.erase(it);
      }
    }
    if (!taken) {
      // A write larger than `chunk` gets a chunk of its own size.
      taken = device.create_buffer(
          {"staging belt", std::max(chunk, size), BufferUsage::MAP_WRITE | BufferUsage::COPY_SRC, true});
      ++made;
    }
    open.push_back({taken, 0});
    room = &open.back();
  }
  const std::span<std::byte> space = room->buffer.get_mapped_range(room->used, size);
  std::memcpy(space.data(), bytes.data(), bytes.size());
  std::memset(space.data() + bytes.size(), 0, size - bytes.size());
  encoder.copy_buffer_to_buffer(room->buffer, room->used, target, 0, size);
  // Copies start at multiples of 4 within a chunk.
  room->used += size;
}

void Belt::finish() {
  for (Chunk& c : open) {
    c.buffer.unmap();
    closed.push_back(std::move(c));
  }
  open.clear();
}

void Belt::recall() {
  for (Chunk& c : closed) {
    Buffer b = c.buffer;
    // A weak pointer, so a callback arriving after the belt is gone just drops its chunk; a failed
    // mapping drops it too.
    std::weak_ptr<Back> to = back;
    b.map_async(MapMode::write, 0, 0, [b, to](MapStatus status) {
      if (status != MapStatus::success) return;
      if (auto shared = to.lock()) {
        std::lock_guard hold(shared->lock);
        shared->chunks.push_back(b);
      }
    });
  }
  closed.clear();
}

}  // namespace gpu::renderer
