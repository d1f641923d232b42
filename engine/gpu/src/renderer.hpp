#pragma once
// The renderer: everything the drawing of frames needs made before its first
// frame. `parts` makes what the caller may share before the renderer exists
// (the resource store and the sight); `with` makes the rest: the scene's and
// the output's modules, the layouts every later pipeline uses, the buffers
// the frame drawing rewrites, the general pipeline sets (on "general
// pipelines" threads while the rest is made), the fixed parts of the smaller
// passes and of the presenting.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/picture.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/area.hpp"
#include "engine/gpu/src/blur.hpp"
#include "engine/gpu/src/canvas.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/flames.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/item_view.hpp"
#include "engine/gpu/src/kept.hpp"
#include "engine/gpu/src/looks/parts.hpp"
#include "engine/gpu/src/overlay.hpp"
#include "engine/gpu/src/relit.hpp"
#include "engine/gpu/src/renderer/askers.hpp"
#include "engine/gpu/src/renderer/builders.hpp"
#include "engine/gpu/src/renderer/fitted.hpp"
#include "engine/gpu/src/renderer/frame.hpp"
#include "engine/gpu/src/renderer/general_looks.hpp"
#include "engine/gpu/src/renderer/grow.hpp"
#include "engine/gpu/src/renderer/keys.hpp"
#include "engine/gpu/src/renderer/mixes.hpp"
#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/up_front.hpp"
#include "engine/gpu/src/resources.hpp"
#include "engine/gpu/src/sight.hpp"
#include "engine/gpu/src/softened.hpp"
#include "engine/gpu/src/timing.hpp"

