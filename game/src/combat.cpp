/*
 * Carries attacks from the animation's hit window to the damage, push and blood on whoever is
 * struck, for the player and the creatures alike. check_attack is called step by step and places
 * the animation time in the window; firearms then cast rays and blades sweep four samples, and
 * both end in apply_hit. The attack record is the shared state: its phase runs from 1 (begun)
 * through 2 and, for blades, 3 to -1 (finished), and its hit list tells first contacts from
 * repeated ones. Damage and push are only added up on the target here. The rest reports this state
 * by name and forwards sound requests.
 */
#include "game/src/combat.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/corve/state.hpp"
#include "game/src/data.hpp"
#include "game/src/effects.hpp"
#include "game/src/input.hpp"
#include "game/src/physics.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::combat {

namespace {

// Returned by reference for kinds outside the table, so it has to outlive the calls.
const data::AttackKind NO_ATTACK{};

// One draw of the shared generator, as 12 bits.
std::int32_t draw12(world::World& world) {
  // Bits 19 to 30 are mixed with bits 20 to 31, giving 0 to 4095. Each call advances the shared
  // generator, so adding, dropping or reordering draws changes every later result.
  const std::uint32_t x = world.random.next();
  return static_cast<std::int32_t>(((x >> 19) ^ (x >> 20)) & 4095);
}

// 4096 stands for one. The product is formed in 64 bits, and the shift rounds down, so a small
// negative product becomes -1 and not 0.
std::int32_t q12(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 12); }

Attack& record_of(world::World& world, bool from_creature, std::size_t slot) {
  // The player's attack lives in the combat state and a creature's in its slot; slot is ignored
  // for the player.
  return from_creature ? world.chars.slots[slot].attack : world.combat.attack;
}

bool motor_kind(std::uint32_t kind) {
  return kind == 2 || kind == 5 || kind == 12 || kind == 15 || kind == 22 || kind == 25;
}

bool motor_runs(const world::World& world) { return world.combat.loop_level_1 > LOOP_ON; }

// The hit window of a kind in keyframes: a running motor opens it from keyframe 0.
std::pair<std::int32_t, std::int32_t> window(const world::World& world, std::uint32_t kind) {
  const data::AttackKind& k = attack_kind(world, kind);
  std::int32_t start = k.hit_start, length = k.hit_length;
  if (motor_runs(world) && motor_kind(kind)) {
    start = 0;
    // While the motor runs, these lengths replace the table's: 18 keyframes for kinds 5 and 25, 15
    // for kind 15, and 13 for kinds 2, 12 and 22.
    length = kind == 5 || kind == 25 ? 18 : kind == 15 ? 15 : 13;
  }
  return {start, length};
}

// A direction (Q12) from a yaw and an angle from vertical.
Point direction(const maths::Sines& sines, std::int32_t yaw, std::int32_t from_vertical) {
  // An angle of 0 from the vertical points along positive y whatever the yaw; a quarter turn lies
  // flat, with yaw 0 along positive z.
  const std::int32_t sv = maths::sin(sines, from_vertical);
  return {q12(sv, maths::sin(sines, yaw)), maths::cos(sines, from_vertical), q12(sv, maths::cos(sines, yaw))};
}

// Slots from 31 up share the top bit, so the mask alone can't tell them apart; apply_hit uses the
// list of ids for that.
std::uint32_t bit_of(std::size_t slot) { return slot >= 31 ? 1u << 31 : 1u << slot; }

// The length of a vector through the console's root, shifted down first while large.
std::int32_t length3(const Point& v) {
  std::int64_t x = v[0], y = v[1], z = v[2];
  unsigned shift = 0;
  // Below 0x4000 each square stays under 2^28, so the sum of three fits in 32 bits. A component of
  // 30000 is cut to 1875 and the root is shifted back by 4, at the cost of the low bits.
  while (std::max({std::abs(x), std::abs(y), std::abs(z)}) >= 0x4000) {
    x >>= 4, y >>= 4, z >>= 4;
    shift += 4;
  }
  return static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(x * x + y * y + z * z)) << shift);
}

void bump(std::uint16_t& counter) {
  // The counter stops at 50000 and never wraps.
  if (counter < 50000) ++counter;
}

