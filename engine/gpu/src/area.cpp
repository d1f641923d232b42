/*
 * Works out which of the game's pixels the effects cover, as marks in a grid of one cell per game
 * pixel, and offers the grown marks to the grade. The free functions turn settings and boxes into
 * a mode, a grid and a box of cells, which the passes of `EffectsArea` then use. `write` must come
 * before `make_pictures`, which sizes the grid by the numbers last written. In `marks_only` mode
 * `mark` runs both grid passes; `own_picture` mode has separate steps, `keep_out` for the depth
 * and `lay_over` to put the effects' picture on the scene.
 */
#include "engine/gpu/src/area.hpp"

#include <algorithm>
#include <cmath>

#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/src/renderer/states.hpp"

namespace gpu::area {

using namespace gpu_backend;
using namespace gpu::renderer::states;
using engine::picture::Effects;

namespace {

// The console's own dither with the jitter off.
bool plain_dither(const engine::picture::Picture& p) { return p.original_dither && !p.jitter.on; }

Texture texture_of(const Device& device, const char* label, std::uint32_t w, std::uint32_t h, TextureFormat format,
                   std::uint32_t usage) {
  return device.create_texture({label, {w, h, 1}, 1, 1, TextureDimension::d2, format, usage});
}

}  // namespace

// Under Full the plain dither needs a picture of its own, while Dither, Fine and Large need no
// area for it. Full with jitter on at strength 0 gives `none`, as does Full with neither jitter
// nor the original dither; Dither in that last case still gives `own_picture`.
Mode mode_of(const engine::picture::Picture& p) {
  const bool plain = plain_dither(p);
  switch (p.effects) {
    case Effects::Full:
      return plain || (p.jitter.on && std::min<std::uint8_t>(p.jitter.strength, 100) > 0) ? Mode::own_picture
                                                                                            : Mode::none;
    case Effects::Dither:
      return plain ? Mode::none : Mode::own_picture;
    case Effects::Fine:
    case Effects::Large:
      return plain ? Mode::none : Mode::marks_only;
  }
  return Mode::none;
}

// True exactly where mode_of answers `marks_only`, so the two conditions must change together.
bool dots_of(const engine::picture::Picture& p) {
  return (p.effects == Effects::Fine || p.effects == Effects::Large) && !plain_dither(p);
}

// Follows the effects alone: Dither gives 2 even with the plain dither, for which mode_of answers
// `none`.
float write_of(const engine::picture::Picture& p) {
  return p.effects == Effects::Full ? 1.0f : p.effects == Effects::Dither ? 2.0f : 0.0f;
}

Numbers numbers_of(std::array<float, 2> start, std::array<float, 2> size, float per, float wide) {
  Numbers n;
  n.start = start;
  n.size = size;
  n.per = per;
  n.wide = wide > 0 ? wide : 1.0f;
  return n;
}

// Rounds up so that a game pixel cut by the edge has a cell, and stays at 1 or more so that a
// texture can be made of it. With per 0.25 and wide 1.5, 1280 × 720 gives 480 × 180, and a width
// of 1281 gives 481.
std::array<std::uint32_t, 2> grid_of(const Numbers& n) {
  const auto side = [](float v) { return v >= 1.0f ? static_cast<std::uint32_t>(std::ceil(v)) : 1u; };
  return {side(n.size[0] * n.per * n.wide), side(n.size[1] * n.per)};
}

// Floor, not a plain cast, keeps points before the start negative: with start 10, per 0.25 and
// wide 1, 8 gives -0.5 and so -1, where a cast would give 0. The result is not clamped to the
// grid.
std::array<std::int32_t, 2> game_pixel(const Numbers& n, std::array<float, 2> m) {
  return {static_cast<std::int32_t>(std::floor((m[0] - n.start[0]) * n.per * n.wide)),
          static_cast<std::int32_t>(std::floor((m[1] - n.start[1]) * n.per))};
}

GridBox box_of(const std::optional<PixelBox>& canvas_box, const Reach& reach, const Numbers& n,
               std::array<std::uint32_t, 2> picture) {
  const auto grid = grid_of(n);
  if (reach.all) return {0, 0, grid[0], grid[1]};
  std::optional<PixelBox> box;
  if (canvas_box) {
    // The longer side of a game pixel in picture pixels; the canvas box is widened by five of
    // these and two picture pixels. With per 0.25 and wide 1 that is 5 · 4 + 2 = 22, so 100 to 200
    // becomes 78 to 222. The other branch avoids dividing by zero.
    const float s = n.per > 0 ? std::max(1.0f / (n.per * n.wide), 1.0f / n.per) : 0.0f;
    const float w = 5.0f * s + 2.0f;
    const PixelBox& b = *canvas_box;
    box = PixelBox{std::max(b[0] - w, 0.0f), std::max(b[1] - w, 0.0f),
                   std::min(b[2] + w, static_cast<float>(picture[0])), std::min(b[3] + w, static_cast<float>(picture[1]))};
  }
  if (reach.box) {
    const PixelBox& r = *reach.box;
    box = box ? PixelBox{std::min((*box)[0], r[0]), std::min((*box)[1], r[1]), std::max((*box)[2], r[2]),
                         std::max((*box)[3], r[3])}
              : r;
  }
  if (!box) return {};
  const float qx = n.per * n.wide, qy = n.per;
  // Clamped before the cast, because turning a negative float into an unsigned integer is
  // undefined.
  const auto held = [](float v, std::uint32_t top) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, static_cast<float>(top)));
  };
  // Near edges round down and far edges up, so a partly covered cell counts. With 78 to 222, start
  // 0 and 0.25 cells a pixel, 19.5 gives 19 and 55.5 gives 56, a width of 37.
  const std::uint32_t left = held(std::floor(((*box)[0] - n.start[0]) * qx), grid[0]);
  const std::uint32_t top = held(std::floor(((*box)[1] - n.start[1]) * qy), grid[1]);
  const std::uint32_t right = held(std::ceil(((*box)[2] - n.start[0]) * qx), grid[0]);
  const std::uint32_t bottom = held(std::ceil(((*box)[3] - n.start[1]) * qy), grid[1]);
  // A box wholly off the grid clamps to equal edges and gets a zero side, for which `run` clears
  // without drawing.
  return {left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
}

