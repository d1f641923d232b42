/*
 * Keeps a copy of the last shown picture and lays it into the scene's pass with one triangle. make
 * builds the pipelines and the number buffer once. step records a texture copy, so it has to run
 * before the pass opens, and it fills held. draw runs inside the pass and reaches the copy and the
 * numbers through the bind group stored in held. Frames that share a game step share one picture
 * and one level.
 */
#include "engine/gpu/src/blur.hpp"

#include <algorithm>

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::blur {

using namespace gpu_backend;
using namespace gpu::renderer::states;

Blur Blur::make(const gpu::device::Gpu& gpu, TextureFormat depth_format) {
  const Device& device = gpu.device;
  Blur b;
  b.layout = device.create_bind_group_layout({"blur", {texture(0), uniform(1)}});
  const ShaderModule module = device.create_shader_module({"blur", gpu::renderer::module_text({"blur"})});
  const PipelineLayout layout = device.create_pipeline_layout({"blur", {b.layout}});
  const ColorTargetState first = written(TextureFormat::rgba16float, BlendState{part(ONE, ZERO, ADD), part(ONE, ZERO, ADD)});
  const ColorTargetState second = not_written(TextureFormat::r8unorm);
  const ColorTargetState plane = not_written(TextureFormat::rgba16float);
  auto make = [&](std::vector<ColorTargetState> targets) {
    return whole(device, "blur", layout, module, "vs_blur", "fs_blur", std::move(targets),
                 depth_state(depth_format, false, CompareFunction::always));
  };
  // The blur colours only the first target. A pipeline's targets have to match the pass's
  // attachments, so each pair differs just in whether the marks slot is filled.
  b.pipelines = {make({first, second}), make({first})};
  if (gpu.wide_attachments)
    b.pipelines_hdr = std::array{make({first, second, plane, plane, plane}), make({first, hole(), plane, plane, plane})};
  b.level = uniform_buffer(device, "blur: its level", 16);
  return b;
}

bool Blur::step(const Device& device, const Queue& queue, CommandEncoder& encoder, const Texture& source,
                std::uint32_t source_width, std::uint32_t source_height, std::uint32_t scene_width,
                std::uint32_t scene_height, bool smooth, const engine::scene::Frame& frame,
                std::optional<std::uint8_t> pending) {
  // A pending level can lower the frame's level but not raise it: 128 with 60 pending gives 60,
  // while 40 with 60 pending stays 40.
  const std::uint8_t l = pending ? std::min(frame.blur_level, *pending) : frame.blur_level;
  bool copied = false;
  if (!held || held->step != frame.step) {
    if (!held || held->width != source_width || held->height != source_height) {
      Held h;
      h.width = source_width;
      h.height = source_height;
      h.picture = held_texture(device, "blur: the held picture", source_width, source_height);
      h.view = h.picture.create_view();
      // The group names this very view, so it is made again together with the picture.
      h.group = device.create_bind_group({"blur", layout, {{0, h.view}, {1, BufferBinding{level}}}});
      held = std::move(h);
    }
    held->step = frame.step;
    held->level = l;
    encoder.copy_texture_to_texture({source}, {held->picture}, {source_width, source_height, 1});
    copied = true;
  }
  // Written on every call, because the scene's size and the smoothing can change within a step. A
  // 1280 wide copy over a 640 wide scene gives 2.
  const Numbers n{{static_cast<float>(held->level), static_cast<float>(held->width) / std::max(scene_width, 1u),
                   static_cast<float>(held->height) / std::max(scene_height, 1u), smooth ? 1.0f : 0.0f}};
  queue.write_buffer(level, 0, std::as_bytes(std::span(&n, 1)));
  return copied;
}

void Blur::draw(RenderPass& pass, bool marks, bool hdr, std::uint32_t width, std::uint32_t height,
                const std::array<float, 4>& viewport) const {
  if (!held) return;
  pass.set_viewport(0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1);
  const auto& forms = hdr && pipelines_hdr ? *pipelines_hdr : pipelines;
  pass.set_pipeline(forms[marks ? 0 : 1]);
  pass.set_bind_group(0, held->group);
  pass.draw(3);
  pass.set_viewport(viewport[0], viewport[1], viewport[2], viewport[3], 0, 1);
}

}  // namespace gpu::blur
