/*
 * Runs a boss that alternates between turning toward the player and casting lightning, along with
 * its scripted scene figures and fight helpers shared with another boss. A fight step takes
 * damage, runs the state machine, moves and poses the body, and only then casts, because bolts
 * start from the posed hands. `control_state` names the state and `state_step` the stage within
 * it, with 0 meaning not yet started. Times and lengths have 12 fraction bits, and angles run 4096
 * to a turn.
 */
#include "game/src/chars/broodel.hpp"

#include <algorithm>
#include <cstdlib>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/chars/steering.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::chars::broodel {

namespace {

using Fields = extras::Broodel;
namespace bolts = effects::bolts;

constexpr std::int32_t FIGHT_HEALTH = 122880000, EASY_HEALTH = 73710000;  // 30000.0; a little under 18000.0
constexpr std::uint32_t ZAP_SOUND = 1673;
constexpr std::int32_t ZAP_ATTACK = 68;
constexpr std::int32_t ORIGIN_GRID = 262144;
constexpr std::size_t LEFT_HAND = 6, RIGHT_HAND = 10;

bool hard(const world::World& w) { return w.save.difficulty == 1; }

// A new control state, started on its next `control`.
void enter(Character& c, std::uint8_t state) {
  c.control_state = state;
  c.state_step = 0;
}

Character& slot_of(world::World& w, std::size_t slot) { return w.chars.slots[slot]; }

// ---- the scene's figures --------------------------------------------------------

// The fighting Broodel's scene figure: phases 3, 2, 1 (the first `npc`
// word) pose it, the done mark (the fifth) ends the phase.
constexpr cast::Command SCENE[] = {
    {3, 2, false}, {2, 7, true}, {1, 4, false},
};

// The bloody Broodel's commands; 5, 6, 7, 9 and 10 keep the time.
constexpr cast::Command BLOODY[] = {
    {1, 19, true}, {2, 3, true},   {3, 5, true},   {4, 7, true},   {8, 13, true},  {11, 23, true},
    {5, 20, false}, {6, 8, false}, {7, 10, false}, {9, 14, false}, {10, 16, false},
};

void scene_figure(world::World& w, std::size_t slot) {
  Character& c = slot_of(w, slot);
  const auto table = npc::anim_table(w, c.kind, false);
  if (const cast::Command* row = cast::find(SCENE, c.npc.words[cast::COMMAND])) {
    // `jump` is false for commands 3 and 1 and true for 2.
    cast::start(w, c, row->status, row->jump, table);
    cast::done(c);
  }
  cast::end_step(w, c, table);
}

// ---- posing -----------------------------------------------------------------------

void pose(models::KindModel& model, std::int32_t a, std::int32_t b, std::int32_t f) {
  anim::playback::PoseSource source;
  source.anim = model.anim;
  anim::playback::set_pose(source, model.bones, a, b, f);
}

}  // namespace

// ---- shared with the Vexarch ----------------------------------------------------------

