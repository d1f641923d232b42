/*
 * Works out the case's geometry and the colours of worn items. case_shape boxes in the points that
 * body_bounds finds below the pocket, with places in texels of the body picture, and case_picture
 * uses the first of those places to tell which layer the case is drawn from. Two recolourings keep
 * light and shade by scaling the wanted colour with each pixel's luminance: recolour first finds
 * the main hue and weighs pixels by their nearness to it, while case_texels works on fixed
 * rectangles with a plain test for each texel.
 */
#include "game/src/chars/on_corve/kit.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/src/loads.hpp"
#include "game/src/chars/on_corve.hpp"

namespace game::chars::on_corve::kit {

std::optional<Bounds> body_bounds(const std::vector<Pt>& points, float level) {
  std::optional<Bounds> b;
  for (const Pt& p : points) {
    // Written as a negation so that a NaN height is skipped too.
    if (!(p.y < level)) continue;
    if (!b) {
      b = Bounds{p, p};
      continue;
    }
    b->min = {std::min(b->min.x, p.x), std::min(b->min.y, p.y), std::min(b->min.z, p.z)};
    b->max = {std::max(b->max.x, p.x), std::max(b->max.y, p.y), std::max(b->max.z, p.z)};
  }
  return b;
}

std::vector<MeshVertex> case_shape(const std::vector<Pt>& points, float pocket) {
  const auto b = body_bounds(points, pocket);
  if (!b) return {};
  // The case stands 0.25 off the item at the sides and front and 0.3 below it, ends exactly at the
  // pocket, and has no margin at the back. Points spanning x -2 to 2, y from -10 and z 0 to 3 with
  // the pocket at 0 give a box of x -2.25 to 2.25, y -10.3 to 0 and z 0 to 3.25.
  const float x0 = b->min.x - 0.25f, x1 = b->max.x + 0.25f;
  const float y0 = b->min.y - 0.3f, yt = pocket;
  const float z0 = b->min.z, z1 = b->max.z + 0.25f;
  struct Face {
    std::array<Pt, 4> c;
    Pt normal;
    Rect rect;
  };
  // Corners run counter-clockwise seen from outside, starting at the lower left. The front must
  // stay first, because case_picture takes the layer for the whole case from the first vertex.
  const Face faces[] = {
      {{{{x0, y0, z1}, {x1, y0, z1}, {x1, yt, z1}, {x0, yt, z1}}}, {0, 0, 1}, FRONT},
      {{{{x1, y0, z1}, {x1, y0, z0}, {x1, yt, z0}, {x1, yt, z1}}}, {1, 0, 0}, SIDE},
      {{{{x0, y0, z0}, {x0, y0, z1}, {x0, yt, z1}, {x0, yt, z0}}}, {-1, 0, 0}, SIDE},
      {{{{x0, yt, z1}, {x1, yt, z1}, {x1, yt, z0}, {x0, yt, z0}}}, {0, 1, 0}, TOP},
      {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {0, -1, 0}, SIDE},
  };
  std::vector<MeshVertex> out;
  out.reserve(30);
  for (const Face& f : faces) {
    // The rectangle pulled in by half a texel.
    const float lx = static_cast<float>(f.rect.x0) + 0.5f, ly = static_cast<float>(f.rect.y0) + 0.5f;
    const float hx = static_cast<float>(f.rect.x1) - 0.5f, hy = static_cast<float>(f.rect.y1) - 0.5f;
    // Picture rows grow downwards, so the lower corners take the larger v. TOP is one texel wide,
    // which makes both its u values 58.5.
    const std::array<std::array<float, 2>, 4> uv{{{lx, hy}, {hx, hy}, {hx, ly}, {lx, ly}}};
    const auto corner = [&](int i) {
      const Pt& p = f.c[static_cast<std::size_t>(i)];
      const auto& t = uv[static_cast<std::size_t>(i)];
      return MeshVertex{t[0], t[1], p.x, p.y, p.z, f.normal.x, f.normal.y, f.normal.z};
    };
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(corner(i));
  }
  return out;
}

}  // namespace game::chars::on_corve::kit