EffectsArea EffectsArea::make(const Device& device, TextureFormat depth_format) {
  EffectsArea a;
  a.layout = device.create_bind_group_layout({"effects' area", {texture(0), uniform(1), texture(2)}});
  a.grade_layout = device.create_bind_group_layout({"effects' area: the grade's", {texture(2), uniform(3)}});
  const ShaderModule module = device.create_shader_module({"effects' area", gpu::renderer::module_text({"area"})});
  const PipelineLayout layout = device.create_pipeline_layout({"effects' area", {a.layout}});
  a.stencil_layout = device.create_bind_group_layout(
      {"effects' area: the scene's stencil", {uniform(1), texture(3, ShaderStage::FRAGMENT, TextureSampleType::uint)}});
  const PipelineLayout stencil_layout = device.create_pipeline_layout({"effects' area: the scene's stencil", {a.stencil_layout}});
  a.kept_out = whole(device, "effects' area: kept out", layout, module, "vs_whole", "fs_keep_out", {},
                     depth_state(depth_format, true, CompareFunction::always));
  a.numbers = uniform_buffer(device, "effects' area: numbers", 32);
  // This single pixel fills the picture slot of groups that have no picture to read, and gives the
  // grade something to bind before any marks are drawn.
  const Texture none = device.create_texture(
      {"effects' area: none", {1, 1, 1}, 1, 1, TextureDimension::d2, TextureFormat::r8unorm, TextureUsage::TEXTURE_BINDING});
  a.none = none.create_view();
  a.grade_bind = device.create_bind_group(
      {"effects' area: none", a.grade_layout, {{2, a.none}, {3, BufferBinding{a.numbers}}}});
  const auto one = [] { return std::vector<ColorTargetState>{written(TextureFormat::r8unorm)}; };
  a.grid = whole(device, "effects' area", layout, module, "vs_whole", "fs_grid", one());
  a.grid_stencil = whole(device, "effects' area", stencil_layout, module, "vs_whole", "fs_grid_stencil", one());
  a.grow = whole(device, "effects' area", layout, module, "vs_whole", "fs_grow", one());
  a.lay = whole(device, "effects' area", layout, module, "vs_whole", "fs_lay", {written(TextureFormat::rgba16float)});
  return a;
}