namespace fight {

void turn_to_corve(world::World& w, Character& self, std::int32_t step) {
  const std::int32_t to = maths::atan2(maths::sub(w.corve.x, self.position[0]), maths::sub(w.corve.z, self.position[2]));
  const std::int32_t d = steering::signed_angle(to - self.rotation[1]);
  // A dead zone of about 10 degrees. The step is added whole, not cut to the remaining angle, so
  // without the zone the figure would jitter about its goal.
  if (std::abs(d) <= 113) return;
  self.rotation[1] = static_cast<std::int16_t>(maths::wrap16(self.rotation[1] + (d > 0 ? step : -step)));
}

bool take_damage(world::World& w, Character& self, Counts counts, bool vexarch) {
  // An expired timer is turned into a fatal hit of 1 on zero health, so the defeat goes through
  // the same path as any other.
  if (counts.fight_timer < 0) {
    self.health = 0;
    self.damage = 1;
  }
  // The timer runs down only while the player has no usable gun, so someone out of ammunition can
  // still win by surviving. It is tested before it is lowered, so expiry takes effect on the next
  // call.
  if (!items::inventory::has_usable_gun(w)) counts.fight_timer = maths::sub(counts.fight_timer, w.clock.delta_time);
  // Hits count tenfold while this flag is clear, which `cast` arranges for the length of the
  // casting state.
  if ((self.flags & NORMAL_DAMAGE) == 0) self.damage = maths::mul(self.damage, 10);
  bool beaten = false;
  if (self.damage >= 1) {
    const std::int64_t left = std::int64_t{self.health} - self.damage;
    self.health = static_cast<std::int32_t>(std::max<std::int64_t>(0, left));
    // Vexarch falls once less than 20.0 health is left, Broodel at zero or below. If the player is
    // already dead, health still drops but no defeat is counted.
    if (vexarch ? left < 81920 : left <= 0) {
      w.corve.no_damage = 0;
      if (w.corve.dead == 0) {
        beaten = true;
        counts.defeated = maths::add(counts.defeated, 1);
        if (vexarch) {
          self.health = 0;
          enter(self, 12);
        } else {
          w.save.set_story_flag(BEATEN_FLAG);
          enter(self, BEATEN);
          // Below zero, which ordinary damage cannot produce because it is clamped at 0.
          self.health = -1;
          self.flags |= DOWN;
        }
      }
    }
  }
  // Cleared on every call so that one hit is not charged again in the next step.
  self.damage = 0;
  self.push = {0, 0, 0};
  return beaten;
}

std::int32_t fight_time(const world::World& w) { return hard(w) ? 300 * 4096 : 30 * 4096; }

void start_lightning(world::World& w, StepIo& io, const Character& self, std::int32_t mode) {
  bolts::read_pictures(w, io.loads);
  auto& b = w.effects.bolts;
  // Rounds the origin to a multiple of 64 units, toward zero: 300000 becomes 262144 and -100000
  // becomes 0.
  b.place = {self.position[0] / ORIGIN_GRID * ORIGIN_GRID, self.position[2] / ORIGIN_GRID * ORIGIN_GRID};
  b.owner_kind = static_cast<std::uint32_t>(self.kind);
  b.corve_at_start = {w.corve.x, w.corve.y, w.corve.z};
  b.owner = mode;
  b.harmless = 0;  // a creature's bolts strike
  b.pieces.clear();
  bolts::start_bolts(w);
}

// Measures the player's velocity for the arcs to lead by. It is scaled to about 0.2 on the easy
// setting and 0.7 otherwise, so arcs lag behind a running player. Moving 400 in a time step of 200
// is a speed of 8192 and gives 5734, or 1638 on easy.
void follow_corve(world::World& w) {
  auto& b = w.effects.bolts;
  const std::int32_t dt = w.clock.delta_time;
  const std::int64_t k = w.save.difficulty == -1 ? 819 : 2867;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::int32_t now = i == 0 ? w.corve.x : w.corve.z;
    const std::int32_t moved = maths::sub(now, b.corve_at_start[i == 0 ? 0 : 2]);
    b.corve_motion[i] = dt == 0 ? 0 : static_cast<std::int32_t>(std::int64_t{moved} * k / dt);
  }
  // Despite its name this is refreshed on every call, so the next difference covers one step.
  b.corve_at_start = {w.corve.x, w.corve.y, w.corve.z};
}

// The mask must be a power of two less one: 15 gives one chance in 16. Callers roll once per step,
// so the number of bolts depends on the step rate as well as on the odds.
bool chance(world::World& w, std::uint32_t mask) { return (w.random.next() & mask) == 0; }

}  // namespace fight

// ---- posing, bones and the shape --------------------------------------------------------

