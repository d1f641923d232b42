#pragma once
// The drawing of frames: the frame's targets, what the renderer keeps from
// one drawing to the next, and the entries its owners call once a refresh
// (whether the last picture may be shown again, the drawing of the coming
// frame, the headless drawing, the 2D textures' changes).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/black_level.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/output.hpp"
#include "engine/gpu/src/renderer/records.hpp"
#include "engine/gpu/src/renderer/variants.hpp"

namespace gpu::resources { struct GpuPicture; }

namespace gpu::renderer {

// The frame's targets at the scene size, kept until that size changes.
struct Targets {
  std::uint32_t width = 0, height = 0;
  std::optional<gpu_backend::BindGroup> scene_stencil;  // "effects' area: the scene's stencil"
  gpu_backend::TextureView scene_view, depth_view, marks_view;
  gpu_backend::BindGroup marks;
  gpu_backend::TextureView graded_view;
  gpu_backend::BindGroup grade, final, under;
  gpu_backend::Texture scene, graded, under_texture;
};

// The lights' order picture and its depth.
struct OrderPictures {
  std::uint32_t width = 0, height = 0;
  gpu_backend::Texture order;  // "lights' order"
  gpu_backend::Texture depth;  // "lights' order: depth"
  gpu_backend::TextureView order_view, depth_view;
};

// The asked view's targets: one pixel of colour, depth and marks, made the
// first time a view is asked and kept.
struct OnePixel {
  gpu_backend::Texture asked;  // "asked", copied to the sight's slot
  gpu_backend::TextureView asked_view, depth_view, marks_view;
  gpu_backend::BindGroup marks;  // "marks" over "asked marks"
};

// The drawing target of one frame, owned by the caller.
struct DrawingTarget {
  gpu_backend::TextureView view;
  gpu_backend::TextureFormat format = gpu_backend::TextureFormat::rgba8unorm;
  std::uint32_t width = 0, height = 0;
};

// What a drawing drew into (for `repeats`).
struct LastDrawing {
  std::uint64_t changes = 0;
  std::uint32_t width = 0, height = 0;
  gpu_backend::TextureFormat format = gpu_backend::TextureFormat::undefined;
};

// The frame's counts, read by the renderer's owners.
struct Counts {
  std::uint64_t draws = 0;
  std::uint64_t passes = 0;
  std::uint64_t corners = 0;  // 2D corners painted
  std::uint64_t runs = 0;     // 2D runs
  std::uint64_t copies = 0;   // copies to 'under'
  std::uint64_t left_out = 0;  // things whose mesh or picture is not on the card yet
  bool fitted_scene = false;    // the scene pass drew with a fitted set
};

// The window's note laid over the finished picture.
struct NoteIn {
  std::vector<std::uint8_t> pixels;  // four bytes a pixel, rows of 4 × width
  std::uint32_t width = 0, height = 0;
  std::array<float, 4> rect{};  // left, top, width, height in output pixels
  bool operator==(const NoteIn&) const = default;
};

// HDR's planes at the scene size and their group.
struct HdrPlanes {
  std::uint32_t width = 0, height = 0;
  gpu_backend::TextureView over, layer, lit, left;
  gpu_backend::BindGroup group;  // "hdr"
};

// Everything frame drawing keeps in the renderer between drawings.
struct FrameState {
  std::optional<LastDrawing> last;
  bool variants_pending = false;
  bool looks_changing = false;
  std::optional<FrameLook> last_look;  // the look the last ordinary frame drew with
  std::optional<std::pair<bool, std::uint64_t>> grounding;  // ran, meshes known then
  // Set by the grounding steps with the mark: rooms asked from the disk whose
  // grounds have not all arrived, or arrived and still wait to be laid.
  bool rooms_out = false;
  std::uint64_t eased_step = 0;
  float ease = 0;
  bool scene_was_empty = false;
  engine::black_level::BlackLevel black_level;
  BlackLevelKept black_kept;
  std::optional<std::array<float, 4>> fixed_rect;  // the previews' picture rectangle
  bool fixed_on = false;
  std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t>> picture_widths;
  // The window's sizes (the screen's whole, then the window's own) whose
  // settings in force the full up-front mode makes too.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> other_sizes;
  std::optional<NoteIn> note;  // handed by the window
  std::optional<NoteIn> note_made;
  std::optional<std::uint64_t> readout_uploaded;
  // The display's room above white and the lift's exponent, as the drawing
  // caller knows them (1: none).
  float room = 1.0f;
  float lift_power = 1.0f;
  std::optional<std::pair<std::string, engine::hdr::Look>> hdr_look;  // by map name
  std::optional<HdrPlanes> planes;
  Counts counts;
  // The pass whose beginning starts the scene's timed span this frame: a
  // looks pre-pass ("beam", "shadow") or "scene"; empty when not timed.
  std::string_view span_from;
  std::vector<std::string> passes;  // the labels of the last frame's passes and copies, in order
  bool logging = false;             // keep `passes`
};

struct Renderer;

// The frame's geometry (before any target is touched).
Geometry geometry_of(const Renderer& renderer, const engine::draw2d::Canvas& canvas, std::uint32_t width,
                     std::uint32_t height, std::uint8_t set);

// Whether the frame shows a 3D view: its camera gives a view and both its
// screen and the picture have a size.
bool shows_3d(const engine::scene::Frame& frame, const Geometry& g);
// The frame's wait before play: with the making ahead on, a frame showing 3D
// waits for every variant asked (`wait_up_front`) while the last settings
// asked were not waited for and the window does not hold play itself; the
// first such frame of the ordinary set writes the line of play's start.
void before_play(Renderer& renderer, const engine::scene::Frame& frame, const Geometry& g, std::uint8_t set);
// Draws one frame into the target and submits it.
// Steady 3D's numbers of the scene's View: half the game's screen in its
// pixels, the still things' and the characters' jobs; all 0 (not acting)
// unless the 3D is drawn at the console's own pixels.
std::array<float, 4> steady_numbers(const engine::picture::Picture& picture, const Geometry& geometry,
                                    const engine::scene::Camera& camera);

void draw_as(Renderer& renderer, const engine::scene::Frame& frame, const engine::draw2d::Canvas& canvas,
             const DrawingTarget& target, std::uint8_t set, bool receive);
// The scene's buffers of a gathered frame (fog ramp, sheets, records, bones,
// orders, item corners) written through the belt, and the 'scene' group made
// again when one of them was made anew or there is none yet.
// The pass log of the frame (tests read it).
void logged(Renderer& renderer, const char* label);

void upload_scene(Renderer& renderer, Scratch& scratch, const engine::scene::Frame& frame,
                  gpu_backend::CommandEncoder& encoder);
// A 2D draw's picture: the game's texture table's, or a texture page of the
// renderer's own (none: not on the card).
const gpu::resources::GpuPicture* canvas_picture(const Renderer& renderer, engine::draw2d::TexId id);
// The group of a 2D draw's picture by its source (none: not on the card).
const gpu_backend::BindGroup* canvas_group(const Renderer& renderer, std::uint32_t source, engine::draw2d::TexId tex);
// Draws the coming frame (set 0, receiving), then keeps it as the drawn frame.
void draw_coming(Renderer& renderer, const engine::draw2d::Canvas& canvas, const DrawingTarget& target);
// Whether the refresh may show the last picture again; blends the coming frame.
bool repeats(Renderer& renderer, const engine::scene::Frames& frames, const engine::draw2d::Canvas& canvas,
             std::uint32_t width, std::uint32_t height, gpu_backend::TextureFormat format, float fraction);
// Blends and draws with a chosen set; the next `repeats` draws.
void draw_frames_checked(Renderer& renderer, const engine::scene::Frames& frames, const engine::draw2d::Canvas& canvas,
                         const DrawingTarget& target, std::uint8_t set, float fraction);
// Brings the 2D textures' changes to the card.
void sync_textures(Renderer& renderer, engine::draw2d::Textures& textures);
// Whether the making of further mixes behind the title may go on.
bool further_behind(Renderer& renderer);

// A frame that looks the same whatever its step number (a 2D screen).
bool same_at_any_step(const engine::scene::Frame& frame);
// HDR's numbers (48 bytes): a, lift, flags.
struct HdrNumbers {
  std::array<float, 4> a{1, 0.3f, 0, 0};
  std::array<float, 4> lift{};
  std::array<std::uint32_t, 4> flags{};
};
inline constexpr std::uint32_t GAME_LIGHT = 1, QUAD = 2, LIFTED = 4;
HdrNumbers hdr_numbers(const engine::hdr::Look& look, const engine::scene::Frame& frame,
                       engine::draw2d::ScreenKind kind, float room, float power);

// The shadows' ease moved on to the frame's step: (step, ease).
std::pair<std::uint64_t, float> shadow_ease(std::uint64_t last_step, const engine::scene::Frame& frame, float ease);

}  // namespace gpu::renderer
