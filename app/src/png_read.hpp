#pragma once
// Reading PNG pictures the user or the companion tool puts beside the game:
// one decoder for every reader, to 8-bit samples with palettes expanded,
// refusing a picture larger than its reader takes before decoding it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::png_read {

enum class Colour : std::uint8_t { grey, grey_alpha, rgb, rgba, other };

struct Ways {
  std::uint32_t largest_side = 16384;
  // Alpha 255 added to pictures that have none (grey then has alpha too).
  bool add_alpha = false;
};

// A decoded picture: rows top first, `channels` bytes a pixel.
struct Decoded {
  std::uint32_t width = 0, height = 0;
  Colour colour = Colour::other;
  std::uint32_t channels = 0;
  std::vector<std::uint8_t> bytes;
};

// The bytes a PNG file begins with.
inline constexpr std::size_t SIGNATURE_SIZE = 8;
// Whether `head` begins with a PNG's signature.
bool signed_as_png(std::span<const std::uint8_t> head);

// The name a message gives a decoded colour type.
std::string_view name(Colour colour);

// Decodes the PNG read from `in` (left open) or held in `bytes`; the
// failure's text otherwise ("{w} x {h}: larger than {n} a side" for one
// past the reader's size, before any pixel is decoded).
engine::Result<Decoded> decode(std::FILE* in, const Ways& ways);
engine::Result<Decoded> decode(std::span<const std::uint8_t> bytes, const Ways& ways);

}  // namespace quellmoor_vantorel::png_read
