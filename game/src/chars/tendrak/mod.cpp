/*
 * Runs the Tendrak: update hands the slot to the larva code or to the fight, and the fight carries
 * it through a state machine of digging, rising, walking and dying. After set-up each unpaused
 * frame takes damage, runs the state, moves, animates and then fits shapes, dirt and hidden parts
 * to the new pose. The states share dig_timer, which each one sets for itself, and state_step,
 * where 0 means the state has just been entered. The UNDERGROUND flag keeps the body from being
 * moved, and negative health keeps it from being hurt. The rest picks where it surfaces, by the
 * player's expected position and a grid of allowed cells.
 */
#include "game/src/chars/tendrak/mod.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "game/src/chars/enemy.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/tendrak/dirt.hpp"
#include "game/src/chars/tendrak/larva.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::tendrak {

namespace {

using Fields = extras::Tendrak;

constexpr std::int32_t BELOW = 40960;  // its height under the ground
constexpr std::uint16_t BEATEN = 0x2;  // the slot's flags: the player takes no hits

std::int16_t s16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::int32_t s32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// What a state function needs for one frame. c() and v() look the slot up again at each call, so
// no reference has to outlive a call that works on the whole world.
struct Step {
  world::World& world;
  std::size_t slot;
  std::int32_t dt;

