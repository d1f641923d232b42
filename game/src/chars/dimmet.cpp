/*
 * Runs one pack creature for one step: set-up, damage, decisions, movement, then pose, claw, head,
 * shape and cries. `update` fixes that order, and the stages pass data through the slot's
 * `Fields`: a hit writes `from_keyframe` and `to_keyframe`, which later choose where animations
 * end and start, and a push sets KNOCKED, which the move then obeys. Members also share state
 * outside their slots, namely the group flags, the pack's lead point and the rows of the animation
 * table.
 */
#include "game/src/chars/dimmet.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "game/src/chars/dimmet_step.hpp"
#include "game/src/chars/enemy.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/combat.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"

namespace game::chars::dimmet {

bool sees_corve(world::World& world, std::size_t slot, std::int32_t curve, std::int32_t near, std::int32_t far) {
  return queries::sees_corve(world, slot, curve, near, far);
}

bool wall_between(world::World& world, std::size_t slot) { return queries::wall_between(world, slot); }

std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "dimmet", "the running map {} holds no ashlings");
}

const records::maps::ShapeKeyframe& row(world::World& world, std::span<const records::maps::ShapeKeyframe> rows,
                                        std::string_view list, std::int32_t row, std::int32_t status, bool end) {
  // `end` permits just the one overrun, a row equal to the count.
  return queries::shape_row(world, rows, list, row, status, end ? queries::Overrun::One : queries::Overrun::None,
                            "the ashling's shape: status {} reads row {} of {}, which has {} rows");
}

// The listed names are distinct, so at most one rule is set; a name of another length sets none.
PlaceRules PlaceRules::of(std::string_view map) {
  PlaceRules r;
  if (map.size() != 8) return r;
  r.first = map == "map0_s00";
  r.second = map == "map1_s00" || map == "map1_s01";
  r.third = map == "map6_s03";
  r.fourth = map == "map5_s02" || map == "map7_s02";
  return r;
}

// Values are Q12: 1433600 is 350.0 health. Any difficulty other than 1 and -1 gets the normal
// numbers, and easy has no regeneration.
Numbers numbers(std::int32_t difficulty) {
  if (difficulty == 1) return {2457600, 737280, 409600, 24576};
  if (difficulty == -1) return {1433600, 409600, 143360, 0};
  return {1433600, 409600, 204800, 12288};
}

