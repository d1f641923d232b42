/*
 * Turns a fog distance into a table of fog levels, then reads that table for the fog at the
 * light's reach and for the colours of effects. `make` comes first because it sets `shift` and the
 * table; `measure_reach` follows, since `colours` uses `at_reach` too. `colour` is filled in by
 * the caller.
 */
#include "game/src/environment/fog.hpp"

#include <algorithm>
#include <bit>

namespace game::environment::fog {

namespace {

std::int32_t leading_zeros(std::int32_t v) { return std::countl_zero(static_cast<std::uint32_t>(v)); }

// The curve's value at x (4096 = the fog distance). Below 256 the two pieces
// the console's own table uses, so near fog looks as it did there.
std::int32_t curve_at(const std::array<std::int32_t, 17>& curve, std::int64_t x) {
  if (x < 128) return static_cast<std::int32_t>((curve[1] * x + (128 - x) * curve[0]) / 128);
  if (x < 256) return static_cast<std::int32_t>((curve[0] * (x - 128)) / 128);
  // x must stay below 4096 so that i + 1 is at most 16, the curve's last point; the loop in `make`
  // stops before that.
  const auto i = static_cast<std::size_t>(x >> 8);
  const std::int64_t lo = curve[i], hi = curve[i + 1];
  return static_cast<std::int32_t>(lo + (((hi - lo) * (x & 255)) >> 8));
}

}  // namespace

void Fog::make(std::int32_t fog_distance, const std::array<std::int32_t, 17>& curve) {
  const std::int32_t d = fog_distance >> 4;
  distance = d;
  distance_beyond = static_cast<std::int32_t>((std::int64_t{fog_distance} + 4096) >> 4);
  // The smallest power of two that covers d: 1000 gives a shift of 10, a span of 1024.
  shift = 32 - (d < 1 ? leading_zeros(-d) : leading_zeros(d - 1));
  // Entries beyond the fog distance are not written by the loop and so stay at full fog.
  table.fill(255);
  if (d < 1) {
    table[0] = static_cast<std::uint8_t>(std::clamp(curve[0], 0, 255));
    return;
  }
  // The curve distance between entries. For d = 1000 it is 32768 / 1000 = 32; for d = 513 it is
  // 63, so the loop fills entries 0 to 65 and breaks at 66.
  const std::int64_t step = (std::int64_t{16} << (33 - leading_zeros(d - 1))) / d;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::int64_t x = static_cast<std::int64_t>(i) * step;
    if (x >= 4096) break;
    table[i] = static_cast<std::uint8_t>(std::clamp(curve_at(curve, x), 0, 255));
  }
}

void Fog::measure_reach(std::int32_t reach) {
  // The depth covered by one table entry. A span under 128 would make it 0 and the division below
  // impossible, so that case counts as clear, 4096.
  const std::int32_t e = shift >= 7 ? (1 << shift) / 128 : 0;
  const std::int32_t r = reach >> 4;
  if (e == 0) {
    at_reach = 4096;
    return;
  }
  const std::int32_t i = r / e;
  if (i < 0) {
    at_reach = 4096;
  } else if (i > 127) {
    at_reach = 0;
  } else {
    // Interpolates between entries. With entries 8 deep, a reach of 320 gives r = 20, halfway from
    // entry 2 to 3; levels 100 and 110 there give 4096 - 1600 - 80 = 2416.
    const std::int32_t here = 16 * table[static_cast<std::size_t>(i)];
    const std::int32_t next = i == 127 ? 4096 : 16 * table[static_cast<std::size_t>(i + 1)];
    at_reach = static_cast<std::int32_t>(4096 - here - std::int64_t{r - i * e} * (next - here) / e);
  }
}

std::uint64_t Fog::colours(std::uint8_t a, std::int32_t z, std::uint32_t rgb) const {
  // Depths past the table's span keep this value, the same as a table level of 255.
  std::int32_t f = 4080;
  const std::int32_t depth = z >> 4;
  if (shift < 31 && depth < (std::int32_t{1} << shift)) {
    // A point behind the eye reads the nearest entry.
    const std::int64_t i = (std::int64_t{depth} * 128) >> shift;
    f = 16 * table[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, 127))];
  }
  std::uint64_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t channel = static_cast<std::int32_t>((rgb >> (16 - 8 * k)) & 0xFF);
    // Intensity 128 is full strength: channel 255 then comes out as 255 without fog and 127 at f =
    // 2048. Higher intensities are cut by the clamp.
    std::int32_t v = a * 32 * (channel * 16);
    v = v + (-v >> 12) * f;
    out = (out << 8) | static_cast<std::uint64_t>(std::clamp(v >> 16, 0, 255));
  }
  // The fog's colour is weakened by what `f` and `at_reach` leave short of 4096. With 1000 and
  // 1096, r is 2000 and a channel of 200 becomes 102; a sum of 4096 or more gives the full colour.
  const std::int32_t r = 4096 - f - at_reach;
  const std::int64_t t = 65536 - std::int64_t{std::max(r, 0)} * 16;
  for (int k = 0; k < 3; ++k) {
    out = (out << 8) | static_cast<std::uint64_t>(std::clamp<std::int64_t>((t * colour[static_cast<std::size_t>(k)]) >> 16, 0, 255));
  }
  return out;
}

}  // namespace game::environment::fog
