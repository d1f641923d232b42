#pragma once
// The pictures 3D drawing needs, as texture-array records under
// "pictures3d" (a picture's palettes are its layers), and the index that
// says which picture serves which material name: the character, world and
// item pictures, then the named effect pictures, some of them computed from
// a disc picture's raw texels.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/src/pictures.hpp"
#include "engine/core/src/result.hpp"

namespace convert::pictures3d {

using pictures::Picture;

// ---- pictures made from raw texels ----------------------------------------

// 4-bit texel words through a palette of 16 colour words by the colour rule:
// 4 x `width` texels wide, words / `width` rows high.
Picture through_colours(std::uint32_t width, std::span<const std::uint16_t> words,
                        const std::array<std::uint16_t, 16>& palette);

// The same with the palette taken from the picture itself: the 16 words that
// start pixel row `row` (words width x row to width x row + 15). Only
// "TIM/BG_ETC.TIM" is read this way, and its name is in the message.
engine::Result<Picture> through_row(std::uint32_t width, std::span<const std::uint16_t> words, std::uint32_t row);

// The dirt decals' two palettes from a colour row c0..c15 around c7: entries
// 7 and up of the add palette lighten by (ci - c7), entries below 7 of the
// subtract palette darken by (c7 - ci), each channel clamped to 0..31, bit 15
// set; every other entry, and every entry whose ci is 0, is 0.
struct Dirt {
  std::array<std::uint16_t, 16> add{};
  std::array<std::uint16_t, 16> subtract{};
};
Dirt dirt_colours(const std::array<std::uint16_t, 16>& row);

// One blur of 4-bit texels: each becomes (s + 7) / 8, s the sum of its eight
// neighbours, those outside the grid counting 0 (the divisor stays 8).
std::vector<std::uint16_t> blurred(std::uint32_t width, std::span<const std::uint16_t> words);

// The water wave's 128 layers of 32 x 256 texels, accumulated over 256 steps
// from two scrolling windows over the wave picture. A picture too small for
// the texels the windows read is refused.
engine::Result<std::vector<Picture>> wave_layers(const Picture& picture);

}  // namespace convert::pictures3d
