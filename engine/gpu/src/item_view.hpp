#pragma once
// The item view: the game's own small 3D view among the 2D (an item turning
// before the camera, the inventory's ring). Its things are drawn with their
// own camera, lights and depth into a picture of the frame's size, which the
// 2D canvas lays between its layers as one run. The lighting is the game's:
// an ambient light plus each thing's lights from one way, worked at each
// corner, held at 255 like the console's corner colours, times the texel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/src/picture.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/gpu/src/camera.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/renderer/grow.hpp"
#include "engine/gpu/src/resources.hpp"

namespace gpu::item_view {

// The item view's lens (x, y, the near plane 0.05, 0) from the projection
// distance `d`, the console screen's `width` × `height` and the game screen's
// size on the picture; none when a size or the distance is not above 0.
std::optional<std::array<float, 4>> lens(float d, float width, float height, float screen_width,
                                         float screen_height);

// Sizes of what the item program reads.
inline constexpr std::size_t VIEW_BYTES = 128, RECORD_BYTES = 80, LIGHT_BYTES = 32;
// The kind a thing of the item view has among the frame's things left out.
inline constexpr std::uint8_t THING_KIND = 4;
// Which texels a draw draws: every one not clear, the solid ones, the see-through ones.
inline constexpr std::uint32_t EVERY = 0, SOLID_ONLY = 1, SEE_THROUGH_ONLY = 2;
// Why a thing or a part is left out.
enum Reason : std::uint8_t { MESH_NOT_IN = 0, MESH_FAILED = 1, PICTURE_NOT_IN = 2, PICTURE_FAILED = 3 };

// A blend's code (the pipeline's index): opaque 0, add 1, subtract 2,
// average 3, add a quarter 4; the held subtract draws as a subtract.
std::uint32_t blend_code(std::uint8_t blend);
// The code see-through texels draw with: the material's blend, averaged
// when it names none.
std::uint32_t see_through_code(std::uint8_t blend);

// One draw of the item view: a mesh part's index range with its record.
struct Draw {
  std::uint32_t has_picture = 0;  // 1 with a picture
  std::uint32_t picture = 0;      // its slot
  std::uint32_t mesh = 0;         // the mesh's slot
  std::uint32_t first = 0, count = 0;
  std::uint32_t record = 0;
  std::uint32_t pipeline = 0;  // the blend code
  bool operator==(const Draw&) const = default;
};

// A thing or part the item view could not draw.
struct LeftOut {
  std::uint8_t kind = THING_KIND;
  engine::scene::Id id = 0;
  std::uint32_t mesh = 0;
  std::optional<std::uint32_t> part;  // none for the whole thing
  std::uint8_t reason = MESH_NOT_IN;
  bool operator==(const LeftOut&) const = default;
};

// The numbers the item view shares with the scene's view: the twelve jitter
// numbers (share, colour, dots down, which picture; start x, y, own dots
// down, more across; placement, dots a pixel, smooth base, fine step) and
// Steady 3D's (half view x, y in game pixels, still things' jobs, a
// character's jobs).
struct Numbers {
  std::array<float, 12> jitter{};
  std::array<float, 4> steady{};
};

// Steady 3D's numbers for a game screen of `width` × `height` pixels: the
// console's snapped corners and flat textures (jobs 1 | 2) unless the
// setting takes them out of still things.
std::array<float, 4> steady_numbers(const engine::picture::Picture& picture, float width, float height);

// The View the item program reads: the camera's rows, the lens, the ambient
// light with the jitter's share, colour and dots down, where the dots start,
// how they sit, and Steady 3D's numbers.
std::array<std::byte, VIEW_BYTES> view_bytes(const camera::ViewRows& rows, const std::array<float, 4>& lens,
                                              float ambient, const Numbers& numbers);

// The per-part step: appends one 80-byte record (the thing's placement, the
// picture's layer, which texels, the blend code, the picture and dither
// bits, the thing's first light and light count) and gives its draw.
Draw add_part(std::vector<std::byte>& records, const engine::scene::Thing& thing,
              const resources::MaterialDraw* material, const engine::assets::MeshPart& part,
              std::optional<std::uint32_t> picture, std::uint32_t mesh, std::uint32_t first_light,
              std::uint32_t which, std::uint32_t blend);

// The item view's picture and its depth, at the frame's scene size.
struct Targets {
  std::uint32_t width = 0, height = 0;
  gpu_backend::Texture colour;  // "item view"
  gpu_backend::TextureView colour_view, depth_view;
  gpu_backend::BindGroup picture;  // "item view's picture", the 2D picture layout
};

struct ItemViews {
  gpu_backend::BindGroupLayout layout;                   // "item view"
  std::array<gpu_backend::RenderPipeline, 5> pipelines;  // by blend code
  gpu_backend::Buffer numbers;                           // "item view", the View
  gpu::renderer::Grow records;
  gpu::renderer::Grow lights;
  std::optional<gpu_backend::BindGroup> bind;  // group 0
  std::optional<Targets> targets;
  std::uint32_t extra_usage = 0;  // added to the picture's usages (tests read it back)

  // The frame's lists, emptied and refilled by each frame with an item view.
  std::array<std::byte, VIEW_BYTES> view{};
  std::vector<Draw> draws;
  std::vector<Draw> later;  // the see-through draws, appended after the solid ones
  std::vector<std::byte> record_bytes;
  std::vector<std::byte> light_bytes;
  std::vector<LeftOut> left_out;
  std::uint32_t missing = 0;  // things and parts left out
  // The viewport of the pass: the game's screen on the picture.
  std::array<float, 4> viewport{};
  bool drawn = false;  // this frame draws the item view

  // `picture` and `faces` are the resource store's layouts.
  static ItemViews make(const gpu_backend::Device& device, const gpu_backend::BindGroupLayout& picture,
                        const gpu_backend::BindGroupLayout& faces);

  // Fills the View and the lists from the item view: each thing's mesh by
  // name, its lights, and per part its draws (solid first, see-through
  // after every solid one). Things or parts whose mesh or picture is not on
  // the card are listed as left out.
  void prepare(resources::Resources& resources, const engine::scene::ItemView& item,
               const camera::ViewRows& rows, const std::array<float, 4>& lens, const Numbers& numbers);

  // The frame's set-up: with a lens, camera rows and a target of some
  // size, keeps the targets at that size, prepares the things and writes
  // the View, records and lights through the belt. `area` is the game's
  // screen on the picture (left, top, width, height). False when no item
  // view is drawn this frame.
  bool set_up(const gpu_backend::Device& device, gpu::renderer::Belt& belt, gpu_backend::CommandEncoder& encoder,
              resources::Resources& resources, const engine::scene::ItemView& item, const std::array<float, 4>& area,
              std::uint32_t width, std::uint32_t height, const Numbers& numbers,
              const gpu_backend::BindGroupLayout& picture_layout);

  // The "item view" pass; the number of draws recorded.
  std::uint32_t draw(gpu_backend::CommandEncoder& encoder, const resources::Resources& resources) const;

  // The picture the canvas lays, while this frame draws the item view.
  const gpu_backend::BindGroup* picture_group() const { return drawn && targets ? &targets->picture : nullptr; }
};

}  // namespace gpu::item_view
