/*
 * Runs the Vexarch's step in a fixed order: take damage, decide, move, pose, throw. The cast is
 * split over two calls, one from control that turns, starts and ends it, and one from update that
 * throws bolts and advances it once the body is posed. control_state and state_step carry the
 * state between them, with step 0 meaning that the state has yet to start, and Fields holds the
 * timer they count on. update_little is a separate routine that uses the same Fields for its
 * timer.
 */
#include "game/src/chars/vexarch.hpp"

#include <cstdlib>

#include "game/src/chars.hpp"
#include "game/src/chars/broodel.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::vexarch {

namespace {

using Fields = extras::Vexarch;
namespace bolts = effects::bolts;
namespace fight = broodel::fight;

constexpr std::int32_t FIGHT_HEALTH = 163840000, EASY_HEALTH = 122880000;  // 40000.0, 30000.0
constexpr std::int32_t LIGHTNING = 4;  // `bolt_flags`: the lightning runs
constexpr std::size_t HAND = 2;  // the bone it casts from
constexpr std::int32_t FLASH_SIZE = 18432;

bool hard(const world::World& w) { return w.save.difficulty == 1; }

// Step 0 is also what makes update call control once more in the same step.
void enter(Character& c, std::uint8_t state) {
  c.control_state = state;
  c.state_step = 0;
}

Character& slot_of(world::World& w, std::size_t slot) { return w.chars.slots[slot]; }

// 1365 of the 4096 units in a full turn for each 4096 of delta_time, about 120 degrees a second.
std::int32_t turn_step(const world::World& w) { return (w.clock.delta_time * 1365) >> 12; }

// The states in which its lightning is left alone.
bool lightning_rests(std::uint8_t state) { return state == 2 || state == 3 || state == 5 || state == 13; }

bool runs_lightning(const Character& c) {
  const Fields* v = c.extras.get<Fields>();
  return v && (v->bolt_flags & LIGHTNING) != 0;
}

void status_unless_casting(Character& c) {
  if (c.anim.status != 7) c.anim.status = 6;
}

}  // namespace

// The tests lean on their order: 80 gets past the first three and lands in 4, while 95 is caught
// by 3 before it. 105 to 256, 300 to 332 and everything above 339 give -1.
std::int32_t band(std::int32_t k) {
  if (k < 29) return 1;
  if (k <= 55) return 2;
  if (k <= 74 || (k >= 90 && k <= 99) || (k >= 333 && k <= 338)) return 3;
  if (k <= 89 || (k >= 100 && k <= 104)) return 4;
  if ((k >= 257 && k <= 299) || k == 339) return 0;
  return -1;
}

void animate(world::World& w, std::size_t slot) {
  if (!in_list(w, slot)) return;
  // Read before the table moves the keyframe, since the sound marks a change of band: 28 to 29
  // goes from 1 to 2 and plays 1678, 104 to 105 goes to -1 and is silent.
  const std::int32_t before = band(slot_of(w, slot).anim.keyframe);
  broodel::animate_from(w, slot, "vexarch");
  const Character& c = slot_of(w, slot);
  const std::int32_t now = band(c.anim.keyframe);
  if (now == before || now < 0) return;
  const std::uint32_t sound = now == 0 ? 1676 : now == 1 ? 1677 : 1678;
  sound::requests::sfx::play_at_with_pitch(w, sound, c.position, 255, 0);
}

void control(world::World& w, StepIo& io, std::size_t slot) {
  Character& c = slot_of(w, slot);
  Fields& v = c.extras.as<Fields>();
  const std::int32_t dt = w.clock.delta_time;
  const bool starts = c.state_step == 0;
  // CASTING keeps its step 0 here because cast does its own set-up on seeing it.
  if (starts && c.control_state != CASTING) c.state_step = 1;
  switch (c.control_state) {
    case POSED:
      if (starts) c.anim.status = 2;
      break;
    case RISING:
      if (starts) {
        c.anim.status = 4;
        v.timer = 0;
      }
      v.timer = maths::add(v.timer, dt);
      // At most one advance a call, at timer values of 6144, 10240, 14336 and 18432, which leaves
      // the step at 5.
      if (c.state_step >= 1 && c.state_step <= 4 && v.timer >= c.state_step * 4096 + 2048) ++c.state_step;
      if (c.anim.status == 8) enter(c, RISEN);
      break;
    case RISEN:
      if (starts) c.anim.status = 8;
      break;
    case CASTING: cast(w, slot, false); break;
    case FIGHT_BEGINS:
      if (!starts) break;
      fight::start_lightning(w, io, c, 0);
      enter(c, TURNING);
      v.bolt_flags |= LIGHTNING;
      break;
    case TURNING:
      // At 4096 a second, 2 to just under 4 seconds between casts on difficulty 1, and 5 to just
      // under 7 otherwise.
      if (starts) v.timer = static_cast<std::int32_t>(w.random.next15() & 8191) + (hard(w) ? 8192 : 20480);
      fight::turn_to_corve(w, c, turn_step(w));
      if (c.state_step == 1 && v.timer <= 0) {
        c.state_step = 2;
      } else if (c.state_step == 2) {
        enter(c, CASTING);
        return;
      }
      v.timer = maths::sub(v.timer, dt);
      break;
    case BEATEN:
      if (starts) {
        status_unless_casting(c);
        v.timer = 2048;
      }
      if (v.timer < 0) {
        w.save.set_story_flag(BEATEN_FLAG);
        enter(c, DOWN);
        return;
      }
      v.timer = maths::sub(v.timer, dt);
      break;
    case DOWN:
      if (starts) status_unless_casting(c);
      break;
    default: break;
  }
}

