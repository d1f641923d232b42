#include "engine/gpu/src/pages.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace gpu::pages {

namespace {

// Each shape gives how bright a texel of a page's drawn square is, 0 to 1,
// at (s, t): its place across and down the square, 0 to 1.

// The halo: brightest at the middle, gone at the edge.
double halo(double s, double t) {
  const double r = std::hypot(s - 0.5, t - 0.5) * 2;
  return r < 1 ? (1 - r) * (1 - r) : 0;
}

// A ray along the square's diagonal from its first corner (at the flare) to
// its last (the ray's tip): thin, fading toward the tip.
double ray(double s, double t) {
  const double along = (s + t) / 2, across = std::abs(s - t);
  const double width = std::max(0.0, 1 - across / 0.3);
  return std::max(0.0, 1 - along) * width * width;
}

// A ghost: a faint disc, brighter toward its rim, with a soft edge.
double ghost(double s, double t) {
  const double r = std::hypot(s - 0.5, t - 0.5) * 2;
  if (r >= 1) return 0;
  if (r >= 0.75) return (1 - r) / 0.25;
  return 0.2 + 0.8 * std::pow(r / 0.75, 3);
}

// Where each kept page's picture lies on it (in texels, as the glow's
// pieces place it) and its shape.
struct Drawn {
  std::uint32_t page;
  std::uint32_t u, v, side;
  double (*shape)(double, double);
};
constexpr Drawn DRAWN[] = {{5, 32, 64, 32, ray}, {6, 0, 0, 64, halo}, {7, 64, 0, 64, ghost}};

}  // namespace

std::vector<std::uint8_t> texels_of(std::uint32_t page) {
  const auto drawn = std::find_if(std::begin(DRAWN), std::end(DRAWN), [&](const Drawn& d) { return d.page == page; });
  if (drawn == std::end(DRAWN)) return {};
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(SIDE) * SIDE * 4, 0);
  for (std::uint32_t y = 0; y < drawn->side; ++y) {
    for (std::uint32_t x = 0; x < drawn->side; ++x) {
      const double s = (x + 0.5) / drawn->side, t = (y + 0.5) / drawn->side;
      const auto level = static_cast<std::uint32_t>(std::lround(std::clamp(drawn->shape(s, t), 0.0, 1.0) * 31));
      // Black stays clear, as the console's colour word 0 is.
      if (level == 0) continue;
      const auto grey = static_cast<std::uint8_t>((level << 3) | (level >> 2));
      std::uint8_t* at = &texels[(static_cast<std::size_t>(drawn->v + y) * SIDE + drawn->u + x) * 4];
      at[0] = at[1] = at[2] = grey;
      at[3] = 128;  // the see-through bit: only such texels are added
    }
  }
  return texels;
}

std::map<engine::draw2d::TexId, gpu::resources::GpuPicture> made(const gpu_backend::Device& device,
                                                                 const gpu_backend::Queue& queue,
                                                                 const gpu_backend::BindGroupLayout& layout) {
  std::map<engine::draw2d::TexId, gpu::resources::GpuPicture> pages;
  for (std::uint32_t page : KEPT) {
    const std::vector<std::uint8_t> texels = texels_of(page);
    pages.emplace(engine::draw2d::page_texture(page),
                  gpu::resources::upload_texels(device, queue, layout, SIDE, SIDE, 1, texels,
                                                "page " + std::to_string(page)));
  }
  return pages;
}

}  // namespace gpu::pages
