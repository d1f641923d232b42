/*
 * Runs one step of a flying creature that circles, stings and spits at corve, recoils under heavy
 * damage and drops when its health is gone. `update` sets it up on START, takes the damage, runs
 * one control state, moves the body and last of all sounds and poses it. The states choose speeds,
 * headings and animation statuses, and `move` turns the speeds into a displacement that walls and
 * the boxed structure may limit. `w.chars.hovrak` holds one shared set of trail, bends, push and
 * wing pace, so the code serves one such creature at a time. `keep_clear` leaves its answer in the
 * shared push, which the next call overwrites.
 */
#include "game/src/chars/hovrak.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/chars.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/combat.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/physics.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::hovrak {

namespace {

using steering::s16;
using steering::s32;

using Fields = extras::Hovrak;

constexpr std::uint32_t WING_BEAT = 1568, WHOOSH = 1569, HIT = 1570, STING = 1571, SPIT = 1572, FALL = 1573;
constexpr std::uint8_t STING_ATTACK = 59;
// Animation statuses. `fighting` only requests TO_STING and TO_SPIT; the blows themselves are
// timed by the keyframes of STINGING and SPITTING.
constexpr std::uint8_t FLYING = 19, TO_STING = 2, STINGING = 3, TO_SPIT = 24, SPITTING = 25, FALLING = 10;
constexpr std::int32_t SLOW_FLAP = 53248;
// Peak bends of a recoil, in 4096ths of a turn. The first three belong to bones 6 to 8, the other
// twelve to BENT_BONES in order, so the two arrays must keep their lengths and order together.
constexpr std::array<std::int16_t, 15> BEND_BASE = {64, -256, -384, 192, 320, -64, -320, 320,
                                                    -448, -192, 448, 0, 704, 256, -704};
constexpr std::array<std::size_t, 12> BENT_BONES = {14, 15, 17, 18, 20, 21, 23, 24, 26, 27, 29, 30};

// The structure's three stacked boxes, chosen by the probed height.
struct Band {
  // Heights grow downwards here, so a smaller `top` is a higher one. The four edges count as
  // inside.
  std::int32_t x0, x1, z0, z1, top;
};
constexpr Band BAND_A{-507904, -473088, 393216, 458752, 6144};
constexpr Band BAND_B{-495616, -471040, 393216, 421888, -5324};
constexpr Band BAND_C{-485376, -477184, 405504, 413696, -20480};

// Size of an angle whatever its sign or number of turns, from 0 to 2048 (half a turn): 3072 gives
// 1024, and -100 wraps to 3996 and gives 100.
std::int32_t folded(std::int32_t a) {
  a &= 0xFFF;
  return a > 2048 ? 4096 - a : a;
}

// Moves `v` towards `t` by at most `s` without passing it: 10 towards 0 by 4 gives 6, and 3 gives
// 0. `s` must not be negative.
std::int32_t toward(std::int32_t v, std::int32_t t, std::int32_t s) {
  return v > t ? std::max(v - s, t) : std::min(v + s, t);
}

Character& slot_of(world::World& w, std::size_t slot) { return w.chars.slots[slot]; }
maths::Sines sines(const world::World& w) { return w.data->tables.sine; }

// With x as the first argument, heading 0 points along +z and 1024 along +x, which matches the
// sine for x and cosine for z in `along`.
std::int32_t heading_to(const Point& from, std::int32_t x, std::int32_t z) {
  return maths::atan2(maths::sub(x, from[0]), maths::sub(z, from[2]));
}
std::int32_t distance_to(const Point& from, std::int32_t x, std::int32_t z) {
  return distance(maths::sub(x, from[0]), maths::sub(z, from[2]));
}

// The product is taken in 64 bits before the shift, so a long `length` does not overflow. `y` is
// passed through unchanged.
Point along(const world::World& w, const Point& from, std::int32_t length, std::int32_t heading, std::int32_t y) {
  return {maths::add(from[0], s32((std::int64_t{length} * maths::sin(sines(w), heading)) >> 12)), y,
          maths::add(from[2], s32((std::int64_t{length} * maths::cos(sines(w), heading)) >> 12))};
}

void play_at(world::World& w, std::uint32_t sound, const Character& c, std::int32_t raised, std::int32_t volume) {
  sound::requests::sfx::play_at_with_pitch(w, sound, {c.position[0], maths::sub(c.position[1], raised), c.position[2]},
                                           volume, 0);
}

bool hard(const world::World& w) { return w.save.difficulty == 1; }

// ---- damage -------------------------------------------------------------------------

void take_damage(world::World& w, Character& c, Fields& v) {
  // `recent_damage` drains with time and caps what a burst of hits can take. With 1000000 already
  // counted and a cap of 1228800, a hit of 500000 takes only 228800.
  const std::int32_t dt = w.clock.delta_time;
  w.corve.no_damage = 0;
  v.recent_damage = std::max(0, maths::sub(v.recent_damage, maths::mul(150, dt)));
  const std::int32_t d = c.damage;
  // Called for a killing hit as well as for a worn-down one; the recoil becomes a heavy one only
  // when the long count has passed 1200.
  const auto recoil = [&] {
    v.hurt = 0;
    c.control_state = RECOIL;
    c.state_step = 0;
    if (v.hurt_long > 1200) {
      v.hurt_long = 0;
      v.flags |= HEAVY;
    }
  };
  if (d > 0) {
    const std::int32_t cap = w.save.difficulty == -1 ? 2048000 : 1228800;
    const std::int32_t applied = std::min(d, std::max(0, cap - v.recent_damage));
    v.recent_damage += applied;
    // The floor is `corve.dead` and not zero, so while that is nonzero a hit cannot bring the
    // health to 0.
    c.health = std::max(maths::sub(c.health, applied), std::int32_t{w.corve.dead});
    // Both counts are in whole health units, the fixed-point damage shifted by 12, so a full
    // 1228800 adds 300.
    v.hurt = static_cast<std::uint16_t>(v.hurt + (applied >> 12));
    v.hurt_long = static_cast<std::uint16_t>(v.hurt_long + (applied >> 12));
    if (c.health == 0) {
      // Short of death, a recoil starts only from plain flight, so a sting or spit under way is
      // not cut off. The counts keep growing meanwhile.
      recoil();
    } else if ((v.hurt_long > 1200 || v.hurt > 1000) && c.control_state == FIGHTING && c.anim.status == FLYING) {
      // Picks up a long count that passed 1200 during a sting or spit, on the first step back in
      // flight that brings no new damage.
      recoil();
    }
  } else if (v.hurt_long > 1200 && c.control_state == FIGHTING && c.anim.status == FLYING) {
    v.hurt = v.hurt_long = 0;
    c.control_state = RECOIL;
    c.state_step = 0;
    v.flags |= HEAVY;
  }
  // The hit is used up here; left in place, it would be applied again on the next step.
  c.damage = 0;
  c.push = {0, 0, 0};
  c.attack_received = -1;
  w.corve.no_damage = c.health == 0 ? 1 : 0;
  if (d > 0) play_at(w, HIT, c, 0, 128);
}

// ---- the spit ---------------------------------------------------------------------------

void spit(world::World& w, std::size_t slot) {
  // `fighting` shifts the trail after its switch, so here entry 0 is corve's place one fighting
  // step back and entries 21 to 23 the place eight steps back.
  const auto& trail = w.chars.hovrak.trail;
  // The bones still hold the pose of the step before, since `sounds_and_pose` runs last in
  // `update`.
  const Point mouth = bone_point(w.chars.models, 9, {20, -8, 0});
  const auto& corve = w.corve;
  const Point q{trail[21], trail[22], trail[23]};
  const std::int32_t a = maths::atan2(maths::sub(corve.x, q[0]), maths::sub(corve.z, q[2]));
  const std::int32_t m = distance(maths::sub(corve.x, q[0]), maths::sub(corve.z, q[2]));
  // Between 1 and just under 2 in 4096ths. The shot leads corve by its own movement over the trail
  // times this: 1000 moved with a factor of 6144 leads by 1500.
  const std::int32_t f1 = 4096 + static_cast<std::int32_t>(w.random.next15() & 4095);
  const std::int32_t lead = s32((std::int64_t{m} * f1) >> 12);
  const std::int32_t f2 = 4096 + static_cast<std::int32_t>(w.random.next15() & 4095);
  // The height is led in the same way with its own random factor, then held within -4096 to 8192
  // so that a jump or fall cannot throw the aim far off.
  std::int32_t y = s32(corve.y + ((std::int64_t{corve.y - q[1]} * f2 * 16) >> 16));
  y = std::clamp(y, -4096, 8192);
  const auto& shape = corve.shape.values;
  const Point target{
      maths::add(maths::add(corve.x, shape[8]), s32((std::int64_t{lead} * maths::sin(sines(w), a)) >> 12)),
      maths::add(y, shape[2]),
      maths::add(maths::add(corve.z, shape[9]), s32((std::int64_t{lead} * maths::cos(sines(w), a)) >> 12))};
  Character& c = slot_of(w, slot);
  play_at(w, SPIT, c, 14336, 128);
  effects::acid::spit(w, mouth, target);
  Fields& v = c.extras.as<Fields>();
  // While raging, two more shots go out, centred 4096 to either side of the target as seen along
  // the creature's facing, each scattered by up to 2047.
  if (v.flags & RAGING) {
    const std::int32_t facing = c.rotation[1];
    for (const std::int32_t side : {-1024, 1024}) {
      const std::int32_t length = static_cast<std::int32_t>(w.random.next15() & 2047);
      const std::int32_t heading = static_cast<std::int32_t>(w.random.next15() & 4095);
      const std::int32_t rise = static_cast<std::int32_t>(w.random.next15() & 2047) - 1024;
      const Point off = along(w, along(w, target, length, heading, 0), 4096, facing + side, 0);
      // The upper limit is the target's own height, so a positive `rise` is cut off and a side
      // shot never aims lower than the main one.
      const std::int32_t height = std::clamp(maths::add(target[1], rise), target[1] - 12288, target[1]);
      effects::acid::spit(w, mouth, {off[0], height, off[2]});
    }
  }
  // From 3/4 to just under the whole of `spit_pause`: 13107 gives 9830 to 13103. The result must
  // fit the 16-bit timer.
  const std::int32_t factor = 3072 + static_cast<std::int32_t>(w.random.next15() & 1023);
  v.spit_timer = s16((std::int64_t{w.chars.hovrak.spit_pause} * factor) >> 12);
  // Blocks a second spit in this animation, and then further ones until the timer has run out in
  // flight.
  v.flags |= SPIT_PENDING;
  // Rage ends only here and in `sting`, after an attack made with the timer already at 0. On hard
  // it stays for good.
  if (!hard(w) && v.rage_timer == 0) v.flags &= static_cast<std::uint16_t>(~RAGING);
}

// ---- the sting ----------------------------------------------------------------------------

void sting(world::World& w, std::size_t slot) {
  Character& c = slot_of(w, slot);
  Fields& v = c.extras.as<Fields>();
  c.move_speed = 0;
  v.flags |= STING_COUNTED;
  const Point p1 = bone_point(w.chars.models, 5, {-30, -10, -5});
  const Point p2 = bone_point(w.chars.models, 5, {34, -2, 0});
  // `fighting` clears this during the approach keyframes, so the sound plays once for each sting
  // though this runs on several steps.
  if (v.sting_sounded == 0) {
    v.sting_sounded = 1;
    play_at(w, STING, c, 4096, 128);
  }
  combat::Attack& a = c.attack;
  a.kind = STING_ATTACK;
  if (c.anim.status & 1) {
    // The hit list is emptied only as the phase opens, so it lasts through the whole sting.
    // `update` sets the phase back to 0 once the status is no longer STINGING.
    if (a.phase == 0) {
      a.phase = 1;
      a.hit_ids.clear();
      a.hit_mask = 0;
      a.shots_fired = 0;
      a.progress = 0;
    }
  } else {
    a.phase = 0;
  }
  a.shots_left = 100;
  // The attack is the line between two points on bone 5, given as its origin, its yaw and its
  // angle from the vertical.
  const std::int32_t dx = maths::sub(p2[0], p1[0]), dz = maths::sub(p2[2], p1[2]);
  a.yaw = static_cast<std::uint16_t>(maths::atan2(dx, dz));
  a.from_vertical = static_cast<std::uint16_t>(maths::atan2(distance(dx, dz), maths::sub(p2[1], p1[1])));
  a.origin = p1;
  if (const auto table = queries::anim_table(w, "hovrak")) combat::check_attack(w, nullptr, true, slot, false, *table);
  Fields& after = slot_of(w, slot).extras.as<Fields>();
  if (!hard(w) && after.rage_timer == 0) after.flags &= static_cast<std::uint16_t>(~RAGING);
}

// ---- the fight -----------------------------------------------------------------------------

void fighting(world::World& w, std::size_t slot) {
  const Aim at = aim(w, slot);
  const auto& corve = w.corve;
  // Taken from the target place and not from the creature, so that it faces corve once it has
  // arrived there.
  const std::int32_t h = maths::atan2(maths::sub(corve.x, at.target[0]), maths::sub(corve.z, at.target[2]));
  Character& c = slot_of(w, slot);
  Fields& v = c.extras.as<Fields>();
  const std::int32_t k = c.anim.keyframe;
  const std::int32_t dt = w.clock.delta_time;
  switch (c.anim.status) {
    case STINGING:
      // Keyframes 1 to 17 still steer after corve, and 18 to 24 stand still and strike.
      if (k >= 1 && k <= 17) {
        fly_to(w, slot, at.target, h);
        slot_of(w, slot).extras.as<Fields>().sting_sounded = 0;
      } else if (k >= 18 && k <= 24) {
        sting(w, slot);
      }
      break;
    case SPITTING:
      if (k >= 1 && k <= 17) {
        // SPIT_PENDING is clear when the animation is chosen, and `spit` raises it, so the later
        // keyframes do not fire again.
        fly_to(w, slot, at.target, h);
      } else if (k >= 18 && (v.flags & SPIT_PENDING) == 0) {
        c.move_speed = 0;
        spit(w, slot);
      }
      break;
    case FLYING: {
      fly_to(w, slot, at.target, h);
      Character& self = slot_of(w, slot);
      Fields& f = self.extras.as<Fields>();
      // The rage and spit timers run only in this status, so time spent stinging, spitting or
      // recoiling does not count.
      f.rage_timer = std::max(0, f.rage_timer - dt);
      if (f.flags & SPIT_PENDING) {
        f.spit_timer = s16(std::max(0, f.spit_timer - dt));
        if (f.spit_timer == 0) f.flags &= static_cast<std::uint16_t>(~SPIT_PENDING);
      }
      const std::int32_t a = heading_to(self.position, corve.x, corve.z);
      const std::int32_t dist = distance_to(self.position, corve.x, corve.z);
      const bool ahead_heading = folded(a - self.heading) <= 1023;
      const bool scene = (corve.timer_on & 1) != 0;
      bool spit_test = true;
      if (at.close && std::abs(corve.y - self.position[1]) < 204 && dist < 6144) {
        // Two bits of the draw: in three steps of four at close range only a sting is considered,
        // and in the fourth the spit test below gets its turn. The sting then needs three more
        // bits at zero, one chance in eight.
        if ((w.random.next() & 0x60000) != 0) {
          spit_test = false;
          if (corve.health > 0 && ahead_heading && folded(a - self.rotation[1]) <= 340 && !scene &&
              (w.random.next() & 0xE0000) == 0) {
            // A wing beat may have left SOUNDED raised, and the sting's whoosh uses the same flag.
            self.anim.status = TO_STING;
            f.flags &= static_cast<std::uint16_t>(~SOUNDED);
          }
        }
      }
      // A spit needs a tighter facing than a sting, 169 against 340 of 4096, about 15 degrees
      // against 30. The draw comes last, so it is made only when the other tests hold.
      if (spit_test && dist < 26624 && (f.flags & SPIT_PENDING) == 0 && ahead_heading &&
          folded(a - self.rotation[1]) <= 169 && std::abs(self.position[1]) < 32768 && !scene &&
          (w.random.next() & 0x60000) == 0) {
        self.anim.status = TO_SPIT;
      }
      break;
    }
    default: break;
  }
  auto& trail = w.chars.hovrak.trail;
  // Source and destination overlap and the data moves to higher indices, so the copy must run from
  // the back.
  std::copy_backward(trail.begin(), trail.end() - 3, trail.end());
  trail[0] = corve.x;
  trail[1] = corve.y;
  trail[2] = corve.z;
}

// Goes from 0 at `t` = 0 to `base` at `t` = `span`, as the mean of a straight line and a sine
// curve. With a base of 256, halfway gives 128 and about 75, so about 101. `span` must not be 0.
std::int32_t ease(std::int32_t t, std::int32_t base, std::int32_t span, maths::Sines table) {
  const std::int32_t sine = maths::sin(table, 1024 + t * 1024 / span);
  return s32(((std::int64_t{t} * base / span) + ((std::int64_t{4096 - sine} * base) >> 12)) >> 1);
}

void recoil(world::World& w, Character& c, Fields& v) {
  auto& shared = w.chars.hovrak;
  const std::int32_t dt = w.clock.delta_time;
  const bool raging = (v.flags & RAGING) != 0;
  shared.flap_rate = SLOW_FLAP;
  if (c.health == 0) w.save.set_story_flag(KILLED_FLAG);
  const bool heavy = (v.flags & HEAVY) != 0;
  // `limit` is the sum of `a` and `b`: the bones bend out during `a` and come back during `b`.
  const std::int32_t limit = heavy ? 6553 : 4505, a = heavy ? 2457 : 1638, b = heavy ? 4096 : 2867;
  shared.recoil_timer = maths::add(shared.recoil_timer, dt);
  c.move_speed = std::max(0, c.move_speed - dt * (raging ? 5 : 3) / 2);
  // Both branches stop at 0, so the braking cannot turn a fall into a climb.
  if (c.fall_speed > 0) {
    c.fall_speed = std::max(0, c.fall_speed - ((raging ? 18432 : 7372) * dt >> 12));
  } else if (c.fall_speed < 0) {
    c.fall_speed = std::min(0, c.fall_speed + ((raging ? 12288 : 3276) * dt >> 12));
  }
  const std::int32_t t = shared.recoil_timer;
  for (std::size_t i = 0; i < BEND_BASE.size(); ++i) {
    const std::int32_t base = BEND_BASE[i];
    shared.bends[i] = s16(t < a ? ease(t, base, a, sines(w)) : base - ease(t - a, base, b, sines(w)));
  }
  // On the last step `t` may lie past the curve's end; the fill below replaces those bends with a
  // clean zero.
  if (t <= limit) return;
  shared.recoil_timer = 0;
  shared.bends.fill(0);
  if (heavy) {
    v.rage_timer = 98304 + static_cast<std::int32_t>(w.random.next15() & 32767);
    v.flags = static_cast<std::uint16_t>((v.flags | RAGING) & ~HEAVY);
  }
  c.control_state = c.health == 0 ? DEAD : FIGHTING;
  c.state_step = 0;
}

void entrance(world::World& w, std::size_t slot) {
  Character& c = slot_of(w, slot);
  Fields& v = c.extras.as<Fields>();
  // Set up at -144, this gains 1 a step, so the wing beats stay silent for the first 144 steps and
  // then swell up to 64.
  v.beat_loudness = static_cast<std::int16_t>(std::min(64, v.beat_loudness + 1));
  switch (c.state_step) {
    case 0:
      // If the entrance has been seen, the next step's `set_up` with `state_step` 4 puts it
      // straight into the fight. Otherwise it waits hidden, and `state_step` stays 0 until it is
      // set from outside this function.
      if (w.save.story_flag(ENTERED_FLAG)) {
        c.position = PERCH;
        c.control_state = START;
        c.state_step = 4;
      } else {
        c.position = HIDDEN;
        c.rotation[1] = 3072;
        c.anim.visible = static_cast<std::uint8_t>(c.anim.visible & ~1);
      }
      break;
    case 1:
    case 2: {
      c.anim.visible |= 1;
      const bool restart = c.state_step == 2;
      // The target is its own x and z, so `fly_to` finds no distance to cover and changes only
      // height and facing.
      fly_to(w, slot, {c.position[0], 8192, c.position[2]}, 3072);
      if (restart) {
        Character& self = slot_of(w, slot);
        self.control_state = START;
        self.state_step = 4;
      }
      break;
    }
    default: break;
  }
}

void dead(world::World& w, Character& c, Fields& v) {
  w.chars.hovrak.flap_rate = SLOW_FLAP;
  v.turn_speed = 0;
  c.move_speed = 0;
  // The status test keeps the fall from being started and sounded again on each later step.
  if (w.save.story_flag(FALL_FLAG) && c.anim.status != FALLING && c.anim.status != FALLING + 1) {
    c.anim.status = FALLING;
    play_at(w, FALL, c, 14336, 128);
  }
}

void set_up(world::World& w, Character& c) {
  // Must come first, since the line below and the rest of the step read the extras as this type.
  // It also drops all values of an earlier life.
  c.extras.value.emplace<Fields>();
  Fields& v = c.extras.as<Fields>();
  c.anim.alpha = 0;
  c.health = hard(w) ? 24576000 : 16384000;
  c.move_speed = c.fall_speed = 0;
  c.shape.kind = 4;
  // `state_step` is the caller's choice of start: 3 for the entrance, 4 for the fight. With
  // another value `control_state` stays START, and set-up runs again on the next step.
  if (c.state_step == 3) {
    c.control_state = ENTRANCE;
    c.anim.status = FLYING;
    // Time is the keyframe shifted by 12, and both must agree. 191 is also where the first wing
    // beat window opens.
    c.anim.time = 191 << 12;
    c.anim.keyframe = 191;
    v.beat_loudness = -144;
  } else if (c.state_step == 4) {
    c.control_state = FIGHTING;
    c.position = PERCH;
    c.anim.status = FLYING;
    c.anim.time = 191 << 12;
    c.anim.keyframe = 191;
    c.rotation[1] = 3072;
  }
  c.state_step = 0;
  c.damage = 0;
  c.push = {0, 0, 0};
  // Read after the branches above, because the fight start has just written the rotation.
  c.heading = v.last_heading = c.rotation[1];
  c.flags |= 0x104;
  if (hard(w)) v.flags = RAGING;
  auto& shared = w.chars.hovrak;
  shared.spit_pause = static_cast<std::int16_t>(hard(w) ? 9830 : w.save.difficulty == -1 ? 16384 : 13107);
  shared.recoil_timer = 0;
  shared.push = {0, 0, 0};
  shared.bends.fill(0);
}

// ---- movement, sounds, pose and shape --------------------------------------------------------

physics::Collided collide(world::World& w, std::size_t slot, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
  // Moves nothing itself; it returns the displacement that is allowed. The bodies are gathered
  // anew on each call, so the second call in `move` sees the place the first one led to.
  const auto placed = w.map.chunks.placed();
  const std::vector<physics::Body> list = physics::bodies(w);
  const physics::Space space{sines(w), placed, &w.map.chunks, list};
  physics::Collided out;
  physics::Physics::collide_character(out, w.map.physics, space, slot, dx, dy, dz);
  return out;
}

void move(world::World& w, std::size_t slot) {
  const std::int32_t dt = w.clock.delta_time;
  std::int32_t dx = 0, dz = 0, dy = 0;
  {
    const Character& c = slot_of(w, slot);
    const std::int32_t d = s32((std::int64_t{c.move_speed} * dt) >> 12);
    const std::int32_t s = maths::sin(sines(w), c.heading), k = maths::cos(sines(w), c.heading);
    if (d >= -32767 && d <= 32767) {
      dx = (s * d) >> 12;
      dz = (k * d) >> 12;
    } else {
      // Long steps drop two bits from each factor to keep the product within 32 bits, and the
      // shift by 4 restores them: 4096 and 40000 give 1024 * 10000 >> 12 = 2500, then 40000.
      dx = maths::shl(((s >> 2) * (d >> 2)) >> 12, 4);
      dz = maths::shl(((k >> 2) * (d >> 2)) >> 12, 4);
    }
    dy = s32((std::int64_t{c.fall_speed} * dt) >> 12);
  }
  const physics::Collided first = collide(w, slot, dx, dy, dz);
  {
    Character& c = slot_of(w, slot);
    c.position[0] = maths::add(c.position[0], first.dx);
    c.position[2] = maths::add(c.position[2], first.dz);
  }
  // Measured at the new place. The push goes through `collide` too, so the structure cannot shove
  // the creature into a wall.
  keep_clear(w, slot, slot_of(w, slot).position);
  const auto& push = w.chars.hovrak.push;
  const physics::Collided second = collide(w, slot, push[0], 0, push[2]);
  Character& c = slot_of(w, slot);
  c.position[0] = maths::add(c.position[0], second.dx);
  c.position[2] = maths::add(c.position[2], second.dz);
  const Point lowered{c.position[0], maths::add(c.position[1], first.dy), c.position[2]};
  // The height is tried last and dropped when the lowered place would be too near the structure.
  // This call also overwrites the push, which has been used by then.
  if (!keep_clear(w, slot, lowered)) slot_of(w, slot).position[1] = lowered[1];
}

void fit_shape(world::World& w, std::size_t slot);

void sounds_and_pose(world::World& w, std::size_t slot) {
  const auto table = queries::anim_table(w, "hovrak");
  if (!table || *table >= w.chars.map_anims.size()) return;
  auto& rows = w.chars.map_anims[*table];
  Character& c = slot_of(w, slot);
  Fields& v = c.extras.as<Fields>();
  const std::int32_t k = c.anim.keyframe;
  if (c.anim.status == FLYING) {
    if (rows.size() > FLYING) {
      rows[FLYING].variable = 0;
      // The pace set by `fly_to`, `recoil` or `dead` goes into the map's animation row, which
      // `play` reads below.
      rows[FLYING].duration = w.chars.hovrak.flap_rate;
    }
    // Two beats in each cycle, three keyframes wide so that a long step does not miss them.
    // SOUNDED limits each window to one sound and is cleared between them.
    const bool beat = (k >= 191 && k <= 193) || (k >= 207 && k <= 209);
    if (!beat) {
      v.flags &= static_cast<std::uint16_t>(~SOUNDED);
    } else if ((v.flags & SOUNDED) == 0 && v.beat_loudness > 0) {
      v.flags |= SOUNDED;
      play_at(w, WING_BEAT, c, 16384, v.beat_loudness / 2);
    }
  } else if (c.anim.status == STINGING) {
    if (k < 1 || k > 3) {
      v.flags &= static_cast<std::uint16_t>(~SOUNDED);
    } else if ((v.flags & SOUNDED) == 0) {
      v.flags |= SOUNDED;
      play_at(w, WHOOSH, c, 16384, 32);
    }
  }
  if (rows.size() > STINGING) {
    rows[STINGING].variable = 0;
    rows[STINGING].duration = hard(w) ? 155648 : w.save.difficulty == -1 ? 106496 : 131072;
  }
  models::KindModel* model = models::model_of(w.chars.models, KIND);
  if (!model) return;
  auto& bones = model->bones;
  if (bones.list.empty()) bones.list.emplace_back();
  maths::rotation(bones.list[0].rotation, sines(w), {c.rotation[0], c.rotation[1], c.rotation[2]},
                  static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
  // Bones use units 16 times coarser than positions.
  for (std::size_t i = 0; i < 3; ++i) bones.list[0].translation[i] = c.position[i] >> 4;
  bones.list[0].fresh = 0;
  if (model->anim && c.anim.status < rows.size()) {
    anim::playback::PoseSource source;
    source.anim = model->anim;
    anim::playback::play(c.anim, rows[c.anim.status], source, bones, w.clock.delta_time, nullptr, nullptr);
  }
  // The highest bone turned below is 30. The bends go on top of the pose just played, so they must
  // follow `play`.
  bones.grow(31);
  const auto& bends = w.chars.hovrak.bends;
  for (std::size_t i = 0; i < 3; ++i) bones.turn(sines(w), 6 + i, bends[i], 0, 0);
  for (std::size_t i = 0; i < BENT_BONES.size(); ++i) {
    const std::size_t n = 3 + i;
    const std::int16_t bend = bends[n];
    if (n & 1) {
      bones.turn(sines(w), BENT_BONES[i], 0, bend, 0);
    } else {
      bones.turn(sines(w), BENT_BONES[i], 0, 0, bend);
    }
  }
  // Reads the bones' world points, so it needs the finished pose.
  fit_shape(w, slot);
}

void fit_shape(world::World& w, std::size_t slot) {
  if (!models::model_of(w.chars.models, KIND)) return;
  const Point p1 = bone_point(w.chars.models, 1, {0, 0, 0});
  const Point p6 = bone_point(w.chars.models, 6, {138, -53, 0});
  const Point p5 = bone_point(w.chars.models, 5, {-28, 0, 0});
  Character& c = slot_of(w, slot);
  const auto& corve = w.corve;
  // True when corve is high up compared with bone 1. The shape then spans bones 6 to 1, otherwise
  // 1 to 5 with a wider radius, so it covers the part nearer to corve's height.
  const bool low = maths::sub(corve.y, 5529) < p1[1];
  const Point& u = low ? p6 : p1;
  const Point& l = low ? p1 : p5;
  const std::int32_t r = low ? 1638 : 2048;
  auto& v = c.shape.values;
  v[0] = s16(maths::sub(u[1], c.position[1]));
  v[2] = s16(maths::sub(l[1], c.position[1]));
  v[4] = v[5] = s16(r);
  v[6] = v[8] = s16(maths::sub((maths::add(u[0], l[0]) >> 1), c.position[0]));
  v[7] = v[9] = s16(maths::sub((maths::add(u[2], l[2]) >> 1), c.position[2]));
  const std::int32_t hi = maths::add(p6[1], p1[1]) >> 1, lo = maths::add(p1[1], p5[1]) >> 1;
  // This height follows corve but stays between the midpoints of the upper and lower bone pairs.
  v[3] = s16(maths::sub(std::max(hi, std::min(lo, maths::sub(corve.y, 5734))), c.position[1]));
  // Also the offset at which `keep_clear` and the rays in `fly_to` probe, so a change here shifts
  // the steering as well.
  v[1] = s16(corve.health < 1 ? -8192 : -5980);
  if (c.anim.status != STINGING) return;
  const std::int32_t t = c.anim.time, k = t >> 12;
  std::int32_t f = 4096;
  if (k >= 12 && k <= 15) {
    // Narrows the first radius over four keyframes, from the whole to about 0.3. At keyframe 14, f
    // is 4096 - 1433 = 2663, and a radius of 2048 becomes 1331.
    f = 4096 - ((((t - 49152) >> 2) * 2867) >> 12);
  } else if (k >= 16 && k <= 26) {
    f = 1228;
  } else if (k >= 27 && k <= 30) {
    const std::int32_t rest = (126976 - t) >> 2;
    f = std::max(0, 1228 - (rest * 1229 + 4095) / 4096);
  }
  v[4] = s16((r * f) >> 12);
}

}  // namespace

// ---- the members --------------------------------------------------------------------------

Point bone_point(std::vector<models::KindModel>& list, std::size_t bone, const Point& offset) {
  models::KindModel* model = models::model_of(list, KIND);
  if (!model) return {};
  return models::bone_world_point(*model, bone, offset);
}

bool keep_clear(world::World& w, std::size_t slot, const Point& place) {
  auto& push = w.chars.hovrak.push;
  // Cleared before any return, so a caller such as `aim` may add the x and z parts without looking
  // at the result.
  push = {0, 0, 0};
  if (!in_list(w, slot)) return false;
  const Character& c = slot_of(w, slot);
  const std::int32_t h = maths::add(place[1], c.shape.values[1]);
  if (h < -20480) return false;
  // The wider boxes lie lower. A place at height 8192 with the usual offset of -5980 probes at
  // 2212 and so meets BAND_B.
  const Band& band = h > 6143 ? BAND_A : h >= -5324 ? BAND_B : BAND_C;
  push[1] = s16(band.top - h);
  const std::int32_t x = place[0], z = place[2];
  const bool x_in = x >= band.x0 && x <= band.x1, z_in = z >= band.z0 && z <= band.z1;
  // `l` is the heading from the box outwards to the place and `g` the gap. Inside the box both
  // stay 0, so the push goes along +z by the full margin.
  std::int32_t l = 0, g = 0;
  if (x_in && z_in) {
    l = g = 0;
  } else if (z_in) {
    l = x < band.x0 ? 3072 : 1024;
    g = x < band.x0 ? band.x0 - x : x - band.x1;
  } else if (x_in) {
    l = z < band.z0 ? 2048 : 0;
    g = z < band.z0 ? band.z0 - z : z - band.z1;
  } else {
    const std::int32_t cx = x < band.x0 ? band.x0 : band.x1, cz = z < band.z0 ? band.z0 : band.z1;
    l = maths::atan2(x - cx, z - cz);
    g = distance(x - cx, z - cz);
  }
  const std::int32_t t = folded(l - c.rotation[1]);
  // The margin depends on the facing: 8192 with its back to the box, 12288 side on, where both
  // formulas meet, and 4096 when facing it. Side on with a gap of 5000, the push is 7288.
  const std::int32_t keep = t <= 1024 ? 4 * t + 8192 : 8 * (2048 - t) + 4096;
  if (keep <= g) return false;
  push[0] = s16((std::int64_t{keep - g} * maths::sin(sines(w), l)) >> 12);
  push[2] = s16((std::int64_t{keep - g} * maths::cos(sines(w), l)) >> 12);
  // True means the place is too near, not that it is clear.
  return true;
}

Aim aim(world::World& w, std::size_t slot) {
  const auto& p = w.corve;
  const Character& c = slot_of(w, slot);
  const bool sting = c.anim.status == STINGING;
  const std::int32_t beyond = sting ? 2457 : 4915;
  const bool z_band = p.z >= 393217 && p.z <= 421887;
  // Here corve is within BAND_B's footprint, near its low-x edge. The false `close` keeps
  // `fighting` from choosing a sting.
  if (z_band && p.x > -495616 && p.x < -491520) return {{p.x - 10240, p.y + 3276, p.z}, false};
  if (z_band && p.x > -491520 && p.x < -471040) {
    // The point subtracted is the centre of BAND_C, so the creature waits on corve's outer side,
    // above him.
    const std::int32_t a = maths::atan2(p.x + 481280, p.z - 409600);
    return {along(w, {p.x, 0, p.z}, beyond, a, -4096), true};
  }
  // Elsewhere it keeps to the side of corve it is already on, and the place is then shifted out of
  // the structure's margin.
  const std::int32_t away = maths::atan2(maths::sub(c.position[0], p.x), maths::sub(c.position[2], p.z));
  Point t = along(w, {p.x, 0, p.z}, beyond, away, 8192);
  keep_clear(w, slot, t);
  t[0] = maths::add(t[0], w.chars.hovrak.push[0]);
  t[2] = maths::add(t[2], w.chars.hovrak.push[2]);
  return {t, true};
}

void fly_to(world::World& w, std::size_t slot, const Point& target, std::int32_t wanted) {
  if (!in_list(w, slot)) return;
  const std::int32_t dt = w.clock.delta_time;
  Character& c = slot_of(w, slot);
  Fields& v = c.extras.as<Fields>();
  const bool calm = (v.flags & RAGING) == 0;
  const std::int32_t d = distance_to(c.position, target[0], target[2]);
  const std::int32_t a = heading_to(c.position, target[0], target[2]);
  // Far away it faces where it flies; within 26624 it takes the facing the caller wants.
  const std::int32_t want = d > 26624 ? a : wanted;
  // Turning.
  {
    const std::int32_t diff = steering::signed_angle(want - c.rotation[1]);
    const std::int32_t s = (v.turn_speed * dt) >> 12;
    const std::int32_t q = calm ? s >> 1 : (s * 3) >> 4;
    const std::int32_t tolerance = q >= -1 ? q + 1 : -q - 1;
    const std::int32_t top = calm ? 1024 : 1536;
    // The tolerance grows with the turning speed. Once the rest is that small it snaps to the
    // goal, and the turning speed dies away about twice as fast as it built up.
    if (std::abs(diff) > tolerance) {
      const std::int32_t goal = diff > 0 ? top : -top;
      v.turn_speed = s16(toward(v.turn_speed, goal, (top * dt) >> 12));
      c.rotation[1] = s16(c.rotation[1] + ((v.turn_speed * dt) >> 12));
    } else {
      c.rotation[1] = s16(want);
      v.turn_speed = s16(toward(v.turn_speed, 0, ((top * dt) >> 11) & ~1));
    }
  }
  // Steering.
  if (d >= 16384 && v.hold_timer != 0) {
    v.hold_timer = maths::add(v.hold_timer, dt);
    if (v.hold_timer > 3276 && (w.random.next() & 0x1E0000) == 0) v.hold_timer = 0;
  } else {
    const std::int32_t reach = std::min(d, 14336);
    const Point probe = along(w, c.position, reach, a, c.position[1]);
    // The way straight ahead is tried first, up to 14336; if it is clear, a detour is given up at
    // once.
    if (!keep_clear(w, slot, probe)) {
      v.steer = static_cast<std::uint16_t>(a);
      v.detour_timer = 0;
    } else if (v.detour_timer > 0) {
      v.steer = static_cast<std::uint16_t>(v.detour);
      v.detour_timer = s16(std::max(0, v.detour_timer - dt));
    } else {
      // Picks the side that is tried first, so the detours do not all go the same way round.
      const std::int32_t b = static_cast<std::int32_t>((w.random.next() >> 24) & 1);
      std::int32_t found = a;
      with_space(w, slot, 0, [&](QuerySpace& q) {
        const physics::Body& me = q.bodies[q.asker];
        const auto others = physics::collide::collidable(q.bodies, q.asker, false);
        for (std::int32_t k = b; k < b + 8; ++k) {
          const auto m = static_cast<std::int32_t>((w.random.next() >> 17) & 63);
          const std::int32_t heading =
              (k & 1) ? a + (256 << ((k + 1) >> 1)) + m : a - (256 << ((k + 2) >> 1)) - m;
          physics::RayHit hit;
          physics::Physics::cast(hit, q.physics, q.space(), true, 0,
                                 {me.x, maths::add(me.y, c.shape.values[1]), me.z},
                                 {s32((std::int64_t{reach} * maths::sin(q.sines, heading)) >> 12), 0,
                                  s32((std::int64_t{reach} * maths::cos(q.sines, heading)) >> 12)},
                                 others);
          if (!hit.hit) {
            found = steering::signed_angle(heading);
            break;
          }
        }
        return 0;
      });
      Character& self = slot_of(w, slot);
      Fields& f = self.extras.as<Fields>();
      f.steer = static_cast<std::uint16_t>(found);
      f.detour = s16(found);
      // The detour is kept for 1638 to 4094 of time, so the heading does not flicker from step to
      // step.
      f.detour_timer = s16((w.random.next15() % 2457) + 1638);
    }
  }
  Character& self = slot_of(w, slot);
  Fields& f = self.extras.as<Fields>();
  // Speed.
  const std::int32_t accel = ((calm ? 6144 : 10240) * dt) >> 12;
  const std::int32_t ax = (maths::sin(sines(w), f.steer) * accel) >> 12;
  const std::int32_t az = (maths::cos(sines(w), f.steer) * accel) >> 12;
  const std::int64_t px = std::int64_t{self.move_speed} * maths::sin(sines(w), self.heading);
  const std::int64_t pz = std::int64_t{self.move_speed} * maths::cos(sines(w), self.heading);
  const int slow = calm ? 14 : 15;
  const std::int32_t vx0 = s32(px >> 12), vz0 = s32(pz >> 12);
  // A part of the velocity that does not agree with the new acceleration is first cut to a
  // quarter, or an eighth when raging, so it turns round quickly. With 800 against -20 it becomes
  // 200 - 20 = 180.
  const std::int32_t vx = maths::add(std::int64_t{vx0} * ax < 1 ? s32(px >> slow) : vx0, ax);
  const std::int32_t vz = maths::add(std::int64_t{vz0} * az < 1 ? s32(pz >> slow) : vz0, az);
  self.heading = s16(maths::atan2(vx, vz));
  std::int32_t speed = distance(s16(vx), s16(vz));
  const std::int32_t least = calm ? 8192 : 14336;
  if (speed <= least) speed = least;
  if (d < 16384) {
    if (d < 204) {
      speed = 0;
      self.heading = self.rotation[1];
      // Written straight into the position, without `collide`; with the speed at 0, `move` then
      // adds nothing across.
      self.position[0] = target[0];
      self.position[2] = target[2];
    } else {
      // Slows on approach, but not below half: at a distance of 8192 a speed of 8192 becomes 6144.
      speed = s32((std::int64_t{speed} + std::int64_t{speed} * d / 16384) >> 1);
      const std::int32_t off = folded(a - self.heading);
      // Flying more than 512 off course close to the target costs speed too: 1024 off leaves
      // 2560/4096, so 6144 becomes 3840.
      if (off > 512) speed = s32((std::int64_t{speed} * (2 * off + 512)) >> 12);
    }
  }
  self.move_speed = speed;
  // Height.
  const std::int32_t dy = maths::sub(target[1], self.position[1]);
  if (std::abs(dy) <= 81) {
    self.fall_speed = 0;
    self.position[1] = target[1];
  } else {
    if (dy < 0) {
      // Negative is upwards. It climbs more slowly than it sinks, calm or raging.
      self.fall_speed = std::max(calm ? -4096 : -20480, self.fall_speed - (((calm ? 3276 : 12288) * dt) >> 12));
    } else {
      self.fall_speed = std::min(calm ? 12288 : 36864, self.fall_speed + (((calm ? 7372 : 18432) * dt) >> 12));
    }
    if (std::abs(dy) < 4096) {
      const std::int32_t fs = self.fall_speed;
      self.fall_speed = s32((fs + std::int64_t{fs} * std::abs(dy) / 4096) / 2);
    }
  }
  // The wings' pace.
  const std::int32_t hx = self.move_speed >> 6, hy = self.fall_speed >> 6;
  const auto q = static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(hx * hx + hy * hy)));
  // Flying faster beats the wings faster: `q` = 512 adds 3808 to the base. Turning sets a higher
  // floor, 110592 at a turning speed of 1024, and the last line limits how fast the pace may
  // change.
  const std::int32_t rate = (((61440 - q) * q) >> 12) / 2 + 53248;
  const std::int32_t least_rate = f.turn_speed != 0 ? 86016 + 24 * std::abs(f.turn_speed) : SLOW_FLAP;
  auto& flap = w.chars.hovrak.flap_rate;
  flap = toward(flap, std::max(least_rate, rate), 6 * dt);
}

void update(world::World& w, StepIo&, std::size_t slot) {
  if (!in_list(w, slot)) return;
  if (slot_of(w, slot).control_state == START) set_up(w, slot_of(w, slot));
  // With no time passing, only the set-up and the pose run. Damage comes before the switch, so a
  // recoil it causes starts in this same step.
  if (w.clock.delta_time != 0) {
    {
      Character& c = slot_of(w, slot);
      take_damage(w, c, c.extras.as<Fields>());
      if (c.anim.status != STINGING) {
        c.attack.phase = 0;
        c.extras.as<Fields>().flags &= static_cast<std::uint16_t>(~STING_COUNTED);
      }
    }
    Character& c = slot_of(w, slot);
    switch (c.control_state) {
      case FIGHTING: fighting(w, slot); break;
      case RECOIL: recoil(w, c, c.extras.as<Fields>()); break;
      case ENTRANCE: entrance(w, slot); break;
      case DEAD: dead(w, c, c.extras.as<Fields>()); break;
      default: break;
    }
    move(w, slot);
  }
  // Comes after `move`, so that the root bone and the shape are taken from the new position.
  sounds_and_pose(w, slot);
}

}  // namespace game::chars::hovrak
