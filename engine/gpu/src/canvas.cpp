#include "engine/gpu/src/canvas.hpp"

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::canvas {

using namespace gpu_backend;
using namespace gpu::renderer::states;

VertexBufferLayout corner_layout() {
  return {44,
          VertexStepMode::vertex,
          {{VertexFormat::float32x3, 0, 0},
           {VertexFormat::float32x2, 12, 1},
           {VertexFormat::float32x4, 20, 2},
           {VertexFormat::uint32x2, 36, 3}}};
}

namespace {

RenderPipeline canvas_pipeline(const Device& device, const std::string& label, const ShaderModule& module,
                               const PipelineLayout& layout, const std::string& fragment,
                               std::vector<ColorTargetState> targets, std::optional<DepthStencilState> depth) {
  RenderPipelineDescriptor d;
  d.layout = layout;
  d.vertex = {module, "vs_canvas", {}, {corner_layout()}};
  d.depth_stencil = std::move(depth);
  d.fragment = FragmentState{module, fragment, {}, std::move(targets)};
  return gpu::renderer::pipeline(device, label, std::move(d));
}

}  // namespace

CanvasSet canvas_pipelines(const Device& device, const ShaderModule& module, const PipelineLayout& layout, bool hdr) {
  constexpr auto F = TextureFormat::rgba16float;
  constexpr auto U = TextureFormat::rgba8unorm;
  constexpr auto ONE_MINUS_ALPHA = BlendFactor::one_minus_src_alpha;
  const BlendComponent keep_alpha = part(ZERO, ONE, ADD);
  const BlendState add{part(ONE, ONE, ADD), keep_alpha};
  // The second target of an added or subtracted run: its coverage, over.
  const ColorTargetState over{U, BlendState{part(BlendFactor::src_alpha, ONE_MINUS_ALPHA, ADD), part(ONE, ONE_MINUS_ALPHA, ADD)},
                              ColorWrite::GREEN | ColorWrite::BLUE | ColorWrite::ALPHA};
  struct Row {
    const char* plain;
    const char* in_hdr;
    std::optional<BlendState> first;
    ColorTargetState second;
  };
  const Row rows[8] = {
      {"fs_canvas", "fs_canvas_hdr", std::nullopt, written(U)},
      {"fs_canvas", "fs_canvas_hdr", add, over},
      {"fs_canvas", "fs_canvas_hdr", BlendState{part(ONE, ONE, BlendOperation::reverse_subtract), keep_alpha}, over},
      {"fs_canvas", "fs_canvas_hdr", std::nullopt,
       written(U, BlendState{part(ZERO, BlendFactor::constant, ADD), part(ZERO, BlendFactor::constant, ADD)})},
      {"fs_canvas", "fs_canvas_hdr", add, over},
      {"fs_view", "fs_view_hdr", BlendState{part(ONE, ONE_MINUS_ALPHA, ADD), part(ZERO, ONE_MINUS_ALPHA, ADD)},
       written(U, BlendState{part(ONE, ONE_MINUS_ALPHA, ADD), part(ONE, ONE_MINUS_ALPHA, ADD)})},
      {"fs_black", "fs_black", BlendState{part(ONE, ONE, BlendOperation::max), keep_alpha}, not_written(U)},
      {"fs_white", "fs_white", BlendState{part(ONE, ONE, BlendOperation::min), keep_alpha}, not_written(U)},
  };
  CanvasSet set;
  for (std::size_t mode = 0; mode < 8; ++mode) {
    const Row& row = rows[mode];
    std::vector<ColorTargetState> targets{written(F, row.first)};
    if (hdr) targets.push_back(row.second);
    set[mode] = canvas_pipeline(device, "canvas", module, layout, hdr ? row.in_hdr : row.plain, std::move(targets),
                                std::nullopt);
  }
  return set;
}

std::pair<RenderPipeline, std::optional<RenderPipeline>> light_marks(const Device& device, const ShaderModule& module,
                                                                     const PipelineLayout& layout,
                                                                     TextureFormat depth_format) {
  const std::string label = "effects' area: the 2D lights' marks";
  std::pair<RenderPipeline, std::optional<RenderPipeline>> out;
  out.first = canvas_pipeline(device, label, module, layout, "fs_canvas_mark", {written(TextureFormat::r8unorm)},
                              std::nullopt);
  if (has_stencil(depth_format)) {
    DepthStencilState d = depth_state(depth_format, false, CompareFunction::always);
    d.stencil_front = d.stencil_back = stencil_face(CompareFunction::always, StencilOperation::replace);
    d.stencil_read_mask = d.stencil_write_mask = 0x80;
    out.second = canvas_pipeline(device, label, module, layout, "fs_canvas_mark_stencil", {}, d);
  }
  return out;
}

}  // namespace gpu::canvas