// The shot zone of the player's single aimed shots: 0 close, 1 middle, 2
// far, 3 in the dark; also narrows the spread.
std::optional<std::int32_t> zone_of(world::World& world, const Attack& a, const data::AttackKind& k,
                                    std::int32_t& s) {
  const auto& target = world.corve.target;
  if (!target.present) return std::nullopt;
  const auto& slots = world.chars.slots;
  const auto it = std::find_if(slots.begin(), slots.end(), [&](const chars::Character& c) {
    return c.kind != 0 && c.id == target.id && c.health >= 0;
  });
  if (it == slots.end() || it->kind < 2 || it->kind > 24) return std::nullopt;
  // Offsets are cut to units of 64 before squaring to keep the sum small; the root is multiplied
  // by 64 again, so d is back in world units while q stays in the reduced ones.
  const std::int32_t ox = maths::sub(it->position[0], a.origin[0]) >> 6;
  const std::int32_t oy = maths::sub(it->position[1], a.origin[1]) >> 6;
  const std::int32_t oz = maths::sub(it->position[2], a.origin[2]) >> 6;
  const std::int32_t q = maths::add(maths::add(maths::mul(ox, ox), maths::mul(oy, oy)), maths::mul(oz, oz));
  const std::int32_t d = maths::mul(static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(q))), 64);
  // For targets with this flag the spread grows with distance: none below q = 2048, half at q =
  // 34816 (32768 / 16 = 2048 of 4096), and unreduced from 67584 on.
  if (it->flags & 0x02) {
    if (q < 2048) {
      s = 0;
    } else if (q < 65536 + 2048) {
      s = q12(s, (q - 2048) / 16);
    }
  }
  // Tested before the distances, so in the dark a shot gets neither the close zone's zero spread
  // nor the middle zone's halving.
  if (world.combat.dark) return 3;
  // The far test comes before the close one, so a weapon whose reach is under 24576 gets zone 2
  // for some distances within 8192.
  if (d > k.reach / 3) return 2;
  if (d <= 8192) {
    s = 0;
    return 0;
  }
  s -= s / 2;
  return 1;
}

// The step of a firearm: shots of rays within the window. Answers whether the attack finished.
bool fire(world::World& world, Sound* sound, bool from_creature, std::size_t slot, const data::AttackKind& k,
          std::int32_t phase, std::int32_t t, std::int32_t e, std::int32_t end, std::optional<std::int32_t>& zone) {
  Attack& a = record_of(world, from_creature, slot);
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t n = k.shot_interval != 0 && k.shots > 1 ? k.shots : 1;
  const auto& angles = world.data->tables.sector_angles;
  const std::size_t sector = k.sectors & 15u;
  const std::int32_t sector_angle = sector < angles.size() ? angles[sector] : 0;
  // The high nibble is the number of sectors between neighbouring rays, with 0 standing for 16: (0
  // - 1) & 15 is 15, plus 1.
  const std::int32_t step_angle = sector_angle * (1 + (((k.sectors >> 4) - 1) & 15));
  std::int32_t s = k.spread;
  // Only attacks of one ray and no shot interval are aimed shots. The player's factor falls from
  // 7168 (1.75 times the spread) at an aim timer of 2048 or less to 1024 (a quarter) at 8192 or
  // more; creatures use the quarter throughout.
  if (k.shot_interval == 0 && k.rays_per_shot == 1) {
    std::int32_t factor = 1024;
    if (!from_creature) factor = 7168 - (std::clamp(world.corve.aim.aim_timer, 2048, 8192) - 2048);
    s = std::min(q12(factor, k.spread), 170);
    if (world.combat.dark) s = (s + 170) / 2;
    if (!from_creature) zone = zone_of(world, a, k, s);
    // This draw is multiplied by a second one for the ray below, so shots gather near the line of
    // aim and s is the widest they can stray.
    s = q12(draw12(world), s);
  }
  bool limit = false;
  // One long step can fire several shots: each moves progress on by the interval, and the loop
  // goes on while the next still falls within the step. With an interval of 1024, a step of one
  // keyframe (4096) has room for four.
  while (a.shots_left != 0 && a.shots_fired < n && a.progress + k.shot_interval <= e) {
    std::int32_t fan = (step_angle * (phase - 2)) >> 12;
    for (std::int32_t ray = 0; ray < k.rays_per_shot; ++ray, fan += step_angle) {
      const std::int32_t r1 = draw12(world), r2 = draw12(world);
      // The second draw moves the ray by up to half a sector either way around the ring, so rays
      // scatter without leaving their own sector.
      const std::int32_t o = fan + (((r2 - 2048) * sector_angle) >> 12);
      const std::int32_t m = (s * r1) >> 12;
      const std::int32_t dy = q12(m, maths::sin(sines, o)), dv = q12(m, maths::cos(sines, o));
      const Point dir = direction(sines, a.yaw + dy, a.from_vertical + dv);
      Attack& held = record_of(world, from_creature, slot);
      held.reach = {q12(dir[0], k.reach), q12(dir[1], k.reach), q12(dir[2], k.reach)};
      if (!from_creature) input::start_pattern_at(world, 5, 128);
      const std::vector<physics::Body> bodies = physics::bodies(world);
      // The shooter is left out of the candidates, or the ray could strike him at its origin. The
      // player is the last body, at the index that equals the number of creature slots, which is
      // how a hit on him is told below.
      const std::size_t self = from_creature ? slot : bodies.size() - 1;
      std::vector<std::size_t> list;
      for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (i != self && bodies[i].kind != 0) list.push_back(i);
      }
      const auto placed = world.map.chunks.placed();
      const physics::Space space{sines, placed, &world.map.chunks, bodies};
      physics::RayHit hit;
      physics::Physics::cast(hit, world.map.physics, space, false, 0, held.origin, held.reach, std::move(list));
      if (hit.hit && hit.body) {
        // apply_hit takes a gun's push direction from this field, so it must hold this ray's
        // direction before the call.
        record_of(world, from_creature, slot).previous_reach = dir;
        const bool player = *hit.body == world.chars.slots.size();
        apply_hit(world, sound, from_creature, slot, !player, *hit.body, {hit.x, hit.y, hit.z}, 0);
      }
    }
    Attack& b = record_of(world, from_creature, slot);
    b.shots_fired = static_cast<std::uint8_t>(b.shots_fired + 1);
    b.shots_left = static_cast<std::uint8_t>(b.shots_left - 1);
    b.progress += k.shot_interval;
  }
  Attack& b = record_of(world, from_creature, slot);
  limit = b.shots_left == 0 || b.shots_fired >= n;
  const std::int32_t next = b.progress + k.shot_interval;
  // The attack also ends when the next shot would fall at or past the window's end, even with
  // shots left.
  const bool finished = limit || end <= next || end <= t;
  if (limit) {
    b.progress = e;
  } else if (!(next < end)) {
    b.progress = next;
  }
  return finished;
}

