/*
 * Steps and draws the broken ground that a Tendrak's legs and burrowing leave, kept in one shared
 * Dirt record. effects advances it in a fixed order: leg strikes, earth sources, clouds, then
 * marks, cracks and rubble, so what a step starts is also stepped at once. hand_items later draws
 * the record, and only when effects stamped it in the same tick. init clears the record and fixes
 * the origin that the 16-bit local positions are measured from, and start_dirt opens a source for
 * rising or digging. World lengths are 16 times the local ones.
 */
#include "game/src/chars/tendrak/dirt.hpp"

#include <algorithm>
#include <bit>

#include "game/src/chars/steering.hpp"
#include "game/src/chars/tendrak/mod.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/effects/slots.hpp"
#include "game/src/records/maps.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::chars::tendrak::dirt {

namespace {

using steering::s16;
using steering::s32;

using engine::scene::Place;
using engine::scene::Rgb;
using engine::scene::Shaded;
using engine::scene::Vec3;

constexpr std::uint16_t ID_KIND = 0x4B;
constexpr std::int32_t ORIGIN_STEP = 0x40000;
constexpr std::size_t ROW = 12;  // a density row's bytes
constexpr std::size_t SEEDED = 10 * ROW;  // the seeded bottom row

std::int32_t r15(std::uint32_t r) { return static_cast<std::int32_t>(r >> 17); }

Dirt& dirt_of(world::World& w) { return w.chars.tendraks.dirt; }

// The origin has no height, so only x and z are taken relative to it. A point 0x8000 past the
// origin is 2048 local units away. Callers narrow the result to 16 bits.
std::array<std::int32_t, 3> local(const Dirt& d, std::int32_t x, std::int32_t y, std::int32_t z) {
  return {maths::sub(x, d.origin[0]) >> 4, y >> 4, maths::sub(z, d.origin[1]) >> 4};
}

// The first idle piece of a list, or none.
template <class List>
auto* idle(List& list) {
  for (auto& p : list)
    if (p.life <= 0) return &p;
  return static_cast<decltype(&list[0])>(nullptr);
}

void place_crack_and_rubble(Dirt& d, const std::array<std::int32_t, 3>& at) {
  const auto p = local(d, at[0], at[1], at[2]);
  // With every piece of a list still alive, its new one is dropped. The crack's fade of 0 lasts
  // only until step_pieces sets it full; the rubble starts at 1638 of 4096 in size and at half
  // strength, and grows in.
  if (auto* c = idle(d.cracks)) *c = DirtPiece{32768, 0, 0, s16(p[0]), s16(p[1]), s16(p[2])};
  if (auto* r = idle(d.rubble)) *r = DirtPiece{18432, 2048, 1638, s16(p[0]), s16(p[1]), s16(p[2])};
}

void dust_try(world::World& w) {
  // Both bits must be clear, so about one call in four goes on.
  if ((w.random.next() & 0x600000) != 0) return;
  const auto& e = dirt_of(w).earth_source;
  const Started s = start_cloud(w, {e[0], maths::add(e[1], 819), e[2]}, 2);
  const std::int32_t vx = r15(w.random.next()) % 153 - 76, vz = r15(w.random.next()) % 153 - 76;
  if (s.started) dirt_of(w).clouds[s.cloud].velocity = {s16(vx), -76, s16(vz)};
}

// A point `reach` (4096ths of a unit) ahead of the source's place.
std::array<std::int32_t, 3> ahead(const world::World& w, const EarthSource& e, std::int32_t facing, std::int32_t reach) {
  const maths::Sines sines = w.data->tables.sine;
  return {maths::add(e.x, maths::mul(maths::sin(sines, facing), reach) >> 12), e.y,
          maths::add(e.z, maths::mul(maths::cos(sines, facing), reach) >> 12)};
}

// One source's stages, at most one change a step. Kind 1 digs down and kind 0 rises; a source
// turned to kind 2 is free for start_dirt. The thresholds see the time before this step, because
// the timer is advanced last.
void step_source(world::World& w, EarthSource& e, std::int32_t facing, std::int32_t dt) {
  Dirt& d = dirt_of(w);
  const auto source_here = [&](std::int32_t reach) {
    const auto p = ahead(w, e, facing, reach);
    // dust_try and throw_clods take their place from here, so stage 0 must set it before either
    // runs.
    d.earth_source = p;
  };
  if (e.kind == 1) {
    switch (e.stage) {
      case 0:
        source_here(5 * 4096 >> 2);
        throw_clods(w);
        place_crack_and_rubble(d, d.earth_source);
        e.stage = 1;
        break;
      case 1:
        if (e.timer > 3275) {
          throw_clods(w);
          e.stage = 2;
        }
        break;
      case 2:
        if (e.timer > 4095) {
          dust_try(w);
          e.stage = 3;
        }
        break;
      default:
        if (e.timer > 6143) {
          throw_clods(w);
          e.kind = 2;
        }
        // An even chance here and one in four inside dust_try make a cloud about every eighth
        // step, the last step included.
        if ((w.random.next() >> 24) & 1) dust_try(w);
        break;
    }
  } else if (e.kind == 0) {
    switch (e.stage) {
      case 0:
        source_here(5324);
        e.stage = 1;
        break;
      case 1:
        if (e.timer > 1227) e.stage = 2;
        dust_try(w);
        break;
      case 2:
        if (e.timer > 1432) {
          place_crack_and_rubble(d, ahead(w, e, facing, 4710));
          throw_clods(w);
          e.stage = 3;
        }
        break;
      case 3:
        if (e.timer > 3685) {
          dust_try(w);
          e.stage = 4;
        }
        break;
      default:
        if (e.timer > 5323) {
          throw_clods(w);
          e.kind = 2;
        }
        break;
    }
  }
  e.timer = maths::add(e.timer, dt);
}

// The cloud's depth test: twice its view depth beyond the camera's near value.
bool in_front(const world::World& w, const Dirt& d, const DirtCloud& c) {
  const auto& ctx = w.effects.context;
  const std::int32_t x = maths::add(d.origin[0], c.position[0] * 16), y = c.position[1] * 16,
                     z = maths::add(d.origin[1], c.position[2] * 16);
  const std::int32_t depth = std::clamp(effects::view::depth(ctx, x, y, z), 0, 65535);
  return 2 * depth > ctx.projection;
}

void step_cloud(world::World& w, const Light& light, DirtCloud& c, std::int32_t facing, std::int32_t dt) {
  Dirt& d = dirt_of(w);
  // Cleared first, so an idle cloud, a waiting clod or one that fails in_front is not drawn from
  // stale corners.
  c.drawn_mark = 0;
  if (c.life <= 0) return;
  if (c.clod_mark == 1) {
    if (c.clod_phase == 0) {
      // A waiting clod spends no life, and a wait of 0 still costs one step because the count must
      // fall below 0.
      if (c.clod_wait >= 0) {
        c.clod_wait = maths::sub(c.clod_wait, dt);
        return;
      }
      c.clod_phase = 1;
    }
    // A clod grows from 1228 to its cap of 2662 in about 4220 time units, holds until its life
    // drops to 2457, then shrinks by a quarter of the time passed.
    if (c.life > 2457) c.size = std::min(maths::add(c.size, (dt * 1392) >> 12), 2662);
    else c.size = std::max(maths::sub(c.size, dt / 4), 0);
  }
  // Leg dust is steered afresh each step, a quarter turn to one side of the present facing, with a
  // change of pace after the first quarter of its life. Kind 2 keeps the velocity its starter gave
  // it.
  if (c.kind != 2) {
    const maths::Sines sines = w.data->tables.sine;
    const std::int32_t angle = facing + (c.kind == 0 ? 1024 : -1024);
    const std::int32_t speed = c.life > 3072 ? 128 : 76;
    c.velocity = {s16((speed * maths::sin(sines, angle)) >> 12), s16(c.life > 3072 ? 89 : 128),
                  s16((speed * maths::cos(sines, angle)) >> 12)};
  }
  for (std::size_t k = 0; k < 3; ++k) c.position[k] = s16(c.position[k] + ((c.velocity[k] * dt) >> 12));
  const std::int32_t l = shade_up(light, {(d.origin[0] >> 4) + c.position[0], 0, (d.origin[1] >> 4) + c.position[2]});
  if (dt != 0) {
    // The bottom row feeds the cloud. It is emptied each step and refilled only while life is
    // above 3072, so afterwards the cloud thins out from below.
    std::fill(c.density.begin() + SEEDED, c.density.begin() + SEEDED + ROW, std::uint8_t{0});
    if (c.life > 3072) {
      for (int i = 0; i < 3; ++i) {
        if ((w.random.next() & 0xE00000) == 0) continue;
        c.density[SEEDED + 5 + (w.random.next() >> 19) % 3] = 255;
      }
    }
    // Rows go top down so that each cell reads the row below before that row is changed, and
    // density climbs one row a step. A lone 255 in the seeded row gives 255 / 4 = 63 above it, and
    // 63 / 4 = 15 to the right of that. Column 0 is never filled, so column 11, whose right
    // neighbour is the next row's column 0, draws in nothing from there.
    for (std::size_t r = 0; r < 10; ++r) {
      for (std::size_t col = 1; col < ROW; ++col) {
        const std::size_t i = r * ROW + col;
        c.density[i] = static_cast<std::uint8_t>((c.density[i + ROW] + c.density[i] + c.density[i + 1] + c.density[i - 1]) / 4);
      }
    }
  }
  if (in_front(w, d, c)) {
    c.drawn_mark = 1;
    // A full size of 4096 leaves the shade as it is. A cell of 200 with weight 128 gives 25600,
    // shown as 100, or jittered to between 98 and 101 while time runs.
    const std::int32_t weight = (c.size * l) >> 12;
    const auto value = [&](std::uint8_t cell) -> std::uint8_t {
      const std::int32_t v = cell * weight;
      if (dt == 0) return static_cast<std::uint8_t>(std::clamp(v >> 8, 0, 255));
      if (v < 256) return 0;
      return static_cast<std::uint8_t>(std::clamp((v >> 8) + (r15(w.random.next()) & 3) - 2, 0, 255));
    };
    // Cells 2 to 11 of a row become ten pairs: the even corner from this row, the odd one from the
    // row below. The ninth row gets no odd corners, and hand_clouds takes them as 0.
    for (std::size_t r = 0; r < 9; ++r) {
      for (std::size_t p = 0; p < 10; ++p) {
        c.corners[r * 20 + 2 * p] = value(c.density[r * ROW + p + 2]);
        if (r < 8) c.corners[r * 20 + 2 * p + 1] = value(c.density[(r + 1) * ROW + p + 2]);
      }
    }
  }
  c.life = maths::sub(c.life, dt);
}

std::int32_t faded(std::int32_t fade, std::int32_t dt, std::int32_t rate) {
  return std::max(maths::sub(fade, (dt * rate) >> 12), 0);
}

void step_pieces(Dirt& d, std::int32_t dt) {
  for (DirtMark& m : d.marks) {
    if (m.life < 1) continue;
    m.fade = m.life >= 4916 ? 4096 : faded(m.fade, dt, 1228);
    m.life = maths::sub(m.life, dt);
  }
  for (DirtPiece& c : d.cracks) {
    if (c.life < 1) continue;
    c.size = std::min(maths::add(c.size, dt / 2), 4096);
    // At 1638 per 4096 a full fade is gone in about 10240 time units, before the 11060 that are
    // left run out.
    c.fade = c.life >= 11060 ? 4096 : faded(c.fade, dt, 1638);
    c.life = maths::sub(c.life, dt);
  }
  for (DirtPiece& r : d.rubble) {
    if (r.life < 1) continue;
    r.size = std::min(maths::add(r.size, (dt * 2867) >> 12), 4096);
    r.fade = r.life >= 11060 ? std::min(maths::add(r.fade, dt / 2), 4096) : faded(r.fade, dt, 1638);
    r.life = maths::sub(r.life, dt);
  }
}

// Leg tip bones and the heights (units of 16) below which they are in the ground.
constexpr std::array<std::size_t, 16> LEG_BONES = {30, 32, 28, 26, 24, 22, 36, 34, 40, 38, 44, 42, 48, 46, 52, 50};
constexpr std::array<std::int32_t, 16> LEG_DEPTHS = {-25, -25, -30, -30, -40, -40, -66, -66,
                                                     -30, -30, -20, -20, -23, -23, -28, -28};

// Finds the leg tips that crossed their ground depth since the last call, in either direction, and
// starts dust and a ground mark there. The bits of legs_below remember which side each tip was on.
void leg_strikes(world::World& w, std::size_t slot) {
  Dirt& d = dirt_of(w);
  for (std::size_t i = 0; i < 16; ++i) {
    std::array<std::int32_t, 3> tip{};
    if (auto* model = models::model_of(w.chars.models, w.chars.slots[slot].kind)) {
      model->bones.grow(LEG_BONES[i] + 1);
      model->bones.refresh(LEG_BONES[i]);
      tip = model->bones.list[LEG_BONES[i]].world_translation;
    }
    auto& v = w.chars.slots[slot].extras.as<extras::Tendrak>();
    const bool below = tip[1] > LEG_DEPTHS[i];
    const auto bit = static_cast<std::uint16_t>(1u << i);
    if (((v.legs_below & bit) != 0) == below) continue;
    v.legs_below = static_cast<std::uint16_t>(below ? v.legs_below | bit : v.legs_below & ~bit);
    const std::size_t m = (i & 1) + (i >> 2);
    const std::int16_t lx = s16(maths::sub(maths::mul(tip[0], 16), d.origin[0]) >> 4),
                       lz = s16(maths::sub(maths::mul(tip[2], 16), d.origin[1]) >> 4);
    DirtCloud& c = d.clouds[m];
    if (c.life <= 0) {
      c.kind = static_cast<std::int32_t>(m & 1);
      c.life = 4096;
      c.size = 4096;
      c.clod_phase = 0;
      c.clod_mark = 0;
      c.position = {lx, 0, lz};
      c.density.fill(0);
    }
    // The unsigned compares test both ends at once, since anything lower wraps to a huge number: x
    // from 0x7581 to 0x7B7F and z from 0x8C01 to 0x8F32, in units of 16, where no marks are left.
    const bool walked = static_cast<std::uint32_t>(tip[0] - 0x7581) < 0x5FF &&
                        static_cast<std::uint32_t>(tip[2] - 0x8C01) < 0x332;
    if ((v.flags & UNDERGROUND) == 0 && !walked && d.marks[m].life <= 0) {
      DirtMark& mark = d.marks[m];
      // No fade is set, since step_pieces puts it to 4096 in the same call of effects.
      mark.life = 12288;
      mark.x = lx;
      mark.y = 0;
      mark.z = lz;
    }
  }
}

}  // namespace