void EffectsArea::make_pictures(const Device& device, std::uint32_t width, std::uint32_t height, Mode mode,
                                TextureFormat depth_format, const BindGroupLayout& marks_layout) {
  const auto grid = last_numbers ? grid_of(*last_numbers) : std::array<std::uint32_t, 2>{1, 1};
  // The grid is compared as well as the size, since a new scale changes the cell count of a
  // picture whose size stays the same.
  if (pictures && pictures->width == width && pictures->height == height && pictures->mode == mode &&
      pictures->pixels.width() == grid[0] && pictures->pixels.height() == grid[1])
    return;
  constexpr std::uint32_t USE = TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
  AreaPictures p;
  p.width = width;
  p.height = height;
  p.mode = mode;
  p.light_marks = texture_of(device, "effects' area: the light layers' marks", width, height, TextureFormat::r8unorm, USE);
  p.pixels = texture_of(device, "effects' area: the game's pixels", grid[0], grid[1], TextureFormat::r8unorm, USE);
  p.grown = texture_of(device, "effects' area: grown", grid[0], grid[1], TextureFormat::r8unorm, USE);
  p.light_marks_view = p.light_marks.create_view();
  p.pixels_view = p.pixels.create_view();
  p.grown_view = p.grown.create_view();
  const BufferBinding n{numbers};
  p.grid_group = device.create_bind_group({"effects' area", layout, {{0, p.light_marks_view}, {1, n}, {2, none}}});
  p.grow_group = device.create_bind_group({"effects' area", layout, {{0, p.pixels_view}, {1, n}, {2, none}}});
  p.grade_group = device.create_bind_group({"effects' area: the grade's", grade_layout, {{2, p.grown_view}, {3, n}}});
  // Only this mode fills the optional members, and keep_out and lay_over dereference them without
  // a check.
  if (mode == Mode::own_picture) {
    p.picture = texture_of(device, "effects' area: picture", width, height, TextureFormat::rgba16float,
                           TextureUsage::COPY_SRC | USE);
    p.picture_view = p.picture->create_view();
    p.depth_view = texture_of(device, "effects' area: depth", width, height, depth_format, TextureUsage::RENDER_ATTACHMENT)
                       .create_view();
    p.marks_view = texture_of(device, "effects' area: marks", width, height, TextureFormat::r8unorm, USE).create_view();
    p.lay_group =
        device.create_bind_group({"effects' area", layout, {{0, p.grown_view}, {1, n}, {2, *p.picture_view}}});
    p.marks_group = device.create_bind_group({"marks", marks_layout, {{7, *p.marks_view}}});
  }
  pictures = std::move(p);
}

void EffectsArea::write(const Queue& queue, const Numbers& values) {
  if (last_numbers == values) return;
  // The values go over as raw bytes, so the layout of Numbers must match the shader's uniform and
  // fit the buffer's 32 bytes.
  queue.write_buffer(numbers, 0, std::as_bytes(std::span(&values, 1)));
  last_numbers = values;
}

const BindGroup& EffectsArea::grade() const { return drawn && pictures ? pictures->grade_group : grade_bind; }

