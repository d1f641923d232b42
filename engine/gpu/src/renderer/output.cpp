/*
 * Works out on the CPU the numbers the output programs read, and repeats their pixel arithmetic as
 * a reference. A frame and the settings go through black_level_numbers and look_numbers into two
 * records, and output_paths_of derives the path bits from those records alone, so the bits follow
 * whatever the records say. The only state carried from frame to frame is the caller's
 * BlackLevelKept. final_pixel puts one pixel through the same line and Black Level numbers.
 */
#include "engine/gpu/src/renderer/output.hpp"

#include <algorithm>
#include <cmath>

namespace gpu::renderer {

float on_line(float whole) {
  // Each run of 32 values covers 33 bytes, the last 8 values rising by 9/8: 24 stays 24, 28 gives
  // 28.5, 32 gives 33 and 248 gives 255.
  const float y = std::clamp(whole, 0.0f, 248.0f);
  const float run = std::floor(y / 32.0f);
  return y + run + std::max(y - 32.0f * run - 24.0f, 0.0f) / 8.0f;
}

float off_line(float byte) {
  const float run = std::floor(byte / 33.0f);
  const float rest = byte - 33.0f * run;
  // Undoes the steeper end of a run: byte 28.5 has 4.5 past 24, and 4.5 * 8 / 9 = 4 brings back
  // 28.
  return 32.0f * run + std::min(rest, 24.0f) + std::max(rest - 24.0f, 0.0f) * 8.0f / 9.0f;
}

float laid(float value, bool dithered) {
  if (dithered) return std::clamp(value - 4.0f, 0.0f, 248.0f);
  // Cuts to 32 levels, eight apart: 100 becomes 96, and 255 becomes 248.
  return std::min(std::floor(value / 8.0f), 31.0f) * 8.0f;
}

float shown_byte(float v) {
  const float rest = std::fmod(v, 32.0f);
  // For whole values this is on_line rounded half up, done in whole steps: 27 stays 27, while 28
  // gives 28 + 0 + floor(8 / 8) = 29.
  return v + std::floor(v / 32.0f) + std::floor((std::max(rest - 24.0f, 0.0f) + 4.0f) / 8.0f);
}

std::int32_t colour_default(std::uint8_t step, bool hdr_profile) {
  if (hdr_profile) return 37;
  constexpr std::int32_t DEFAULTS[8] = {20, 37, 43, 50, 49, 52, 57, 63};
  return DEFAULTS[std::min<std::uint8_t>(step, 7)];
}

BlackLevelNumbers black_level_numbers(const engine::black_level::BlackLevel& settings, const engine::scene::Frame& frame,
                                      bool hdr_profile, bool holds_last, BlackLevelKept& kept) {
  const std::uint8_t L = std::min<std::uint8_t>(frame.brightness_step, 7);
  float grey_taken = 0, fog_left = 0;
  std::array<float, 3> fog{};
  const auto& env = frame.environment;
  if (env.fog && env.fog_intensity > 0)
    for (int k = 0; k < 3; ++k) fog[k] = std::floor(env.fog_colour[k] * 255.0f + 0.5f);
  if (frame.grey) {
    const float g = std::min(std::round(std::clamp(frame.grey_level, 0.0f, 1.0f) * 255.0f), 255.0f);
    // The share falls from 1 at no grey to 0 at a grey of 8 L + 4. At step 2 that limit is 20, so
    // a grey of 10 gives 0.5; with an amount of 20 the grey taken is shown_byte(6) + 10 = 16.
    const float f = settings.lit_places ? 1.0f - std::min(g / (8.0f * L + 4.0f), 1.0f) : 0.0f;
    grey_taken = shown_byte(std::min(std::max(g - 4.0f, 0.0f), 248.0f)) + f * static_cast<float>(settings.amount);
    fog_left = frame.lit_places ? f : 0.0f;
    // Kept even while the setting is off, so a later frame that holds the picture finds the
    // numbers of the last grey laid.
    kept = {grey_taken, fog_left, fog};
  } else if (holds_last) {
    // The fog comes from the kept frame too, replacing this frame's own, so that it matches the
    // held picture. A frame with neither grey nor a held picture takes no grey and leaves no fog.
    grey_taken = kept.grey_taken;
    fog_left = kept.fog_left;
    fog = kept.fog;
  }
  const float colour = settings.colour[L] ? static_cast<float>(*settings.colour[L])
                                          : static_cast<float>(colour_default(L, hdr_profile));
  return {{settings.on ? 1.0f : 0.0f, grey_taken, colour, fog_left}, {fog[0], fog[1], fog[2], 0.0f}};
}

LookNumbers look_numbers(const engine::picture::Picture& picture, const Geometry& g, std::uint32_t target_width,
                         std::uint32_t target_height, const std::optional<gpu::canvas::Grey>& grey) {
  LookNumbers n;
  const auto f = [](std::uint32_t v) { return static_cast<float>(v); };
  engine::picture::Area drawn = g.area;
  // At the target's own pixels with no shift, `laid` stays zero, and its zero width is what keeps
  // the SCALED path off.
  if (!g.own_pixels) {
    n.laid = {f(g.placing.x) + g.shift[0], f(g.placing.y) + g.shift[1], f(g.placing.width), f(g.placing.height)};
    drawn = engine::picture::area_of(g.scene_width, g.scene_height);
  }
  (void)target_width;
  (void)target_height;
  n.drawn = {f(drawn.x), f(drawn.y), f(drawn.width), f(drawn.height)};
  // Taken before a shift widens n.drawn below, so that the dots' numbers still come from the
  // game's area and not from the whole scene.
  const gpu::picture::TargetArea area{f(drawn.x), f(drawn.y), f(drawn.width), f(drawn.height)};
  if (g.own_pixels && (g.shift[0] != 0 || g.shift[1] != 0)) {
    // A moved picture at the target's own pixels is laid one for one, the
    // whole scene moved by the shift and black where it uncovers the target.
    n.laid = {g.shift[0], g.shift[1], f(g.scene_width), f(g.scene_height)};
    n.drawn = {0, 0, f(g.scene_width), f(g.scene_height)};
  }
  const auto j = gpu::picture::jitter_numbers(picture, area, g.canvas_width, g.canvas_height);
  const bool original = j[3] > 2.5f;
  n.how = {picture.scale == engine::picture::Scale::Fill ? 1.0f : 0.0f, j[0], j[1], j[2]};
  n.dots_from = {j[4], j[5], j[7], original ? 3.0f : 0.0f};
  n.dots = {j[8], j[9], j[10], j[11]};
  using engine::picture::Effects;
  const bool dots = picture.effects == Effects::Dither || picture.effects == Effects::Large;
  n.two_d = {picture.smooth_2d ? 1.0f : 0.0f, dots ? j[6] : 0.0f, picture.effects == Effects::Large ? 1.0f : 0.0f, j[7]};
  // Without a grey both vectors stay zero, which leaves the GREY path off.
  if (grey) {
    n.grey_area = grey->box;
    n.grey = {f(grey->colour[0]), f(grey->colour[1]), f(grey->colour[2]), f(grey->how)};
  }
  n.area = {picture.effects == Effects::Full ? 1.0f : (picture.effects == Effects::Dither ? 2.0f : 0.0f), j[6], 0, 0};
  return n;
}

std::array<float, 2> shift_of(const Geometry& g, const std::array<std::int32_t, 2>& offset) {
  const float across = static_cast<float>(g.own_pixels ? g.area.width : g.placing.width);
  const float down = static_cast<float>(g.own_pixels ? g.area.height : g.placing.height);
  const auto step = [](std::int32_t n, float size, std::uint32_t steps) {
    // The whole offset is rounded, not a single step: 3 steps of a 320-wide canvas on 1000 pixels
    // are 9.375, laid as 9.
    return std::round(static_cast<float>(n) * size / static_cast<float>(steps));
  };
  return {step(offset[0], across, engine::draw2d::Canvas::WIDTH), step(offset[1], down, engine::draw2d::Canvas::HEIGHT)};
}

std::array<float, 4> lit_area(const engine::hdr::Look& look, const engine::scene::Frame& frame) {
  // The source is the frame's own light, by the name the game gives it (the
  // player's flashlight, his lighter, daylight...); the frame's light source
  // kind names the place's glow, another light.
  if (frame.lights.empty() || !frame.grey || !(frame.grey_level > 0)) return {};
  const std::string_view kind = frame.lights[0].kind_name.text();
  const auto it = std::find(engine::hdr::LIT_SOURCES.begin(), engine::hdr::LIT_SOURCES.end(), kind);
  if (it == engine::hdr::LIT_SOURCES.end()) return {};
  // The position of the name in LIT_SOURCES is also the index into look.lit, so both must keep the
  // same order.
  const auto& block = look.lit[static_cast<std::size_t>(it - engine::hdr::LIT_SOURCES.begin())];
  const float s = block[0];
  if (!(s > 0)) return {};
  const float top = std::min(frame.environment.brightest * 128.0f, 255.0f);
  const float base = std::min(frame.environment.ambient * 128.0f, top);
  const float r = top - base;
  const float e = block[1] / 100.0f;
  const float h = std::min(r / 2.0f, 48.0f);
  // The two halves meet at e = 0.5, where both give h. With r = 100, h is 48: e = 0 gives 100 -
  // 0.1 * 52 = 94.8, e = 0.5 gives 48 and e = 1 gives 0.
  const float edge = e < 0.5f ? r - (1.8f * e + 0.1f) * (r - h) : (2.0f - 2.0f * e) * h;
  // The fade is a percentage of what lies between the edge and r: with an edge of 48 and r = 100,
  // 50 percent is 26.
  const float fade = std::max(r - edge, 0.0f) * block[2] / 100.0f;
  return {s, edge, fade, 0.0f};
}

std::uint32_t glow_instance(float glow) {
  // Written so that a NaN gives 0 as well, since converting it or a negative number to unsigned is
  // undefined.
  if (!(glow > 0)) return 0;
  return static_cast<std::uint32_t>(std::round(glow * 1000.0f));
}

gpu::picture::OutputPaths output_paths_of(const BlackLevelNumbers& black, const LookNumbers& look) {
  using P = gpu::picture::OutputPaths;
  // The records hold switches as floats, so the tests compare with a midpoint. TWO_LEVELS is set
  // only for a fog share strictly between 0 and 1, the case in which final_pixel works the Black
  // Level twice.
  std::uint16_t bits = 0;
  const auto set = [&](bool on, std::uint16_t bit) {
    if (on) bits |= bit;
  };
  set(look.laid[2] > 0, P::SCALED);
  set(black.how[0] >= 0.5f, P::BLACK_LEVEL);
  set(look.dots[2] > 0.5f, P::SMOOTH_BASE);
  set(look.dots_from[3] > 2.5f, P::ORIGINAL);
  set(look.two_d[1] > 0, P::EFFECTS_DOTS);
  set(look.grey[3] > 0.5f, P::GREY);
  set(look.how[1] > 0, P::JITTER_2D);
  set(look.dots[0] > 1.5f, P::DOTS_PIXEL_2D);
  set(look.dots[3] > 0, P::FINE_2D);
  set(look.two_d[2] > 0.5f, P::LARGE);
  set(black.how[3] > 0 && black.how[3] < 1, P::TWO_LEVELS);
  return {bits};
}

namespace {

using Rgb = std::array<float, 3>;

float colourful(const Rgb& x) {
  const float hi = std::max({x[0], x[1], x[2]}), lo = std::min({x[0], x[1], x[2]});
  // Black counts as colourless, which also avoids dividing by zero.
  return hi > 0 ? (hi - lo) / hi : 0.0f;
}

// Black Level on the pixel's bytes with a fog share (both whole bytes).
Rgb black_level_of(const Rgb& c, const Rgb& fog, float grey_taken, float colour) {
  Rgb f, w, p, out;
  for (int k = 0; k < 3; ++k) {
    // The fog share cannot exceed the pixel, so the rest, w, is never negative, and only that rest
    // loses grey.
    f[k] = std::min(fog[k], c[k]);
    w[k] = c[k] - f[k];
  }
  if (grey_taken > 0) {
    // A grey rest loses the full amount, a pure colour nothing. The stretch keeps 255 at 255: a
    // rest of 100 grey with 16 taken becomes 84 * 255 / 239, rounded to 90.
    const float t = grey_taken * (1.0f - colourful(w));
    if (t > 0)
      for (float& v : w) v = std::clamp(std::floor((v - t) * 255.0f / (255.0f - t) + 0.5f), 0.0f, 255.0f);
  }
  for (int k = 0; k < 3; ++k) p[k] = f[k] + w[k];
  // Dull colours are strengthened more than vivid ones: COLOR 37 at a colourfulness of 0.5 gives k
  // = 1.185. A grey pixel equals its luma, so k does not change it.
  const float k = 1.0f + colour / 100.0f * (1.0f - colourful(p));
  const float luma = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  for (int i = 0; i < 3; ++i) out[i] = std::clamp(std::floor(luma + (p[i] - luma) * k + 0.5f), 0.0f, 255.0f);
  return out;
}

}  // namespace

std::array<float, 3> final_pixel(std::array<float, 3> whole, float fog_share, const BlackLevelNumbers& black,
                                 bool in_light) {
  Rgb c;
  for (int k = 0; k < 3; ++k) c[k] = std::floor(on_line(whole[k]) + 0.5f);
  Rgb out = c;
  if (black.how[0] >= 0.5f) {
    const float left = black.how[3];
    Rgb fog{};
    if (left > 0)
      for (int k = 0; k < 3; ++k)
        fog[k] = std::floor(on_line(laid(black.fog[k] * std::clamp(fog_share, 0.0f, 1.0f), true)) + 0.5f);
    out = black_level_of(c, fog, black.how[1], black.how[2]);
    if (left > 0 && left < 1) {
      const Rgb none = black_level_of(c, Rgb{}, black.how[1], black.how[2]);
      // Mixes the two finished results, not the fog going in: 40 without fog and 60 with it, at a
      // share of 0.25, give 45.
      for (int k = 0; k < 3; ++k) out[k] = std::floor(none[k] + (out[k] - none[k]) * left + 0.5f);
    }
  }
  for (float& v : out) {
    v /= 255.0f;
    // The sRGB curve undone, for a target that takes linear light.
    if (in_light) v = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  }
  return out;
}

}  // namespace gpu::renderer