Light light_of(const world::World& world) {
  const auto& s = world.scene_light;
  const auto& env = world.environment;
  Light l;
  l.position = s.position;
  l.strength = s32((std::int64_t{env.spot_gain} * env.final.spotlight) >> 12);
  for (std::size_t k = 0; k < 3; ++k) l.direction[k] = s16(s.direction[k]);
  l.colour = env.final.light_tint;
  l.ramps = s.faces;
  l.bias = s.world_light;
  l.on = s.light_kind != 0 ? 1 : 0;
  l.limit = 255;
  return l;
}

void init(world::World& world, std::int32_t x, std::int32_t z) {
  Dirt& d = dirt_of(world);
  // Division cuts toward zero, so the origin is less than 0x40000 from the point and the local
  // distance at most 16384, inside 16 bits. For x = 300000 the origin is 262144, leaving 37856, or
  // 2366 local.
  d.origin = {x / ORIGIN_STEP * ORIGIN_STEP, z / ORIGIN_STEP * ORIGIN_STEP};
  for (DirtCloud& c : d.clouds) {
    c.life = 0;
    c.clod_phase = 0;
    c.density.fill(0);
    c.clod_mark = 0;
    c.drawn_mark = 0;
  }
  for (DirtMark& m : d.marks) {
    m.life = 0;
    m.fade = 2048;
  }
  for (DirtPiece& r : d.rubble) r.life = 0;
  for (DirtPiece& c : d.cracks) c.life = 0;
  for (EarthSource& e : d.slots) e.kind = 2;
}

