/*
 * Builds the sets of render pipelines that the renderer looks up by Kind, one pipeline for each
 * useful mix of shade, stencil role, cuts, mesh, marking and layer use. The set builders work
 * alike: they turn their arguments into shader constants, loop over the keys, assemble targets and
 * depth state from the small helpers, and hand a descriptor to pipeline(). That function alone
 * decides whether the device makes it now, a recorder takes it, or it is merely counted. This
 * choice hangs on thread and global state set elsewhere, so the builders must not call the device
 * directly. module_text joins shader sources into one text.
 */
#include "engine/gpu/src/renderer/pipelines.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/looks.hpp"
#include "engine/gpu/src/renderer/fitted.hpp"
#include "engine/gpu/src/renderer/shader_texts.hpp"
#include "engine/gpu/src/renderer/states.hpp"
#include "engine/gpu/src/resources/meshes.hpp"

namespace gpu::renderer {

using namespace gpu_backend;

// While this points at a list, pipeline() on this thread puts its descriptors there and leaves the
// device alone. It is per thread, so recording on one thread does not divert pipelines made on
// another.
thread_local std::vector<Recorded>* RECORDING = nullptr;

// A null value, as getenv gives for an unset variable, counts as no. The whole five-character
// prefix must match, so "dump:x" passes and "dump" does not.
bool listing_of(const char* value) { return value && std::strncmp(value, "dump:", 5) == 0; }

// The environment is read on the first call and the answer kept, so a later change of the variable
// has no effect.
bool listing() {
  static const bool on = listing_of(std::getenv("QM_PROGRAMS"));
  return on;
}

namespace {

// The descriptor as text, for telling a pipeline already dumped on this
// thread from a new one.
std::size_t descriptor_hash(const RenderPipelineDescriptor& d) {
  std::string text = fmt::format("{}|{}|{}", static_cast<const void*>(d.layout.inner.get()),
                                 static_cast<const void*>(d.vertex.module.inner.get()), d.vertex.entry_point);
  // A descriptor without a fragment stage adds nothing here. Depth, stencil, targets and blending
  // never enter the text, so pipelines that differ only in those count as the same one.
  if (d.fragment)
    text += fmt::format("|{}|{}", static_cast<const void*>(d.fragment->module.inner.get()), d.fragment->entry_point);
  // Only the vertex constants are written out. The builders below give both stages the same
  // constants, so this one list stands for the two.
  for (const auto& [name, value] : d.vertex.constants) text += fmt::format("|{}={}", name, value);
  for (const auto& b : d.vertex.buffers) {
    text += fmt::format("|{}:{}", b.array_stride, static_cast<int>(b.step_mode));
    for (const auto& a : b.attributes)
      text += fmt::format(",{}@{}#{}", static_cast<int>(a.format), a.offset, a.shader_location);
  }
  return std::hash<std::string>{}(text);
}

}  // namespace

// Every pipeline of the builders below goes through here. The order of the checks matters:
// counting returns first and never reaches the ended check, and that check comes before both
// recording and the real making.
RenderPipeline pipeline(const Device& device, std::string_view label, RenderPipelineDescriptor descriptor) {
  descriptor.label = std::string(label);
  if (COUNTING && counted_made()) {
    *COUNTING += 1;
    if (listing()) {
      // Every stage is still compiled and dumped, once per thread and pipeline.
      thread_local std::unordered_set<std::size_t> seen;
      // insert() reports true only for a hash this thread has not met, so a repeated descriptor is
      // counted again but not dumped again.
      if (seen.insert(descriptor_hash(descriptor)).second) {
        // DRY must be up for exactly this one call; the pipeline it yields is dropped at the end
        // of its own block, before the flag falls.
        programs::DRY = true;
        { RenderPipeline dropped = device.create_render_pipeline(descriptor); }
        programs::DRY = false;
      }
    }
    return counted();
  }
  // A making whose renderer has gone stops here, before the card compiles more.
  stop_if_ended();
  // The caller gets a handle at once, with no device work done. The list's handle and the caller's
  // share one inner object, so whatever is later put into it shows through both.
  if (RECORDING) {
    auto inner = std::make_shared<RenderPipelineInner>();
    inner->stand_in = true;
    inner->label = descriptor.label;
    RenderPipeline handle{inner};
    // The descriptor is moved away here, which is why the label was copied into the inner object
    // first.
    RECORDING->push_back({handle, std::move(descriptor)});
    return handle;
  }
  return device.create_render_pipeline(descriptor);
}

// Joins the named texts in the order given, then expands include lines in the result, so an
// include may stand in any of them.
std::string module_text(std::initializer_list<std::string_view> names) {
  std::string out;
  for (std::string_view name : names) out += shader_text(name);
  // A line "#include_<name>" takes the text of that file (one level deep).
  constexpr std::string_view MARK = "#include_";
  for (std::size_t at = out.find(MARK); at != std::string::npos; at = out.find(MARK, at)) {
    const std::size_t end = out.find('\n', at);
    // The replaced stretch takes in the line's newline, or runs to the end of the text when there
    // is none. An included text without a final newline would therefore run into the line after
    // it.
    const std::size_t stop = end == std::string::npos ? out.size() : end + 1;
    const std::string name = out.substr(at + MARK.size(), (end == std::string::npos ? out.size() : end) - at - MARK.size());
    const std::string_view text = shader_text(name);
    out.replace(at, stop - at, text);
    // Steps past the inserted text, so include lines inside it are not expanded; this is what
    // keeps the depth to one level and the loop finite.
    at += text.size();
  }
  return out;
}

namespace {

using namespace states;

// The scene target's blend by shade.
std::optional<BlendState> scene_blend(std::uint32_t shade) {
  switch (shade) {
    case 1:
    case 4: return BlendState{part(ONE, ONE, ADD), part(ZERO, ONE, ADD)};
    // Reverse subtract takes the source from what is there: a target of 0.75 and a source of 0.25
    // leave 0.5. The alpha part (ZERO, ONE) keeps the target's alpha, as in every case but shade
    // 3.
    case 2: return BlendState{part(ONE, ONE, BlendOperation::reverse_subtract), part(ZERO, ONE, ADD)};
    // The source colour is added at full weight, so it must already be multiplied by its alpha.
    // The target's alpha shrinks by the same factor as its colour: from 1, two draws of alpha 0.5
    // leave 0.25.
    case 3:
      return BlendState{part(ONE, BlendFactor::one_minus_src_alpha, ADD),
                        part(ZERO, BlendFactor::one_minus_src_alpha, ADD)};
    case 5: return BlendState{part(ONE, ONE, BlendOperation::max), part(ZERO, ONE, ADD)};
    case 6: return BlendState{part(ONE, ONE, BlendOperation::min), part(ZERO, ONE, ADD)};
    // Shade 0 and unknown shades get no blend, so the source replaces the target.
    default: return std::nullopt;
  }
}

// The HDR planes over, layer and lit by shade.
std::array<ColorTargetState, 3> hdr_planes(std::uint32_t shade) {
  // All three planes share one format, and each shade returns all three even when it writes none,
  // since a pipeline's targets must match the attachments of its pass.
  constexpr auto F = TextureFormat::rgba16float;
  const ColorTargetState none = not_written(F);
  switch (shade) {
    case 0: return {written(F), written(F), written(F)};
    case 1:
    case 4:
      return {written(F, BlendState{part(ONE, ONE, ADD), part(ZERO, ONE, ADD)}),
              written(F, BlendState{part(ONE, ONE, ADD), part(ONE, ONE, BlendOperation::max)}), none};
    case 2: return {written(F, BlendState{part(ONE, ONE, BlendOperation::reverse_subtract), part(ZERO, ONE, ADD)}), none, none};
    // Two planes use the blend constant, so the pass has to set it before such a draw. The third
    // ignores the shader's colour and only scales what it holds: with a constant of 0.5, 0.8
    // becomes 0.4.
    case 3:
      return {written(F, BlendState{part(ONE, BlendFactor::one_minus_src_alpha, ADD), part(ZERO, ONE, ADD)}),
              written(F, BlendState{part(ONE, BlendFactor::constant, ADD), part(ONE, ONE, BlendOperation::max)}),
              written(F, BlendState{part(ZERO, BlendFactor::constant, ADD), part(ZERO, ONE, ADD)})};
    case 5: return {written(F, BlendState{part(ONE, ONE, BlendOperation::max), part(ZERO, ONE, ADD)}), none, none};
    default: return {none, none, none};
  }
}

// The targets of a scene or looks draw.
std::vector<ColorTargetState> scene_targets(std::uint32_t shade, bool marked, bool hdr) {
  // The slots are fixed: 0 the scene, 1 the marks, 2 to 4 the HDR planes. The vector thus has one
  // entry when plain, two when marked, and five with HDR.
  std::vector<ColorTargetState> out{written(TextureFormat::rgba16float, scene_blend(shade))};
  // The mark target in the format of the marks picture it draws into: a
  // pipeline whose target format differs from its attachment's cannot draw.
  if (marked) out.push_back(written(TextureFormat::r8unorm));
  if (hdr) {
    // An unmarked HDR draw still needs something in slot 1, or the planes would slide down to
    // slots 1 to 3 and no longer match the pass.
    if (!marked) out.push_back(hole());
    for (const auto& plane : hdr_planes(shade)) out.push_back(plane);
  }
  return out;
}

// Targets present with nothing written (marks laid, the marked sky's planes).
std::vector<ColorTargetState> silent(std::vector<ColorTargetState> targets) {
  // Formats and count stay as they were, which keeps the pipeline usable in the same pass; only
  // the writing is taken away.
  for (auto& t : targets) {
    t.blend.reset();
    t.write_mask = 0;
  }
  return targets;
}

// A stencil state that acts only where the depth format has stencil.
void with_stencil(DepthStencilState& d, CompareFunction compare, std::uint32_t mask) {
  // Without stencil bits in the format the state is left as it came, so the draw goes on with no
  // stencil test at all.
  if (!has_stencil(d.format)) return;
  d.stencil_front = d.stencil_back = stencil_face(compare, StencilOperation::replace);
  // One mask serves reading and writing, so a draw sees and changes only its own bit. Mask 1 here
  // and 0x80 for the area marks can share a stencil value without disturbing each other.
  d.stencil_read_mask = d.stencil_write_mask = mask;
}

// Role 0 leaves the stencil alone, role 1 passes everywhere, and role 2 passes only where the
// lowest bit differs from the reference. With a reference of 1, that is where the bit is still 0.
void with_role(DepthStencilState& d, std::uint8_t role) {
  if (role == 1) with_stencil(d, CompareFunction::always, 1);
  if (role == 2) with_stencil(d, CompareFunction::not_equal, 1);
}

Constants joined(std::initializer_list<const Constants*> lists) {
  Constants out;
  for (const Constants* l : lists) out.insert(out.end(), l->begin(), l->end());
  return out;
}

// 0 gives unmarked pipelines only, 1 marked only, and any other value both, unmarked first.
std::vector<bool> marks_values(std::uint8_t marks) {
  if (marks == 0) return {false};
  if (marks == 1) return {true};
  return {false, true};
}

// One draw's pipeline of a scene or looks set.
struct Draw {
  // These are references and a view, so a Draw must not outlive the arguments of the builder that
  // made it.
  const Device& device;
  std::string_view label;
  const ShaderModule& vertex_module;
  const ShaderModule& fragment_module;
  TextureFormat depth_format;
  bool hdr;
  bool in_order;

