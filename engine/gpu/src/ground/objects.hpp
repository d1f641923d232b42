#pragma once
// What the still objects' bake shares with the rooms' bake.

#include <array>
#include <cstdint>
#include <vector>

namespace gpu::ground::objects {

// Gives closed-in texels the mean of their seen neighbours (of eight), pass
// after pass until none is left that a known texel touches. Rows are
// `width` texels; nothing happens unless some texel is closed in and some open.
void seen_spread(std::vector<std::array<std::uint8_t, 2>>& texels, const std::vector<bool>& closed,
                 std::uint32_t width);

}  // namespace gpu::ground::objects