void start_dirt(world::World& world, std::size_t slot, std::uint8_t kind) {
  if (slot >= world.chars.slots.size()) return;
  for (EarthSource& e : dirt_of(world).slots) {
    if (e.kind != 2) continue;
    const auto p = world.chars.slots[slot].position;
    // The place is fixed now, on the ground and not at the creature's own height, while the facing
    // is read anew each step.
    e = EarthSource{slot, 0, 0, p[0], ground_height(world, p[0], p[2]), p[2], kind};
    return;
  }
}

// Takes the first idle cloud and empties it. Velocity is the caller's to set, and a result not
// marked started names no cloud.
Started start_cloud(world::World& world, const std::array<std::int32_t, 3>& at, std::int32_t kind) {
  Dirt& d = dirt_of(world);
  for (std::size_t i = 0; i < d.clouds.size(); ++i) {
    DirtCloud& c = d.clouds[i];
    if (c.life > 0) continue;
    c.kind = kind;
    c.life = 4096;
    c.clod_phase = 0;
    c.clod_mark = 0;
    c.drawn_mark = 0;
    const auto p = local(d, at[0], at[1], at[2]);
    c.position = {s16(p[0]), s16(p[1]), s16(p[2])};
    c.density.fill(0);
    return {true, i};
  }
  return {};
}