// One target of a blade sample: the tests, then the hit.
std::uint32_t strike(world::World& world, Sound* sound, bool from_creature, std::size_t slot,
                     const data::AttackKind& k, bool on_character, std::size_t target, std::int32_t scale) {
  // This stops both sides: once the player is dead, his own blade strikes nobody either.
  if (world.play_state == PlayState::GameOver || world.corve.health <= 0) return 0;
  const Attack& a = record_of(world, from_creature, slot);
  const chars::Shape* shape;
  std::int32_t x, y, z;
  if (on_character) {
    const auto& c = world.chars.slots[target];
    shape = &c.shape, x = c.position[0], y = c.position[1], z = c.position[2];
  } else {
    const auto& c = world.corve;
    shape = &c.shape, x = c.x, y = c.y, z = c.z;
  }
  const auto& v = shape->values;
  const std::int32_t cx = maths::add(x, v[6]), cz = maths::add(z, v[7]), radius = v[5];
  const std::int32_t top = maths::add(y, v[0]), bottom = maths::add(y, v[2]);
  const Point& np = a.near_point;
  // Within reach of the blade's near point, and no wall between.
  if (maths::flat_length(maths::sub(cx, np[0]), maths::sub(cz, np[2])) > 12288) return 0;
  {
    const std::int32_t dx = maths::sub(cx, np[0]), dz = maths::sub(cz, np[2]);
    const std::int32_t len = maths::flat_length(dx, dz);
    Point vec{0, 0, 0};
    // The ray for the wall test ends at the near side of the body and not at its centre; from
    // inside the radius it has no length. No bodies are passed, so only the map can block the
    // blow.
    if (len > radius) {
      vec = {static_cast<std::int32_t>(static_cast<std::int64_t>(dx) * (len - radius) / len), 0,
             static_cast<std::int32_t>(static_cast<std::int64_t>(dz) * (len - radius) / len)};
    }
    const auto placed = world.map.chunks.placed();
    const physics::Space space{world.data->tables.sine, placed, &world.map.chunks, {}};
    physics::RayHit hit;
    physics::Physics::cast(hit, world.map.physics, space, false, 0, np, vec, {});
    if (hit.hit) return 0;
  }
  // The blade's box in the attack's yaw frame.
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t c = maths::cos(sines, a.yaw), s = maths::sin(sines, a.yaw);
  const std::int32_t U = a.reach[0], W = a.reach[1], V = a.reach[2];
  // Turns the blade's vector into the frame of the attack's yaw, so the box can be tested axis by
  // axis; the target's centre gets the same turn below.
  const std::int32_t along = q12(c, V) + q12(s, U), across = q12(c, U) - q12(s, V);
  // A side thinner than the kind's least size is padded by half that size at both ends: a least
  // size of 400 and an extent of 100 give a range from -200 to 300.
  const std::int32_t pa = std::abs(across) < k.least_size[0] ? k.least_size[0] / 2 : 0;
  const std::int32_t pz = std::abs(along) < k.least_size[2] ? k.least_size[2] / 2 : 0;
  const std::int32_t py = std::abs(W) < k.least_size[1] ? k.least_size[1] / 2 : 0;
  const std::int32_t tx = maths::sub(cx, np[0]), tz = maths::sub(cz, np[2]);
  const std::int32_t t_along = q12(c, tz) + q12(s, tx), t_across = q12(c, tx) - q12(s, tz);
  const auto excess = [](std::int32_t p, std::int32_t lo, std::int32_t hi) {
    return p < lo ? lo - p : p > hi ? p - hi : 0;
  };
  const std::int64_t ea = excess(t_across, std::min(across, 0) - pa, std::max(across, 0) + pa);
  const std::int64_t ez = excess(t_along, std::min(along, 0) - pz, std::max(along, 0) + pz);
  bool overlaps;
  // Circle against rectangle: with the centre level with a side, the plain distance decides; past
  // a corner, the squares do. A radius of 500 with excesses of 300 and 400 gives 61 >= 21 + 39, a
  // touch.
  if (ea == 0 || ez == 0) {
    overlaps = radius >= ea + ez;
  } else {
    overlaps = (std::int64_t{radius} * radius) >> 12 >= ((ea * ea) >> 12) + ((ez * ez) >> 12);
  }
  // y runs from top to bottom, so the body's top is the smaller number and the ranges meet when
  // each starts before the other ends.
  const std::int32_t low = np[1] + std::min(W, 0) - py, high = np[1] + std::max(W, 0) + py;
  if (!overlaps || !(top <= high && low <= bottom)) return 0;
  // The hit point: three quarters along the blade, brought within the body.
  const Point p{np[0] + a.reach[0] - a.reach[0] / 4, np[1] + a.reach[1] - a.reach[1] / 4,
                np[2] + a.reach[2] - a.reach[2] / 4};
  const std::int32_t cy = y + (v[0] + v[2]) / 2, half = std::abs(v[2] - v[0]) / 2;
  Point o{p[0] - cx, p[1] - cy, p[2] - cz};
  // One factor scales all three axes, so the point slides straight toward the body's centre until
  // it is within both radius and half height. A flat distance of 800 at radius 200 gives 1024, a
  // quarter of the way out.
  std::int64_t f = 4096;
  const std::int32_t flat = maths::flat_length(o[0], o[2]);
  if (flat > radius && flat > 0) f = std::min<std::int64_t>(f, std::int64_t{std::max(radius, 0)} * 4096 / flat);
  if (std::abs(o[1]) > half) f = std::min<std::int64_t>(f, std::int64_t{half} * 4096 / std::abs(o[1]));
  for (auto& q : o) q = static_cast<std::int32_t>((q * f) >> 12);
  return apply_hit(world, sound, from_creature, slot, on_character, target, {cx + o[0], cy + o[1], cz + o[2]}, scale);
}

