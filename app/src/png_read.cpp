/*
 * Decodes a PNG from an open file or from memory into one tightly packed block of 8-bit samples.
 * Both decode overloads only choose how libpng gets its bytes; decode_with does the rest: header,
 * size check, conversions, then pixels. libpng reports errors by a jump back to the setjmp mark,
 * where the reader is destroyed and the stored message becomes the failed result.
 */
#include "app/src/png_read.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>

namespace quellmoor_vantorel::png_read {
namespace {

struct Failure {
  std::string text;
};

// libpng requires that an error handler never returns. The message goes into the caller's Failure
// before the jump, so it outlives this frame.
void on_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  failure->text = message ? message : "not a PNG";
  std::longjmp(png_jmpbuf(png), 1);
}
// With no handler given, libpng would print warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

// The bytes still to hand to the decoder.
struct Held {
  std::span<const std::uint8_t> rest;
};

void read_held(png_structp png, png_bytep out, png_size_t count) {
  auto* held = static_cast<Held*>(png_get_io_ptr(png));
  // png_error jumps away, so the copy below never runs past the span. The jump skips destructors,
  // so nothing that needs one may be alive here.
  if (count > held->rest.size()) png_error(png, "the picture ends early");
  std::memcpy(out, held->rest.data(), count);
  held->rest = held->rest.subspan(count);
}

Colour colour_of(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: return Colour::grey;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return Colour::grey_alpha;
    case PNG_COLOR_TYPE_RGB: return Colour::rgb;
    case PNG_COLOR_TYPE_RGB_ALPHA: return Colour::rgba;
    default: return Colour::other;
  }
}

// The decoding itself, once `source` has told libpng where the bytes are.
engine::Result<Decoded> decode_with(const std::function<void(png_structp)>& source, const Ways& ways) {
  Failure failure;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  if (!png) return engine::fail("no PNG reader");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return engine::fail("no PNG reader");
  }
  // Everything the reader fills lives outside the jump's reach.
  Decoded decoded;
  // Declared before the mark so that its memory is still released when an error jumps back.
  std::vector<png_bytep> rows;
  // `png` and `info` are not changed after this mark, so both are still valid for the clean-up
  // after a jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return engine::fail("{}", failure.text);
  }
  bool too_large = false;  // after the jump's mark: a jump back cannot leave it stale
  source(png);
  png_read_info(png, info);
  decoded.width = png_get_image_width(png, info);
  decoded.height = png_get_image_height(png, info);
  // Tested on the header alone, before the pixel buffer is sized from the picture's own numbers.
  if (decoded.width > ways.largest_side || decoded.height > ways.largest_side) {
    too_large = true;
  } else {
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_packing(png);
    if (ways.add_alpha) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Applies the conversions to `info`; colour, channels and row size must be read after it. A
    // palette picture 100 wide with alpha added then gives 4 channels and 400 bytes a row.
    png_read_update_info(png, info);
    decoded.colour = colour_of(png_get_color_type(png, info));
    decoded.channels = png_get_channels(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    decoded.bytes.resize(row_bytes * decoded.height);
    rows.resize(decoded.height);
    // The rows point into `bytes`, which must not be resized until the image is read.
    for (png_uint_32 y = 0; y < decoded.height; ++y) rows[y] = decoded.bytes.data() + y * row_bytes;
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (too_large)
    return engine::fail("{} x {}: larger than {} a side", decoded.width, decoded.height, ways.largest_side);
  return decoded;
}

}  // namespace

bool signed_as_png(std::span<const std::uint8_t> head) {
  // The size is tested first, so a short head is simply no PNG; png_sig_cmp answers 0 for a match.
  return head.size() >= SIGNATURE_SIZE && png_sig_cmp(head.data(), 0, SIGNATURE_SIZE) == 0;
}

std::string_view name(Colour colour) {
  switch (colour) {
    case Colour::grey: return "grey";
    case Colour::grey_alpha: return "grey with alpha";
    case Colour::rgb: return "colour";
    case Colour::rgba: return "colour with alpha";
    case Colour::other: break;
  }
  return "an unknown colour type";
}

engine::Result<Decoded> decode(std::FILE* in, const Ways& ways) {
  // Reading starts at the file's current position, which must be the signature: libpng is not told
  // of any bytes already taken.
  return decode_with([in](png_structp png) { png_init_io(png, in); }, ways);
}

engine::Result<Decoded> decode(std::span<const std::uint8_t> bytes, const Ways& ways) {
  // libpng keeps a pointer to `held`, which lives until decode_with returns; the picture's bytes
  // are not copied beforehand.
  Held held{bytes};
  return decode_with([&held](png_structp png) { png_set_read_fn(png, &held, read_held); }, ways);
}

}  // namespace quellmoor_vantorel::png_read
