/*
 * Turns path keys into the override constants of pipeline variants, and the picture settings into
 * window columns and shader numbers. A key's bits are walked in a fixed order, so equal keys under
 * one mode give equal lists; the overloads without a mode take it from renderer::fit_mode. On the
 * placing side, usable_width narrows the window first and columns then spans the picture sizes
 * within that width.
 */
#include "engine/gpu/src/picture.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/gpu/src/renderer/keys.hpp"

namespace gpu::picture {

namespace {

using engine::picture::Picture;

// when_set is the value for a set bit; a clear bit gives PATH_NEVER. SMOOTH and FOG therefore
// never become fixed on, only off or left to the view.
struct Bit {
  std::uint16_t bit;
  const char* name;
  double when_set;
};

// In bit order; the list of one key's constants follows it.
constexpr Bit PATH_BITS[] = {
    {Paths::STEADY_3D, "STEADY_3D", 1.0},
    {Paths::JITTER, "JITTER", 1.0},
    {Paths::FINE_JITTER, "FINE_JITTER", 1.0},
    {Paths::DOTS_PIXEL, "DOTS_PIXEL", 1.0},
    {Paths::EFFECTS_ORIGINAL, "EFFECTS_ORIGINAL", 1.0},
    {Paths::OWN_PICTURE, "OWN_PICTURE", 1.0},
    // Taken smooth, the base keeps its test.
    {Paths::SMOOTH, "SMOOTH", PATH_BY_VIEW},
    {Paths::HDR_OVER, "HDR_OVER", 1.0},
    {Paths::HDR_LIT, "HDR_LIT", 1.0},
    {Paths::FOG, "FOG", PATH_BY_VIEW},
    {Paths::POINT_LIGHT, "POINT_LIGHT", 1.0},
    {Paths::EFFECTS_FINE, "EFFECTS_FINE", 1.0},
};

// What the simple mode leaves to the view in every variant.
constexpr std::uint16_t BY_VIEW_WHEN_SIMPLE = Paths::FOG | Paths::HDR_LIT | Paths::HDR_OVER | Paths::POINT_LIGHT;

// The index is the bit's position, so the order must match OutputPaths: TWO_LEVELS at 15 is
// 0x8000.
constexpr const char* OUTPUT_NAMES[16] = {
    "SCALED",   "BLACK_LEVEL", "SMOOTH_BASE",    "ORIGINAL",   "EFFECTS_DOTS", "GREY",  "JITTER_2D",  "DOTS_PIXEL_2D",
    "FINE_2D",  "HDR_LIFT",    "HDR_GREY",       "HDR_PAST_WHITE", "HDR_LAYERS", "HDR_LIT_AREA", "LARGE", "TWO_LEVELS"};

constexpr std::uint8_t SIMPLE_MODE = 1;

}  // namespace

Constants Paths::constants(std::uint8_t mode) const {
  Constants out;
  // An empty list overrides nothing, so the shader modules' own defaults hold.
  if (bits == GENERAL) return out;
  for (const auto& b : PATH_BITS) {
    // Skipped whether set or clear, so keys that differ only in these bits get the same constants
    // in this mode.
    if (mode == SIMPLE_MODE && (b.bit & BY_VIEW_WHEN_SIMPLE)) continue;
    out.emplace_back(b.name, (bits & b.bit) ? b.when_set : PATH_NEVER);
  }
  return out;
}

Constants Paths::constants() const { return constants(renderer::fit_mode()); }

// Unlit gives four entries; lit gives twelve, or sixteen with game_light. Bits are only added to
// this key, so one that already holds FOG, say, yields repeated entries, which are not removed
// here.
std::vector<FrameVariant> Paths::frame_variants(bool lit, bool game_light) const {
  constexpr std::uint16_t H = HDR_OVER, L = HDR_LIT, F = FOG, P = POINT_LIGHT;
  const auto with = [this](std::uint16_t more) { return Paths{static_cast<std::uint16_t>(bits | more)}; };
  std::vector<FrameVariant> out;
  if (!lit) {
    out = {{with(H | L), false, false},
           {with(H | L | P), false, true},
           {with(H | L | F), false, false},
           {with(H | L | F | P), false, true}};
    return out;
  }
  const std::uint16_t E = game_light ? H : L;
  for (const std::uint16_t base : {std::uint16_t{0}, P, F, static_cast<std::uint16_t>(F | P)}) {
    const bool point = (base & P) != 0;
    out.push_back({with(base), false, point});
    out.push_back({with(base), true, point});
    out.push_back({with(base | E), true, point});
    if (game_light) out.push_back({with(base | H | L), true, point});
  }
  return out;
}

Constants OutputPaths::constants_of(std::uint16_t mask, std::uint8_t mode) const {
  // Narrows the pass's mask before any name is listed: FINAL_HDR 0xBE07 becomes 0x0007, leaving
  // three constants.
  if (mode == SIMPLE_MODE) mask &= SIMPLE;
  Constants out;
  for (unsigned i = 0; i < 16; ++i) {
    const auto bit = static_cast<std::uint16_t>(1u << i);
    // Bits outside the mask are left out, not set to 0. With bits 3 and mask FINAL, SCALED and
    // BLACK_LEVEL are 1, SMOOTH_BASE and TWO_LEVELS 0.
    if (mask & bit) out.emplace_back(OUTPUT_NAMES[i], (bits & bit) ? 1.0 : 0.0);
  }
  return out;
}

Constants OutputPaths::constants_of(std::uint16_t mask) const { return constants_of(mask, renderer::fit_mode()); }

std::string to_string(Paths paths) { return fmt::format("Paths({})", paths.bits); }
std::string to_string(OutputPaths paths) { return fmt::format("OutputPaths({})", paths.bits); }

std::uint32_t usable_width(std::uint32_t W, std::uint32_t H, const std::optional<Narrowing>& narrowing) {
  if (narrowing && narrowing->for_width == W && narrowing->for_height == H && narrowing->width < W)
    return std::max<std::uint32_t>(narrowing->width, 1);
  return W;
}

std::pair<std::uint32_t, std::uint32_t> columns(const Picture& picture, std::uint32_t W, std::uint32_t H,
                                                const std::optional<Narrowing>& narrowing) {
  const std::uint32_t L = usable_width(W, H, narrowing);
  const auto area = engine::picture::area_of(L, H);
  // Centres the narrowed width in the window: W 1920 and L 1600 shift everything by 160. With an
  // odd difference the spare column falls on the right.
  const std::uint32_t shift = (W - L) / 2;
  constexpr std::pair<std::uint32_t, std::uint32_t> SIZES[] = {{320, 224}, {320, 448}, {640, 448}, {512, 448}};
  std::uint32_t left = UINT32_MAX;
  std::uint32_t right = 0;
  for (const auto& [gw, gh] : SIZES) {
    const auto placing = picture.placing(L, H, area, gw, gh);
    // A size that cannot be placed counts as filling the whole area.
    const std::uint32_t x = (placing.placed ? placing.x : area.x) + shift;
    const std::uint32_t width = placing.placed ? placing.width : area.width;
    left = std::min(left, x);
    right = std::max(right, x + width);
  }
  return {std::min(left, W), right};
}

float effects_number(engine::picture::Effects effects) {
  switch (effects) {
    case engine::picture::Effects::Full:
    case engine::picture::Effects::Dither:
      return 0.0f;
    case engine::picture::Effects::Fine:
      return -2.0f;
    case engine::picture::Effects::Large:
      return -1.0f;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new one is not handled.
  return 0.0f;
}

std::array<float, 12> jitter_numbers(const Picture& picture, TargetArea area, std::uint32_t w, std::uint32_t h) {
  const float w1 = static_cast<float>(std::max<std::uint32_t>(w, 1));
  const float h1 = static_cast<float>(std::max<std::uint32_t>(h, 1));
  const float p = area.height / h1;  // target pixels per game pixel down
  // How wide a game pixel is drawn against its height, inverted: 320 × 448 on 1280 × 896 gives
  // 0.25 / 0.5 = 0.5, since each pixel is 4 wide and 2 high.
  const float a = area.width > 0.0f ? (w1 / area.width) / (h1 / area.height) : 1.0f;
  const float per_p = p > 0.0f ? 1.0f / p : 0.0f;
  const auto& j = picture.jitter;
  std::array<float, 12> n{};
  n[4] = area.x;
  n[5] = area.y;
  n[6] = per_p;
  n[7] = a;
  // The jitter wins when both are on. Entries 4 to 7 are already filled for either case, while 8
  // to 11 stay 0 here. The 3 in entry 3 is a value effects_number never returns.
  if (!j.on && picture.original_dither) {
    // The console's own dither.
    n[0] = 1.0f;
    n[1] = 1.0f;
    n[2] = per_p;
    n[3] = 3.0f;
    return n;
  }
  n[0] = j.on ? static_cast<float>(std::min<std::uint8_t>(j.strength, 100)) / 100.0f : 0.0f;
  n[1] = static_cast<float>(std::min<std::uint8_t>(j.colour, 100)) / 100.0f;
  // Grain is a percentage of a game pixel: at p 4 and grain 50 a dot is 2 target pixels and entry
  // 2 holds 0.5. Grain 0 gives 0 instead of a division by zero.
  const float dot = p * static_cast<float>(j.grain) / 100.0f;
  n[2] = dot > 0.0f ? 1.0f / dot : 0.0f;
  n[3] = effects_number(picture.effects);
  n[8] = static_cast<float>(static_cast<std::uint8_t>(j.dots));
  n[9] = j.dots == engine::picture::Dots::Pixel ? 100.0f / static_cast<float>(std::max<std::uint16_t>(j.grain, 1)) : 0.0f;
  n[10] = picture.smooth ? 1.0f : 0.0f;
  // Clamping the steps keeps this between 1 and 8, so 0 can only mean another kind; 64 steps give
  // 4.
  n[11] = j.kind == engine::picture::JitterKind::Fine
              ? 256.0f / static_cast<float>(std::clamp<std::uint16_t>(j.steps, 32, 256))
              : 0.0f;
  return n;
}

}  // namespace gpu::picture