  Character& c() const { return world.chars.slots[slot]; }
  Fields& v() const { return c().extras.as<Fields>(); }
  maths::Sines sines() const { return world.data->tables.sine; }
  void play(std::uint32_t n) const { sound::requests::sfx::play_at_with_pitch(world, n, c().position, 255, 0); }
  void stop(std::uint32_t n) const { sound::requests::stop(world, n); }
  std::int32_t keyframe() const { return c().anim.time >> 12; }
  void status(std::uint8_t s) const { c().anim.status = s; }
  bool status_is(std::uint8_t s) const { return c().anim.status == s; }
  void go(std::uint8_t state, std::uint8_t step = 0) const {
    c().control_state = state;
    c().state_step = step;
  }
  void next(std::uint8_t step) const { c().state_step = step; }
  void hide_health() const {
    // The test lets this run twice without harm: a second call would otherwise store -1 as the
    // health that state_rise gives back. While health is negative take_hit ignores damage.
    if (c().health >= 0) {
      v().kept_health = c().health;
      c().health = -1;
    }
  }
  void bury() const {
    c().position[1] = BELOW;
    v().flags |= UNDERGROUND;
  }
  void dig() const {
    dirt::start_dirt(world, slot, 1);
    play(DIGGING);
    status(4);
    c().move_speed = 3636;
  }
};

// Whether a point lies in the fight's walking rectangle.
bool walkable(std::int32_t x, std::int32_t z) {
  // The bounds are inclusive and in units of 16, while the arguments are world units.
  const std::int32_t gx = x >> 4, gz = z >> 4;
  return gx >= 0x7581 && gx <= 0x7B7F && gz >= 0x8C01 && gz <= 0x8F32;
}

// The point one unit ahead lies outside the walking rectangle.
bool leaving(const Step& s) {
  const auto& p = s.c().position;
  const std::int32_t f = s.c().rotation[1];
  return !walkable(maths::add(p[0], maths::sin(s.sines(), f)), maths::add(p[2], maths::cos(s.sines(), f)));
}

bool way_blocked(const Step& s) {
  if (leaving(s)) return true;
  return with_space(s.world, s.slot, false, [&](QuerySpace& q) {
    const auto& p = s.c().position;
    const std::int32_t f = s.c().rotation[1];
    physics::RayHit hit;
    std::vector<std::size_t> all(q.bodies.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    // The ray runs level along the facing at a fixed height of 1228 above zero (y grows downward),
    // whatever the body's own height. A hit nearer than 8192, two units, counts as blocked.
    physics::Physics::cast(hit, q.physics, q.space(), true, 76, {p[0], -1228, p[2]},
                           {maths::sin(q.sines, f), 0, maths::cos(q.sines, f)}, all);
    return hit.hit && hit.distance < 8192;
  });
}

void turn_to_player(const Step& s) {
  Character& c = s.c();
  const std::int32_t a = maths::atan2(maths::sub(s.world.corve.x, c.position[0]), maths::sub(s.world.corve.z, c.position[2]));
  // The difference is wrapped to 0 to 4095, a full turn being 4096, so the shorter way round can
  // be read from which half it falls in.
  const std::int32_t d = (a - c.rotation[1]) & 4095;
  // Within 56 either way the facing is left alone, which keeps it from swinging back and forth
  // across the aim.
  if (std::min(d, 4096 - d) <= 56) return;
  // The turn is fast up to keyframe 14 and then about a third of that: a dt of 136 gives 17, later
  // 5.
  const std::int32_t step = (s.dt * (s.keyframe() < 15 ? 512 : 170)) >> 12;
  c.rotation[1] = s16(c.rotation[1] + (d - 1 < 2048 ? step : -step));
}

// Waits 8192 of clock time under the ground, then has choose_rising_place set both the new
// position and the RISE state.
void state_under(const Step& s) {
  if (s.c().state_step == 0) {
    s.v().flags |= UNDERGROUND;
    s.v().dig_timer = 8192;
    s.status(16);
    s.c().position[1] = BELOW;
    s.next(1);
  } else {
    s.bury();
    if (s.v().dig_timer < 0) choose_rising_place(s.world, s.slot);
  }
  s.v().dig_timer = maths::sub(s.v().dig_timer, s.dt);
}

// The timer counts up here, unlike in the other states. Once it reaches 4096 the health is put
// away, so the body can still be hurt during the first part of the dig. Status 36 ends the dig and
// hands over to UNDER.
void state_dig_down(const Step& s) {
  const std::uint8_t step = s.c().state_step;
  if (step == 0) {
    dirt::start_dirt(s.world, s.slot, 1);
    s.v().dig_timer = 0;
    s.play(DIGGING);
    s.status(4);
    s.c().move_speed = 3636;
    s.next(1);
  } else if (step == 1 && s.v().dig_timer >= 4096) {
    s.hide_health();
    s.next(2);
  }
  if (s.status_is(36)) {
    s.go(UNDER);
    s.stop(DIGGING);
  }
  s.v().dig_timer = maths::add(s.v().dig_timer, s.dt);
}

// Dirt comes first, and the body follows when the 2867 on the timer has run out. Only then is the
// kept health given back, so nothing can hurt it before it is above ground.
void state_rise(const Step& s) {
  world::World& w = s.world;
  const std::uint8_t step = s.c().state_step;
  if (step == 0) {
    dirt::start_dirt(w, s.slot, 0);
    s.v().dig_timer = 2867;
    s.next(1);
  } else if (step == 1) {
    if (s.v().dig_timer < 0) {
      s.c().health = s.v().kept_health;
      surface(w, s.slot);
      s.c().move_speed = 7372;
      s.status(2);
      s.play(BREAKING);
      s.next(2);
    }
  } else {
    // Step 3 exists so that the acid is spat once. The aim is 4096 above the player's y, since y
    // grows downward.
    if (step == 2 && s.keyframe() > 5) {
      s.play(SPIT);
      effects::acid::spit(w, bone_position(w, s.slot, 14), {w.corve.x, maths::sub(w.corve.y, 4096), w.corve.z});
      s.next(3);
    }
    if (step == 2 || step == 3) turn_to_player(s);
  }
  if (s.status_is(36)) s.go(WALK);
  s.v().dig_timer = maths::sub(s.v().dig_timer, s.dt);
}

// Plays the defeat through: an optional status 34 first, the cry, a wait of 20480, then a walk
// straight ahead until the way is blocked, and a last dig. The story flag is set only when that
// dig has ended, just before the body goes to HIDDEN.
void state_dying(const Step& s) {
  const std::uint8_t step = s.c().state_step;
  switch (step) {
    case 0:
      s.stop(DIGGING);
      if (s.v().stand_first) {
        s.play(DYING_CRY);
        s.status(32);
        s.next(2);
      } else {
        s.status(34);
        s.next(1);
      }
      break;
    case 1:
      if (s.status_is(36)) {
        s.play(DYING_CRY);
        s.status(32);
        s.next(2);
      }
      break;
    case 2:
      if (s.status_is(44)) {
        s.v().dig_timer = 20480;
        s.next(3);
      }
      break;
    case 3:
      if (s.v().dig_timer < 0) {
        s.status(22);
        s.next(4);
      }
      break;
    case 4:
      if (s.status_is(36)) {
        s.c().move_speed = 4915;
        s.status(16);
        s.next(5);
      }
      break;
    case 5:
      if (way_blocked(s)) {
        s.dig();
        s.next(6);
      }
      break;
    case 6:
      if (s.status_is(36)) {
        s.stop(DIGGING);
        s.world.save.set_story_flag(326);
        s.go(HIDDEN);
      }
      break;
    default: break;
  }
  // Speed left from the fight drains toward zero from either sign without crossing it. The test
  // uses the step read at the top, so the 4915 set in step 4 also loses one dt before the walk
  // goes on undrained.
  if (step <= 4) {
    std::int32_t& m = s.c().move_speed;
    m = m > 0 ? std::max(m - s.dt, 0) : std::min(m + s.dt, 0);
  }
  s.v().dig_timer = maths::sub(s.v().dig_timer, s.dt);
}

// Walks straight on without turning and digs down as soon as the point ahead leaves the rectangle.
// The walking sound is not stopped here; fight does that once the state is no longer WALK.
void state_walk(const Step& s) {
  if (s.c().state_step == 0) {
    s.c().move_speed = 4915;
    s.status(16);
    s.play(WALKING);
    s.next(1);
  } else if (leaving(s)) {
    s.go(DIG_DOWN);
  }
}

// Burying is repeated on each frame, while health and speed are handled on entry only. An entry at
// step 1 skips that part.
void state_hidden(const Step& s) {
  if (s.c().state_step == 0) {
    s.hide_health();
    s.c().move_speed = 0;
    s.next(1);
  }
  s.bury();
}

// A staged appearance at a fixed place and facing: it breaks out, walks for 4096 of clock time and
// digs down again. Health is not given back as in state_rise, so a negative health stays negative
// and hits do nothing.
void state_first_rise(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  std::uint8_t step = c.state_step;
  if (step == 0) {
    c.rotation[1] = c.heading = 0;
    c.position[0] = FIRST_X;
    c.position[2] = FIRST_Z;
    dirt::start_dirt(w, s.slot, 0);
    s.v().dig_timer = 2867;
    s.next(1);
  } else {
    if (step == 1 && s.v().dig_timer < 0) {
      surface(w, s.slot);
      s.c().move_speed = 7372;
      s.status(2);
      s.play(BREAKING);
      s.next(2);
      step = 2;  // the end of the rise is tested in the same frame
    }
    if (step == 2 && s.status_is(36)) {
      s.v().dig_timer = 4096;
      s.c().move_speed = 4915;
      s.status(16);
      s.play(WALKING);
      s.next(3);
    } else if (step == 3 && s.v().dig_timer < 0) {
      s.c().move_speed = 3636;
      s.stop(WALKING);
      s.play(DIGGING);
      s.status(4);
      dirt::start_dirt(w, s.slot, 1);
      s.next(4);
    } else if (step == 4 && s.status_is(36)) {
      s.go(HIDDEN);
      s.stop(DIGGING);
    }
  }
  s.v().dig_timer = maths::sub(s.v().dig_timer, s.dt);
}

// The second staged appearance, with one step change per frame at most because the step is read
// once. Its spawn point is struck on entry, before the body shows.
void state_second_rise(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  const std::uint8_t step = c.state_step;
  if (step == 0) {
    c.position[0] = SECOND_X;
    c.position[2] = SECOND_Z;
    c.rotation[1] = c.heading = 1024;
    dirt::start_dirt(w, s.slot, 0);
    s.v().dig_timer = 2867;
    strike_spawn(w, c.spawn_point);
    s.next(1);
  } else if (step == 1 && s.v().dig_timer < 0) {
    surface(w, s.slot);
    s.status(46);
    s.c().move_speed = 5529;
    s.play(BREAKING);
    s.next(2);
  } else if (step == 2 && s.status_is(36)) {
    s.c().move_speed = 3636;
    s.status(4);
    s.play(DIGGING);
    s.next(3);
  } else if (step == 3 && s.status_is(36)) {
    // Entering at step 1 passes over the entry work of state_hidden, and also keeps fight from
    // running the state a second time in this frame.
    s.go(HIDDEN, 1);
    s.stop(DIGGING);
  }
  s.v().dig_timer = maths::sub(s.v().dig_timer, s.dt);
}

// ---- the frame's parts -----------------------------------------------------------

void set_up(world::World& w, StepIo& io, std::size_t slot) {
  Character& c = w.chars.slots[slot];
  if (c.control_state == START) {
    files::queue::request_let_go<engine::assets::Picture>(w.files, io.loads, "pictures3d/dirt_rubble");
    // The step keeps the spawn entry's start value: the wait's end reads it.
    c.control_state = WAIT_CHUNKS;
    return;
  }
  // Set-up is tried again each frame until the chunks are in; until then nothing below is touched.
  if (!map::chunks::chunks_loaded(w, io.loads)) return;
  Character& s = w.chars.slots[slot];
  s.shape.values[4] = 1228;
  s.shape.values[8] = s.shape.values[9] = 0;
  s.anim.alpha = 0;
  s.move_speed = 0;
  s.heading = s.rotation[1];
  s.shape.kind = 4;
  // A fresh set of fields replaces whatever the slot held, so those not assigned below start at
  // their defaults.
  Fields& v = s.extras.value.emplace<Fields>();
  v.flags = UNDERGROUND;
  v.legs_below = 0xFFFF;
  // The first state_rise takes its health from here, since the slot's own is set to -1 below.
  v.kept_health = START_HEALTH;
  s.position[1] = BELOW;
  s.flags |= 4;
  // The spawn entry's start value doubles as the first state, with 0 meaning HIDDEN. It has to be
  // read before state_step is cleared.
  s.control_state = s.state_step == 0 ? std::uint8_t{HIDDEN} : s.state_step;
  s.state_step = 0;
  s.health = -1;
  s.damage = 0;
  s.anim.status = 16;
  s.anim.time = 258 << 12;
  s.anim.keyframe = 258;
  s.push = {0, 0, 0};
  dirt::init(w, s.position[0], s.position[2]);
  s.flags |= 0x100;
}

// Damage counts only while health is zero or more. The stored health stops at 0, but the death
// test uses the unclamped remainder, and it is skipped while the player is dead or the body is
// already dying.
void take_hit(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  if (c.damage > 0 && c.health >= 0) {
    Fields& v = s.v();
    v.damage_push = c.push;
    v.damage_amount = c.damage;
    v.hurt = maths::add(v.hurt, c.damage);
    const std::int64_t left = std::int64_t{c.health} - c.damage;
    c.health = s32(std::max<std::int64_t>(left, 0));
    if (left < DIES_BELOW) {
      w.corve.no_damage = 0;
      if (w.corve.dead == 0 && c.control_state != DYING) {
        const std::uint32_t st = c.anim.status;
        // One bit stands for two statuses: 0 and 1, 18 to 21, 24 to 35 and everything above 47
        // give 1. Walking, status 16, looks at bit 8 and gives 0, so state_dying plays status 34
        // first. Testing for 47 first also keeps the shift below 32.
        v.stand_first = st > 47 || ((0x3F601u >> (st >> 1)) & 1) != 0 ? 1 : 0;
        c.health = -1;
        c.control_state = DYING;
        c.state_step = 0;
        c.flags |= BEATEN;
      }
    }
  }
  // Cleared even when the hit was ignored, so damage received while hidden does not pile up and
  // land on surfacing.
  c.damage = 0;
  c.push = {0, 0, 0};
}

// Adds the walk along the facing and 3.5 times the push into one velocity, and lends it to
// move_character as speed and heading. Facing 0 at speed 4915 with a push of -1000 in z gives 4915
// - 3500 = 1415. The length has no sign, so a net backward motion shows in the heading.
void move(const Step& s) {
  Character& c = s.c();
  Fields& v = s.v();
  v.kept_speed = c.move_speed;
  const maths::Sines sines = s.sines();
  const std::int32_t f = c.rotation[1];
  const std::int32_t vx = s32((std::int64_t{maths::sin(sines, f)} * c.move_speed >> 12) + (std::int64_t{v.damage_push[0]} * 14336 >> 12));
  const std::int32_t vz = s32((std::int64_t{maths::cos(sines, f)} * c.move_speed >> 12) + (std::int64_t{v.damage_push[2]} * 14336 >> 12));
  const auto sq = [](std::int32_t a) { return static_cast<std::uint32_t>((std::int64_t{a} * a) >> 12); };
  c.move_speed = length(sq(vx) + sq(vz));
  c.heading = s16(maths::atan2(vx, vz));
  c.fall_speed = maths::add(c.fall_speed, s.world.clock.gravity);
  if ((v.flags & UNDERGROUND) == 0) physics::movement::move_character(s.world, s.slot, 0, 0);
  // The state's own speed is put back; otherwise each push would stay in it for good.
  s.c().move_speed = s.v().kept_speed;
}

// Builds the shape round bone 14, or bone 6 in status 5, with heights relative to the body.
// Entries 8 and 9 hold a point that trails behind the bone, so their old values are input here and
// must survive between frames.
void fit_shape(const Step& s) {
  Character& c = s.c();
  auto& sh = c.shape.values;
  const std::int32_t y = c.position[1];
  if ((c.anim.visible & 1) == 0) {
    sh[0] = s16(y - 4096);
    sh[1] = sh[2] = s16(y);
    sh[3] = s16(y - 2048);
    return;
  }
  const auto b = bone_position(s.world, s.slot, c.anim.status == 5 ? 6 : 14);
  Character& k = s.c();
  auto& v = k.shape.values;
  const std::int32_t d = maths::sub(b[1], y);
  v[0] = s16(d - 1024);
  v[1] = s16(std::min(d - 1024, y));
  v[2] = s16(d + 1024);
  v[3] = s16(d);
  v[4] = 2048;
  v[5] = 1638;
  const std::int32_t bx = maths::sub(b[0], k.position[0]), bz = maths::sub(b[2], k.position[2]);
  const std::int32_t ex = v[8] - bx, ez = v[9] - bz;
  const auto q = static_cast<std::uint32_t>(((std::int64_t{ex} * ex) >> 12) + ((std::int64_t{ez} * ez) >> 12));
  if (q >= 5) {
    const std::int64_t L = length(q);
    // Takes 256 units off the gap to the bone: a length of 1024 gives 3072, so three quarters,
    // 768, remain. When the squared length is below 5 the point is set on the bone instead.
    const std::int64_t f = L == 0 ? 0 : (L * 4096 - 1048576) / L;
    v[8] = s16(bx + f * ex / 4096);
    v[9] = s16(bz + f * ez / 4096);
  } else {
    v[8] = s16(bx);
    v[9] = s16(bz);
  }
  v[6] = v[8];
  v[7] = v[9];
}

// Attacks from bone 14 along the facing and notes in the flags when it reaches the player. The
// origin is refreshed even when no attack is made, so it does not lag behind the pose.
void bite(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  c.attack.origin = bone_position(w, s.slot, 14);
  if (s.dt == 0 || w.play_state != PlayState::Gameplay) return;
  Character& a = s.c();
  combat::Attack& at = a.attack;
  at.kind = 61;
  at.shots_left = 100;
  at.yaw = static_cast<std::uint16_t>(a.rotation[1]);
  at.from_vertical = 1024;
  enemy::arm_by_status(at, a.anim.status);
  combat::check_attack(w, nullptr, true, s.slot, false, queries::anim_table(w, "tendrak").value_or(0));
  if (w.corve.attack_received != -1) s.v().flags |= BITE_REACHED;
}

// Mesh part numbers (from 1) of the groups hidden under the ground.
constexpr std::array<std::array<std::uint8_t, 6>, 11> GROUPS = {{
    {18, 19, 20, 21, 22, 23}, {16, 17}, {15, 32, 33, 34, 35}, {13, 14, 28, 29, 30, 31}, {1, 24, 25, 26, 27},
    {2, 3, 36, 37, 38, 39}, {4, 40, 41, 42, 43}, {5, 6, 44, 45, 46, 47}, {7, 48, 49, 50, 51}, {8, 52, 53, 54, 55},
    {9, 10, 11, 12},
}};

// Shows every part below 56 again before hiding this keyframe's groups, so nothing stays hidden
// from an earlier frame.
void hide_parts(const Step& s) {
  auto* model = models::model_of(s.world.chars.models, s.c().kind);
  if (!model) return;
  auto& sk = model->skeleton;
  const std::size_t count = std::min<std::size_t>(sk.count, sk.slots.size());
  for (std::size_t i = 0; i < count; ++i)
    if (sk.slots[i].part < 56) sk.slots[i].hidden = 0;
  const Hidden h = hidden_groups(s.keyframe());
  for (std::size_t g = h.from; g < h.to; ++g) {
    for (const std::uint8_t part : GROUPS[g]) {
      // Short rows of the table are filled up with 0, which is no part; the real numbers count
      // from 1, hence the part - 1 below.
      if (part == 0) continue;
      for (std::size_t i = 0; i < count; ++i)
        if (sk.slots[i].part == part - 1) sk.slots[i].hidden = 1;
    }
  }
}

// Replaces the extra shapes with one row for each of four bones, from the body's own height to
// 1228 above the bone. It needs the pose of this frame, so it runs after animate.
void hit_volumes(const Step& s) {
  std::vector<ShapeRow> rows;
  rows.reserve(4);
  for (const std::size_t bone : {11u, 2u, 4u, 6u}) {
    const auto p = bone_position(s.world, s.slot, bone);
    rows.push_back(ShapeRow{p[0], p[1], p[2], s16(s.c().position[1]), s16(p[1] - 1228), 1843, 3});
  }
  s.c().shape.extras = std::move(rows);
}

void fight(world::World& w, StepIo& io, std::size_t slot) {
  Character& c0 = w.chars.slots[slot];
  if (c0.control_state <= WAIT_CHUNKS) {
    set_up(w, io, slot);
    return;
  }
  const Step s{w, slot, w.clock.delta_time};
  // With the clock stopped the pose and the dirt are still worked out, but no damage, state or
  // movement goes on.
  if (s.dt == 0) {
    animate(w, slot);
    effects(w, slot);
    return;
  }
  // Damage comes before the state, so a deadly hit starts DYING in the same frame.
  take_hit(s);
  control(w, io.sound, slot);
  move(s);
  Fields& v = s.v();
  for (auto& p : v.damage_push) p = decayed(p, w.clock.frames);
  // Turning adds to the facing without wrapping it, so it is brought back into range here.
  s.c().rotation[1] = held_facing(s.c().rotation[1]);
  // A state entered this frame runs its step 0 at once, so its status is in place before the
  // animation. Step 0 moves on to a later step, so this does not repeat on the next frame.
  if (s.c().state_step == 0) control(w, io.sound, slot);
  animate(w, slot);
  fit_shape(s);
  if (s.c().control_state == RISE) bite(s);
  effects(w, slot);
  hide_parts(s);
  hit_volumes(s);
  // Written anew each frame from the slot's flag, so it holds for as long as BEATEN is set.
  w.corve.no_damage = static_cast<std::uint8_t>(s.c().flags & BEATEN);
  if (s.c().control_state != WALK) s.stop(WALKING);
}

}  // namespace

void strike_spawn(world::World& w, std::int32_t spawn_point) {
  if (w.save.difficulty == 1) {
    const std::uint32_t r = w.random.next();
    // The masked value moves in steps of 32, and 307 of its 1024 values lie below 9817. On
    // difficulty 1 the mark is therefore left out about three times in ten.
    if ((((r >> 16) ^ (r >> 17)) & 0x7FE0) < 9817) return;
  }
  strike_spawn_mark(w, spawn_point);
}

// Takes a squared length already shifted down by 12 and gives the length in the units that were
// squared.
std::int32_t length(std::uint32_t v) { return static_cast<std::int32_t>(fixed_root(v) >> 6); }

// Each tick halves the square, so the value shrinks by the root of two: 4096 becomes about 2896
// after one tick and 2048 after two. Anything under 64 has a square that shifts to 0, so a push
// does end.
std::int32_t decayed(std::int32_t p, std::int32_t ticks) {
  if (p == 0) return 0;
  const std::int32_t n = std::clamp(ticks, 0, 31);
  const std::int64_t sq = ((std::int64_t{p} * p) >> 12) >> n;
  const std::int32_t root = length(static_cast<std::uint32_t>(std::min<std::int64_t>(sq, 0xFFFFFFFF)));
  return p > 0 ? root : -root;
}

std::int16_t held_facing(std::int32_t facing) {
  // The result lies in -2047 to 2048: 3000 becomes -1096, and 2048 stays as it is.
  const std::int32_t a = facing & 4095;
  return s16(a > 2048 ? a - 4096 : a);
}

// Gives the half-open range of groups to hide. Keyframes 0 to 26 bring the body out: keyframe 0
// hides groups 1 to 10 and 26 only group 10. Keyframes 32 to 72 take it in from group 0 upward,
// none at 32 and all eleven at 72.
Hidden hidden_groups(std::int32_t k) {
  constexpr std::array<std::uint8_t, 27> R = {1, 2, 3, 3, 4, 4, 5, 5, 6, 7, 7, 8, 8, 8,
                                              9, 9, 9, 9, 9, 9, 9, 9, 9, 10, 10, 10, 10};
  constexpr std::array<std::uint8_t, 41> G = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 5, 5,
                                              5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 10, 10, 11, 11, 11};
  if (k >= 0 && k <= 26) return {R[static_cast<std::size_t>(k)], 11};
  if (k >= 32 && k <= 72) return {0, G[static_cast<std::size_t>(k - 32)]};
  return {};
}

