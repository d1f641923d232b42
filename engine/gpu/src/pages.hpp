#pragma once
// The renderer's own pictures of the console's texture pages that the game's
// 2D draws name by number rather than by a picture of the game's texture
// table: the flare's glow (page 6, its halo), rays (page 5) and ghosts
// (page 7). No converted picture holds them, so they are made here, texels
// as the console keeps them (5-bit grey, the see-through bit set, black
// clear) so that the glow's added draws add them.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "engine/gpu/src/gpu_backend.hpp"
#include "engine/gpu/src/resources/pictures.hpp"

namespace gpu::pages {

// A page's side in texels.
inline constexpr std::uint32_t SIDE = 256;

// The pages the renderer keeps.
inline constexpr std::array<std::uint32_t, 3> KEPT = {5, 6, 7};

// A kept page's texels, SIDE × SIDE RGBA rows top down; empty for a page
// the renderer keeps none of.
std::vector<std::uint8_t> texels_of(std::uint32_t page);

// The kept pages on the card, by the ids the draws name them with.
std::map<engine::draw2d::TexId, gpu::resources::GpuPicture> made(const gpu_backend::Device& device,
                                                                 const gpu_backend::Queue& queue,
                                                                 const gpu_backend::BindGroupLayout& layout);

}  // namespace gpu::pages
