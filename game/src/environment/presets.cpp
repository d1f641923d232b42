/*
 * Moves a pair of lights, flashlight off and flashlight on, from one pair of presets to another.
 * `change_presets` loads the targets and remembers the lights in force as the start; each
 * `blend_step` then sets the current pair from the light value, or copies the targets when no
 * range is active, and mixes the pair by `flashlight_weight` into `final`. Both mixes go through
 * `blend`, which gives some fields their own timing within the weight.
 */
#include "game/src/environment/presets.hpp"

#include <algorithm>
#include <bit>

namespace game::environment::presets {

namespace {

// x toward y by w/4096.
std::int32_t linear(std::int32_t x, std::int32_t y, std::int32_t w) {
  // Exact at both ends: 0 gives x and 4096 gives y. The weight is not clamped here, so callers
  // must keep it in that range.
  return static_cast<std::int32_t>((std::int64_t{w} * y + std::int64_t{4096 - w} * x) >> 12);
}

std::uint8_t linear8(std::uint8_t x, std::uint8_t y, std::int32_t w) {
  return static_cast<std::uint8_t>(linear(x, y, w));
}

Rgb linear_rgb(const Rgb& x, const Rgb& y, std::int32_t w) {
  return {linear8(x[0], y[0], w), linear8(x[1], y[1], w), linear8(x[2], y[2], w)};
}

}  // namespace

// Reads the flags, fog mode and fog distance, so those must be set first. For mode 3 the reach is
// only a starting value, replaced in `environment_update` while that target is in use.
void derive(Light& l) {
  if (l.fog_mode <= 1 || l.fog_mode == 3) l.fog_reach = l.fog_distance;
  if (l.fog_mode == 2) l.fog_reach = 0;
  l.fade_a = (l.flags & FADE_A) ? 4096 : 0;
  l.fade_b = (l.flags & FADE_B) ? 4096 : 0;
}

Light record_of(const LightPreset& p) {
  Light l;
  l.fog_distance = p.fog_distance;
  l.spotlight = p.spotlight;
  l.world_light = p.world_light;
  l.world_tint = p.world_tint;
  l.particle_colours = p.particle_colours;
  l.flags = p.flags;
  l.darkness = p.darkness;
  l.light_kind = p.light_kind;
  l.fog_mode = p.fog_mode;
  l.fog_colour = p.fog_colour;
  l.tint_overlap = p.tint_overlap;
  l.light_tint = p.light_tint;
  l.tint = p.tint;
  derive(l);
  return l;
}

void Environment::change_presets(std::span<const LightPreset> list, std::size_t off, std::size_t on,
                                 const Range& range) {
  preset_off = off;
  preset_on = on;
  target_a = off < list.size() ? record_of(list[off]) : Light{};
  target_b = on < list.size() ? record_of(list[on]) : Light{};
  // A change made in the middle of another starts from the mixed light, so nothing jumps.
  start_a = current_a;
  start_b = current_b;
  ranged = range.kind == 1 ? 1 : 0;
  range_from = range.from;
  range_to = range.to;
  same_preset = off == on ? 1 : 0;
}

// While a range is active, progress depends on the light value alone, not on time, so it can also
// run backwards. Reaching `range_to` ends the range, and the targets then stay in force. From 0 to
// 1000, a value of 250 gives d = 1024, a quarter of the way.
void Environment::blend_step(std::int32_t v) {
  if (ranged) {
    const std::int32_t lo = std::min(range_from, range_to), hi = std::max(range_from, range_to);
    std::int32_t d = 4096;
    if (range_from != range_to) {
      const std::int64_t span = std::int64_t{range_to} - range_from;
      const std::uint64_t size = static_cast<std::uint64_t>(span < 0 ? -span : span);
      int s = 0;
      // Large spans give up low bits of the divisor in place of part of the shift by 12. A span of
      // 1 << 20 has 11 leading zeros, so s = 2, and halfway along it d is still 2048.
      if (size >= (1u << 18)) {
        const int zeros = std::countl_zero(static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu)));
        s = std::clamp(13 - zeros, 0, 12);
      }
      const std::int64_t along = std::int64_t{std::clamp(v, lo, hi)} - range_from;
      const std::int64_t divisor = span >> s;
      d = divisor == 0 ? 4096 : static_cast<std::int32_t>((along << (12 - s)) / divisor);
    }
    // Mixes from the saved start rather than the current light; otherwise each step would add to
    // the last one even with an unchanged value.
    blend(current_a, start_a, target_a, d);
    blend(current_b, start_b, target_b, d);
    if (d > 4095) ranged = 0;
  } else {
    current_a = target_a;
    current_b = target_b;
  }
  blend(final, current_a, current_b, flashlight_weight);
}

void blend_fog(Light& out, const Light& x, const Light& y, std::int32_t w, std::int32_t fog_weight,
               std::int32_t colour_weight) {
  out.fade_b = x.fade_b == y.fade_b ? x.fade_b : static_cast<std::int16_t>(linear(x.fade_b, y.fade_b, w));
  out.fog_reach = linear(x.fog_reach, y.fog_reach, w);
  out.fog_distance = linear(x.fog_distance, y.fog_distance, fog_weight);
  out.world_light = static_cast<std::int16_t>(linear(x.world_light, y.world_light, w));
  out.fog_colour = linear_rgb(x.fog_colour, y.fog_colour, colour_weight);
}