namespace game::chars::on_corve {

namespace {

constexpr float DEGREE = 0.017453292f;
constexpr float RADIAN = 57.29578f;

// v and s run from 0 to 1 and h is in degrees. hsv fills the fields by position, so their order
// matters.
struct Hsv {
  float v, s, h;
};

Hsv hsv(const design::Pixel& p) {
  const float r = static_cast<float>(p[0]) / 255, g = static_cast<float>(p[1]) / 255,
              b = static_cast<float>(p[2]) / 255;
  const float v = std::max({r, g, b});
  const float delta = v - std::min({r, g, b});
  const float s = v > 0 ? delta / v : 0;
  float h = 0;
  if (delta > 0) {
    if (v == r) {
      // Hues just below red come out negative and are wrapped: (255, 0, 128) gives about -0.5,
      // then 5.5, which is about 330 degrees.
      float m = std::fmod((g - b) / delta, 6.0f);
      if (m < 0) m += 6;
      h = 60 * m;
    } else if (v == g) {
      h = 60 * ((b - r) / delta + 2);
    } else {
      h = 60 * ((r - g) / delta + 4);
    }
  }
  return {v, s, h};
}

// The shorter way round the circle, from 0 to 180: 350 and 10 are 20 apart. The centre may be
// negative, as the mean from atan2 can be.
float circular(float h, float centre) {
  float d = std::fmod(h - centre, 360.0f);
  if (d < 0) d += 360;
  return std::min(d, 360 - d);
}

float lum_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0.299f * static_cast<float>(r) + 0.587f * static_cast<float>(g) + 0.114f * static_cast<float>(b);
}

// The target is capped before mixing: 100 at half weight toward 300 gives 177. A weight of 0
// returns the channel unchanged.
std::uint8_t toward(std::uint8_t c, float w, float target) {
  const float out = (1 - w) * static_cast<float>(c) + w * std::min(target, 255.0f);
  return static_cast<std::uint8_t>(std::clamp(std::trunc(out), 0.0f, 255.0f));
}

}  // namespace

// Finds the strongest 10-degree hue bin, refines it to a mean hue, weighs each pixel by how well
// it matches, and then shifts by that weight.
void recolour(std::vector<design::Pixel>& pixels, design::Rgb colour) {
  std::vector<Hsv> hs(pixels.size());
  std::array<float, 36> bins{};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    hs[i] = hsv(pixels[i]);
    const Hsv& p = hs[i];
    if (pixels[i][3] != 0 && p.v > 0.15f && p.s > 0.25f) {
      // Vivid, bright pixels count for more. Hue 34 falls in bin 3, whose centre is 35; the
      // remainder brings a hue rounded up to 360 back to bin 0.
      bins[static_cast<std::size_t>(static_cast<int>(std::trunc(p.h / 10)) % 36)] += p.v * p.s;
    }
  }
  std::size_t chosen = 0;
  for (std::size_t b = 1; b < bins.size(); ++b) {
    if (bins[b] >= bins[chosen]) chosen = b;  // the later of equal bins
  }
  const float centre = static_cast<float>(chosen * 10 + 5);
  float sines = 0, cosines = 0;
  bool summed = false;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const Hsv& p = hs[i];
    if (!(pixels[i][3] != 0 && p.v > 0.15f && p.s > 0.25f) || !(circular(p.h, centre) < 25)) continue;
    const float w = p.v * p.s;
    // Hues are averaged as directions, so 350 and 10 give 0 and not 180.
    sines += w * std::sin(p.h * DEGREE);
    cosines += w * std::cos(p.h * DEGREE);
    summed = true;
  }
  const float mean = summed ? std::atan2(sines, cosines) * RADIAN : 0;
  std::vector<float> weights(pixels.size(), 0);
  float weight_sum = 0, lum_sum = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i][3] == 0) continue;
    const Hsv& p = hs[i];
    // Soft ramps avoid hard edges in the picture. A saturation of 0.25 counts half, and so does a
    // hue 45 degrees from the mean, so a bright pixel with both gets 0.25.
    const float ws = std::clamp((p.s - 0.15f) / (0.35f - 0.15f), 0.0f, 1.0f);
    const float wv = std::clamp((p.v - 0.06f) / (0.14f - 0.06f), 0.0f, 1.0f);
    const float wh = std::clamp((circular(p.h, mean) - 30) / 30, 0.0f, 1.0f);
    const float w = wv * ws * (1 - wh);
    weights[i] = w;
    weight_sum += w;
    lum_sum += w * lum_of(pixels[i][0], pixels[i][1], pixels[i][2]);
  }
  if (!(weight_sum > 0)) return;
  // The weighted mean luminance is the level at which a pixel takes the colour as given. At level
  // 100, a pixel of luminance 50 aims at half of it.
  const float level = std::max(lum_sum / weight_sum, 1.0f);
  const float target[3] = {static_cast<float>(colour.r()), static_cast<float>(colour.g()),
                           static_cast<float>(colour.b())};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    auto& px = pixels[i];
    const float lum = lum_of(px[0], px[1], px[2]);
    const float w = weights[i];
    for (int c = 0; c < 3; ++c) px[static_cast<std::size_t>(c)] = toward(px[static_cast<std::size_t>(c)], w, lum / level * target[c]);
  }
}

