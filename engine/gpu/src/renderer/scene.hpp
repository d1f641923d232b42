#pragma once
// The scene picture's write rules as the CPU works them: every value the
// scene shader writes is one of the game's whole colour values over its
// white (248, 31 steps of 8), laid by the write rule of output.hpp. These
// are the references the scene's pixels are checked against.

#include <cstdint>

namespace gpu::renderer {

// The game's white: the picture stores a value v as v / 248.
inline constexpr int WHITE = 248;

// The console's 4 × 4 dot at a game pixel, −4..3, worked from the place's
// bits.
int console_dot(std::uint32_t x, std::uint32_t y);

// The console dither of a whole value at a game pixel, in 248ths.
int console_dither(int v, std::uint32_t x, std::uint32_t y);

// What "add a quarter" writes of a picture value (in 248ths): the quarter
// less the 12 the console's quarter lost on average.
int quarter_of(int value);

// A texel's colour in the console's 5 bits (0..248) from its byte.
int texel_5bit(int byte);

// The lit texel: min(t × l / 128, 255), the corner colour whole.
int lit_texel(int texel, int level);

}  // namespace gpu::renderer