std::array<std::int32_t, 3> bone_position(world::World& world, std::size_t slot, std::size_t bone) {
  if (slot >= world.chars.slots.size()) return {};
  auto* model = models::model_of(world.chars.models, world.chars.slots[slot].kind);
  if (!model) return {};
  // The list must be long enough before the bone is refreshed and read. A missing slot or model
  // has already returned the zero point.
  model->bones.grow(bone + 1);
  model->bones.refresh(bone);
  const auto& t = model->bones.list[bone].world_translation;
  return {maths::mul(t[0], 16), maths::mul(t[1], 16), maths::mul(t[2], 16)};
}

std::int32_t ground_height(world::World& world, std::int32_t x, std::int32_t z) {
  // The usual query works through slot 0, so with an empty list the space is put together here.
  if (world.chars.slots.empty()) {
    physics::Ground g;
    physics::Physics::ground_at(g, world.map.physics,
                                physics::Space{world.data->tables.sine, world.map.chunks.placed(), &world.map.chunks,
                                               physics::bodies(world)},
                                x, z);
    return g.height;
  }
  return queries::ground(world, 0, x, z).height;
}

// Takes the height one unit ahead of the facing. A height above -4096 in the upward sense is
// refused: first the body's own spot is tried, then the fixed first place. Clearing UNDERGROUND
// lets move act on the body again.
void surface(world::World& world, std::size_t slot) {
  if (slot >= world.chars.slots.size()) return;
  const maths::Sines sines = world.data->tables.sine;
  auto p = world.chars.slots[slot].position;
  const std::int32_t f = world.chars.slots[slot].rotation[1];
  std::int32_t y = ground_height(world, maths::add(p[0], maths::sin(sines, f)), maths::add(p[2], maths::cos(sines, f)));
  if (y < -4096) y = ground_height(world, p[0], p[2]);
  if (y < -4096) {
    p[0] = FIRST_X;
    p[2] = FIRST_Z;
    y = ground_height(world, p[0], p[2]);
  }
  Character& c = world.chars.slots[slot];
  c.position = {p[0], y, p[2]};
  c.extras.as<Fields>().flags &= ~UNDERGROUND;
}