// The step of a blade: four samples between last step's pose and this one.
bool sweep(world::World& world, Sound* sound, bool from_creature, std::size_t slot, const data::AttackKind& k,
           std::int32_t& phase, std::int32_t t, std::int32_t e, std::int32_t end) {
  Attack& a = record_of(world, from_creature, slot);
  std::int32_t scale = 4096;
  // For hurt kind 1 the damage is spread over the window, and each of the four samples gets a
  // quarter of this step's share. With a hit length of 8 and a step of two keyframes that is 8192
  // / 32 = 256 per sample, a quarter of the full blow for the step. It needs the old progress, so
  // it comes before the update below.
  if (k.hurt_kind == 1) scale = a.progress < e ? (e - a.progress) / (4 * std::max<std::int32_t>(k.hit_length, 1)) : 0;
  bool finished = t >= end;
  a.progress = e;
  // On the first step in the window there is no earlier pose, so the current one stands in for it;
  // otherwise the samples would sweep in from wherever the last attack ended.
  if (phase == 2) {
    a.previous_yaw = a.yaw, a.previous_from_vertical = a.from_vertical;
    aim_reach(world, from_creature, slot, a.yaw, a.from_vertical);
    a.previous_origin = a.origin;
    phase = 3;
  }
  const maths::Sines sines = world.data->tables.sine;
  const Point d1 = direction(sines, a.yaw, a.from_vertical);
  const Point d0 = direction(sines, a.previous_yaw, a.previous_from_vertical);
  struct Sample {
    std::uint16_t yaw, from_vertical;
    Point origin;
  };
  std::array<Sample, 4> samples{};
  for (std::int32_t k4 = 1; k4 <= 4; ++k4) {
    Point d, o;
    for (int i = 0; i < 3; ++i) {
      // Directions are blended by component and turned back into angles, which avoids the jump
      // where a yaw wraps round. The fourth sample is the current pose itself.
      d[i] = (k4 * d1[i] + (4 - k4) * d0[i]) / 4;
      o[i] = static_cast<std::int32_t>((std::int64_t{k4} * a.origin[i] + std::int64_t{4 - k4} * a.previous_origin[i]) / 4);
    }
    samples[k4 - 1] = {static_cast<std::uint16_t>(maths::atan2(d[0], d[2])),
                       static_cast<std::uint16_t>(maths::atan2(maths::flat_length(d[0], d[2]), d[1])), o};
  }
  a.previous_yaw = a.yaw, a.previous_from_vertical = a.from_vertical;
  const Point current = a.origin;
  for (const Sample& sample : samples) {
    // The sample's origin is put into the record because aim_reach and strike read it from there;
    // the true origin is restored after the loop. The previous origin still holds last step's,
    // which apply_hit needs for the push.
    record_of(world, from_creature, slot).origin = sample.origin;
    aim_reach(world, from_creature, slot, sample.yaw, sample.from_vertical);
    std::uint32_t mask = 0;
    if (from_creature) {
      const auto& c = world.corve;
      if (c.health >= 0 && c.shape.kind != 0) mask |= strike(world, sound, true, slot, k, false, 0, scale);
    } else {
      for (std::size_t i = 0; i < world.chars.slots.size(); ++i) {
        const auto& c = world.chars.slots[i];
        if (c.kind != 0 && c.health >= 0 && c.shape.kind != 0) mask |= strike(world, sound, false, slot, k, true, i, scale);
      }
    }
    record_of(world, from_creature, slot).hit_mask |= mask;
    // Except for hurt kind 1, the first sample that strikes ends the attack. Several creatures can
    // still be hit by it, since each is tested before the loop stops.
    if (mask != 0 && k.hurt_kind != 1) {
      finished = true;
      break;
    }
  }
  Attack& b = record_of(world, from_creature, slot);
  // This pose is the starting point of the next step's samples.
  b.origin = b.previous_origin = current;
  return finished;
}

