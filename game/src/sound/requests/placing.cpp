// Placing sound effects in the world: the balance from the listener's side
// axis, the level lowered by distance, and the operations built on them.
#include <algorithm>
#include <bit>
#include <cmath>

#include "game/src/maths.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::sound::requests {

namespace {

// floor(sqrt(v)) for v below 2^52, exact.
std::int64_t floor_root(std::int64_t v) {
  if (v <= 0) return 0;
  auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// The root's mantissa: s brought to 7..8 bits by an even shift, and
// sqrt(n x 2^18) of it.
struct Root {
  std::int64_t r = 0;
  std::int32_t zeros = 0;  // s's count of leading zero bits
};
Root mantissa_root(std::uint32_t s) {
  const auto c = std::countl_zero(s);
  const std::int32_t even = c & 0x1E;
  const std::uint32_t n = s > 255 ? s >> (24 - even) : s << (even - 24);
  return {floor_root(static_cast<std::int64_t>(n) << 18), c};
}

// About 64 x sqrt(s), a multiple of 64 (the falloff's distance).
std::int64_t falloff_distance(std::uint32_t s) {
  return std::int64_t{maths::isqrt(s)} << 6;
}

// About 64 x sqrt(s) (the heard level's distance).
std::int64_t heard_distance(std::uint32_t s) {
  const Root m = mantissa_root(s);
  const std::int32_t shift = (18 - (m.zeros & 0x1E)) >> 1;
  return shift >= 0 ? m.r << shift : m.r >> -shift;
}

// 2^(-t / 4096) x 4096 from the game's table of 32 steps per halving: entry
// (t >> 7) & 31 and the next, k halvings away, blended by t's low 7 bits.
std::int64_t exp2_lookup(const std::vector<std::int16_t>& table, std::int64_t t, std::int64_t k) {
  const auto i = static_cast<std::size_t>((t >> 7) & 31);
  const std::int64_t f = (t & 0x7F) << 5;
  auto at = [&](std::size_t j) -> std::int64_t {
    const std::int64_t e = j < table.size() ? table[j] : 0;
    return k > 0 ? e >> k : e << -k;
  };
  const std::int64_t e0 = at(i);
  if (f == 0) return e0;
  return (f * at(i + 1) >> 12) + ((4096 - f) * e0 >> 12);
}

// One factor of the heard level: 0 from 12 halvings on, `most` when nearer
// than 20, else the table's value held to 0..most.
std::int64_t factor(const std::vector<std::int16_t>& table, std::int64_t t, std::int64_t most) {
  const std::int64_t k = t >> 12;
  if (k > 11) return 0;
  if (k < -20) return most;
  return std::clamp<std::int64_t>(exp2_lookup(table, t, k), 0, most);
}

Position corve_at(const world::World& w) { return {w.corve.x, w.corve.y, w.corve.z}; }

}  // namespace

void play_pitched_at(world::World& w, std::uint32_t n, const Position& at, std::int8_t pitch) {
  const std::int32_t v = sfx::volume_at_distance(w, at, 64);
  sfx::play_with_pitch(w, n, sfx::stereo_balance(w, at), v ^ 255, pitch);
}

void update_with_falloff(world::World& w, std::uint32_t n, const Position& at, std::int32_t level,
                         std::int32_t falloff, std::int8_t pitch) {
  if (level < 0) return;
  const std::int64_t m = std::min(level, 255);
  const std::int32_t balance = sfx::stereo_balance(w, at);
  const Position q = corve_at(w);
  std::uint32_t s = 0;
  for (int i = 0; i < 3; ++i) {
    const std::int32_t d = maths::wrap(static_cast<std::uint32_t>(static_cast<std::int64_t>(q[i]) - at[i])) >> 6;
    s += static_cast<std::uint32_t>(static_cast<std::int64_t>(d) * d);
  }
  // In 64 bits: a far sound's distance times the level must not wrap into
  // a loud one.
  const std::int64_t g = falloff != 0 ? falloff_distance(s) * m / falloff : -1;
  const auto attenuation = static_cast<std::int32_t>(std::clamp<std::int64_t>(255 - m + g, 0, 255));
  sfx::update_playing(w, n, balance, attenuation, pitch);
}

}  // namespace game::sound::requests

namespace game::sound::requests::sfx {

void play_at_with_pitch(world::World& w, std::uint32_t n, const Position& at, std::int32_t volume, std::int32_t flags) {
  const std::int32_t balance = (flags & 1) ? 0 : sfx::stereo_balance(w, at);
  std::int32_t v = std::clamp(volume, 0, 255);
  if ((flags & 2) == 0) v = volume_at_distance(w, at, v);
  if (flags & 4) return update_playing(w, n, balance, 255 - v, 0);
  Requests& r = w.sound.requests;
  if (r.recording) r.recorded_effects.emplace_back(r.recorded.size(), static_cast<std::uint16_t>(n));
  play_sound(w, n, balance, 255 - v);
}

std::int32_t stereo_balance(const world::World& w, const Position& at) {
  if (w.options.mono) return 0;
  const auto& eye = w.view.eye;
  const auto& m = w.view.matrix;
  std::array<std::int64_t, 3> d{};
  std::uint32_t h = 0;
  for (int i = 0; i < 3; ++i) {
    const auto p = static_cast<std::uint32_t>(at[i]) << 10, c = static_cast<std::uint32_t>(eye[i]) << 14;
    d[i] = static_cast<std::int32_t>(p - c) >> 16;
    h += static_cast<std::uint32_t>(d[i] * d[i]);
  }
  if (h == 0) return 0;
  const auto c = std::countl_zero(h);
  const std::int32_t e = c & 0x3E;
  const std::uint32_t n = h > 255 ? h >> ((24 - e) & 0x1E) : h << ((c + 8) & 0x1E);
  const std::int64_t s = floor_root((std::int64_t{1} << 30) / n);
  const std::int32_t k = (30 - e) >> 1;
  std::int64_t t = 0;
  for (int i = 0; i < 3; ++i) t += static_cast<std::int64_t>(maths::wrap(static_cast<std::uint32_t>(s * d[i])) >> k) * m[i][0];
  return std::clamp<std::int32_t>(maths::wrap(static_cast<std::uint32_t>(t)) >> 17, -127, 127);
}

std::int32_t volume_at_distance(const world::World& w, const Position& at, std::int32_t base) {
  const auto& table = w.data->sounds.exp2_neg;
  const Position q = corve_at(w);
  std::int64_t s1 = 0, s2 = 0;
  for (int i = 0; i < 3; ++i) {
    const std::int64_t a = 16 * static_cast<std::int64_t>(w.view.eye[i]) - q[i], b = static_cast<std::int64_t>(q[i]) - at[i];
    s1 += a * a >> 12;
    s2 += b * b >> 12;
  }
  const auto low1 = static_cast<std::uint32_t>(s1), low2 = static_cast<std::uint32_t>(s2);
  const std::int64_t t1 = low1 == 0 ? -1024 : (heard_distance(low1) - 10240) / 10;
  const std::int64_t t2 = low2 == 0 ? -6144 : (heard_distance(low2) - 24576) / 4;
  const std::int64_t camera = factor(table, t1, 4096), source = factor(table, t2, 16384);
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::min<std::int64_t>(source * camera >> 12, 8192) * base >> 12, 255));
}

}  // namespace game::sound::requests::sfx
