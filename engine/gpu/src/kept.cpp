/*
 * Holds one copy of a rendered picture across frames and blends it over later ones. A step of kind
 * 0 copies the scene into the held texture along with the rectangle in force then; another kind
 * draws the held texture back over the scene. Laying before anything has been kept records nothing
 * and returns false.
 */
#include "engine/gpu/src/kept.hpp"

#include <algorithm>

#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::kept {

using namespace gpu_backend;
using namespace gpu::renderer::states;

// Maps a position in the present rectangle to one in the kept rectangle, as position * scale +
// offset. With kept left 0, width 320 and now left 10, width 640, the scale is 0.5 and the offset
// -5, so 10 reads 0.
Placing placing_of(const std::array<float, 4>& kept, const std::array<float, 4>& now) {
  if (kept == now) return {};
  Placing p;
  // The floor of 1 keeps an empty present rectangle from dividing by zero.
  p.scale = {kept[2] / std::max(now[2], 1.0f), kept[3] / std::max(now[3], 1.0f)};
  p.offset = {kept[0] - now[0] * p.scale[0], kept[1] - now[1] * p.scale[1]};
  return p;
}

// 64 gives 0.5; shares above 128 count as 128, so the result stays within 0 to 1.
float share_of(std::uint8_t share) { return static_cast<float>(std::min<std::uint8_t>(share, 128)) / 128.0f; }

Kept Kept::make(const Device& device) {
  // Colour mixes by the blend constant, while the scene's own alpha is left as it was.
  auto p = single_pass(device, "kept",
                       {part(BlendFactor::constant, BlendFactor::one_minus_constant, ADD), part(ZERO, ONE, ADD)},
                       "kept: where it is read");
  return {p.layout, p.pipeline, p.numbers, std::nullopt};
}

bool Kept::step(const Device& device, const Queue& queue, CommandEncoder& encoder, const Texture& scene,
                const TextureView& scene_view, std::uint32_t width, std::uint32_t height,
                const std::array<float, 4>& rect, const engine::scene::Kept& kept) {
  if (kept.kind == 0) {
    // The texture and its bind group are remade only when the size changes, and together, because
    // the group refers to the texture's view.
    if (!held || held->width != width || held->height != height) {
      Held h;
      h.width = width;
      h.height = height;
      h.picture = held_texture(device, "kept: the kept picture", width, height);
      h.view = h.picture.create_view();
      h.group = device.create_bind_group({"kept", layout, {{0, h.view}, {1, BufferBinding{numbers}}}});
      held = std::move(h);
    }
    // Stored at each keep, even into a reused texture, since a later lay measures its placing from
    // it.
    held->rect = rect;
    encoder.copy_texture_to_texture({scene}, {held->picture}, {width, height, 1});
    return false;
  }
  if (!held) return false;
  const Placing p = placing_of(held->rect, rect);
  queue.write_buffer(numbers, 0, std::as_bytes(std::span(&p, 1)));
  RenderPassDescriptor d;
  d.label = "kept";
  // The scene must be loaded, not cleared, because the kept picture is mixed with what is already
  // there.
  d.color_attachments.push_back({scene_view, LoadOp::load, StoreOp::store, {}});
  RenderPass pass = encoder.begin_render_pass(d);
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, held->group);
  const double s = share_of(kept.share);
  pass.set_blend_constant({s, s, s, s});
  pass.draw(3);
  pass.end();
  return true;
}

}  // namespace gpu::kept
