/*
 * Decides frame by frame whether the output gets a new picture directly, a new picture by way of a
 * held texture, or the held texture once more. `way` is asked before the frame is drawn; on `hold`
 * the caller must draw into the returned view, and `show` then copies the held picture to the
 * output, as it does on `again`.
 */
#include "engine/gpu/src/again.hpp"

#include <algorithm>

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::again {

using namespace gpu_backend;
using namespace gpu::renderer::states;

Again Again::make(const Device& device, TextureFormat format) {
  Again a;
  a.format = format;
  a.layout = device.create_bind_group_layout({"again", {texture(0)}});
  const ShaderModule module = device.create_shader_module({"again", gpu::renderer::module_text({"again"})});
  const PipelineLayout layout = device.create_pipeline_layout({"again", {a.layout}});
  a.pipeline = whole(device, "again", layout, module, "vs_again", "fs_again", {written(format)});
  return a;
}

// The first repeat is still drawn in full, into the held texture, and later repeats show that. For
// changed, repeat, repeat, changed, changed the answers are direct, hold, again, hold, direct: a
// change right after a repeat is held, so a repeat following it needs no new drawing.
Way Again::way(const Device& device, bool repeat, std::pair<std::uint32_t, std::uint32_t> size) {
  const bool fits = held && held->size == size;
  if (repeat && fits && valid) {
    shown_again += 1;
    last_repeat = true;
    return {Way::Is::again, {}};
  }
  if (!repeat && !last_repeat) {
    valid = false;
    return {Way::Is::direct, {}};
  }
  if (!fits) {
    const Texture texture = device.create_texture(
        {"the picture held to be shown again", {std::max(size.first, 1u), std::max(size.second, 1u), 1}, 1, 1,
         TextureDimension::d2, format, TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT});
    const TextureView view = texture.create_view();
    // The size is kept as asked, before the raise to 1, so a zero size still fits on the next
    // call.
    held = Held{view, device.create_bind_group({"again", layout, {{0, view}}}), size};
  }
  valid = true;
  held_count += 1;
  last_repeat = repeat;
  return {Way::Is::hold, held->view};
}

void Again::show(const Device& device, const Queue& queue, const TextureView& output) const {
  if (!held) return;
  CommandEncoder encoder = device.create_command_encoder("again");
  {
    RenderPassDescriptor d;
    d.label = "again";
    d.color_attachments.push_back({output, LoadOp::clear, StoreOp::store, Color{0, 0, 0, 1}});
    if (timing) d.timestamp_writes = PassTimestampWrites{timing->queries, 0u, 1u};
    RenderPass pass = encoder.begin_render_pass(d);
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, held->bind);
    pass.draw(3, 1, 0, 0);
    pass.end();
  }
  if (timing) {
    // Two timestamps of 8 bytes each make the 16 bytes copied.
    encoder.resolve_query_set(timing->queries, 0, 2, timing->resolved, 0);
    encoder.copy_buffer_to_buffer(timing->resolved, 0, timing->read, 0, 16);
  }
  queue.submit({encoder.finish()});
}

}  // namespace gpu::again
