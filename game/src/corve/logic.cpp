/*
 * Runs the player's control states one step at a time. fall_or_hold sends the current state to its
 * handler, and free drives states 0 and 1 through the lower body first and the upper body or
 * weapon after it. Many states wait on a row of the map's special animation table:
 * blend_to_special chooses it once, upper_step marks it as chosen, and at_end tells when the state
 * may be left. The handlers share the Corve record, and moving on goes through enter. An answer of
 * 1 ends the step early, as after a game over.
 */
#include "game/src/corve/lower_body.hpp"
#include "game/src/corve/upper_body.hpp"
#include "game/src/corve/weapon_use.hpp"
#include "game/src/corve/logic.hpp"

#include <algorithm>
#include <span>

#include "engine/core/src/log.hpp"
#include "game/src/combat.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/maths.hpp"
#include "game/src/states.hpp"
#include "game/src/world.hpp"

namespace game::corve::logic {

namespace {

using records::maps::SpecialAnim;

// Only the first rows of a special table are ever searched.
constexpr std::size_t SEARCHED_ROWS = 40;

std::span<const SpecialAnim> special_table(const world::World& world) {
  // A table set on the player goes before the map's own, and an unknown map gives an empty one.
  if (world.corve.special_table) return *world.corve.special_table;
  if (const auto* map = world.data->map(world.map.name)) return map->corve_special_anims;
  return {};
}

std::optional<std::size_t> find_row(const world::World& world, std::int32_t id) {
  const auto table = special_table(world);
  const std::size_t n = std::min(table.size(), SEARCHED_ROWS);
  for (std::size_t i = 0; i < n; ++i) {
    // The first match wins when an id appears twice.
    if (table[i].stands_for == id) return i;
  }
  return std::nullopt;
}

// An index outside a converted table reads 0.
std::int32_t at(std::span<const std::int16_t> table, std::int64_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < table.size() ? table[static_cast<std::size_t>(i)] : 0;
}

std::int32_t sin_of(const world::World& world, std::int32_t a) { return maths::sin(world.data->tables.sine, a); }
std::int32_t cos_of(const world::World& world, std::int32_t a) { return maths::cos(world.data->tables.sine, a); }

// Keeps the heading in 0..4095, so -1 is stored as 4095.
void set_heading(Corve& c, std::int32_t h) { c.angles[1] = static_cast<std::int16_t>(h & 0xFFF); }

// Both halves take a status at once, on the state's first step.
void first_statuses(Corve& c, std::uint8_t status) {
  if (c.upper_started) return;
  c.upper_anim.status = c.lower_anim.status = status;
  c.upper_started = c.lower_started = 1;
}

// The special row chosen for a state's special `id`; none when the table
// lacks it. A wait on such an animation would never end (a death would never
// reach game over): it counts as ended at once, said once as the state is
// left with it.
std::optional<SpecialRow> chosen_or_ended(const world::World& world, std::int32_t id) {
  SpecialRow row{};
  if (current_special(world, row)) return row;
  engine::log::line("corve", "special animation {} not in the map's table: ended at once", id);
  return std::nullopt;
}

// Whether the special row of `id` has reached its end on the watched keyframe.
bool at_end(const world::World& world, bool upper, std::int32_t id) {
  const std::optional<SpecialRow> row = chosen_or_ended(world, id);
  if (!row) return true;
  const auto& c = world.corve;
  // The test is for equality, so it is true only while the half stands on the last keyframe.
  return (upper ? c.upper_anim.keyframe : c.lower_anim.keyframe) == row->last;
}

std::int32_t special_first(const world::World& world) {
  SpecialRow row{};
  return current_special(world, row) ? row.first : 0;
}

void falls_by(std::int16_t& speed, std::int32_t amount) {
  // The speed stops at 0: 100 less 136 gives 0, not -36.
  if (speed != 0) speed = static_cast<std::int16_t>(std::max(0, speed - amount));
}

void default_shape(Corve& c) {
  c.shape.values[0] = -6553;
  c.shape.values[1] = 0;
  c.shape.values[3] = -4505;
  c.shape.values[4] = 1228;
  c.shape.values[5] = 942;
  for (int i = 6; i <= 9; ++i) c.shape.values[static_cast<std::size_t>(i)] = 0;
}

void clear_shift(Corve& c) {
  for (int i = 6; i <= 9; ++i) c.shape.values[static_cast<std::size_t>(i)] = 0;
}

void back_to_free(Corve& c) {
  c.flags &= ~HURT_PLAYED;
  enter(c, 0);
}

void game_over(world::World& world) {
  world.play_state = PlayState::GameOver;
  states::clear_play_words(world);
}

// The blow's push: its direction as the twist, its size as the speed.
void push_from_blow(Corve& c) {
  // For 68 and 69 take_hit has already set the twist and the speed, so they are kept. For the
  // rest, this overwrites the slowing that the callers do just before.
  if (c.attack_received == 68 || c.attack_received == 69) return;
  c.twist = maths::atan2(c.hit_vector[0], c.hit_vector[2]) - c.heading();
  const std::int64_t size = std::int64_t{c.hit_vector[0]} * c.hit_vector[0] +
                            std::int64_t{c.hit_vector[1]} * c.hit_vector[1] +
                            std::int64_t{c.hit_vector[2]} * c.hit_vector[2];
  // The speed is the squared length, cut to its low 16 bits: a vector of {30, 0, 40} gives 900 +
  // 1600 = 2500. The sum is taken in 64 bits so that the squares cannot overflow.
  c.step_speed = static_cast<std::int16_t>(static_cast<std::uint16_t>(size));
}

void pull_to_hold_point(Corve& c) {
  // Moves by 205 a step and snaps once the rest is smaller, so it cannot swing around the goal:
  // from 1000 to 0 it passes 795, 590, 385 and 180, then 0.
  auto pull = [](std::int32_t& v, std::int32_t to) {
    if (v - to > 204) v -= 205;
    else if (to - v > 204) v += 205;
    else v = to;
  };
  pull(c.x, c.hold_point[0]);
  pull(c.z, c.hold_point[1]);
}

// Turns toward `to` by at most 128; answers the difference before turning.
std::int32_t turn_toward(Corve& c, std::int32_t to) {
  // Wrapping the difference makes the turn go the short way. A gap of 300 closes in three steps:
  // 128, 128 and 44.
  const std::int32_t diff = maths::wrap_angle(to - c.heading());
  if (diff > 127) set_heading(c, c.heading() + 128);
  else if (diff < -127) set_heading(c, c.heading() - 128);
  else set_heading(c, to);
  return diff;
}

const chars::Character* slot_at(const world::World& world, std::int32_t i) {
  if (i < 0 || static_cast<std::size_t>(i) >= world.chars.slots.size()) return nullptr;
  return &world.chars.slots[static_cast<std::size_t>(i)];
}

// One kind of hold. special is the animation id, holder the index into Corve::holders or -1 for
// none, and after the state entered on release.
struct Hold {
  std::int32_t state, special, holder;
  // The escape meter needed, by difficulty from low to high.
  std::array<std::int32_t, 3> escape;
  // reach is compared with the flat distance shifted down by 12. offset is added to the holder's
  // facing: 2048 turns the player to face him, 0 turns both the same way.
  std::int32_t reach, offset, after;
};

constexpr Hold HOLDS[] = {
    {10, 230, 0, {800, 1600, 2400}, 4096, 2048, 16},   {13, 234, 1, {1000, 2000, 3000}, 4096, 0, 20},
    {14, 235, 0, {700, 1400, 2100}, 3276, 2048, 21},   {15, 236, 1, {800, 1600, 2400}, 3276, 0, 22},
    {32, 251, 0, {3600, 7200, 10800}, 6144, 2048, 16}, {33, 251, 1, {3600, 7200, 10800}, 6144, 0, 20},
    {39, 256, 0, {800, 1600, 2400}, 2662, 2048, 41},   {40, 258, 1, {1200, 2400, 3600}, 2662, 0, 42},
    {47, 265, -1, {1600, 3200, 4800}, 0, 0, 49},       {48, 266, -1, {1600, 3200, 4800}, 0, 0, 50},
};

// Ends the game from a hold; the step ends early.
std::int32_t hold_game_over(world::World& world) {
  auto& c = world.corve;
  c.upper_anim.unlocked = c.lower_anim.unlocked = 0;
  game_over(world);
  c.health = FULL_HEALTH;
  c.motor_timer = 0;
  return 1;
}

// One step of a hold. Presses fill the escape meter, and a full meter, or a holder who is too far
// away, releases the player into the row's after state.
std::int32_t held(world::World& world, const Hold& h) {
  auto& c = world.corve;
  const std::int32_t s = c.control_state;
  c.step_speed = 0;
  if (s == 39 || s == 40) {
    c.shape.values[4] = 0;
    clear_shift(c);
    pull_to_hold_point(c);
    // Death waits until the timer is below 1. seized starts it at 0xF000, so the hold is seen
    // before the game ends.
    if (c.health <= 0 && c.state_timer < 1) return hold_game_over(world);
  }
  if (s == 47 || s == 48) {
    const std::int32_t dt = world.clock.delta_time;
    auto grow = [&](std::size_t i, std::int32_t by, std::int32_t lo, std::int32_t hi) {
      // Moves the value by its rate for the time passed and stops at the bounds. A delta time of
      // 136 adds (136 * 0x451) >> 12 = 36, taking value 5 from 942 to 978.
      c.shape.values[i] = static_cast<std::int16_t>(std::clamp(c.shape.values[i] + ((dt * by) >> 12), lo, hi));
    };
    grow(5, 0x451, 942, 2048);
    grow(0, 0x1333, -6553, -1638);
    grow(3, 0xE66, -4505, -819);
    if (c.health <= 0 && c.state_timer < 1) return hold_game_over(world);
  }
  bool close = true;
  if (h.holder >= 0) {
    const std::int32_t index = c.holders[static_cast<std::size_t>(h.holder)];
    // With no holder in the slots, close stays true, so the distance cannot release him.
    if (const auto* holder = slot_at(world, index)) {
      const std::int32_t distance = maths::flat_length(holder->position[0] - c.x, holder->position[2] - c.z);
      // Compared as 16-bit values, as the holds have always been.
      close = static_cast<std::int16_t>(distance >> 12) <= h.reach;
      const std::int32_t facing = holder->rotation[1];
      c.twist = turn_toward(c, facing + h.offset);
      if (s == 39 || s == 40) {
        auto twist_from = [&](std::int32_t i) {
          if (const auto* other = slot_at(world, c.holders[static_cast<std::size_t>(i)])) {
            c.twist = maths::wrap_angle(other->rotation[1] - c.heading());
          }
        };
        // The second call wins when holders[1] is filled, so holder 0 decides the twist in state
        // 39 only when there is no other.
        if (s == 39) twist_from(0);
        twist_from(1);
      }
    }
  }
  blend_to_special(world, h.special);
  // The meter grows by time, not by the number of presses. State 10 at the lowest difficulty needs
  // 800, which is six steps of 136.
  if (c.health > 0 && (c.any_press || c.run_or_attack_press)) c.escape_meter = maths::add(c.escape_meter, world.clock.delta_time);
  // A difficulty of -1, 0 or 1 becomes 0, 1 or 2, and the clamp keeps other values inside the
  // escape array.
  const std::size_t level = static_cast<std::size_t>(std::clamp(world.save.difficulty + 1, 0, 2));
  const std::int32_t escape = h.escape[level];
  if (!close && s <= 40) {
    // A full meter makes the release below happen in this same step.
    c.escape_meter = escape;
    if (s == 39 || s == 40) {
      const std::int32_t index = c.holders[static_cast<std::size_t>(h.holder)];
      // close can only be false when slot_at found the holder, so this index is known to be valid.
      world.chars.slots[static_cast<std::size_t>(index)].move_speed = 0;
    }
  }
  if (c.escape_meter >= escape) {
    c.escape_meter = 0;
    c.hold_id = -1;
    c.flags &= ~HURT_PLAYED;
    // All four holders are dropped together, so a later hold cannot read an old one.
    c.holders = {-1, -1, -1, -1};
    enter(c, h.after);
    c.timer_on = 1;
  }
  return 0;
}

// States 37 and 38 play in time with the holder's own animation until the special row ends, then
// pass to the holds 39 and 40.
void seized(world::World& world) {
  auto& c = world.corve;
  const bool behind = c.control_state == 37;
  const auto* holder = slot_at(world, c.holders[behind ? 0 : 1]);
  const std::int32_t facing = holder ? holder->rotation[1] : 0;
  // 0x8000 is eight keyframes, the start that is taken off the holder's time.
  const std::int32_t time = holder ? holder->anim.time - 0x8000 : -0x8000;
  c.step_speed = 0;
  const std::int32_t special = behind ? 255 : 257;
  blend_to_special(world, special);
  const bool odd = (c.lower_anim.status & 1) != 0;
  c.shape.values[4] = 0x400;
  if (!odd) {
    c.shape.values[5] = 0;
  } else {
    const std::int32_t s = -at(world.data->tables3d.pinned_shift, c.lower_anim.keyframe - special_first(world));
    c.shape.values[5] = c.shape.values[6] = c.shape.values[7] = 0;
    // The shift runs along the heading; the sine of heading + 1024 serves as its cosine. Outside
    // the table the shift is 0.
    c.shape.values[8] = static_cast<std::int16_t>((sin_of(world, c.heading()) * s) >> 12);
    c.shape.values[9] = static_cast<std::int16_t>((sin_of(world, c.heading() + 1024) * s) >> 12);
  }
  turn_toward(c, facing + (behind ? 2048 : 0));
  c.twist = maths::wrap_angle(facing - c.heading());
  if (at_end(world, false, special)) {
    enter(c, behind ? 39 : 40);
    c.state_timer = 0xF000;
  }
  // The state is tested again because enter may just have changed it, and a new hold must not take
  // over this time.
  if (odd && (c.control_state == 37 || c.control_state == 38)) {
    const StatusRow* row = row_of(c, c.lower_anim.status);
    // With a row starting at keyframe 100 and the holder at time 0xA000, the rest is 0x2000, so
    // both halves stand on keyframe 102.
    const std::int32_t t = (row ? std::int32_t{row->start_keyframe} << 12 : 0) + time;
    c.upper_anim.time = c.lower_anim.time = t;
    c.upper_anim.keyframe = c.lower_anim.keyframe = static_cast<std::int16_t>(t >> 12);
  }
  pull_to_hold_point(c);
}

void fall(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  const bool forward = c.control_state == 3;
  const std::int32_t dt = world.clock.delta_time;
  // At a delta time of 136 the speed drops by 819 forward and by 409 backward.
  falls_by(c.step_speed, ((dt * 1638) / 136) >> (forward ? 1 : 2));
  first_statuses(c, forward ? 44 : 46);
  c.next_speed = c.step_speed;
  c.timer_on = 1;
  // y grows downward, so this is the moment he reaches the floor. upper_step keeps the landing
  // sound and vibration to one time per fall.
  if (c.upper_step == 0 && c.floor <= c.y) {
    c.upper_step = 1;
    sinks.play_at(1317, {c.x, c.y, c.z}, 32, 0);
    c.noise = 128;
    sinks.vibrate(19, 160);
  }
  c.fell_back = forward ? 0 : 1;
  if (c.lower_anim.status & 1) {
    const auto& box = forward ? world.data->tables3d.fall_forward_box : world.data->tables3d.fall_backward_box;
    // The table holds two values for each keyframe from the row's first. Forward keyframe 381
    // gives i = 2 and reads entries 4 and 5.
    const std::int64_t i = std::int64_t{c.lower_anim.keyframe} - (forward ? 379 : 418);
    c.shape.values[0] = static_cast<std::int16_t>(at(box, 2 * i));
    c.shape.values[3] = static_cast<std::int16_t>(at(box, 2 * i + 1));
  }
  const StatusRow* landing = row_of(c, forward ? 45 : 47);
  if (landing && c.lower_anim.keyframe == landing->end_keyframe) {
    enter(c, c.y > 0x6800 ? 8 : 0);
    c.shape.values[0] = -6553;
    c.shape.values[3] = -4505;
    c.shape.values[4] = 1228;
  }
  c.attack_received = -1;
}

void pushed(world::World& world) {
  auto& c = world.corve;
  blend_to_special(world, 200);
  falls_by(c.step_speed, world.clock.delta_time * 2048 / 136);
  push_from_blow(c);
  if (at_end(world, true, 200)) {
    c.target.present = 0;
    back_to_free(c);
    c.step_speed = 0;
  }
  c.next_speed = c.step_speed;
  c.timer_on = 1;
  c.attack_received = -1;
}

std::int32_t death(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  // lower_step keeps the request to a single time.
  if (c.lower_step == 0) {
    c.lower_step = 1;
    sinks.request(4731);
  }
  blend_to_special(world, 203);
  c.shape.values[5] = 0;
  const std::optional<SpecialRow> row = chosen_or_ended(world, 203);
  // Game over comes 25 keyframes before the row's end, or at once when the row is missing, so a
  // death cannot hang.
  if (!row || c.lower_anim.keyframe == row->last - 25) {
    c.upper_anim.unlocked = c.lower_anim.unlocked = 0;
    game_over(world);
    reset_after_death(world);
    return 1;
  }
  return 0;
}

void recovery(world::World& world, std::int32_t special) {
  auto& c = world.corve;
  const std::int32_t s = c.control_state;
  falls_by(c.step_speed, ((world.clock.delta_time * 1638) / 136) >> 1);
  blend_to_special(world, special);
  c.next_speed = c.step_speed;
  c.timer_on = 1;
  const bool end = at_end(world, false, special);
  // The three groups differ in what they restore: 16..22 go straight to free control, 41 and 42
  // first rise and pass on to 43 and 44, and 49 and 50 also drop damage at each step.
  if (s >= 16 && s <= 22) {
    if (end) {
      back_to_free(c);
      c.shape.values[4] = 1228;
      clear_shift(c);
    }
  } else if (s == 41 || s == 42) {
    c.state_timer = 0;
    clear_shift(c);
    c.shape.values[4] = static_cast<std::int16_t>(
        (c.lower_anim.status & 1) ? (c.lower_anim.keyframe - special_first(world)) * 1228 / 21 : 0);
    if (end) {
      c.flags &= ~HURT_PLAYED;
      enter(c, s == 41 ? 43 : 44);
      c.shape.values[4] = 1228;
    }
  } else {
    c.damage = 0;
    c.state_timer = 0;
    if (end) {
      back_to_free(c);
      default_shape(c);
    }
  }
  c.attack_received = -1;
}

}  // namespace

bool current_special(const world::World& world, SpecialRow& out) {
  const auto& c = world.corve;
  // special_row has a meaning only after a row was chosen, which upper_step marks.
  if (c.upper_step == 0) return false;
  const auto table = special_table(world);
  if (c.special_row >= table.size()) return false;
  const auto& r = table[c.special_row];
  out = SpecialRow{r.status, r.stands_for, r.start_keyframe, r.end_keyframe};
  return true;
}

// Chooses the special row once per state and starts both halves on its lead-in status. A missing
// id leaves upper_step at 0, which the waiting code takes as an ended animation.
void blend_to_special(world::World& world, std::int32_t id) {
  auto& c = world.corve;
  if (c.upper_step != 0) return;
  const auto i = find_row(world, id);
  if (!i) return;
  const auto status = static_cast<std::uint8_t>(special_table(world)[*i].status);
  // A half that has already started keeps its status; the halves are tested apart.
  if (c.upper_started == 0) {
    c.upper_anim.status = status;
    c.upper_started = 1;
  }
  if (c.lower_started == 0) {
    c.lower_anim.status = status;
    c.lower_started = 1;
  }
  c.special_row = *i;
  c.upper_step = 1;
}

// Like blend_to_special, but it skips the lead-in: status + 1 plays the row itself, and the time
// is set to its first keyframe, 100 becoming 100 << 12.
void start_special(world::World& world, std::int32_t id) {
  auto& c = world.corve;
  if (c.upper_step != 0) return;
  const auto i = find_row(world, id);
  if (!i) return;
  const auto& row = special_table(world)[*i];
  c.upper_anim.status = c.lower_anim.status = static_cast<std::uint8_t>(row.status + 1);
  ++c.upper_started;
  ++c.lower_started;
  c.upper_anim.time = c.lower_anim.time = maths::shl(row.start_keyframe, 12);
  c.special_row = *i;
  c.upper_step = 1;
}

void knocked(world::World& world) {
  auto& c = world.corve;
  static constexpr std::int32_t SPECIALS[8] = {211, 210, 212, 213, 215, 214, 247, 248};
  // The state must be 23..30, the eight entries of the table; nothing here checks it.
  const std::int32_t special = SPECIALS[c.control_state - 23];
  blend_to_special(world, special);
  const std::int32_t e = maths::wrap_angle(c.face_target - c.heading());
  // State 29 turns toward face_target by 64 a step, but only when it lies less than a quarter turn
  // away.
  if (c.control_state == 29 && ((e >= 0 && e < 1024) || (e > -1024 && e < 0))) {
    if (e >= 64) set_heading(c, c.heading() + 64);
    else if (e <= -64) set_heading(c, c.heading() - 64);
    else set_heading(c, c.face_target);
  } else if (c.control_state == 30 && std::abs(e) >= 1024) {
    // State 30 turns his back to face_target. With target 0 and heading 3000, e is 1096, so the
    // heading falls to 2936 and on toward 2048. Within 64 of the opposite angle, ^ 0x800 sets it
    // exactly.
    if (std::abs(e) <= 1983) set_heading(c, c.heading() + (e > 0 ? -64 : 64));
    else set_heading(c, c.face_target ^ 0x800);
  }
  falls_by(c.step_speed, (world.clock.delta_time * 2048 / 136) >> 2);
  push_from_blow(c);
  if (at_end(world, true, special)) {
    c.attack_received = -1;
    c.target.present = 0;
    c.flags &= ~HURT_PLAYED;
    enter(c, 0);
    c.step_speed = 0;
  }
  // Copied after the end test, so a finished knock-down passes on a speed of 0.
  c.next_speed = c.step_speed;
  c.timer_on = 1;
}

// special is the death animation, k the keyframe offset of the second thud, and shift asks for the
// body to be moved by the dying_shift table. Answers 1 once the animation has ended.
std::int32_t dying(world::World& world, sounds::Sinks& sinks, std::int32_t special, std::int32_t k, bool shift) {
  auto& c = world.corve;
  c.attack_received = -1;
  blend_to_special(world, special);
  if (shift) c.shape.values[5] = 0;
  const std::optional<SpecialRow> chosen = chosen_or_ended(world, special);
  const bool found = chosen.has_value();
  const SpecialRow row = chosen.value_or(SpecialRow{});
  const std::int32_t f = row.first;
  const std::int32_t n = c.lower_anim.keyframe;
  const bool odd = (c.lower_anim.status & 1) != 0;
  if (odd) {
    auto thud = [&](std::uint32_t sound) {
      // The mark limits each thud to one play while a keyframe lasts several steps, and the
      // keyframes between them clear it for the second. With f = 100 and k = 30, sound 1318 plays
      // at 112 and 1319 from 130 on.
      if (c.flags & SOUND_MARK) return;
      sinks.play_at(sound, {c.x, c.y, c.z}, 128, 0);
      c.noise = 64;
      c.flags |= SOUND_MARK;
    };
    if (n < f + 12) c.flags &= ~SOUND_MARK;
    else if (n == f + 12) thud(1318);
    else if (n < f + k) c.flags &= ~SOUND_MARK;
    else thud(1319);
  }
  if (shift && odd) {
    const auto& table = world.data->tables3d.dying_shift;
    const std::int32_t s0 = at(table, n - f);
    // On the last keyframe the value is repeated, so the blend does not move toward an entry
    // beyond the row.
    const std::int32_t s1 = found && n == row.last ? s0 : at(table, std::int64_t{n} - f + 1);
    // Blends by the fraction of the keyframe: from 100 to 180 at fraction 0x400 gives 100 + 20 =
    // 120.
    const std::int32_t s = s0 + (((c.lower_anim.time & 0xFFF) * (s1 - s0)) >> 12);
    c.shape.values[6] = c.shape.values[7] = 0;
    c.shape.values[8] = static_cast<std::int16_t>((s * sin_of(world, c.heading())) >> 12);
    c.shape.values[9] = static_cast<std::int16_t>((s * cos_of(world, c.heading())) >> 12);
    c.shape.values[4] = 1228;
  }
  if (!found || n == row.last) {
    c.upper_anim.unlocked = c.lower_anim.unlocked = 0;
    // On map 0 such a death sets a story flag and the game goes on; the reset below then brings
    // him back with full health.
    if (shift && world.save.map == 0) world.save.set_story_flag(25);
    else game_over(world);
    reset_after_death(world);
    return 1;
  }
  return 0;
}

// One step of a blow with attack kind a, whose animation row has status s; s - 1 is its lead-in.
void kick_or_stomp(world::World& world, std::int32_t a, std::int32_t s) {
  auto& c = world.corve;
  first_statuses(c, static_cast<std::uint8_t>(s - 1));
  if (c.target.present == 1) {
    for (const auto& slot : world.chars.slots) {
      if (slot.kind == 0 || slot.id != c.target.id) continue;
      const std::int32_t dx = slot.position[0] + slot.shape.values[6] - c.aim.hand[0];
      const std::int32_t dz = slot.position[2] + slot.shape.values[7] - c.aim.hand[2];
      c.aim_heading = static_cast<std::uint16_t>(maths::atan2(dx, dz) & 0xFFF);
      const std::int32_t d = maths::wrap_angle(c.aim_heading - c.heading());
      // Turns by at most 96 a step and leaves smaller gaps alone: 200 becomes 104, then 8, and
      // stays there.
      if (d >= 96) set_heading(c, c.heading() + 96);
      else if (d <= -96) set_heading(c, c.heading() - 96);
      break;
    }
  }
  const auto& kinds = world.data->tables.attack_kinds;
  if (static_cast<std::size_t>(a) < kinds.size()) {
    const auto& kind = kinds[static_cast<std::size_t>(a)];
    const StatusRow* row = row_of(c, s);
    // The blow counts from here for hit_length keyframes, both ends included. A row starting at
    // 457 with hit_start 10 and hit_length 5 covers 467..472.
    const std::int32_t w = kind.hit_start + (row ? row->start_keyframe : 0);
    if (c.upper_anim.keyframe >= w && c.upper_anim.keyframe <= w + kind.hit_length) {
      world.held.weapon = static_cast<std::int8_t>(a);
      // The flag arms the attack once per blow; without it the phase would go back to 1 at each
      // step of the window.
      if ((c.flags & BLOW_ARMED) == 0) {
        world.combat.attack.phase = 1;
        c.flags |= BLOW_ARMED;
      }
    }
  }
  if (c.lower_anim.status & 1) {
    // Each table starts at its own animation's first keyframe, 457 or 485, and gives how far the
    // shape is moved along the heading.
    const std::int32_t l = a == 8 ? at(world.data->tables3d.kick_reach, c.lower_anim.keyframe - 457)
                                  : at(world.data->tables3d.stomp_reach, c.lower_anim.keyframe - 485);
    c.shape.values[6] = static_cast<std::int16_t>((l * cos_of(world, c.heading())) >> 12);
    c.shape.values[7] = static_cast<std::int16_t>(-((l * sin_of(world, c.heading())) >> 12));
    c.shape.values[8] = 0;
  }
  const StatusRow* row = row_of(c, s);
  if (c.lower_anim.status == s && row && c.lower_anim.keyframe == row->end_keyframe) {
    c.flags &= ~BLOW_ARMED;
    enter(c, 0);
    c.target.present = 0;
    c.aiming = 0;
    clear_shift(c);
    // The blow's number was written as the held weapon above, so the real weapon is taken from the
    // save again.
    weapon_from_save(world);
  }
}

void reset_after_death(world::World& world) {
  auto& c = world.corve;
  c.no_death = 0;
  // Comes before the assignments below, so that their values are the ones that stand, among them
  // upper_step and lower_step at 1.
  enter(c, 0);
  c.aim_pitch = c.aim_yaw = 0;
  c.pending_attack = -1;
  c.aiming = 0;
  combat::WorldSound sound(world);
  combat::weapons::stop_weapon_sounds(world, &sound);
  c.motor_timer = 0;
  c.dead = c.no_damage = c.any_press = c.run_or_attack_press = 0;
  c.state_timer = c.walked = 0;
  c.timer = 0;
  c.timer_on = 0;
  c.flags = 0;
  c.step_speed = 0;
  c.damage = 0;
  c.hit_vector = {0, 0, 0};
  c.previous = {c.x, c.y, c.z};
  c.target.present = 0;
  c.hold_id = c.attack_received = -1;
  c.holders = {-1, -1, -1, -1};
  c.shape.values[5] = 942;
  clear_inputs(c);
  c.upper_step = c.lower_step = 1;
  c.health = FULL_HEALTH;
}

std::int32_t fall_or_hold(world::World& world, sounds::Sinks& sinks) {
  auto& c = world.corve;
  const std::int32_t s = c.control_state;
  // The holds share one handler and are looked up first; the switch sees only the states that are
  // not in the table.
  for (const auto& h : HOLDS) {
    if (h.state == s) return held(world, h);
  }
  switch (s) {
    case 2:
      c.step_speed = 0;
      c.turn_start = static_cast<std::uint16_t>(world.camera.view_angles[1]);
      first_statuses(c, 34);
      // A press hands him back to free control, which takes this same step.
      if (c.any_press || c.run_or_attack_press) {
        enter(c, 0);
        free(world, sinks);
      }
      return 0;
    case 3: case 4: fall(world, sinks); return 0;
    case 7: pushed(world); return 0;
    case 9: return death(world, sinks);
    case 37: case 38: seized(world); return 0;
    case 16: recovery(world, 240); return 0;
    case 17: recovery(world, 241); return 0;
    case 18: recovery(world, 243); return 0;
    case 19: recovery(world, 242); return 0;
    case 20: recovery(world, 244); return 0;
    case 21: recovery(world, 245); return 0;
    case 22: recovery(world, 246); return 0;
    case 41: recovery(world, 259); return 0;
    case 42: recovery(world, 260); return 0;
    case 49: recovery(world, 267); return 0;
    case 50: recovery(world, 268); return 0;
    // The second half of the rise begun in 41 and 42, ending in free control with shape value 5
    // back at 942.
    case 43: case 44:
      blend_to_special(world, s == 43 ? 261 : 262);
      if (at_end(world, false, s == 43 ? 261 : 262)) {
        enter(c, 0);
        c.shape.values[5] = 942;
      }
      return 0;
    case 45: case 46:
      blend_to_special(world, s == 45 ? 263 : 264);
      if (at_end(world, false, s == 45 ? 263 : 264)) {
        enter(c, s == 45 ? 47 : 48);
        // Time that the hold entered here leaves before a death counts, read by held.
        c.state_timer = 0xA000;
      }
      falls_by(c.step_speed, (world.clock.delta_time * 2048 / 136) >> 3);
      c.next_speed = c.step_speed;
      return 0;
    default:
      return 0;  // no step of their own
  }
}

// The step of free control. The lower body goes first because it may leave for another state, and
// then the upper body must not act on it.
void free(world::World& world, sounds::Sinks& sinks) {
  using upper_body::Next;
  auto& c = world.corve;
  lower_body::update(world, sinks);
  if (c.control_state > 1) return;
  // The aim time survives only in upper states 20 and 25.
  if (c.upper_state != 20 && c.upper_state != 25) c.aim.aim_timer = 0;
  const Next next = c.upper_state <= 18 ? upper_body::follow(world) : weapon_use::step(world, sinks);
  if (next == Next::End) return;
  if (next == Next::Tail) {
    upper_body::sounds(world, sinks);
    const std::int32_t u = c.upper_state;
    const bool kicks = u == 0 || u == 1 || u == 4 || u == 5 || u == 8 || u == 11 || u == 12 || u == 19;
    // Starting to aim goes before a kick, and a kick is possible only from the listed upper
    // states. A kick that starts ends the step before the aim control.
    if (!weapon_use::aim_start(world) && kicks && upper_body::kick_check(world)) return;
  } else if (upper_body::kick_check(world)) {
    return;
  }
  weapon_use::aim_control(world);
}

}  // namespace game::corve::logic
