#pragma once
// Pipeline variants during a frame: the look of the frame's place, the
// frame's scene paths and settings record, the record's asks before play,
// and taking a variant from a fitted cache (the general pipelines draw
// whatever is not ready; a key first met in play is a miss).

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/log.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/picture.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/renderer/fitted.hpp"
#include "engine/gpu/src/renderer/keys.hpp"

namespace gpu::renderer {

// The look a frame draws with: its numbers and switches, its looks byte and
// its ways.
struct FrameLook {
  engine::looks::Look look;
  std::uint8_t byte = 0;
  Ways ways{Ways::BY_VIEW};
  bool operator==(const FrameLook&) const = default;
};

// The look in force at the frame's place; none when no look of the settings
// turns anything on, or the place's look turns lighting, shadows and
// grounding all off.
std::optional<FrameLook> look_of(const engine::looks::Looks& looks, const engine::scene::Frame& frame);

// The look drawn, given the look wanted and the last drawn one; `made` says
// whether a looks byte's pipelines are made (asking for them otherwise).
struct LookDrawn {
  std::optional<FrameLook> look;
  bool changing = false;  // `repeats` keeps drawing
};
LookDrawn choose_look(const std::optional<FrameLook>& wanted, const std::optional<FrameLook>& last,
                      const std::function<bool(std::uint8_t)>& made);

// The frame's scene paths from the View's jitter numbers (jitter, from,
// dots), its Steady 3D numbers, the frame's fog and first light.
Paths scene_paths_of(const std::array<float, 12>& jitter, const std::array<float, 4>& steady,
                     const engine::scene::Frame& frame);

// The paths the frame's scene key carries: the four paths the room and HDR
// decide are set in the simple mode; with HDR drawn, the HDR planes' paths
// only where the frame takes them.
Paths scene_key_paths(std::uint8_t mode, Paths paths, bool hdr, bool over, bool lit);

// What a frame's settings record is made of.
struct RecordInputs {
  Paths paths;            // the frame's scene paths
  OutputPaths output;     // the frame's output paths (with HDR's)
  bool hdr = false;       // HDR drawn
  bool hdr_made = false;  // HDR's planes and parts made
  bool game_light = false;
  std::vector<std::pair<std::uint8_t, Ways>> looks;
  TextureFormat format = TextureFormat::bgra8unorm;
  bool area = false;  // the effects' area draws its own picture
  bool dots = false;  // the effects' dots
  bool stencil = false;
  bool jitter_2d = false;
};
Prepared frame_prepared(std::uint8_t mode, const RecordInputs& in);

// The clocks of the record's message: the steady clock for its time taken,
// the wall clock in seconds since 1970.
struct Clocks {
  std::function<std::chrono::steady_clock::time_point()> steady = [] { return std::chrono::steady_clock::now(); };
  std::function<double()> wall = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
};

// What asking a record does, the renderer's or a test's.
struct RecordAsks {
  std::function<std::uint64_t()> sets;                    // the caches' sets asked and made
  std::function<void(const Prepared&)> ask;               // its keys asked
  std::function<void(TextureFormat)> overlays;            // the overlay pipelines of a format
  std::function<void()> counted;                          // the counted pipeline, once
  std::function<std::vector<Prepared>(std::uint32_t, std::uint32_t)> in_force;  // another size's records
};

// The renderer's record keeping the asks read and write.
struct RecordState {
  std::optional<Prepared>& current;
  std::vector<Prepared>& prepared;
  std::vector<std::string>& texts;
  bool& waited;
  bool& new_settings;
  bool& asking;
};

// Asks the frame's record when it differs from the last one asked (the
// window's other sizes too, in the full mode); whether it did.
bool ask_record(std::uint8_t mode, const Prepared& record, RecordState state,
                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& other_sizes, const RecordAsks& asks,
                const Clocks& clocks);

// How the frame takes variants.
struct Taking {
  std::uint8_t mode = 2;
  bool in_play = false;
  bool take_ready = false;  // never wait for a making
  std::uint64_t* misses = nullptr;
  bool* pending = nullptr;  // the variants-pending flag
};

// Takes a key's variant: made or on its way, it is taken (waiting unless
// take-ready); else in play (a mode other than off) a miss, written and
// counted, and never asked; else asked. None: the general pipelines draw.
template <typename K, typename V, typename Ask>
const V* take_variant(Fitted<K, V>& cache, const K& key, Ask ask, const Taking& t) {
  if (!cache.asked(key)) {
    if (t.mode != 0 && t.in_play) {
      if (t.misses) ++*t.misses;
      engine::log::line("up-front", "MISS in play: {} was not made before play: the general pipelines draw it",
                        debug_form(key));
      return nullptr;
    }
    if (!ask()) return nullptr;
  }
  const V* made = cache.get(key, t.take_ready);
  if (cache.pending.contains(key) && t.pending) *t.pending = true;
  return made;
}

// ---- The frame's steps ----------------------------------------------------

struct Renderer;
struct ScenePipelines;

// The up-front mode the renderer's frames follow.
std::uint8_t frames_mode(const Renderer& renderer);

// Step 7's look: the look of the frame's place chosen, its pipelines asked,
// the last drawn look and the looks-changing flag kept (set choice 0 only;
// other sets have no look). `area`: the frame draws the effects' area.
std::optional<FrameLook> frame_look(Renderer& renderer, const engine::scene::Frame& frame, std::uint8_t set, bool hdr,
                                    bool area);

// What step 19 reads of the frame.
struct FrameKeys {
  std::uint8_t set = 0;
  bool shows_3d = false;
  bool hdr = false;         // HDR drawn (the scene's lit switch: the scene draws HDR's planes)
  bool game_light = false;  // HDR's look has the game's light past white
  bool over = false;        // HDR_OVER taken: the game light with the grey laid above 0
  bool lit_area = false;    // HDR_LIT taken: the lit area's strength above 0
  bool marks = false;       // the scene pass draws the marks
  bool may_show = false;    // the picture may be drawn by the shown pass
  bool area = false;        // the effects' area draws its own picture
  bool dots = false;        // the effects' dots
  bool jitter_2d = false;
  Paths paths;              // the frame's scene paths
  OutputPaths output;       // with HDR's
  TextureFormat format = TextureFormat::bgra8unorm;
  std::optional<FrameLook> look;
};

// The variants the frame draws with; none: the general ones.
struct Chosen {
  const gpu_backend::RenderPipeline* shown = nullptr;
  const gpu_backend::RenderPipeline* final_pipeline = nullptr;
  const gpu_backend::RenderPipeline* grade = nullptr;
  const ScenePipelines* scene = nullptr;
};

// Step 19: the settings record asked (and waited for before play), then
// the output, scene and looks keys taken.
Chosen choose_variants(Renderer& renderer, const FrameKeys& keys);

// The in-order keys' switches of a frame that draws lights in the console's order.
struct InOrderSwitches {
  bool lit = false;          // the scene's lit switch
  std::uint8_t looks = 0;    // the looks byte of the looks the scene pass draws
  bool unlit = false;        // the scene is drawn again without HDR's planes (the area's own picture)
  bool area = false;         // the effects' area is in use, in either mode
  std::optional<bool> area_marks;  // the area-marks switch, when its set is ready
};

// The in-order sets a frame draws with; `ready` when every key whose switch
// is on is ready (else its lights are drawn as any other).
struct InOrder {
  const ScenePipelines* order = nullptr;
  const ScenePipelines* scene = nullptr;
  const ScenePipelines* unlit = nullptr;
  const ScenePipelines* marks = nullptr;          // into the area's light layers' marks picture
  const ScenePipelines* stencil_marks = nullptr;  // the area marks raised in the scene's stencil
  bool ready = false;
};

// Takes the in-order keys, each whose switch is on, in order: `Order`, the
// lit `Scene`, the unlit `Scene`, `Marks` with none, `Marks` with the
// area-marks switch.
InOrder take_in_order(const InOrderSwitches& switches,
                      const std::function<const ScenePipelines*(const Ordered&)>& take);

// The shown variant of a key, taken as any variant; none: not ready.
const gpu_backend::RenderPipeline* fit_shown(Renderer& renderer, const Taking& taking, TextureFormat format, bool hdr,
                                             OutputPaths paths);
// An in-order set taken as any variant; none: not ready.
const ScenePipelines* take_ordered(Renderer& renderer, const Ordered& key);
// The area-mark set of the frame's scene paths (without HDR's adjustments),
// with its switch (present: the stencil form), taken as any variant.
const ScenePipelines* take_area_marks(Renderer& renderer, Paths paths, std::optional<bool> in_scene);

}  // namespace gpu::renderer