// The player's statistics when his attack finishes.
void count(world::World& world, std::uint32_t kind, std::uint32_t mask, std::optional<std::int32_t> zone) {
  auto& st = world.save.stats;
  switch (kind) {
    case 8: case 9: return;
    case 32: case 33: case 34: case 35: {
      std::int32_t z = 5;
      if (kind == 34) {
        z = 5;
      } else if (kind == 35) {
        bump(st.strong_attacks);
        z = 4;
      } else {
        // Darkness outranks the measured zone; with no valid target the shot goes to 5, which has
        // no zone counters and adds no aim time.
        z = world.combat.dark ? 3 : zone.value_or(5);
      }
      // Read before the increase: once the shot total is full, the zone counters freeze with it,
      // so they don't run on against a fixed total.
      const bool counts = st.shots < 50000;
      bump(st.shots);
      if (z != 5) {
        // One shot adds at most 32768 / 16 = 2048, and the 64-bit sum is capped before it is
        // stored.
        const std::uint64_t sum = std::uint64_t{st.aim_time} + (std::min(world.corve.aim.aim_timer, 32768) >> 4);
        st.aim_time = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFF));
      }
      if (!counts) return;
      const bool hit = mask != 0;
      if (z == 0) {
        bump(st.close_shots);
      } else if (z == 1) {
        bump(st.middle_shots);
        if (hit) bump(st.middle_hits);
      } else if (z == 2) {
        bump(st.far_shots);
        if (hit) bump(st.far_hits);
      } else if (z == 3) {
        bump(st.dark_shots);
        if (hit) bump(st.dark_hits);
      }
      return;
    }
    case 2: case 5: case 6: case 12: case 15: case 16: case 22: case 25: case 26:
      // Strong blows count twice, here and among all blows, through the fallthrough.
      bump(st.strong_attacks);
      [[fallthrough]];
    default:
      bump(st.blows);
      if (mask != 0) bump(st.blow_hits);
  }
}

}  // namespace

const data::AttackKind& attack_kind(const world::World& world, std::uint32_t kind) {
  const auto& kinds = world.data->tables.attack_kinds;
  return kind < kinds.size() ? kinds[kind] : NO_ATTACK;
}

void aim_reach(world::World& world, bool from_creature, std::size_t slot, std::uint16_t yaw,
               std::uint16_t from_vertical) {
  Attack& a = record_of(world, from_creature, slot);
  const data::AttackKind& k = attack_kind(world, a.kind);
  // The old values are saved before they are overwritten, so calling this twice in a step loses
  // the pose before the first call.
  a.previous_near_point = a.near_point;
  a.previous_reach = a.reach;
  const Point d = direction(world.data->tables.sine, yaw, from_vertical);
  // The near point starts the striking part and reach is the vector from there to the tip, so the
  // two added give the tip.
  const std::int32_t blade = static_cast<std::int32_t>(k.reach) - k.near_reach;
  for (int i = 0; i < 3; ++i) {
    a.near_point[i] = maths::add(a.origin[i], q12(d[i], k.near_reach));
    a.reach[i] = q12(d[i], blade);
  }
}

