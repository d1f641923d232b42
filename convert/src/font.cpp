/*
 * Builds two font records from disc files and writes them. The large font needs two inputs, a
 * picture for the glyphs and the program file for their widths; the small one needs just its
 * picture, which is read once as words for the colours and again as 4-bit texels. In convert, the
 * program file has to pass its check before large reads widths from a fixed offset in it.
 */
#include "convert/src/font.hpp"

#include <algorithm>
#include <cstring>

#include "convert/src/extract.hpp"
#include "convert/src/step_records.hpp"

namespace convert::font {

using engine::fail;
using engine::named::field;

// A member added to the struct needs a line here too, or the visitor does not see it.
void Font::visit(engine::named::Visitor& v) {
  field(v, "atlas", atlas);
  field(v, "per_row", per_row);
  field(v, "glyph_width", glyph_width);
  field(v, "glyph_height", glyph_height);
  field(v, "first", first);
  field(v, "widths", widths);
  field(v, "exclamation", exclamation);
  field(v, "ampersand", ampersand);
}

void SmallFont::visit(engine::named::Visitor& v) {
  field(v, "atlas", atlas);
  field(v, "per_row", per_row);
  field(v, "glyph_width", glyph_width);
  field(v, "glyph_height", glyph_height);
  field(v, "first", first);
  field(v, "widths", widths);
}

namespace {

constexpr std::uint32_t SLICE = 256;
constexpr std::uint32_t PER_ROW = 21;
constexpr std::uint32_t WIDE = 12;
constexpr std::uint32_t HIGH = 16;

}  // namespace

engine::Result<Font> large(std::span<const std::uint8_t> program, std::span<const std::uint8_t> file) {
  auto pictures = pictures::from_tim(file);
  if (!pictures) return std::move(pictures).take_error();
  if (pictures->empty()) return fail("the font file has no picture");
  if (program.size() < WIDTHS_AT + GLYPHS) return fail("BODYPROG is too short for the glyph widths");
  // The local variable hides the namespace of the same name, but lookup before :: skips variables,
  // so the type still resolves.
  const pictures::Picture& source = pictures->front();
  if (source.width < 4 * SLICE || source.height < HIGH) {
    return fail("the font file is {}x{}, too small for {} glyphs", source.width, source.height, GLYPHS);
  }
  Font font;
  font.atlas.width = PER_ROW * WIDE;  // 252
  font.atlas.height = 4 * HIGH;       // 64
  font.atlas.texels.resize(std::size_t{font.atlas.width} * font.atlas.height * 4);
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (std::uint32_t r = 0; r < HIGH; ++r) {
      // Slice k becomes atlas row k. Glyph 30, for instance, is column 9 of row 1, so its pixels
      // come from source column 256 + 108 = 364 and land at x 108, y 16.
      const std::uint8_t* from = source.texels.data() + (std::size_t{r} * source.width + SLICE * k) * 4;
      std::uint8_t* to = font.atlas.texels.data() + std::size_t{HIGH * k + r} * font.atlas.width * 4;
      std::memcpy(to, from, std::size_t{font.atlas.width} * 4);
    }
  }
  font.per_row = PER_ROW;
  font.glyph_width = WIDE;
  font.glyph_height = HIGH;
  font.first = 39;
  font.widths.assign(program.begin() + WIDTHS_AT, program.begin() + WIDTHS_AT + GLYPHS);
  // '!' (33) and '&' (38) lie below the first code, 39, so subtracting it cannot reach them and
  // they need glyph numbers of their own.
  font.exclamation = 53;
  font.ampersand = 55;
  return font;
}

engine::Result<SmallFont> small(std::span<const std::uint8_t> file) {
  auto words = pictures::tim_words(file);
  if (!words) return std::move(words).take_error();
  // A picture 256 pixels wide has 64 words a row at 4 bits a pixel, so the colours start at word
  // 15 * 64 + 32 = 992 and at least 1008 words are needed.
  const std::size_t colours_at = std::size_t{15} * words->width + 32;
  if (words->words.size() < colours_at + 16) return fail("the 8-pixel font file is too small for its colours");
  std::array<std::uint16_t, 16> colours;
  std::copy_n(words->words.begin() + colours_at, 16, colours.begin());

  if (file.size() < 4 || (file[0] | file[1] << 8 | file[2] << 16 | std::uint32_t{file[3]} << 24) != 0x10) {
    return fail("not a TIM picture");
  }
  // A file too short to hold the flags gets a value that the next check refuses.
  const std::uint32_t flags =
      file.size() < 8 ? 0xffffffffu : (file[4] | file[5] << 8 | file[6] << 16 | std::uint32_t{file[7]} << 24);
  if (flags != 0) return fail("a TIM picture's flags are {:#x}, not 4-bit pixels without a colour table", flags);
  // With no colour table in between, the pixel block follows the 8 header bytes directly.
  auto body = pictures::block(file, 8);
  if (!body) return std::move(body).take_error();

  SmallFont font;
  font.atlas = pictures::through_palette(body->width, body->words, colours);
  // 256 is 32 glyphs of 8 pixels, and the height must be whole glyph rows for the width count
  // below to come out exact.
  if (font.atlas.width != 256 || font.atlas.height % 8 != 0) {
    return fail("the 8-pixel font file is {}x{}", font.atlas.width, font.atlas.height);
  }
  font.per_row = 32;
  font.glyph_width = 8;
  font.glyph_height = 8;
  font.first = 42;
  font.widths.assign(std::size_t{32} * (font.atlas.height / 8), 8);
  return font;
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  auto program = extract::file(disc, PROGRAM);
  if (!program) return std::move(program).take_error();
  if (auto checked = convert::disc::check_program(disc, PROGRAM, *program); !checked) return checked;
  auto file = extract::file(disc, LARGE_FILE);
  if (!file) return std::move(file).take_error();
  auto font = large(*program, *file);
  if (!font) return std::move(font).take_error();
  if (auto written = convert::write_record(folder, "font/font", *font); !written) {
    return fail("font/font: {}", written.error());
  }

  auto small_file = extract::file(disc, SMALL_FILE);
  if (!small_file) return std::move(small_file).take_error();
  auto small_font = small(*small_file);
  if (!small_font) return std::move(small_font).take_error();
  if (auto written = convert::write_record(folder, "font/small", *small_font); !written) {
    return fail("font/{}: {}", "small", written.error());
  }
  return {};
}

}  // namespace convert::font