// Throws up to five clods in a ring from the shared earth source, the first at a random angle and
// each next one 691 of 4096 further on. Past the first, a place lost for want of an idle cloud
// moves the angle by 819, about a fifth of a turn.
void throw_clods(world::World& world) {
  const maths::Sines sines = world.data->tables.sine;
  std::int32_t a = r15(world.random.next());
  for (int i = 0; i < 5; ++i) {
    const Started s = start_cloud(world, dirt_of(world).earth_source, 2);
    if (!s.started) {
      if (i > 0) a += 819;
      continue;
    }
    const std::uint32_t r = world.random.next();
    a += i == 0 ? (r15(r) & 255) - 128 : 691;
    const std::int32_t vy = (r15(world.random.next()) & 31) + 112;
    const std::int32_t wait = r15(world.random.next()) & 255;
    DirtCloud& c = dirt_of(world).clouds[s.cloud];
    c.velocity = {s16((maths::sin(sines, a) * 153) >> 12), s16(vy), s16((maths::cos(sines, a) * 153) >> 12)};
    c.life = 7782;
    c.size = 1228;
    c.clod_phase = 0;
    c.clod_wait = wait;
    c.clod_mark = 1;
  }
}

// Lights a point, given in units of 16, from the scene light in whole numbers: nearness from the
// squared distance, then a directed part and an all-round part, plus the bias. The result never
// passes light.limit.
std::uint8_t shade_up(const Light& light, const std::array<std::int32_t, 3>& at) {
  const std::int64_t dx = maths::wrap16(at[0] - (light.position[0] >> 4)),
                     dy = maths::wrap16(at[1] - (light.position[1] >> 4)),
                     dz = maths::wrap16(at[2] - (light.position[2] >> 4));
  const std::int64_t g = dx * dx + dy * dy + dz * dz;
  std::int64_t h = 0x1FFFF;
  // h is close to 0x100000000 / g, found by a rough reciprocal and one correcting step. With g =
  // 0x9000, t starts as 9, s is 12, r is 455 and h comes to 116508, as 0x100000 / 9 does. Closer
  // than this the quotient would pass 0x1FFFF, so h stays at that top value.
  if (g >= 0x9000) {
    auto t = static_cast<std::uint32_t>(std::min<std::int64_t>(g >> 12, 0xFFFF));
    const int s = std::countl_zero(t) - 16;
    t <<= s;
    const std::int64_t o = ((std::int64_t{t} - 0x7FC0) >> 7) + 256;
    const std::int64_t r = std::max<std::int64_t>((0x40000 / o + 1) >> 1, 257);
    std::int64_t u = ((0x2000080 - std::int64_t{t} * r) >> 8) * r + 128;
    u = (u >> 8) << (s + 4);
    h = std::min<std::int64_t>((u + 0x8000) >> 16, 0x1FFFF);
  }
  const std::int64_t k = static_cast<std::int16_t>(light.strength & 0xFFFF);
  std::array<std::int64_t, 3> c{};
  for (std::size_t i = 0; i < 3; ++i) c[i] = std::clamp<std::int64_t>((k * light.direction[i]) >> 12, -32768, 32767);
  const std::int64_t f = std::clamp<std::int64_t>((c[0] * dx + c[1] * dy + c[2] * dz) >> 12, -32768, 32767);
  // Taking off 0x4000000 before the shift centres the product, so A + 1024 runs from 0 to 2047 and
  // is 0 wherever f is negative. B does the same with the height difference.
  const std::int64_t A = std::clamp<std::int64_t>((h * f - 0x4000000) >> 16, -1024, 1023);
  const std::int64_t B = std::clamp<std::int64_t>((h * dy - 0x4000000) >> 16, -1024, 1023);
  const std::int64_t q = static_cast<std::int16_t>((light.strength >> 8) & 0xFFFF);
  const std::int64_t m = std::clamp<std::int64_t>((h * q) >> 12, 0, 4096);
  const std::int64_t level = std::min<std::int64_t>((A + 1024) / 2 + m / 4, 48) + (light.bias >> 5) +
                             std::max<std::int64_t>(((A + 1024 + m / 16) * (B + 1024)) >> 5, 16) - 16;
  return static_cast<std::uint8_t>(std::min<std::int64_t>(light.limit, level));
}