void cast(world::World& w, std::size_t slot, bool second) {
  if (!in_list(w, slot)) return;
  Character& c = slot_of(w, slot);
  Fields& v = c.extras.as<Fields>();
  if (c.state_step == 0) {
    v.timer = 6144;
    // NORMAL_DAMAGE stays off until step 5 below puts it back along with the return to TURNING.
    c.flags &= static_cast<std::uint16_t>(~broodel::NORMAL_DAMAGE);
    c.state_step = 1;
  }
  if (c.state_step == 5) {
    enter(c, TURNING);
    c.flags |= broodel::NORMAL_DAMAGE;
    return;
  }
  if (!second) {
    fight::turn_to_corve(w, c, turn_step(w));
    return;
  }
  using fight::chance;
  const broodel::Point p = broodel::bone_place(w, slot, HAND);
  const auto& lead = w.effects.bolts.corve_motion;
  const std::uint8_t step = slot_of(w, slot).state_step;
  switch (step) {
    case 1:
      if (chance(w, fight::ONE_IN_16)) bolts::bolt_to(w, p, HAND);
      break;
    case 2:
      if (chance(w, fight::ONE_IN_16)) bolts::bolt_to(w, p, HAND);
      if (chance(w, fight::ONE_IN_2)) {
        broodel::Point from = p;
        bolts::short_bolt(w, from, p);
        bolts::flash(w, p, FLASH_SIZE);
      }
      if (chance(w, fight::ONE_IN_64)) bolts::bolt_to_floor(w, p);
      break;
    case 3:
      if (chance(w, fight::ONE_IN_2)) bolts::arc_bolt_to_corve(w, p, lead[0], lead[1]);
      if (chance(w, fight::ONE_IN_64)) bolts::bolt_to_floor(w, p);
      bolts::bolt_to(w, p, HAND);
      break;
    case 4:
      if (chance(w, fight::ONE_IN_8)) bolts::arc_bolt_to_corve(w, p, lead[0], lead[1]);
      if (chance(w, fight::ONE_IN_64)) bolts::bolt_to_floor(w, p);
      break;
    default: return;
  }
  Character& self = slot_of(w, slot);
  Fields& f = self.extras.as<Fields>();
  // Step 1 lasts 1.5 seconds, step 2 at least 1 on difficulty 1 or 2.5 otherwise, step 3 0.3, and
  // step 4 3 or 2. Step 5 throws nothing; the next control call ends the cast.
  if (f.timer < 0) {
    switch (step) {
      case 1:
        f.timer = hard(w) ? 4096 : 10240;
        self.state_step = 2;
        break;
      case 2:
        // Step 2 outlasts its timer until the aim is within 135 units, about 12 degrees, of Corve;
        // control keeps turning it meanwhile.
        if (std::abs(broodel::off_corve(w, slot)) <= 135) {
          f.timer = 1228;
          self.state_step = 3;
        }
        break;
      case 3:
        f.timer = hard(w) ? 12288 : 8192;
        self.state_step = 4;
        break;
      default: self.state_step = 5; break;
    }
  }
  f.timer = maths::sub(f.timer, w.clock.delta_time);
}

