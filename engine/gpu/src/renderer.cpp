// Construction leaves most fields at their defaults; the designated
// initialiser names only what it makes, which is what this warning is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "engine/gpu/src/renderer.hpp"

#include <memory>
#include <thread>

#include "engine/gpu/src/pages.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::renderer {

using namespace gpu_backend;
using namespace states;

// `Renderer::with` stores this as `picture_settings`, so a new renderer draws with it until other
// settings are put in. The steady corners and textures are on while steady itself is off, and the
// ways for light and ground are chosen while lighting and grounding are off.
engine::picture::Picture starting_picture() {
  engine::picture::Picture p;
  p.resolution = engine::picture::Resolution::native();
  p.scale = engine::picture::Scale::Original;
  p.size = 0;
  p.jitter = {};
  p.jitter.on = false;
  p.original_dither = false;
  p.effects = engine::picture::Effects::Full;
  p.clear_maps = false;
  p.steady = engine::picture::Steady::Off;
  p.steady_corners = true;
  p.steady_textures = true;
  p.lighting = false;
  p.light_way = engine::looks::LightWay::Lamp;
  p.smooth = false;
  p.smooth_2d = false;
  p.grounding = false;
  p.ground_way = engine::looks::GroundWay::Original;
  return p;
}

std::pair<gpu::resources::Resources, gpu::sight::Sight> Renderer::parts(const Device& device, const Queue& queue,
                                                                        std::filesystem::path data_folder) {
  return {gpu::resources::Resources::make(device, queue, std::move(data_folder)), gpu::sight::Sight::make(device)};
}

namespace {

// One general set made on a "general pipelines" thread with its own copies
// of what it needs, under the renderer's end; taken by joining it.
struct GeneralThread {
  std::optional<std::thread> thread;
  // On the heap and shared with the thread, which writes through its own pointer; the
  // GeneralThread can then be moved while the thread is still running.
  std::shared_ptr<std::optional<ScenePipelines>> made = std::make_shared<std::optional<ScenePipelines>>();

  template <typename Build>
  static GeneralThread start(Build build, const Ending& ending) {
    GeneralThread g;
    std::function<ScenePipelines()> making = until_ended<ScenePipelines>(std::move(build), ending);
    // The thread owns its build and a share of the result slot and refers to nothing on the
    // caller's stack. An exception leaving a thread function would terminate the program, so a
    // failure shows only as an empty slot.
    auto started = start_thread("general pipelines", [making = std::move(making), out = g.made]() mutable {
      try {
        *out = making();
      } catch (...) {
        // A thread that ends abnormally, or stopped by the end, yields no set.
      }
    });
    if (started) g.thread = std::move(*started);
    return g;
  }

  GeneralThread() = default;
  GeneralThread(GeneralThread&&) noexcept = default;
  // Assigning over a thread that is still joinable would terminate the program. `with` assigns
  // only to `hdr_thread`, while it is still default-made and empty.
  GeneralThread& operator=(GeneralThread&&) noexcept = default;
  // A construction stopped midway still waits for its threads: they use the card.
  ~GeneralThread() {
    // A moved-from optional still holds a thread object, one that is no longer joinable and whose
    // join would throw, so both tests are needed.
    if (thread && thread->joinable()) thread->join();
  }

  // The set, or none when the thread did not start or made none.
  std::optional<ScenePipelines> take() {
    if (!thread) return std::nullopt;
    // The join comes before the read of `made`: it orders the thread's write before this read, so
    // the slot needs no lock.
    thread->join();
    // Clearing it keeps the destructor from joining again and makes a second `take` return none.
    thread.reset();
    return std::move(*made);
  }
};

}  // namespace

