#pragma once
// The relit and trail looks: the step before's picture held by the renderer,
// laid over this step's picture with the marks of where anything was drawn,
// darkened and held at a floor.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::relit {

// What the renderer counts from the game steps it is handed, once a step.
struct Steps {
  std::optional<std::uint64_t> seen;  // the last step seen (by drawing or asking)
  std::uint32_t count = 0;            // steps since the relit picture last took it
  bool blur_pending = false;
  std::uint8_t blur_level = 0;
  // Runs the counting rule when `frame` brings a step not seen yet.
  void advance(const engine::scene::Frame& frame);
};

// The held picture of the step before, two of them so the end-of-frame copy
// never overwrites the one being read.
struct Held {
  std::optional<std::uint64_t> step;
  std::optional<std::uint64_t> copied;
  std::array<gpu_backend::Texture, 2> pictures;
  std::array<gpu_backend::TextureView, 2> views;
  gpu_backend::Texture marks;
  gpu_backend::TextureView marks_view;
  std::array<gpu_backend::BindGroup, 2> groups;       // "relit"
  std::array<gpu_backend::BindGroup, 2> mark_groups;  // "relit marks"
  std::uint32_t width = 0, height = 0;
  std::uint32_t current = 0;
  std::uint32_t count = 0;
};

// "relit: its numbers".
struct Numbers {
  float darkened = 0, floor = 0, level = 0, look = 0;
};

// The look number: 2 the console's own colours and dither, 1 a smooth base, else 0.
float look_of(bool own_colours, bool smooth);
// The numbers of a frame asking for relit or feedback.
Numbers numbers_of(const engine::scene::Frame& frame, float look);
// The weight of the held picture after `count` steps: 0.5^min(count, 16), 0.5 at 0.
float weight(std::uint32_t count);

using Logged = std::function<void(const char*)>;

struct Relit {
  gpu_backend::BindGroupLayout layout;        // "relit"
  gpu_backend::BindGroupLayout marks_layout;  // "relit marks"
  gpu_backend::RenderPipeline relit;
  gpu_backend::RenderPipeline floor;
  gpu_backend::RenderPipeline own;
  gpu_backend::RenderPipeline lit;
  gpu_backend::RenderPipeline marks;
  gpu_backend::Buffer numbers;
  std::optional<Held> held;
  bool marks_drawn = false;  // in the last frame
  Steps steps;

  static Relit make(const gpu_backend::Device& device);

  // Early in the frame: the held picture brought up to the frame's step from
  // `scene` (still the last frame's picture), and the marks. `logged` hears
  // each pass and copy recorded.
  void held_step(const gpu_backend::Device& device, gpu_backend::CommandEncoder& encoder,
                 const gpu_backend::Texture& scene, std::uint32_t width, std::uint32_t height,
                 const engine::scene::Frame& frame, const Logged& logged);
  // After the scene: the "relit" pass over `scene_view`; whether it drew.
  bool lay(const gpu_backend::Queue& queue, gpu_backend::CommandEncoder& encoder,
           const gpu_backend::TextureView& scene_view, const engine::scene::Frame& frame, float look);
  // The end of the frame: "scene" copied into the picture not current, once a step.
  bool copy_at_end(gpu_backend::CommandEncoder& encoder, const gpu_backend::Texture& scene,
                   const engine::scene::Frame& frame);

 private:
  void make_held(const gpu_backend::Device& device, std::uint32_t width, std::uint32_t height);
  void draw_marks(gpu_backend::CommandEncoder& encoder, bool load);
};

}  // namespace gpu::relit
