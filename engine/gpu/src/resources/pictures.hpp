#pragma once
// Pictures on the card: one rgba8unorm 2d-array texture each, filled in one
// write and bound for the shaders; converted pictures also keep, on the
// host, one mark per texel (clear, see-through, solid) that the frame
// drawing asks about the texels a part's faces show.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::resources {

// A texel's mark, as the scene shader names them.
enum Mark : std::uint8_t { CLEAR = 0, SEE_THROUGH = 1, SOLID = 2 };

// The mark of an alpha byte: below 64 clear, below 192 see-through, else solid.
constexpr std::uint8_t mark_of(std::uint8_t alpha) { return alpha < 64 ? CLEAR : alpha < 192 ? SEE_THROUGH : SOLID; }

// The marks of width × height × layers texels from their alpha bytes; a
// texel whose alpha lies past the data is clear.
std::vector<std::uint8_t> marks_of(std::uint32_t width, std::uint32_t height, std::uint32_t layers,
                                   std::span<const std::uint8_t> texels);

// Texels, inclusive: first column, first row, last column, last row.
struct TexelBox {
  std::uint32_t first_column = 0, first_row = 0, last_column = 0, last_row = 0;
  friend bool operator==(const TexelBox&, const TexelBox&) = default;
};

// A picture rectangle: least across, least down, greatest across, greatest down.
using Rectangle = std::array<float, 4>;

struct GpuPicture {
  gpu_backend::BindGroup bind_group;  // holds the view, which holds the texture
  // One mark per texel at layer × width × height + row × width + column;
  // empty for a picture without marks. Read-only once set.
  std::shared_ptr<const std::vector<std::uint8_t>> marks;
  std::array<std::uint32_t, 2> detail{1, 1};  // its texels to the game's, across and down
  std::uint32_t width = 1, height = 1, layers = 1;

  // The texels a rectangle reaches, one wider on every side; none on a
  // layer past the count, without marks, or for a value not finite.
  std::optional<TexelBox> reached(std::uint32_t layer, const Rectangle& rectangle) const;
  // Whether every reached mark is drawn (with `solid`: is solid); false with no box.
  bool all_drawn(std::uint32_t layer, const Rectangle& rectangle, bool solid) const;
  // Whether any reached mark is solid; true with no box. Answers are kept.
  bool any_solid(std::uint32_t layer, const Rectangle& rectangle) const;

  // (layer, box) -> answer of `any_solid`. Asked by one drawing at a time.
  struct CacheKey {
    std::uint32_t layer = 0;
    TexelBox box;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
  };
  struct CacheHash {
    std::size_t operator()(const CacheKey& k) const;
  };
  mutable std::unordered_map<CacheKey, bool, CacheHash> solid_cache;
};

// The texture's size as made: each side at least 1.
struct PictureSize {
  std::uint32_t width = 1, height = 1, layers = 1;
};
PictureSize raised(std::uint32_t width, std::uint32_t height, std::uint32_t layers);

// Makes the texture and fills it in one write with exactly width × 4 ×
// height × layers bytes: short data is padded with zero bytes, long data cut.
// `also` adds usages to COPY_DST and TEXTURE_BINDING (tests read it back).
gpu_backend::Texture texture_of(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
                                PictureSize size, std::span<const std::uint8_t> texels, const std::string& label,
                                std::uint32_t also = 0);

// The texture as above, its 2d-array view and its bind group on `layout`
// (the store's "picture" layout); no marks. Never fails.
GpuPicture upload_texels(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
                         const gpu_backend::BindGroupLayout& layout, std::uint32_t width, std::uint32_t height,
                         std::uint32_t layers, std::span<const std::uint8_t> texels, const std::string& label);

// The "picture" layout: binding 0, a non-filterable float 2d-array texture
// seen by the fragment stage.
gpu_backend::BindGroupLayout make_picture_layout(const gpu_backend::Device& device);

}  // namespace gpu::resources