namespace gpu::renderer {

// The HDR profile look in force, and the value its caller works out beside it.
struct HdrOn {
  engine::hdr::ProfileLook profile;
  float beside = 0.0f;
  bool operator==(const HdrOn&) const = default;
};
// Held for the values the frame drawing works out from it.
struct HdrLook {};

// The HDR drawing's parts, made when HDR is first asked for.
struct HdrGpu {
  ScenePipelines general;
  gpu_backend::RenderPipeline grade;
  gpu::canvas::CanvasSet canvas;
  gpu_backend::RenderPipeline canvas_light;
  std::map<TextureFormat, gpu_backend::RenderPipeline> finals;
  gpu_backend::ShaderModule module;          // "hdr"
  gpu_backend::BindGroupLayout layout;       // "hdr"
  gpu_backend::PipelineLayout final_layout;  // "hdr final"
  gpu_backend::Buffer numbers;               // "hdr numbers"
};

using gpu::looks::LooksGpu;

using OutputKey = std::tuple<TextureFormat, bool, OutputPaths>;
using GradeKey = std::tuple<bool, OutputPaths>;
using SceneKey = std::tuple<Paths, bool, bool>;
using LooksKey = std::tuple<std::uint8_t, Ways, bool, Paths, bool>;
using AreaMarksKey = std::tuple<Paths, std::optional<bool>>;

struct Renderer {
  // Fields in the order they are let go.
  // Its end, shared with the makings it hands to other threads (the last
  // field asks it; so does the stop it was made under).
  Ending ending{};
  gpu::device::Gpu gpu;
  std::optional<ScenePipelines> general_hdr;
  gpu::resources::Resources resources;
  // The console's texture pages the game's draws name by number (the
  // flare's glow), pictures of the renderer's own.
  std::map<engine::draw2d::TexId, gpu::resources::GpuPicture> pages;
  std::optional<gpu::timing::Timer> timer;
  gpu_backend::BindGroupLayout scene_group;  // "scene"
  gpu_backend::BindGroupLayout marks_group;  // "marks"
  gpu_backend::BindGroupLayout final_group;  // "final"
  gpu_backend::BindGroupLayout under_group;  // "under"
  gpu_backend::PipelineLayout final_layout;
  gpu_backend::PipelineLayout grade_layout;
  gpu_backend::ShaderModule output_module;
  ScenePipelines general;
  gpu_backend::ShaderModule scene_module;
  SceneLayouts scene_layouts;
  std::optional<std::pair<ScenePipelines, ScenePipelines>> checks;
  gpu::canvas::CanvasSet canvas;
  gpu_backend::RenderPipeline canvas_marks;
  std::optional<gpu_backend::RenderPipeline> canvas_marks_stencil;
  std::map<TextureFormat, gpu_backend::RenderPipeline> finals;
  Fitted<OutputKey, gpu_backend::RenderPipeline> final_cache{.ending = ending};
  Fitted<GradeKey, gpu_backend::RenderPipeline> grade_cache{.ending = ending};
  Fitted<OutputKey, gpu_backend::RenderPipeline> shown_cache{.ending = ending};
  gpu_backend::RenderPipeline grade;
  gpu::item_view::ItemViews item_views;
  gpu_backend::Buffer view;
  Grow draws;
  Grow bones;
  Grow effects;
  Grow fog_ramp;
  Grow sheets;
  Grow shapes;
  Grow orders;
  std::optional<OrderPictures> order_pictures;
  gpu_backend::TextureView no_order;
  std::optional<gpu_backend::BindGroup> scene_bind_plain;
  Fitted<Ordered, ScenePipelines> ordered_cache{.ending = ending};
  std::optional<gpu_backend::BindGroup> scene_bind;
  std::optional<gpu_backend::BindGroup> order_bind;  // "lights' order": the scene's group without the order picture
  gpu_backend::Buffer area_view;
  std::optional<gpu_backend::BindGroup> area_bind;
  ScenePipelines area_marks;
  gpu::area::EffectsArea effects_area;
  std::optional<Targets> targets;
  gpu::relit::Relit relit;
  gpu::kept::Kept kept;
  gpu::softened::Softened softened;
  gpu::overlay::Overlays overlays;
  gpu::sight::Sight sight;
  std::optional<OnePixel> one_pixel;
  gpu::blur::Blur blur;
  Scratch scratch;
  Scratch asking;  // the asked views' own lists, kept between asks
  gpu::canvas::Painting painting;
  Belt belt;
  engine::scene::Frame coming;
  engine::scene::Frame drawn_frame;
  std::optional<engine::draw2d::Canvas> last_canvas;
  gpu_backend::Buffer black_level;
  gpu::flames::Flames flames;
  gpu_backend::Buffer picture;
  std::optional<HdrOn> hdr_on;
  std::optional<HdrLook> hdr_look;
  std::optional<HdrGpu> hdr_gpu;
  engine::channel::Awaited<HdrGpu> hdr_coming;
  std::optional<std::set<std::pair<std::uint8_t, bool>>> looks_asked;
  engine::looks::Looks looks;
  std::optional<LooksGpu> looks_gpu;
  GeneralLooks general_looks{.ending = ending};
  Fitted<SceneKey, ScenePipelines> scene_cache{.ending = ending};
  Fitted<LooksKey, LooksPipelines> looks_cache{.ending = ending};
  Fitted<AreaMarksKey, ScenePipelines> area_marks_cache{.ending = ending};
  UpFront up_front;

  // Plain values.
  TextureFormat depth_format = TextureFormat::depth32float;
  bool hdr_allowed = false;  // built with the HDR general set asked for
  bool changed = true;       // the next frame must be drawn
  bool makes_behind = false;  // variants are made behind rather than waited for
  // How long a drawing waits for the grounding's answers asked before it
  // (none: it draws with what has come, as the window does).
  std::optional<std::chrono::steady_clock::duration> grounds_waited;
  bool marking = false;       // keys asked now join the caches' marked sets
  engine::picture::Picture picture_settings;
  // What frame drawing keeps between drawings.
  FrameState frame_state;

  // The resource store (with its loader threads) and the sight.
  static std::pair<gpu::resources::Resources, gpu::sight::Sight> parts(const gpu_backend::Device& device,
                                                                       const gpu_backend::Queue& queue,
                                                                       std::filesystem::path data_folder);
  // The whole renderer; returns once every general set is taken. Its end
  // comes under `under` (by default a stop of its own): once that is asked,
  // the construction itself stops at its next pipeline, throwing
  // NoLongerWanted, and so do the renderer's makings later.
  static Renderer with(gpu::device::Gpu gpu, gpu::resources::Resources resources, gpu::sight::Sight sight, bool hdr,
                       const engine::stop::Stop& under = engine::stop::Stop());