std::array<std::int32_t, 2> rising_cell(world::World& world) {
  const auto& corve = world.corve;
  const maths::Sines sines = world.data->tables.sine;
  // Looks ahead of the player by 2.2 times the current speed along the direction of movement.
  const std::int32_t s = s32((std::int64_t{corve.speed} * 9011) >> 12);
  const std::int32_t px = maths::add(corve.x, s32((std::int64_t{maths::sin(sines, corve.move_heading)} * s) >> 12));
  const std::int32_t pz = maths::add(corve.z, s32((std::int64_t{maths::cos(sines, corve.move_heading)} * s) >> 12));
  const std::int32_t col = std::clamp(((px >> 4) - 28928) / 512, 0, 8), row = std::clamp(((pz >> 4) - 34560) / 512, 0, 4);
  // Adding 3840 is the same as taking off 256, which centres the eight sectors on multiples of
  // 512: angles 0 to 255 give 0, and 256 gives 7.
  const std::size_t o = 7 - static_cast<std::size_t>(((corve.angles[1] + 3840) >> 9) & 7);
  auto& pref = world.chars.tendraks.preferred;
  std::array<std::uint8_t, 3> t = {pref[3 * o], pref[3 * o + 1], pref[3 * o + 2]};
  // The draw has 15 bits, so j is 0 or 1. With the swap of the first two below, the candidate that
  // stood first cannot stand first next time, and the new order is written back for that sector.
  const std::size_t j = (static_cast<std::size_t>(world.random.next() >> 17) * 3) >> 16;
  std::swap(t[2], t[j]);
  // The number is dropped, but the draw still advances the generator and so affects every later
  // one.
  world.random.next();
  std::swap(t[0], t[1]);
  for (std::size_t i = 0; i < 3; ++i) pref[3 * o + i] = t[i];
  const auto allowed = [&](std::int32_t v, std::array<std::int32_t, 2>& out) {
    // A candidate 0 to 8 names a cell in the 3 by 3 block round the expected one: 4 is the middle,
    // 5 one column further on.
    const std::int32_t c = col - 1 + v % 3, r = row - 1 + v / 3;
    if (c < 0 || c > 8 || r < 0 || r > 4 || ((ALLOWED_CELLS >> (c * 5 + r)) & 1) == 0) return false;
    out = {c, r};
    return true;
  };
  std::array<std::int32_t, 2> cell{col, row};
  for (const std::uint8_t v : t)
    if (allowed(v, cell)) return cell;
  // Shuffles the eight neighbours for when no preferred cell is allowed. Index 4 and the value 4,
  // the middle cell, are left out, which is why the loop below passes over index 4.
  std::array<std::int32_t, 9> a = {0, 1, 2, 3, 0, 0, 0, 0, 0};
  for (std::int32_t n = 8; n >= 5; --n) {
    const auto k = static_cast<std::size_t>((std::int64_t{static_cast<std::int32_t>(world.random.next() >> 17)} * n) >> 16);
    a[static_cast<std::size_t>(n)] = a[k];
    a[k] = n;
  }
  std::swap(a[3], a[world.random.next() >> 31]);
  std::swap(a[2], a[(static_cast<std::size_t>(world.random.next() >> 17) * 3) >> 16]);
  world.random.next();
  std::swap(a[0], a[1]);
  for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u})
    if (allowed(a[i], cell)) return cell;
  // With no neighbour allowed this is still the expected cell, not tested against the allowed
  // ones.
  return cell;
}