void animate_from(world::World& w, std::size_t slot, std::string_view table_name) {
  if (!in_list(w, slot)) return;
  const auto table = queries::anim_table(w, table_name);
  Character& c = slot_of(w, slot);
  models::KindModel* model = models::model_of(w.chars.models, c.kind);
  if (!model) return;
  auto& bones = model->bones.list;
  if (bones.empty()) bones.emplace_back();
  maths::rotation(bones[0].rotation, w.data->tables.sine, {c.rotation[0], c.rotation[1], c.rotation[2]},
                  static_cast<std::uint8_t>(maths::RotationOrder::YXZ));
  // Bones use 8 fraction bits against the position's 12. Clearing `fresh` marks the root's world
  // place as stale, and this comes before the early returns so that the root follows the body even
  // with no animation.
  for (std::size_t i = 0; i < 3; ++i) bones[0].translation[i] = c.position[i] >> 4;
  bones[0].fresh = 0;
  auto& a = c.anim;
  if (a.status == 0 || !table || *table >= w.chars.map_anims.size()) return;
  const auto& rows = w.chars.map_anims[*table];
  if (a.status >= rows.size() || !model->anim) return;
  const anim::playback::StatusRow& row = rows[a.status];
  // With the low bit of `variable` set the row does not advance. Otherwise `duration` acts as a
  // rate: 61440 with a time step of 136 moves 2040, about half a keyframe.
  const std::int32_t speed = (row.variable & 1) != 0 ? 0 : row.duration;
  const auto s = static_cast<std::int32_t>((std::int64_t{w.clock.delta_time} * speed) >> 12);
  const std::int32_t F = row.start_keyframe, G = row.end_keyframe;
  const bool unlocked = a.unlocked != 0, shown = unlocked || (a.visible & 1) != 0;
  const auto at_time = [&] {
    pose(*model, a.time >> 12, (a.time >> 12) + 1, a.time & 4095);
    a.keyframe = static_cast<std::int16_t>(a.time >> 12);
    a.alpha = 0;
  };
  if (row.playback == anim::playback::LOOP) {
    std::int64_t t = std::int64_t{a.time} + (unlocked ? s : 0);
    const std::int64_t lo = std::int64_t{F} << 12, hi = (std::int64_t{G} + 1) << 12;
    const std::int64_t span = hi - lo;
    if (span > 0) {
      // Wraps in one calculation however far the time overshoots. For keyframes 10 to 13 the loop
      // is four long, since 13 blends back into 10, so time 14.5 becomes 10.5.
      if (t < lo) t += ((lo - t + span - 1) / span) * span;
      if (t >= hi) t -= ((t - hi) / span + 1) * span;
    }
    const auto k = static_cast<std::int32_t>(t >> 12);
    if (shown) pose(*model, k, k == G ? F : k + 1, static_cast<std::int32_t>(t & 4095));
    a.time = static_cast<std::int32_t>(t);
    a.keyframe = static_cast<std::int16_t>(k);
    a.alpha = 0;
  } else if (row.playback != anim::playback::ONCE) {
    const std::int32_t sum = a.alpha + (unlocked ? s : 0);
    // A blend row moves `alpha` from 0 to 4096 between two poses. A start of -1 means from
    // whatever keyframe is current, so the row can follow any pose.
    std::int32_t b = sum, from = F == -1 ? a.keyframe : F;
    // The recorded time switches to the end pose at the halfway mark.
    a.time = (b > 2047 ? G : from) << 12;
    if (b >= 4096) {
      a.keyframe = static_cast<std::int16_t>(G);
      from = G;
      b = 0;
    }
    if (shown) pose(*model, from, G, b);
    a.alpha = static_cast<std::int16_t>(b);
    if (sum >= 4096) a.status = row.link_status;
  } else if (unlocked) {
    // A row that does not advance holds its pose and never follows its link.
    if (s == 0) return at_time();
    const std::int64_t sum = std::int64_t{a.time} + s;
    if (sum >= (std::int64_t{G} << 12)) {
      pose(*model, G, G + 1, 0);
      a.time = G << 12;
      a.keyframe = static_cast<std::int16_t>(G);
      a.alpha = 0;
      a.status = row.link_status;
      return;
    }
    a.time = static_cast<std::int32_t>(std::max<std::int64_t>(sum, std::int64_t{F} << 12));
    at_time();
    // A time at or before the start also follows the link, which is how a row with a negative rate
    // ends.
    if (sum <= (std::int64_t{F} << 12)) a.status = row.link_status;
  } else {
    if ((a.visible & 1) != 0) pose(*model, a.time >> 12, (a.time >> 12) + 1, a.time & 4095);
    a.keyframe = static_cast<std::int16_t>(a.time >> 12);
    a.alpha = 0;
  }
}

Point bone_place(world::World& w, std::size_t slot, std::size_t bone) {
  if (!in_list(w, slot)) return {};
  models::KindModel* model = models::model_of(w.chars.models, slot_of(w, slot).kind);
  if (!model) return {};
  // Growing first makes the index valid, and `refresh` brings the world place up to date before it
  // is read. The shift by 4 then undoes the bones' coarser scale.
  model->bones.grow(bone + 1);
  model->bones.refresh(bone);
  const auto& t = model->bones.list[bone].world_translation;
  return {maths::shl(t[0], 4), maths::shl(t[1], 4), maths::shl(t[2], 4)};
}

