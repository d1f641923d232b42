/*
 * Runs the starting, held, fallen and first-meeting states of a character, along with its damage
 * and attacks. start() turns the spawn step into a control state, and the state functions then
 * steer, take the pending damage and move on to another state. Damage is taken after steering and
 * before planned transitions, so a hit can override them through struck(). attack() reads the
 * posed bones and writes to the same point list that the body code uses, so its points hold only
 * until the next use. The map map0_s01 has its own start and its own rules for going down.
 */
#include "game/src/chars/air_skrell/common.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/combat.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/physics.hpp"
#include "game/src/sound/requests.hpp"

namespace game::chars::air_skrell::detail {

// A selected spawn list replaces the default points altogether: an index past its end gives null
// and does not fall back to record->spawns.
const records::maps::Spawn* spawn_entry(const world::World& w, std::int32_t p) {
  const auto* record = w.data->map(w.map.name);
  if (!record || p < 0) return nullptr;
  const auto i = static_cast<std::size_t>(p);
  if (w.chars.spawn_list && *w.chars.spawn_list < record->spawn_sets.size()) {
    const auto& points = record->spawn_sets[*w.chars.spawn_list].points;
    return i < points.size() ? &points[i] : nullptr;
  }
  return i < record->spawns.size() ? &record->spawns[i] : nullptr;
}

std::uint32_t angles_to_target(world::World& w, std::size_t slot) {
  return angles_to(w, slot_of(w, slot).position, fields(w, slot).target);
}

// Keyframe, time and blend are reset along with the status, since play() would otherwise enter the
// new row with the old row's time.
void set_status(world::World& w, std::size_t slot, std::uint8_t status) {
  Character& c = slot_of(w, slot);
  const std::int16_t k = start_keyframe(w, status);
  c.anim.status = status;
  c.anim.keyframe = k;
  c.anim.time = maths::shl(k, 12);
  c.anim.alpha = 0;
}

void straighten_head(world::World& w, std::size_t slot) { head_toward(w, slot, 0); }

// Movement and falling are loaded from their table entries, but facing takes only a rate from its
// entry and aims at 0, so no new turn is asked for while the head straightens.
void fall_channels(world::World& w, Moves moves, std::size_t slot, std::size_t move_entry, std::size_t fall_entry,
                   std::size_t turn_entry) {
  load(w, MOVE, moves, move_entry);
  load(w, FALL, moves, fall_entry);
  channel(w, FACING)[TARGET] = 0;
  channel(w, FACING)[RATE] = move(moves, turn_entry).rate;
  straighten_head(w, slot);
}

}  // namespace game::chars::air_skrell::detail

