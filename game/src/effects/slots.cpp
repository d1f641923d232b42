// Stepping the effect slot list: the order of the step and the blood,
// gunfire, glass, slime and acid slots (fire, steam, water and the lights
// are game/src/effects/systems).
#include "game/src/effects/slots.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "game/src/effects/starters.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/world.hpp"

namespace game::effects::slots {
// Takes the slots whose variant has no case of its own in step_on's switch.
void step_systems_slot(world::World& world, const StepContext& c, std::size_t i);  // systems.cpp
}  // namespace game::effects::slots

namespace game::effects::view {

// World units are sixteenths of scene units, so the position is shifted down by 4 before the
// reference point is taken off: x = 160 with ref_x = 0 gives dx = 10. The differences wrap to 16
// bits, and the third matrix row, in 4096ths, turns them into depth.
std::int32_t depth(const StepContext& c, std::int32_t x, std::int32_t y, std::int32_t z) {
  const std::int32_t dx = maths::wrap16((x >> 4) - c.ref_x), dy = maths::wrap16((y >> 4) - c.ref_y),
                     dz = maths::wrap16((z >> 4) - c.ref_z);
  return maths::add(c.view_z, (c.matrix[6] * dx + c.matrix[7] * dy + c.matrix[8] * dz) >> 12);
}

// The same sum as depth, for a point already in scene units. Passing world units here would make
// the differences 16 times too large.
std::int32_t depth_scene(const StepContext& c, std::int32_t x, std::int32_t y, std::int32_t z) {
  const std::int32_t dx = maths::wrap16(x - c.ref_x), dy = maths::wrap16(y - c.ref_y), dz = maths::wrap16(z - c.ref_z);
  return maths::add(c.view_z, (c.matrix[6] * dx + c.matrix[7] * dy + c.matrix[8] * dz) >> 12);
}

namespace {
// The scale of a point at view depth z (1..0xFFFF) as the console's geometry processor divides.
std::int64_t scale(std::int32_t h, std::int32_t z) {
  // While h / z stays below 2 the quotient comes from a normalised reciprocal: z is shifted up to
  // fill 16 bits, a seed is estimated and one refinement step follows. With h = z = 256, n is 7,
  // zn 32768, the seed 512 and e 131072, and the result is 65536, which is 1.0 in 16.16. The
  // rounding is part of the result, so a plain division is not an exact replacement.
  if (h < 2 * z) {
    const auto zs = static_cast<std::uint32_t>(z) << 16;
    const int n = std::countl_zero(zs);
    const std::int64_t zn = std::int64_t{z} << n;
    const std::int64_t seed = std::max<std::int64_t>((0x40000 / (((zn - 32704) >> 7) + 256) + 1) >> 1, 257);
    const std::int64_t e = ((((0x2000080 - zn * seed) >> 8) * seed) + 128) >> 8;
    return (e * (std::int64_t{h} << n) + 0x8000) >> 16;
  }
  // Divides with one spare bit and rounds it away: h = 1000 and z = 100 give 1310720, then 655360,
  // which is 10.0 in 16.16.
  return ((std::int64_t{h} << 17) / z + 1) >> 1;
}
}  // namespace

bool on_screen(const StepContext& c, std::int32_t dx, std::int32_t dy, std::int32_t dz, std::int32_t z) {
  // Holding z to at least 1 keeps scale from dividing by zero, and the upper limit keeps z << 16
  // inside 32 bits.
  z = std::clamp(z, 1, 0xFFFF);
  const std::int64_t q = scale(c.projection, z);
  const std::int64_t vx = c.view_x + ((c.matrix[0] * dx + c.matrix[1] * dy + c.matrix[2] * dz) >> 12);
  const std::int64_t vy = c.view_y + ((c.matrix[3] * dx + c.matrix[4] * dy + c.matrix[5] * dz) >> 12);
  const std::int64_t sx = (q * vx) >> 16, sy = (q * vy) >> 16;
  return sx >= -200 && sx <= 200 && sy >= -160 && sy <= 160;
}

bool in_view(const StepContext& c, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t d) {
  // The depth d is taken from the caller and not worked out again, so it should belong to the same
  // point as x, y and z.
  return on_screen(c, maths::wrap16((x >> 4) - c.ref_x), maths::wrap16((y >> 4) - c.ref_y),
                   maths::wrap16((z >> 4) - c.ref_z), d);
}

// Along each axis the side of the light the point lies on picks one of two faces, and the face
// gives a level that changes linearly with distance. A face of {100, 200, -4096} at distance 150
// gives 200 - 50 = 150. The smallest of the three counts, and it may be negative and take away
// from the world light until the final clamp to 0..255. With light_kind 0 the world light stands
// alone.
std::int32_t lit_level(const world::World& world, std::int32_t x, std::int32_t y, std::int32_t z) {
  const auto& light = world.scene_light;
  std::int32_t level = 0;
  if (light.light_kind != 0) {
    const std::array<std::int32_t, 3> p{x, y, z};
    std::int64_t smallest = 255;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const std::int64_t o = std::int64_t{p[axis]} - (light.position[axis] >> 4);
      const auto& face = light.faces[2 * axis + (o < 0 ? 1 : 0)];
      const std::int64_t v = face[1] + (((o < 0 ? -o : o) - face[0]) * face[2] >> 12);
      smallest = std::min(smallest, v);
    }
    level = static_cast<std::int32_t>(smallest);
  }
  return std::min(255, std::max(0, level + (light.world_light >> 5)));
}

}  // namespace game::effects::view

