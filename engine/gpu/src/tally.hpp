#pragma once
// The tally: the pictures the windowless run's watch counts per drawn record
// (which records cover how many pixels, how many of those change between two
// drawings of the frame, how many are not black, whether a record touches
// the picture's edge), and the compute shader that counts them.

#include <cstdint>
#include <optional>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::tally {

// The tally program (GLSL, entry point "tally", 8 × 8 work groups). Group 0:
// 0 names, 1 shaken, 2 plain (float textures), 3 counts (atomic unsigned
// values, four per record slot), 4 edge (four unsigned values).
extern const char* const SHADER;

// The tally pictures for one size.
struct Sized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  gpu_backend::Texture names;   // "tally names", rgba16float
  gpu_backend::Texture shaken;  // "tally shaken", as asked
  gpu_backend::Texture plain;   // "tally plain", as asked
};

struct Tally {
  gpu_backend::BindGroupLayout layout;
  gpu_backend::ComputePipeline pipeline;
  gpu_backend::Buffer edge;  // "tally edge"
  // The pictures (the standard's `sized`), none until first asked.
  std::optional<Sized> pictures;
  // The counts, made by the watch: record slots, "tally counts", "tally back".
  std::optional<std::uint32_t> records;
  gpu_backend::Buffer counts;
  gpu_backend::Buffer back;

  // The layout, the pipeline of SHADER and the edge buffer.
  static Tally make(const gpu_backend::Device& device);

  // The tally pictures for a size, made first when there are none or their
  // size differs; a new format at the same size keeps them.
  const Sized& sized(const gpu_backend::Device& device, std::uint32_t width, std::uint32_t height,
                     gpu_backend::TextureFormat format);
};

// Copies the target-sized area of the source's first mip level into the
// target and submits the copy.
void copy(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
          const gpu_backend::Texture& source, const gpu_backend::Texture& target);

}  // namespace gpu::tally
