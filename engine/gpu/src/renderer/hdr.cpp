/*
 * Makes the HDR pipelines and keeps the renderer's HDR, looks and flames settings. hdr_made is the
 * way in that need not wait: it starts a thread once, answers false while that works, and stores
 * the parts in `hdr_gpu` when they arrive. make_hdr waits or builds on the spot, and every failure
 * of the thread ends there. make_hdr_final adds one last pipeline per output format and needs
 * `hdr_gpu` to be present.
 */
#include "engine/gpu/src/renderer/hdr.hpp"

#include <cstdlib>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/canvas.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::renderer {

using namespace gpu_backend;
using namespace states;

thread_local std::function<HdrGpu(HdrParts)>* HDR_MAKER = nullptr;

HdrParts hdr_parts(Renderer& r) {
  HdrParts p{r.gpu,         r.final_group,   r.effects_area.grade_layout, r.scene_module, r.scene_layouts,
             r.resources.picture_layout, r.under_group, r.grade_layout, std::move(r.general_hdr), r.depth_format};
  // A moved-from optional still says it holds a value, so it is emptied here. A second call then
  // hands over no general set, and make_hdr_gpu builds one itself.
  r.general_hdr.reset();
  return p;
}

HdrGpu make_hdr_gpu(HdrParts p) {
  const Device& device = p.gpu.device;
  HdrGpu h;
  h.module = device.create_shader_module({"hdr", module_text({"output", "hdr"})});
  h.layout = device.create_bind_group_layout(
      {"hdr", {texture(4), texture(5), texture(6), texture(7), texture(8), uniform(9)}});
  // The place in the list is the group number the shaders bind by: final 0, area grade 1, HDR's
  // own 2.
  h.final_layout = device.create_pipeline_layout({"hdr final", {p.final_group, p.area_grade, h.layout}});
  if (p.general) {
    h.general = std::move(*p.general);
  } else {
    h.general = scene_pipelines(device, p.scene_module, p.scene_layouts, p.depth_format, 0, true, Paths{Paths::GENERAL},
                                2, std::nullopt);
  }
  const PipelineLayout canvas_layout = device.create_pipeline_layout({"hdr canvas", {p.picture, p.under}});
  h.canvas = gpu::canvas::canvas_pipelines(device, h.module, canvas_layout, true);
  {
    RenderPipelineDescriptor d;
    d.layout = canvas_layout;
    d.vertex = {h.module, "vs_canvas_light", {}, {gpu::canvas::corner_layout()}};
    d.fragment = FragmentState{
        h.module, "fs_canvas_light", {},
        {written(TextureFormat::rgba16float, BlendState{part(ONE, ONE, ADD), part(ONE, ZERO, ADD)})}};
    h.canvas_light = pipeline(device, "hdr canvas light", std::move(d));
  }
  // The second target is declared though nothing is written to it, because a pipeline's targets
  // must match those of the pass it is used in.
  h.grade = whole(device, "hdr grade", p.grade_layout, h.module, "vs_whole", "fs_grade",
                  {written(TextureFormat::rgba16float), not_written(TextureFormat::rgba8unorm)});
  h.numbers = uniform_buffer(device, "hdr numbers", 48);
  return h;
}

void make_hdr(Renderer& r) {
  if (r.hdr_gpu) return;
  if (r.hdr_coming) {
    engine::channel::Awaited<HdrGpu> coming = std::move(r.hdr_coming);
    // An empty answer means the thread ended without the parts, and they are then built below on
    // this thread.
    if (std::optional<HdrGpu> parts = coming->recv()) {
      r.hdr_gpu = std::move(parts);
      return;
    }
  }
  r.hdr_gpu = make_hdr_gpu(hdr_parts(r));
}

bool hdr_made(Renderer& r) {
  if (r.hdr_gpu) return true;
  if (!r.makes_behind) {
    make_hdr(r);
    return true;
  }
  if (!r.hdr_coming) {
    // HDR_MAKER is thread-local, so it is read here and copied into the job; the new thread would
    // see its own null pointer.
    std::function<HdrGpu(HdrParts)> maker = HDR_MAKER ? *HDR_MAKER : make_hdr_gpu;
    // Ending without the parts, the asking thread makes them.
    auto [job, answer] = engine::channel::awaited<HdrGpu>(until_ended<HdrGpu>(
        [maker = std::move(maker), parts = hdr_parts(r)]() mutable { return maker(std::move(parts)); }, r.ending,
        gpu::slowed::Making::hdr));
    auto started = start_thread("hdr's drawing", std::move(job), true);
    if (!started) {
      engine::log::line("hdr", "no thread for its drawing ({}): made here", started.error());
      // The general set went into the job with hdr_parts, so this build makes it again.
      make_hdr(r);
      return true;
    }
    started->detach();
    r.hdr_coming = std::move(answer);
  }
  if (std::optional<HdrGpu> parts = r.hdr_coming->try_recv()) {
    r.hdr_gpu = std::move(parts);
    r.hdr_coming.reset();
    return true;
  }
  // Still at work: the caller goes on without HDR for now and asks again later.
  if (!r.hdr_coming->finished()) return false;
  engine::log::line("hdr", "its drawing's thread ended without it: made here");
  r.hdr_coming.reset();
  make_hdr(r);
  return true;
}

void make_hdr_final(Renderer& r, TextureFormat format) {
  if (!r.hdr_gpu) {
    // An order fault of the caller, not an input error.
    engine::log::line("hdr", "made before");
    std::abort();
  }
  HdrGpu& h = *r.hdr_gpu;
  if (h.finals.contains(format)) return;
  h.finals[format] = whole(r.gpu.device, "hdr final", h.final_layout, h.module, "vs_whole", "fs_final_hdr",
                           {written(format)}, std::nullopt, output_constants(format));
}

void make_ahead(Renderer& r, TextureFormat format, bool hdr, const engine::looks::Looks& looks) {
  make_final_pipeline(r, format);
  r.overlays.make(r.gpu, format);
  r.overlays.make_beside(r.gpu, format);
  // Comes before the looks sets below, since make_looks weighs a set only once the counted parts
  // are made.
  if (!counted_made()) make_counted(r.gpu);
  if (hdr) {
    make_hdr(r);
    make_hdr_final(r, format);
  }
  if (!(looks == r.looks)) r.changed = true;
  r.looks = looks;
  // The general looks sets these looks will ask for, made behind.
  const bool behind = r.makes_behind;
  // Forced on so that make_looks starts its threads without waiting for their answers; the
  // caller's setting is put back after the loop.
  r.makes_behind = true;
  for (const auto& [looks_byte, ways] : up_front_looks_of(looks))
    if (looks_byte != 0) r.make_looks(looks_byte, hdr);
  r.makes_behind = behind;
}

void set_hdr(Renderer& r, std::optional<HdrOn> on) {
  if (!r.hdr_on && !on) return;
  // Turning HDR on or off, or a new profile, drops the look worked out before. A change of
  // `beside` alone keeps it and only marks the frame changed.
  if (!r.hdr_on || !on || !(r.hdr_on->profile == on->profile)) {
    r.hdr_look.reset();
    r.changed = true;
  } else if (r.hdr_on->beside != on->beside) {
    r.changed = true;
  }
  r.hdr_on = std::move(on);
}

void set_flames(Renderer& r, gpu::flames::Flames flames) {
  // Compared before the move, which would leave `flames` with nothing reliable to compare.
  if (!(flames == r.flames)) r.changed = true;
  r.flames = std::move(flames);
}

}  // namespace gpu::renderer
