/*
 * Turns a request word into the small badge laid over the game's picture, as premultiplied RGBA
 * bytes with a place. NoteDraw::overlay drives it all: it re-reads the note file through follow,
 * loads icons and font once through load_art, and then works in two cached layers. The base layer
 * holds what stays the same while a button is held, and is rebuilt only when the mode, the icon or
 * the scale changes. The finished badge is made from a copy of it, and is kept until the word, the
 * picture's size or the settings differ. Positions and sizes in the drawing helpers are multiples
 * of one whole scale z.
 */
#include "app/src/x_note.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/utf8.hpp"

namespace quellmoor_vantorel::x_note {

namespace {

namespace values = engine::setting_values;

// The note file is a few lines; anything larger is not the tool's.
constexpr std::uint64_t NOTE_MOST = 64 * 1024;
// The buttons' picture record.
constexpr std::uint64_t PICTURE_MOST = 64ull * 1024 * 1024;

// Limits a share to 0..1 and keeps four decimals, so 0.33333 becomes 0.3333.
float share(float value) { return std::round(std::clamp(value, 0.0f, 1.0f) * 10000.0f) / 10000.0f; }

float clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// Premultiplied RGBA floats, width × height, laid "over" pixel by pixel.
struct Canvas {
  // Held by reference: drawing on a Canvas made over base_ changes the cached layer itself.
  std::vector<float>& pixels;
  std::uint32_t width, height;

