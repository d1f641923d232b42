#pragma once
// What is laid over the output last: the window's note and the performance
// readout, with the readout's pixels on their way to the card (a strip).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::overlay {

// Every strip made takes the next number, counted from 0.
extern std::atomic<std::uint64_t> STRIPS;

// The readout's pixels: a staging buffer of rows padded to 256 bytes and the
// texture they are copied into.
struct Strip {
  gpu_backend::Buffer buffer;  // "readout"
  gpu_backend::Texture texture;  // "overlay"
  gpu_backend::TextureView view;
  std::uint64_t number = 0;
  std::uint64_t value = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pitch = 0;
  std::int32_t left = 0;  // where it lies on the output, in pixels
  std::int32_t top = 0;

  // None for pixels not exactly width × 4 × height bytes, or a zero side. A
  // `reuse` strip of the same size lends its texture.
  static std::optional<Strip> make(const gpu_backend::Device& device, std::uint64_t value, std::uint32_t width,
                                   std::uint32_t height, std::span<const std::uint8_t> pixels,
                                   const Strip* reuse = nullptr);
};

// The strip's place for the overlay shader on an output w × h: its
// rectangle (left, top, width, height) and the output's size.
std::array<float, 8> place_of(const Strip& strip, std::uint32_t w, std::uint32_t h);

// Bytes from one staging row to the next: four a texel, padded to 256.
std::uint32_t pitch_of(std::uint32_t width);

// The note's sprite.
struct Note {
  gpu_backend::Texture texture;
  gpu_backend::TextureView view;
  gpu_backend::BindGroup bind;
};
// The readout's texture as drawn.
struct ReadoutMade {
  gpu_backend::TextureView view;
  gpu_backend::BindGroup bind;
};

struct Overlays {
  gpu_backend::BindGroupLayout layout;      // "overlay"
  gpu_backend::ShaderModule module;         // "overlay"
  gpu_backend::PipelineLayout pipeline_layout;
  std::map<gpu_backend::TextureFormat, gpu_backend::RenderPipeline> over;
  gpu_backend::Buffer note_place;           // "overlay: place", 32 bytes
  std::shared_ptr<std::vector<std::uint8_t>> note_pixels;
  std::optional<Note> note;
  gpu_backend::Buffer readout_place;        // "readout: place", 32 bytes
  std::optional<Strip> readout;
  std::optional<ReadoutMade> readout_made;
  std::map<std::pair<gpu_backend::TextureFormat, gpu_backend::TextureFormat>, gpu_backend::RenderPipeline> beside;

  static Overlays make_parts(const gpu_backend::Device& device);
  // The note's pipeline for an output format, made once.
  void make(const gpu::device::Gpu& gpu, gpu_backend::TextureFormat format);
  // The readout's pipeline for an output format with the picture beside.
  void make_beside(const gpu::device::Gpu& gpu, gpu_backend::TextureFormat format);
};

}  // namespace gpu::overlay
