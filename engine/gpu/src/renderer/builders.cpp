/*
 * Turns variant keys into pipelines: one whole-picture pipeline each for the grade, final and
 * shown outputs, and whole sets for drawing in the console's order. The askers wrap these
 * functions in tasks, so they work only from the handles and keys passed in and keep no state. A
 * key's path bits become shader constants, cut down to the bits the program reads, while an
 * ordered key's alternative decides which kind of set is built.
 */
#include "engine/gpu/src/renderer/builders.hpp"

#include "engine/gpu/src/renderer/states.hpp"
#include "engine/gpu/src/resources/meshes.hpp"

namespace gpu::renderer {

using namespace gpu_backend;
using namespace states;

bool linear_target(TextureFormat format) {
  return is_srgb(format) || format == TextureFormat::rgba16float || format == TextureFormat::rgba32float;
}

namespace {

// IN_LIGHT is given only to switch it off; for a linear target the shader's own default stands. An
// rgba8unorm output gets IN_LIGHT 0, an rgba16float one gets no such constant.
Constants output_paths(OutputPaths paths, std::uint16_t mask, bool linear) {
  Constants c = paths.constants_of(mask);
  if (!linear) c.emplace_back("IN_LIGHT", 0.0);
  return c;
}

}  // namespace

RenderPipeline grade_pipeline(const Device& device, const ShaderModule& module, const PipelineLayout& layout,
                              OutputPaths paths, bool hdr) {
  std::vector<ColorTargetState> targets{written(TextureFormat::rgba16float)};
  // A pipeline's colour targets must match the attachments of its pass, so the second one is
  // declared even though nothing is written to it.
  if (hdr) targets.push_back(not_written(TextureFormat::rgba8unorm));
  return whole(device, "grade", layout, module, "vs_whole", "fs_grade", std::move(targets), std::nullopt,
               paths.constants_of(OutputPaths::GRADE));
}

RenderPipeline final_pipeline(const Device& device, const ShaderModule& module, const PipelineLayout& layout,
                              TextureFormat format, OutputPaths paths, bool hdr, const std::string& entry,
                              bool linear) {
  return whole(device, "final", layout, module, "vs_whole", entry, {written(format)}, std::nullopt,
               output_paths(paths, hdr ? OutputPaths::FINAL_HDR : OutputPaths::FINAL, linear));
}

RenderPipeline shown_pipeline(const Device& device, const ShaderModule& module, const PipelineLayout& layout,
                              TextureFormat format, OutputPaths paths, bool hdr, const std::string& entry,
                              bool linear) {
  return whole(device, "shown", layout, module, "vs_whole", entry,
               {written(format), written(TextureFormat::rgba16float)}, std::nullopt,
               output_paths(paths, hdr ? OutputPaths::SHOWN_HDR : OutputPaths::SHOWN, linear));
}

namespace {

// The five pipelines of the order picture: a face's place in the drawing
// order, its depth growing with that place so the face drawn last stays.
PipelineMap order_set(const Device& device, const ShaderModule& module, const SceneLayouts& layouts) {
  // Two mesh forms times two cuts forms make four pipelines, and the clear is the fifth. Its last
  // two Kind flags keep it from taking the key of the plain form without cuts.
  PipelineMap out;
  const auto depth = [](bool write, CompareFunction compare) {
    return depth_state(TextureFormat::depth32float, write, compare);
  };
  for (bool mesh : {false, true}) {
    for (bool cuts : {false, true}) {
      Constants constants{{"IN_ORDER", 1.0}};
      if (!cuts) constants.emplace_back("CUTS", 0.0);
      RenderPipelineDescriptor d;
      d.layout = mesh ? layouts.meshes : layouts.scene;
      // The constants are copied here and moved into the fragment state below; in the other order
      // the vertex stage would get an emptied list.
      d.vertex = {module, mesh ? "vs_mesh" : "vs_scene", constants, {resources::Corner::layout()}};
      d.primitive.unclipped_depth = true;
      // Strictly greater: a face at an equal or lower place than the stored one is rejected, so
      // the depth must start below every place in use.
      d.depth_stencil = depth(true, CompareFunction::greater);
      d.fragment = FragmentState{module, "fs_order", std::move(constants), {written(TextureFormat::r32float)}};
      out.emplace(Kind{0, 0, cuts, mesh, false, false}, pipeline(device, "lights' order", std::move(d)));
    }
  }
  const PipelineLayout clear = device.create_pipeline_layout({"lights' order: clear", {}});
  // Passes whatever depth is stored and leaves it untouched; the depth state is there because the
  // pipeline must match the pass's depth format.
  out.emplace(Kind{0, 0, false, false, true, true},
              whole(device, "lights' order: clear", clear, module, "vs_whole", "fs_order_clear",
                    {written(TextureFormat::r32float)}, depth(false, CompareFunction::always)));
  return out;
}

}  // namespace

// Builds with the general paths, so one set serves frames of differing paths. A scene key with a
// looks byte but no `looks` falls back to the plain meshes.
ScenePipelines ordered_pipelines(const Device& device, const ShaderModule& scene_module, const SceneLayouts& layouts,
                                 TextureFormat depth_format, const Ordered& key, const OrderedLooks* looks) {
  const Paths general{Paths::GENERAL};
  ScenePipelines out;
  if (std::holds_alternative<Order>(key)) {
    out.pipelines = order_set(device, scene_module, layouts);
  } else if (const auto* scene = std::get_if<OrderedScene>(&key)) {
    if (scene->looks == 0 || !looks) {
      out.pipelines = scene_pipelines(device, scene_module, layouts, depth_format, 0, scene->lit, general, 2,
                                      std::vector<bool>{false, true})
                          .pipelines;
    } else {
      // The looks draw the meshes; the plain in-order pipelines the rest.
      out.pipelines = looks_pipelines(device, looks->module, looks->module, looks->layout, looks->marks_layout,
                                      depth_format, scene->looks, scene->lit, general, Ways{Ways::BY_VIEW}, 2, true);
      // The temporary set lives as long as the loop, so its pipelines can be moved out. Where both
      // sets hold the same Kind, the plain pipeline replaces the looks one.
      for (auto& [kind, p] : scene_pipelines(device, scene_module, layouts, depth_format, 0, scene->lit, general, 2,
                                             std::vector<bool>{false})
                                 .pipelines)
        out.pipelines.insert_or_assign(kind, std::move(p));
    }
  } else {
    // `std::get` throws for anything but OrderedMarks, so a new alternative of the key needs its
    // own branch above. The last argument, false in `ask_area_marks`, asks for the in-order form.
    out.pipelines = area_mark_pipelines(device, scene_module, layouts, depth_format, general,
                                        std::get<OrderedMarks>(key).target, true)
                        .pipelines;
  }
  return out;
}

}  // namespace gpu::renderer