std::uint32_t check_attack(world::World& world, Sound* sound, bool from_creature, std::size_t slot, bool player_rows,
                           std::size_t table) {
  if (from_creature && slot >= world.chars.slots.size()) return 0;
  // Marked as attacking even when the phase is idle and nothing else happens below.
  if (from_creature) {
    world.chars.slots[slot].flags |= chars::ATTACKING;
  } else {
    world.combat.attacking = 1;
  }
  Attack& a = record_of(world, from_creature, slot);
  if (a.phase == 0) a.shots_fired = 0;
  // An idle or finished attack is wiped here, so the mask of a finished one lasts only until the
  // next call. Without this, the hit list would make the next swing's first contact look like a
  // repeat.
  if (a.phase == 0 || a.phase == -1) {
    a.hit_ids.clear();
    a.hit_mask = 0;
    a.progress = 0;
    return 0;
  }
  const std::uint32_t kind = a.kind;
  const data::AttackKind& k = attack_kind(world, kind);
  const auto [hit_start, hit_length] = window(world, kind);

  // The attack animation's time from the first keyframe of its status.
  std::int32_t time = 0, first = 0;
  if (from_creature) {
    const auto& c = world.chars.slots[slot];
    time = c.anim.time;
    const auto& tables = world.chars.map_anims;
    if (table < tables.size() && c.anim.status < tables[table].size()) first = tables[table][c.anim.status].start_keyframe;
  } else {
    time = world.corve.upper_anim.time;
    if (player_rows) {
      if (const auto* row = corve::row_of(world.corve, world.corve.upper_anim.status)) first = row->start_keyframe;
    }
  }
  // Time, progress and window are all in 4096ths of a keyframe, counted from the status's first
  // keyframe.
  const std::int32_t t = maths::sub(time, maths::mul(first, 4096));

  std::int32_t phase = a.phase;
  // Time behind the progress means that the animation started over. It also holds while waiting,
  // since progress is clamped up to the window's start; the phase thus stays 1 until the window
  // opens, and the step that opens it works with phase 2.
  if (t < a.progress) {
    a.phase = 1;
    a.shots_fired = 0;
    phase = 1;
  }
  if (phase == 1) phase = 2;
  const std::int32_t start = hit_start * 4096, end = (hit_start + hit_length) * 4096;
  a.progress = std::clamp(a.progress, start, end);
  if (t < start) return 0;
  // With no time passed, nothing may strike again; the earlier result is handed back.
  if (world.clock.delta_time == 0) return a.hit_mask;

  const std::int32_t e = std::min(t, end);
  std::optional<std::int32_t> zone;
  const bool finished = k.hurt_kind == 3 ? fire(world, sound, from_creature, slot, k, phase, t, e, end, zone)
                                         : sweep(world, sound, from_creature, slot, k, phase, t, e, end);
  Attack& b = record_of(world, from_creature, slot);
  if (finished) {
    // Set after the fire or sweep, which still work on the running phase; the next call then
    // clears the record.
    b.phase = -1;
    if (!from_creature) count(world, kind, b.hit_mask, zone);
  } else {
    b.phase = static_cast<std::int16_t>(phase);
  }
  return b.hit_mask;
}

