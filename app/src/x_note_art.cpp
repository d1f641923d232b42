/*
 * Supplies the badge's raw material: grey coverage for letters, drawn with FreeType, and button
 * icons cut from a picture. A font path comes from find_font, Face::open turns it into a face, and
 * set_axis may adjust that before any text is set. set_word and glyph then scale the face so that
 * ascender to descender spans the wanted pixel size, and render unhinted outlines at fractions of
 * a pixel. Both change the size and the glyph slot inside the face even though they take it as
 * const, so one face must not be used from two threads at once.
 */
#include "app/src/x_note_art.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include "engine/platform/src/text.hpp"

namespace quellmoor_vantorel::x_note_art {

// Owns the FreeType handles. Either may still be null when open gives up half way, and the
// destructor allows for that.
struct Face::Inner {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Inner() {
    // The face goes first: closing the library also destroys its faces, and the handle would then
    // be stale.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// Each failure returns through Inner's destructor, which frees whatever was opened by then.
engine::Result<Face> Face::open(const std::filesystem::path& path) {
  auto inner = std::make_shared<Face::Inner>();
  if (FT_Init_FreeType(&inner->library) != 0) return engine::fail("FreeType does not start");
  // Index 0 takes the first face of a font collection.
  if (FT_New_Face(inner->library, path.c_str(), 0, &inner->face) != 0)
    return engine::fail("{}: not a font", path.string());
  // Bitmap-only fonts are turned away because all the scaling here rests on outline units.
  if (!FT_IS_SCALABLE(inner->face)) return engine::fail("{}: not an outline font", path.string());
  Face face;
  face.inner = std::move(inner);
  return face;
}

// True only if the font has the axis and FreeType took the value; on false the caller can go on
// with the face.
bool Face::set_axis(std::string_view tag, double value) {
  if (tag.size() != 4 || !FT_HAS_MULTIPLE_MASTERS(inner->face)) return false;
  FT_MM_Var* axes = nullptr;
  if (FT_Get_MM_Var(inner->face, &axes) != 0) return false;
  const FT_ULong wanted = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  std::vector<FT_Fixed> coords(axes->num_axis);
  bool found = false;
  for (FT_UInt i = 0; i < axes->num_axis; ++i) {
    // FreeType wants a value for each axis, so the others get their defaults. A second call for
    // another axis therefore undoes the first.
    coords[i] = axes->axis[i].def;
    if (axes->axis[i].tag == wanted) {
      // Axis values are 16.16 fixed point: 590 becomes 38666240.
      coords[i] = static_cast<FT_Fixed>(std::lround(value * 65536.0));
      found = true;
    }
  }
  if (found) found = FT_Set_Var_Design_Coordinates(inner->face, axes->num_axis, coords.data()) == 0;
  FT_Done_MM_Var(inner->library, axes);
  return found;
}

// The first listed path that is a regular file wins, without a check that it is a font; the system
// is asked only when none exists.
std::optional<std::filesystem::path> find_font(const std::vector<std::filesystem::path>& files,
                                               std::string_view family) {
  for (const std::filesystem::path& file : files) {
    // With an error code a path that can't be looked at counts as absent instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) return file;
  }
  if (family.empty()) return std::nullopt;
  // A configuration of its own for the one look-up, let go after it: none of
  // fontconfig's caches stays behind for the process's end.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), &FcConfigDestroy);
  if (!config) return std::nullopt;
  std::optional<std::filesystem::path> found;
  const std::string name(family);
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (!pattern) return std::nullopt;
  // Both substitutions have to be made before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(config.get(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config.get(), pattern, &result)) {
    // Fontconfig always answers something: only the family asked for is taken.
    FcChar8* matched_family = nullptr;
    FcChar8* file = nullptr;
    // The strings belong to the match, so the path is copied out before the pattern is destroyed.
    // The name must agree exactly, letter case included.
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        reinterpret_cast<const char*>(matched_family) == name)
      found = std::filesystem::path(reinterpret_cast<const char*>(file));
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

// Works in two passes: the first walks the pen over the text to find each glyph's place and the
// total width, the second renders into a grid of that size. A size that is not positive, NaN
// included, gives an empty word.
Word set_word(std::string_view text, const Face& face, float pixel_size) {
  Word word;
  FT_Face f = face.inner->face;
  const double units = static_cast<double>(f->ascender) - static_cast<double>(f->descender);
  if (!(pixel_size > 0) || units <= 0) return word;
  // The descender is normally negative, so units is the full line height. Ascender 1900 and
  // descender -500 at 24 pixels give a scale of 0.01 and a baseline 19 pixels down; an em of 2048
  // units is then 20.48 pixels, or 1311 in 26.6.
  const double scale = pixel_size / units;
  const double baseline = scale * f->ascender;
  // The outlines are loaded at an em of scale × units per em (26.6 points at 72 per inch).
  const auto em = static_cast<FT_F26Dot6>(std::max<long>(1, std::lround(scale * f->units_per_EM * 64.0)));
  FT_Set_Char_Size(f, 0, em, 72, 72);

  struct Placed {
    FT_UInt glyph;
    double x;
  };
  std::vector<Placed> placed;
  double pen = 0;
  FT_UInt previous = 0;
  for (char32_t point : platform::text::decode(text)) {
    const FT_UInt glyph = FT_Get_Char_Index(f, point);
    if (!placed.empty() && FT_HAS_KERNING(f)) {
      FT_Vector kern{0, 0};
      // Kerning moves the pen before the glyph is placed, as it belongs to the pair.
      if (FT_Get_Kerning(f, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0) pen += scale * kern.x;
    }
    placed.push_back({glyph, pen});
    // Advances are read in font units and scaled here, so the pen keeps its fractions and no
    // rounding adds up along the word.
    if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE) == 0) pen += scale * f->glyph->metrics.horiAdvance;
    previous = glyph;
  }
  word.baseline = static_cast<float>(baseline);
  // Two spare columns, and two rows below, take in smoothed edges; anything past them is dropped
  // when the pixels are copied.
  word.width = static_cast<std::uint32_t>(std::ceil(pen) + 2);
  word.height = static_cast<std::uint32_t>(std::ceil(baseline - scale * f->descender) + 2);
  word.coverage.assign(std::size_t{word.width} * word.height, 0.0f);