// Builds a 3 by 3 patch of lit points, row by row, in the plane of the basis's first and third
// columns. Both offset values are horizontal, and the light is taken at height 0.
Patch grid(const world::World& world, const std::array<std::int32_t, 3>& centre,
           const std::array<std::int32_t, 2>& offset, const maths::Matrix& basis, std::int32_t half,
           std::int32_t scale, bool clamp) {
  const Light light = light_of(world);
  Patch p;
  std::size_t n = 0;
  for (std::int32_t j = -1; j <= 1; ++j) {
    for (std::int32_t i = -1; i <= 1; ++i, ++n) {
      const std::int64_t ih = std::int64_t{i} * half, jh = std::int64_t{j} * half;
      const auto along = [&](std::size_t row) { return s32((basis[row][0] * ih + basis[row][2] * jh) >> 12); };
      const std::int32_t x = maths::add(maths::add(centre[0], offset[0]), along(0));
      const std::int32_t y = maths::add(centre[1], along(1));
      const std::int32_t z = maths::add(maths::add(centre[2], offset[1]), along(2));
      p.positions[n] = frame::units::grid_place(x, y, z);
      const std::int64_t lit = (std::int64_t{shade_up(light, {x, 0, z})} * scale) >> 12;
      // The two ways agree while scale is at most 4096, as the shade is never above 255.
      const std::int64_t e = clamp ? std::min<std::int64_t>(lit, 255) : (lit & 0xFF);
      for (std::size_t k = 0; k < 3; ++k)
        p.colours[n][k] = static_cast<std::uint8_t>(std::clamp<std::int64_t>((e * light.colour[k]) >> 7, 0, 255));
    }
  }
  return p;
}

