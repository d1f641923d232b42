/*
 * Works out the console's colour steps in whole numbers, so that results match exactly;
 * console_dither adds console_dot's offset before cutting to 5 bits.
 */
#include "engine/gpu/src/renderer/scene.hpp"

#include <algorithm>
#include <cmath>

namespace gpu::renderer {

int console_dot(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t a = x ^ y;
  const std::uint32_t bits = ((a & 1u) << 3) | ((y & 1u) << 2) | (a & 2u) | ((y & 2u) >> 1);
  return static_cast<int>(bits >> 1) - 4;
}

// 102 with dot 3 gives 105 >> 3 = 13, so 104; with dot −4 it gives 96. The clamp catches 0 − 4 and
// 255 + 3.
int console_dither(int v, std::uint32_t x, std::uint32_t y) {
  return std::clamp((v + console_dot(x, y)) >> 3, 0, 31) * 8;
}

int quarter_of(int value) { return std::max(value - 12, 0) / 4; }

int texel_5bit(int byte) { return (std::clamp(byte, 0, 255) / 8) * 8; }

int lit_texel(int texel, int level) { return std::min(texel * level / 128, 255); }

}  // namespace gpu::renderer
