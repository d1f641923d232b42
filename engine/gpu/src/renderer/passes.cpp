/*
 * Records the scene's render passes from lists of draw commands. scene_pass draws the opaque list,
 * sky and held blur; when a blended command reads the marks it stops there and keeps the depth for
 * blend_pass, otherwise it draws the blended list itself. order_pass separately draws opaque times
 * for the lights drawn in order. Commands pass through kind_of to a pipeline key and through a
 * Drawing that drops repeated bindings, and a command whose picture or mesh is not ready is
 * skipped, not waited for.
 */
#include "engine/gpu/src/renderer/passes.hpp"

#include <algorithm>

#include "engine/gpu/src/renderer.hpp"

namespace gpu::renderer {

using namespace gpu_backend;

// Decides whether the frame is split: when true, scene_pass also writes the marks target and
// leaves the blended list to blend_pass.
bool Lists::checks() const {
  return std::any_of(blended.begin(), blended.end(), [](const Cmd& c) { return c.marks == 2; });
}

Kind kind_of(const Cmd& cmd, bool stencil, bool marked) {
  // Blend 5 and anything above it shares the program of blend 2; an explicit program in the
  // command wins over the table.
  static constexpr std::uint32_t BY_BLEND[] = {0, 1, 2, 3, 4, 2};
  const std::uint32_t program = cmd.program != 0 ? cmd.program : BY_BLEND[std::min<std::uint8_t>(cmd.blend, 5)];
  Kind k;
  k.shade = program;
  k.stencil = stencil ? cmd.marks : 0;
  // Only program 0 has forms without cuts, with marks or without a layer. The three flags are
  // forced for the others, so that their keys do not multiply: blend 5 with no cuts still gets
  // shade 2 with cuts on.
  k.cuts = program != 0 || cmd.cuts != 0;
  k.mesh = cmd.run == 0;
  k.marked = marked && program == 0;
  k.no_layer = program == 0 && cmd.light_layer == 0;
  return k;
}

namespace {

// The picture group of a command; none when its picture is not on the card.
const BindGroup* picture_group(const Renderer& r, const Cmd& cmd) {
  const auto& res = r.resources;
  switch (cmd.source) {
    case 0: {
      // An index past the end counts as not on the card, and so does a picture that ready() does
      // not give; callers then skip the command.
      if (cmd.picture >= res.pictures.size()) return nullptr;
      const auto* picture = res.pictures[cmd.picture].ready();
      return picture ? &picture->bind_group : nullptr;
    }
    case 1:
      return cmd.picture < res.finer.size() ? &res.finer[cmd.picture].bind_group : nullptr;
    case 2:
      return &res.white.bind_group;
    case 3:
      return &res.untextured.bind_group;
    case 4:
      return &res.white_half.bind_group;  // "faces": white, every texel see-through
    default:
      return nullptr;
  }
}

const resources::GpuMesh* mesh_of(const Renderer& r, const Cmd& cmd) {
  if (cmd.mesh >= r.resources.meshes.size()) return nullptr;
  return r.resources.meshes[cmd.mesh].ready();
}

// What the last draw of a call set, so each state is set only on change.
struct Drawing {
  // Compared by address only and never followed, so it must be the address of the inner object,
  // which `use` reads from each pipeline it gets.
  const void* pipeline = nullptr;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> picture;  // source, index
  // At most one of `flat` and `mesh_bound` is true, since both kinds of corners go into vertex
  // slot 0 and binding one displaces the other.
  bool flat = false;                                               // the shared corners are bound
  // The mesh whose buffers are bound, if `mesh_bound`: plain values, where an
  // optional here reads as possibly uninitialised to the compiler's check.
  bool mesh_bound = false;
  std::uint32_t mesh = 0;
  bool looks_bound = false;