namespace {

using namespace step;

// ---- set-up -------------------------------------------------------------------

// Start steps: control state, timer, flags, collision class, and a status
// with its keyframe where the step names one.
struct Start {
  std::uint8_t step, state;
  std::int32_t timer;
  std::uint16_t flags;
  std::int8_t collision;
  std::uint8_t status;  // 0: the set-up's own
  std::int32_t keyframe;
};
// Looked up by the slot's state step at set-up. Rows with status 0 keep the default pose, status
// 61 at keyframe 477.
constexpr Start STARTS[] = {
    {3, SEARCH, 10240, ROUSED, 3, 0, 0},
    {5, DORMANT, 0, 0, 0, 0, 0},
    {6, CHASE, 4096, ROUSED | CHASE_VARIANT, 3, 0, 0},
    {7, SEARCH, 0, PROWL, 3, 0, 0},
    {8, SEARCH, 0, 0, 3, 0, 0},
    {9, AMBUSH, 0, ROUSED, 3, 55, 427},
    {10, WAITING, 0, 0, 3, 57, 443},
    {11, SEARCH, 10240, ROUSED | LUNGE_BIASED, 3, 0, 0},
    {17, SCRIPTED_DEATH, 0, 0, 0, 29, 176},
};

void set_up(const Step& s, const Numbers& n) {
  world::World& w = s.world;
  const PlaceRules rules = PlaceRules::of(w.map.name);
  Character& c = s.c();
  // `emplace` resets all the fields, so the attack height has to be saved first and put back
  // after.
  const std::int16_t height = s.v().attack_height;
  c.extras.value.emplace<Fields>();
  Fields& v = s.v();
  v.attack_height = height;
  c.health = n.health;
  // 6144 / 4096 is 1.5, so normal health goes from 350.0 to 525.0. This must come before
  // `max_health` is taken from it below.
  if (rules.third && w.save.difficulty != -1) c.health = s32((std::int64_t{c.health} * 6144) >> 12);
  c.move_speed = c.fall_speed = 0;
  c.rotation[0] = c.rotation[2] = 0;
  c.anim.status = 61;
  c.anim.time = 477 << 12;
  c.anim.keyframe = 477;
  c.heading = c.rotation[1];
  for (const Start& st : STARTS) {
    if (st.step != c.state_step) continue;
    c.control_state = st.state;
    v.timer = st.timer;
    v.flags = st.flags;
    c.shape.kind = st.collision;
    if (st.status != 0) {
      c.anim.status = st.status;
      c.anim.time = st.keyframe << 12;
      c.anim.keyframe = static_cast<std::int16_t>(st.keyframe);
    }
    if (st.state == DORMANT) c.flags |= HELD_BACK;
    if (st.state == CHASE) c.flags = static_cast<std::uint16_t>((c.flags & ~HELD_BACK) | ALERT);
    break;
  }
  // The state step has served as the choice of start; from here on it counts within the control
  // state.
  c.state_step = 0;
  // -1 means no cry has been asked for yet; `cry` tests it before keying off the old sound.
  v.sound = -1;
  v.target_x = c.position[0];
  v.target_z = c.position[2];
  v.max_health = c.health;
  c.damage = 0;
  c.push = {0, 0, 0};
  if (rules.third) c.flags |= NOT_FOR_RADIO;
}

// ---- damage and the reaction to a hit ---------------------------------------------

// A stagger while it rises: the status it falls into follows the rise
// animation that was hit and how far it had come.
void rising_reaction(const Step& s, bool front) {
  Character& c = s.c();
  Fields& v = s.v();
  const std::int32_t k = s.keyframe();
  const std::uint8_t st = c.anim.status;
  // Leaving out `to` keeps the earlier `to_keyframe`.
  const auto put = [&](std::uint8_t status, std::int32_t from, std::optional<std::int32_t> to = std::nullopt) {
    c.anim.status = status;
    v.from_keyframe = s16(from);
    if (to) v.to_keyframe = s16(*to);
  };
  if (st == 22) {
    put(76, 0);
  } else if (st == 23) {
    // `f` counts keyframes into this rise, which starts at 107. A hit from the front at keyframe
    // 110 gives f = 3, so status 2 falls from 3 to 1; from behind the same numbers go with status
    // 84.
    const std::int32_t f = k - 107;
    if (within(k, 107, 108)) put(76, f);
    else if (within(k, 109, 112)) put(front ? 2 : 84, f, f == 2 ? 2 : f == 3 ? 1 : 0);
    else if (within(k, 113, 117)) put(front ? 6 : 86, f, within(k, 116, 117) ? 1 : 2);
    else put(front ? 4 : 88, f);
  } else if (st == 24) {
    put(78, 0);
  } else if (st == 25) {
    const std::int32_t f = k - 129;
    // Indexed from keyframe 142, with the range test below keeping the index within 0 to 4. At 144
    // the fall gets `to_keyframe` 4, and `animate` ends status 10 at 29.
    constexpr std::int32_t FALLING[] = {5, 4, 4, 3, 3};
    if (within(k, 129, 135)) put(78, f);
    else if (within(k, 136, 141)) put(8, f, (12 - f) / 2);
    else if (within(k, 142, 146)) put(10, f, FALLING[k - 142]);
    else if (within(k, 147, 148)) put(10, f, 2);
    else put(10, f, 1);
  } else if (st == 26) {
    put(80, 0);
  } else if (within(k, 158, 159)) {
    put(80, k - 158);
  } else if (within(k, 160, 168)) {
    put(91, k - 158);
  } else {
    put(10, k - 158, 0);
  }
}

// Chooses one of three outcomes: already down, it only changes its status; standing with health
// above the threshold, it flinches; otherwise it staggers. Recent damage starts again from 0, so
// the next stagger by damage needs a full new sum.
void react(const Step& s, std::int32_t low_health) {
  world::World& w = s.world;
  Character& c = s.c();
  Fields& v = s.v();
  v.recent_damage = 0;
  // 681 of 4096 units is about 60 degrees to either side.
  const bool front = std::abs(s.off(s.toward_corve())) <= 681;
  const std::int32_t k = s.keyframe();
  if (s.has(DOWNED)) {
    const std::uint8_t st = c.anim.status;
    // A status other than these three is kept, and the control state does not change for one that
    // is down.
    const std::uint8_t to = st == 35 ? 78 : st == 37 ? 80 : st == 53 ? 76 : 0;
    if (to != 0) {
      c.anim.status = to;
      v.from_keyframe = -1;
    }
  } else if (!s.has(RISING) && c.health > low_health) {
    // A lunge broken off here must release the group's flag, or it would still read as a reach
    // under way.
    if (c.control_state == LUNGE) w.chars.dimmets.group_flags &= static_cast<std::uint16_t>(~REACH_UNDER_WAY);
    c.control_state = FLINCH;
    // A flinch already playing is not restarted or switched to the other side.
    if (!within(c.anim.status, 44, 47)) c.anim.status = front ? 44 : 46;
  } else {
    c.control_state = STAGGER;
    if (s.has(RISING)) {
      rising_reaction(s, front);
      s.clear(RISING);
    } else if (front) {
      c.anim.status = 48;
      // Hit at keyframe 365, it takes `from_keyframe` 3 and `to_keyframe` 2, which makes status 48
      // end at 397.
      if (within(k, 362, 372)) {
        v.from_keyframe = s16(k - 362);
        v.to_keyframe = within(k, 364, 367) ? 2 : 1;
      } else {
        v.to_keyframe = 0;
      }
    } else if (c.anim.status == 23 || c.anim.status == 25 || c.anim.status == 27) {
      const std::uint8_t st = c.anim.status;
      // Here `to_keyframe` carries the interrupted status number, not a keyframe.
      v.to_keyframe = st;
      v.from_keyframe = s16(k - (st == 23 ? 107 : st == 25 ? 129 : 158));
      c.anim.status = 50;
    } else {
      c.anim.status = 82;
      v.to_keyframe = 83;
    }
  }
  s.clear(PROWL | DETOUR | WANDER_POINT);
  s.v().timer = 0;
}

void take_damage(const Step& s, const Numbers& n) {
  world::World& w = s.world;
  Character& c = s.c();
  Fields& v = s.v();
  // Recent damage drains by 20.0 per second of step time, so only hits close together add up to a
  // stagger.
  v.recent_damage = std::max(0, s32(std::int64_t{v.recent_damage} - 20 * std::int64_t{s.dt}));
  if (c.damage >= 1 && c.health > 0) cry(w, s.slot, PAIN_CRY);
  Character& h = s.c();
  // Hits during these two statuses are discarded, though the pain cry above has already been asked
  // for.
  if (h.anim.status == 69 || h.anim.status == 71) h.damage = 0;
  if (h.health > 0) {
    // Regeneration comes before the hit. On normal a step of 136 gives 12288 * 136 / 4096 = 408,
    // up to the cap; health of 0 is not raised.
    h.health = std::min(s32(std::int64_t{h.health} + ((std::int64_t{n.regeneration} * s.dt) >> 12)), s.v().max_health);
    if (h.damage >= 1 && h.health >= 1) {
      Fields& f = s.v();
      h.health = s32(std::max<std::int64_t>(0, std::int64_t{h.health} - h.damage));
      s.set(ALERTED | ROUSED);
      // A quarter of the damage also comes off the cap, so a hit of 10.0 lowers what regeneration
      // can restore by 2.5.
      f.max_health = maths::sub(f.max_health, h.damage / 4);
      const maths::Sines sines = w.data->tables.sine;
      // The current motion is added to the push, and the sum gives both the new heading and the
      // speed. A length of 3000 becomes speed 2000, or 250 when it is downed, as the divisors are
      // 1.5 and 12 in Q12.
      const std::int32_t px = s32(std::int64_t{h.push[0]} + ((std::int64_t{h.move_speed} * maths::sin(sines, h.heading)) >> 15));
      const std::int32_t pz = s32(std::int64_t{h.push[2]} + ((std::int64_t{h.move_speed} * maths::cos(sines, h.heading)) >> 15));
      const std::int64_t scaled = static_cast<std::uint32_t>(maths::shl(distance(px, pz), 12));
      h.move_speed = s32(scaled / (s.has(DOWNED) ? 49152 : 6144));
      h.heading = s16(maths::atan2(px, pz));
      s.set(KNOCKED);
      f.recent_damage = maths::add(f.recent_damage, h.damage);
      // Low health triggers a reaction on any hit while it is not downed; a downed one reacts only
      // to the recent sum.
      if (f.recent_damage >= n.stagger || (!s.has(DOWNED) && h.health <= n.low_health)) react(s, n.low_health);
    }
  }
  // Damage and push are cleared even when they were ignored, so a hit is counted in one step only.
  s.c().damage = 0;
  s.c().push = {0, 0, 0};
}

// ---- the move ------------------------------------------------------------------------

void move(const Step& s) {
  Character& c = s.c();
  c.fall_speed = maths::add(c.fall_speed, s.world.clock.gravity);
  c.rotation[1] = s16(steering::signed_angle(c.rotation[1]));
  if (s.has(KNOCKED)) {
    // A knocked creature keeps the heading of the push and slows until its speed is 0; only then
    // does heading follow facing again.
    c.move_speed = decay(c.move_speed, (s.dt * 3) >> 1);
    if (c.move_speed == 0) s.clear(KNOCKED);
  } else {
    c.heading = c.rotation[1];
  }
  const std::int32_t speed = c.move_speed;
  // The faster speed is lent to this one move. The saved value is put back afterwards, or haste
  // would multiply again at each use.
  if (s.has(HASTE)) c.move_speed = maths::mul(speed, c.control_state == CHASE ? 8 : 2);
  if (s.dt != 0) physics::movement::move_character(s.world, s.slot, s.v().step_x, s.v().step_z);
  Character& moved = s.c();
  Fields& v = s.v();
  // The extra step offsets are used up by one move and must be set anew.
  v.step_x = v.step_z = 0;
  moved.move_speed = speed;
  // Read after the move, so the flag tells whether fall speed is left once the move is done.
  if (moved.fall_speed != 0) s.set(AIRBORNE);
  else s.clear(AIRBORNE);
}

// ---- the model -----------------------------------------------------------------------

// Kind 7 draws without mesh part 5 and with part 6.
void kind_parts(const Step& s) {
  if (s.c().kind != 7) return;
  auto* model = models::model_of(s.world.chars.models, 7);
  if (!model || !model->model) return;
  const std::size_t parts = model->model->models.size();
  for (auto& slot : model->skeleton.slots) {
    // The part counts guard against a mesh too short to hold part 5 or part 6.
    if (slot.part == 5 && parts >= 6) slot.hidden = 1;
    if (slot.part == 6 && parts >= 7) slot.hidden = 0;
  }
}

// Its own status row before playing it, then the play and the claw.
void animate(const Step& s) {
  world::World& w = s.world;
  const auto table = dimmet::table(w);
  if (!table) return;
  auto& tables = w.chars.map_anims;
  Character& c = s.c();
  if (*table >= tables.size() || c.anim.status >= tables[*table].size()) {
    world::stop(w, fmt::format("the ashling's status {} is past its animation table", c.anim.status));
    return;
  }
  // A reference into the table that the whole pack plays from. Another member may have changed the
  // row, so the edits below are made anew before each play.
  anim::playback::StatusRow& row = tables[*table][c.anim.status];
  const Fields& v = s.v();
  const std::int32_t to = v.to_keyframe;
  const auto walk = [&](std::int32_t least) {
    // Duration follows the speed: 4096 gives 125624, and a slower creature than `least` counts as
    // moving at `least`.
    row.variable = 0;
    row.duration = s32((std::int64_t{std::max(c.move_speed, least)} * 125624) >> 12);
  };
  // An even status ends at the keyframe where the next one starts: with `to` = 2, status 6 ends at
  // 11 and status 7 starts at 11.
  switch (c.anim.status) {
    case 2: case 84: row.end_keyframe = s16(to); break;
    case 3: case 85: row.start_keyframe = s16(to); break;
    case 6: case 86: row.end_keyframe = s16(to + 9); break;
    case 7: case 87: row.start_keyframe = s16(to + 9); break;
    case 8: row.end_keyframe = s16(to + 20); break;
    case 9: row.start_keyframe = s16(to + 20); break;
    case 10: row.end_keyframe = s16(to + 25); break;
    case 11: row.start_keyframe = s16(to + 25); break;
    case 14: row.end_keyframe = s16(to + 50); break;
    case 15: {
      row.start_keyframe = s16(to + 50);
      const std::int32_t k = s.keyframe();
      // The first two stretches have fixed durations; outside them the row follows the speed.
      if (within(k, 50, 58)) {
        row.variable = 0;
        row.duration = 0x18000;
      } else if (within(k, 59, 65)) {
        row.variable = 0;
        row.duration = 0x20000;
      } else {
        walk(409);
      }
      break;
    }
    case 48: row.end_keyframe = s16(to + 395); break;
    case 49: row.start_keyframe = s16(to + 395); break;
    case 61: walk(409); break;
    case 75: walk(6144); break;
    default: break;
  }
  enemy::play_animation(w, c, row);
  // Read again because playing may have moved the keyframe. The claw acts only at 60 to 65, and
  // bone 6 must exist.
  const std::int32_t k = s.keyframe();
  auto* model = models::model_of(w.chars.models, c.kind);
  if (!within(k, 60, 65) || !model || model->bones.list.size() <= 6) return;
  const std::array<std::int32_t, 3> point = models::bone_world_point(*model, 6, {-5, 33, 37});
  const auto& p = c.position;
  // The attack starts from the body at attack height, so yaw and pitch are the direction from
  // there to the claw's point, not the facing.
  const std::int32_t yaw = maths::atan2(maths::sub(point[0], p[0]), maths::sub(point[2], p[2]));
  const std::int32_t across = distance(maths::sub(point[0], p[0]), maths::sub(point[2], p[2]));
  const std::int32_t pitch = maths::atan2(across, maths::sub(point[1], maths::add(p[1], v.attack_height)));
  // A step without time, or a creature not in play, still gets its pose but makes no attack.
  if (s.dt == 0 || !s.in_play()) return;
  combat::Attack& a = c.attack;
  a.kind = 48;
  a.shots_left = 100;
  a.yaw = static_cast<std::uint16_t>(yaw);
  a.from_vertical = static_cast<std::uint16_t>(pitch);
  a.origin = {p[0], maths::add(p[1], v.attack_height), p[2]};
  enemy::arm_by_status(a, c.anim.status);
  combat::check_attack(w, nullptr, true, s.slot, false, *table);
}

void head(const Step& s) {
  world::World& w = s.world;
  Character& c = s.c();
  Fields& v = s.v();
  // With a step of 136 the head turns at most 17 units.
  const std::int32_t rate = s.dt / 8;
  const std::int32_t rel = s.off(s.toward_corve());
  const auto& ahead = w.chars.dimmets.ahead;
  // Toward the player only while it heads where the pack leads; else back to 0.
  const bool looks = (c.control_state == CHASE || c.control_state == HUNT) && s.to_corve() < 12288 &&
                     std::abs(rel) <= 511 && v.target_x == ahead[0] && v.target_z == ahead[1];
  v.head_turn = s16(approach(v.head_turn, looks ? rel : 0, rate));
  // Bone 3 is turned, so the list must hold at least four.
  if (auto* model = models::model_of(w.chars.models, c.kind); model && model->bones.list.size() >= 4) {
    model->bones.turn(w.data->tables.sine, 3, 0, 0, v.head_turn);
  }
}

// ---- the cries -----------------------------------------------------------------------

void cries(const Step& s) {
  world::World& w = s.world;
  Fields& v = s.v();
  const auto play = [&] { sound::requests::sfx::play_at_with_pitch(w, static_cast<std::uint32_t>(v.sound), s.c().position, 128, 0); };
  const auto add = [&](std::int32_t t) { v.sound_timer = static_cast<std::uint16_t>(v.sound_timer + t); };
  // No cry is pending. The timer still runs for a creature unaware of the player, and the draw's
  // value is dropped; only its step in the random sequence counts.
  if (v.sound_priority == 0) {
    if (!s.has(ALERTED) && !s.has(DOWNED) && s.c().control_state != AMBUSH) {
      add(s.dt);
      (void)s.draw();
    }
    return;
  }
  bool ended = false;
  switch (v.sound) {
    case ALERT_CRY:
      add(s.dt);
      if (v.sound_timer > 2048) {
        // Three bits are tested, so seven of their eight patterns sound the cry; the request ends
        // either way.
        if ((s.draw() & 0xE0000) != 0) play();
        ended = true;
      }
      break;
    case LUNGE_CRY:
      add(s.dt);
      // The 4096 added after playing jumps past the window, since 2458 + 4096 = 6554, so the cry
      // sounds once. The pain and grab cries rely on the same jump.
      if (within(v.sound_timer, 2458, 6552)) {
        play();
        add(4096);
      }
      ended = v.sound_timer >= 11469;
      break;
    case PAIN_CRY:
      // Tested before the step time is added, unlike the other cries.
      if (within(v.sound_timer, 820, 4914)) {
        play();
        add(s.dt + 4096);
      } else {
        ended = v.sound_timer > 7372;
        add(s.dt);
      }
      break;
    case GRAB_CRY:
      add(s.dt);
      if (within(v.sound_timer, 820, 4914)) {
        play();
        add(4096);
      }
      ended = v.sound_timer > 12288;
      break;
    default: break;
  }
  // Only the priority is cleared. `sound` keeps its number so that the next cry can key it off.
  if (ended) v.sound_priority = 0;
}

}  // namespace

