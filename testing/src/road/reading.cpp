#include "testing/src/road/reading.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace testing::road::reading {
namespace {

// The level a pixel's brightest channel must pass to be lit.
constexpr std::uint8_t LIT = 48;

// The box every glyph's dots lie in, from its cell's top left.
struct Ink {
  std::int32_t x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
};

bool opaque(const Font& f, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= f.width || static_cast<std::uint32_t>(y) >= f.height) return false;
  return f.texels[(static_cast<std::size_t>(y) * f.width + static_cast<std::size_t>(x)) * 4 + 3] != 0;
}

Ink ink_of(const Font& f) {
  Ink ink;
  for (const Glyph& g : f.glyphs) {
    for (std::int32_t y = 0; y < g.height; ++y) {
      for (std::int32_t x = 0; x < g.width; ++x) {
        if (!opaque(f, g.u + x, g.v + y)) continue;
        ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x + 1);
        ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y + 1);
      }
    }
  }
  return ink;
}

struct Match {
  char c = 0;
  std::int32_t mismatches = 0, advance = 0;
};

class Reader {
 public:
  Reader(const Pixels& pixels, Canvas canvas, const Font& font) : p_(pixels), canvas_(canvas), font_(font), ink_(ink_of(font)) {
    if (p_.channels < 3 || p_.bytes.size() < std::size_t{p_.width} * p_.height * p_.channels) return;
    // Lit is well above the screens' dark backgrounds: the text's tints and
    // their shadows fall on one side.
    lit_.assign(std::size_t{p_.width} * p_.height, 0);
    for (std::size_t i = 0; i < lit_.size(); ++i) lit_[i] = level(i) > LIT;
    sx_ = static_cast<double>(p_.width) / canvas_.width;
    sy_ = static_cast<double>(p_.height) / canvas_.height;
  }

  bool valid() const { return ink_.x0 < ink_.x1 && !lit_.empty(); }

  // The output pixels whose middles lie in canvas [from, to) along one axis.
  static std::pair<std::int32_t, std::int32_t> span(double from, double to, double scale, std::uint32_t limit) {
    const auto lo = static_cast<std::int32_t>(std::ceil(from * scale - 0.5));
    const auto hi = static_cast<std::int32_t>(std::ceil(to * scale - 0.5));
    return {std::max(lo, 0), std::min(hi, static_cast<std::int32_t>(limit))};
  }

  // The glyph the picture shows best with its cell's top left at canvas (x, y), if one shows well.
  std::optional<Match> best(std::int32_t x, std::int32_t y) const {
    const auto [px0, px1] = span(x + ink_.x0, x + ink_.x1, sx_, p_.width);
    const auto [py0, py1] = span(y + ink_.y0, y + ink_.y1, sy_, p_.height);
    bool any = false;
    for (std::int32_t py = py0; py < py1 && !any; ++py)
      for (std::int32_t px = px0; px < px1 && !any; ++px) any = lit(px, py);
    if (!any) return std::nullopt;
    std::optional<Match> out;
    for (const Glyph& g : font_.glyphs) {
      std::int32_t on = 0, wrong = 0;
      for (std::int32_t py = py0; py < py1; ++py) {
        const auto ty = static_cast<std::int32_t>(std::floor((py + 0.5) / sy_ - y));
        for (std::int32_t px = px0; px < px1; ++px) {
          const auto tx = static_cast<std::int32_t>(std::floor((px + 0.5) / sx_ - x));
          const auto dot = [&](std::int32_t at) {
            return tx >= 0 && at >= 0 && tx < g.width && at < g.height && opaque(font_, g.u + tx, g.v + at);
          };
          const bool want = dot(ty);
          // A unit above or below a dot may be its shadow's: neither lit nor dark tells there.
          if (!want && (dot(ty - 1) || dot(ty + 1))) continue;
          on += want;
          wrong += want != lit(px, py);
        }
      }
      // A glyph shows well when at most a quarter of its dots' pixels are amiss.
      if (on == 0 || 4 * wrong > on) continue;
      if (!out || wrong < out->mismatches) out = Match{g.c, wrong, g.advance};
    }
    return out;
  }

  // The row whose cells' tops stand at canvas y, and how many pixels were amiss.
  std::pair<std::string, std::int32_t> row(std::int32_t y, std::int32_t from, std::int32_t to) const {
    std::string text;
    std::int32_t amiss = 0;
    std::optional<std::int32_t> end;
    for (std::int32_t x = from; x < to;) {
      auto m = best(x, y);
      if (!m) {
        ++x;
        continue;
      }
      // The true place is where the fewest pixels are amiss, up to a dot and
      // a unit on: a glyph a dot narrower than the one there (a 1 for an L)
      // shows well a dot before it.
      std::int32_t at = x;
      for (std::int32_t dx = 1; dx <= 4; ++dx) {
        const auto n = best(x + dx, y);
        if (n && n->mismatches < m->mismatches) m = n, at = x + dx;
      }
      if (end && at - *end >= 4) text += ' ';
      text += m->c;
      amiss += m->mismatches;
      end = at + std::max(m->advance, 1);
      x = *end;
    }
    return {text, amiss};
  }

  std::vector<Row> rows(std::int32_t from, std::int32_t to) const {
    std::vector<Row> out;
    const auto [px0, px1] = span(from, to, sx_, p_.width);
    const auto row_lit = [&](std::int32_t py) {
      for (std::int32_t px = px0; px < px1; ++px)
        if (lit(px, py)) return true;
      return false;
    };
    const auto height = static_cast<std::int32_t>(p_.height);
    for (std::int32_t py = 0; py < height;) {
      if (!row_lit(py)) {
        ++py;
        continue;
      }
      // The band's first lit row is the top of its dots, a shadow's unit above them or not.
      const auto top = static_cast<std::int32_t>(std::floor(py / sy_)) - ink_.y0;
      std::optional<Row> found;
      std::int32_t least = 0;
      for (std::int32_t y = top - 2; y <= top + 2; ++y) {
        auto [text, amiss] = row(y, from, to);
        if (text.empty()) continue;
        if (!found || text.size() > found->text.size() || (text.size() == found->text.size() && amiss < least)) {
          found = Row{y, std::move(text)};
          least = amiss;
        }
      }
      if (!found) {
        while (py < height && row_lit(py)) ++py;
        continue;
      }
      // On past this row's dots: a band can hold the next row too.
      const std::int32_t next = span(found->y + ink_.y1 + 1, found->y + ink_.y1 + 1, sy_, p_.height).first;
      out.push_back(std::move(*found));
      py = std::max(next, py + 1);
    }
    return out;
  }

 private:
  std::uint8_t level(std::size_t i) const {
    const std::uint8_t* px = p_.bytes.data() + i * p_.channels;
    return std::max({px[0], px[1], px[2]});
  }
  bool lit(std::int32_t px, std::int32_t py) const { return lit_[static_cast<std::size_t>(py) * p_.width + px] != 0; }

  const Pixels& p_;
  Canvas canvas_;
  const Font& font_;
  Ink ink_;
  std::vector<std::uint8_t> lit_;
  double sx_ = 1, sy_ = 1;
};

}  // namespace

std::vector<Row> rows(const Pixels& pixels, Canvas canvas, const Font& font, std::int32_t from, std::int32_t to) {
  if (canvas.width == 0 || canvas.height == 0 || pixels.width == 0 || pixels.height == 0) return {};
  const Reader reader(pixels, canvas, font);
  if (!reader.valid()) return {};
  return reader.rows(from, to);
}

std::string packed(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

}  // namespace testing::road::reading