// Layouts and modules come first, since the general sets need them; then the threads, then what
// can be made beside them, then the joins, and last the assembly by moves. An exception after the
// threads start unwinds through the GeneralThread destructors, which wait for them.
Renderer Renderer::with(gpu::device::Gpu gpu, gpu::resources::Resources resources, gpu::sight::Sight sight,
                        bool hdr, const engine::stop::Stop& under) {
  // The construction is the renderer's first making: asked to end, it stops
  // at its next pipeline here and on the general threads.
  const Ending ending = Ending::under(under);
  const MakingFor making(ending);
  stop_if_ended();
  const Device& device = gpu.device;
  // 1. The depth format.
  const TextureFormat depth_format =
      gpu.depth32_stencil8 ? TextureFormat::depth32float_stencil8 : TextureFormat::depth32float;

  // 2. Bind group layouts.
  const BindGroupLayout scene_group = scene_group_layout(device);
  const BindGroupLayout marks_group = device.create_bind_group_layout({"marks", {texture(7)}});
  const BindGroupLayout final_group = device.create_bind_group_layout({"final", {texture(1), uniform(2), uniform(3)}});
  const BindGroupLayout under_group = device.create_bind_group_layout({"under", {texture(0), uniform(1)}});

  // 3. Modules.
  const ShaderModule scene_module = device.create_shader_module({"scene", module_text({"scene", "facing"})});
  const ShaderModule output_module = device.create_shader_module({"output", module_text({"output"})});

  // 4. Pipeline layouts.
  const BindGroupLayout& picture = resources.picture_layout;
  // `picture` and `faces` are references into `resources`, good only until it is moved into the
  // renderer at the assembly. What reads them, such as the item views, runs before that.
  const BindGroupLayout& faces = resources.faces_layout;
  // Groups are numbered by their place in the list: scene 0, picture or marks 1, faces 2. The two
  // mark layouts put the marks group where the others have the picture. SceneLayouts is filled by
  // position, so the order of these four matters.
  const SceneLayouts layouts{
      device.create_pipeline_layout({"scene", {scene_group, picture}}),
      device.create_pipeline_layout({"scene's meshes", {scene_group, picture, faces}}),
      device.create_pipeline_layout({"marks laid", {scene_group, marks_group}}),
      device.create_pipeline_layout({"marks laid under meshes", {scene_group, marks_group, faces}}),
  };
  const PipelineLayout final_layout = device.create_pipeline_layout({"final", {final_group}});
  const PipelineLayout canvas_layout = device.create_pipeline_layout({"canvas", {picture, under_group}});

  // 5. The general sets start beside the rest of construction.
  const auto plain_scene = [device, scene_module, layouts, depth_format] {
    // The captures are copies so this can run on another thread. `start` copies the lambda in
    // turn, which leaves this one usable as the fallback in step 12. The 0 chooses the ordinary
    // set, where the check sets use 1 and 2.
    return scene_pipelines(device, scene_module, layouts, depth_format, 0, false, Paths{Paths::GENERAL}, 2,
                           std::nullopt);
  };
  const auto hdr_scene = [device, scene_module, layouts, depth_format] {
    return scene_pipelines(device, scene_module, layouts, depth_format, 0, true, Paths{Paths::GENERAL}, 2,
                           std::nullopt);
  };
  const auto marks = [device, scene_module, layouts, depth_format] {
    return area_mark_pipelines(device, scene_module, layouts, depth_format, Paths{Paths::GENERAL}, std::nullopt,
                               false);
  };
  GeneralThread scene_thread = GeneralThread::start(plain_scene, ending);
  GeneralThread marks_thread = GeneralThread::start(marks, ending);
  GeneralThread hdr_thread;
  // Without `hdr` the holder stays empty, and its `take` gives none.
  if (hdr) hdr_thread = GeneralThread::start(hdr_scene, ending);

  // 6. The effects' area.
  gpu::area::EffectsArea effects_area = gpu::area::EffectsArea::make(device, depth_format);
  // 7. The grade's layout.
  const PipelineLayout grade_layout =
      device.create_pipeline_layout({"grade", {final_group, effects_area.grade_layout}});
  // 8. The plain canvas set, then the 2D lights' marks.
  gpu::canvas::CanvasSet canvas = gpu::canvas::canvas_pipelines(device, output_module, canvas_layout, false);
  auto [canvas_marks, canvas_marks_stencil] =
      gpu::canvas::light_marks(device, output_module, canvas_layout, depth_format);
  // 9. The passes' parts, the overlays, the blur, the general grade.
  gpu::item_view::ItemViews item_views = gpu::item_view::ItemViews::make(device, picture, faces);
  gpu::relit::Relit relit = gpu::relit::Relit::make(device);
  gpu::kept::Kept kept = gpu::kept::Kept::make(device);
  gpu::softened::Softened softened = gpu::softened::Softened::make(device);
  gpu::overlay::Overlays overlays = gpu::overlay::Overlays::make_parts(device);
  gpu::blur::Blur blur = gpu::blur::Blur::make(gpu, depth_format);
  const RenderPipeline grade =
      whole(device, "grade", grade_layout, output_module, "vs_whole", "fs_grade", {written(TextureFormat::rgba16float)});

  // 10. Buffers.
  constexpr std::uint32_t STORAGE = BufferUsage::STORAGE | BufferUsage::COPY_DST;
  constexpr std::uint32_t VERTEX = BufferUsage::VERTEX | BufferUsage::COPY_DST;
  // 11. The order picture's stand-in.
  const Texture no_order = device.create_texture(
      {"no order", {1, 1, 1}, 1, 1, TextureDimension::d2, TextureFormat::r32float, TextureUsage::TEXTURE_BINDING});

  // 12. The general sets, in order; a set its thread did not make is made here.
  std::optional<ScenePipelines> general = scene_thread.take();
  // If the thread made nothing because the end was asked, this build meets the same end at its
  // next pipeline and throws out of the construction.
  if (!general) general = plain_scene();
  std::optional<ScenePipelines> area_marks = marks_thread.take();
  if (!area_marks) area_marks = marks();
  // The HDR set is an optional field, so it may stay empty, unlike the two sets above, which are
  // dereferenced at the assembly.
  std::optional<ScenePipelines> general_hdr = hdr_thread.take();

  // The texture pages the renderer keeps itself.
  std::map<engine::draw2d::TexId, gpu::resources::GpuPicture> pages =
      gpu::pages::made(device, gpu.queue, resources.picture_layout);

  // 13. Assembly.
  return Renderer{
      .ending = ending,
      .gpu = gpu,
      .general_hdr = std::move(general_hdr),
      .resources = std::move(resources),
      .pages = std::move(pages),
      .scene_group = scene_group,
      .marks_group = marks_group,
      .final_group = final_group,
      .under_group = under_group,
      .final_layout = final_layout,
      .grade_layout = grade_layout,
      .output_module = output_module,
      .general = std::move(*general),
      .scene_module = scene_module,
      .scene_layouts = layouts,
      .canvas = std::move(canvas),
      .canvas_marks = std::move(canvas_marks),
      .canvas_marks_stencil = std::move(canvas_marks_stencil),
      .grade = grade,
      .item_views = std::move(item_views),
      .view = view_buffer(device, "view"),
      .draws = Grow::make(device, "draws", STORAGE),
      .bones = Grow::make(device, "bones", STORAGE),
      .effects = Grow::make(device, "effects", VERTEX),
      .fog_ramp = Grow::make(device, "fog ramp", STORAGE),
      .sheets = Grow::make(device, "sheets", STORAGE),
      .shapes = Grow::make(device, "canvas", VERTEX),
      .orders = Grow::make(device, "places in the order", STORAGE),
      .no_order = no_order.create_view(),
      .area_view = view_buffer(device, "view: the effects' area"),
      .area_marks = std::move(*area_marks),
      .effects_area = std::move(effects_area),
      .relit = std::move(relit),
      .kept = std::move(kept),
      .softened = std::move(softened),
      .overlays = std::move(overlays),
      .sight = std::move(sight),
      .blur = std::move(blur),
      .black_level = uniform_buffer(device, "black level", 32),
      .picture = uniform_buffer(device, "picture", 144),
      .depth_format = depth_format,
      .hdr_allowed = hdr,
      .changed = true,
      .makes_behind = false,
      .marking = false,
      .picture_settings = starting_picture(),
  };
}

