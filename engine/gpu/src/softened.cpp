/*
 * Softens the scene in place: step copies it into a held texture, then draws that copy back over
 * it with a blend that replaces the colour and keeps the alpha. The held texture and its bind
 * group last from call to call until the size changes.
 */
#include "engine/gpu/src/softened.hpp"

#include <array>
#include <cmath>

#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::softened {

using namespace gpu_backend;
using namespace gpu::renderer::states;

// A width of 1280 gives 4 and 480 gives 2 (1.5 rounded); 100 rounds to 0 and is raised to 1, as is
// a NaN.
std::int32_t pixel_of(float width) {
  const float p = std::round(width / 320.0f);  // halves away from zero
  return p >= 1.0f ? static_cast<std::int32_t>(p) : 1;
}

Softened Softened::make(const Device& device) {
  // The colour replaced, the alpha kept.
  auto p = single_pass(device, "softened", {part(ONE, ZERO, ADD), part(ZERO, ONE, ADD)}, "softened: the pixel");
  return {p.layout, p.pipeline, p.numbers, std::nullopt};
}

void Softened::step(const Device& device, const Queue& queue, CommandEncoder& encoder, const Texture& scene,
                    const TextureView& scene_view, std::uint32_t width, std::uint32_t height, float picture_width) {
  if (!held || held->width != width || held->height != height) {
    Held h;
    h.width = width;
    h.height = height;
    h.picture = held_texture(device, "softened: the held picture", width, height);
    h.view = h.picture.create_view();
    h.group = device.create_bind_group({"softened", layout, {{0, h.view}, {1, BufferBinding{numbers}}}});
    held = std::move(h);
  }
  encoder.copy_texture_to_texture({scene}, {held->picture}, {width, height, 1});
  const std::array<std::int32_t, 4> pixel{pixel_of(picture_width), 0, 0, 0};
  queue.write_buffer(numbers, 0, std::as_bytes(std::span(pixel)));
  RenderPassDescriptor d;
  d.label = "softened";
  // Loaded, not cleared, because the blend takes the alpha from what the scene already holds.
  d.color_attachments.push_back({scene_view, LoadOp::load, StoreOp::store, {}});
  RenderPass pass = encoder.begin_render_pass(d);
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, held->group);
  pass.draw(3);
  pass.end();
}

}  // namespace gpu::softened