void push_grid(engine::scene::Frame& frame, std::uint64_t order_base, std::string_view picture,
               engine::scene::Blend blend, float depth, const Patch& patch, const std::array<Place, 9>& places) {
  constexpr std::array<std::array<std::size_t, 4>, 4> QUADS = {{{7, 4, 8, 5}, {6, 3, 7, 4}, {4, 1, 5, 2}, {3, 0, 4, 1}}};
  engine::scene::Item it = effects::items::base();
  it.picture = effects::items::picture(picture);
  it.blend = blend;
  it.colour = {1, 1, 1, 0.125f};
  it.ordered_at = -depth;
  for (std::size_t q = 0; q < QUADS.size(); ++q) {
    Shaded s;
    for (std::size_t k = 0; k < 4; ++k) {
      s.corners[k] = patch.positions[QUADS[q][k]];
      s.places[k] = places[QUADS[q][k]];
      s.colours[k] = patch.colours[QUADS[q][k]];
    }
    it.shape = s;
    // Uses four ids from order_base, the last quad getting the first, so callers keep their bases
    // at least 4 apart.
    it.id = engine::scene::id_of(ID_KIND, order_base + (3 - q));
    frame.hand_item(it);
  }
}


namespace {

// Cloud quads use order numbers below these: the highest is 12 * (9 * 15 + 9) + 11 = 1739, under
// 0x800.
constexpr std::uint64_t MARKS_ORDER = 0x800, CRACKS_ORDER = 0x900, RUBBLE_ORDER = 0xA00;

Rgb colour_bytes(std::uint32_t c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
}

Vec3 unit16(std::int64_t x, std::int64_t y, std::int64_t z) {
  return frame::units::grid_place(x, y, z);
}

// A point's view depth in metres: the point, as the camera's eye, in units
// of 16.
float view_depth(const world::World& w, const std::array<std::int32_t, 3>& at) {
  return frame::units::grid_size(effects::view::of_point(w.view, at)[2]);
}

void hand_clouds(const world::World& w, engine::scene::Frame& frame, const Dirt& d) {
  const auto* record = w.data->map(w.map.name);
  // Without a map record or its colour table the clouds are left out, while marks and ground
  // pieces are still drawn.
  if (!record) return;
  const auto table = records::maps::KindTables::number_table(record->kind_tables, "tendrak", "cloud_colours");
  if (!table.ok()) return;
  const std::vector<std::int32_t>& colours = **table;
  const auto colour_of = [&](std::uint8_t v) {
    return colour_bytes(v < colours.size() ? static_cast<std::uint32_t>(colours[v]) & 0xFFFFFF : 0u);
  };
  // The camera's right and down axes in the world.
  const auto right = effects::view::axis(w.view, 0);
  const auto up = effects::view::axis(w.view, 1);
  engine::scene::Item it = effects::items::base();
  it.blend = engine::scene::Blend::Add;
  it.colour = {1, 1, 1, 0};
  for (std::size_t i = 0; i < d.clouds.size(); ++i) {
    const DirtCloud& c = d.clouds[i];
    if (c.drawn_mark == 0) continue;
    const std::array<std::int64_t, 3> q = {(d.origin[0] >> 4) + c.position[0], c.position[1],
                                           (d.origin[1] >> 4) + c.position[2]};
    const auto vertex = [&](std::int64_t a, std::int64_t b) {
      return unit16(q[0] + ((right[0] * a + up[0] * b) >> 12), q[1] + ((right[1] * a + up[1] * b) >> 12),
                    q[2] + ((right[2] * a + up[2] * b) >> 12));
    };
    // Edge e of row n (a = 8e - 40): the corner pair e - 1 inside, 0 at the two ends.
    const auto value = [&](std::size_t n, std::size_t e, bool bottom) -> std::uint8_t {
      if (e == 0 || e == 11 || (bottom && n == 9)) return 0;
      return c.corners[(n - 1) * 20 + 2 * (e - 1) + (bottom ? 1 : 0)];
    };
    for (std::size_t n = 1; n <= 9; ++n) {
      // Row 1 runs from -108 to -96 and row 9 from -12 to 0, so the foot lies at the cloud's
      // position.
      const std::int64_t top = 12 * static_cast<std::int64_t>(n) - 120, bottom = top + 12;
      for (std::size_t m = 1; m <= 11; ++m) {
        const std::uint8_t tl = value(n, m - 1, false), tr = value(n, m, false), bl = value(n, m - 1, true),
                           br = value(n, m, true);
        if ((tl | tr | bl | br) == 0) continue;
        const std::int64_t left = 8 * static_cast<std::int64_t>(m) - 48, right_a = left + 8;
        Shaded s;
        s.corners = {vertex(left, top), vertex(right_a, top), vertex(left, bottom), vertex(right_a, bottom)};
        s.colours = {colour_of(tl), colour_of(tr), colour_of(bl), colour_of(br)};
        it.shape = s;
        it.id = engine::scene::id_of(ID_KIND, 12 * (9 * i + n) + m);
        frame.hand_item(it);
      }
    }
  }
}

void hand_marks(const world::World& w, engine::scene::Frame& frame, const Dirt& d, const Light& light) {
  static const effects::items::Name SUBTRACT = effects::items::picture("dirt_subtract");
  engine::scene::Item it = effects::items::base();
  it.picture = SUBTRACT;
  it.blend = engine::scene::Blend::Subtract;
  for (std::size_t i = 0; i < d.marks.size(); ++i) {
    const DirtMark& m = d.marks[i];
    if (m.life <= 0) continue;
    const std::int64_t x = (d.origin[0] >> 4) + m.x, y = m.y, z = (d.origin[1] >> 4) + m.z;
    const std::int64_t level = std::min<std::int64_t>(
        (std::int64_t{m.fade} * shade_up(light, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                                 static_cast<std::int32_t>(z)})) >> 12,
        255);
    Rgb colour{};
    for (std::size_t k = 0; k < 3; ++k)
      colour[k] = static_cast<std::uint8_t>(std::min<std::int64_t>(level * light.colour[k] / 128, 255));
    Shaded s;
    s.corners = {unit16(x - 128, y, z + 128), unit16(x + 128, y, z + 128), unit16(x - 128, y, z - 128),
                 unit16(x + 128, y, z - 128)};
    s.places = effects::items::places(0, 0, 63, 0, 0, 63, 63, 63);
    s.colours = {colour, colour, colour, colour};
    it.shape = s;
    it.ordered_at = -view_depth(w, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)});
    it.id = engine::scene::id_of(ID_KIND, MARKS_ORDER + i);
    frame.hand_item(it);
  }
}

