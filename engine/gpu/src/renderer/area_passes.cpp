/*
 * Draws the effects' area of a frame, the part of the picture that the area lights reach.
 * `area_frame` runs first: it decides whether the frame has an area, writes its numbers, readies
 * its pictures and works out the pixel box and the pipelines. `area_steps` takes that result and
 * records the passes, either marking alone or having the caller draw again into the area's own
 * picture and laying that over the scene. They share state through the renderer's `effects_area`,
 * `targets` and `painting`, so the targets must exist and the canvas lights must be gathered
 * before `area_frame` runs.
 */
#include "engine/gpu/src/renderer/area_passes.hpp"

#include <algorithm>

#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/picture.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/variants.hpp"

namespace gpu::renderer {

using namespace gpu_backend;
using gpu::area::Mode;

// Layer 0 stands for a draw without an area light; one canvas light is enough without a look at
// the lists.
bool has_area_lights(const Scratch& scratch, std::size_t canvas_lights) {
  const auto area = [](const Cmd& c) { return c.area_layer != 0; };
  return canvas_lights > 0 || std::any_of(scratch.opaque.begin(), scratch.opaque.end(), area) ||
         std::any_of(scratch.blended.begin(), scratch.blended.end(), area);
}

AreaFrame area_frame(Renderer& r, const engine::scene::Frame& frame, const Scratch& scratch, const Viewport& screen,
                     std::array<std::uint32_t, 2> canvas, std::uint8_t set, bool planes, bool view, Paths paths) {
  gpu::area::EffectsArea& ea = r.effects_area;
  // Reset ahead of the early returns, so a frame without an area does not keep the flag of the
  // last one.
  ea.drawn = false;
  AreaFrame a;
  // Only the ordinary drawing of a frame with a view has an area, and only with lights it takes.
  if (set != 0 || !view || !has_area_lights(scratch, r.painting.area_lights.size())) return a;
  const Mode mode = gpu::area::mode_of(r.picture_settings);
  if (mode == Mode::none) return a;
  const Targets& t = *r.targets;
  const auto j = gpu::picture::jitter_numbers(r.picture_settings, {screen[0], screen[1], screen[2], screen[3]},
                                              canvas[0], canvas[1]);
  a.numbers = gpu::area::numbers_of({screen[0], screen[1]}, {screen[2], screen[3]}, j[6], j[7]);
  ea.write(r.gpu.queue, a.numbers);
  ea.make_pictures(r.gpu.device, t.width, t.height, mode, r.depth_format, r.marks_group);
  // The box: the 2D lights' and the 3D light layers' reach.
  std::optional<gpu::area::PixelBox> canvas_box;
  if (const auto& b = r.painting.area_box)
    canvas_box = gpu::area::PixelBox{static_cast<float>((*b)[0]), static_cast<float>((*b)[1]),
                                     static_cast<float>((*b)[2]), static_cast<float>((*b)[3])};
  gpu::area::Reach reach;
  const auto lens = gpu::camera::lens_of(frame.camera);
  for (const auto list : {std::span<const Cmd>(scratch.opaque), std::span<const Cmd>(scratch.blended)}) {
    for (const Cmd& c : list) {
      // Once one layer reaches everywhere, no box can add to it and the rest are passed over.
      if (!c.area_layer || reach.all) continue;
      const PixelReach p = c.reach.on(lens, {0, 0}, screen, 1.0f, {t.width, t.height});
      if (p.tag == PixelReach::Tag::Everywhere) reach.all = true;
      if (p.tag != PixelReach::Tag::Rectangle) continue;
      const gpu::area::PixelBox box{static_cast<float>(p.x0), static_cast<float>(p.y0), static_cast<float>(p.x1),
                                    static_cast<float>(p.y1)};
      // Grows the box to hold both: {10, 20, 50, 60} and {40, 5, 80, 30} give {10, 5, 80, 60}. The
      // first rectangle is taken as it is.
      reach.box = reach.box ? gpu::area::PixelBox{std::min((*reach.box)[0], box[0]), std::min((*reach.box)[1], box[1]),
                                                  std::max((*reach.box)[2], box[2]), std::max((*reach.box)[3], box[3])}
                            : box;
    }
  }
  a.box = gpu::area::box_of(canvas_box, reach, a.numbers, {t.width, t.height});
  // The area-marks key: the stencil form only for the marks-only mode over a depth with a stencil.
  std::optional<bool> in_scene;
  // Set but false is not the same as empty: the tests below ask first whether there is a stencil
  // form at all, then look at `planes`.
  if (mode == Mode::marks_only && has_stencil(r.depth_format)) in_scene = planes;
  const ScenePipelines* fitted = take_area_marks(r, paths, in_scene);
  // With `planes`, or while the fitted stencil set is not there, both pointers stay null and
  // `area_steps` marks with the general set.
  if (in_scene && !planes && fitted) {
    a.stencil_marks = fitted;
  } else if (!in_scene) {
    a.marks = fitted;
  }
  a.mode = mode;
  return a;
}

std::uint32_t area_marks_pass(Renderer& r, CommandEncoder& encoder, const Scratch& scratch,
                              const ScenePipelines& marks, const ScenePipelines* ordered, const Viewport& screen) {
  const auto& pictures = r.effects_area.pictures;
  if (!pictures || !r.scene_bind) return 0;
  RenderPassDescriptor d;
  d.label = "effects' area: marks";
  // This clear starts the marks picture afresh, so this pass has to come before the 2D lights'
  // one, which loads what is there.
  d.color_attachments.push_back({pictures->light_marks_view, LoadOp::clear, StoreOp::store, {0, 0, 0, 0}});
  RenderPassDepthStencilAttachment depth;
  depth.view = r.targets->depth_view;
  depth.depth_read_only = true;
  depth.stencil_read_only = true;
  d.depth_stencil_attachment = depth;
  RenderPass pass = encoder.begin_render_pass(d);
  pass.set_viewport(screen[0], screen[1], screen[2], screen[3], 0, 1);
  pass.set_bind_group(0, *r.scene_bind);
  const std::uint32_t count =
      layers_marks(r, pass, Lists{scratch.opaque, scratch.blended, false}, marks.pipelines,
                   ordered ? &ordered->pipelines : nullptr);
  pass.end();
  return count;
}

std::uint32_t canvas_marks(Renderer& r, CommandEncoder& encoder, bool stencil) {
  const auto& lights = r.painting.area_lights;
  if (lights.empty() || (stencil && !r.canvas_marks_stencil)) return 0;
  const Targets& t = *r.targets;
  RenderPassDescriptor d;
  d.label = "effects' area: the 2D lights' marks";
  if (stencil) {
    RenderPassDepthStencilAttachment depth;
    depth.view = t.depth_view;
    // Depth stays read-only, but the stencil is loaded and stored, so the marks join what the
    // scene left in it.
    depth.depth_read_only = true;
    depth.stencil_load_op = LoadOp::load;
    depth.stencil_store_op = StoreOp::store;
    d.depth_stencil_attachment = depth;
  } else {
    // `pictures` is not tested here; `area_steps` has done so before it calls.
    d.color_attachments.push_back({r.effects_area.pictures->light_marks_view, LoadOp::load, StoreOp::store, {}});
  }
  RenderPass pass = encoder.begin_render_pass(d);
  pass.set_viewport(0, 0, static_cast<float>(t.width), static_cast<float>(t.height), 0, 1);
  if (stencil) pass.set_stencil_reference(0x80);
  pass.set_pipeline(stencil ? *r.canvas_marks_stencil : r.canvas_marks);
  pass.set_bind_group(1, t.under);
  pass.set_vertex_buffer(0, r.shapes.buffer);
  std::uint32_t count = 0;
  for (const gpu::canvas::LightRun& light : lights) {
    // A light whose picture has no group is left out and not counted: three lights with one such
    // give 2.
    const BindGroup* group = canvas_group(r, light.source, light.tex);
    if (!group) continue;
    pass.set_bind_group(0, *group);
    pass.draw(light.count, 1, light.first, 0);
    ++count;
  }
  pass.end();
  return count;
}

void area_steps(Renderer& r, CommandEncoder& encoder, const Scratch& scratch, const AreaFrame& a,
                const Viewport& screen, const std::function<void(const PassTargets&)>& again,
                const std::function<void(const char*)>& logged) {
  gpu::area::EffectsArea& ea = r.effects_area;
  FrameState& s = r.frame_state;
  if (a.mode == Mode::none || !ea.pictures) return;
  // The general marks stand in when the frame carries no fitted set.
  const ScenePipelines& marks = a.marks ? *a.marks : r.area_marks;
  const auto marks_and_lights = [&] {
    s.counts.draws += area_marks_pass(r, encoder, scratch, marks, a.ordered_marks, screen);
    logged("effects' area: marks");
    if (const std::uint32_t n = canvas_marks(r, encoder, false)) {
      s.counts.draws += n;
      logged("effects' area: the 2D lights' marks");
    }
  };
  if (a.mode == Mode::marks_only) {
    // The stencil way needs both the fitted stencil set and the targets' stencil group; lacking
    // either, the marks go into the marks picture instead.
    const BindGroup* stencil = a.stencil_marks && r.targets->scene_stencil ? &*r.targets->scene_stencil : nullptr;
    if (stencil) {
      if (const std::uint32_t n = canvas_marks(r, encoder, true)) {
        s.counts.draws += n;
        logged("effects' area: the 2D lights' marks");
      }
    } else {
      marks_and_lights();
    }
    s.counts.draws += ea.mark(r.gpu.queue, encoder, a.numbers, a.box, stencil);
    logged("effects' area");
    logged("effects' area");
    return;
  }
  // The own picture needs its pictures and the second 'scene' group.
  if (!ea.pictures->picture || !r.area_bind) return;
  // The tests above come before the first pass, so a frame lacking either part records nothing
  // here.
  marks_and_lights();
  ea.grid_and_grow(encoder, a.box);
  logged("effects' area");
  logged("effects' area");
  ea.keep_out(encoder, screen);
  logged("effects' area: kept out");
  // These point into the area's pictures and the renderer, and the struct itself is local, so
  // `again` must use it during its call and not keep it.
  PassTargets targets;
  targets.colour = &*ea.pictures->picture_view;
  targets.depth = &*ea.pictures->depth_view;
  targets.marks = &*ea.pictures->marks_view;
  targets.marks_group = &*ea.pictures->marks_group;
  targets.width = ea.pictures->width;
  targets.height = ea.pictures->height;
  targets.scene_group = &*r.area_bind;
  again(targets);
  // Comes last, since it lays over the scene the picture that `again` has just drawn.
  ea.lay_over(encoder, r.targets->scene_view, screen);
  logged("effects' area");
}

}  // namespace gpu::renderer