  RenderPipeline make(const PipelineLayout& layout, const std::string& vertex, const std::string& fragment,
                      const Kind& kind, Constants constants) const {
    RenderPipelineDescriptor d;
    d.layout = layout;
    // The vertex stage copies the constants; the fragment stage moves them further down, so this
    // line has to come first.
    d.vertex = {vertex_module, vertex, constants, {resources::Corner::layout()}};
    d.primitive.unclipped_depth = true;
    const bool opaque = kind.shade == 0;
    // A draw in order neither tests nor writes depth. Otherwise greater depth is nearer, and only
    // shade 0 writes it, so blended draws are hidden by opaque ones but do not hide each other.
    d.depth_stencil = in_order ? depth_state(depth_format, false, CompareFunction::always)
                               : depth_state(depth_format, opaque, CompareFunction::greater);
    with_role(*d.depth_stencil, kind.stencil);
    d.fragment = FragmentState{fragment_module, fragment, std::move(constants),
                               scene_targets(kind.shade, kind.marked, hdr)};
    return pipeline(device, label, std::move(d));
  }
};

// The blended shades in the order they are made, with their entries.
struct Blended {
  std::uint32_t shade;
  const char* entry;
  bool has_hdr;
};
// Shade 6 has no HDR entry: it keeps its plain one under HDR too, where hdr_planes leaves all
// three planes unwritten for it.
constexpr Blended BLENDED[] = {{3, "fs_average", true}, {2, "fs_blend", true}, {5, "fs_hold", true},
                               {1, "fs_blend", true},   {4, "fs_blend", true}, {6, "fs_hold_white", false}};

}  // namespace

// With in_order empty, marks 2 and paths other than general, each stencil role and mesh choice
// makes 8 opaque and 6 blended pipelines. That is 14 times 6, or 84, plus 2 lays and 2 skies: 88.
ScenePipelines scene_pipelines(const Device& device, const ShaderModule& module, const SceneLayouts& layouts,
                               TextureFormat depth_format, std::uint8_t check, bool hdr, Paths paths,
                               std::uint8_t marks, const std::optional<std::vector<bool>>& in_order) {
  const Constants path_constants = paths.constants();
  Constants check_constant;
  if (check == 1) check_constant.emplace_back("SHAKE", SHAKE);
  if (check == 2) check_constant.emplace_back("NAMES", NAMES);
  Constants order_constant;
  if (in_order) order_constant.emplace_back("IN_ORDER", 1.0);
  // When given, in_order also says which mesh choices to make; an empty vector inside it would
  // yield an empty set.
  const std::vector<bool> meshes = in_order ? *in_order : std::vector<bool>{false, true};
  // General paths get no NO_LAYER variant, so a lookup with that flag set finds nothing in such a
  // set.
  const std::vector<bool> no_layers =
      paths.bits == Paths::GENERAL ? std::vector<bool>{false} : std::vector<bool>{false, true};
  const Draw draw{device, "scene", module, module, depth_format, hdr, in_order.has_value()};

  auto constants_of = [&](bool cuts, bool no_layer) {
    Constants c;
    // CUTS is passed only to turn it off; left out, the default written in the shader holds.
    if (!cuts) c.emplace_back("CUTS", 0.0);
    if (no_layer) c.emplace_back("NO_LAYER", 1.0);
    return joined({&c, &check_constant, &path_constants, &order_constant});
  };

  ScenePipelines set;
  for (std::uint8_t stencil = 0; stencil < 3; ++stencil) {
    for (const bool mesh : meshes) {
      const PipelineLayout& layout = mesh ? layouts.meshes : layouts.scene;
      const std::string vertex = mesh ? "vs_mesh" : "vs_scene";
      // In an ordered set the opaque shade exists for meshes only.
      if (!in_order || mesh) {
        for (const bool marked : marks_values(marks)) {
          for (const bool cuts : {false, true}) {
            for (const bool no_layer : no_layers) {
              const Kind kind{0, stencil, cuts, mesh, marked, no_layer};
              const std::string entry = std::string(hdr ? "fs_opaque_hdr" : "fs_opaque") + (marked ? "" : "_unmarked");
              set.pipelines[kind] = draw.make(layout, vertex, entry, kind, constants_of(cuts, no_layer));
            }
          }
        }
      }
      for (const Blended& b : BLENDED) {
        if (b.shade == 3 && in_order) continue;
        // Blended pipelines are stored under one fixed form of the key: cuts on, not marked,
        // no_layer off. A lookup must use that same form or it misses.
        const Kind kind{b.shade, stencil, true, mesh, false, false};
        const std::string entry = std::string(b.entry) + (hdr && b.has_hdr ? "_hdr" : "");
        set.pipelines[kind] = draw.make(layout, vertex, entry, kind, constants_of(true, false));
      }
    }
  }

  const bool has_marked = marks != 0;
  const bool has_unmarked = marks != 1;
  if (has_marked && !in_order) {
    // The marks laid into the stencil: every target present, none written.
    const Constants c = joined({&check_constant, &path_constants});
    for (const bool mesh : {false, true}) {
      RenderPipelineDescriptor d;
      d.layout = mesh ? layouts.marks_meshes : layouts.marks;
      d.vertex = {module, mesh ? "vs_mesh" : "vs_scene", c, {resources::Corner::layout()}};
      d.primitive.unclipped_depth = true;
      d.depth_stencil = depth_state(depth_format, false, CompareFunction::always);
      with_stencil(*d.depth_stencil, CompareFunction::always, 1);
      // Drawn in the blend pass, whose marks slot is empty.
      d.fragment = FragmentState{module, "fs_lay", c, silent(scene_targets(0, false, hdr))};
      // Shade 7 stands only for the lay and has no blend of its own. The key's stencil role 1
      // agrees with the state set by hand above, since this path does not go through Draw::make.
      set.pipelines[Kind{7, 1, true, mesh, false, false}] = pipeline(device, "scene", std::move(d));
    }
  }
  if (!in_order) {
    auto sky = [&](bool marked) {
      RenderPipelineDescriptor d;
      d.layout = layouts.scene;
      d.vertex = {module, "vs_whole", path_constants, {}};
      // At the farthest depth: drawn after the opaque draws, only where none
      // drew. It writes no depth and they cover it wherever they draw, so the
      // picture and the marks are those of a sky laid first with no depth
      // test, while the sky is shaded only where it shows; before draws that
      // write no depth the pass still lays it first (see the scene pass).
      d.depth_stencil = depth_state(depth_format, false, CompareFunction::greater_equal);
      // Without HDR there are at most two targets and the loop below does nothing; with it, slots
      // 2 to 4 are replaced.
      std::vector<ColorTargetState> targets = scene_targets(0, marked, hdr);
      // The sky's HDR planes are present but not written.
      for (std::size_t i = 2; i < targets.size(); ++i) targets[i] = not_written(TextureFormat::rgba16float);
      d.fragment = FragmentState{module, marked ? "fs_sky" : "fs_sky_unmarked", path_constants, std::move(targets)};
      return pipeline(device, "sky", std::move(d));
    };
    // marks 1 leaves the unmarked sky unset and marks 0 the marked one, so the pass must ask only
    // for the kind its set was built with.
    if (has_unmarked) set.sky_unmarked = sky(false);
    if (has_marked) set.sky_marked = sky(true);
  }
  return set;
}

// The same key scheme as scene_pipelines, but each key has mesh true, and the looks byte and the
// ways are fixed as constants. One set therefore serves one looks value and one choice of ways.
LooksPipelines looks_pipelines(const Device& device, const ShaderModule& vertex_module,
                               const ShaderModule& fragment_module, const PipelineLayout& layout,
                               const PipelineLayout& marks_layout, TextureFormat depth_format, std::uint8_t looks,
                               bool hdr, Paths paths, Ways ways, std::uint8_t marks, bool in_order) {
  const Constants byte = gpu::looks::byte_constants(looks);
  const Constants path_constants = paths.constants();
  // BY_VIEW passes no way constants, which leaves the shader's own defaults for them in force.
  const Constants way_constants = ways.bits == Ways::BY_VIEW ? Constants{} : ways.constants();
  Constants order_constant;
  if (in_order) order_constant.emplace_back("IN_ORDER", 1.0);
  const Constants base = joined({&byte, &path_constants, &way_constants, &order_constant});
  const std::vector<bool> no_layers =
      paths.bits == Paths::GENERAL ? std::vector<bool>{false} : std::vector<bool>{false, true};
  const Draw draw{device, "scene looks", vertex_module, fragment_module, depth_format, hdr, in_order};
  auto constants_of = [&](bool cuts, bool no_layer) {
    Constants c = base;
    if (!cuts) c.emplace_back("CUTS", 0.0);
    if (no_layer) c.emplace_back("NO_LAYER", 1.0);
    return c;
  };

  LooksPipelines set;
  for (std::uint8_t stencil = 0; stencil < 3; ++stencil) {
    for (const bool marked : marks_values(marks)) {
      for (const bool cuts : {false, true}) {
        for (const bool no_layer : no_layers) {
          const Kind kind{0, stencil, cuts, true, marked, no_layer};
          const std::string entry =
              std::string(hdr ? "fs_opaque_hdr_looks" : "fs_opaque_looks") + (marked ? "" : "_unmarked");
          set[kind] = draw.make(layout, "vs_mesh_looks", entry, kind, constants_of(cuts, no_layer));
        }
      }
    }
    for (const Blended& b : BLENDED) {
      if (b.shade == 3 && in_order) continue;
      const Kind kind{b.shade, stencil, true, true, false, false};
      const std::string entry = std::string(b.entry) + (hdr && b.has_hdr ? "_hdr" : "") + "_looks";
      set[kind] = draw.make(layout, "vs_mesh_looks", entry, kind, constants_of(true, false));
    }
  }
  // The lay uses the same vertex entry and base constants as the looks draws, so the marks fall on
  // the same geometry. Its layout differs from theirs.
  if (marks != 0 && !in_order) {
    RenderPipelineDescriptor d;
    d.layout = marks_layout;
    d.vertex = {vertex_module, "vs_mesh_looks", base, {resources::Corner::layout()}};
    d.primitive.unclipped_depth = true;
    d.depth_stencil = depth_state(depth_format, false, CompareFunction::always);
    with_stencil(*d.depth_stencil, CompareFunction::always, 1);
    d.fragment = FragmentState{fragment_module, "fs_lay", base, silent(scene_targets(0, false, hdr))};
    set[Kind{7, 1, true, true, false, false}] = pipeline(device, "scene looks", std::move(d));
  }
  return set;
}

// An empty target means a separate r8unorm picture that receives the mark as colour. A given one
// means the scene pass itself, its value telling whether the HDR planes are present, and the mark
// goes into the stencil.
ScenePipelines area_mark_pipelines(const Device& device, const ShaderModule& module, const SceneLayouts& layouts,
                                   TextureFormat depth_format, Paths paths, std::optional<bool> target,
                                   bool in_order) {
  const Constants path_constants = paths.constants();
  Constants order_constant;
  if (in_order) order_constant.emplace_back("IN_ORDER", 1.0);
  std::vector<ColorTargetState> targets;
  const char* entry = "fs_area_mark";
  if (!target) {
    targets.push_back(written(TextureFormat::r8unorm));
  } else {
    // Drawn in the scene pass: its targets are present, the stencil takes the mark.
    targets = silent(scene_targets(0, false, *target));
    entry = "fs_area_mark_stencil";
  }
  auto depth = [&](CompareFunction compare) {
    DepthStencilState d = depth_state(depth_format, false, compare);
    // The area mark takes the top bit, apart from the lowest bit used by the stencil roles.
    if (target) with_stencil(d, CompareFunction::always, 0x80);
    return d;
  };

  ScenePipelines set;
  for (const bool mesh : {false, true}) {
    for (const bool cuts : {false, true}) {
      Constants c;
      if (!cuts) c.emplace_back("CUTS", 0.0);
      c = joined({&c, &path_constants, &order_constant});
      RenderPipelineDescriptor d;
      d.layout = mesh ? layouts.meshes : layouts.scene;
      d.vertex = {module, mesh ? "vs_mesh" : "vs_scene", c, {resources::Corner::layout()}};
      d.primitive.unclipped_depth = true;
      // Equality must pass, because a layer drawn as opaque has already left its own depth there
      // and would fail a strict greater test against itself.
      d.depth_stencil = depth(in_order ? CompareFunction::always : CompareFunction::greater_equal);
      d.fragment = FragmentState{module, entry, c, targets};
      const RenderPipeline first = pipeline(device, "effects' area: marks", d);
      std::optional<RenderPipeline> opaque;
      // Opaque draws that are not meshes get a stricter pipeline, which marks only where the
      // stored depth is exactly theirs. Their depth must be in place before the marks are raised.
      if (target && !in_order && !mesh) {
        d.vertex.entry_point = "vs_scene";
        d.fragment->entry_point = "fs_area_mark_stencil";
        d.depth_stencil = depth(CompareFunction::equal);
        opaque = pipeline(device, "effects' area: marks", std::move(d));
      }
      for (const std::uint32_t shade : {0u, 3u, 2u, 1u, 4u, 5u, 6u}) {
        // One pipeline is filed under all seven shades, except that shade 0 takes the equal-depth
        // one where it was made. With a target and no order, 6 pipelines fill 28 keys. The keys
        // carry stencil 0 and no mark, whatever the command's own role.
        set.pipelines[Kind{shade, 0, cuts, mesh, false, false}] = shade == 0 && opaque ? *opaque : first;
      }
    }
  }
  return set;
}

}  // namespace gpu::renderer