// The nine texel corners of a patch over the 64 × 64 cell from (u, 0).
std::array<Place, 9> patch_places(std::int32_t u) {
  // The corners fall at 0, 32 and 63, as a 64 would reach into the next cell.
  std::array<Place, 9> p{};
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t i = 0; i < 3; ++i)
      p[j * 3 + i] = effects::items::place(u + std::min<std::int32_t>(32 * static_cast<std::int32_t>(i), 63),
                                           std::min<std::int32_t>(32 * static_cast<std::int32_t>(j), 63));
  return p;
}

void hand_ground(const world::World& w, engine::scene::Frame& frame, const Dirt& d) {
  const std::array<Place, 9> whole = patch_places(0), other = patch_places(64);
  for (std::size_t i = 0; i < d.cracks.size(); ++i) {
    const DirtPiece& c = d.cracks[i];
    if (c.life <= 0) continue;
    const std::array<std::int32_t, 3> at = {(d.origin[0] >> 4) + c.x, c.y, (d.origin[1] >> 4) + c.z};
    const Patch p = grid(w, at, {0, 0}, anim::bones::IDENTITY, c.size >> 4, c.fade, false);
    const float depth = view_depth(w, at);
    // The same patch goes down twice, first to darken and then to lighten, with ids 4 apart for
    // the four quads each uses.
    push_grid(frame, CRACKS_ORDER + 8 * i, "dirt_subtract", engine::scene::Blend::Subtract, depth, p, whole);
    push_grid(frame, CRACKS_ORDER + 8 * i + 4, "dirt_add", engine::scene::Blend::Add, depth, p, whole);
  }
  const auto forward = effects::view::axis(w.view, 2);
  const std::int32_t yaw = maths::atan2(forward[0], forward[2]);
  maths::Matrix turn{};
  // Half a turn is added to the camera's heading, so rubble turns about the upright axis to face
  // back along the view.
  maths::rotation(turn, w.data->tables.sine, {0, yaw + 2048, 0}, static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
  for (std::size_t i = 0; i < d.rubble.size(); ++i) {
    const DirtPiece& r = d.rubble[i];
    if (r.life <= 0) continue;
    const std::array<std::int32_t, 3> at = {(d.origin[0] >> 4) + r.x, r.y, (d.origin[1] >> 4) + r.z};
    const Patch p = grid(w, at, {0, 0}, turn, (r.size * 204) >> 12, r.fade, true);
    const float depth = view_depth(w, at);
    push_grid(frame, RUBBLE_ORDER + 8 * i, "dirt_rubble", engine::scene::Blend::Subtract, depth, p, whole);
    push_grid(frame, RUBBLE_ORDER + 8 * i + 4, "dirt_rubble", engine::scene::Blend::Subtract, depth, p, other);
  }
}

}  // namespace