void choose_rising_place(world::World& world, std::size_t slot) {
  if (slot >= world.chars.slots.size()) return;
  const auto cell = rising_cell(world);
  const std::int32_t x = GRID_X + 4096 + cell[0] * CELL + static_cast<std::int32_t>(world.random.next() >> 24) * 16;
  const std::int32_t z = GRID_Z + 4096 + cell[1] * CELL + static_cast<std::int32_t>(world.random.next() >> 24) * 16;
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t a = maths::atan2(maths::sub(world.corve.x, x), maths::sub(world.corve.z, z));
  Character& c = world.chars.slots[slot];
  // Stands one unit behind the chosen point and faces the player, so the point ahead that surface
  // measures is the chosen one.
  c.position[0] = maths::sub(x, maths::sin(sines, a));
  c.position[2] = maths::sub(z, maths::cos(sines, a));
  c.rotation[1] = c.heading = s16(a);
  c.control_state = RISE;
  c.state_step = 0;
}

void control(world::World& world, engine::mixer::Mixer*, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time};
  switch (s.c().control_state) {
    case UNDER: state_under(s); break;
    case DIG_DOWN: state_dig_down(s); break;
    case RISE: state_rise(s); break;
    case DYING: state_dying(s); break;
    case WALK: state_walk(s); break;
    case HIDDEN: state_hidden(s); break;
    case FIRST_RISE: state_first_rise(s); break;
    case SECOND_RISE: state_second_rise(s); break;
    default: break;
  }
}