namespace game::effects::slots {

namespace {

using maths::Sines;

std::uint32_t frame_counter(const world::World& world) { return static_cast<std::uint32_t>(world.clock.ticks); }

// Marks the slot's entry as set. step_on resets all entries first, so a slot that returns before
// this call is left with the default entry for the step.
void set_draw_value(Effects& fx, std::size_t i, std::int32_t value) {
  fx.draw_values[i] = DrawValue{1, static_cast<std::uint32_t>(value)};
}

// Ages a stain at normal speed, twice as fast with bias 33 and four times as fast with
// blood_colour 14, and frees it past 5232.
void step_stain(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  auto& s = std::get<BloodStain>(fx.slots[i]);
  const int shift = world.options.blood_colour == 14 ? 2 : s.bias == 33 ? 1 : 0;
  const std::int32_t age = maths::add(s.age, maths::shl(c.dt, static_cast<unsigned>(shift)));
  if (age > 5232) {
    // A dying stain gives back bit 0 of its anchor's users. Without this the anchor would still
    // count as used by a stain that is gone. The index is checked against ANCHORS before the array
    // is touched.
    if (s.anchored == 1 && s.anchor < ANCHORS && (fx.anchors[s.anchor].users & 1) != 0) {
      fx.anchors[s.anchor].users = static_cast<std::uint8_t>(fx.anchors[s.anchor].users & ~1u);
    }
    // This ends the object that s refers to, so nothing may use s afterwards.
    fx.slots[i] = Free{};
    return;
  }
  // An anchored stain follows its anchor by adding the anchor's movement for this step.
  if (s.anchored == 1 && s.anchor < ANCHORS) {
    const auto& d = c.anchor_deltas[s.anchor];
    s.x = maths::add(s.x, d[0]);
    s.y = maths::add(s.y, d[1]);
    s.z = maths::add(s.z, d[2]);
  }
  // Uses the age from before this step, so it has to come ahead of the assignment below.
  set_draw_value(fx, i, s.age);
  s.age = age;
}

// Phases 0 and 1 fall, 1 being tied to an anchor; 2 spreads, 3 lies still and 4 runs out and is
// freed. The function works on a copy, so each path that keeps the drop must store it back.
void step_drop(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  BloodDrop d = std::get<BloodDrop>(fx.slots[i]);
  if (d.phase <= 1) {
    if (d.phase == 1 && d.word < ANCHORS) {
      const auto& m = c.anchor_deltas[d.word];
      d.x = maths::add(d.x, m[0]);
      d.y = maths::add(d.y, m[1]);
      d.z = maths::add(d.z, m[2]);
    }
    d.fall_speed = std::min(maths::add(d.fall_speed, c.gravity / 4), 8192);
    d.y = maths::add(d.y, d.fall_speed);
    // y grows downwards, so a drop is still in the air while y is at most floor_y.
    if (d.y <= d.floor_y) {
      fx.slots[i] = d;
      return;
    }
    // Landing gives back bit 1 of the anchor's users. It must happen while phase is still 1, since
    // that is what marks word as an anchor index.
    if (d.phase == 1 && d.word < ANCHORS) {
      fx.anchors[d.word].users = static_cast<std::uint8_t>(fx.anchors[d.word].users & ~2u);
    }
    // Four points at the drop's reach must all have ground for blood that is not more than 819
    // below the drop. With d.y = -1000 and ground at 0 the difference is -1000, so the drop
    // vanishes instead of hanging over an edge.
    const std::int32_t r = 32 * d.size;
    const std::array<std::array<std::int32_t, 2>, 4> probes{
        {{d.x + r, d.z}, {d.x - r, d.z}, {d.x, d.z + r}, {d.x, d.z - r}}};
    for (const auto& p : probes) {
      const physics::Ground g = ground(world, p[0], p[1]);
      if (bare(g) || std::int64_t{d.y} - g.height < -819) {
        world.effects.slots[i] = Free{};
        return;
      }
    }
    d.phase = 2;
    // Spreading starts at a random time of 0 to 255, so drops landing together do not spread in
    // step.
    d.set_time(static_cast<std::int32_t>(world.random.next15() & 255));
    d.floor_y = d.y;
    world.effects.slots[i] = d;
    return;
  }
  const std::int32_t before = d.time();
  std::int32_t shown = before;
  const bool long_blood = (c.long_blood & 1) != 0;
  if (d.phase == 2) {
    std::int32_t t = maths::add(before, c.dt);
    // Spreading ends exactly at 3264, the value phase 3 goes on showing, and the drop begins its
    // rest at alpha 128.
    if (t > 3264) {
      t = 3264;
      d.phase = 3;
      d.alpha = 128;
    }
    d.set_time(t);
  } else if (d.phase == 3) {
    // With long blood the clock runs on to 204800 to drive the fade, while the shown value is held
    // at 3264 so that the drawn drop does not see the longer time. Without it the time stays where
    // phase 2 left it.
    if (long_blood) {
      d.set_time(std::min(maths::add(before, c.dt), 204800));
      shown = 3264;
    }
  } else if (d.phase == 4) {
    const std::int32_t t = maths::add(before, c.dt);
    if (t > 3264) {
      fx.slots[i] = Free{};
      return;
    }
    d.set_time(t);
  }
  if (view::near(c, d.x, d.z)) {
    set_draw_value(fx, i, shown);
    if (long_blood && d.phase == 3) {
      const std::int32_t r = 32 * d.size;
      std::int64_t sum = 0;
      for (const auto& p : std::array<std::array<std::int32_t, 2>, 4>{
               {{d.x - r, d.z - r}, {d.x + r, d.z - r}, {d.x - r, d.z + r}, {d.x + r, d.z + r}}}) {
        sum += std::clamp(view::depth(c, p[0], d.y, p[1]), 0, 0xFFFF);
      }
      const std::int64_t mean = sum / 4;
      const std::int32_t corner = std::max(view::depth(c, d.x + r, d.y, d.z - r), 1);
      // The alpha is worked out again only at a mean depth of 9 to 16391 and with the tested
      // corner in view; otherwise the last alpha stays.
      if (mean > 8 && mean < 16392 && view::in_view(c, d.x + r, d.y, d.z - r, corner)) {
        // 0x66000 is 128 * 3264, so the fade starts from 128 at the moment spreading ended. At
        // time 105664 the alpha is 64, and from 156864 on it rests at the floor of 32.
        d.alpha = std::max(32, 128 - (128 * d.time() - 0x66000) / 204800);
      }
    }
  } else if (d.phase == 4) {
    fx.slots[i] = Free{};
    return;
  }
  fx.slots[i] = d;
}

// Grows a pool with time until it reaches its spread or a probe finds an edge. Size and probes are
// worked on near the camera, while the clock also runs far away.
void step_pool(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  BloodPool p = std::get<BloodPool>(fx.slots[i]);
  // An owner of -1 means none. Any other owner must name a character slot in range and in use, or
  // the pool goes.
  if (p.owner != -1 && (p.owner < 0 || static_cast<std::uint64_t>(p.owner) >= world.chars.slots.size() ||
                        world.chars.slots[static_cast<std::size_t>(p.owner)].kind == 0)) {
    fx.slots[i] = Free{};
    return;
  }
  // Flag 4 holds the pool back: its time counts the wait up to 10240, then restarts at 0 for the
  // growth. No draw value is set meanwhile.
  if ((p.flags & 4) != 0) {
    p.time = maths::add(p.time, c.dt);
    if (p.time > 10240) {
      p.time = 0;
      p.flags = static_cast<std::uint8_t>(p.flags & ~4u);
    }
    fx.slots[i] = p;
    return;
  }
  const std::int32_t before = p.time;
  // Without long blood the clock stops once it has reached 20480, the full spread. With it the
  // clock goes on to 0x2D000.
  const std::int32_t g = (c.long_blood & 1) != 0 ? std::min(maths::add(p.time, c.dt), 0x2D000)
                         : p.time < 20480        ? maths::add(p.time, c.dt)
                                                 : p.time;
  if (view::near(c, p.x, p.z)) {
    if (p.time < 20480) {
      // Growth is linear: a spread of 400 at time 10240 has reached 200, and the probes below then
      // stand 200 / 2 * 16 = 1600 world units out.
      const std::int32_t reached = static_cast<std::int32_t>(std::int64_t{p.spread} * p.time / 20480);
      const std::uint32_t r = world.random.next();
      const std::int32_t d = static_cast<std::int32_t>(std::int64_t{p.spread} * p.time / 40960) * 16;
      // One random bit chooses between probes along the axes and probes on the diagonals, so
      // repeated steps test eight directions at the cost of four ground lookups.
      const bool straight = (r & (1u << 17)) != 0;
      const std::array<std::array<std::int32_t, 2>, 4> probes =
          straight ? std::array<std::array<std::int32_t, 2>, 4>{{{p.x - d, p.z}, {p.x + d, p.z}, {p.x, p.z - d}, {p.x, p.z + d}}}
                   : std::array<std::array<std::int32_t, 2>, 4>{
                         {{p.x - d, p.z - d}, {p.x + d, p.z - d}, {p.x - d, p.z + d}, {p.x + d, p.z + d}}};
      bool stop = false;
      for (const auto& q : probes) {
        const physics::Ground gr = ground(world, q[0], q[1]);
        if (bare(gr) || std::llabs(std::int64_t{gr.height} - p.y) > 614) {
          stop = true;
          break;
        }
      }
      if (stop) {
        // Jumping to 20480 and shrinking the spread to what was reached freezes the pool: later
        // steps take the other branch and use spread as the size.
        p.time = 20480;
        p.spread = reached;
      } else {
        p.time = g;
      }
      p.size = reached;
    } else {
      p.time = g;
      p.size = p.spread;
    }
    set_draw_value(world.effects, i, before);
  } else {
    p.time = g;
  }
  world.effects.slots[i] = p;
}

// Keeps a muzzle flame at the shooter's hand for a short life. The weapon picks the offset from
// the hand and, for 17 and 18, a shorter life than 204.
void step_flame(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  auto f = std::get<GunfireFlame>(fx.slots[i]);
  std::array<std::int32_t, 3> offset{2, -13, 67};
  std::uint32_t life = 204;
  switch (f.weapon) {
    case 15: offset = {2, -15, 71}; break;
    case 16: offset = {3, -18, 109}; break;
    case 17: offset = {-2, -35, 221}; life = 163; break;
    case 18: offset = {3, -24, 91}; life = 122; break;
    default: break;
  }
  // Age 0 is seen on the first step alone as long as dt is above 0, so the flash is raised once
  // for a flame.
  if (f.age == 0) {
    fx.gunfire_flash = 1;
  } else if (f.age > life) {
    fx.slots[i] = Free{};
    return;
  }
  // The offset is turned by the hand's matrix and moved to the hand in scene units, then shifted
  // by 4 to world units. When there is no hand the flame stays at its last place.
  if (auto hand = gunfire::hand(world, f.shooter, f.hand)) {
    const auto& m = hand->matrix;
    const auto& t = hand->position;
    std::array<std::int32_t, 3> p{};
    for (std::size_t r = 0; r < 3; ++r) {
      p[r] = maths::shl(((m[r][0] * offset[0] + m[r][1] * offset[1] + m[r][2] * offset[2]) >> 12) + t[r], 4);
    }
    f.x = p[0];
    f.y = p[1];
    f.z = p[2];
  }
  f.age = f.age + static_cast<std::uint32_t>(c.dt);
  world.effects.slots[i] = f;
}

void step_smoke(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  auto s = std::get<GunSmoke>(fx.slots[i]);
  const Sines sines = world.data->tables.sine;
  // The step is varied between about 0.8 and 1.2 of dt: for dt = 100, a lies between 79 and 119.
  // Age and spread both advance by it.
  const std::int32_t k = static_cast<std::int32_t>((world.random.next() >> 17) % 1638) + 3276;
  const std::int32_t a = maths::mul(k, c.dt) >> 12;
  // The weather's gusts blow the smoke.
  const std::int32_t wx = fx.particles.gust_x, wz = fx.particles.gust_z;
  // The gust is shifted down by 6 before squaring to keep the squares small, and w is its strength
  // in those units.
  const std::int32_t w = static_cast<std::int32_t>(
      maths::isqrt(static_cast<std::uint32_t>((wx >> 6) * (wx >> 6) + (wz >> 6) * (wz >> 6))));
  // Wind ages the smoke faster by w / 16 of the step, so w = 16 doubles the ageing.
  const std::int32_t g = (a + s.age + ((w * 64 * a) >> 10)) & 0xFFFF;
  const bool big = s.weapon == 20 || s.weapon == 21;
  if (g > (big ? 1638 : 1433)) {
    fx.slots[i] = Free{};
    return;
  }
  // The smoke stays at its starting place until its spread passes the limit. Then it drifts along
  // its heading by about a tenth of a, plus a push from the gust that is cut to a quarter, a half
  // or two thirds.
  if (s.spread > (big ? 204 : 163)) {
    const std::int32_t m = (a * 409) >> 12;
    std::int32_t px = maths::div(wx * a, 136), pz = maths::div(wz * a, 136);
    if ((c.long_blood & 1) != 0) {
      px >>= 2;
      pz >>= 2;
    } else if ((fx.wind_halving & 1) != 0) {
      px >>= 1;
      pz >>= 1;
    } else {
      px = maths::div(2 * px, 3);
      pz = maths::div(2 * pz, 3);
    }
    s.x = maths::add(s.x, ((m * maths::sin(sines, s.heading)) >> 12) + px);
    s.z = maths::add(s.z, ((m * maths::cos(sines, s.heading)) >> 12) + pz);
  }
  // The shown pair keeps the values from before this step, so it must be copied ahead of the two
  // updates.
  s.age_shown = s.age;
  s.spread_shown = s.spread;
  s.age = static_cast<std::uint16_t>(g);
  s.spread = static_cast<std::uint16_t>(s.spread + a);
  world.effects.slots[i] = s;
}

// Moves a glass piece in coordinates relative to its place. While bit 7 of state is set the piece
// waits and spin is its countdown; afterwards spin holds two packed turning speeds.
void step_glass(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  auto p = std::get<GlassPiece>(fx.slots[i]);
  const Sines sines = world.data->tables.sine;
  if ((p.state & 0x80) != 0) {
    const std::int32_t left = p.spin - c.dt;
    if (left > 0) {
      p.spin = static_cast<std::uint16_t>(left);
      fx.slots[i] = p;
      return;
    }
    p.state = static_cast<std::uint8_t>(p.state & 0x7F);
    // The low byte is for pitch and the high byte for yaw, each with 7 bits of speed and a top bit
    // for turning upwards. That bit is set when the angle of flight lies above the present angle,
    // so the piece starts turning towards its flight.
    std::uint32_t spin = static_cast<std::uint32_t>(glass::spin_speed(world, p.fall_speed, p.speed_z));
    if (maths::atan2(p.fall_speed, p.speed_z) > p.pitch) spin |= 0x80;
    spin |= static_cast<std::uint32_t>(glass::spin_speed(world, p.speed_x, p.speed_z)) << 8;
    if (maths::atan2(p.speed_x, p.speed_z) > p.yaw) spin |= 0x8000;
    p.spin = static_cast<std::uint16_t>(spin);
    world.effects.slots[i] = p;
    return;
  }
  const std::int32_t s = (p.state & 127) >> 4;
  // Bits 4 to 6 of state give s from 0 to 7, and the drag grows with its square: 1536 for s = 0
  // and 12288 for s = 7.
  const std::int32_t drag = (s * s * 6144 + 43008) / 28;
  const std::int32_t theta = maths::atan2(p.x, p.z);
  // b carries the sign of its sine or cosine, so a piece moving away from its place is slowed on
  // either side: speed -50 with b = -20 becomes -30. The clamp stops drag from carrying a speed
  // past 0.
  const auto slow = [&c](std::int16_t speed, std::int32_t by) {
    const std::int32_t b = (c.dt * by) >> 12;
    if (speed > 0) return static_cast<std::int16_t>(std::max(speed - b, 0));
    if (speed < 0) return static_cast<std::int16_t>(std::min(speed - b, 0));
    return std::int16_t{0};
  };
  p.speed_x = slow(p.speed_x, (drag * maths::sin(sines, theta)) >> 12);
  p.speed_z = slow(p.speed_z, (drag * maths::cos(sines, theta)) >> 12);
  // The share of gravity runs from 9/16 at s = 0 to the whole at s = 7. The cap keeps the sum
  // inside 16 bits.
  p.fall_speed = static_cast<std::int16_t>(std::min(p.fall_speed + (((s + 9) * c.gravity) >> 4), 32767));
  p.x = static_cast<std::int16_t>(p.x + ((c.dt * p.speed_x) >> 12));
  p.y = static_cast<std::int16_t>(p.y + ((c.dt * p.fall_speed) >> 12));
  p.z = static_cast<std::int16_t>(p.z + ((c.dt * p.speed_z) >> 12));
  // For a look below 23 the unsigned subtraction wraps, which is why the next line tests look
  // before using the index. Such a piece gets a default place.
  const std::size_t place = static_cast<std::size_t>(p.look) - 23;
  const GlassPlace at = p.look >= 23 && place < fx.glass_places.size() ? fx.glass_places[place] : GlassPlace{};
  const physics::Ground g = ground(world, at.x + p.x, at.z + p.z);
  if (g.height < p.y || (g.ground == 0 && p.y > 0)) {
    world.effects.slots[i] = Free{};
    return;
  }
  const std::int32_t turn_pitch = (((p.spin & 127) << 7) * c.dt) >> 12;
  const std::int32_t turn_yaw = ((((p.spin >> 8) & 127) << 7) * c.dt) >> 12;
  p.pitch = static_cast<std::int16_t>(p.pitch + ((p.spin & 0x80) != 0 ? turn_pitch : -turn_pitch));
  p.yaw = static_cast<std::int16_t>(p.yaw + ((p.spin & 0x8000) != 0 ? turn_yaw : -turn_yaw));
  world.effects.slots[i] = p;
}

void step_slime(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  auto d = std::get<SlimeDrop>(fx.slots[i]);
  // After landing fall_speed is reused as a clock, and the drop is freed once it passes 19648.
  // That is why landing sets it to 0.
  if ((d.landed & 1) != 0) {
    d.fall_speed = maths::add(d.fall_speed, c.dt);
    if (d.fall_speed > 19648) {
      fx.slots[i] = Free{};
      return;
    }
    fx.slots[i] = d;
    return;
  }
  const Sines sines = world.data->tables.sine;
  d.x = maths::add(d.x, maths::mul(c.dt, (d.speed * maths::sin(sines, d.heading)) >> 12) >> 12);
  d.z = maths::add(d.z, maths::mul(c.dt, (d.speed * maths::cos(sines, d.heading)) >> 12) >> 12);
  const physics::Ground g = ground(world, d.x, d.z);
  const std::int32_t ny = maths::add(d.y, maths::div(maths::mul(d.fall_speed, c.dt), 4096));
  // Height 0 is the lowest floor, and y grows downwards: the drop lands below 0 or below the
  // ground found. The landing height is therefore the smaller of the ground's height and 0.
  if (ny > 0 || g.height < ny) {
    const std::int32_t y = std::min(g.height, 0);
    world.effects.landing_sounds.push_back({d.x, y, d.z});
    d.y = y;
    d.fall_speed = 0;
    d.landed = 1;
  } else {
    d.y = ny;
    d.fall_speed = maths::add(d.fall_speed, c.gravity / 2);
  }
  d.speed = std::max(d.speed - c.dt / 2, 0);
  world.effects.slots[i] = d;
}

// A head lasts one step: it is turned into a look for drawing and its slot is freed at once. h
// must be a copy, as the slot is overwritten on the next line.
void step_strand(world::World& world, std::size_t i) {
  auto& fx = world.effects;
  const StrandHead h = std::get<StrandHead>(fx.slots[i]);
  fx.slots[i] = Free{};
  const std::uint32_t frame = frame_counter(world);
  // The first head of a frame clears the looks of an earlier frame, and later heads in the same
  // frame add to the list.
  if (fx.strand_stamp != frame) {
    fx.strand_looks.clear();
    fx.strand_stamp = frame;
  }
  if (h.partner >= fx.slots.size()) return;
  const auto p = static_cast<std::size_t>(h.partner);
  // Only a strand's own end goes with it: a re-used slot keeps its effect.
  if (const auto* e = std::get_if<StrandEnd>(&fx.slots[p])) {
    fx.strand_looks.push_back(slime::StrandLook{h.x, h.y, h.z, e->x, e->y, e->z, h.look, h.brightness});
    fx.slots[p] = Free{};
  }
}

// Moves a blob along its pitch and heading, tests the length of its trail for a hit, and shrinks
// it once it has hit something.
void step_acid_blob(world::World& world, const StepContext& c, std::size_t i) {
  AcidBlob b = std::get<AcidBlob>(world.effects.slots[i]);
  if (b.life == 0 || b.size == 0) {
    world.effects.slots[i] = Free{};
    return;
  }
  const Sines sines = world.data->tables.sine;
  const bool hard = world.save.difficulty == 1;
  const std::int32_t v = world.map.name == "map4_s03" ? (hard ? 20480 : 14336) : (hard ? 22528 : 15360);
  // The trail grows with the life used up since 0x6000. With v = 15360 and 256 used, it is 960 *
  // 17 = 16320, which makes count 8. The cap of 2252 limits count to 18.
  const std::int32_t n = std::min((v * (0x6000 - b.life)) >> 12, 2252) * 17;
  const std::int32_t count = n / 2252 + 1;
  // These angles point against the direction of flight, so the trail points run back from the
  // blob.
  const std::int32_t s1 = maths::sin(sines, -b.pitch), s2 = maths::sin(sines, 1024 - b.pitch);
  const std::int32_t s3 = maths::sin(sines, b.heading + 2048), s4 = maths::sin(sines, b.heading - 1024);
  bool dark = false;
  std::array<std::int32_t, 3> end{b.x, b.y, b.z};
  for (std::int32_t l = 0; l < count; ++l) {
    const std::int32_t d = (l * 2252) / 18;
    end = {b.x + ((s3 * ((s2 * d) >> 12)) >> 12), b.y + ((s1 * d) >> 12), b.z + ((s4 * ((s2 * d) >> 12)) >> 12)};
    // One point with shade 0 is enough to end the blob, but the slot is freed at the very end so
    // that a hit in the same step still counts.
    if (acid::blob_shade(world, count, b.life, b.size, l, end[0], end[1], end[2]) == 0) dark = true;
  }
  // After a hit the blob creeps on at a quarter of its speed.
  const std::int32_t m = maths::wrap16((c.dt * (b.hit != 0 ? v / 4 : v)) >> 12);
  const std::int32_t dy = (m * maths::sin(sines, b.pitch)) >> 12;
  const std::int32_t h = (m * maths::cos(sines, b.pitch)) >> 12;
  const std::int32_t dx = (h * maths::sin(sines, b.heading)) >> 12;
  const std::int32_t dz = (h * maths::cos(sines, b.heading)) >> 12;
  const std::array<std::int32_t, 3> head{b.x + dx, b.y + dy, b.z + dz};

  const auto placed = world.map.chunks.placed();
  const auto bodies = physics::bodies(world);
  const physics::Space space{sines, placed, &world.map.chunks, bodies};
  std::vector<std::size_t> listed(bodies.size());
  for (std::size_t k = 0; k < listed.size(); ++k) listed[k] = k;
  physics::RayHit ray;
  // The ray runs from the new head back to the end of the trail, so something thin that the blob
  // passes in one step is still found.
  physics::Physics::cast(ray, world.map.physics, space, false, 0, head,
                         {end[0] - head[0], end[1] - head[1], end[2] - head[2]}, std::move(listed));
  physics::Ground under;
  physics::Physics::ground_at(under, world.map.physics, space, end[0], end[2]);

  std::uint16_t size = b.size;
  bool new_hit = false;
  // A blob that has already hit just shrinks by 4 * dt and cannot hit again, so its splash happens
  // once. Size 0 frees the slot on the next step.
  if (b.hit != 0) {
    size = static_cast<std::uint16_t>(std::max(b.size - 4 * c.dt, 0));
  } else if (ray.hit || under.height < head[1]) {
    new_hit = true;
  }
  AcidBlob out = b;
  out.flying = 1;
  out.last_x = b.x;
  out.last_y = b.y;
  out.last_z = b.z;
  out.last_life = b.life;
  out.last_size = b.size;
  out.x = head[0];
  out.y = head[1];
  out.z = head[2];
  out.life = static_cast<std::uint16_t>(std::max(b.life - c.dt, 0));
  out.size = size;
  if (new_hit) out.hit = 1;
  // Stored before acid::splash is called, so the world it receives already holds the moved blob
  // marked as hit.
  world.effects.slots[i] = out;
  if (new_hit) {
    const std::size_t characters = world.chars.slots.size();
    // A body index equal to the number of characters is the one right after the last character.
    // Such a hit splashes at both the ray's hit point and the head, and the first character's kind
    // picks the received attack.
    if (ray.hit && ray.body && *ray.body == characters) {
      acid::splash(world, {ray.x, ray.y, ray.z}, true);
      acid::splash(world, head, true);
      if (!world.chars.slots.empty()) {
        const std::int32_t kind = world.chars.slots[0].kind;
        if (kind == 15) world.corve.attack_received = 60;
        if (kind == 20) world.corve.attack_received = 62;
      }
    } else {
      acid::splash(world, head, false);
    }
  }
  if (dark) world.effects.slots[i] = Free{};
}

void step_acid_splash(world::World& world, const StepContext& c, std::size_t i) {
  auto& s = std::get<AcidSplash>(world.effects.slots[i]);
  s.age = static_cast<std::uint16_t>(s.age + c.dt);
  if (s.age > 5734) world.effects.slots[i] = Free{};
}

}  // namespace

physics::Ground ground(world::World& world, std::int32_t x, std::int32_t z) {
  return physics::ground_among_bodies(world, x, z);
}

void step_on(world::World& world, const StepContext& c) {
  auto& fx = world.effects;
  // 1. the side lists of the step
  fx.draw_values.resize(fx.slots.size());
  std::fill(fx.draw_values.begin(), fx.draw_values.end(), DrawValue{});
  fx.light_points.clear();
  fx.switch_glows.clear();
  // 2. at most one system controller
  if ((fx.systems & FIRE_RUNS) != 0) {
    fire::control(world, c);
  } else if ((fx.systems & STEAM_RUNS) != 0) {
    steam::control(world, c);
  } else if ((fx.systems & WATER_RUNS) != 0) {
    water::control(world, c);
  }
  // 3. the walk over the slots there were when it began
  const std::size_t n = fx.slots.size();
  for (std::size_t i = 0; i < n; ++i) {
    switch (variant_of(world.effects.slots[i])) {
      case EffectVariant::Free:
      case EffectVariant::StrandEnd: break;
      case EffectVariant::BloodStain: step_stain(world, c, i); break;
      case EffectVariant::BloodDrop: step_drop(world, c, i); break;
      case EffectVariant::BloodPool: step_pool(world, c, i); break;
      case EffectVariant::GunfireFlame: step_flame(world, c, i); break;
      case EffectVariant::GunSmoke: step_smoke(world, c, i); break;
      case EffectVariant::GlassPiece: step_glass(world, c, i); break;
      case EffectVariant::SlimeDrop: step_slime(world, c, i); break;
      case EffectVariant::StrandHead: step_strand(world, i); break;
      case EffectVariant::AcidBlob: step_acid_blob(world, c, i); break;
      case EffectVariant::AcidSplash: step_acid_splash(world, c, i); break;
      default: step_systems_slot(world, c, i); break;
    }
  }
  // 4. drops whose slots went free leave the order
  for (auto& e : fx.drop_order) {
    // 0xFFFF marks an empty entry. This runs after the walk because the walk is where slots are
    // freed.
    if (e != 0xFFFF && (e >= fx.slots.size() || is_free(fx.slots[e]))) e = 0xFFFF;
  }
  // 5. the running place's own step
  if ((fx.systems & PLACE_STEP_RUNS) != 0) {
    const auto place = maps::places::current(world);
    if (place.step) place.step(world);
  }
  // 6. the stepped frame and the kept context
  world.effects.last_stepped = frame_counter(world);
  world.effects.context = c;
}

}  // namespace game::effects::slots