// Only records the request; `cries` plays it later, once the timer reaches the sound's window.
void cry(world::World& world, std::size_t slot, std::int32_t sound) {
  if (!in_list(world, slot)) return;
  Fields& v = world.chars.slots[slot].extras.as<Fields>();
  // Pending priorities are 2, or 3 for pain, so pain gets past a 2 but nothing gets past a 3. A
  // refused cry returns before the draw and leaves the random sequence alone.
  if (v.sound_priority >= 2 + (sound == PAIN_CRY ? 1 : 0)) return;
  const std::uint32_t r = world.random.next();
  v.sound_priority = sound == PAIN_CRY ? 3 : 2;
  // The random start varies the delay. For pain it is 0 to 818, below the window that opens at
  // 820.
  v.sound_timer = static_cast<std::uint16_t>((r >> 17) % (sound == PAIN_CRY ? 819 : 1228));
  if (v.sound != -1) sound::notes::direct::key_off(world, static_cast<std::uint32_t>(static_cast<std::uint16_t>(v.sound)));
  v.sound = s16(sound);
}

// ---- the routine ---------------------------------------------------------------------

void update(world::World& world, StepIo&, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const Step s{world, slot, world.clock.delta_time};
  const Numbers n = numbers(world.save.difficulty);
  if (s.c().control_state == SET_UP) set_up(s, n);
  // Held back it takes no damage, decides nothing, does not move and does
  // not cry; its parts, pose, bite, head and shape are every step's.
  const bool dormant = s.c().control_state == DORMANT;
  if (!dormant && s.dt != 0) {
    take_damage(s, n);
    control(world, slot, n.low_health);
    // Decisions can stop the game, and then the rest of the step must not run.
    if (world.stopped) return;
    move(s);
  }
  kind_parts(s);
  animate(s);
  if (world.stopped) return;
  head(s);
  update_shape(world, slot);
  if (world.stopped) return;
  if (!dormant && s.dt != 0) cries(s);
  // Cleared last, after the decisions and the move, and also in steps without time.
  s.clear(HASTE);
}

}  // namespace game::chars::dimmet
