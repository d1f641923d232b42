#pragma once
// The pipeline builders: one shared maker of a single render pipeline (which
// only counts while its thread weighs a builder), and the builders that turn
// a variant key into a whole set: the scene set, the looks set and the
// effects' area marks set.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/keys.hpp"

namespace gpu::renderer {

using gpu_backend::PipelineLayout;
using gpu_backend::RenderPipeline;
using gpu_backend::RenderPipelineDescriptor;
using gpu_backend::ShaderModule;

using PipelineMap = std::unordered_map<Kind, RenderPipeline, KindHash>;

// A scene set: one pipeline per kind and the two skies; an area-marks set
// has no skies.
struct ScenePipelines {
  PipelineMap pipelines;
  std::optional<RenderPipeline> sky_unmarked;
  std::optional<RenderPipeline> sky_marked;
};

// A looks set.
using LooksPipelines = PipelineMap;

// The scene's four pipeline layouts, in this order.
struct SceneLayouts {
  PipelineLayout scene;         // "scene"
  PipelineLayout meshes;        // "scene's meshes"
  PipelineLayout marks;         // "marks laid"
  PipelineLayout marks_meshes;  // "marks laid under meshes"
};

// The check constants of a drawn check.
inline constexpr double SHAKE = 0.000125;
inline constexpr double NAMES = 1.0;

// Whether the programs are being dumped (QM_PROGRAMS begins with "dump:"),
// read once.
bool listing();
bool listing_of(const char* value);

// Tests see the pipelines the builders ask for instead of making them: while
// set, `pipeline` appends each descriptor here and gives a handle that holds
// no card pipeline.
struct Recorded {
  RenderPipeline handle;
  RenderPipelineDescriptor descriptor;
};
extern thread_local std::vector<Recorded>* RECORDING;

// Makes one render pipeline; while the thread counts (and the counted
// pipeline exists), counts it and gives the counted pipeline instead.
RenderPipeline pipeline(const gpu_backend::Device& device, std::string_view label,
                        RenderPipelineDescriptor descriptor);

// The GLSL text of a module joined from the program's shader files in order;
// a line "#include_<name>" in them takes the text of the file <name>.
std::string module_text(std::initializer_list<std::string_view> names);

// check: 0 none, 1 shaken, 2 names. marks: 0 unmarked forms, 1 marked, 2 both.
// in_order: the mesh values of an in-order set; none for an ordinary set.
ScenePipelines scene_pipelines(const gpu_backend::Device& device, const ShaderModule& module,
                               const SceneLayouts& layouts, gpu_backend::TextureFormat depth_format,
                               std::uint8_t check, bool hdr, Paths paths, std::uint8_t marks,
                               const std::optional<std::vector<bool>>& in_order);

LooksPipelines looks_pipelines(const gpu_backend::Device& device, const ShaderModule& vertex_module,
                               const ShaderModule& fragment_module, const PipelineLayout& layout,
                               const PipelineLayout& marks_layout, gpu_backend::TextureFormat depth_format,
                               std::uint8_t looks, bool hdr, Paths paths, Ways ways, std::uint8_t marks,
                               bool in_order);

// target: none for the effects' area's own marks picture, else drawn into
// the scene pass's targets, with the HDR planes when it holds true.
ScenePipelines area_mark_pipelines(const gpu_backend::Device& device, const ShaderModule& module,
                                   const SceneLayouts& layouts, gpu_backend::TextureFormat depth_format,
                                   Paths paths, std::optional<bool> target, bool in_order);

}  // namespace gpu::renderer
