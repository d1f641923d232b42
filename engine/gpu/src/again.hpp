#pragma once
// Again: the last picture shown again when the game's frame did not change,
// at the cost of one full-screen copy instead of a frame.

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::again {

// The picture held to be shown again.
struct Held {
  gpu_backend::TextureView view;
  gpu_backend::BindGroup bind;
  std::pair<std::uint32_t, std::uint32_t> size;
};

// Timestamps around the pass, installed by the headless run.
struct Timing {
  gpu_backend::QuerySet queries;    // "again: times", two timestamps
  gpu_backend::Buffer resolved;     // "again: times resolved"
  gpu_backend::Buffer read;         // "again: times read", 16 bytes
};

// How the next frame reaches the output.
struct Way {
  enum class Is : std::uint8_t { again, direct, hold };
  Is is = Is::direct;
  gpu_backend::TextureView held;  // for hold: draw here, then show
};

struct Again {
  gpu_backend::BindGroupLayout layout;  // "again"
  gpu_backend::RenderPipeline pipeline;
  std::optional<Held> held;
  std::uint64_t shown_again = 0;
  std::optional<Timing> timing;
  std::uint64_t held_count = 0;
  gpu_backend::TextureFormat format = gpu_backend::TextureFormat::bgra8unorm;
  bool valid = false;
  bool last_repeat = false;

  static Again make(const gpu_backend::Device& device, gpu_backend::TextureFormat format);
  Way way(const gpu_backend::Device& device, bool repeat, std::pair<std::uint32_t, std::uint32_t> size);
  // Lays the held picture onto the output; nothing when none is held.
  void show(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
            const gpu_backend::TextureView& output) const;
};

}  // namespace gpu::again
