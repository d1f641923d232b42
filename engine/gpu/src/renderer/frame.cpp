/*
 * Draws a game frame and its 2D canvas onto a target, and tells when the picture already shown can
 * stand instead. repeats blends the frame to come into the renderer and compares it with the one
 * drawn last; draw_coming draws the blend left there, while draw_frames_checked blends its own,
 * and both go through draw_as. That routine records the frame in one encoder: sizes and targets,
 * uploads, the scene, the grade with the 2D over it, then the final picture. Its steps hand
 * results on through the renderer's targets, scratch and frame_state, so order matters: records
 * are uploaded before the passes that read them, and last frame's pictures are read before the
 * scene pass draws over them.
 */
#include "engine/gpu/src/renderer/frame.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/lighting.hpp"
#include "engine/gpu/src/picture.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/area_passes.hpp"
#include "engine/gpu/src/renderer/gather.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"
#include "engine/gpu/src/renderer/looks_frame.hpp"
#include "engine/gpu/src/renderer/order.hpp"
#include "engine/gpu/src/renderer/passes.hpp"
#include "engine/gpu/src/renderer/states.hpp"
#include "engine/gpu/src/resources/pictures.hpp"

namespace gpu::renderer {

using namespace gpu_backend;

// ---- Entries of the owners --------------------------------------------------

bool same_at_any_step(const engine::scene::Frame& frame) {
  // Both sizes must be above zero for a 3D view. Such a view, or one of the listed effects, may
  // look different at another step, so a frame counts as the same at any step only with none of
  // them. repeats relies on this to ignore a changed step number.
  const bool view = frame.camera.screen_width > 0 && frame.camera.screen_height > 0;
  return !(view || frame.has_item_view || frame.feedback || frame.relit || frame.blur || frame.kept || frame.softened);
}

// Gives the step to remember and the shadow's new ease, which gains an eighth for each step passed
// and stops at 1. From ease 0.25 at step 100, a frame at step 102 gives 0.25 + 2/8 = 0.5. Only the
// first light counts, and only when it is of kind 0 and has shadows; otherwise the ease falls to
// 0, so a shadow that comes back eases in from the start.
std::pair<std::uint64_t, float> shadow_ease(std::uint64_t last_step, const engine::scene::Frame& frame, float ease) {
  const bool casting = !frame.lights.empty() && frame.lights[0].kind == 0 && frame.lights[0].shadows;
  if (!casting) return {frame.step, 0.0f};
  // A step number that went back counts as no steps passed. The numbers are unsigned, so a plain
  // subtraction would wrap to a huge count and finish the ease at once.
  const std::uint64_t passed = frame.step < last_step ? 0 : frame.step - last_step;
  return {frame.step, std::min(ease + static_cast<float>(passed) / 8.0f, 1.0f)};
}

// Draws the blend held in r.coming, which repeats fills, so the frames are not blended a second
// time. The frame is moved out first and becomes drawn_frame afterwards, the one that the next
// repeats compares with.
void draw_coming(Renderer& r, const engine::draw2d::Canvas& canvas, const DrawingTarget& target) {
  engine::scene::Frame frame = std::move(r.coming);
  r.coming = engine::scene::Frame{};
  draw_as(r, frame, canvas, target, 0, true);
  // The frame drawn before last lends its memory to the next blend.
  r.coming = std::move(r.drawn_frame);
  r.drawn_frame = std::move(frame);
  // The canvas is copied only when it differs from the one kept, which spares the copy while the
  // 2D stands still.
  if (!r.last_canvas) {
    r.last_canvas = canvas;
  } else if (!(*r.last_canvas == canvas)) {
    *r.last_canvas = canvas;
  }
  // Notes what this picture was made from. The arrivals are read after draw_as, which itself takes
  // in what has arrived, so things received during this draw do not make the next repeats ask for
  // another.
  r.frame_state.last = LastDrawing{r.resources.arrivals, target.width, target.height, target.format};
  r.changed = false;
}

// True when drawing now would give the picture already on the target. Even when it answers false
// it leaves the blended frame in r.coming for draw_coming, so the two belong together, in that
// order.
bool repeats(Renderer& r, const engine::scene::Frames& frames, const engine::draw2d::Canvas& canvas,
             std::uint32_t width, std::uint32_t height, TextureFormat format, float fraction) {
  // Finished uploads are taken in before the comparison, so that a picture or mesh that has just
  // come raises the arrivals count and brings a new drawing.
  r.gpu.device.poll(Maintain::poll);
  r.resources.receive();
  frames.blend_into(r.coming, fraction);
  FrameState& s = r.frame_state;
  // Errs on the side of drawing.
  // The grounding still settling: meshes came since it ran, or rooms are out.
  if (s.grounding && s.grounding->first &&
      (s.grounding->second != r.resources.meshes.size() || (r.looks_gpu && s.rooms_out)))
    return false;
  // Something known to be unsettled: a change noted since the last drawing, looks still changing,
  // or variants still on their way, which could draw the same frame differently once they are
  // ready.
  if (r.changed || s.looks_changing || s.variants_pending) return false;
  // Nothing to compare with: no drawing has been noted yet, or draw_frames_checked has cleared the
  // note since.
  if (!s.last) return false;
  if (s.last->changes != r.resources.arrivals || s.last->width != width || s.last->height != height ||
      s.last->format != format)
    return false;
  if (!r.last_canvas || !(*r.last_canvas == canvas)) return false;
  // A canvas that holds views is drawn every time, even when it equals the last one.
  if (!canvas.views.empty()) return false;
  if (r.coming == r.drawn_frame) return true;
  // The frames differ, perhaps by their step number alone. The drawn frame borrows the coming step
  // so that one comparison covers every other field without copying a frame; the old number goes
  // back below if the answer is no.
  const std::uint64_t step = r.drawn_frame.step;
  r.drawn_frame.step = r.coming.step;
  if (r.coming == r.drawn_frame && same_at_any_step(r.coming)) {
    // No drawing will follow to move the shadow's ease on, so the steps passed are counted here.
    // The drawn frame keeps the new step number, which makes the next call compare against it.
    std::tie(s.eased_step, s.ease) = shadow_ease(s.eased_step, r.coming, s.ease);
    return true;
  }
  r.drawn_frame.step = step;
  return false;
}

// Blends and draws in one go, with the variant set the caller names. Arrived resources are taken
// in only for set 2; with the others the drawing uses what the renderer already holds.
void draw_frames_checked(Renderer& r, const engine::scene::Frames& frames, const engine::draw2d::Canvas& canvas,
                         const DrawingTarget& target, std::uint8_t set, float fraction) {
  // The last drawn frame lends its memory to the blend. It is moved out of the renderer for the
  // drawing and put back after it.
  engine::scene::Frame frame = std::move(r.drawn_frame);
  r.drawn_frame = engine::scene::Frame{};
  frames.blend_into(frame, fraction);
  draw_as(r, frame, canvas, target, set, set == 2);
  r.drawn_frame = std::move(frame);
  // What is noted about the last drawing no longer describes the newest one, so the note goes and
  // the next repeats answers false.
  r.frame_state.last.reset();
}

// Brings the GPU's 2D pictures in line with the changes made since the last call. take_changes
// hands the list over and the changes are applied in its order, so a picture removed and added
// again under one id ends up present, and one added and removed ends up absent.
void sync_textures(Renderer& r, engine::draw2d::Textures& textures) {
  const std::vector<engine::draw2d::TextureChange> changes = textures.take_changes();
  for (const auto& change : changes) {
    if (!change.added) {
      r.resources.canvas.erase(change.id);
      continue;
    }
    const auto picture = textures.pictures.find(change.id);
    if (picture == textures.pictures.end()) continue;  // added and removed before this call
    const auto& p = picture->second;
    // A picture without width or height has no texels to upload, so no texture is made for it.
    if (p.width == 0 || p.height == 0) continue;
    gpu::resources::GpuPicture made = gpu::resources::upload_texels(
        r.gpu.device, r.gpu.queue, r.resources.picture_layout, p.width, p.height, 1, p.texels, "2d picture");
    const auto factors = textures.factors.find(change.id);
    // The factors say how many times finer the picture is across and down than its plain size.
    // geometry_of reads them to choose the scene's size, and the canvas painting asks for them
    // through scale_of.
    if (factors != textures.factors.end()) made.detail = {factors->second.across, factors->second.down};
    r.resources.canvas.insert_or_assign(change.id, std::move(made));
    ++r.resources.arrivals;
  }
  // Set for removals too: they do not raise the arrivals count, and a picture that has gone must
  // still cause a new drawing.
  if (!changes.empty()) r.changed = true;
}

// Tells whether making more variants behind play is worth it. It can end that work for good, with
// the reason, when no programs file is read or none of its stages was used; after that it answers
// false at once.
bool further_behind(Renderer& r) {
  if (r.up_front.ended) return false;
  if (!gpu_backend::programs::file_of(gpu_backend::programs::mode())) {
    r.end_further({"no programs file is read"});
    return false;
  }
  if (r.up_front.no_file_stage == true) {
    r.end_further({"no stage came from the programs file"});
    return false;
  }
  // While no stage has come from the file yet the answer is a no for now: the work is not ended,
  // and a later call can say yes.
  return gpu_backend::programs::PROGRAM_COUNTS.from_file.load() > 0;
}

// Fills the record read by the HDR shaders from the map's look, the kind of 2D screen, the room
// above white and the power of the screen's curve. The flags it sets also decide in draw_as which
// output paths the frame needs.
HdrNumbers hdr_numbers(const engine::hdr::Look& look, const engine::scene::Frame& frame,
                       engine::draw2d::ScreenKind kind, float room, float power) {
  HdrNumbers n;
  const auto k = static_cast<std::uint8_t>(kind);
  // Screen kind 7 gets a room of 1, whatever the display offers.
  n.a = {k == 7 ? 1.0f : room, 0.3f, look.bright_surfaces, 0.0f};
  // Kinds outside 1 to 6 keep these: no lift for the picture, and the look's in-play lift for
  // text.
  engine::hdr::LiftPair picture{0.0f, 50.0f}, text = look.text_in_play;
  // Kinds 1 to 6 have their own rows in the lift table, which counts from 0: kind 3 reads row 2,
  // with the picture's pair first and the text's second.
  if (k >= 1 && k <= 6) {
    picture = look.lift[k - 1][0];
    text = look.lift[k - 1][1];
  }
  // A lift brought to the screen's curve.
  const auto curved = [power](float l) {
    // With power 2 a lift of 0.5 becomes 1.5 * 1.5 - 1 = 1.25. A very small lift would be lost
    // when 1 is added and come out as 0; the lower bound keeps it above 0, so it still counts as a
    // lift in the flags. Zero, negative and not-a-number lifts pass through unchanged.
    if (!(l > 0) || power == 1.0f) return l;
    return std::max(std::pow(1.0f + l, power) - 1.0f, std::min(l, 0x1p-23f));
  };
  // The second number of each pair is a percentage: 50 goes to the shader as 0.5.
  n.lift = {curved(picture[0]), picture[1] / 100.0f, curved(text[0]), text[1] / 100.0f};
  std::uint32_t flags = 0;
  if (look.game_light) flags |= GAME_LIGHT;
  // Only screen kind 0 can be grey this way, and only with a level above 0.
  if (k == 0 && frame.grey && frame.grey_level > 0) flags |= QUAD;
  if (n.lift[0] > 0 || n.lift[2] > 0) flags |= LIFTED;
  n.flags = {flags, 0, 0, 0};
  return n;
}

// True when the frame has a 3D picture to draw. Sizes alone are not enough: a camera from which no
// view or no lens can be worked out shows nothing, the same test that makes gather_frame leave its
// lists empty.
bool shows_3d(const engine::scene::Frame& frame, const Geometry& g) {
  return frame.camera.screen_width > 0 && frame.camera.screen_height > 0 && g.scene_width > 0 && g.scene_height > 0 &&
         gpu::camera::world_to_view(frame.camera) && gpu::camera::lens_of(frame.camera);
}

// Run before each frame is drawn, but acts only on frames that show 3D, so menus made of 2D alone
// neither wait for variants nor count as the start of play.
void before_play(Renderer& r, const engine::scene::Frame& frame, const Geometry& g, std::uint8_t set) {
  UpFront& u = r.up_front;
  if (!shows_3d(frame, g)) return;
  // Play waits once for the variants of the settings asked so far, unless
  // the window holds play for them itself.
  if (frames_mode(r) != 0 && !u.waited && !u.held && u.current) r.wait_up_front();
  // Logged once, at the first 3D frame drawn with set 0; play_from stays set afterwards.
  if (set == 0 && !u.play_from) {
    u.play_from = true;
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    engine::log::line("up-front", "play from at={:.3f}", now);
  }
}

// Gives half the whole-pixel screen size, then one number for still things and one for characters,
// each a sum of 1 (corners snapped) and 2 (textures flat). All four are 0 when the scene has the
// target's own pixels or a resolution other than times 1, which turns both effects off.
std::array<float, 4> steady_numbers(const engine::picture::Picture& picture, const Geometry& geometry,
                                    const engine::scene::Camera& camera) {
  using engine::picture::Steady;
  if (geometry.own_pixels || !picture.resolution.is_times(1)) return {0, 0, 0, 0};
  // Off keeps the console's jumps (corners snapped, textures flat); the
  // switches take each out where Steady 3D acts: everywhere, or for the
  // characters' drawings alone.
  constexpr float CONSOLE = 1 | 2;
  // Each switch that is on takes its own part out: steady corners alone leaves 2, steady textures
  // alone leaves 1, and both leave 0.
  const float chosen = static_cast<float>((picture.steady_corners ? 0u : 1u) | (picture.steady_textures ? 0u : 2u));
  // On gives the chosen value to both kinds and Off gives 3 to both. The remaining setting leaves
  // still things at 3 and gives the chosen value to characters only.
  const float still = picture.steady == Steady::On ? chosen : CONSOLE;
  const float character = picture.steady == Steady::Off ? CONSOLE : chosen;
  // The size is cut to whole pixels before it is halved: a width of 320.5 gives 160.
  return {std::floor(camera.screen_width) / 2, std::floor(camera.screen_height) / 2, still, character};
}

// ---- Geometry and targets ---------------------------------------------------

const gpu::resources::GpuPicture* canvas_picture(const Renderer& r, engine::draw2d::TexId id) {
  // The canvas table is asked before the pages, so a picture there wins when both hold the id. The
  // pointer leads into the renderer's own tables and must not be kept across a change to them;
  // null means that the picture is not there.
  if (const auto it = r.resources.canvas.find(id); it != r.resources.canvas.end()) return &it->second;
  if (const auto it = r.pages.find(id); it != r.pages.end()) return &it->second;
  return nullptr;
}

// Works out where the game's area lies on the target and how large the scene is to be drawn. It
// changes nothing in the renderer. draw_as compares the scene size with the targets it holds and
// makes them anew when the two differ.
Geometry geometry_of(const Renderer& r, const engine::draw2d::Canvas& canvas, std::uint32_t width,
                     std::uint32_t height, std::uint8_t set) {
  Geometry g;
  // A canvas missing either size leaves the geometry's default canvas size in place.
  if (canvas.width && canvas.height) {
    g.canvas_width = canvas.width;
    g.canvas_height = canvas.height;
  }
  // Finds the finest picture that the canvas really draws. A finer picture in the table that no
  // draw uses does not enlarge the scene, and one that is not uploaded yet is passed over.
  for (const auto& d : canvas.draws) {
    if (d.kind != engine::draw2d::Kind::Picture && d.kind != engine::draw2d::Kind::FreePicture) continue;
    const gpu::resources::GpuPicture* picture = canvas_picture(r, d.texture);
    if (!picture) continue;
    g.largest_factor = std::max({g.largest_factor, picture->detail[0], picture->detail[1]});
  }
  // A target with no width or height is treated as one pixel, so the divisions and textures below
  // never meet a zero.
  const std::uint32_t W0 = std::max<std::uint32_t>(width, 1), H = std::max<std::uint32_t>(height, 1);
  std::uint32_t W = W0;
  // A width noted for exactly this target size narrows the picture, but can never widen it.
  for (const auto& [size, w] : r.frame_state.picture_widths)
    if (size == std::pair{width, height} && w < W0) W = std::max<std::uint32_t>(w, 1);
  g.picture_width = W;
  // The largest 4:3 area that fits, in whole pixels and centred. On 1920 by 1080 the height is
  // min(1440, 1080) = 1080, the width min(1920, 1440) = 1440, and the left edge (1920 - 1440) / 2
  // = 240.
  const std::uint32_t h = std::min(3 * W / 4, H);
  const std::uint32_t w = std::min(W, 4 * h / 3);
  g.area = {(W - w) / 2, (H - h) / 2, w, h};
  g.placing = r.picture_settings.placing(W, H, g.area, g.canvas_width, g.canvas_height);
  // The placing was worked out inside the narrowed width, so it moves right by half of what was
  // cut off: 160 pixels for 1600 within 1920.
  g.placing.x += (W0 - W) / 2;
  // The fixed rectangle holds only for set 0; other sets go by the placing alone.
  const bool fixed = set == 0 && r.frame_state.fixed_on && r.frame_state.fixed_rect;
  // Without a placing the scene is drawn at the full size of the target, pixel for pixel, and the
  // game's area is a part of it. With one, the scene is just the game's area and the final pass
  // lays it on the target.
  if (!g.placing.placed || fixed) {
    g.scene_width = W0;
    g.scene_height = H;
    g.own_pixels = true;
  } else {
    g.own_pixels = false;
    // Pictures finer than their plain size need the full placed size to show their detail;
    // otherwise the placing's own target size is enough.
    if (g.largest_factor > 1) {
      g.scene_width = std::max<std::uint32_t>(g.placing.width, 1);
      g.scene_height = std::max<std::uint32_t>(g.placing.height, 1);
    } else {
      g.scene_width = std::max<std::uint32_t>(g.placing.target_width, 1);
      g.scene_height = std::max<std::uint32_t>(g.placing.target_height, 1);
    }
  }
  if (g.own_pixels) {
    // The game's area is the 4:3 area, moved right by a narrowing.
    g.area.x += (W0 - W) / 2;
  }
  return g;
}

namespace {

Texture texture_of(const Device& device, const char* label, std::uint32_t w, std::uint32_t h, TextureFormat format,
                   std::uint32_t usage) {
  return device.create_texture({label, {w, h, 1}, 1, 1, TextureDimension::d2, format, usage});
}

// Makes every picture of the scene's size, with the groups that read them. The groups name these
// very views, so all are built into one new set that replaces the old one at the end.
void make_targets(Renderer& r, std::uint32_t w, std::uint32_t h) {
  const Device& d = r.gpu.device;
  constexpr std::uint32_t ATTACH = TextureUsage::RENDER_ATTACHMENT, BIND = TextureUsage::TEXTURE_BINDING;
  Targets t;
  t.width = w;
  t.height = h;
  // Also a source for copies: the kept, relit and softened looks read the finished scene.
  t.scene = texture_of(d, "scene", w, h, TextureFormat::rgba16float, TextureUsage::COPY_SRC | BIND | ATTACH);
  const Texture depth = texture_of(d, "depth", w, h, r.depth_format, BIND | ATTACH);
  const Texture marks = texture_of(d, "marks", w, h, TextureFormat::r8unorm, BIND | ATTACH);
  t.graded = texture_of(d, "graded", w, h, TextureFormat::rgba16float, TextureUsage::COPY_SRC | BIND | ATTACH);
  // A pass cannot read the picture it is drawing into, so averaged 2D draws read this copy of the
  // graded picture, filled between the grade's segments.
  t.under_texture = texture_of(d, "under", w, h, TextureFormat::rgba16float, TextureUsage::COPY_DST | BIND);
  t.scene_view = t.scene.create_view();
  t.depth_view = depth.create_view();
  t.marks_view = marks.create_view();
  t.graded_view = t.graded.create_view();
  const TextureView under = t.under_texture.create_view();
  t.marks = d.create_bind_group({"marks", r.marks_group, {{7, t.marks_view}}});
  t.under = d.create_bind_group({"under", r.under_group, {{0, under}, {1, BufferBinding{r.picture}}}});
  // This group and the final one share a layout and differ in the picture read at binding 1: the
  // grade reads the scene, the final pass reads what the grade wrote.
  t.grade = d.create_bind_group({"grade",
                                 r.final_group,
                                 {{1, t.scene_view}, {2, BufferBinding{r.black_level}}, {3, BufferBinding{r.picture}}}});
  t.final = d.create_bind_group({"final",
                                 r.final_group,
                                 {{1, t.graded_view}, {2, BufferBinding{r.black_level}}, {3, BufferBinding{r.picture}}}});
  // Only this depth format is given a stencil view here. With any other the stencil group stays
  // empty.
  if (r.depth_format == TextureFormat::depth32float_stencil8) {
    const TextureView stencil =
        depth.create_view({"depth: stencil", TextureFormat::undefined, TextureViewDimension::d2, TextureAspect::stencil_only});
    t.scene_stencil = d.create_bind_group({"effects' area: the scene's stencil",
                                           r.effects_area.stencil_layout,
                                           {{1, BufferBinding{r.effects_area.numbers}}, {3, stencil}}});
  }
  r.targets = std::move(t);
}

// Keeps the pictures while the size stays the same. When they are made anew the scene's group is
// let go, since it names the old order view; upload_scene builds it again later in the same frame.
void make_order_pictures(Renderer& r, std::uint32_t w, std::uint32_t h) {
  w = std::max<std::uint32_t>(w, 1);
  h = std::max<std::uint32_t>(h, 1);
  if (r.order_pictures && r.order_pictures->width == w && r.order_pictures->height == h) return;
  OrderPictures o;
  o.width = w;
  o.height = h;
  o.order = texture_of(r.gpu.device, "lights' order", w, h, TextureFormat::r32float,
                       TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT);
  o.depth = texture_of(r.gpu.device, "lights' order: depth", w, h, TextureFormat::depth32float,
                       TextureUsage::RENDER_ATTACHMENT);
  o.order_view = o.order.create_view();
  o.depth_view = o.depth.create_view();
  r.order_pictures = std::move(o);
  // The lights' order pass builds its group over them again.
  r.scene_bind.reset();
}

// Needs the targets and the HDR parts to be there already. The group also names the scene's view,
// so draw_as drops the planes whenever it remakes the targets, even though the check here looks at
// the size alone.
void make_planes(Renderer& r, std::uint32_t w, std::uint32_t h) {
  FrameState& s = r.frame_state;
  if (s.planes && s.planes->width == w && s.planes->height == h) return;
  const Device& d = r.gpu.device;
  constexpr std::uint32_t USE = TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
  HdrPlanes p;
  p.width = w;
  p.height = h;
  p.over = texture_of(d, "hdr over", w, h, TextureFormat::rgba16float, USE).create_view();
  p.layer = texture_of(d, "hdr layer", w, h, TextureFormat::rgba16float, USE).create_view();
  p.lit = texture_of(d, "hdr lit", w, h, TextureFormat::rgba16float, USE).create_view();
  // The 2D's marks of what it covers; its pipelines write it as 8 bits.
  p.left = texture_of(d, "hdr left", w, h, TextureFormat::rgba8unorm, USE).create_view();
  p.group = d.create_bind_group({"hdr",
                                 r.hdr_gpu->layout,
                                 {{4, p.over},
                                  {5, p.layer},
                                  {6, p.lit},
                                  {7, p.left},
                                  {8, r.targets->scene_view},
                                  {9, BufferBinding{r.hdr_gpu->numbers}}}});
  s.planes = std::move(p);
}

template <typename T>
std::span<const std::byte> bytes_of(const T& value) {
  // The bytes are a view of the value itself, not a copy, so the value must outlive the write that
  // reads them.
  return std::as_bytes(std::span<const T>(&value, 1));
}

}  // namespace

void logged(Renderer& r, const char* label) {
  // Every pass is counted, but its label is kept only while logging is on, which saves the list's
  // work in ordinary frames.
  ++r.frame_state.counts.passes;
  if (r.frame_state.logging) r.frame_state.passes.emplace_back(label);
}

// Finds what a run of 2D corners samples. Null means there is nothing to bind, such as a table
// picture not uploaded or an unknown source, and the callers then leave that run out.
const BindGroup* canvas_group(const Renderer& r, std::uint32_t source, engine::draw2d::TexId tex) {
  switch (source) {
    case gpu::canvas::FROM_TABLE: {
      const gpu::resources::GpuPicture* picture = canvas_picture(r, tex);
      return picture ? &picture->bind_group : nullptr;
    }
    case gpu::canvas::FROM_WHITE:
      return &r.resources.white.bind_group;
    case gpu::canvas::FROM_UNTEXTURED:
      return &r.resources.untextured.bind_group;
    case gpu::canvas::FROM_ITEM_VIEW:
      return r.item_views.picture_group();
    default:
      return nullptr;
  }
}

namespace {

// One grade segment's runs.
void draw_runs(Renderer& r, RenderPass& pass, const gpu::canvas::CanvasSet& set, std::size_t from, std::size_t to) {
  // Draws runs from up to but not including to in a pass already open on the graded picture. The
  // under group and the corner buffer are bound once, since all the runs share them; only the
  // sampled picture and the pipeline change.
  const Targets& t = *r.targets;
  pass.set_viewport(0, 0, static_cast<float>(t.width), static_cast<float>(t.height), 0, 1);
  pass.set_bind_group(1, t.under);
  pass.set_vertex_buffer(0, r.shapes.buffer);
  for (std::size_t i = from; i < to; ++i) {
    const gpu::canvas::Run& run = r.painting.runs[i];
    const BindGroup* group = canvas_group(r, run.source, run.tex);
    if (!group) continue;
    const bool view = run.source == gpu::canvas::FROM_ITEM_VIEW;
    // Item view runs use pipeline 5 and blends 0 to 4 the pipeline of the same number; any higher
    // blend number is drawn as blend 2.
    const std::size_t index = view ? 5 : (run.blend <= 4 ? run.blend : 2);
    pass.set_bind_group(0, *group);
    pass.set_pipeline(set[index]);
    pass.draw(run.count, 1, run.first, 0);
    ++r.frame_state.counts.draws;
    // Blends 0 and 3 and the item view need a single draw. The rest draw their corners twice, the
    // second time with a holding pipeline.
    if (run.blend == 0 || run.blend == 3 || view) continue;
    // The hold keeps the sum within black and white.
    pass.set_pipeline(set[run.blend == 1 || run.blend == 4 ? 7 : 6]);
    // The second draw reuses the same corners: blends 1 and 4 go through pipeline 7, blend 2 and
    // any number above 4 through pipeline 6.
    pass.draw(run.count, 1, run.first, 0);
    ++r.frame_state.counts.draws;
  }
}

// Lays the readout strip in an open pass; 1 when drawn.
int draw_readout(Renderer& r, RenderPass& pass, TextureFormat format, std::optional<TextureFormat> second,
                 std::uint32_t width, std::uint32_t height) {
  auto& o = r.overlays;
  // A strip that is wanted but whose texture and group do not exist yet is left out, not waited
  // for.
  if (!o.readout || !o.readout_made) return 0;
  const RenderPipeline* pipeline = nullptr;
  // A pipeline must match the colour pictures of the pass it is used in. The shown pass writes
  // two, so its pipelines are kept under both formats; the final pass writes one.
  if (second) {
    const auto it = o.beside.find({format, *second});
    if (it != o.beside.end()) pipeline = &it->second;
  } else {
    const auto it = o.over.find(format);
    if (it != o.over.end()) pipeline = &it->second;
  }
  if (!pipeline) return 0;
  // The scissor is opened to the whole target, so a smaller one set earlier in the pass cannot cut
  // the strip.
  pass.set_scissor_rect(0, 0, width, height);
  pass.set_pipeline(*pipeline);
  pass.set_bind_group(0, o.readout_made->bind);
  pass.draw(6);
  ++r.frame_state.counts.draws;
  return 1;
}

// The frame's picture rectangle in scene pixels: the game's area on the scene.
std::array<float, 4> picture_rect(const Geometry& g) {
  // With its own pixels the game's area is part of a larger scene, so the area already worked out
  // is used; otherwise it is found again from the scene's own size.
  const engine::picture::Area a = g.own_pixels ? g.area : engine::picture::area_of(g.scene_width, g.scene_height);
  return {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.width), static_cast<float>(a.height)};
}

// The glow the frame's HDR look gives a kind of light.
float glow_by_look(const void* look, std::string_view kind) {
  // Gathering takes a plain function with an untyped pointer, so the pointer handed over beside it
  // must be an engine::hdr::Look, as gather_frame does.
  return static_cast<const engine::hdr::Look*>(look)->glow_of(kind);
}

// The fire's size factor: the burning's kind's own, else the overall one.
float fire_size_of(const gpu::flames::Flames& flames, const engine::scene::Frame& frame) {
  // The first entry with the burning's name and a size of its own wins. An entry without a size is
  // passed over, and with no match, or nothing burning, the overall size holds.
  if (frame.burning) {
    for (const auto& [kind, own] : flames.own)
      if (own.size && kind == frame.burning->name.text()) return *own.size;
  }
  return flames.size;
}

// Step 11's gathering: the View record and the draw lists with their
// records. A camera that gives no view leaves the lists empty; whether it
// gave one.
bool gather_frame(Renderer& r, Scratch& scratch, const engine::scene::Frame& frame, CommandEncoder& encoder,
                  const Geometry& g, bool hdr) {
  // Cleared before anything can return early: the scratch still holds the previous frame's lists,
  // and a camera without a view must leave them empty.
  scratch.clear();
  // The settings' flags the gathering reads: light layers written once a game pixel.
  scratch.middle_layers = r.picture_settings.effects == engine::picture::Effects::Large;
  const auto rows = gpu::camera::world_to_view(frame.camera);
  const auto lens = gpu::camera::lens_of(frame.camera);
  if (!rows || !lens) return false;
  const std::array<float, 4> rect = picture_rect(g);
  // Twelve numbers that fill three rows of the View record: the jitter, where it counts from, and
  // its dots.
  const auto j = gpu::picture::jitter_numbers(r.picture_settings, {rect[0], rect[1], rect[2], rect[3]},
                                              g.canvas_width, g.canvas_height);
  gpu::lighting::ViewNumbers numbers;
  numbers.jitter = {j[0], j[1], j[2], j[3]};
  numbers.jitter_from = {j[4], j[5], j[6], j[7]};
  numbers.jitter_dots = {j[8], j[9], j[10], j[11]};
  numbers.steady = steady_numbers(r.picture_settings, g, frame.camera);
  // Null without HDR. With it, draw_as has already put the map's look in frame_state before this
  // runs.
  const engine::hdr::Look* look = hdr ? &r.frame_state.hdr_look->second : nullptr;
  if (look) {
    const auto area = lit_area(*look, frame);
    numbers.lit_area = {area[0], area[1], area[2]};
  }
  // The View record carries one light at most, the frame's first.
  const engine::scene::Light* light = frame.lights.empty() ? nullptr : &frame.lights[0];
  const auto view = gpu::lighting::view_bytes(*rows, *lens, frame.environment, light, numbers);
  r.belt.write(encoder, r.gpu.device, r.view, std::as_bytes(std::span(view)));
  // The area's own picture is the same view with one number changed, so the finished record is
  // copied and patched instead of being worked out twice.
  if (gpu::area::mode_of(r.picture_settings) == gpu::area::Mode::own_picture) {
    // The area's own View: its jitter's w says which picture is drawn.
    gpu::lighting::ViewRecord second = view;
    const float write = gpu::area::write_of(r.picture_settings);
    // Rows are 16 bytes, so 12 * 16 + 12 = 204 is the fourth number of row 12. The copy leaves the
    // rest of the row alone.
    std::memcpy(second.data() + 12 * 16 + 12, &write, 4);
    r.belt.write(encoder, r.gpu.device, r.area_view, std::as_bytes(std::span(second)));
  }
  // The count of draws left out is what gathering reports as missing; it goes into the frame's
  // counts.
  r.frame_state.counts.left_out =
      gather(scratch, r.resources, frame, *rows, fire_size_of(r.flames, frame), look ? glow_by_look : nullptr, look)
          .missing;
  scratch.lay_out_items();
  sort_opaque_in_order(scratch);
  return true;
}

// The scene's group over the renderer's buffers, with `order` as the order
// picture it reads.
BindGroup scene_group_with(const Renderer& r, const gpu_backend::Device& device, const char* label,
                           const gpu_backend::TextureView& order, const Buffer* view = nullptr) {
  // The view buffer is bound in two places, at 0 and at VIEW_WORDS, and both must name the same
  // one. A given view takes the place of the renderer's own in both, which is how the area's
  // second drawing gets its View.
  return device.create_bind_group({label,
                                   r.scene_group,
                                   {{0, BufferBinding{view ? *view : r.view}},
                                    {1, BufferBinding{r.draws.buffer}},
                                    {2, BufferBinding{r.bones.buffer}},
                                    {3, BufferBinding{r.fog_ramp.buffer}},
                                    {4, BufferBinding{r.sheets.buffer}},
                                    {5, order},
                                    {6, BufferBinding{r.orders.buffer}},
                                    {states::VIEW_WORDS, BufferBinding{view ? *view : r.view}}}});
}

// Step 21: the lights' order pass, when the frame draws lights in the
// game's order and every in-order set its passes need is made; those sets
// (none ready: the lights are drawn as any other).
InOrder lights_in_order(Renderer& r, CommandEncoder& encoder, const engine::scene::Frame& frame,
                        const Scratch& scratch, const Viewport& viewport, std::uint8_t set, bool lit,
                        const AreaFrame& area, std::uint8_t looks) {
  // Returns an empty InOrder whenever the order cannot be kept, and the lights are then drawn
  // without it. That is so for other sets than 0, without order pictures, or when neither list
  // holds a draw marked for it.
  const auto in_order = [](const Cmd& c) { return c.in_order != 0; };
  if (set != 0 || !r.order_pictures ||
      (std::none_of(scratch.opaque.begin(), scratch.opaque.end(), in_order) &&
       std::none_of(scratch.blended.begin(), scratch.blended.end(), in_order)))
    return {};
  // Describes the passes this frame will run, so that take_in_order asks for just the pipeline
  // sets they need.
  InOrderSwitches w;
  w.lit = lit;
  // Meshes drawn with looks keep them when drawn in order.
  w.looks = looks;
  // The area's own picture is the scene drawn again without HDR's planes.
  w.unlit = area.mode == gpu::area::Mode::own_picture;
  w.area = area.mode != gpu::area::Mode::none;
  if (area.stencil_marks) w.area_marks = lit;
  const InOrder sets = take_in_order(w, [&r](const Ordered& key) { return take_ordered(r, key); });
  // All the sets must be ready, since a part of them would order the lights in one pass and not in
  // another. The size test is written so that a viewport that is not a number fails it too.
  if (!sets.ready || !(viewport[2] >= 1.0f && viewport[3] >= 1.0f) || !r.scene_bind) return {};
  const OrderPictures& o = *r.order_pictures;
  // The part of the order picture that the ordered draws can touch; the pass is kept to this box.
  const auto box = order_box(scratch.opaque, scratch.blended, gpu::camera::lens_of(frame.camera), viewport,
                             {o.width, o.height});
  // Nothing to keep in order on the screen: the lights are drawn as any other.
  if (!box) return {};
  // The scene's group with no order picture (the pass draws into it), kept
  // while the scene's buffers stay.
  if (!r.order_bind) r.order_bind = scene_group_with(r, r.gpu.device, "lights' order", r.no_order);
  r.frame_state.counts.draws +=
      order_pass(r, encoder, scratch.opaque, o.order_view, o.depth_view, *r.order_bind, sets.order->pipelines,
                 viewport, *box, earliest_in_order(scratch.opaque, scratch.blended), gpu::camera::lens_of(frame.camera));
  logged(r, "lights' order");
  return sets;
}

// Steps 20, 22 and 23: "hdr layer cleared" when the scene does not draw
// HDR's planes, the scene pass, and the blend pass when a blended draw
// reads the marks.
void draw_scene(Renderer& r, CommandEncoder& encoder, const engine::scene::Frame& frame, const Scratch& scratch,
                const Viewport& viewport, std::uint8_t set, bool hdr, bool has_view, const ScenePipelines* fitted,
                const AreaFrame& area, const LooksDrawn* looks) {
  // Records the scene with the passes that depend on it. The scene pass leaves the colour, depth
  // and marks that the blend pass and the effects' area then work from, so these run in the order
  // written.
  FrameState& s = r.frame_state;
  const Targets& t = *r.targets;
  const bool planes = hdr && s.planes.has_value();
  const Lists lists{scratch.opaque, scratch.blended, false};
  // Set 2 draws the plain scene: no sky, no blur, no kept picture and no separate blend pass.
  const bool plain = set == 2;
  const bool sky = !plain && has_view;
  const bool blur = !plain && frame.blur && r.blur.held.has_value();
  const bool kept = !plain && frame.kept.has_value();
  const bool scene_empty = lists.opaque.empty() && lists.blended.empty() && !sky && !blur && !kept;
  // The first empty frame is still drawn, to clear what the last scene left. After it the picture
  // stays empty, so further empty frames skip the pass until something appears.
  const bool drawn = !(scene_empty && s.scene_was_empty);
  // The planes are drawn by the scene pass only when it runs with them.
  if (planes && !drawn) {
    // The later passes read the layer plane in every HDR frame. With the scene pass skipped nobody
    // else would empty it, and the last glow would stay on the screen.
    RenderPassDescriptor d;
    d.label = "hdr layer cleared";
    d.color_attachments.push_back({s.planes->layer, LoadOp::clear, StoreOp::store, {0, 0, 0, 0}});
    encoder.begin_render_pass(d).end();
    logged(r, "hdr layer cleared");
  }
  s.scene_was_empty = scene_empty;
  if (!drawn) {
    // A span a pre-pass began has no end.
    if (!s.span_from.empty() && r.timer) r.timer->unwritten(gpu::timing::Pass::scene);
    return;
  }
  // Runs before the scene pass begins, since that pass reads the order picture and only one pass
  // can be open at a time.
  const InOrder ordered =
      lights_in_order(r, encoder, frame, scratch, viewport, set, planes, area, looks ? looks->byte : 0);
  PassTargets targets;
  targets.ordered = ordered.scene;
  targets.ordered_area_marks = ordered.stencil_marks;
  // The fitted set draws when it is made for the pass's targets (its HDR
  // planes); otherwise the general set does.
  if (fitted && planes == hdr) targets.set = fitted;
  // Noted for the counts: false means the general pipelines drew this frame.
  s.counts.fitted_scene = targets.set != nullptr;
  targets.area_marks = area.stencil_marks;
  if (looks) {
    targets.looks = looks->pipelines;
    targets.looks_group = looks->group;
  }
  targets.colour = &t.scene_view;
  targets.depth = &t.depth_view;
  targets.marks = &t.marks_view;
  targets.marks_group = &t.marks;
  targets.width = t.width;
  targets.height = t.height;
  // Handed over only when the planes exist. Their presence is what makes the scene pass draw them.
  if (planes) targets.hdr = std::array<const TextureView*, 3>{&s.planes->over, &s.planes->layer, &s.planes->lit};
  PassOptions options;
  options.set = set;
  options.sky = sky;
  options.blur = blur;
  options.timestamps = true;
  // The first looks pre-pass began the scene's span: the scene pass ends it.
  options.no_beginning = !s.span_from.empty();
  // Names the pass that began the timed span, unless a pre-pass has already done so. The timer
  // must be taking a measure this frame.
  if (r.timer && r.timer->current && s.span_from.empty()) s.span_from = "scene";
  // The area's marks read the scene's depth.
  options.keep_depth = area.mode != gpu::area::Mode::none;
  s.counts.draws += scene_pass(r, encoder, lists, targets, viewport, options);
  logged(r, "scene");
  // Blended draws that read the marks cannot run in the pass that writes them, so they follow in
  // one of their own.
  if (!plain && lists.checks()) {
    s.counts.draws += blend_pass(r, encoder, lists, targets, viewport, options);
    logged(r, "blend");
  }
  // 24. The effects' area; its own picture is drawn again with the general set.
  const auto again = [&](const PassTargets& second) {
    // Draws the scene a second time for the area's own picture. It uses the in-order set without
    // HDR's planes, takes no times so the first drawing's span is not overwritten, and loads the
    // depth already there.
    PassTargets own = second;
    own.ordered = ordered.unlit;
    PassOptions o = options;
    o.timestamps = false;
    o.load_depth = true;
    s.counts.draws += scene_pass(r, encoder, lists, own, viewport, o);
    logged(r, "scene");
    if (lists.checks()) {
      s.counts.draws += blend_pass(r, encoder, lists, own, viewport, o);
      logged(r, "blend");
    }
  };
  // The given area record is shared and constant, so the in-order marks pipeline found above goes
  // into a copy of it.
  AreaFrame with_order = area;
  with_order.ordered_marks = ordered.marks;
  area_steps(r, encoder, scratch, with_order, viewport, again, [&r](const char* label) { logged(r, label); });
}

}  // namespace

