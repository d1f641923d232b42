#pragma once
// The effects' area within a frame: whether the frame has one, its numbers,
// pictures and box (before the scene), and after the scene and blend passes
// the marks of its lights, its grid and growth, and with a picture of its own
// the scene drawn again there and laid over the scene's picture.

#include <array>
#include <cstdint>
#include <functional>

#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/area.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/passes.hpp"
#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/records.hpp"

namespace gpu::renderer {

struct Renderer;

// The effects' area of one frame.
struct AreaFrame {
  gpu::area::Mode mode = gpu::area::Mode::none;
  gpu::area::Numbers numbers;
  gpu::area::GridBox box;
  // The scene pass raises the light layers' marks in the stencil with this set.
  const ScenePipelines* stencil_marks = nullptr;
  // The light layers' marks pass draws with this set (none: the general one).
  const ScenePipelines* marks = nullptr;
  // Its lights drawn in the console's order take this set (none: as any other).
  const ScenePipelines* ordered_marks = nullptr;
};

// Whether a frame's lists or 2D hold a light the area takes.
bool has_area_lights(const Scratch& scratch, std::size_t canvas_lights);

// The frame's area, its numbers written and its pictures made; its mode
// none when the frame has none. `screen`: the game's screen on the picture;
// `canvas`: the 2D screen's size; `paths`: the frame's scene paths.
AreaFrame area_frame(Renderer& renderer, const engine::scene::Frame& frame, const Scratch& scratch,
                     const Viewport& screen, std::array<std::uint32_t, 2> canvas, std::uint8_t set, bool planes,
                     bool view, Paths paths);

// The light layers' marks into "the light layers' marks" (the scene's depth
// read only); the draws issued.
std::uint32_t area_marks_pass(Renderer& renderer, gpu_backend::CommandEncoder& encoder, const Scratch& scratch,
                              const ScenePipelines& marks, const ScenePipelines* ordered, const Viewport& screen);
// The 2D area lights' marks: into the marks picture, or the scene's stencil; the draws issued.
std::uint32_t canvas_marks(Renderer& renderer, gpu_backend::CommandEncoder& encoder, bool stencil);

// After the scene and blend passes: the area's marks, grid and growth, and
// with its own picture the scene drawn again into it (`again` draws it onto
// the targets given) and laid over. `logged` names each pass recorded.
void area_steps(Renderer& renderer, gpu_backend::CommandEncoder& encoder, const Scratch& scratch, const AreaFrame& area,
                const Viewport& screen, const std::function<void(const PassTargets&)>& again,
                const std::function<void(const char*)>& logged);

}  // namespace gpu::renderer