std::uint32_t apply_hit(world::World& world, Sound* sound, bool from_creature, std::size_t attacker, bool on_character,
                        std::size_t target, const Point& at, std::int32_t scale) {
  if (on_character && target >= world.chars.slots.size()) return 0;
  const std::uint32_t kind = record_of(world, from_creature, attacker).kind;
  const data::AttackKind& k = attack_kind(world, kind);
  const bool motor = motor_runs(world);
  const bool motor_blade = kind == 2 || kind == 5 || kind == 15 || kind == 25;
  const std::int32_t target_kind = on_character ? world.chars.slots[target].kind : 1;
  const std::uint16_t target_flags = on_character ? world.chars.slots[target].flags : 0;
  // A hit on the player sets every bit, one on a creature just its slot's.
  const std::uint32_t bit = on_character ? bit_of(target) : 0xFFFFFFFFu;

  // First contact: rumble and the hit sound; later contacts only keep the motor cutting.
  bool again = false;
  if (on_character) {
    const auto& ids = record_of(world, from_creature, attacker).hit_ids;
    // Compared by id and not by slot. The target's id is added only near the end of this function,
    // so the first contact still finds it absent.
    again = std::find(ids.begin(), ids.end(), world.chars.slots[target].id) != ids.end();
  }
  if (again) {
    if (motor_blade && motor) weapons::set_weapon_loop(world, sound, 0, 128, 0);
  } else {
    // Hurt kinds 1 and 2 each have their own rumble; fire starts its own for the player's rays.
    if (k.hurt_kind == 1) input::start_pattern(world, 7);
    if (k.hurt_kind == 2) input::start_pattern(world, 6);
    if (sound != nullptr) {
      std::uint32_t n = 0;
      if (target_kind == 44) {
        n = 1392;
      } else {
        switch (kind) {
          case 0: case 6: case 10: case 16: case 20: case 26: n = 1297; break;
          case 1: case 4: case 7: case 11: case 14: case 17: case 21: case 24: case 27: n = 1296; break;
          case 2: case 5: case 15: case 25:
            if (motor) {
              weapons::set_weapon_loop(world, sound, 0, 128, 0);
            } else {
              n = 1316;
            }
            break;
          case 8: case 9: n = 1316; break;
          case 32: case 33: case 34: n = 1286; break;
          default: break;
        }
      }
      if (n != 0) sound->play_at(n, at, target_kind == 44 ? 128 : 192, 0);
    }
    // Keeps the attacker's slot number, not the creature's id.
    if (!on_character && from_creature) world.corve.hold_id = static_cast<std::int32_t>(attacker);
  }

  // Damage.
  std::int64_t D = std::int64_t{k.damage} * 4096;
  if (motor_kind(kind)) {
    const auto [hs, hl] = window(world, kind);
    const std::int32_t progress = record_of(world, from_creature, attacker).progress;
    if (progress < hs * 4096 || progress > (hs + hl) * 4096) D = 0;
    // A running motor adds 200 points, even where the window test has just set the table's damage
    // to zero.
    if (motor) D += 819200;
  }
  // Against creatures with this flag, kinds 8 and 9 do 1000 points whatever the table says.
  if ((kind == 8 || kind == 9) && on_character && (target_flags & 0x02)) D = 4096000;
  if (kind == 35) {
    const std::uint32_t u = (world.save.special_items >> 3) & 3;
    // The draw adds up to just under 50 points before the sum is multiplied by five; the value 1
    // gives three times the table's damage instead.
    if (u == 2) D = (D + std::int64_t{draw12(world)} * 50) * 5;
    if (u == 1) D = std::int64_t{k.damage} * 12288;
  }
  // A random factor from 3584 to 4608 in Q12, or 0.875 to 1.125: a blow of 10 points lands between
  // 8.75 and 11.25.
  D = (D * ((18432 - draw12(world)) >> 2)) >> 12;
  const bool gun = kind >= 32 && kind <= 35;
  // Everything but guns does fourfold damage to creatures without this flag; the player never
  // takes the fourfold amount.
  if (!gun && on_character && !(target_flags & 0x04)) D *= 4;
  std::int64_t P = k.push;
  if (k.hurt_kind == 1) {
    D = (std::int64_t{scale} * D) >> 12;
    P = (std::int64_t{k.push} * scale) >> 12;
  }
  const std::int32_t damage = static_cast<std::int32_t>(static_cast<std::uint32_t>(D));

  // Push.
  const Attack& a = record_of(world, from_creature, attacker);
  Point dir{0, 0, 0};
  if (kind == 8 || kind == 9 || !gun) {
    if (kind == 8 || kind == 9) {
      dir = {a.reach[0], 0, a.reach[2]};
    } else {
      for (int i = 0; i < 3; ++i) {
        // The push runs from last step's origin, moved by the offset, to the blade's present tip,
        // so it follows the swing and not just the blade's line.
        dir[i] = maths::sub(maths::add(a.near_point[i], a.reach[i]), maths::add(a.previous_origin[i], a.push_offset[i]));
      }
    }
    const std::int32_t len = length3(dir);
    // Shorter vectors are left as they are, which avoids dividing by zero; at 63 of 4096 or less
    // they hardly push.
    if (len > 63) {
      for (auto& v : dir) v = static_cast<std::int32_t>(std::int64_t{v} * 4096 / len);
    }
  } else if (kind != 34) {
    // The direction of the ray that fire stored just before. Kind 34 never gets one, so it pushes
    // nothing; its P only counts in the blood test below.
    dir = a.previous_reach;
  } else if (again) {
    P = 0;
  }
  const Point push{q12(P, dir[0]), q12(P, dir[1]), q12(P, dir[2])};

  if (on_character) {
    auto& c = world.chars.slots[target];
    // Added and not assigned, so several rays or samples in one step sum up; the received kind is
    // simply that of the last hit.
    c.damage = maths::add(c.damage, damage);
    for (int i = 0; i < 3; ++i) c.push[i] = maths::add(c.push[i], push[i]);
    c.attack_received = static_cast<std::int8_t>(kind);
    Attack& r = record_of(world, from_creature, attacker);
    r.hit_mask |= bit;
    if (std::find(r.hit_ids.begin(), r.hit_ids.end(), c.id) == r.hit_ids.end()) r.hit_ids.push_back(c.id);
  } else {
    auto& c = world.corve;
    c.damage = maths::add(c.damage, damage);
    for (int i = 0; i < 3; ++i) c.hit_vector[i] = maths::add(c.hit_vector[i], push[i]);
    c.attack_received = static_cast<std::int8_t>(kind);
    record_of(world, from_creature, attacker).hit_mask = 0xFFFFFFFFu;
  }

  // Blood, by the target's kind.
  if ((damage == 0 && P == 0) || k.sound_group < 1 || k.sound_group > 7) return bit;
  std::int32_t amount = k.sound_group, blood = 16;
  switch (target_kind) {
    case 1: blood = on_character || world.corve.health >= 0 ? 1 : 16; break;
    case 2: case 3: blood = 2; break;
    case 4: case 5: blood = 6; break;
    case 6: case 8: case 9: blood = 3; break;
    case 7: blood = 4; break;
    case 10: blood = 8; break;
    case 11: blood = 5; break;
    case 12: blood = 9; break;
    case 14: blood = 7; break;
    case 15: case 20: blood = 10; break;
    case 16: case 18: blood = 11; break;
    case 21: blood = 12, amount = 1; break;
    // These three kinds keep blood 16 and change only the amount: 4 for kind 34, 7 for other
    // attacks on creatures without the flag, else the attack's own group.
    case 22: case 23: case 36:
      if (kind == 34) {
        amount = 4;
      } else if (!(target_flags & 0x04)) {
        amount = 7;
      }
      break;
    case 44: return bit;
    default: break;
  }
  effects::blood::spill_on(world, on_character, target, at, amount, blood);
  return bit;
}