void blend(Light& result, const Light& x, const Light& y, std::int32_t w) {
  // Built in a local copy, so `result` may be the same record as x or y.
  Light out;
  // `fast` is finished at the halfway point, where `slow` only begins: a weight of 1024 gives 2048
  // and 0, and 3072 gives 4096 and 2048.
  const std::int32_t fast = std::min(2 * w, 4096);
  const std::int32_t slow = std::clamp(2 * w - 4096, 0, 4096);
  out.flags = w < 2048 ? x.flags : y.flags;
  for (std::size_t i = 0; i < 2; ++i) out.particle_colours[i] = linear_rgb(x.particle_colours[i], y.particle_colours[i], w);
  for (std::size_t i = 0; i < 3; ++i) out.world_tint[i] = static_cast<std::int16_t>(linear(x.world_tint[i], y.world_tint[i], w));

  // An existing fade moves to its new level within the first half; one that starts from 0 waits
  // for the second half.
  out.fade_a = static_cast<std::int16_t>(
      x.fade_a != 0 ? fast * y.fade_a / 4096 + (((4096 - fast) * x.fade_a) >> 12) : (slow * y.fade_a) >> 12);

  const bool x_dark = (x.flags & DARK) != 0, y_dark = (y.flags & DARK) != 0;
  // Entering the dark completes the darkness by halfway, and leaving it holds the old darkness
  // until then. From 0 to 200 into a dark light, a weight of 1024 already gives 100.
  const std::int32_t u = x_dark == y_dark ? w : x_dark ? slow : fast;
  out.darkness = static_cast<std::uint8_t>(u * y.darkness / 4096 + ((x.darkness * (4096 - u)) >> 12));

  // The fog comes in fast and goes out slowly when only one side has it.
  std::int32_t fog_weight = w, colour_weight = w;
  if (x.fog_mode != 0 && y.fog_mode != 0) {
    out.fog_mode = y.fog_mode;
  } else if (x.fog_mode != 0) {
    // The mode stays on until the very end, so the old fog remains visible while its distance
    // changes in the second half.
    out.fog_mode = w < 4096 ? x.fog_mode : 0;
    fog_weight = slow;
    colour_weight = fast;
  } else if (y.fog_mode != 0) {
    out.fog_mode = y.fog_mode;
    fog_weight = fast;
    colour_weight = slow;
  } else {
    out.fog_mode = 0;
  }
  blend_fog(out, x, y, w, fog_weight, colour_weight);

  // Between the two kinds the old spotlight goes out before the new one rises.
  if (x.light_kind == 1 && y.light_kind == 2) {
    // The old spotlight falls at 1.2 times the weight and is practically out at 3413, where 6 *
    // 3413 - 20478 is 0 and the new one starts to rise. The kind switches there, while both are
    // dim.
    if (w < 3413) {
      out.light_kind = 1;
      out.spotlight = static_cast<std::int16_t>((x.spotlight * (4096 - std::clamp((w * 4915) >> 12, 0, 4096))) >> 12);
    } else {
      out.light_kind = 2;
      out.spotlight = static_cast<std::int16_t>((y.spotlight * std::clamp(6 * w - 20478, 0, 4096)) >> 12);
    }
  } else if (x.light_kind == 2 && y.light_kind == 1) {
    // The mirror of the case above: the old spotlight goes out in the first sixth, and the new one
    // starts from 0 at weight 682, since 682 * 4915 = 3352030.
    if (w <= 681) {
      out.light_kind = 2;
      out.spotlight = static_cast<std::int16_t>((x.spotlight * (4096 - std::clamp(6 * w, 0, 4096))) >> 12);
    } else {
      out.light_kind = 1;
      out.spotlight =
          static_cast<std::int16_t>((y.spotlight * std::clamp((w * 4915 - 3352030) >> 12, 0, 4096)) >> 12);
    }
  } else {
    // When the light goes to none, the old kind is kept until the weight is full so that its
    // spotlight can fade out; otherwise the new kind holds from the start.
    out.light_kind = (y.light_kind == 0 && x.light_kind != 0 && w < 4096) ? x.light_kind : y.light_kind;
    out.spotlight = static_cast<std::int16_t>(linear(x.spotlight, y.spotlight, w));
  }

  // A tint that only the new light has waits for the second half.
  const std::int32_t j = (y.tint_overlap && !x.tint_overlap) ? slow : w;
  out.light_tint = linear_rgb(x.light_tint, y.light_tint, j);
  out.tint = linear_rgb(x.tint, y.tint, j);
  bool any = false;
  for (std::size_t i = 0; i < 3; ++i) any = any || out.light_tint[i] != 0 || out.tint[i] != 0;
  // Set from the mixed colours rather than from either input, so it clears once both tints have
  // faded to zero.
  out.tint_overlap = any ? 1 : 0;
  result = out;
}

}  // namespace game::environment::presets
