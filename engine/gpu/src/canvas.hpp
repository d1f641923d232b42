#pragma once
// The 2D canvas: its pipelines (one per blend mode, and the marks the 2D
// lights lay into the effects' area) and its painting, which turns the
// game's 2D draws into corners and runs in the console's order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/draw2d.hpp"

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::canvas {

// The canvas's corner: position, texel place, colour, info words; 44 bytes.
gpu_backend::VertexBufferLayout corner_layout();

// By blend mode, the index of a pipeline in a canvas set: 0 opaque, 1 add,
// 2 subtract, 3 average, 4 add a quarter, 5 the item view laid over (view),
// 6 black (the floor after a subtracted run), 7 white (the ceiling after an
// added run).
using CanvasSet = std::array<gpu_backend::RenderPipeline, 8>;

// The eight pipelines of a canvas set, plain or in HDR form (a second
// rgba8unorm target).
CanvasSet canvas_pipelines(const gpu_backend::Device& device, const gpu_backend::ShaderModule& module,
                           const gpu_backend::PipelineLayout& layout, bool hdr);

// The 2D lights' marks: the plain pipeline, and its stencil form when the
// depth format has stencil.
std::pair<gpu_backend::RenderPipeline, std::optional<gpu_backend::RenderPipeline>> light_marks(
    const gpu_backend::Device& device, const gpu_backend::ShaderModule& module,
    const gpu_backend::PipelineLayout& layout, gpu_backend::TextureFormat depth_format);

// The draw flags of a canvas corner (its info.x).
inline constexpr std::uint32_t SOLID = 1, SEE_THROUGH = 2, DITHERED = 4, OWN_COLOUR = 8, SHADED = 16, TEXT = 32,
                               LIGHT = 64, GREY = 128, FULL_COLOUR = 256, AREA_LIGHT = 512;

// Where a run's picture comes from.
enum : std::uint32_t { FROM_TABLE = 0, FROM_WHITE = 1, FROM_UNTEXTURED = 2, FROM_ITEM_VIEW = 3 };

// One corner as pushed: clip place (w 1), picture place in texels, colour in
// the game's bytes.
struct Corner {
  std::array<float, 2> clip{0, 0};
  std::array<float, 2> place{0, 0};
  std::array<float, 4> colour{0, 0, 0, 1};
};
inline constexpr std::size_t CORNER_BYTES = 44;

// Consecutive corners drawn with one picture and one blend.
struct Run {
  std::uint32_t box = 0;  // 1: an averaged run, its box copied to 'under' first
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
  std::uint32_t source = FROM_WHITE;
  engine::draw2d::TexId tex = 0;
  std::uint32_t first = 0, count = 0;
  std::uint8_t blend = 0;
  bool operator==(const Run&) const = default;
};

// The corners of draws that are lights, by light kind.
struct LightRun {
  std::uint32_t source = FROM_WHITE;
  engine::draw2d::TexId tex = 0;
  std::string_view name;
  std::uint32_t first = 0, count = 0;
  bool operator==(const LightRun&) const = default;
};

// The Brightness Level grey the grade lays instead of painting it.
struct Grey {
  std::array<float, 4> box{};  // left, top, right, bottom in target pixels
  std::array<std::uint8_t, 3> colour{};
  std::uint8_t how = 0;  // 1 plain, 2 dithered
  bool operator==(const Grey&) const = default;
};

// A pixel box: left, top, right, bottom.
using Box = std::array<std::uint32_t, 4>;

// The frame's 2D corners and runs, kept and emptied each frame.
struct Painting {
  std::vector<std::byte> corners;
  std::vector<Run> runs;
  std::uint32_t width = 0, height = 0;
  std::uint32_t pushed = 0;
  std::vector<LightRun> lights;       // the 2D lights
  std::vector<LightRun> area_lights;  // the lights the effects' area takes
  std::optional<Box> area_box;
  std::optional<Grey> grey;

  void clear(std::uint32_t target_width, std::uint32_t target_height);
  // Appends the corners (at most six) and adds them to the last run or a new one.
  void push(std::uint8_t blend, std::uint32_t source, engine::draw2d::TexId tex, std::uint32_t flags,
            std::uint32_t one_colour, const Corner* corners, std::uint32_t count);
  // The item view's picture over the whole target.
  void view(std::array<std::uint32_t, 2> size);
  // The pixel bounds of corners, held to the target.
  Box box_of(const Corner* corners, std::uint32_t count) const;
};

// A canvas blend's code in the painting: 0..4 as they are, the subtract held
// as a subtract, 6 as is, 7 as 5.
std::uint8_t blend_code(engine::draw2d::Blend blend);

// A shape of three or four corners as triangles (c0 c1 c2, c1 c3 c2); the count.
std::uint32_t shape_corners(std::span<const std::array<float, 2>> shape, std::span<const std::array<float, 4>> colours,
                            Corner* out);

// The grey's colour as the grade lays it: bits 0-23 r g b, bit 24 dithered.
std::uint32_t once_a_frame(std::array<std::uint8_t, 3> colour, bool dithered);

// What the painting reads beside the canvas.
struct PaintingInputs {
  // The game's screen on the target: offset and size in target pixels.
  std::array<float, 4> area{0, 0, 0, 0};
  // A 2D picture's scale (texels per game texel), none when not on the card.
  std::function<std::optional<std::array<std::uint32_t, 2>>(engine::draw2d::TexId)> scale_of;
  // Light kinds drawn only as HDR's own layer.
  std::span<const engine::scene::Name> hdr_only;
  // The item view's order value, when the frame draws it.
  std::optional<std::uint16_t> item_view;
};

// Fills the painting from the canvas (the frame's canvas step, without the upload).
void paint(Painting& painting, const engine::draw2d::Canvas& canvas, const PaintingInputs& inputs);

}  // namespace gpu::canvas
