// Glass, acid and slime: their starters and the acid blob's two routines.
#include "game/src/effects/starters.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/effects/items.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects::glass {

namespace {
// Of the four values to_angles returns, only the last, used here as the length, is kept.
std::int32_t length3(std::int32_t x, std::int32_t y, std::int32_t z) { return maths::vector::to_angles(x, y, z)[3]; }
}  // namespace

// Gives a spin within about an eighth either side of the length of (a, b), in 256ths. With a =
// 6400 and b = 0, m is 6400, base 5600 and m / 4 1600, so the result lies between 21 and 28.
std::int32_t spin_speed(world::World& world, std::int32_t a, std::int32_t b) {
  // Dropping six bits before squaring keeps the sum within 32 bits. It also makes m a multiple of
  // 64, so any m but 0 leaves a non-zero divisor in m / 4.
  const std::int32_t m =
      static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>((a >> 6) * (a >> 6) + (b >> 6) * (b >> 6)))) * 64;
  // With no speed to scale from, the first draw is thrown away and the second gives 0 to 127.
  if (m == 0) {
    world.random.next();
    return static_cast<std::int32_t>((world.random.next() >> 17) >> 8);
  }
  const std::int32_t base = 7 * m / 8;
  const std::int32_t t = base + maths::rem(static_cast<std::int32_t>(world.random.next() >> 17), m / 4);
  if (t >= 32768) return 127;
  // A fresh draw makes the result; the one behind t only served the limit test.
  return (base + maths::rem(static_cast<std::int32_t>(world.random.next() >> 17), m / 4)) / 256;
}