void upload_scene(Renderer& r, Scratch& scratch, const engine::scene::Frame& frame, CommandEncoder& encoder) {
  // Sends the gathered records to the scene's buffers. It must come after gather_frame, which
  // fills the scratch, and before the passes that bind the scene's group.
  const Device& device = r.gpu.device;
  const auto& ramp = frame.environment.fog_ramp;
  // An environment without a fog ramp still sends one zero, so the buffer bound in the group is
  // never empty. The sheets below get the same treatment.
  if (ramp.empty()) {
    scratch.ramp.push_back(0.0f);
  } else {
    scratch.ramp.assign(ramp.begin(), ramp.end());
  }
  if (scratch.sheets.empty()) scratch.sheets.push_back(0.0f);
  bool grew = false;
  // Each write tells whether its buffer had to be made anew. The results are joined with |= so
  // that every write runs; a chain of || would stop at the first buffer that grew.
  if (!scratch.orders.empty()) grew |= r.orders.write(device, r.belt, encoder, scratch.orders);
  grew |= r.draws.write(device, r.belt, encoder, scratch.records);
  grew |= r.bones.write(device, r.belt, encoder, scratch.bones);
  grew |= r.fog_ramp.write(device, r.belt, encoder, std::as_bytes(std::span(scratch.ramp)));
  grew |= r.sheets.write(device, r.belt, encoder, std::as_bytes(std::span(scratch.sheets)));
  grew |= r.effects.write(device, r.belt, encoder, scratch.laid_corners);
  // As long as the buffers stay the same the group stays good, since it names buffers and not what
  // they hold. A missing group is built here as well, for instance after new order pictures.
  if (!grew && r.scene_bind) return;
  // A buffer made anew: the group names it again, and groups made from the old one go.
  r.scene_bind = scene_group_with(r, device, "scene", r.order_pictures ? r.order_pictures->order_view : r.no_order);
  r.scene_bind_plain.reset();
  r.order_bind.reset();
  r.area_bind.reset();
}