  // What the mixes' sets read of this renderer.
  Facts facts() const;
  std::vector<Prepared> prepared_of(const Mix& mix, std::uint32_t width, std::uint32_t height,
                                    TextureFormat format) const;
  std::vector<std::uint64_t> sets_of(const Mix& mix, std::uint32_t width, std::uint32_t height,
                                     TextureFormat format) const;

  // The askers: each marks its key while `marking` is on, then launches the
  // key's builder unless it is made or on its way. False: a part the variant
  // needs is not made yet; nothing was launched, ask again later.
  bool ask_fit(Paths paths, bool hdr, bool marks, std::uint8_t looks, Ways ways);
  void ask_area_marks(Paths paths, std::optional<bool> target);
  bool ask_ordered(const Ordered& key);
  bool ask_grade(bool hdr, OutputPaths paths);
  bool ask_final(const TextureFormat& format, bool hdr, OutputPaths paths);
  bool ask_shown(const TextureFormat& format, bool hdr, OutputPaths paths);

  // Makes the looks parts these looks need and are missing, then the
  // general looks set of (looks, hdr) on a thread of its own.
  void make_looks(std::uint8_t looks, bool hdr);

  // The variant keys of a whole set under the run's up-front mode.
  SetKeys set_keys(const Prepared& prepared) const;
  // Asks every key of the list.
  void ask_keys(const SetKeys& keys);
  // Marks every variant made or on its way.
  void mark_asked();
  // Lets go of every variant not marked; the number let go.
  std::size_t drop_unmarked(bool with_hdr);
  // The GPU programs of the variants made, and of those made and on their way.
  std::pair<std::uint64_t, std::uint64_t> programs() const;

  // The up-front making. A sweep over the mixes (the first is the settings
  // in force), only in the full mode, passing over the sets `skip` names
  // (the caller's record of sets made in earlier runs); the number of new sets.
  std::size_t prepare_also(const std::vector<Mix>& mixes, std::uint32_t width, std::uint32_t height, bool keep,
                           const std::function<bool(const Prepared&)>& skip = {});
  // Takes what is made without waiting; the sets still on their way.
  std::size_t up_front_making();
  // Waits until every set asked is made.
  void wait_up_front();
  // Finishes sweeps and batches and starts the next batch.
  std::size_t also_making(std::size_t pending, bool wait);
  // Ends the making of further mixes behind play, once: records the reason
  // and lets go of the queued mixes further than one switch away.
  void end_further(NoFurther reason);
  // The variant sets made and on their way in every cache.
  std::uint64_t sets_count() const;

  // The frame's sight question drawn into one pixel and copied to a slot of
  // the sight; answered at once as not seen when it is not valid. The
  // number of meshes and pictures left out as not yet on the card.
  std::uint32_t ask(const engine::scene::Frame& frame);
  // Asks again while things were left out and the resources delivered more
  // of them while waiting (until the deadline); what the last wait gave.
  bool ask_with_records(const engine::scene::Frame& frame, std::chrono::steady_clock::time_point deadline);
  // Draws issued by the last ask.
  std::uint64_t asked_draws = 0;

  // Let go first: its makings still queued are dropped, those under way stop
  // at their next pipeline, and the fields above wait only for those.
  EndsFirst ends_first{ending};
};



// The picture settings a renderer starts drawing with.
engine::picture::Picture starting_picture();

// The general "final" pipeline for an output format, made once.
void make_final_pipeline(Renderer& renderer, TextureFormat format);

// The scene sets of the two drawn checks, made once: set choice 1 draws
// the scene shaken, 2 names each pixel's draw (a plain pass, so only the
// unmarked programs).
void make_check_sets(Renderer& renderer, Paths paths = Paths{Paths::GENERAL});

// Replaces the readout strip; a strip other than the one held (by number,
// value and size) marks the renderer changed.
void set_readout(Renderer& renderer, std::optional<gpu::overlay::Strip> strip);

}  // namespace gpu::renderer