// Lays a grid over the pane, turns each point to face away from the source and puts one flying
// piece there. The yaw jitter of the last piece made is returned.
std::int32_t shatter(world::World& world, const std::array<std::int32_t, 3>& pane,
                     const std::array<std::int32_t, 3>& source, std::uint16_t strength, std::int16_t piece_size,
                     std::uint16_t half_width, std::uint16_t half_height, std::uint16_t spacing) {
  auto& fx = world.effects;
  if (fx.glass_places.empty()) fx.glass_places.emplace_back();
  fx.glass_places[0] = GlassPlace{pane[0], pane[2], piece_size};
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t p = maths::atan2(pane[1] - source[1], pane[2] - source[2]);
  const std::int32_t q = maths::atan2(pane[0] - source[0], pane[2] - source[2]);
  maths::Matrix r{};
  maths::rotation(r, sines, {p, q, 0}, 2);
  const std::int32_t hw = half_width, hh = half_height, sp = spacing;
  // Half the pane's diagonal, the scale for distances from the centre. The low bit is set so that
  // it can't be 0 as a divisor.
  const std::int32_t o =
      (static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>((hh / 64) * (hh / 64) + (hw / 64) * (hw / 64)))) * 64) | 1;
  const auto draw = [&world] { return static_cast<std::int32_t>(world.random.next() >> 17); };
  std::int32_t last_jitter = 0;
  // A spacing of 0 would never advance the grid: such a pane steps by one unit.
  const auto advance = [sp](std::int32_t at, std::int32_t half) {
    // Steps are three quarters of the spacing at the centre and the whole spacing at the rim: 400
    // gives 300, then 400. The pieces therefore lie closer together in the middle.
    return std::max((3 * sp + std::abs(maths::div(sp * at, half))) / 4, 1);
  };
  for (std::int32_t b = -hw; b <= hw; b += advance(b, hw)) {
    for (std::int32_t d = -hh; d <= hh; d += advance(d, hh)) {
      const std::int32_t c = maths::div(
          1536 * static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>((b >> 6) * (b >> 6) + (d >> 6) * (d >> 6)))),
          o);
      // The modulus shrinks outwards. For half sizes of 640, o is 897, so it is 32 at the centre
      // and 9 at a corner.
      const std::int32_t mod = 32 - c;
      if (mod == 1 || mod == -1) {
        draw();  // every remainder would be 0: one draw and on
      } else {
        // Only the number of draws matters here, as their values are dropped. It shifts the random
        // stream for this piece and for whatever draws later.
        while (maths::rem(draw(), mod) == 0) {
        }
      }
      const std::size_t k = take_effect_slot(world);
      GlassPiece piece;
      piece.look = 23;
      const std::int32_t r1 = draw(), r2 = draw(), r3 = draw(), r4 = draw(), r5 = draw(), r6 = draw(), r7 = draw(),
                         r8 = draw(), r9 = draw();
      // The jitter moves the point by up to a quarter of the spacing either way.
      const std::int32_t l = maths::wrap16(b - sp / 4 + maths::rem(r1, sp / 2));
      const std::int32_t m = maths::wrap16(d + maths::rem(r2, sp / 2) - sp / 4);
      // The pane is flat before turning, so the third column of the matrix isn't needed. The shift
      // removes the matrix's 4096 scale.
      const std::int32_t n = (r[0][0] * l + r[0][1] * m) >> 12;
      const std::int32_t oo = (r[1][0] * l + r[1][1] * m) >> 12;
      const std::int32_t pp = (r[2][0] * l + r[2][1] * m) >> 12;
      const std::int32_t len = length3(n, oo, pp);
      const std::int32_t share = maths::div(6 * len, o);
      // Pieces near the centre get sizes 0 to 2, those at the rim up to 7. The size has to stay
      // below 8 to fit its three bits in state.
      const std::int32_t size = maths::rem(r3, share < 5 ? share + 3 : 8);
      const std::int32_t shape = r4 & 15;
      // Each axis gets its own factor in 128ths, from 0.5 to just under 1.5, which scatters the
      // directions.
      const std::array<std::int32_t, 3> factor{(r5 & 127) + 64, (r6 & 127) + 64, (r7 & 127) + 64};
      const std::int32_t pitch_jitter = (r8 & 511) - 255, yaw_jitter = (r9 & 511) - 255;
      // x and z are stored relative to the pane's centre, which glass_places holds, while y is a
      // full world height.
      piece.x = static_cast<std::int16_t>(n);
      piece.y = static_cast<std::int16_t>(pane[1] + oo);
      piece.z = static_cast<std::int16_t>(pp);
      const std::int32_t unit = strength >> 10;
      // A strength below 1024 makes unit 0, so those pieces get no spin and the division is
      // skipped.
      piece.spin = static_cast<std::uint16_t>(unit == 0 ? 0 : std::min(maths::div(len, unit), 4096));
      const std::array<std::int32_t, 3> dir{pane[0] + n - source[0], pane[1] + oo - source[1], pane[2] + pp - source[2]};
      const std::int32_t x = length3(dir[0], dir[1], dir[2]);
      std::array<std::int16_t, 3> speed{};
      for (std::size_t i = 0; i < 3; ++i) {
        // The product is formed in 64 bits and then wrapped to 32 before the division. A piece
        // straight along z with strength 4096 and factor 128 gets a speed of 4096.
        const std::int64_t num = std::int64_t{dir[i]} * ((std::int64_t{strength} * factor[i]) >> 7);
        const std::int32_t w = maths::wrap(static_cast<std::uint32_t>(static_cast<std::uint64_t>(num)));
        speed[i] = static_cast<std::int16_t>(maths::div(w, x));
      }
      piece.speed_x = speed[0];
      piece.fall_speed = speed[1];
      piece.speed_z = speed[2];
      piece.pitch = static_cast<std::int16_t>(p + pitch_jitter);
      piece.yaw = static_cast<std::int16_t>(q + yaw_jitter);
      // Bit 7 is set in every piece, bits 4 to 6 hold the size and bits 0 to 3 the shape.
      piece.state = static_cast<std::uint8_t>(0x80 | (size << 4) | shape);
      world.effects.slots[k] = piece;
      last_jitter = yaw_jitter;
    }
  }
  return last_jitter;
}

}  // namespace game::effects::glass

namespace game::effects::acid {

void spit(world::World& world, const std::array<std::int32_t, 3>& from, const std::array<std::int32_t, 3>& to) {
  const std::int32_t dx = to[0] - from[0], dz = to[2] - from[2];
  const std::int32_t heading = maths::atan2(dx, dz);
  const std::int32_t d =
      static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>((dx >> 6) * (dx >> 6) + (dz >> 6) * (dz >> 6)))) * 64;
  // The pitch is taken against the ground distance, so heading and pitch together aim from one
  // point at the other.
  const std::int32_t pitch = maths::atan2(to[1] - from[1], d);
  const std::size_t k = take_effect_slot(world);
  AcidBlob b;
  b.x = from[0];
  b.y = from[1];
  b.z = from[2];
  b.heading = static_cast<std::int16_t>(heading);
  b.pitch = static_cast<std::int16_t>(pitch);
  // This is twice the life at which blob_shade starts to fade, so the first half is at full
  // strength. A size of 0x1000 is that function's scale of one.
  b.life = 0x6000;
  b.size = 0x1000;
  world.effects.slots[k] = b;
}