engine::named::Values named(const world::World& world) {
  using engine::named::Value;
  using List = std::vector<Value>;
  const auto n = [](std::int64_t v) { return Value(v); };
  const auto put3 = [&](List& out, const Point& p) {
    for (auto v : p) out.push_back(n(v));
  };
  const std::int32_t weapon = static_cast<std::uint8_t>(world.held.weapon);
  const auto& kinds = world.data->tables.attack_kinds;
  List info;
  std::string loaded = "none";
  // A negative weapon means none is held: the list stays empty and the word is "none". An index
  // past the table gives "missing", also with an empty list.
  if (world.held.weapon >= 0) {
    if (static_cast<std::size_t>(weapon) < kinds.size()) {
      const auto& k = kinds[static_cast<std::size_t>(weapon)];
      for (std::int64_t v : {std::int64_t{k.reach}, std::int64_t{k.near_reach}, std::int64_t{k.damage},
                             std::int64_t{k.least_size[0]}, std::int64_t{k.least_size[1]}, std::int64_t{k.least_size[2]},
                             std::int64_t{k.shot_interval}, std::int64_t{k.push}, std::int64_t{k.shots},
                             std::int64_t{k.rays_per_shot}, std::int64_t{k.spread}, std::int64_t{k.sectors},
                             std::int64_t{k.hit_start}, std::int64_t{k.hit_length}, std::int64_t{k.hurt_kind},
                             std::int64_t{k.hurt_sound}, std::int64_t{k.sound_group}}) {
        info.push_back(n(v));
      }
      loaded = k.hurt_kind == 3 ? "gun" : "blade";
    } else {
      loaded = "missing";
    }
  }
  const Attack& a = world.combat.attack;
  List attack{n(a.phase), n(a.kind), n(a.progress), n(a.shots_left), n(a.shots_fired), n(a.yaw), n(a.from_vertical),
              n(a.previous_yaw), n(a.previous_from_vertical), n(world.combat.attacking)};
  put3(attack, a.origin);
  put3(attack, a.near_point);
  put3(attack, a.reach);
  List struck{n(a.hit_mask)};
  for (auto id : a.hit_ids) struck.push_back(n(id));
  List checked;
  put3(checked, a.previous_origin);
  put3(checked, a.previous_near_point);
  put3(checked, a.previous_reach);
  put3(checked, a.push_offset);
  const Combat& c = world.combat;
  List motor{n(c.loop_level_0), n(c.loop_level_1), n(c.loop_level_2), n(c.motor_level), n(c.motor_pitch),
             n(c.motor_flags), n(c.motor_map), n(c.motor_steps)};
  return {
      {"combat.held.info", Value(std::move(info))},
      {"combat.held.loaded", Value(loaded)},
      {"combat.corve.attack", Value(std::move(attack))},
      {"combat.corve.struck", Value(std::move(struck))},
      {"combat.corve.checked", Value(std::move(checked))},
      {"combat.motor", Value(std::move(motor))},
  };
}

// ---- the running game's sound requests ----

void WorldSound::play_at(std::uint32_t sound, const Point& at, std::int32_t volume, std::uint32_t options) {
  // The options value is handed on as the request's pitch.
  sound::requests::sfx::play_at_with_pitch(world, sound, at, volume, static_cast<std::int32_t>(options));
}
void WorldSound::play_with_pitch(std::uint32_t sound, std::int32_t balance, std::int32_t attenuation,
                                 std::int32_t pitch) {
  sound::requests::sfx::play_with_pitch(world, sound, balance, attenuation, pitch);
}
void WorldSound::update_playing(std::uint32_t sound, std::int32_t balance, std::int32_t attenuation,
                                std::int32_t pitch) {
  // The pitch is narrowed to 8 bits here, so values outside -128 to 127 don't survive.
  sound::requests::sfx::update_playing(world, sound, balance, attenuation, static_cast<std::int8_t>(pitch));
}
void WorldSound::key_off(std::uint32_t sound) { sound::requests::stop(world, sound); }
std::int32_t WorldSound::stereo_balance(const Point& at) { return sound::requests::sfx::stereo_balance(world, at); }
std::int32_t WorldSound::volume_at_distance(const Point& at, std::int32_t level) {
  return sound::requests::sfx::volume_at_distance(world, at, level);
}

}  // namespace game::combat