namespace game::chars::air_skrell::cafe {

using namespace detail;

namespace {

constexpr std::uint32_t HELD_BIT = 0x10000;
// Marks raised in the flags field. start() wipes them with the rest of the flags; otherwise this
// code only sets these four.
constexpr std::uint32_t STRUCK = 0x8, KILLED = 0x40, GOES_FOR = 0x10, CRY = 0x20;

bool cafe_map(const world::World& w) { return w.map.name == "map0_s01"; }

// Starts `status` unless it already plays.
void status_if_new(world::World& w, std::size_t slot, std::uint8_t status) {
  if (slot_of(w, slot).anim.status != status) set_status(w, slot, status);
}

bool hit_player(const Character& c) { return c.attack.hit_mask == 0xFFFFFFFFu; }

}  // namespace

// On entry state_step holds the spawn step, so it is read before the chosen row overwrites it. The
// spawn point number varies the behaviour: point 7 gets choice 0 and intent 1, point 8 gets choice
// 1 and intent 2, unless the row sets its own intent.
void start(world::World& world, std::size_t slot) {
  Character& c = slot_of(world, slot);
  const std::int32_t p = c.spawn_point;
  const std::uint8_t step = c.state_step;
  Fields& f = fields(world, slot);
  f.choice = p % 2 == 1 ? 0 : 1;
  f.intent = p % 3 == 1 ? 1 : p % 3 == 2 ? 2 : 0;
  f.flags = 0;
  struct Row {
    std::uint8_t state, step, status, variant;
    std::int8_t intent;  // -1: the default
  };
  Row row{};
  if (cafe_map(world)) {
    // held() passes 13 when the hold is over; other steps on this map begin the hold.
    if (step == 13) {
      if (world.save.map == 1) {
        row = {46, 0, 5, 2, 2};
        f.choice = 1;
      } else {
        row = {18, 0, 39, 2, -1};
      }
    } else {
      // Returns without choosing a status, because held() sets one at its step 0.
      c.control_state = 1;
      c.state_step = 0;
      f.variant = 4;
      f.choice = 1;
      f.intent = 3;
      f.flags = HELD_BIT;
      return;
    }
  } else {
    switch (step) {
      case 0: case 2: row = {5, 0, 51, 1, -1}; break;
      case 3: row = {19, 0, 39, 1, -1}; break;
      case 4: row = {4, 64, 51, 0, -1}; break;
      case 5: row = {18, 64, 39, 0, -1}; break;
      case 6: row = {33, 64, 35, 0, 2}; break;
      case 7: row = {33, 66, 35, 0, 2}; break;
      case 8: row = {9, 0, 29, 1, 4}; break;
      case 9: row = {19, 0, 39, 3, 2}; break;
      case 10: row = {33, 67, 35, 0, 2}; break;
      case 11: row = {33, 65, 35, 0, 2}; break;
      default: row = {3, 0, 47, 1, -1}; break;  // 1, and 12 or more
    }
    if (step == 9) c.health = maths::mul(c.health, 4);
    // Takes a quarter away, so 100 becomes 75, whereas step 9 above makes it 400.
    if (step == 10) c.health = maths::sub(c.health, c.health / 4);
  }
  c.control_state = row.state;
  c.state_step = row.step;
  f.variant = row.variant;
  if (row.intent >= 0) f.intent = static_cast<std::uint8_t>(row.intent);
  // held() waits for status 39 before calling here, so that status may already be playing, and
  // setting it again would throw it back to its first keyframe.
  status_if_new(world, slot, row.status);
}

// Takes the pending damage times scale / 4096 off health and grades the hit: 0 asks for no
// reaction, 1 is a strong hit, 2 one from the front, 3 brings the character down and 4 does so
// hard. Pending damage is cleared while health is above 0, so a scale of 0 discards it.
std::int32_t take_damage(world::World& world, std::size_t slot, std::int32_t scale) {
  Character& c = slot_of(world, slot);
  const Fields& f = fields(world, slot);
  std::int64_t d = c.damage;
  // Variant 3 takes half from attacks 33 and 34 and half as much again from 1 and 4: 1000 becomes
  // 500 or 1500.
  if (f.variant == 3) {
    if (c.attack_received == 33 || c.attack_received == 34) d /= 2;
    else if (c.attack_received == 1 || c.attack_received == 4) d += d / 2;
  }
  // Once health is at or below this level, a hit that costs anything returns 3 or 4. On map0_s01
  // that takes the last of its health.
  const std::int32_t fall_at = cafe_map(world) ? 0 : 0x78000;
  std::int64_t l = d;
  if (c.health > 0) {
    if (c.anim.status == 43) c.health = std::max(maths::sub(c.health, maths::mul(10, world.clock.delta_time)), 0);
    c.damage = 0;
    l = (d * scale) >> 12;
    c.health = s32(std::max<std::int64_t>(std::int64_t{c.health} - l, 0));
    if (l <= 0 && c.health >= 1) return 0;
    const auto& kinds = world.data->tables.attack_kinds;
    const std::int32_t i = c.attack_received;
    const std::uint8_t m = i >= 0 && static_cast<std::size_t>(i) < kinds.size() ? kinds[static_cast<std::size_t>(i)].hurt_kind : 0;
    if (c.health > fall_at) {
      // Headings more than 1365 apart, about 120 degrees, mean that the two are roughly facing
      // each other.
      if (f.variant != 3 && m == 2 && std::abs(rel(world.corve.heading() - c.rotation[1])) > 1365) return 2;
      // Unless the attack's hurt kind is 1, a hit must cost more than 81920 to count as strong, or
      // 184320 for variant 3.
      return m == 1 || l > (f.variant == 3 ? 0x2D000 : 0x14000) ? 1 : 0;
    }
  }
  // Also reached when health was already gone on entry; l is then the pending damage without the
  // scale.
  return l > 20480 ? 4 : 3;
}

// Turns a take_damage() result into a new state and a mark. Results 3 and 4 mark STRUCK while some
// health is left and KILLED otherwise; 1 and 2 mark STRUCK.
void struck(world::World& world, std::size_t slot, std::int32_t result, std::uint8_t on_strong, std::uint8_t on_front,
            std::uint8_t on_down) {
  if (result == 0) return;
  Fields& f = fields(world, slot);
  if (result >= 3) {
    go(world, slot, on_down);
    f.flags |= slot_of(world, slot).health >= 1 ? STRUCK : KILLED;
  } else {
    go(world, slot, result == 1 ? on_strong : on_front);
    f.flags |= STRUCK;
  }
}

// Decides by chance whether a death reaches strike_spawn_mark(). The odds depend on the step the
// character started with, where an override set for the spawn point beats the map's entry.
void record_death(world::World& world, std::size_t slot) {
  const std::int32_t p = slot_of(world, slot).spawn_point;
  if (p < 0 || p > 31) return;
  const auto* entry = spawn_entry(world, p);
  std::int32_t start = entry ? static_cast<std::uint8_t>(entry->flags) : 0;
  const auto& overrides = world.chars.spawn_steps;
  if (static_cast<std::size_t>(p) < overrides.size() && overrides[static_cast<std::size_t>(p)].set == 1) {
    start = overrides[static_cast<std::size_t>(p)].step;
  }
  // Chances out of 4096 that the mark is left alone, for starting steps 1 to 10. Step 2 has 1228,
  // about 30%, while step 10 has 4096, which rand12() stays below, so its mark is never struck.
  static constexpr std::int32_t KEEP[] = {0, 1228, 1228, 2867, 2867, 2867, 2867, 0, 0, 4096};
  const std::int32_t keep = start >= 1 && start <= 10 ? KEEP[start - 1] : 2867;
  if (rand12(world) < keep) return;
  if (world.save.difficulty >= 1) {
    const std::uint32_t x = draw(world);
    // A second way out above the lowest difficulty: the masked value is a multiple of 32, and 307
    // of the 1024 possible ones lie below 9817, about 30%.
    if ((mix16_17(x) & 0x7FE0) < 9817) return;
  }
  strike_spawn_mark(world, p);
}

// Steps 0, 2 and 4 start an animation and move to the following odd step, which waits. Nothing
// here leads out of 1, 3 or 5, so the step has to be advanced from outside. Step 6 waits for
// status 39, and step 7 hands over to start(). The shared flag raised first makes place_model()
// drop its offset.
void held(world::World& world, std::size_t slot) {
  shared(world).flags = s32(static_cast<std::uint32_t>(shared(world).flags) | 0x80000000u);
  Character& c = slot_of(world, slot);
  Fields& f = fields(world, slot);
  switch (c.state_step) {
    case 0: set_status(world, slot, 47); c.state_step = 1; f.flags |= HELD_BIT; break;
    case 1: case 3: f.flags |= HELD_BIT; break;
    case 2: set_status(world, slot, 49); c.state_step = 3; f.flags |= HELD_BIT; break;
    case 4: set_status(world, slot, 31); c.state_step = 5; f.flags &= ~HELD_BIT; break;
    case 5: f.flags &= ~HELD_BIT; break;
    case 6: if (c.anim.status == 39) c.state_step = 7; break;
    case 7:
      c.control_state = 0;
      c.state_step = 13;
      start(world, slot);
      break;
    default: break;
  }
  // Scale 0 throws away whatever damage came in during the hold, at no cost in health.
  take_damage(world, slot, 0);
}

// Step 0 is lying or settling, step 1 a body that is finished with, and step 2 the reaction to a
// hard hit, which returns to 0 once statuses 24 and 25 are over.
void fallen(world::World& world, Moves moves, std::size_t slot) {
  fall_channels(world, moves, slot, 2, 11, 30);
  Character& c = slot_of(world, slot);
  const std::uint8_t began = c.anim.status;
  if (c.state_step == 2) {
    take_damage(world, slot, 2048);
    if (began != 24 && began != 25) slot_of(world, slot).state_step = 0;
    return;
  }
  if (c.state_step == 1) {
    take_damage(world, slot, 0);
    return;
  }
  if (c.state_step != 0) return;
  // Settling: it slides toward the lowest floor around while one is lower.
  bool on_top = false;
  {
    const Fields& f = fields(world, slot);
    const std::int32_t x = c.position[0], z = c.position[2];
    const std::int32_t h = ground_height(world, x, z);
    // Sliding is considered only when all other motion has died down and the body rests on the
    // floor.
    const bool settled = c.fall_speed >= 0 && c.move_speed == 0 && c.position[1] >= h && f.turn_speed == std::array<std::int16_t, 3>{} &&
                         f.head_turn_speed == 0 && f.push_speed == 0;
    if (settled) {
      // Heights grow downward, so a neighbour counts only if it is at least 128 lower. With h at
      // 0, samples of 100, 128, 300 and 300 end with a count of 2: the first 300 displaces 128 and
      // the second ties with it.
      std::int32_t reference = maths::add(h, 128), count = 0;
      std::uint32_t mask = 0;
      for (int i = 0; i < 8; ++i) {
        const std::int32_t a = i * 512;
        const std::int32_t fh = ground_height(world, maths::add(x, detail::sin(world, a) >> 3),
                                              maths::add(z, detail::cos(world, a) >> 3));
        if (fh > reference) reference = fh, count = 1, mask = 1u << i;
        else if (fh == reference) mask |= 1u << i, ++count;
      }
      if (count == 0) {
        on_top = true;
      } else {
        // Picks among the tied directions with equal chances: a draw of 3000 and a count of 2 give
        // k = 1, the second bit set in the mask.
        std::int32_t k = (rand12(world) * count) >> 12;
        int dir = 0;
        for (; dir < 8; ++dir) {
          if (!(mask & (1u << dir))) continue;
          if (k-- == 0) break;
        }
        shared(world).flags = s32(static_cast<std::uint32_t>(shared(world).flags) | (1u << 29));
        const std::int32_t a = dir * 512, s = world.clock.delta_time >> 1;
        Character& me = slot_of(world, slot);
        const Shape kept = me.shape;
        // Zeroed for this one collision query; the saved shape is put back as soon as it returns.
        me.shape.values[4] = 0;
        physics::Collided out;
        with_space(world, slot, 0, [&](QuerySpace& q) {
          physics::Physics::collide_character(out, q.physics, q.space(), q.asker, q12(detail::sin(world, a), s), s,
                                              q12(detail::cos(world, a), s));
          return 0;
        });
        Character& after = slot_of(world, slot);
        after.shape = kept;
        after.position[0] = maths::add(after.position[0], out.dx);
        after.position[2] = maths::add(after.position[2], out.dz);
        // The sideways move can change which floor applies, so the height is limited by the ground
        // at the new spot.
        after.position[1] = std::min(maths::add(after.position[1], out.dy),
                                     ground_height(world, after.position[0], after.position[2]));
      }
    }
  }
  // Sinking, or dropping out of the map.
  Character& s = slot_of(world, slot);
  const std::int32_t kind = ground_kind(world, s.position[0], s.position[2]);
  const std::int32_t floor = ground_height(world, s.position[0], s.position[2]);
  // Past a depth of 0x8000, or on the floor of ground kind 7, the body is taken away: it is set
  // 409600 from corve on both axes and its death is recorded.
  if (s.position[1] >= 0x8000 || (kind == 7 && s.position[1] >= floor)) {
    take_damage(world, slot, 0);
    Character& g = slot_of(world, slot);
    if (kind == 7 && g.position[1] < 0x8000) sound::requests::sfx::play_at_with_pitch(world, 1590, g.position, 128, 0);
    g.position[0] = maths::add(world.corve.x, 409600);
    g.position[2] = maths::add(world.corve.z, 409600);
    record_death(world, slot);
    return;
  }
  if (s.health <= 0) {
    take_damage(world, slot, 0);
    // Death counts only if status 53 was already playing when the call began and the body has no
    // lower ground to slide to. Moving to step 1 makes later calls return early, so this death is
    // recorded once.
    if (began == 53 && on_top) {
      slot_of(world, slot).health = -1;
      effects::blood::pools_under(world, slot, 9, 2);
      slot_of(world, slot).state_step = 1;
      record_death(world, slot);
    }
    return;
  }
  s.flags |= 0x2;
  const std::int32_t r = take_damage(world, slot, 4096);
  Character& after = slot_of(world, slot);
  // Only a hard hit disturbs a character that is down. A fatal one goes to status 10; otherwise
  // status 24 plays under step 2, where damage is halved.
  if (r == 4) {
    if (after.health < 1) {
      after.anim.status = 10;
      fields(world, slot).flags |= KILLED;
    } else {
      after.anim.status = 24;
      after.state_step = 2;
      fields(world, slot).flags |= STRUCK;
    }
  } else if (cafe_map(world)) {
    // Lying here drains health by itself: a delta time of 4096 costs 40960, so it dies in the end
    // without another hit.
    after.health = std::max(maths::sub(after.health, maths::mul(10, world.clock.delta_time)), 0);
  }
}

// Handles control states 46 to 51, which pass control among themselves through go() until 51 leads
// out to state 2.
void first_meeting(world::World& world, Moves moves, std::size_t slot, std::uint8_t state) {
  Character& c = slot_of(world, slot);
  Fields& f = fields(world, slot);
  const auto& p = world.corve;
  switch (state) {
    case 46: {
      if (c.state_step == 0 && c.anim.status == 5 && c.anim.keyframe <= 8203) {
        f.flags |= CRY;
        f.timer = 0x4000;
        c.state_step = 1;
        alert(world, slot, true);
      } else if (c.state_step == 1 && (c.anim.status == 38 || c.anim.status == 39)) {
        c.state_step = 2;
        f.timer = 0x4000;
      }
      route::target_toward(world, slot, 4096, heading_of(angles_to(world, c.position, {p.x, p.y, p.z})));
      flight::hover_toward_target(world, moves, slot);
      if (const std::int32_t r = take_damage(world, slot, 4096)) return struck(world, slot, r, 50, 50, 51);
      const Character& s = slot_of(world, slot);
      const bool aimed = p.target.present == 1 && p.target.id == s.id;
      // Hovering ends when the timer has run out, when corve aims at this character, or when corve
      // is 26625 or more away.
      if (fields(world, slot).timer == 0 || aimed || distance_to(s, p.x, p.z) >= 26625) {
        go(world, slot, 47);
        fields(world, slot).flags |= GOES_FOR;
      }
      return;
    }
    case 47: {
      if (c.state_step == 0) {
        f.timer = 6144;
        c.state_step = 1;
      } else if (c.state_step == 1 && distance_to(c, f.target[0], f.target[2]) < 2048) {
        // Coming within 2048 of the previous target sends it back to step 0, so the next call
        // restarts the timer.
        c.state_step = 0;
      }
      route::target_by_corve(world, slot);
      flight::fly_to_waypoint(world, moves, slot);
      if (const std::int32_t r = take_damage(world, slot, 4096)) return struck(world, slot, r, 50, 50, 51);
      const Character& s = slot_of(world, slot);
      const Fields& g = fields(world, slot);
      const std::int64_t above = std::int64_t{g.target[1]} - s.position[1] + 818;
      // A height difference outside -818 to 3275 sets reach to -1, which no distance is below, so
      // a single comparison covers both limits. The turn limit amounts to about 8 degrees either
      // way.
      const std::int32_t reach = above >= 0 && above <= 4093 ? s.shape.values[4] + 614 : -1;
      const std::int32_t turn = turn_to(s, g.target[0], g.target[2]);
      if (distance_to(s, g.target[0], g.target[2]) < reach && turn >= -91 && turn <= 90) go(world, slot, 49);
      return;
    }
    case 48: {
      if (c.state_step == 0) {
        f.timer = 8192;
        c.state_step = 1;
      }
      route::target_by_corve(world, slot);
      flight::glide_toward_target(world, moves, slot);
      if (const std::int32_t r = take_damage(world, slot, 4096)) return struck(world, slot, r, 50, 50, 51);
      if (distance_to(slot_of(world, slot), p.x, p.z) > 8192 || fields(world, slot).timer == 0) go(world, slot, 47);
      return;
    }
    case 49: {
      bool ended = false, missed = false;
      if (c.state_step == 0) c.state_step = 1;
      switch (c.state_step) {
        case 1:
          if (c.anim.status == 39) set_status(world, slot, 4), c.state_step = 2;
          break;
        case 2:
          if (c.anim.status == 5 && c.anim.keyframe < 8192) c.state_step = 3, f.flags |= CRY;
          break;
        case 3:
          if (c.anim.status == 39) ended = true;
          else if (hit_player(c)) c.state_step = 4, ended = missed = true;
          break;
        case 4:
          if (c.anim.status == 39) ended = missed = true;
          break;
        default: break;
      }
      route::target_by_corve(world, slot);
      flight::turn_to_target(world, moves, slot);
      // During the attack damage counts about 1.2 times, 4915 / 4096, and a hit wins over an
      // attack that ends in the same call.
      if (const std::int32_t r = take_damage(world, slot, 4915)) return struck(world, slot, r, 50, 50, 51);
      if (!ended) return;
      // A hit on the player sets this as well, so it leads to state 48 for certain; only an attack
      // that ends without one lets coin() choose.
      if (missed) return go(world, slot, 48);
      go(world, slot, coin(world) ? 47 : 48);
      return;
    }
    case 50: {
      const bool done = reaction(world, slot, 14);
      flight::glance_at_target(world, moves, slot);
      // Damage counts about 0.6 times while reacting, and results 1 and 2 are dropped, so lighter
      // hits do not restart the reaction.
      const std::int32_t r = take_damage(world, slot, 2457);
      if (r >= 3) return struck(world, slot, r, 51, 51, 51);
      if (done) {
        go(world, slot, 47);
        fields(world, slot).intent = 3;
      }
      return;
    }
    case 51: {
      const bool done = reaction(world, slot, 20);
      fall_channels(world, moves, slot, 7, 19, 35);
      // The result is ignored because the character is already going down; the call still takes
      // the health off.
      take_damage(world, slot, 2457);
      if (done) {
        go(world, slot, 2);
        fields(world, slot).intent = 1;
      }
      return;
    }
    default: return;
  }
}

void attack(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot) {
  Character& c = slot_of(world, slot);
  const std::uint8_t state = c.control_state;
  // Without an engaged corve only these four states may attack. Resetting the phase lets the next
  // attack choose its kind anew.
  if (!corve_engaged(world) && state != 12 && state != 25 && state != 40 && state != 49) {
    c.attack.phase = 0;
    return;
  }
  // At most two points of a set are placed: the first becomes the attack's origin and the second
  // gives its direction.
  const auto first_two = [&](std::size_t set, std::size_t at) {
    const auto& pts = tables.bone_points[set].points;
    body::place_points(world, slot, std::span(pts).first(std::min<std::size_t>(pts.size(), 2)), at);
  };
  std::uint8_t kind = 0;
  bool two = false;
  const std::uint8_t status = c.anim.status;
  if (status == 3 || status == 5) {
    if (tables.bone_points.size() >= 2) first_two(1, 0);
    kind = status == 3 ? 40 : 41;
  } else if (status == 7) {
    if (tables.bone_points.size() >= 3) first_two(2, 0);
    if (tables.bone_points.size() >= 4) first_two(3, 2);
    kind = 42;
    two = true;
    auto& list = world.chars.air_skrell_points;
    if (list.size() >= 4) {
      for (int i = 0; i < 3; ++i) {
        // Status 7 attacks from between two bone sets, so matching points are averaged: 100 and
        // 300 give 200.
        list[0][i] = s32((std::int64_t{list[0][i]} + list[2][i]) / 2);
        list[1][i] = s32((std::int64_t{list[1][i]} + list[3][i]) / 2);
      }
    }
  } else {
    return;
  }
  const auto& list = world.chars.air_skrell_points;
  const Point origin = list.size() > 0 ? list[0] : Point{};
  const Point second = list.size() > 1 ? list[1] : Point{};
  const std::uint32_t dir = angles_to(world, origin, second);
  const auto table = queries::anim_table(world, "air_skrell");
  if (!table) return;
  Character& s = slot_of(world, slot);
  combat::Attack& a = s.attack;
  // The kind is fixed when an attack begins, while origin and angles below follow the bones on
  // each call.
  if (a.phase == 0) {
    a.kind = kind;
    a.phase = 1;
  }
  a.origin = origin;
  a.yaw = static_cast<std::uint16_t>(dir & 0xFFF);
  // The upper half of dir is a signed pitch, converted here to an angle from the vertical: 0 gives
  // 1024, a quarter turn, and 256 gives 768.
  a.from_vertical = static_cast<std::uint16_t>((1024 - static_cast<std::int16_t>(dir >> 16)) & 0xFFF);
  a.shots_left = 100;
  combat::check_attack(world, nullptr, true, slot, false, *table);
  // Any hit is noted in the flags, as 0x2 for status 7 and as 0x1 for statuses 3 and 5.
  if (slot_of(world, slot).attack.hit_mask != 0) fields(world, slot).flags |= two ? 0x2u : 0x1u;
}

}  // namespace game::chars::air_skrell::cafe