void splash(world::World& world, const std::array<std::int32_t, 3>& at, bool on_player) {
  for (int n = 0; n < 12; ++n) {
    std::array<std::int32_t, 6> r{};
    // All six draws are made before any is used, which fixes the order of the random stream.
    for (auto& v : r) v = static_cast<std::int32_t>(world.random.next() >> 17);
    const std::size_t k = take_effect_slot(world);
    AcidSplash s;
    s.x = at[0] - 1024 + (r[0] & 2047);
    s.y = at[1] - 1024 + (r[1] & 2047);
    s.z = at[2] - 1024 + (r[2] & 2047);
    s.age = static_cast<std::uint16_t>(r[3] % 1433);
    // Gives speeds from 921 to 1842.
    s.speed = static_cast<std::uint16_t>(((r[4] & 2047) * 1843 + 3774464) >> 12);
    s.look = static_cast<std::uint8_t>(64 + (r[5] & 63));
    s.on_player = on_player ? 1 : 0;
    world.effects.slots[k] = s;
  }
}

std::int32_t blob_shade(const world::World& world, std::int32_t count, std::uint16_t life, std::uint16_t size,
                        std::int32_t index, std::int32_t x, std::int32_t y, std::int32_t z) {
  const std::int32_t lit = view::lit_level(world, x >> 4, y >> 4, z >> 4);
  // Sprites are darker as index nears count: a gap of 18 gives 128, half the light, and a gap of 0
  // gives 7.
  const std::int32_t f = (lit * (128 + (2304 - 128 * (count - index)) / -19)) >> 8;
  // Below 0x3000 the brightness falls in line with life, so 0x1800 leaves half.
  const std::int32_t share = life > 0x2FFF ? f : f * life / 0x3000;
  return (size * share) >> 12;
}

void blob_items(engine::scene::Frame& frame, std::uint64_t item, std::int32_t x, std::int32_t y, std::int32_t z,
                std::int32_t size, std::uint32_t quadrant, std::int32_t add_level, std::int32_t subtract_level,
                float bias) {
  static const items::Name SUBTRACT = items::picture("acid_subtract");
  static const items::Name ADD = items::picture("acid_add");
  // The two low bits of quadrant pick one of four 64 by 64 cells in the picture.
  const std::int32_t u = 64 * static_cast<std::int32_t>(quadrant & 1), v = 64 * static_cast<std::int32_t>((quadrant >> 1) & 1);
  engine::scene::Sprite sprite;
  sprite.centre = frame::units::world_place(x, y, z);
  sprite.width = sprite.height = frame::units::world_size(2 * size);
  sprite.places = items::places(u, v + 63, u + 63, v + 63, u, v, u + 63, v);
  engine::scene::Item it = items::base();
  it.shape = sprite;
  it.dithered = 0;
  it.picture = SUBTRACT;
  it.blend = engine::scene::Blend::Subtract;
  it.colour = items::grey(std::clamp(subtract_level, 0, 255), bias);
  // The subtracting sprite takes the odd id and the adding one the even id, so the pair and its
  // neighbours stay distinct.
  it.id = engine::scene::id_of(0x39, 2 * item + 1);
  frame.hand_item(it);
  it.picture = ADD;
  it.blend = engine::scene::Blend::Add;
  it.colour = items::grey(std::clamp(add_level, 0, 255), bias);
  it.id = engine::scene::id_of(0x39, 2 * item);
  frame.hand_item(it);
}

}  // namespace game::effects::acid

namespace game::effects::slime {

void strand(world::World& world, std::uint8_t look, std::uint8_t brightness, const std::array<std::int32_t, 3>& near,
            const std::array<std::int32_t, 3>& far) {
  const std::size_t head = take_effect_slot(world);
  // The head's slot is filled at once so that it no longer counts as free when the end's slot is
  // taken. The real head is written last, when the end's index is known.
  world.effects.slots[head] = StrandHead{};
  const std::size_t end = take_effect_slot(world);
  world.effects.slots[end] = StrandEnd{far[0], far[1], far[2]};
  world.effects.slots[head] = StrandHead{end, near[0], near[1], near[2], look, brightness};
}

}  // namespace game::effects::slime