  void use(RenderPass& pass, const RenderPipeline& pipeline_) {
    if (pipeline_.inner.get() == pipeline) return;
    pass.set_pipeline(pipeline_);
    pipeline = pipeline_.inner.get();
  }
  void picture_of(RenderPass& pass, const Cmd& cmd, const BindGroup& group) {
    // Sources above 1 are single shared pictures, so their index is taken as 0: two white commands
    // with different `picture` values do not bind the group twice.
    const std::uint32_t index = cmd.source <= 1 ? cmd.picture : 0;
    const std::pair<std::uint32_t, std::uint32_t> now{cmd.source, index};
    if (picture == now) return;
    pass.set_bind_group(1, group);
    picture = now;
  }
  // Buffers and the draw of a command.
  void draw(const Renderer& r, RenderPass& pass, const Cmd& cmd, const resources::GpuMesh* mesh) {
    if (cmd.run != 0) {
      if (!flat) {
        pass.set_vertex_buffer(0, r.effects.buffer);
        flat = true;
        mesh_bound = false;
      }
      // For an effect run `first` is the number of corners and `mesh` the first corner in the
      // shared buffer, not a mesh index. That is why callers look a mesh up only when `run` is 0,
      // and pass null here otherwise.
      pass.draw(cmd.first, 1, cmd.mesh, 0);
      return;
    }
    if (!mesh_bound || this->mesh != cmd.mesh) {
      pass.set_vertex_buffer(0, mesh->vertices);
      pass.set_index_buffer(mesh->indices, IndexFormat::uint32);
      pass.set_bind_group(2, mesh->bind_group);
      this->mesh = cmd.mesh;
      mesh_bound = true;
      flat = false;
    }
    // The record goes in as the first instance, so one instance is drawn and its instance index
    // names the record.
    pass.draw_indexed(cmd.count, 1, cmd.first, 0, cmd.record);
  }
};

// An ordered map's pipeline of a key: exact, then with no layer 0.
const RenderPipeline* ordered_of(const PipelineMap* ordered, Kind kind) {
  if (!ordered || ordered->empty()) return nullptr;
  if (auto it = ordered->find(kind); it != ordered->end()) return &it->second;
  // The form with a layer stands in for a missing one without; a second miss gives none, and the
  // caller falls back to its ordinary set.
  kind.no_layer = false;
  if (auto it = ordered->find(kind); it != ordered->end()) return &it->second;
  return nullptr;
}

// The pass's pipeline set.
const ScenePipelines& set_of(const Renderer& r, const PassTargets& targets, const PassOptions& options) {
  // A set named by the targets wins over everything, then HDR's, then the checks' sets. An HDR
  // pass for which neither HDR set exists falls through to the choices below.
  if (targets.set) return *targets.set;
  if (targets.hdr) {
    // HDR's general set is kept with HDR's parts once they are made.
    if (r.hdr_gpu) return r.hdr_gpu->general;
    if (r.general_hdr) return *r.general_hdr;
  }
  if (options.set == 1 && r.checks) return r.checks->first;
  if (options.set == 2 && r.checks) return r.checks->second;
  return r.general;
}

std::optional<PassTimestampWrites> times_of(Renderer& r, gpu::timing::Pass which, const PassOptions& options) {
  if (!options.timestamps || !r.timer) return std::nullopt;
  auto w = r.timer->writes(which);
  // Only the beginning is dropped; the end of the pass is still timed.
  if (w && options.no_beginning) w->beginning_of_pass_write_index.reset();
  return w;
}

// Viewport, stencil reference and blend constant of a scene pass; the group
// 0 the pass draws with, none when it has none.
const BindGroup* begun(Renderer& r, RenderPass& pass, const PassTargets& targets, const Viewport& viewport) {
  pass.set_viewport(viewport[0], viewport[1], viewport[2], viewport[3], 0, 1);
  // The ordinary stencil draws compare with or write 1. layers_marks changes the reference, so it
  // has to come after them in a pass.
  pass.set_stencil_reference(1);
  if (targets.hdr) pass.set_blend_constant({0.5, 0.5, 0.5, 0.5});
  // The caller's own scene group takes precedence over the renderer's. Without either nothing can
  // be drawn, and callers end the pass with only its load and clear operations done.
  const BindGroup* group = targets.scene_group ? targets.scene_group : (r.scene_bind ? &*r.scene_bind : nullptr);
  if (group) pass.set_bind_group(0, *group);
  return group;
}

}  // namespace

std::uint32_t draw_cmds(Renderer& r, RenderPass& pass, const PipelineMap& set, std::span<const Cmd> cmds, bool every,
                        const PipelineMap* looks, const BindGroup* looks_group, bool marked,
                        const PipelineMap* ordered) {
  const bool stencil = has_stencil(r.depth_format);
  // Starts with nothing known as bound, so the caller may have set any pipeline, picture or buffer
  // before; group 0 must already be in place.
  Drawing state;
  std::uint32_t count = 0;
  for (const Cmd& cmd : cmds) {
    // Commands in front are left out unless `every` is set. The count returned covers only
    // commands really drawn, not the skipped ones.
    if (!every && cmd.in_front) continue;
    const BindGroup* group = picture_group(r, cmd);
    if (!group) continue;
    const resources::GpuMesh* mesh = nullptr;
    if (cmd.run == 0) {
      mesh = mesh_of(r, cmd);
      if (!mesh) continue;
    }
    const Kind kind = kind_of(cmd, stencil, marked);
    // A command in order takes the ordered pipeline if there is one and otherwise draws with the
    // same pipelines as the rest.
    const RenderPipeline* pipeline = cmd.in_order ? ordered_of(ordered, kind) : nullptr;
    // With an ordered pipeline the looks group is needed for effect runs too; in the ordinary sets
    // only meshes have looks forms.
    const bool by_looks = pipeline ? looks != nullptr : (looks && cmd.run == 0);
    if (!pipeline) pipeline = by_looks ? &pipeline_of(*looks, kind) : &pipeline_of(set, kind);
    // Group 3 is bound once for the whole call, at the first draw that reads it, since no other
    // binding here touches that slot.
    if (by_looks && !state.looks_bound && looks_group) {
      pass.set_bind_group(3, *looks_group);
      state.looks_bound = true;
    }
    state.use(pass, *pipeline);
    state.picture_of(pass, cmd, *group);
    state.draw(r, pass, cmd, mesh);
    ++count;
  }
  return count;
}

// Draws meshes only, each with the pipeline the caller's function picks; a null from it leaves the
// command out. Unlike draw_cmds it ignores `in_front`, so the caller must filter such commands
// itself if it wants them gone.
std::uint32_t draw_chosen(Renderer& r, RenderPass& pass, std::span<const Cmd> cmds, const ChooseCaster& choose) {
  Drawing state;
  std::uint32_t count = 0;
  for (const Cmd& cmd : cmds) {
    if (cmd.run != 0) continue;
    const resources::GpuMesh* mesh = mesh_of(r, cmd);
    if (!mesh) continue;
    const BindGroup* group = picture_group(r, cmd);
    if (!group) continue;
    const RenderPipeline* pipeline = choose(cmd, *mesh);
    if (!pipeline) continue;
    state.use(pass, *pipeline);
    state.picture_of(pass, cmd, *group);
    state.draw(r, pass, cmd, mesh);
    ++count;
  }
  return count;
}

std::uint32_t layers_marks(Renderer& r, RenderPass& pass, const Lists& lists, const PipelineMap& area_marks,
                           const PipelineMap* ordered) {
  const bool stencil = has_stencil(r.depth_format);
  // Stays set when the function returns, so any later draw in the same pass that relies on
  // reference 1 must set it again. Both passes call this last.
  pass.set_stencil_reference(0x80);
  Drawing state;
  std::uint32_t count = 0;
  for (const auto list : {lists.opaque, lists.blended}) {
    for (const Cmd& cmd : list) {
      // Commands with a program of their own have no form in the marks' sets, and those that add
      // nothing leave no mark.
      if (!cmd.area_layer || cmd.adds_nothing || cmd.program != 0) continue;
      const BindGroup* group = picture_group(r, cmd);
      if (!group) continue;
      const resources::GpuMesh* mesh = nullptr;
      if (cmd.run == 0) {
        mesh = mesh_of(r, cmd);
        if (!mesh) continue;
      }
      Kind kind = kind_of(cmd, stencil, false);
      // The same folding as in kind_of, so blend 5 finds the form of blend 2 in the marks' set.
      kind.shade = cmd.blend <= 4 ? cmd.blend : 2;
      kind.stencil = 0;  // the marks' sets hold no stencil forms
      kind.cuts = cmd.cuts != 0 || cmd.blend != 0;
      kind.no_layer = cmd.blend == 0 && cmd.light_layer == 0;
      const RenderPipeline* pipeline = cmd.in_order ? ordered_of(ordered, kind) : nullptr;
      if (!pipeline) pipeline = &pipeline_of(area_marks, kind);
      state.use(pass, *pipeline);
      state.picture_of(pass, cmd, *group);
      state.draw(r, pass, cmd, mesh);
      ++count;
    }
  }
  return count;
}

std::uint32_t scene_pass(Renderer& r, CommandEncoder& encoder, const Lists& lists, const PassTargets& targets,
                         const Viewport& viewport, const PassOptions& options) {
  // Set 2 is the bare form: no marks, sky, blur or blended draws, only the opaque list.
  const bool plain = options.set == 2;
  const bool marks = !plain && lists.checks();
  const bool stencil = has_stencil(r.depth_format);
  RenderPassDescriptor d;
  d.label = "scene";
  const auto& c = options.clear;
  d.color_attachments.push_back({*targets.colour, LoadOp::clear, StoreOp::store, {c[0], c[1], c[2], c[3]}});
  if (marks) {
    d.color_attachments.push_back({*targets.marks, LoadOp::clear, StoreOp::store, {0, 0, 0, 0}});
  } else if (targets.hdr) {
    // An empty slot holds the place of the marks, so that HDR's planes begin at attachment 2
    // whether or not marks are drawn. blend_pass keeps the same layout.
    d.color_attachments.push_back({});
  }
  if (targets.hdr) {
    for (const TextureView* plane : *targets.hdr) d.color_attachments.push_back({*plane, LoadOp::clear, StoreOp::store, {}});
  }
  RenderPassDepthStencilAttachment depth;
  depth.view = *targets.depth;
  depth.depth_load_op = options.load_depth ? LoadOp::load : LoadOp::clear;
  // With marks, blend_pass tests against this depth afterwards, so discarding it would leave that
  // pass without a depth to read.
  depth.depth_store_op = marks || options.keep_depth ? StoreOp::store : StoreOp::discard;
  depth.depth_clear_value = options.depth_clear;
  if (stencil) {
    depth.stencil_load_op = LoadOp::clear;
    // In a split frame the stencil is kept only if blend_pass is going to load it, which it
    // decides by the same `stencil_marks`. In an unsplit frame it is kept for the area marks that
    // layers_marks writes.
    const bool kept = marks ? lists.stencil_marks : targets.area_marks != nullptr;
    depth.stencil_store_op = kept ? StoreOp::store : StoreOp::discard;
  }
  d.depth_stencil_attachment = depth;
  d.timestamp_writes = times_of(r, gpu::timing::Pass::scene, options);
  RenderPass pass = encoder.begin_render_pass(d);
  // The pass has already begun, so the targets are cleared even when the viewport is smaller than
  // a pixel. The negated test also catches a NaN size.
  if (!(viewport[2] >= 1.0f && viewport[3] >= 1.0f)) {
    pass.end();
    return 0;
  }
  const BindGroup* group = begun(r, pass, targets, viewport);
  if (!group) {
    pass.end();
    return 0;
  }
  const ScenePipelines& set = set_of(r, targets, options);
  std::uint32_t count = 0;
  const auto draw_sky = [&] {
    // The pipeline must match the pass's attachments, hence one form with the marks target and one
    // without. A set with no such sky draws none.
    const auto& sky = marks ? set.sky_marked : set.sky_unmarked;
    if (!sky) return;
    pass.set_pipeline(*sky);
    pass.set_bind_group(1, r.resources.white.bind_group);
    pass.draw(3, 1, 0, 0);
    ++count;
  };
  const bool blur = !plain && options.blur && r.blur.held;
  // The sky lies at the farthest depth: drawn after the opaque draws that
  // write depth, the card shades only the pixels none of them covered. The
  // held blur and draws in the console's order write no depth, so the sky
  // goes before them.
  const bool sky = !plain && options.sky;
  // The late sky relies on a depth cleared to 0 in this pass, so a loaded depth or another clear
  // value sends it first too.
  const bool sky_first = blur || options.load_depth || options.depth_clear != 0;
  if (sky && sky_first) draw_sky();
  if (blur) {
    r.blur.draw(pass, marks, targets.hdr.has_value(), targets.width, targets.height, viewport);
    // Binds the scene's group again after the blur's own draw, because draw_cmds expects group 0
    // to be in place and never sets it.
    pass.set_bind_group(0, *group);
    ++count;
  }
  // The passes' own draws begin with nothing bound but group 0.
  const PipelineMap* ordered = targets.ordered ? &targets.ordered->pipelines : nullptr;
  std::span<const Cmd> opaque = lists.opaque;
  if (sky && !sky_first) {
    // The split is at the first command in order, and everything from there on follows the sky,
    // even commands that are not in order. With five commands and the first in order at index 3,
    // three are drawn, then the sky, then two. With none in order the second part is empty.
    const auto depth_written = std::find_if(opaque.begin(), opaque.end(), [](const Cmd& c) { return c.in_order; });
    const auto split = static_cast<std::size_t>(depth_written - opaque.begin());
    count += draw_cmds(r, pass, set.pipelines, opaque.first(split), options.every, targets.looks, targets.looks_group,
                       marks, ordered);
    draw_sky();
    opaque = opaque.subspan(split);
  }
  count += draw_cmds(r, pass, set.pipelines, opaque, options.every, targets.looks, targets.looks_group, marks, ordered);
  // With marks, the blended commands wait for blend_pass, since they read the marks target that
  // this pass is still writing.
  if (!marks && !plain) {
    count += draw_cmds(r, pass, set.pipelines, lists.blended, options.every, targets.looks, targets.looks_group, false,
                       ordered);
    // After all other draws, as layers_marks leaves the stencil reference changed.
    if (targets.area_marks) {
      count += layers_marks(r, pass, lists, targets.area_marks->pipelines,
                            targets.ordered_area_marks ? &targets.ordered_area_marks->pipelines : nullptr);
    }
  }
  pass.end();
  return count;
}

std::uint32_t blend_pass(Renderer& r, CommandEncoder& encoder, const Lists& lists, const PassTargets& targets,
                         const Viewport& viewport, const PassOptions& options) {
  const bool stencil = has_stencil(r.depth_format);
  RenderPassDescriptor d;
  d.label = "blend";
  // Everything is loaded, not cleared: this pass goes on with the picture that scene_pass stored.
  d.color_attachments.push_back({*targets.colour, LoadOp::load, StoreOp::store, {}});
  if (targets.hdr) {
    d.color_attachments.push_back({});
    for (const TextureView* plane : *targets.hdr) d.color_attachments.push_back({*plane, LoadOp::load, StoreOp::store, {}});
  }
  RenderPassDepthStencilAttachment depth;
  depth.view = *targets.depth;
  // Blended draws are tested against the scene's depth but do not write it, so no depth load or
  // store is given.
  depth.depth_read_only = true;
  if (stencil) {
    // Must agree with scene_pass, which stores the stencil of a split frame under the same flag.
    // Without it the stencil starts cleared, and the marks are laid below.
    depth.stencil_load_op = lists.stencil_marks ? LoadOp::load : LoadOp::clear;
    depth.stencil_store_op = targets.area_marks || lists.stencil_marks ? StoreOp::store : StoreOp::discard;
  }
  d.depth_stencil_attachment = depth;
  d.timestamp_writes = times_of(r, gpu::timing::Pass::blend, options);
  RenderPass pass = encoder.begin_render_pass(d);
  if (!(viewport[2] >= 1.0f && viewport[3] >= 1.0f)) {
    pass.end();
    return 0;
  }
  const BindGroup* group = begun(r, pass, targets, viewport);
  if (!group) {
    pass.end();
    return 0;
  }
  const ScenePipelines& set = set_of(r, targets, options);
  std::uint32_t count = 0;
  // The marks laid into the stencil under every draw that reads them, before any blended draw.
  if (stencil && targets.marks_group) {
    Drawing state;
    bool looks_bound = false;
    // Group 1 holds the marks here in place of a picture, so picture_of must not be called in this
    // loop. draw_cmds starts a new Drawing and binds its pictures over it.
    pass.set_bind_group(1, *targets.marks_group);
    for (const Cmd& cmd : lists.blended) {
      // The same skips as in draw_cmds, so that marks are laid under exactly the commands that
      // will be drawn. The picture is only checked for being there, not bound.
      if (cmd.marks != 2 || (!options.every && cmd.in_front)) continue;
      if (!picture_group(r, cmd)) continue;
      const resources::GpuMesh* mesh = nullptr;
      if (cmd.run == 0) {
        mesh = mesh_of(r, cmd);
        if (!mesh) continue;
      }
      // One key for each marking draw, whatever the command's blend, differing only between meshes
      // and effect runs.
      const Kind kind{7, 1, true, cmd.run == 0, false, false};
      const bool by_looks = targets.looks && cmd.run == 0;
      if (by_looks && !looks_bound && targets.looks_group) {
        pass.set_bind_group(3, *targets.looks_group);
        looks_bound = true;
      }
      state.use(pass, by_looks ? pipeline_of(*targets.looks, kind) : pipeline_of(set.pipelines, kind));
      state.draw(r, pass, cmd, mesh);
      ++count;
    }
  }
  // The blended draws use the unmarked forms, since this pass has no marks attachment to write.
  count += draw_cmds(r, pass, set.pipelines, lists.blended, options.every, targets.looks, targets.looks_group, false,
                     targets.ordered ? &targets.ordered->pipelines : nullptr);
  if (targets.area_marks) {
    count += layers_marks(r, pass, lists, targets.area_marks->pipelines,
                          targets.ordered_area_marks ? &targets.ordered_area_marks->pipelines : nullptr);
  }
  pass.end();
  return count;
}

std::uint32_t order_pass(Renderer& r, CommandEncoder& encoder, std::span<const Cmd> opaque, const TextureView& order,
                         const TextureView& depth_view, const BindGroup& group, const PipelineMap& pipelines,
                         const Viewport& viewport, const PixelReach& box, std::optional<float> earliest,
                         const std::optional<camera::Lens>& lens) {
  RenderPassDescriptor d;
  d.label = "lights' order";
  // Loaded because a clear would ignore the scissor and wipe the picture outside the box as well.
  d.color_attachments.push_back({order, LoadOp::load, StoreOp::store, {0, 0, 0, 0}});
  RenderPassDepthStencilAttachment depth;
  depth.view = depth_view;
  // The depth serves only to sort the faces within this pass, so it starts at 0, the farthest, and
  // is thrown away.
  depth.depth_load_op = LoadOp::clear;
  depth.depth_store_op = StoreOp::discard;
  depth.depth_clear_value = 0;
  d.depth_stencil_attachment = depth;
  RenderPass pass = encoder.begin_render_pass(d);
  pass.set_viewport(viewport[0], viewport[1], viewport[2], viewport[3], 0, 1);
  // The subtraction is unsigned, so the box must have x1 above x0 and y1 above y0; order_box
  // returns none instead of an empty box.
  pass.set_scissor_rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  std::uint32_t count = 0;
  // Goes first, before any face, with three corners and no groups bound. Its key has marked and
  // no_layer both set, which the keys of the faces below never have.
  if (const auto it = pipelines.find(Kind{0, 0, false, false, true, true}); it != pipelines.end()) {
    pass.set_pipeline(it->second);
    pass.draw(3, 1, 0, 0);
    ++count;
  }
  pass.set_bind_group(0, group);
  // A limit no target reaches, so the face's rectangle is not cut to the target before it is
  // compared with the box.
  const std::array<std::uint32_t, 2> unclipped{0xFFFFFFFFu, 0xFFFFFFFFu};
  Drawing state;
  for (const Cmd& cmd : opaque) {
    if (cmd.in_order) continue;
    // Drawn before every light in order: it hides none of them.
    if (earliest && cmd.order_time < *earliest) continue;
    // A face that reaches no pixel of the box changes nothing there.
    if (cmd.reach.tag == Reach::Tag::Area) {
      const PixelReach at = cmd.reach.on(lens, {0, 0}, viewport, 1.0f, unclipped);
      // The far edges are exclusive, so a face that ends at x = 100 does not touch a box that
      // begins there. Only a plain rectangle can rule a face out; with any other result it is
      // drawn.
      if (at.tag == PixelReach::Tag::Rectangle && (at.x1 <= box.x0 || at.y1 <= box.y0 || at.x0 >= box.x1 || at.y0 >= box.y1))
        continue;
    }
    const BindGroup* picture = picture_group(r, cmd);
    if (!picture) continue;
    const resources::GpuMesh* mesh = nullptr;
    if (cmd.run == 0) {
      mesh = mesh_of(r, cmd);
      if (!mesh) continue;
    }
    // Only cuts and the kind of corners matter for the order, not the command's blend or marks. A
    // missing pipeline skips the face, where draw_cmds would use pipeline_of.
    const auto it = pipelines.find(Kind{0, 0, cmd.cuts != 0, cmd.run == 0, false, false});
    if (it == pipelines.end()) continue;
    state.use(pass, it->second);
    state.picture_of(pass, cmd, *picture);
    state.draw(r, pass, cmd, mesh);
    ++count;
  }
  pass.end();
  return count;
}

}  // namespace gpu::renderer
