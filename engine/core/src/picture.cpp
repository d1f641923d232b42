/*
 * Reads the picture keys of the settings into a Picture, writes a Picture back out as the same
 * keys, and computes where the game's image is drawn in the output. One set of word tables serves
 * both directions, so a word written by keys() is one that from_settings() accepts. A bad value is
 * reported and leaves its field as it was, so from_settings() still answers a complete Picture.
 * Placing is plain integer arithmetic on the sizes handed in, with a 4:3 Area such as area_of()
 * gives as the frame to fit into.
 */
#include "engine/core/src/picture.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/settings.hpp"

namespace engine::picture {

namespace values = engine::setting_values;
using settings::report_bad;

namespace {

// A key's words and the values they stand for.
template <typename T>
struct Word {
  // Has to view a string literal: word_in() hands out data() as a C string, which needs the
  // terminating zero.
  std::string_view word;
  T value;
};

constexpr Word<Scale> SCALES[] = {
    {"original", Scale::Original}, {"sharpest", Scale::Sharpest}, {"fill", Scale::Fill}, {"fillhard", Scale::FillHard}};
constexpr Word<Dots> DOTS[] = {{"grid", Dots::Grid}, {"whole", Dots::Whole}, {"pixel", Dots::Pixel}};
constexpr Word<JitterKind> KINDS[] = {{"jitter", JitterKind::Jitter}, {"fine", JitterKind::Fine}};
constexpr Word<Effects> EFFECTS[] = {
    {"full", Effects::Full}, {"dither", Effects::Dither}, {"fine", Effects::Fine}, {"large", Effects::Large}};
constexpr Word<Steady> STEADIES[] = {{"off", Steady::Off}, {"on", Steady::On}, {"moving", Steady::Moving}};

// Exact, case-sensitive match; none tells the caller to keep its value and report the text.
template <typename T, std::size_t N>
std::optional<T> by_word(const Word<T> (&words)[N], std::string_view word) {
  for (const auto& w : words) {
    if (w.word == word) return w.value;
  }
  return std::nullopt;
}

template <typename T, std::size_t N>
const char* word_in(const Word<T> (&words)[N], T value) {
  for (const auto& w : words) {
    if (w.value == value) return w.word.data();
  }
  // A value without a row gets the table's first word, so callers never receive null.
  return words[0].word.data();
}

// Each key is looked up once; a missing key leaves the field alone.
struct Reader {
  const settings::Settings& settings;

  std::optional<std::string> value(std::string_view key) const { return settings.get(key); }

  // A whole number clamped into [low, high]; bad text prints the number line.
  std::optional<std::int64_t> whole(std::string_view key, const std::string& text, std::int64_t low,
                                    std::int64_t high) const {
    const auto number = values::whole(text);
    if (!number) {
      log::line("settings", "{}={}: a whole number {} to {}: the default kept", key, text, low, high);
      // None here makes the caller skip its assignment; that is how the default is kept.
      return std::nullopt;
    }
    // A number out of range is moved to the nearest bound without a message: jitter.grain=1000
    // becomes 800.
    return values::clamped(*number, low, high);
  }

  // The cast to T is unchecked, so low and high must themselves fit the field's type.
  template <typename T>
  void number(std::string_view key, T& field, std::int64_t low, std::int64_t high) const {
    if (const auto text = value(key)) {
      if (const auto n = whole(key, *text, low, high)) field = static_cast<T>(*n);
    }
  }

  // An on/off key; `line` prints the line for a bad value.
  template <typename Line>
  void on_off(std::string_view key, bool& field, Line line) const {
    const auto text = value(key);
    if (!text) return;
    if (const auto on = values::on_off(*text)) {
      field = *on;
    } else {
      line(*text);
    }
  }