  const double base_row = std::floor(baseline);
  for (const Placed& p : placed) {
    // Hinting would snap the outline to whole pixels and spoil the shift below.
    if (FT_Load_Glyph(f, p.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
    FT_GlyphSlot slot = f->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    // The fractions of the pen and of the baseline move the outline itself.
    const double column = std::floor(p.x);
    // A pen at 12.25 gives column 12 and a shift of 16/64. FreeType's y points up, so moving down
    // by the baseline's fraction takes a minus.
    FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((p.x - column) * 64.0)),
                         -static_cast<FT_Pos>(std::lround((baseline - base_row) * 64.0)));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& bitmap = slot->bitmap;
    const long left = static_cast<long>(column) + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline: base row 19 and bitmap_top 14 put the first row
    // at 5.
    const long top = static_cast<long>(base_row) - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const long y = top + static_cast<long>(row);
      if (y < 0 || y >= static_cast<long>(word.height)) continue;
      // Rows are pitch bytes apart, which can differ from the width.
      const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const long x = left + static_cast<long>(col);
        if (x < 0 || x >= static_cast<long>(word.width) || line[col] == 0) continue;
        float& c = word.coverage[static_cast<std::size_t>(y) * word.width + static_cast<std::size_t>(x)];
        // Where neighbouring glyphs touch, their coverage adds up, held at 1.
        c = std::min(1.0f, c + static_cast<float>(line[col]) / 255.0f);
      }
    }
  }

  // An estimate that stands unless the font has an outline for C to measure.
  word.capital = 0.7f * pixel_size;
  const FT_UInt c = FT_Get_Char_Index(f, U'C');
  if (c != 0 && FT_Load_Glyph(f, c, FT_LOAD_NO_SCALE) == 0 && f->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
      f->glyph->outline.n_points > 0) {
    FT_BBox box;
    FT_Outline_Get_CBox(&f->glyph->outline, &box);
    // The glyph was loaded unscaled, so its top is in font units: 1450 at scale 0.01 is 14.5
    // pixels.
    word.capital = static_cast<float>(scale * static_cast<double>(box.yMax));
  }
  return word;
}