void update(world::World& w, StepIo& io, std::size_t slot) {
  if (!in_list(w, slot)) return;
  {
    Character& c = slot_of(w, slot);
    if (c.control_state == 0) {
      c.anim.alpha = 0;
      c.health = w.save.difficulty == -1 ? EASY_HEALTH : FIGHT_HEALTH;
      c.move_speed = 0;
      c.heading = c.rotation[1];
      c.shape.values[4] = 1228;
      c.shape.values[8] = c.shape.values[9] = 0;
      c.shape.kind = 4;
      Fields& v = c.extras.as<Fields>();
      v.bolt_flags = v.defeated = 0;
      v.fight_timer = fight::fight_time(w);
      // The step field doubles as the wanted starting state: 10 goes straight to FIGHT_BEGINS,
      // while 0 and 1 give WAITING.
      c.control_state = c.state_step > 1 ? c.state_step : WAITING;
      c.state_step = 0;
      c.anim.status = 6;
      c.anim.time = 338 << 12;
      c.anim.keyframe = 338;
      c.damage = 0;
      c.push = {0, 0, 0};
      c.flags |= 0x104;
    }
    if (c.control_state == WAITING) return;
  }
  // With the clock stopped the pose and the lightning still run, but damage, decisions and
  // movement are skipped.
  if (w.clock.delta_time == 0) {
    animate(w, slot);
    w.effects.bolts.corve_motion = {0, 0};
    const Character& c = slot_of(w, slot);
    if (!lightning_rests(c.control_state) && runs_lightning(c)) {
      bolts::update_boss(w);
    }
    return;
  }
  {
    Character& c = slot_of(w, slot);
    Fields& v = c.extras.as<Fields>();
    if (v.defeated == 0) fight::take_damage(w, c, {v.defeated, v.fight_timer}, true);
  }
  control(w, io, slot);
  // A state entered just now gets its first call before the body is moved and posed. There is one
  // repeat and no loop, so a state entered by this second call starts in the next step.
  if (slot_of(w, slot).state_step == 0) control(w, io, slot);
  slot_of(w, slot).fall_speed = maths::add(slot_of(w, slot).fall_speed, w.clock.gravity);
  physics::movement::move_character(w, slot, 0, 0);
  slot_of(w, slot).rotation[1] = static_cast<std::int16_t>(steering::signed_angle(slot_of(w, slot).rotation[1]));
  animate(w, slot);
  broodel::update_shape(w, slot);
  fight::follow_corve(w);
  if (slot_of(w, slot).control_state == CASTING) cast(w, slot, true);
  // The view height is about 0.65 of the hand's and keeps its last value during status 7. The
  // product is taken in 64 bits because a Q12 height times 2662 can pass 32.
  if (slot_of(w, slot).anim.status != 7) {
    w.boss_view_height = static_cast<std::int32_t>((std::int64_t{broodel::bone_place(w, slot, HAND)[1]} * 2662) >> 12);
  }
  const Character& c = slot_of(w, slot);
  if (!lightning_rests(c.control_state) && runs_lightning(c)) {
    bolts::update_boss(w);
  }
  // DOWN here is broodel's flag bit, not this namespace's control state 13.
  w.corve.no_damage = static_cast<std::uint8_t>((slot_of(w, slot).flags & broodel::DOWN) != 0 ? 1 : 0);
}

std::int32_t growth(const world::World& w, std::int32_t timer) {
  // 163840 / 80 is 2048, a quarter of that is angle 512, and its sine is about 0.71. From 327680
  // on the angle is held at the peak, 1024, so it doesn't shrink again.
  const std::int32_t a = timer / 80;
  return maths::sin(w.data->tables.sine, a < 4096 ? (a / 4) & 4095 : 1024);
}

void update_little(world::World& w, StepIo&, std::size_t slot) {
  if (!in_list(w, slot)) return;
  Character& c = slot_of(w, slot);
  if (c.control_state == 0) {
    c.control_state = 1;
    c.anim.status = 3;
    c.anim.time = 0;
    c.anim.keyframe = c.anim.alpha = 0;
    c.extras.value.emplace<Fields>();
  }
  Fields& v = c.extras.as<Fields>();
  // Ten times delta_time, so full growth at 327680 takes about 8 seconds.
  v.timer = maths::add(v.timer, maths::mul(w.clock.delta_time, 10));
  const std::int32_t g = growth(w, v.timer);
  npc::turn_root(w, c);
  npc::place_root(w, c);
  npc::play(w, c, cast::table_named(w, "little_vexarch"));
  if (auto* model = models::model_of(w.chars.models, c.kind)) {
    for (std::size_t bone : {std::size_t{1}, std::size_t{7}}) physics::movement::scale_bone(model->bones, bone, g, g, g);
  }
}

}  // namespace game::chars::vexarch
