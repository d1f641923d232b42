/*
 * Keeps an earlier picture of the scene on the GPU and blends it over the current one. Within a
 * frame, held_step brings the held picture and the marks up to the frame's step, lay blends over
 * the scene, and copy_at_end saves the result for the next step. The two held pictures swap roles
 * through the index current, so the saved copy becomes the readable one without a second copy.
 * Several frames may show one step, so the step numbers stored in Held keep the copying to once
 * per step.
 */
#include "engine/gpu/src/relit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::relit {

using namespace gpu_backend;
using namespace gpu::renderer::states;

// Repeated frames of one step return at once, so count grows by steps and not by frames drawn. A
// step with neither relit nor feedback of a kind other than 1 sets it back to 0.
void Steps::advance(const engine::scene::Frame& frame) {
  if (seen == frame.step) return;
  seen = frame.step;
  const bool held = frame.relit || (frame.feedback && frame.feedback->kind != 1);
  count = held ? count + 1 : 0;
  if (frame.blur) {
    // While a blur is pending, the lowest level among its steps is kept: 5, then 3, then 4 leaves
    // 3.
    blur_level = blur_pending ? std::min(blur_level, frame.blur_level) : frame.blur_level;
    blur_pending = true;
  } else {
    blur_pending = false;
  }
}

float look_of(bool own_colours, bool smooth) { return own_colours ? 2.0f : smooth ? 1.0f : 0.0f; }

Numbers numbers_of(const engine::scene::Frame& frame, float look) {
  Numbers n;
  n.look = look;
  if (!frame.feedback) return n;
  const engine::scene::Feedback& f = *frame.feedback;
  // Dropping the low three bits leaves a value from 0 to 31 for a byte, scaled to 0 to 1: 80 >> 3
  // is 10, which gives 10 / 31, about 0.32.
  n.darkened = static_cast<float>(f.darkening >> 3) / 31.0f;
  const float grey = frame.grey ? std::clamp(frame.grey_level, 0.0f, 1.0f) : 0.0f;
  // The grey level is taken off the floor, and the result stops at 0. A floor of 80 with grey 0.1
  // gives about 0.22; with grey 0.5 it gives 0, and lay then skips the floor pass.
  n.floor = std::max(static_cast<float>(f.floor >> 3) / 31.0f - grey, 0.0f);
  n.level = static_cast<float>(f.level) / 128.0f;
  return n;
}

// Halves for each step passed: 1 gives 0.5, 3 gives 0.125, and from 16 on it stays at 2^-16.
float weight(std::uint32_t count) {
  if (count == 0) return 0.5f;
  return std::ldexp(1.0f, -static_cast<int>(std::min<std::uint32_t>(count, 16)));
}

Relit Relit::make(const Device& device) {
  Relit r;
  r.layout = device.create_bind_group_layout({"relit", {texture(0), uniform(1), texture(2)}});
  r.marks_layout = device.create_bind_group_layout({"relit marks", {texture(0)}});
  const PipelineLayout marks_layout = device.create_pipeline_layout({"relit marks", {r.marks_layout}});
  const ShaderModule module = device.create_shader_module({"relit", gpu::renderer::module_text({"relit"})});
  const PipelineLayout layout = device.create_pipeline_layout({"relit", {r.layout}});
  constexpr auto F = TextureFormat::rgba16float;
  // Source times zero plus destination times one: the scene's alpha is left as it was by these
  // passes.
  const BlendComponent keep_alpha = part(ZERO, ONE, ADD);
  // Mixes by the blend constant c set in lay: the shader's colour times c plus the scene's times 1
  // - c.
  const BlendState weighted{part(BlendFactor::constant, BlendFactor::one_minus_constant, ADD), keep_alpha};
  r.relit = whole(device, "relit", layout, module, "vs_relit", "fs_relit", {written(F, weighted)});
  r.floor = whole(device, "feedback floor", layout, module, "vs_relit", "fs_floor",
                  {written(F, BlendState{part(ONE, ONE, BlendOperation::max), keep_alpha})});
  // The shader's colour is multiplied by zero here; the pass just scales the scene's own colour by
  // the blend constant.
  r.own = whole(device, "feedback own", layout, module, "vs_relit", "fs_floor",
                {written(F, BlendState{part(ZERO, BlendFactor::constant, ADD), keep_alpha})});
  r.lit = whole(device, "relit lit", layout, module, "vs_relit", "fs_lit", {written(F, weighted)});
  r.marks = whole(device, "relit marks", marks_layout, module, "vs_relit", "fs_mark", {written(TextureFormat::r8unorm)});
  // Sixteen bytes, the four floats of Numbers; a field added there needs a larger buffer here.
  r.numbers = uniform_buffer(device, "relit: its numbers", 16);
  return r;
}