std::int32_t off_corve(const world::World& w, std::size_t slot) {
  const Character& c = w.chars.slots[slot];
  return steering::signed_angle(
      maths::atan2(maths::sub(w.corve.x, c.position[0]), maths::sub(w.corve.z, c.position[2])) - c.rotation[1]);
}

void update_shape(world::World& w, std::size_t slot) {
  if (!in_list(w, slot)) return;
  auto& v = slot_of(w, slot).shape.values;
  if ((slot_of(w, slot).anim.visible & 1) == 0) {
    const auto y16 = static_cast<std::int16_t>(slot_of(w, slot).position[1]);
    v[0] = static_cast<std::int16_t>(y16 - 4096);
    v[1] = v[2] = y16;
    v[3] = static_cast<std::int16_t>(y16 - 2048);
    return;
  }
  // The collision shape follows bone 2, as offsets from the character's position, so it leans with
  // the body instead of standing on the root.
  const Point b = bone_place(w, slot, 2);
  Character& c = slot_of(w, slot);
  const std::int32_t e = maths::sub(b[1], c.position[1]);
  v[4] = v[5] = 2048;
  v[0] = static_cast<std::int16_t>(e - 1024);
  v[1] = v[3] = static_cast<std::int16_t>(e);
  v[2] = static_cast<std::int16_t>(e + 1024);
  const std::int32_t nx = maths::sub(b[0], c.position[0]), nz = maths::sub(b[2], c.position[2]);
  // Slots 8 and 9 still hold the centre from the last call; they are overwritten at the end.
  const std::int32_t gx = v[8] - nx, gz = v[9] - nz;
  const std::int64_t s = ((std::int64_t{gx} * gx) >> 12) + ((std::int64_t{gz} * gz) >> 12);
  std::int32_t ox = nx, oz = nz;
  // Below 5 the gap is small enough to snap to the bone. From 5 on the distance is at least 143,
  // which keeps the factor below positive.
  if (s >= 5) {
    const auto t = static_cast<std::int64_t>(maths::isqrt(static_cast<std::uint32_t>(s * 4096)));
    if (t != 0) {
      // Lets the centre move 128 toward the bone per call. At a gap of 512 the factor is 3072,
      // which leaves three quarters of it, 384.
      const std::int64_t f = (t * 4096 - 524288) / t;
      ox = static_cast<std::int32_t>(nx + gx * f / 4096);
      oz = static_cast<std::int32_t>(nz + gz * f / 4096);
    }
  }
  v[6] = v[8] = static_cast<std::int16_t>(ox);
  v[7] = v[9] = static_cast<std::int16_t>(oz);
}

// ---- the fighting Broodel --------------------------------------------------------------

void control(world::World& w, StepIo&, std::size_t slot) {
  Character& c = slot_of(w, slot);
  Fields& v = c.extras.as<Fields>();
  const bool starts = c.state_step == 0;
  switch (c.control_state) {
    case TURNING:
      if (starts) {
        c.state_step = 1;
        // The wait is random: 2.0 to just under 4.0 on hard, 5.0 to just under 7.0 otherwise.
        v.timer = static_cast<std::int32_t>(w.random.next15() & 8191) + (hard(w) ? 8192 : 20480);
      }
      fight::turn_to_corve(w, c, w.clock.delta_time >> 2);
      if (c.state_step == 1 && v.timer <= 0) {
        c.state_step = 2;
      } else if (c.state_step == 2) {
        // Returns at once so that the timer is left for the casting state to set.
        enter(c, CASTING);
        return;
      }
      v.timer = maths::sub(v.timer, w.clock.delta_time);
      break;
    case CASTING: cast(w, slot, false); break;
    case BEATEN:
      if (starts) c.state_step = 1;
      break;
    default: break;
  }
}

