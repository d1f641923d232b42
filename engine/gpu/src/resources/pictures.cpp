/*
 * Puts layered RGBA pictures on the card and answers, from one host-side mark per texel, whether a
 * rectangle of a layer is drawn or solid. `upload_texels` raises empty sizes, has `texture_of`
 * make and fill the texture, and wraps it in a bind group for the layout of `make_picture_layout`.
 * It leaves `marks` unset. Both rectangle questions go through `reached`, and when that has no box
 * they give the cautious answer: not all drawn, maybe solid.
 */
#include "engine/gpu/src/resources/pictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu::resources {
namespace {

// A rectangle's value rounded down, moved by `by`, held inside [0, last].
std::uint32_t held(float value, double by, std::uint32_t last) {
  // With `last` 63, 5.7 moved by -1 gives 4, 0.3 moved by -1 gives 0 and 63.2 moved by 1 gives 63.
  // The value must not be NaN, which would pass both tests and reach the cast; `reached` turns
  // such values away first.
  const double v = std::floor(static_cast<double>(value)) + by;
  if (v <= 0) return 0;
  if (v >= last) return last;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::vector<std::uint8_t> marks_of(std::uint32_t width, std::uint32_t height, std::uint32_t layers,
                                   std::span<const std::uint8_t> texels) {
  const std::size_t count = std::size_t{width} * height * layers;
  // Texels the data does not reach stay `CLEAR`; an incomplete texel at the end counts as missing.
  std::vector<std::uint8_t> marks(count, CLEAR);
  const std::size_t whole = std::min(count, texels.size() / 4);
  // The mark depends only on the fourth byte of the texel, its alpha.
  for (std::size_t t = 0; t < whole; ++t) marks[t] = mark_of(texels[t * 4 + 3]);
  return marks;
}

std::size_t GpuPicture::CacheHash::operator()(const CacheKey& k) const {
  // Multiplying after each xor makes the order of the box's values count, and the last shift
  // brings high bits down into the low ones.
  std::uint64_t h = k.layer;
  for (std::uint32_t v : {k.box.first_column, k.box.first_row, k.box.last_column, k.box.last_row})
    h = (h ^ v) * 0x100000001B3ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// The box is one texel wider on each side than the rounded rectangle, within the picture. On a 64
// by 64 layer, {8, 8, 15.5, 15.5} reaches columns and rows 7 to 16.
std::optional<TexelBox> GpuPicture::reached(std::uint32_t layer, const Rectangle& r) const {
  if (layer >= layers || !marks || marks->empty()) return std::nullopt;
  for (float v : r)
    if (!std::isfinite(v)) return std::nullopt;
  return TexelBox{held(r[0], -1, width - 1), held(r[1], -1, height - 1), held(r[2], 1, width - 1),
                  held(r[3], 1, height - 1)};
}

bool GpuPicture::all_drawn(std::uint32_t layer, const Rectangle& rectangle, bool solid) const {
  const auto box = reached(layer, rectangle);
  if (!box) return false;
  // A box with no rows has nothing undrawn in it; `any_solid` likewise finds nothing solid there.
  if (box->last_row < box->first_row) return true;
  const std::size_t plane = std::size_t{width} * height;
  const std::size_t columns = box->last_column - box->first_column + 1;
  for (std::uint32_t row = box->first_row; row <= box->last_row; ++row) {
    // Marks lie layer after layer and row after row: in a 64 by 64 picture, layer 1, row 2, column
    // 3 is at 4096 + 128 + 3 = 4227.
    const std::size_t start = layer * plane + std::size_t{row} * width + box->first_column;
    if (start + columns > marks->size()) return false;
    const std::uint8_t* p = marks->data() + start;
    // With `solid` each mark must be `SOLID`; without it, it is enough that none is `CLEAR`.
    if (solid ? !std::all_of(p, p + columns, [](std::uint8_t m) { return m == SOLID; })
              : std::memchr(p, CLEAR, columns) != nullptr)
      return false;
  }
  return true;
}

bool GpuPicture::any_solid(std::uint32_t layer, const Rectangle& rectangle) const {
  const auto box = reached(layer, rectangle);
  if (!box) return true;
  const CacheKey key{layer, *box};
  // Keyed by the texel box, so rectangles that round to the same texels share an answer. Answers
  // are not dropped here, so they hold only while `marks` stays the same.
  if (auto found = solid_cache.find(key); found != solid_cache.end()) return found->second;
  bool any = false;
  const std::size_t plane = std::size_t{width} * height;
  const std::size_t columns = box->last_column - box->first_column + 1;
  for (std::uint32_t row = box->first_row; row <= box->last_row && !any && box->last_row >= box->first_row; ++row) {
    const std::size_t start = layer * plane + std::size_t{row} * width + box->first_column;
    if (start + columns > marks->size()) break;
    any = std::memchr(marks->data() + start, SOLID, columns) != nullptr;
  }
  solid_cache.emplace(key, any);
  return any;
}

// A texture needs at least one texel each way, so 0 by 64 with 0 layers becomes 1 by 64 with 1.
PictureSize raised(std::uint32_t width, std::uint32_t height, std::uint32_t layers) {
  return {std::max(width, 1u), std::max(height, 1u), std::max(layers, 1u)};
}

gpu_backend::Texture texture_of(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
                                PictureSize size, std::span<const std::uint8_t> texels, const std::string& label,
                                std::uint32_t also) {
  using namespace gpu_backend;
  TextureDescriptor d;
  d.label = label;
  d.size = {size.width, size.height, size.layers};
  d.format = TextureFormat::rgba8unorm;
  d.usage = TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING | also;
  Texture texture = device.create_texture(d);
  // Counted in 64 bits: 16384 by 16384 with 4 layers is already 2^32 bytes.
  const std::uint64_t length = std::uint64_t{size.width} * 4 * size.height * size.layers;
  // Declared outside the branch because `data` may still view it when the texture is written.
  std::vector<std::uint8_t> padded;
  std::span<const std::uint8_t> data = texels;
  // The write needs exactly `length` bytes, so short data is filled up with zeros and long data is
  // cut.
  if (texels.size() != length) {
    padded.assign(length, 0);
    // No texels (a picture whose record is missing) leave it all zeros.
    if (!texels.empty()) std::memcpy(padded.data(), texels.data(), std::min<std::uint64_t>(length, texels.size()));
    data = padded;
  }
  queue.write_texture({texture, 0, {0, 0, 0}, TextureAspect::all}, std::as_bytes(data),
                      {0, size.width * 4, size.height}, {size.width, size.height, size.layers});
  return texture;
}

GpuPicture upload_texels(const gpu_backend::Device& device, const gpu_backend::Queue& queue,
                         const gpu_backend::BindGroupLayout& layout, std::uint32_t width, std::uint32_t height,
                         std::uint32_t layers, std::span<const std::uint8_t> texels, const std::string& label) {
  using namespace gpu_backend;
  const PictureSize size = raised(width, height, layers);
  Texture texture = texture_of(device, queue, size, texels, label);
  TextureViewDescriptor view;
  view.label = label;
  // Set explicitly so that a picture with one layer still fits the layout, which asks for an array
  // view.
  view.dimension = TextureViewDimension::d2_array;
  GpuPicture out;
  out.bind_group = device.create_bind_group({label, layout, {{0, texture.create_view(view)}}});
  // The raised size is kept, not the one asked for, so `width - 1` and `height - 1` in `reached`
  // cannot wrap.
  out.width = size.width;
  out.height = size.height;
  out.layers = size.layers;
  return out;
}

gpu_backend::BindGroupLayout make_picture_layout(const gpu_backend::Device& device) {
  using namespace gpu_backend;
  // The unfilterable sample type rules out a filtering sampler on this texture.
  return device.create_bind_group_layout(
      {"picture",
       {{0, ShaderStage::FRAGMENT,
         TextureBindingLayout{TextureSampleType::unfilterable_float, TextureViewDimension::d2_array, false}}}});
}

}  // namespace gpu::resources