// Builds textures and bind groups for one size. The new Held has no step and no copy recorded, so
// held_step treats the frame as a new step and fills the picture from the scene.
void Relit::make_held(const Device& device, std::uint32_t width, std::uint32_t height) {
  Held h;
  h.width = width;
  h.height = height;
  h.count = 1;
  h.marks = device.create_texture({"relit: the marks", {width, height, 1}, 1, 1, TextureDimension::d2,
                                   TextureFormat::r8unorm,
                                   TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT});
  h.marks_view = h.marks.create_view();
  for (std::size_t i = 0; i < 2; ++i) {
    h.pictures[i] = held_texture(device, "relit: the held picture", width, height);
    h.views[i] = h.pictures[i].create_view();
    h.groups[i] = device.create_bind_group(
        {"relit", layout, {{0, h.views[i]}, {1, BufferBinding{numbers}}, {2, h.marks_view}}});
    h.mark_groups[i] = device.create_bind_group({"relit marks", marks_layout, {{0, h.views[i]}}});
  }
  held = std::move(h);
  // The new marks texture has no contents to load, so the next marks pass must clear it.
  marks_drawn = false;
}

void Relit::draw_marks(CommandEncoder& encoder, bool load) {
  RenderPassDescriptor d;
  d.label = "relit marks";
  d.color_attachments.push_back({held->marks_view, load ? LoadOp::load : LoadOp::clear, StoreOp::store, {0, 0, 0, 0}});
  RenderPass pass = encoder.begin_render_pass(d);
  pass.set_pipeline(marks);
  pass.set_bind_group(0, held->mark_groups[held->current]);
  pass.draw(3);
  pass.end();
}

void Relit::held_step(const Device& device, CommandEncoder& encoder, const Texture& scene, std::uint32_t width,
                      std::uint32_t height, const engine::scene::Frame& frame, const Logged& logged) {
  if (!frame.relit && !frame.feedback) {
    marks_drawn = false;
    // Forgets the saved copy: once the effect pauses, it would be out of date when the effect
    // returns.
    if (held) held->copied.reset();
    return;
  }
  const std::uint32_t n = steps.count;
  // The count is taken and reset together, so the next one starts from this picture.
  steps.count = 0;
  if (!held || held->width != width || held->height != height) make_held(device, width, height);
  Held& h = *held;
  if (h.step != frame.step) {
    h.step = frame.step;
    h.count = std::max<std::uint32_t>(n, 1);
    if (h.copied) {
      // The end of the last step's first frame copied it: no copy now.
      h.copied.reset();
      // The saved copy lies in the other picture; switching the index makes it the one that is
      // read.
      h.current ^= 1;
    } else {
      encoder.copy_texture_to_texture({scene}, {h.pictures[h.current]}, {width, height, 1});
      logged("relit: the held picture");
    }
    if (frame.relit) {
      // A new step loads the earlier marks if the last frame drew them, and otherwise clears
      // first.
      draw_marks(encoder, marks_drawn);
      logged("relit marks");
    }
  } else if (frame.relit && !marks_drawn) {
    draw_marks(encoder, false);
    logged("relit marks");
  }
  marks_drawn = frame.relit;
}

// Needs held_step earlier in the frame, since it reads the held picture through the bind group of
// the current index. Returns false, with nothing recorded, when the frame asks for neither effect.
bool Relit::lay(const Queue& queue, CommandEncoder& encoder, const TextureView& scene_view,
                const engine::scene::Frame& frame, float look) {
  if ((!frame.relit && !frame.feedback) || !held) return false;
  const Numbers n = numbers_of(frame, look);
  queue.write_buffer(numbers, 0, std::as_bytes(std::span(&n, 1)));
  RenderPassDescriptor d;
  d.label = "relit";
  d.color_attachments.push_back({scene_view, LoadOp::load, StoreOp::store, {}});
  RenderPass pass = encoder.begin_render_pass(d);
  pass.set_bind_group(0, held->groups[held->current]);
  const double c = weight(held->count);
  if (!frame.feedback) {
    pass.set_pipeline(lit);
    pass.set_blend_constant({c, c, c, c});
  } else if (frame.feedback->kind == 1) {
    // Maps the level to a scale from one half upwards: 0 gives 0.5, 64 gives 0.75 and 128 gives 1,
    // which leaves the scene unchanged.
    const double own_level = frame.feedback->level / 128.0 * 0.5 + 0.5;
    pass.set_pipeline(own);
    pass.set_blend_constant({own_level, own_level, own_level, own_level});
  } else {
    pass.set_pipeline(relit);
    pass.set_blend_constant({c, c, c, c});
  }
  pass.draw(3);
  // Drawn second, so the maximum is taken against the blended result; before it, the blend could
  // pull colours below the floor again.
  if (n.floor > 0) {
    pass.set_pipeline(floor);
    pass.draw(3);
  }
  pass.end();
  return true;
}

// Copies at the first frame end of a step that held_step has handled; later frames of that step
// find copied already set. The target is the picture not in use, because further frames of the
// step still read the current one.
bool Relit::copy_at_end(CommandEncoder& encoder, const Texture& scene, const engine::scene::Frame& frame) {
  if ((!frame.relit && !frame.feedback) || !held || held->step != frame.step || held->copied == frame.step)
    return false;
  encoder.copy_texture_to_texture({scene}, {held->pictures[held->current ^ 1]}, {held->width, held->height, 1});
  held->copied = frame.step;
  return true;
}

}  // namespace gpu::relit