// Runs twice in a casting step. The first pass, from `control`, sets up, turns or leaves the
// state; the second, after posing, throws bolts and advances the stage.
void cast(world::World& w, std::size_t slot, bool second) {
  if (!in_list(w, slot)) return;
  Character& c = slot_of(w, slot);
  Fields& v = c.extras.as<Fields>();
  if (c.state_step == 0) {
    v.timer = 6144;
    c.flags &= static_cast<std::uint16_t>(~NORMAL_DAMAGE);
    c.state_step = 1;
  }
  // The second pass sets stage 5 and the first pass of the next step acts on it, restoring normal
  // damage.
  if (c.state_step == 5) {
    enter(c, TURNING);
    c.flags |= NORMAL_DAMAGE;
    return;
  }
  if (!second) {
    fight::turn_to_corve(w, c, w.clock.delta_time >> 2);
    return;
  }
  using fight::chance;
  const Point p6 = bone_place(w, slot, LEFT_HAND), p10 = bone_place(w, slot, RIGHT_HAND);
  const auto bolt = [&](const Point& p, std::size_t bone) { bolts::bolt_to(w, p, bone); };
  const auto short_from = [&](const Point& p) {
    Point from = p;
    bolts::short_bolt(w, from, p);
  };
  const auto arc = [&](const Point& p) {
    bolts::arc_bolt_to_corve(w, p, w.effects.bolts.corve_motion[0], w.effects.bolts.corve_motion[1]);
  };
  switch (c.state_step) {
    case 1:
      // Each hand rolls on its own, so both, one or neither may fire in a step.
      if (chance(w, fight::ONE_IN_16)) bolt(p6, LEFT_HAND);
      if (chance(w, fight::ONE_IN_16)) bolt(p10, RIGHT_HAND);
      break;
    case 2:
      if (chance(w, fight::ONE_IN_64)) bolt(p6, LEFT_HAND);
      if (chance(w, fight::ONE_IN_4)) short_from(p6);
      if (chance(w, fight::ONE_IN_64)) bolt(p10, RIGHT_HAND);
      if (chance(w, fight::ONE_IN_4)) short_from(p10);
      if (chance(w, fight::ONE_IN_64)) bolts::bolt_to_floor(w, p10);
      break;
    case 3:
      if (chance(w, fight::ONE_IN_64)) bolt(p6, LEFT_HAND);
      // Arcs take the measured player motion, so `follow_corve` must have run earlier in the step.
      if (chance(w, fight::ONE_IN_4)) arc(p6);
      if (chance(w, fight::ONE_IN_64)) bolt(p10, RIGHT_HAND);
      if (chance(w, fight::ONE_IN_4)) arc(p10);
      if (chance(w, fight::ONE_IN_64)) bolts::bolt_to_floor(w, p10);
      break;
    case 4:
      if (chance(w, fight::ONE_IN_8)) arc(p6);
      if (chance(w, fight::ONE_IN_8)) arc(p10);
      if (chance(w, fight::ONE_IN_64)) bolts::bolt_to_floor(w, p10);
      break;
    default: return;
  }
  // The starters add no slots; the slot is read afresh all the same.
  Character* self = &slot_of(w, slot);
  Fields* f = &self->extras.as<Fields>();
  if (f->timer < 0) {
    switch (self->state_step) {
      case 1:
        f->timer = hard(w) ? 8192 : 10240;
        self->state_step = 2;
        break;
      case 2:
        // Waits in this stage, timer running on below zero, until the player is within about 12
        // degrees. The limit must stay above the 113 at which `turn_to_corve` stops turning, or
        // the wait might never end.
        if (std::abs(off_corve(w, slot)) <= 135) {
          f->timer = 1228;
          self->state_step = 3;
        }
        break;
      case 3:
        self->state_step = 4;
        f->timer = hard(w) ? 10240 : 6144;
        break;
      case 4: self->state_step = 5; break;
      default: break;
    }
  }
  // Runs after the stage change, so a newly set timer already loses this step's time.
  f->timer = maths::sub(f->timer, w.clock.delta_time);
}

