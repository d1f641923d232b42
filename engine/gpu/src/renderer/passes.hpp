#pragma once
// The scene's passes: the frame's two sorted lists drawn into the scene's
// picture, its marks, depth and stencil (and HDR's planes): the scene pass
// (sky, held blur, opaque list, and the blended list when no draw reads the
// marks), the blend pass (the marks laid into the stencil, then the blended
// list), the one routine that issues commands with their pipelines, and the
// light layers' area marks raised in the stencil.

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/records.hpp"
#include "engine/gpu/src/resources/meshes.hpp"

namespace gpu::renderer {

struct Renderer;

// The frame's lists as the passes read them.
struct Lists {
  std::span<const Cmd> opaque;
  std::span<const Cmd> blended;
  bool stencil_marks = false;  // the stencil carries marks from the scene pass

  // Whether a blended draw is drawn only where the pixel is unmarked.
  bool checks() const;
};

// What a pass draws into; the caller fills it.
struct PassTargets {
  const gpu_backend::TextureView* colour = nullptr;
  const gpu_backend::TextureView* depth = nullptr;
  const gpu_backend::TextureView* marks = nullptr;
  const gpu_backend::BindGroup* marks_group = nullptr;
  std::uint32_t width = 0, height = 0;  // the colour picture's size
  // HDR's 'hdr over', 'hdr layer' and 'hdr lit'.
  std::optional<std::array<const gpu_backend::TextureView*, 3>> hdr;
  const PipelineMap* looks = nullptr;
  const gpu_backend::BindGroup* looks_group = nullptr;
  const gpu_backend::BindGroup* scene_group = nullptr;  // instead of the renderer's
  const ScenePipelines* set = nullptr;                  // instead of the options' set
  const ScenePipelines* area_marks = nullptr;
  const ScenePipelines* ordered = nullptr;
  const ScenePipelines* ordered_area_marks = nullptr;
};

struct PassOptions {
  std::array<double, 4> clear{0, 0, 0, 1};
  float depth_clear = 0;
  std::uint8_t set = 0;  // 2: a plain pass (the opaque list alone)
  bool sky = false;
  bool blur = false;
  bool every = true;       // false: draws in front of everything are left out
  bool timestamps = false;
  bool no_beginning = false;
  bool keep_depth = false;
  bool load_depth = false;
};

// The viewport: left, top, width, height in target pixels.
using Viewport = std::array<float, 4>;

// Records the scene pass; the number of draws issued.
std::uint32_t scene_pass(Renderer& r, gpu_backend::CommandEncoder& encoder, const Lists& lists,
                         const PassTargets& targets, const Viewport& viewport, const PassOptions& options);
// Records the blend pass; the number of lays and draws issued.
std::uint32_t blend_pass(Renderer& r, gpu_backend::CommandEncoder& encoder, const Lists& lists,
                         const PassTargets& targets, const Viewport& viewport, const PassOptions& options);
// Issues the commands `choose` gives a pipeline for (their picture and
// mesh on the card) into an open pass whose other groups are set; how many
// it drew.
using ChooseCaster = std::function<const gpu_backend::RenderPipeline*(const Cmd&, const resources::GpuMesh&)>;
std::uint32_t draw_chosen(Renderer& r, gpu_backend::RenderPass& pass, std::span<const Cmd> cmds,
                          const ChooseCaster& choose);
// Issues the commands of one list into an open pass; how many it drew.
std::uint32_t draw_cmds(Renderer& r, gpu_backend::RenderPass& pass, const PipelineMap& set, std::span<const Cmd> cmds,
                        bool every, const PipelineMap* looks, const gpu_backend::BindGroup* looks_group, bool marked,
                        const PipelineMap* ordered);
// Raises the area mark in the stencil under every area light layer; how many it drew.
std::uint32_t layers_marks(Renderer& r, gpu_backend::RenderPass& pass, const Lists& lists,
                           const PipelineMap& area_marks, const PipelineMap* ordered);

// Records the lights' order pass into `order` (kept outside `box`): the
// box cleared to no face, then every opaque face not drawn in order that
// reaches it and is not wholly earlier than `earliest` (the lights' earliest
// time, when known), each keeping its time where it is the latest. The
// number of draws issued.
std::uint32_t order_pass(Renderer& r, gpu_backend::CommandEncoder& encoder, std::span<const Cmd> opaque,
                         const gpu_backend::TextureView& order, const gpu_backend::TextureView& depth,
                         const gpu_backend::BindGroup& group, const PipelineMap& pipelines, const Viewport& viewport,
                         const PixelReach& box, std::optional<float> earliest, const std::optional<camera::Lens>& lens);

// The key of a command's pipeline.
Kind kind_of(const Cmd& cmd, bool stencil, bool marked);

}  // namespace gpu::renderer