std::vector<design::Pixel> item_pixels(const std::vector<design::Pixel>& pixels, design::Rgb colour) {
  std::vector<design::Pixel> out = pixels;
  if (colour.present()) recolour(out, colour);
  for (auto& p : out) {
    if (p[3] != 0) p[3] = 255;
  }
  return out;
}

engine::assets::Picture case_texels(const engine::assets::Picture& body, design::Rgb colour) {
  engine::assets::Picture out = body;
  const float target[3] = {static_cast<float>(colour.r()), static_cast<float>(colour.g()),
                           static_cast<float>(colour.b())};
  // Each rectangle is measured against its own mean. They do not overlap, so no texel is
  // recoloured twice.
  for (const kit::Rect& r : {kit::FRONT, kit::SIDE, kit::TOP}) {
    std::vector<std::size_t> taking;
    float sum = 0;
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) {
        // Rows count down through the stacked layers, so y may exceed one layer's height; texels
        // past the end of the data are skipped.
        const std::uint64_t index = static_cast<std::uint64_t>(x) + std::uint64_t{body.width} * static_cast<std::uint64_t>(y);
        if (index * 4 + 4 > out.texels.size()) continue;
        const auto at = static_cast<std::size_t>(index * 4);
        const std::uint8_t red = out.texels[at], green = out.texels[at + 1], blue = out.texels[at + 2];
        const float lum = lum_of(red, green, blue);
        // Bright, warm texels keep their colour. (200, 150, 90) has red well above blue and
        // luminance 158, so it stays; (90, 60, 30) is as warm, but at about 65 it is dark enough
        // to be taken.
        if (out.texels[at + 3] == 0 || !(red <= blue + 40 || lum <= 110)) continue;
        taking.push_back(at);
        sum += lum;
      }
    }
    // Both floors keep the division below valid when no texel is taken or all of them are black.
    const float mean = std::max(sum / static_cast<float>(std::max<std::size_t>(taking.size(), 1)), 1.0f);
    for (std::size_t at : taking) {
      const float lum = lum_of(out.texels[at], out.texels[at + 1], out.texels[at + 2]);
      for (std::size_t c = 0; c < 3; ++c) {
        out.texels[at + c] = static_cast<std::uint8_t>(std::trunc(std::min(lum / mean * target[c], 255.0f)));
      }
    }
  }
  return out;
}

CasePicture case_picture(engine::loads::Loads& loads, design::Rgb case_colour, const std::string& body_name,
                         const engine::assets::Picture& body, const std::vector<MeshVertex>& shape) {
  const float h = static_cast<float>(std::max<std::uint32_t>(body.height, 1));
  // Truncation picks the layer holding the first vertex; the caller then takes layer times layer
  // height off every v. A height of 0 counts as 1 here.
  const std::int32_t layer = shape.empty() ? 0 : static_cast<std::int32_t>(std::trunc(shape[0].v / h));
  if (!case_colour.present()) return {body_name, layer, h};
  const std::string name = "pictures3d/made-on-corve-case-" + colour_text(case_colour);
  engine::assets::Picture made = case_texels(body, case_colour);
  loads.hand_made(name, made);
  return {name, layer, h};
}

}  // namespace game::chars::on_corve