// In font units, not pixels; the descender is normally negative.
Heights heights(const Face& face) {
  const FT_Face f = face.inner->face;
  return {static_cast<double>(f->ascender), static_cast<double>(f->descender)};
}

// In font units and without kerning; times pixel size / (ascender - descender) it gives pixels. A
// character the font lacks counts as 0.
double advance(const Face& face, char32_t point) {
  const FT_Face f = face.inner->face;
  const FT_UInt index = FT_Get_Char_Index(f, point);
  if (index == 0 || FT_Load_Glyph(f, index, FT_LOAD_NO_SCALE) != 0) return 0;
  return static_cast<double>(f->glyph->metrics.horiAdvance);
}

// Renders one character with its origin on the baseline at x, y. Unlike advance, it draws the
// font's missing-glyph shape for an unknown character. Any failure gives an empty Glyph.
Glyph glyph(const Face& face, char32_t point, float pixel_size, double x, double y) {
  Glyph g;
  const FT_Face f = face.inner->face;
  const double units = static_cast<double>(f->ascender) - static_cast<double>(f->descender);
  if (!(pixel_size > 0) || units <= 0) return g;
  const double scale = pixel_size / units;
  const auto em = static_cast<FT_F26Dot6>(std::max<long>(1, std::lround(scale * f->units_per_EM * 64.0)));
  FT_Set_Char_Size(f, 0, em, 72, 72);
  const FT_UInt index = FT_Get_Char_Index(f, point);
  if (FT_Load_Glyph(f, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return g;
  FT_GlyphSlot slot = f->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return g;
  // The origin's fractions move the outline; its whole pixels move the bitmap.
  const double column = std::floor(x), row = std::floor(y);
  FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((x - column) * 64.0)),
                       -static_cast<FT_Pos>(std::lround((y - row) * 64.0)));
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bitmap = slot->bitmap;
  g.width = bitmap.width;
  g.height = bitmap.rows;
  // Left and top may be negative or lie past the target, as nothing is clipped here.
  g.left = static_cast<std::int64_t>(column) + slot->bitmap_left;
  g.top = static_cast<std::int64_t>(row) - slot->bitmap_top;
  g.coverage.resize(std::size_t{g.width} * g.height);
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
    for (unsigned c = 0; c < bitmap.width; ++c) g.coverage[std::size_t{r} * g.width + c] = line[c] / 255.0f;
  }
  return g;
}

// Cuts 16 icons, as many as the four bits used for an icon's number can name.
engine::Result<std::vector<Icon>> cut_icons(const convert::pictures::Picture& picture) {
  const std::uint64_t w = picture.width, h = picture.height;
  // Checked once up front, so the loops below can index the texels without tests of their own.
  if (w < 128 || h < 256 || picture.texels.size() < w * h * 4)
    return engine::fail("the picture of the buttons is too small");
  std::vector<Icon> icons(16);
  for (std::uint32_t i = 0; i < 16; ++i) {
    // Flipping bit 128 swaps the halves: icons 0 to 7 start at rows 128 to 240, icons 8 to 15 at
    // rows 0 to 112.
    const std::uint32_t first_row = (16 * i) ^ 128;
    for (std::uint32_t row = 0; row < Icon::SIDE; ++row) {
      for (std::uint32_t col = 0; col < Icon::SIDE; ++col) {
        const std::uint8_t* texel = &picture.texels[((first_row + row) * w + 116 + col) * 4];
        // Alpha is cut down to 0 or 1, so a faint texel counts as fully solid when the icon is
        // drawn.
        icons[i].pixels[row * Icon::SIDE + col] = {texel[0], texel[1], texel[2],
                                                   static_cast<std::uint8_t>(texel[3] != 0 ? 1 : 0)};
      }
    }
  }
  return icons;
}

}  // namespace quellmoor_vantorel::x_note_art