  // The colour must already be multiplied by a: a half covered white pixel is 0.5, 0.5, 0.5, 0.5.
  // Pixels outside the canvas are dropped, so callers need not clip.
  void over(std::int64_t x, std::int64_t y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float* p = &pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
    const float keep = 1.0f - a;
    p[0] = r + p[0] * keep;
    p[1] = g + p[1] * keep;
    p[2] = b + p[2] * keep;
    p[3] = a + p[3] * keep;
  }
  // Replaces the pixel with an opaque one, whatever lay there before.
  void set(std::int64_t x, std::int64_t y, float r, float g, float b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float* p = &pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 1.0f;
  }
};

void draw_icon(Canvas& c, const std::vector<x_note_art::Icon>& icons, std::uint32_t number, std::uint32_t z) {
  if (number >= icons.size()) return;
  // The icon shares the ring's centre, 8z from the left and half way down: with z 4 and a height
  // of 64 both left and top are 8.
  const auto left = static_cast<std::int64_t>(8.0 * z - 6.0 * z);
  const auto top = static_cast<std::int64_t>(c.height / 2.0 - 6.0 * z);
  const x_note_art::Icon& icon = icons[number];
  for (std::uint32_t row = 0; row < x_note_art::Icon::SIDE; ++row) {
    for (std::uint32_t col = 0; col < x_note_art::Icon::SIDE; ++col) {
      const auto& p = icon.pixels[row * x_note_art::Icon::SIDE + col];
      // A clear texel leaves what is below in view; the others become hard-edged blocks of z × z
      // pixels.
      if (!p[3]) continue;
      for (std::uint32_t dy = 0; dy < z; ++dy)
        for (std::uint32_t dx = 0; dx < z; ++dx)
          c.set(left + col * z + dx, top + row * z + dy, p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
  }
}

// The ring around the icon, lit clockwise from the top as far as `progress` / 255.
void draw_ring(Canvas& c, std::uint32_t z, std::uint32_t progress) {
  const double cx = 8.0 * z, cy = c.height / 2.0;
  // With z 4 the ring lies between radii 25 and 30, and its dark edging reaches soft = 2 pixels
  // further on both sides.
  const double outer = 7.5 * z, inner = outer - 1.25 * z, soft = std::max(0.5 * z, 1.0);
  const double lit = progress / 255.0 * 2.0 * std::numbers::pi;
  for (std::uint32_t y = 0; y < c.height; ++y) {
    for (std::uint32_t x = 0; x < c.width; ++x) {
      // Distances are taken from pixel centres, hence the half.
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      // Each factor is a ramp one pixel wide, which smooths the inner and the outer edge.
      const float s = clamp01(soft - inner + d + 0.5) * clamp01(outer + soft - d + 0.5);
      if (s > 0) c.over(x, y, 0, 0, 0, 0.55f * s);
      const float band = clamp01(d - inner + 0.5) * clamp01(outer - d + 0.5);
      if (band <= 0) continue;
      // With these arguments the angle is 0 at the top and grows clockwise; the left half comes
      // out negative and is moved up by a full turn. A progress of 128 lights angles up to about
      // 3.15, just over half the ring.
      double angle = std::atan2(dx, -dy);
      if (angle < 0) angle += 2.0 * std::numbers::pi;
      if (progress > 0 && angle <= lit)
        c.over(x, y, band, band, band, band);
      else
        c.over(x, y, 0.336f * band, 0.336f * band, 0.336f * band, 0.8f * band);
    }
  }
}

}  // namespace

// Starts from the defaults, so a key the text lacks keeps its default and unknown keys change
// nothing.
Settings read_settings(std::string_view text) {
  Settings s;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line break empties the text and so ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view trimmed = values::trim(line);
    if (trimmed.starts_with('#')) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = values::trim(line.substr(0, equals));
    const std::optional<float> value = values::finite_f32(values::trim(line.substr(equals + 1)));
    if (!value) continue;
    if (key == "x") {
      s.across = share(*value);
    } else if (key == "y") {
      s.down = share(*value);
    } else if (key == "size") {
      // Rounds to the nearest quarter: 1.3 gives 5.2, then 5, which is 1.25x. The clamp to
      // 0.5x..4x comes before the cast, since a float out of a byte's range must not be converted.
      const float quarters = std::round(*value * 4.0f);
      s.size = static_cast<std::uint8_t>(std::clamp(quarters, 2.0f, 16.0f));
    }
  }
  return s;
}

// Brings settings up to date with the file, reading it only when its stamp differs from the one
// remembered.
void NoteDraw::follow(const std::filesystem::path& source) {
  const Clock::time_point at = now();
  if (looked_at_ && at - *looked_at_ < std::chrono::seconds(1)) return;
  looked_at_ = at;
  const std::optional<live::Stamp> stamp = live::stamp(source);
  // A missing stamp is remembered like any other, so a file that stays away is handled and logged
  // once, not every second.
  if (stamp_ && *stamp_ == stamp) return;
  stamp_ = stamp;
  // Back to the defaults before reading: a file that is gone, unreadable or not UTF-8 leaves no
  // old values in force.
  settings = {};
  if (stamp) {
    if (auto text = engine::files::read_text(source, NOTE_MOST); text && engine::utf8::valid(*text))
      settings = read_settings(*text);
  }
  engine::log::line("note", "{}: size {:.2f}x, across {:.1f}%, down {:.1f}%", source.string(), settings.size / 4.0,
                    settings.across * 100.0, settings.down * 100.0);
}

bool NoteDraw::load_art() {
  if (art_state_ != ArtState::not_loaded) return art_state_ == ArtState::loaded;
  // Set before the work, so each early return below leaves the state failed: later calls answer
  // false at once, without reading or logging again.
  art_state_ = ArtState::failed;
  const auto path = engine::named::file_of(data, record);
  if (!path) {
    engine::log::line("note", "{}: {}: no notes", (data / record).string(), path.error());
    return false;
  }
  convert::pictures::Picture picture;
  auto bytes = engine::files::read_whole(*path, PICTURE_MOST);
  engine::Status decoded = bytes ? engine::named::decode_into(*bytes, picture) : engine::Status(std::move(bytes).take_error());
  if (!decoded) {
    engine::log::line("note", "{}: {}: no notes", path->string(), decoded.error());
    return false;
  }
  auto icons = x_note_art::cut_icons(picture);
  if (!icons) {
    engine::log::line("note", "{}: no notes", icons.error());
    return false;
  }
  art_.icons = std::move(*icons);
  // The font is optional. Without one the state still becomes loaded and badges show only their
  // icon and ring.
  if (const auto file = x_note_art::find_font(fonts, font_family)) {
    if (auto face = x_note_art::Face::open(*file)) {
      // A face without a weight axis is used as it is.
      face->set_axis("wght", 590);
      art_.font = std::move(*face);
    }
  }
  if (!art_.font) engine::log::line("note", "no system font found: the words are left out");
  art_state_ = ArtState::loaded;
  return true;
}

// From the lowest byte up, the word holds the mode, the icon, the ring's progress and the opacity:
// 0xFF800301 is Skip with icon 3, the ring at 128 of 255, fully opaque.
NoteDraw::Result NoteDraw::overlay(const std::filesystem::path& source, std::uint32_t word, std::uint32_t width,
                                   std::uint32_t height) {
  const std::uint32_t mode = word & 0xFF;
  // Modes past "no badge" are not the play's: no badge either.
  if (mode != CONTINUE && mode != SKIP) return std::nullopt;
  // Must run before the key is built, as the key carries the settings; otherwise a changed note
  // would show a call late.
  follow(source);
  const ResultKey key{word, width, height, settings};
  // The kept result may be empty, for a picture too small for the badge; that answer is reused
  // too.
  if (result_key_ == key) return result_;
  if (!load_art()) return std::nullopt;

  // Size times height over 2600, rounded to nearest: size 4 at height 1080 gives 5620 / 2600, so z
  // is 2. It never falls below 1, which keeps the badge from having no pixels.
  const std::uint32_t z =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>((std::uint64_t{settings.size} * height + 1300) / 2600));
  // Progress and opacity are left out of this key, so a filling ring does not set the word anew.
  const BaseKey base_key{mode & 1, (word >> 8) & 0xFF, z};
  if (base_key_ != base_key) {
    base_key_ = base_key;
    const std::uint32_t pad = std::max<std::uint32_t>(z / 2, 1);
    std::optional<x_note_art::Word> set;
    if (art_.font) set = x_note_art::set_word(mode & 1 ? "Skip" : "Continue", *art_.font, 10.0f * z);
    base_width_ = 16 * z;
    base_height_ = 16 * z;
    if (set) {
      // The word starts at 19z, after the 16z square and a gap of 3z; pad leaves room for its
      // shadow.
      base_width_ += set->width + pad + 3 * z;
      base_height_ = std::max(base_height_, set->height + pad);
    }
    base_.assign(std::size_t{base_width_} * base_height_ * 4, 0.0f);
    Canvas c{base_, base_width_, base_height_};
    if (set) {
      // Centres the capitals, not the whole line box: height 32, capital 14 and baseline 16 give
      // row 16 + 7 - 16 = 7.
      const auto y0 = static_cast<std::int64_t>(
          std::max(0.0, std::round(base_height_ / 2.0 + set->capital / 2.0 - set->baseline)));
      const std::int64_t x0 = 19 * z;
      // The whole shadow goes down first; mixed into one pass, it would darken letters already
      // drawn.
      for (int shadow = 1; shadow >= 0; --shadow) {
        const std::int64_t shift = shadow ? pad : 0;
        for (std::uint32_t row = 0; row < set->height; ++row) {
          for (std::uint32_t col = 0; col < set->width; ++col) {
            const float cover = set->coverage[std::size_t{row} * set->width + col];
            if (cover <= 0) continue;
            if (shadow)
              c.over(x0 + shift + col, y0 + shift + row, 0, 0, 0, 0.8f * cover);
            else
              c.over(x0 + col, y0 + row, 0.94f * cover, 0.94f * cover, 0.94f * cover, cover);
          }
        }
      }
    }
    // Continue has no ring, so its icon can stay in the base. Skip's icon has to lie above the
    // ring and is drawn further down.
    if (mode == CONTINUE) draw_icon(c, art_.icons, (word >> 8) & 0xF, z);
  }

