#pragma once
// The effects' area: the game's pixels where a light the game draws as its
// own layer wrote something this frame, grown by three of them each way.
// Its lights are either drawn a second time into a picture of their own and
// laid over the scene there, or only marked, so the grade gives them the
// console's dots. Here: which of the two the settings ask, its numbers and
// box, its pictures and groups, and its grid, grow, keep-out and lay passes.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/src/picture.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::area {

// What the picture settings make of the area.
enum class Mode : std::uint8_t { none = 0, own_picture = 1, marks_only = 2 };
Mode mode_of(const engine::picture::Picture& picture);
// The effects' dots: effects fine or large, unless the look is the plain
// console dither.
bool dots_of(const engine::picture::Picture& picture);
// How the area's own picture writes its lights: 1 full colour ("full"),
// 2 the console's own way ("dither").
float write_of(const engine::picture::Picture& picture);

// The area's numbers as the card reads them (32 bytes).
struct Numbers {
  std::array<float, 2> start{0, 0};  // the game's screen's top left on the picture
  float per = 0;                     // game pixels to a picture pixel, down
  float reach = 3.0f;                // game pixels grown each way
  float wide = 1.0f;                 // how many more across than down
  float gap = 0;
  std::array<float, 2> size{0, 0};  // the game's screen's size on the picture
  bool operator==(const Numbers&) const = default;
};
static_assert(sizeof(Numbers) == 32);

// `wide` not above 0 counts as 1.
Numbers numbers_of(std::array<float, 2> start, std::array<float, 2> size, float per, float wide);
// The grid's size in game pixels.
std::array<std::uint32_t, 2> grid_of(const Numbers& numbers);
// The game pixel of a picture pixel's middle.
std::array<std::int32_t, 2> game_pixel(const Numbers& numbers, std::array<float, 2> middle);

// A box in picture pixels: left, top, right, bottom.
using PixelBox = std::array<float, 4>;
// A box on the grid.
struct GridBox {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const GridBox&) const = default;
};
// The 3D draws' reach: none, a box, or the whole picture.
struct Reach {
  bool all = false;
  std::optional<PixelBox> box;
};
// The lights' box on the grid: the 2D lights' box widened by 5 s + 2 picture
// pixels (s the larger of a game pixel's sides on the picture) and held
// inside the picture, joined to the 3D draws' reach; all of it when the
// reach is all, empty when neither has a box.
GridBox box_of(const std::optional<PixelBox>& canvas_box, const Reach& reach, const Numbers& numbers,
               std::array<std::uint32_t, 2> picture);

// The area's pictures at one picture size, and their groups.
struct AreaPictures {
  std::uint32_t width = 0, height = 0;
  Mode mode = Mode::none;
  gpu_backend::Texture light_marks, pixels, grown;  // "the light layers' marks", "the game's pixels", "grown"
  gpu_backend::TextureView light_marks_view, pixels_view, grown_view;
  // Own picture only: "picture", "depth", "marks".
  std::optional<gpu_backend::Texture> picture;
  std::optional<gpu_backend::TextureView> picture_view, depth_view, marks_view;
  gpu_backend::BindGroup grid_group, grow_group, grade_group;
  std::optional<gpu_backend::BindGroup> lay_group, marks_group;
};

// A scissor: x, y, width, height.
using Scissor = std::array<std::uint32_t, 4>;

struct EffectsArea {
  gpu_backend::BindGroupLayout layout;          // "effects' area"
  gpu_backend::RenderPipeline grid;
  gpu_backend::RenderPipeline grid_stencil;
  gpu_backend::BindGroupLayout stencil_layout;  // "effects' area: the scene's stencil"
  gpu_backend::RenderPipeline grow;
  gpu_backend::RenderPipeline lay;
  gpu_backend::RenderPipeline kept_out;
  gpu_backend::Buffer numbers;
  gpu_backend::BindGroupLayout grade_layout;    // "effects' area: the grade's"
  gpu_backend::BindGroup grade_bind;            // "effects' area: none": bindable before any area picture exists
  gpu_backend::TextureView none;                // one empty pixel
  std::optional<AreaPictures> pictures;
  std::optional<Numbers> last_numbers;  // the numbers last written
  bool drawn = false;              // this frame marked the area: the grade reads it

  static EffectsArea make(const gpu_backend::Device& device, gpu_backend::TextureFormat depth_format);

  // Makes the pictures again when the size or the mode changed.
  void make_pictures(const gpu_backend::Device& device, std::uint32_t width, std::uint32_t height, Mode mode,
                     gpu_backend::TextureFormat depth_format, const gpu_backend::BindGroupLayout& marks_layout);
  // Writes the numbers when any value changed since the last write.
  void write(const gpu_backend::Queue& queue, const Numbers& values);
  // The grade's group: the grown grid when this frame marked it, else the empty one.
  const gpu_backend::BindGroup& grade() const;

  // One pass "effects' area" of one whole-target triangle.
  static void run(gpu_backend::CommandEncoder& encoder, const gpu_backend::TextureView& target, gpu_backend::LoadOp load,
                  const gpu_backend::RenderPipeline& pipeline, const gpu_backend::BindGroup& group,
                  const std::optional<std::array<float, 4>>& viewport, const std::optional<Scissor>& scissor);
  // The grid and grow passes of the marks-only flow, from the light layers'
  // marks or (given its group) the scene's stencil; the passes recorded.
  std::uint32_t mark(const gpu_backend::Queue& queue, gpu_backend::CommandEncoder& encoder, const Numbers& values,
                     const GridBox& box, const gpu_backend::BindGroup* stencil);
  // The own-picture flow's grid and grow passes (always from the light layers' marks).
  void grid_and_grow(gpu_backend::CommandEncoder& encoder, const GridBox& box);
  // The keep-out pass: the game's screen outside the grown area made nearest in the area's depth.
  void keep_out(gpu_backend::CommandEncoder& encoder, const std::array<float, 4>& screen);
  // The lay: the area's picture over the scene's inside the grown area.
  void lay_over(gpu_backend::CommandEncoder& encoder, const gpu_backend::TextureView& scene,
                const std::array<float, 4>& screen);
};

}  // namespace gpu::area