void hand_items(const world::World& world, engine::scene::Frame& frame) {
  const Dirt& d = world.chars.tendraks.dirt;
  // A tick without effects leaves the stamp behind, so the dirt of a creature that is no longer
  // stepped is not drawn.
  if (d.active != 1 || d.stamp != world.clock.ticks) return;
  const Light light = light_of(world);
  hand_clouds(world, frame, d);
  hand_marks(world, frame, d, light);
  hand_ground(world, frame, d);
}

}  // namespace game::chars::tendrak::dirt

namespace game::chars::tendrak {

void effects(world::World& world, std::size_t slot) {
  if (slot >= world.chars.slots.size()) return;
  const std::int32_t dt = world.clock.delta_time;
  Dirt& d = world.chars.tendraks.dirt;
  if (dt != 0) dirt::leg_strikes(world, slot);
  d.active = 1;
  d.stamp = world.clock.ticks;
  const std::int32_t facing = world.chars.slots[slot].rotation[1];
  // On a still step the sources wait, but the clouds below are stepped all the same to refresh
  // their corners and drawn marks for the present view.
  if (dt != 0) {
    for (std::size_t i = 0; i < d.slots.size(); ++i) dirt::step_source(world, d.slots[i], facing, dt);
  }
  const dirt::Light light = dirt::light_of(world);
  for (DirtCloud& c : d.clouds) dirt::step_cloud(world, light, c, facing, dt);
  dirt::step_pieces(d, dt);
}

}  // namespace game::chars::tendrak