  // A copy, or each step of the ring would pile up in the cached base.
  std::vector<float> pixels = base_;
  if (mode == SKIP) {
    Canvas c{pixels, base_width_, base_height_};
    draw_ring(c, z, (word >> 16) & 0xFF);
    draw_icon(c, art_.icons, (word >> 8) & 0xF, z);
  }
  const float opacity = static_cast<float>(word >> 24) / 255.0f;
  // New storage for each result: whoever still holds the previous one keeps its pixels unchanged.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(pixels.size());
  // Opacity scales all four channels alike, as premultiplied colour needs. Adding 0.5 before floor
  // rounds to nearest: 0.94 becomes 239.7, then 240.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    (*bytes)[i] = static_cast<std::uint8_t>(std::clamp(std::floor(pixels[i] * opacity * 255.0f + 0.5f), 0.0f, 255.0f));

  // The place: a margin of 5Z, the rest shared as the note says.
  const std::uint64_t w = base_width_, h = base_height_, m = 5ull * z;
  result_key_ = key;
  result_.reset();
  // Checked before the subtractions below, which are unsigned and would wrap. With width 1920, w
  // 100 and m 10, across 0.5 gives x = 10 + 900 = 910.
  if (width >= w + 2 * m && height >= h + 2 * m) {
    const auto x = m + static_cast<std::uint64_t>(std::llround(settings.across * static_cast<double>(width - w - 2 * m)));
    const auto y = m + static_cast<std::uint64_t>(std::llround(settings.down * static_cast<double>(height - h - 2 * m)));
    result_.emplace(std::move(bytes), std::array<std::uint32_t, 4>{static_cast<std::uint32_t>(x),
                                                                   static_cast<std::uint32_t>(y), base_width_,
                                                                   base_height_});
  } else if (settings.across == 1.0f && settings.down == 1.0f && width >= w + m && height >= h + m) {
    // For a badge set to the bottom right corner, one margin on each axis is enough, so it still
    // shows in a picture too tight for two.
    result_.emplace(std::move(bytes),
                    std::array<std::uint32_t, 4>{static_cast<std::uint32_t>(width - w - m),
                                                 static_cast<std::uint32_t>(height - h - m), base_width_,
                                                 base_height_});
  }
  return result_;
}

}  // namespace quellmoor_vantorel::x_note