void animate(world::World& world, std::size_t slot) {
  if (slot >= world.chars.slots.size()) return;
  Character& c = world.chars.slots[slot];
  auto* model = models::model_of(world.chars.models, c.kind);
  if (!model) return;
  const auto table = queries::anim_table(world, "tendrak");
  auto& tables = world.chars.map_anims;
  // Without a usable animation row the body still needs its root placed.
  if (c.anim.status == 0 || !table || *table >= tables.size() || c.anim.status >= tables[*table].size() || !model->anim) {
    enemy::place_root(world, c);  // only the root
    return;
  }
  anim::playback::StatusRow& row = tables[*table][c.anim.status];
  if (row.variable != 0) {
    // The changes go into a copy, since the row belongs to a table kept in the world.
    anim::playback::StatusRow still = row;
    still.duration = 0;
    still.variable = 0;
    enemy::play_animation(world, c, still);
    return;
  }
  enemy::play_animation(world, c, row);
}

void update(world::World& world, StepIo& io, std::size_t slot) {
  if (!in_list(world, slot)) return;
  if ((world.chars.tendraks.awake & 1) == 0) {
    larva::update(world, slot);
    return;
  }
  fight(world, io, slot);
}

void stop_sounds(world::World& world, engine::mixer::Mixer*) {
  if (world.chars.slots.empty()) return;
  Character& c = world.chars.slots[0];
  // Another kind in slot 0 keeps its own fields.
  if (c.kind == KIND) c.extras.as<Fields>().legs_below = 0xFFFF;
  else if (auto* v = std::get_if<Fields>(&c.extras.value)) v->legs_below = 0xFFFF;
  sound::requests::stop(world, WALKING);
  sound::requests::stop(world, DIGGING);
  dirt::init(world, c.position[0], c.position[2]);
}

}  // namespace game::chars::tendrak