void update(world::World& w, StepIo& io, std::size_t slot) {
  if (!in_list(w, slot)) return;
  if (w.last_fight == 0) return scene_figure(w, slot);
  Character& c = slot_of(w, slot);
  if (c.control_state == 0) {
    c.anim.alpha = 0;
    c.health = w.save.difficulty == -1 ? EASY_HEALTH : FIGHT_HEALTH;
    c.move_speed = 0;
    c.shape.values[4] = 1228;
    c.shape.values[8] = c.shape.values[9] = 0;
    c.shape.kind = 4;
    c.heading = c.rotation[1];
    c.flags |= NORMAL_DAMAGE;
    Fields& v = c.extras.as<Fields>();
    v.defeated = 0;
    // A `state_step` set before the first update selects the opening state; without one the boss
    // waits.
    c.control_state = c.state_step != 0 ? c.state_step : WAITING;
    c.state_step = 0;
    c.anim.status = 4;
    // Time and keyframe are set together because loops read the time while blends may start from
    // the keyframe.
    c.anim.time = 115 << 12;
    c.anim.keyframe = 115;
    c.damage = 0;
    c.push = {0, 0, 0};
    v.fight_timer = fight::fight_time(w);
    fight::start_lightning(w, io, c, 1);
    w.effects.bolts.burst_time = 0;
    c.flags |= NOT_FOR_RADIO;
  }
  // A waiting boss is set up but does not move, pose, cast or take damage.
  if (slot_of(w, slot).control_state == WAITING) return;
  // With time stopped the pose and bolts are still refreshed, but no state, damage or movement
  // runs.
  if (w.clock.delta_time == 0) {
    w.effects.bolts.corve_motion = {0, 0};
    bolts::update_boss(w);
    bolts::update_burst(w);
    animate_from(w, slot, "broodel");
    return;
  }
  {
    Character& self = slot_of(w, slot);
    Fields& v = self.extras.as<Fields>();
    // Stops once a defeat is counted, so the boss cannot be beaten twice.
    if (v.defeated == 0) fight::take_damage(w, self, {v.defeated, v.fight_timer}, false);
  }
  control(w, io, slot);
  // When the first call entered a new state, the second starts it in the same step, so no step
  // passes with the state not set up.
  if (slot_of(w, slot).state_step == 0) control(w, io, slot);
  {
    Character& self = slot_of(w, slot);
    self.fall_speed = maths::add(self.fall_speed, w.clock.gravity);
  }
  physics::movement::move_character(w, slot, 0, 0);
  slot_of(w, slot).rotation[1] = static_cast<std::int16_t>(steering::signed_angle(slot_of(w, slot).rotation[1]));
  // This order matters: the shape and the hands read the bones just posed, and `cast` needs the
  // motion from `follow_corve`.
  animate_from(w, slot, "broodel");
  update_shape(w, slot);
  fight::follow_corve(w);
  if (slot_of(w, slot).control_state == CASTING) cast(w, slot, true);
  Character& self = slot_of(w, slot);
  const std::int32_t near = distance(maths::sub(w.corve.x, self.position[0]), maths::sub(w.corve.z, self.position[2]));
  // Coming too close gives the player the zap attack whatever state the boss is in; casting is not
  // required.
  if (near < ZAP_REACH) {
    w.corve.no_damage = 0;
    if (w.corve.dead == 0) {
      const std::int32_t angle =
          maths::atan2(maths::sub(w.corve.x, self.position[0]), maths::sub(w.corve.z, self.position[2]));
      w.corve.attack_received = ZAP_ATTACK;
      w.corve.hit_vector[0] = 1;  // the choke field
      w.corve.hit_vector[1] = angle;  // the blow's direction
      auto& b = w.effects.bolts;
      b.burst_time = 1;
      b.burst_angle = static_cast<std::int16_t>(angle);
      // In the bones' scale, where 332 is about 1.3 units above the player's position.
      b.burst_origin = {w.corve.x >> 4, (w.corve.y >> 4) - 332, w.corve.z >> 4};
      sound::requests::sfx::play_at_with_pitch(w, ZAP_SOUND, {w.corve.x, w.corve.y, w.corve.z}, 128, 0);
    }
  }
  bolts::update_boss(w);
  bolts::update_burst(w);
  // Rewritten at the end of each full step, so the clearing done earlier lasts only within the
  // step. The player is protected once the boss is down, starting with the very step of the
  // defeat.
  w.corve.no_damage = static_cast<std::uint8_t>((slot_of(w, slot).flags & DOWN) != 0 ? 1 : 0);
}

void update_bloody(world::World& w, StepIo&, std::size_t slot) {
  if (!in_list(w, slot)) return;
  Character& c = slot_of(w, slot);
  const auto table = npc::anim_table(w, c.kind, false);
  if (const cast::Command* row = cast::find(BLOODY, c.npc.words[cast::COMMAND])) {
    cast::start(w, c, row->status, row->jump, table);
  }
  // Called even when no row matches, unlike in `scene_figure`, so an unknown command is reported
  // done too.
  cast::done(c);
  cast::end_step(w, c, table);
}

}  // namespace game::chars::broodel