Facts Renderer::facts() const { return {hdr_allowed, std::nullopt, depth_format}; }

std::vector<Prepared> Renderer::prepared_of(const Mix& mix, std::uint32_t width, std::uint32_t height,
                                            TextureFormat format) const {
  // The qualified name is needed: inside the class the plain name finds this member, not the free
  // function that takes the facts.
  return renderer::prepared_of(mix, facts(), width, height, format);
}

std::vector<std::uint64_t> Renderer::sets_of(const Mix& mix, std::uint32_t width, std::uint32_t height,
                                             TextureFormat format) const {
  return renderer::sets_of(mix, facts(), width, height, format);
}

// `finals` is keyed by format, so the first call for a format makes the pipeline and later calls
// return at once.
void make_final_pipeline(Renderer& renderer, TextureFormat format) {
  if (renderer.finals.contains(format)) return;
  // The right side is evaluated before `finals[format]` adds its entry, so a making that throws
  // leaves no empty pipeline behind for `contains` to find.
  renderer.finals[format] = whole(renderer.gpu.device, "final", renderer.final_layout, renderer.output_module,
                                  "vs_whole", "fs_final", {written(format)}, std::nullopt, output_constants(format));
}

// Once the pair exists `paths` is ignored: a later call with other paths keeps the sets first
// made.
void make_check_sets(Renderer& r, Paths paths) {
  if (r.checks) return;
  const auto set = [&](std::uint8_t check, std::uint8_t marks) {
    return scene_pipelines(r.gpu.device, r.scene_module, r.scene_layouts, r.depth_format, check, false, paths, marks,
                           std::nullopt);
  };
  // Both sets are complete before the pair is stored, so a making that throws leaves `checks`
  // empty and the next call tries again.
  r.checks.emplace(set(1, 2), set(2, 0));
}

void set_readout(Renderer& renderer, std::optional<gpu::overlay::Strip> strip) {
  const auto& old = renderer.overlays.readout;
  // Equal only when both strips are present and all six fields agree, the position included: a
  // strip moved from left 10 to left 12 marks the renderer changed.
  const bool same = old && strip && old->number == strip->number && old->value == strip->value &&
                    old->width == strip->width && old->height == strip->height &&
                    old->left == strip->left && old->top == strip->top;
  if (!same) renderer.changed = true;
  renderer.overlays.readout = std::move(strip);
}

}  // namespace gpu::renderer