  template <typename T, std::size_t N>
  void words(std::string_view key, T& field, const Word<T> (&table)[N], std::string_view allowed) const {
    const auto text = value(key);
    if (!text) return;
    if (const auto v = by_word(table, *text)) {
      field = *v;
    } else {
      // The field has not been touched at this point, so the word reported as kept is the one
      // still in force.
      report_bad(key, *text, allowed, word_in(table, field));
    }
  }
};

}  // namespace

const char* word_of(Scale scale) { return word_in(SCALES, scale); }
const char* word_of(Dots dots) { return word_in(DOTS, dots); }
const char* word_of(JitterKind kind) { return word_in(KINDS, kind); }
const char* word_of(Effects effects) { return word_in(EFFECTS, effects); }
const char* word_of(Steady steady) { return word_in(STEADIES, steady); }

// The largest 4:3 rectangle centred in the output. 1920 × 1080 allows a height of 1440, cut to
// 1080, so the width is 1440 and x is 240. 1000 × 1000 gives 1000 × 750 with y 125. The 64-bit
// products keep large sizes from wrapping.
Area area_of(std::uint32_t width, std::uint32_t height) {
  Area a;
  a.height = std::min(static_cast<std::uint32_t>(3ull * width / 4), height);
  a.width = std::min(width, static_cast<std::uint32_t>(4ull * a.height / 3));
  a.x = (width - a.width) / 2;
  a.y = (height - a.height) / 2;
  return a;
}

Picture Picture::from_settings(const settings::Settings& settings) {
  Picture p;
  const Reader r{settings};
  // Builds the bad-value printer for on_off(). A kept word given as a literal is not read from the
  // field, so it has to change together with that field's default.
  const auto switch_line = [](std::string_view key, const char* kept) {
    return [key, kept](const std::string& text) { report_bad(key, text, "on or off", kept); };
  };

  if (const auto text = r.value("picture.resolution")) {
    // Tested before the number, because whole() would report "native" as bad text.
    if (*text == "native") {
      p.resolution = Resolution::native();
    } else if (const auto n = r.whole("picture.resolution", *text, 1, 20)) {
      p.resolution = Resolution::times(static_cast<std::uint8_t>(*n));
    }
  }
  r.words("picture.scale", p.scale, SCALES, "original, sharpest, fill or fillhard");
  if (const auto text = r.value("picture.size")) {
    if (*text == "auto") {
      // Zero stands for auto and is reached only by the word: a typed 0 is clamped to 1.
      p.size = 0;
    } else if (const auto n = r.whole("picture.size", *text, 1, 20)) {
      p.size = static_cast<std::uint8_t>(*n);
    }
  }
  r.on_off("jitter", p.jitter.on, switch_line("jitter", "on"));
  r.number("jitter.strength", p.jitter.strength, 0, 100);
  r.number("jitter.colour", p.jitter.colour, 0, 100);
  r.number("jitter.grain", p.jitter.grain, 25, 800);
  r.on_off("original_dither", p.original_dither, switch_line("original_dither", "off"));
  r.words("jitter.dots", p.jitter.dots, DOTS, "grid, whole or pixel");
  r.words("jitter.kind", p.jitter.kind, KINDS, "jitter or fine");
  if (const auto text = r.value("jitter.steps")) {
    const auto steps = values::unsigned_16(*text);
    // Only these four counts are taken, and nothing is rounded to the nearest: 100 is reported and
    // the old count stays.
    if (steps && (*steps == 32 || *steps == 64 || *steps == 128 || *steps == 256)) {
      p.jitter.steps = *steps;
    } else {
      report_bad("jitter.steps", *text, "32, 64, 128 or 256", fmt::format("{}", p.jitter.steps));
    }
  }
  r.words("effects", p.effects, EFFECTS, "full, dither, fine or large");
  r.on_off("clearmaps", p.clear_maps, switch_line("clearmaps", "on"));
  r.words("steady", p.steady, STEADIES, "off, on or moving");
  r.on_off("steady_corners", p.steady_corners, switch_line("steady_corners", "on"));
  r.on_off("steady_textures", p.steady_textures, switch_line("steady_textures", "on"));
  r.on_off("looks.lighting", p.lighting, switch_line("looks.lighting", values::on_off_word(p.lighting)));
  if (const auto text = r.value("looks.lighting.way")) {
    if (auto way = looks::light_way_named(*text)) {
      p.light_way = *way;
    } else {
      report_bad("looks.lighting.way", *text, way.error(), looks::word_of(p.light_way));
    }
  }
  if (const auto text = r.value("full_color.smooth")) {
    // A second word for on; keys() writes it back as "on".
    if (*text == "middle") {
      p.smooth = true;
    } else if (const auto on = values::on_off(*text)) {
      p.smooth = *on;
    } else {
      report_bad("full_color.smooth", *text, "on or off", values::on_off_word(p.smooth));
    }
  }
  r.on_off("pictures.smooth", p.smooth_2d, switch_line("pictures.smooth", "off"));
  r.on_off("looks.grounding", p.grounding, switch_line("looks.grounding", values::on_off_word(p.grounding)));
  if (const auto text = r.value("looks.grounding.way")) {
    if (auto way = looks::ground_way_named(*text)) {
      p.ground_way = *way;
    } else {
      report_bad("looks.grounding.way", *text, way.error(), looks::word_of(p.ground_way));
    }
  }
  return p;
}

// Every key from_settings() reads appears here once, so a new key needs a line in both methods,
// and the reserve is the number of lines.
Pairs Picture::keys() const {
  const auto on = [](bool b) { return std::string(values::on_off_word(b)); };
  Pairs out;
  out.reserve(22);
  out.emplace_back("picture.resolution", resolution.tag == Resolution::Tag::Native
                                             ? std::string("native")
                                             : fmt::format("{}", resolution.factor));
  out.emplace_back("picture.scale", word_of(scale));
  out.emplace_back("picture.size", size == 0 ? std::string("auto") : fmt::format("{}", size));
  out.emplace_back("jitter", on(jitter.on));
  out.emplace_back("jitter.strength", fmt::format("{}", jitter.strength));
  out.emplace_back("jitter.colour", fmt::format("{}", jitter.colour));
  out.emplace_back("jitter.grain", fmt::format("{}", jitter.grain));
  out.emplace_back("jitter.dots", word_of(jitter.dots));
  out.emplace_back("jitter.kind", word_of(jitter.kind));
  out.emplace_back("jitter.steps", fmt::format("{}", jitter.steps));
  out.emplace_back("original_dither", on(original_dither));
  out.emplace_back("effects", word_of(effects));
  out.emplace_back("clearmaps", on(clear_maps));
  out.emplace_back("steady", word_of(steady));
  out.emplace_back("steady_corners", on(steady_corners));
  out.emplace_back("steady_textures", on(steady_textures));
  out.emplace_back("looks.lighting", on(lighting));
  out.emplace_back("looks.lighting.way", looks::word_of(light_way));
  out.emplace_back("full_color.smooth", on(smooth));
  out.emplace_back("pictures.smooth", on(smooth_2d));
  out.emplace_back("looks.grounding", on(grounding));
  out.emplace_back("looks.grounding.way", looks::word_of(ground_way));
  return out;
}

// The two tests cannot both hold, since one needs lighting off and the other on. Fields they do
// not name, such as size or the jitter strength, do not change the answer.
std::uint8_t Picture::look() const {
  if (resolution.is_times(1) && scale == Scale::Original && !jitter.on && original_dither &&
      effects == Effects::Dither && steady == Steady::Off && !lighting && !smooth && !grounding)
    return 0;
  if (resolution.tag == Resolution::Tag::Native && jitter.on && effects == Effects::Fine && lighting && smooth &&
      grounding)
    return 1;
  return 2;
}

// Unsigned 32-bit arithmetic throughout, rounding down; zero sizes are raised
// to 1 before any division.
Placing Picture::placing(std::uint32_t L, std::uint32_t H, Area area, std::uint32_t gw, std::uint32_t gh) const {
  using u32 = std::uint32_t;
  const u32 gw1 = std::max<u32>(gw, 1);
  const u32 gh1 = std::max<u32>(gh, 1);
  Placing out;
  const u32 n = resolution.factor;
  // A picture at least as tall as the area is drawn at the full output size instead, with placed
  // and the rectangle left at their defaults: factor 5 of 224 lines is 1120, too many for 1080.
  if (resolution.tag == Resolution::Tag::Native || n * gh1 >= area.height) {
    out.target_width = L;
    out.target_height = H;
    return out;
  }
  // Tall pictures (320 × 448, 512 × 448) get a doubled width.
  const u32 tall = 10 * gh1 / 7;
  // Rounded up: 320 × 448 gives 640 / 320 = 2 and 640 × 448 gives 1, while 256 × 224 gives 320 /
  // 256, which also becomes 2.
  const u32 k = std::max<u32>(1, (tall + gw1 - 1) / gw1);
  out.placed = true;
  out.target_width = gw1 * n * k;
  out.target_height = gh1 * n;
  // A chosen size counts in steps of 224 lines and holds only if it fits: in 1080 lines, size 3
  // gives 672, but size 5 would need 1120 and falls back to 1080.
  const u32 u = size != 0 && area.height >= 224u * size ? 224u * size : area.height;
  switch (scale) {
    case Scale::Fill:
    case Scale::FillHard:
      out.height = u;
      out.width = std::min(area.width, 4 * u / 3);
      break;
    case Scale::Original: {
      // Whole multiples of 224 lines only: 1080 gives f = 4, so 1194 × 896. Multiplying before
      // dividing by 3 loses less than dividing first, which would give 1192.
      const u32 f = std::max<u32>(1, u / 224);
      out.height = std::min(area.height, 224 * f);
      out.width = std::min(area.width, 896 * f / 3);
      break;
    }
    case Scale::Sharpest: {
      // Eighths that bring common widths near 320: 640 × 4/8, 512 × 5/8 and 256 × 10/8 all give
      // 320, and 384 × 7/8 gives 336.
      const u32 m = gw >= 576 ? 4 : gw >= 448 ? 5 : gw >= 352 ? 7 : gw >= 288 ? 8 : 10;
      const u32 lw = std::max<u32>(1, gw1 * m / 8);
      const u32 lh = std::max<u32>(1, gh > 256 ? gh1 / 2 : gh1);
      // The width is measured against the whole output, not the area, so this scale may reach past
      // the 4:3 frame at the sides.
      const u32 most = std::min(L / lw, area.height / lh);
      u32 s = std::max<u32>(1, most);
      // A chosen size is only an upper limit, and it also skips the search below.
      if (size != 0) s = std::min<u32>(s, size);
      if (size == 0 && most >= 2) {
        // The largest factor at which every console pixel covers whole output pixels.
        const auto whole = [&](u32 f) { return (lw * f) % gw1 == 0 && (lh * f) % gh1 == 0; };
        // Searches downwards, so the first hit is the largest. For 640 × 448 (lw 320, lh 224) with
        // s = 3, 960 is no multiple of 640, but f = 2 gives 640 × 448 and wins. For 512 × 224 with
        // s = 4 nothing fits and s stays 4.
        u32 found = 0;
        for (u32 f = s; f >= 2; --f) {
          if (whole(f)) {
            found = f;
            break;
          }
        }
        if (found != 0) {
          s = found;
        } else if (lw % gw1 == 0 && lh % gh1 == 0) {
          s = 1;
        }
      }
      out.width = std::min(L, s * lw);
      out.height = std::min(area.height, s * lh);
      // Centred on L and returned here because the width may exceed the area's, and the unsigned
      // subtraction after the switch would wrap. A 384 × 224 picture in 1920 × 896 is 1344 wide at
      // s = 4, against an area width of 1194.
      out.x = (L - out.width) / 2;
      out.y = area.y + (area.height - out.height) / 2;
      return out;
    }
  }
  // Neither subtraction can wrap, as the cases that arrive here cap both sides to the area.
  out.x = area.x + (area.width - out.width) / 2;
  out.y = area.y + (area.height - out.height) / 2;
  return out;
}

}  // namespace engine::picture