void EffectsArea::run(CommandEncoder& encoder, const TextureView& target, LoadOp load, const RenderPipeline& pipeline,
                      const BindGroup& group, const std::optional<std::array<float, 4>>& viewport,
                      const std::optional<Scissor>& scissor) {
  RenderPassDescriptor d;
  d.label = "effects' area";
  d.color_attachments.push_back({target, load, StoreOp::store, {0, 0, 0, 0}});
  RenderPass pass = encoder.begin_render_pass(d);
  if (viewport) pass.set_viewport((*viewport)[0], (*viewport)[1], (*viewport)[2], (*viewport)[3], 0, 1);
  if (scissor) {
    // The pass is still begun and ended, because its load operation clears the whole target
    // whatever the scissor; without it earlier marks would stay.
    if ((*scissor)[2] == 0 || (*scissor)[3] == 0) {
      pass.end();
      return;
    }
    pass.set_scissor_rect((*scissor)[0], (*scissor)[1], (*scissor)[2], (*scissor)[3]);
  }
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.draw(3);
  pass.end();
}

// Returns the number of passes recorded: 2, or 0 when there are no pictures or they were made for
// another mode. A group given as `stencil` must be made with `stencil_layout`.
std::uint32_t EffectsArea::mark(const Queue& queue, CommandEncoder& encoder, const Numbers& values, const GridBox& box,
                                const BindGroup* stencil) {
  if (!pictures || pictures->mode != Mode::marks_only) return 0;
  write(queue, values);
  const Scissor s{box.x, box.y, box.width, box.height};
  if (stencil)
    run(encoder, pictures->pixels_view, LoadOp::clear, grid_stencil, *stencil, std::nullopt, s);
  else
    run(encoder, pictures->pixels_view, LoadOp::clear, grid, pictures->grid_group, std::nullopt, s);
  // Growth is bounded by the same box as the marks, so the box must already include the cells they
  // are to grow into.
  run(encoder, pictures->grown_view, LoadOp::clear, grow, pictures->grow_group, std::nullopt, s);
  drawn = true;
  return 2;
}

// The same two passes as in `mark`, without its checks or its write: the pictures must exist and
// the numbers be written beforehand.
void EffectsArea::grid_and_grow(CommandEncoder& encoder, const GridBox& box) {
  const Scissor s{box.x, box.y, box.width, box.height};
  run(encoder, pictures->pixels_view, LoadOp::clear, grid, pictures->grid_group, std::nullopt, s);
  run(encoder, pictures->grown_view, LoadOp::clear, grow, pictures->grow_group, std::nullopt, s);
  drawn = true;
}

// The group bound here holds the grown marks, so grid_and_grow must come first in the encoder.
void EffectsArea::keep_out(CommandEncoder& encoder, const std::array<float, 4>& screen) {
  RenderPassDescriptor d;
  d.label = "effects' area: kept out";
  RenderPassDepthStencilAttachment depth;
  depth.view = *pictures->depth_view;
  depth.depth_load_op = LoadOp::clear;
  depth.depth_store_op = StoreOp::store;
  depth.depth_clear_value = 0.0f;
  depth.stencil_load_op = LoadOp::clear;
  depth.stencil_store_op = StoreOp::discard;
  d.depth_stencil_attachment = depth;
  RenderPass pass = encoder.begin_render_pass(d);
  pass.set_viewport(screen[0], screen[1], screen[2], screen[3], 0, 1);
  pass.set_pipeline(kept_out);
  pass.set_bind_group(0, *pictures->lay_group);
  pass.draw(3);
  pass.end();
}

// Loading keeps the scene already drawn. The effects' picture is bound for reading here, so it
// cannot be the target as well.
void EffectsArea::lay_over(CommandEncoder& encoder, const TextureView& scene, const std::array<float, 4>& screen) {
  run(encoder, scene, LoadOp::load, lay, *pictures->lay_group, screen, std::nullopt);
}

}  // namespace gpu::area