// ---- The frame --------------------------------------------------------------

void draw_as(Renderer& r, const engine::scene::Frame& frame, const engine::draw2d::Canvas& canvas,
             const DrawingTarget& target, std::uint8_t set, bool receive) {
  // Records and submits one whole frame. Set 0 is the frame's own picture, with HDR and lights in
  // the game's order where available; set 2 is the plain one. receive says whether arrived
  // resources may be taken in first.
  FrameState& s = r.frame_state;
  const Device& device = r.gpu.device;
  // Counts, span and pass labels describe a single frame, so each drawing starts them afresh.
  s.counts = {};
  s.span_from = {};
  s.passes.clear();
  // The counts of game steps move on once a new step is seen (drawing or asking).
  r.relit.steps.advance(frame);
  // 1-3.
  device.poll(Maintain::poll);
  if (receive) r.resources.receive();
  // Cleared for this frame; while it is set, repeats refuses to let the picture stand.
  s.variants_pending = false;
  CommandEncoder encoder = device.create_command_encoder("frame");
  // 4.
  if (r.timer) {
    r.timer->take_in(encoder);
    r.timer->choose();
  }
  // 5. Geometry, targets, the "final" pipeline.
  const std::uint32_t tw = std::max<std::uint32_t>(target.width, 1), th = std::max<std::uint32_t>(target.height, 1);
  Geometry g = geometry_of(r, canvas, tw, th, set);
  g.shift = shift_of(g, frame.picture_offset);
  // The blur reads the picture last shown, from the old targets when they are remade.
  std::optional<Targets> old_targets;
  // The targets follow the scene's size. The old ones are kept aside until the end of the frame
  // because the blur may still need the picture last shown, which the new ones do not hold.
  if (!r.targets || r.targets->width != g.scene_width || r.targets->height != g.scene_height) {
    // HDR's planes go with the old targets; the scene is no longer known empty.
    old_targets = std::move(r.targets);
    make_targets(r, g.scene_width, g.scene_height);
    s.scene_was_empty = false;
    s.planes.reset();
  }
  // Comes before upload_scene, which puts the order view into the scene's group.
  make_order_pictures(r, g.scene_width, g.scene_height);
  make_final_pipeline(r, target.format);
  // 6. HDR: its look by map, its parts, its planes at the scene size.
  bool hdr = false;
  // HDR needs all four: the frame's own set, HDR switched on, a display with room above white, and
  // its parts made. Until the parts are there the frame is drawn without it.
  if (set == 0 && r.hdr_on && s.room > 1.0f && hdr_made(r)) {
    hdr = true;
    const std::string_view map = frame.place_name.text();
    // The look is fetched again only when the map's name changes. Frames on the same map reuse the
    // kept one.
    if (!s.hdr_look || s.hdr_look->first != map) s.hdr_look = {std::string(map), r.hdr_on->profile.at(map)};
    make_planes(r, g.scene_width, g.scene_height);
    make_hdr_final(r, target.format);
  }
  // 7. The look of the frame's place; before the first 3D frame of play, the
  // wait for the making ahead.
  const gpu::area::Mode area_mode = gpu::area::mode_of(r.picture_settings);
  const std::optional<FrameLook> frame_look_drawn =
      frame_look(r, frame, set, hdr, area_mode == gpu::area::Mode::own_picture);
  // Stands before the frame's recording of the scene, so a wait for variants ends in time for this
  // same frame to use them.
  before_play(r, frame, g, set);
  // 10. Grounding: rooms and still objects asked, laid in and composed, once a drawn frame.
  const engine::looks::Look* look_drawn = frame_look_drawn ? &frame_look_drawn->look : nullptr;
  grounding_steps(r, frame, look_drawn);
  // 8. The relit held picture and its marks ("scene" still holds the last frame).
  const Targets& held_from = *r.targets;
  // Has to run before the scene pass, because afterwards the scene picture holds this frame and
  // the last one is gone.
  r.relit.held_step(device, encoder, held_from.scene, held_from.width, held_from.height, frame,
                    [&r](const char* label) { logged(r, label); });
  // 9. The blur's held copy of the picture last shown.
  if (frame.blur) {
    // A waiting blur level is used once: it is taken and its flag cleared, so the next frame does
    // not start the same blur again.
    std::optional<std::uint8_t> pending;
    if (r.relit.steps.blur_pending) pending = r.relit.steps.blur_level;
    r.relit.steps.blur_pending = false;
    // On a frame that changed size the new graded picture has nothing in it yet, so the copy is
    // made from the old targets, with their own size.
    const Targets& source = old_targets ? *old_targets : held_from;
    const bool smooth = look_numbers(r.picture_settings, g, tw, th, std::nullopt).dots[2] > 0.5f;
    if (r.blur.step(device, r.gpu.queue, encoder, source.graded, source.width, source.height, held_from.width,
                    held_from.height, smooth, frame, pending))
      logged(r, "blur: the held picture");
  }

  // 11. Uploads: the view, the draw lists and their records, the scene's buffers.
  Scratch scratch = std::move(r.scratch);
  // The frame's own picture draws its lights in the game's order.
  scratch.orders_wanted = set == 0;
  const Viewport viewport = picture_rect(g);
  const bool has_view = gather_frame(r, scratch, frame, encoder, g, hdr);
  upload_scene(r, scratch, frame, encoder);
  // Empty when the frame is drawn without looks; the shadow and reference passes further down then
  // do not run.
  const std::optional<LooksDrawn> looks_drawn =
      upload_looks(r, scratch, frame, look_drawn, frame_look_drawn ? frame_look_drawn->byte : 0, hdr, encoder);
  const bool hdr_profile = r.hdr_on.has_value() && set == 0;
  const BlackLevelNumbers black =
      black_level_numbers(s.black_level, frame, hdr_profile, frame.blur, s.black_kept);
  r.belt.write(encoder, device, r.black_level, bytes_of(black));

  const Targets& t = *r.targets;
  const engine::picture::Area game_area =
      g.own_pixels ? g.area : engine::picture::area_of(g.scene_width, g.scene_height);
  const std::array<float, 4> game_rect{static_cast<float>(game_area.x), static_cast<float>(game_area.y),
                                       static_cast<float>(game_area.width), static_cast<float>(game_area.height)};
  // 13. The item view's targets and records.
  r.item_views.drawn = false;
  // Prepared before the 2D is painted, because the canvas may show the item view's picture as one
  // of its runs.
  if (frame.has_item_view) {
    gpu::item_view::Numbers numbers;
    numbers.jitter = gpu::picture::jitter_numbers(
        r.picture_settings, {game_rect[0], game_rect[1], game_rect[2], game_rect[3]}, g.canvas_width, g.canvas_height);
    numbers.steady = gpu::item_view::steady_numbers(r.picture_settings, frame.item_view.screen_width,
                                                    frame.item_view.screen_height);
    r.item_views.set_up(device, r.belt, encoder, r.resources, frame.item_view, game_rect, t.width, t.height, numbers,
                        r.resources.picture_layout);
  }

  // 14. The 2D canvas, painted at the scene's size over the game's area on it.
  r.painting.clear(t.width, t.height);
  {
    // Turns the canvas into corners and runs at the scene's size. The grey it finds goes into the
    // look numbers, so painting must come before they are worked out.
    gpu::canvas::PaintingInputs in;
    in.area = game_rect;
    // The item view takes its place in the 2D's order only when it was really set up.
    if (r.item_views.drawn) in.item_view = frame.item_view.order;
    in.scale_of = [&r](engine::draw2d::TexId id) -> std::optional<std::array<std::uint32_t, 2>> {
      const gpu::resources::GpuPicture* picture = canvas_picture(r, id);
      if (!picture) return std::nullopt;
      return picture->detail;
    };
    in.hdr_only = std::span(frame.hdr_only_lights.begin(), frame.hdr_only_lights.end());
    gpu::canvas::paint(r.painting, canvas, in);
  }
  // A frame without 2D corners writes nothing, and no run will read the buffer either.
  if (!r.painting.corners.empty()) r.shapes.write(device, r.belt, encoder, r.painting.corners);
  s.counts.corners = r.painting.pushed;
  s.counts.runs = r.painting.runs.size();
  const LookNumbers look = look_numbers(r.picture_settings, g, tw, th, r.painting.grey);
  r.belt.write(encoder, device, r.picture, bytes_of(look));
  std::uint16_t hdr_paths = 0;
  // The HDR numbers decide which parts of the output shader are needed. Each bit set here asks for
  // a path, so a frame with no lift, no glow and no lit area can use a shorter variant.
  if (hdr) {
    const engine::hdr::Look& hl = s.hdr_look->second;
    const HdrNumbers numbers = hdr_numbers(hl, frame, canvas.screen_kind, s.room, s.lift_power);
    r.belt.write(encoder, device, r.hdr_gpu->numbers, bytes_of(numbers));
    using P = gpu::picture::OutputPaths;
    if (numbers.flags[0] & LIFTED) hdr_paths |= P::HDR_LIFT;
    if (numbers.flags[0] & QUAD) hdr_paths |= P::HDR_GREY;
    if (numbers.flags[0] & GAME_LIGHT) hdr_paths |= P::HDR_PAST_WHITE;
    if (!r.painting.lights.empty() || scratch.any_light_layer) hdr_paths |= P::HDR_LAYERS;
    if (lit_area(hl, frame)[0] > 0) hdr_paths |= P::HDR_LIT_AREA;
  }
  // The note's place, and the readout's.
  if (s.note && s.note->width && s.note->height) {
    // The note's rectangle, then the target's size, padded to two rows of four numbers.
    const std::array<float, 8> place{s.note->rect[0], s.note->rect[1], s.note->rect[2], s.note->rect[3],
                                     static_cast<float>(tw), static_cast<float>(th), 0, 0};
    r.belt.write(encoder, device, r.overlays.note_place, bytes_of(place));
  }
  auto& readout = r.overlays.readout;
  if (readout) {
    r.belt.write(encoder, device, r.overlays.readout_place, bytes_of(gpu::overlay::place_of(*readout, tw, th)));
  }
  // 15.
  r.belt.finish();
  // 16. The shadow pictures before the scene.
  if (looks_drawn) shadow_passes(r, encoder, frame, scratch, *looks_drawn);
  // 12, 17. The reference look's places and trace.
  if (looks_drawn && look_drawn->reference && has_view)
    reference_steps(r, encoder, frame, scratch, viewport, *look_drawn);

  // The readout's pixels reach their texture when they changed.
  if (readout && s.readout_uploaded != readout->number) {
    // Copied only when the readout's number differs from the one uploaded, so an unchanged strip
    // costs no copy. The group is made again with it, as it names the texture's view.
    encoder.copy_buffer_to_texture({readout->buffer, {0, readout->pitch, 0}}, {readout->texture},
                                   {readout->width, readout->height, 1});
    r.overlays.readout_made = gpu::overlay::ReadoutMade{
        readout->view, device.create_bind_group({"readout",
                                                 r.overlays.layout,
                                                 {{0, readout->view}, {1, BufferBinding{r.overlays.readout_place}}}})};
    s.readout_uploaded = readout->number;
    r.overlays.make(r.gpu, target.format);
    r.overlays.make_beside(r.gpu, target.format);
  } else if (!readout) {
    // The number is forgotten too: a readout that comes back with the same number is then uploaded
    // again.
    r.overlays.readout_made.reset();
    s.readout_uploaded.reset();
  }

  // 19. Variant choice.
  const gpu::picture::OutputPaths paths{static_cast<std::uint16_t>(output_paths_of(black, look).bits | hdr_paths)};
  // Everything the choice of pipelines depends on is gathered here. It must describe the passes
  // below truthfully, for the pipelines chosen by it are bound there without another check.
  FrameKeys keys;
  keys.set = set;
  keys.shows_3d = shows_3d(frame, g);
  keys.hdr = hdr;
  keys.game_light = hdr_paths & gpu::picture::OutputPaths::HDR_PAST_WHITE;
  // Grey past white matters only when the game's own light may go past white as well.
  keys.over = keys.game_light && (hdr_paths & gpu::picture::OutputPaths::HDR_GREY);
  keys.lit_area = hdr_paths & gpu::picture::OutputPaths::HDR_LIT_AREA;
  keys.marks = Lists{scratch.opaque, scratch.blended, false}.checks();
  // A moved picture is laid by the final pass, which leaves black what it uncovers.
  keys.may_show = g.own_pixels && r.painting.runs.empty() && !(look.laid[2] > 0);
  keys.area = area_mode == gpu::area::Mode::own_picture;
  keys.dots = gpu::area::dots_of(r.picture_settings);
  keys.jitter_2d = look.how[1] > 0;
  {
    const std::array<float, 4> rect = picture_rect(g);
    keys.paths = scene_paths_of(gpu::picture::jitter_numbers(r.picture_settings, {rect[0], rect[1], rect[2], rect[3]},
                                                             g.canvas_width, g.canvas_height),
                                steady_numbers(r.picture_settings, g, frame.camera), frame);
  }
  keys.output = paths;
  keys.format = target.format;
  keys.look = frame_look_drawn;
  // Each pipeline may come back null: without shown the frame takes the longer way of grade and
  // final, and there a null grade or final pipeline falls back to the general one.
  const Chosen chosen = choose_variants(r, keys);
  // 18. The effects' area: its numbers, pictures and box (its marks' key
  // taken once the frame's record is asked).
  const AreaFrame area = area_frame(r, frame, scratch, game_rect, {g.canvas_width, g.canvas_height}, set,
                                    hdr && s.planes.has_value(), has_view, keys.paths);
  // Made on first need and kept until upload_scene lets it go. It differs from the scene's group
  // in its view buffer alone.
  if (area.mode == gpu::area::Mode::own_picture && !r.area_bind && r.order_pictures)
    r.area_bind = scene_group_with(r, device, "scene", r.order_pictures->order_view, &r.area_view);
  const RenderPipeline* shown = chosen.shown;
  const RenderPipeline* final_pipeline = chosen.final_pipeline;
  const RenderPipeline* grade_pipeline = chosen.grade;

  // 20, 22, 23. The scene and its blended list.
  draw_scene(r, encoder, frame, scratch, viewport, set, hdr, has_view, chosen.scene, area,
             looks_drawn ? &*looks_drawn : nullptr);

  // 25-27. The kept, relit and softened looks over the finished scene.
  if (set != 2) {
    // These looks work on the finished 3D scene before it is graded, so the 2D is not touched by
    // them. Set 2 leaves them out.
    const std::array<float, 4> rect = picture_rect(g);
    if (frame.kept && r.kept.step(device, r.gpu.queue, encoder, t.scene, t.scene_view, t.width, t.height, rect,
                                  *frame.kept))
      logged(r, "kept");
    const float relit_look = gpu::relit::look_of(look.dots_from[3] > 2.5f, look.dots[2] > 0.5f);
    if (r.relit.lay(r.gpu.queue, encoder, t.scene_view, frame, relit_look)) logged(r, "relit");
    if (frame.softened) {
      r.softened.step(device, r.gpu.queue, encoder, t.scene, t.scene_view, t.width, t.height, rect[2]);
      logged(r, "softened");
    }
  }

  // 28. The item view into its own picture.
  if (r.item_views.drawn) {
    s.counts.draws += r.item_views.draw(encoder, r.resources);
    logged(r, "item view");
  }

  // Without a 3D camera the scene is not laid into the grade, and the canvas background shows
  // instead.
  const bool no_3d = !(frame.camera.screen_width > 0 && frame.camera.screen_height > 0);
  if (shown) {
    // 29a. Graded and laid on the target in one pass. The picture is the
    // target's own size and its one draw writes every pixel of both, so
    // what they held is loaded rather than cleared: a clear would only be
    // written over, at the cost of a pass over both pictures.
    RenderPassDescriptor d;
    d.label = "shown";
    d.color_attachments.push_back({target.view, LoadOp::load, StoreOp::store, {}});
    d.color_attachments.push_back({t.graded_view, LoadOp::load, StoreOp::store, {}});
    if (r.timer) d.timestamp_writes = r.timer->writes(gpu::timing::Pass::shown);
    RenderPass pass = encoder.begin_render_pass(d);
    pass.set_pipeline(*shown);
    pass.set_bind_group(0, t.grade);
    pass.set_bind_group(1, r.effects_area.grade());
    if (hdr) pass.set_bind_group(2, s.planes->group);
    pass.draw(3);
    ++s.counts.draws;
    // The two-format pipeline is made before the strip is drawn, since draw_readout only looks it
    // up.
    if (readout) r.overlays.make_beside(r.gpu, target.format);
    draw_readout(r, pass, target.format, TextureFormat::rgba16float, tw, th);
    pass.end();
    logged(r, "shown");
  } else {
    // 29b. The grade in segments cut before each averaged run.
    std::vector<std::size_t> bounds{0};
    // Averaged runs read the picture under them, so the pass must end before each. With seven runs
    // of which 2 and 5 are averaged, the bounds are 0, 2, 5, 7 and give three passes. If run 0 is
    // averaged the first segment holds no runs and lays only the 3D; without any runs there is
    // still one segment.
    for (std::size_t i = 0; i < r.painting.runs.size(); ++i)
      if (r.painting.runs[i].box == 1) bounds.push_back(i);
    bounds.push_back(r.painting.runs.size());
    std::optional<PassTimestampWrites> times;
    // One span covers all the segments: its beginning is written by the first pass and its end by
    // the last.
    if (r.timer) times = r.timer->writes(gpu::timing::Pass::grade);
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
      const std::size_t from = bounds[k], to = bounds[k + 1];
      const bool first = k == 0, last = k + 2 == bounds.size();
      if (!first) {
        // What the averaged run reads: the graded picture under its box.
        const gpu::canvas::Run& run = r.painting.runs[from];
        // The copy happens between passes and takes only the run's own box. A box without width or
        // height reads nothing and is skipped.
        if (run.width && run.height) {
          encoder.copy_texture_to_texture({t.graded, 0, {run.left, run.top, 0}},
                                          {t.under_texture, 0, {run.left, run.top, 0}}, {run.width, run.height, 1});
          ++s.counts.copies;
          if (s.logging) s.passes.emplace_back("under");
        }
      }
      RenderPassDescriptor d;
      d.label = "grade";
      const auto& bg = canvas.background;
      // The first segment clears to the canvas background; later ones load, or they would wipe the
      // 3D and the runs already drawn.
      d.color_attachments.push_back({t.graded_view, first ? LoadOp::clear : LoadOp::load, StoreOp::store,
                                     {bg[0], bg[1], bg[2], bg[3]}});
      // Starts at 1 in red: all of the 3D's light is left until the 2D covers some of it.
      if (hdr)
        d.color_attachments.push_back({s.planes->left, first ? LoadOp::clear : LoadOp::load, StoreOp::store, {1, 0, 0, 0}});
      if (times && (first || last)) {
        PassTimestampWrites w{times->query_set, std::nullopt, std::nullopt};
        if (first) w.beginning_of_pass_write_index = times->beginning_of_pass_write_index;
        if (last) w.end_of_pass_write_index = times->end_of_pass_write_index;
        d.timestamp_writes = w;
      }
      RenderPass pass = encoder.begin_render_pass(d);
      // An averaged draw halves the 3D's light left.
      if (hdr) pass.set_blend_constant({0.5, 0.5, 0.5, 0.5});
      // The 3D goes in once, under all the 2D, in the first segment only.
      if (first && !no_3d) {
        pass.set_pipeline(grade_pipeline ? *grade_pipeline : (hdr ? r.hdr_gpu->grade : r.grade));
        pass.set_bind_group(0, t.grade);
        pass.set_bind_group(1, r.effects_area.grade());
        pass.draw(3);
        ++s.counts.draws;
      }
      // With HDR the pass has a second colour picture, so the 2D needs the pipelines made for
      // both.
      if (to > from) draw_runs(r, pass, hdr ? r.hdr_gpu->canvas : r.canvas, from, to);
      pass.end();
      logged(r, "grade");
    }
    // The 2D lights add their glow into the layer plane.
    if (hdr && !r.painting.lights.empty()) {
      RenderPassDescriptor d;
      d.label = "2D lights";
      d.color_attachments.push_back({s.planes->layer, LoadOp::load, StoreOp::store, {}});
      RenderPass pass = encoder.begin_render_pass(d);
      pass.set_viewport(0, 0, static_cast<float>(t.width), static_cast<float>(t.height), 0, 1);
      pass.set_pipeline(r.hdr_gpu->canvas_light);
      pass.set_bind_group(1, t.under);
      pass.set_vertex_buffer(0, r.shapes.buffer);
      // Drawn after the segments and before the final pass, which adds the layer up. A light whose
      // picture is not there is left out.
      for (const gpu::canvas::LightRun& light : r.painting.lights) {
        const BindGroup* group = canvas_group(r, light.source, light.tex);
        if (!group) continue;
        pass.set_bind_group(0, *group);
        // The glow travels to the shader as the instance number of the draw, which spares a buffer
        // write for each light.
        pass.draw(light.count, 1, light.first, glow_instance(s.hdr_look->second.glow_of(light.name)));
        ++s.counts.draws;
      }
      pass.end();
      logged(r, "2D lights");
    }
    // 29b. "final".
    RenderPassDescriptor d;
    d.label = "final";
    // Cleared to black, which is what remains wherever the picture does not reach.
    d.color_attachments.push_back({target.view, LoadOp::clear, StoreOp::store, {0, 0, 0, 1}});
    if (r.timer) d.timestamp_writes = r.timer->writes(gpu::timing::Pass::final);
    RenderPass pass = encoder.begin_render_pass(d);
    pass.set_pipeline(final_pipeline ? *final_pipeline
                                     : (hdr ? r.hdr_gpu->finals.at(target.format) : r.finals.at(target.format)));
    pass.set_bind_group(0, t.final);
    // The HDR final also reads the planes and the effects' area; the ordinary one uses the first
    // group alone.
    if (hdr) {
      pass.set_bind_group(1, r.effects_area.grade());
      pass.set_bind_group(2, s.planes->group);
    }
    pass.draw(3);
    ++s.counts.draws;
    if (readout) r.overlays.make(r.gpu, target.format);
    draw_readout(r, pass, target.format, std::nullopt, tw, th);
    pass.end();
    logged(r, "final");
  }

  // 30. The window's note.
  if (s.note && s.note->width && s.note->height) {
    auto& o = r.overlays;
    // The sprite is kept from frame to frame and made again only when the note differs from the
    // one it was made from.
    if (!o.note || !s.note_made || !(*s.note_made == *s.note)) {
      const Texture sprite = device.create_texture({"overlay",
                                                    {s.note->width, s.note->height, 1},
                                                    1,
                                                    1,
                                                    TextureDimension::d2,
                                                    TextureFormat::rgba8unorm,
                                                    TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING});
      // Four bytes a pixel: a note 100 wide has rows of 400 bytes.
      r.gpu.queue.write_texture({sprite}, std::as_bytes(std::span(s.note->pixels)), {0, 4 * s.note->width, 0},
                                {s.note->width, s.note->height, 1});
      const TextureView view = sprite.create_view();
      o.note = gpu::overlay::Note{
          sprite, view, device.create_bind_group({"overlay", o.layout, {{0, view}, {1, BufferBinding{o.note_place}}}})};
      s.note_made = s.note;
    }
    o.make(r.gpu, target.format);
    RenderPassDescriptor d;
    d.label = "overlay";
    // Loaded, not cleared, since the note lies over the finished picture.
    d.color_attachments.push_back({target.view, LoadOp::load, StoreOp::store, {}});
    RenderPass pass = encoder.begin_render_pass(d);
    pass.set_pipeline(o.over.at(target.format));
    pass.set_bind_group(0, o.note->bind);
    pass.draw(6);
    ++s.counts.draws;
    pass.end();
    logged(r, "overlay");
  }

  // 31. The held copy: one picture of every game step, at the end of its first frame.
  if (r.relit.held && r.relit.held->width == t.width && r.relit.held->height == t.height &&
      r.relit.copy_at_end(encoder, t.scene, frame))
    logged(r, "relit: the held copy");

  // 32-34.
  r.gpu.queue.submit({encoder.finish()});
  // The belt's buffers can be used again only after the submit that reads them, so this follows
  // it.
  r.belt.recall();
  if (r.timer) r.timer->submitted(r.gpu.queue);
  // Goes back to the renderer so that the next frame's lists reuse this one's memory.
  r.scratch = std::move(scratch);
}

}  // namespace gpu::renderer
