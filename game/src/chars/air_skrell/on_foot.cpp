/*
 * Runs control states 3 to 17, the ones spent on the ground, through control(). A handler usually
 * advances its step counter, fills the steering channels by walking or turning, checks for a hit,
 * and then chooses the next state. The hit check comes before that choice because a hit picks a
 * state of its own, which a later change would overwrite. The step counter, timer, target and
 * intent live in the slot and carry a state from frame to frame; what is known of Corve comes from
 * the shared block.
 */
#include "game/src/chars/air_skrell/common.hpp"

namespace game::chars::air_skrell::on_foot {

using namespace detail;

namespace {


// The take damage check of a frame: true when a hit ended the frame.
bool hit(world::World& w, std::size_t slot, std::int32_t scale = 4096) {
  // A non-zero result is handed to struck() with this mode's own reactions, 16 for recoil and 17
  // for the knock-down. Callers must return on true, or their own transition would replace the
  // reaction.
  const std::int32_t r = cafe::take_damage(w, slot, scale);
  if (r == 0) return false;
  cafe::struck(w, slot, r, 16, 16, 17);
  return true;
}

// Turns on the spot: the move row is braked with a distance of 0 while row 30 turns the body
// toward the target.
void turn_block(world::World& w, Moves moves, std::size_t slot) {
  const std::int32_t a = turn_target(w, slot);
  load_braked(w, MOVE, moves, 2, 0);
  turn_row(w, moves, 30, a);
  const std::uint8_t s = status_of(w, slot);
  load(w, FALL, moves, s == 44 || s == 45 ? 12 : 11);
  head_toward(w, slot, std::clamp(a / 2, -682, 682));
}


void walk(world::World& w, Moves moves, std::size_t slot, bool in_place = false) {
  moves::walk_to_waypoint(w, moves, slot, in_place);
}

// Leaves the step at 1, so the next frame enters walk_about() where it starts its timer.
void common_start(world::World& w, Moves moves, std::size_t slot) {
  step_of(w, slot) = 1;
  walk(w, moves, slot);
  if (hit(w, slot)) return;
  if (noticed(w)) go(w, slot, 6);
}

void settle(world::World& w, Moves moves, std::size_t slot) {
  if (step_of(w, slot) == 0) {
    // The point lies straight ahead, so settling keeps the heading it already has.
    targets::target_ground_toward(w, slot, 409, slot_of(w, slot).rotation[1]);
    step_of(w, slot) = 1;
  }
  moves::settle_facing_target(w, moves, slot);
  if (hit(w, slot)) return;
  if (seen(w)) {
    // With intent 0, seeing him isn't enough; the draw must also reach 8192.
    if (fields(w, slot).intent == 0 && shared(w).corve_draw < 8192) return;
    go(w, slot, 10);
    alert(w, slot, true);
    // Set after the change of state; the bit is a sound request that sound_step() reads at the
    // start of the next frame.
    fields(w, slot).flags |= 0x10;
  } else if (blocked(w, slot)) {
    go(w, slot, 7);
  }
}

// States 4 and 5: walking about, or back toward the spawn point.
void wander(world::World& w, Moves moves, std::size_t slot, bool home) {
  Character& c = slot_of(w, slot);
  if (c.state_step == 0) {
    if (home) {
      // A non-zero choice widens the trip: 0x3000 toward the spawn point and a radius of 20480,
      // against 8192 and 0x4000.
      const bool choice = fields(w, slot).choice != 0;
      const Point p = targets::toward_spawn(w, slot, choice ? 0x3000 : 8192);
      targets::target_ground_near(w, slot, p[0], p[2], choice ? 20480 : 0x4000);
      route::plan_route(w, slot);
    } else {
      // This target just supplies the centre for the second call, which settles the real one
      // within 0x3000 of it.
      targets::target_ground_toward(w, slot, 0x4000, c.rotation[1]);
      const Point t = fields(w, slot).target;
      targets::target_ground_near(w, slot, t[0], t[2], 0x3000);
    }
    return common_start(w, moves, slot);
  }
  if (c.state_step == 64 && !home) {
    appear::place_around_corve(w, slot, 0, 0);
    // The heading is read again here because the placing may have turned the creature.
    targets::target_ground_toward(w, slot, 0x1E000, slot_of(w, slot).rotation[1]);
    fields(w, slot).timer = 61440;
    return common_start(w, moves, slot);
  }
  const std::int32_t r =
      home ? walk_about(w, slot, c.anim.status, 2048, 0x6000, false) : walk_about(w, slot, c.anim.status, 4096, 0x8000, true);
  walk(w, moves, slot);
  if (hit(w, slot)) return;
  const bool n = noticed(w);
  // 1 is a take-off into hovering and 2 one into gliding. The state is held until the stance
  // agrees, and having noticed something then picks the airborne state instead of breaking off the
  // take-off.
  if (r == 1) {
    if (stance(w, slot) == 2) go(w, slot, n ? 20 : home ? 19 : 18);
  } else if (r == 2) {
    if (stance(w, slot) == 3) go(w, slot, n ? 35 : home ? 34 : 33);
  } else if (n) {
    go(w, slot, 6);
  }
}

void watch(world::World& w, Moves moves, std::size_t slot, bool alerted) {
  const bool n = noticed(w), s = seen(w), wd = drawn(w);
  // The result is 0 or 1 on the ground (1 when an undisturbed wait ran out), 2 for a take-off into
  // plain hovering and 3 for the other one. The alerted form searches a wider radius, 8192 against
  // 6144, and leaves the ground more readily, 2048 against 1228.
  const std::int32_t o = alerted ? watch_on_foot(w, slot, status_of(w, slot), n, shared(w).corve_noise, 8192, 2048,
                                                 heard(w) || wd, n)
                                 : watch_on_foot(w, slot, status_of(w, slot), n, shared(w).corve_noise, 6144, 1228,
                                                 wd || s, wd || s);
  walk(w, moves, slot);
  if (hit(w, slot)) return;
  if (o < 2) {
    if (alerted ? s : (wd || s)) return go(w, slot, alerted ? 8 : 7);
    if (o == 1) {
      if (alerted) {
        if (rand12(w) < calm_chance(w, slot)) go(w, slot, 6);
      } else if (!coin(w) && rand12(w) < calm_chance(w, slot)) {
        // Calming down fully needs a coin toss on top of the calm chance, while stepping down from
        // the alerted state needs the chance alone.
        go(w, slot, 15);
      }
    }
    return;
  }
  // The take-off status is already set, so sight and noise are left aside until the creature is
  // ready to hover.
  if (!hover_ready(w, slot)) return;
  if (alerted && s) return go(w, slot, 22);
  go(w, slot, o == 2 ? 20 : 21);
}

void size_up(world::World& w, Moves moves, std::size_t slot) {
  const std::int32_t g = ground::leaves_ground(w, slot);
  const std::int32_t k = fields(w, slot).choice ? 1637 : 819;
  std::uint8_t& step = step_of(w, slot);
  // Taken before the step moves on to 1, so the decision to go for him is made once per round and
  // not on each frame.
  const bool going_for = step == 0;
  const auto half_way = [&] {
    const AirSkrells& a = shared(w);
    targets::target_ground_toward(w, slot, a.corve_distance / 2, heading_of(static_cast<std::uint32_t>(a.corve_angles)));
  };
  if (step == 0) {
    fields(w, slot).timer = 8192;
    alert(w, slot, true);
    step = 1;
  }
  switch (step_of(w, slot)) {
    case 1:
      half_way();
      // The mask leaves 1024 values in steps of 32, and 307 of them (0 to 9792) pass, so about
      // three in ten even draws take off.
      if (ground::room_to_fly(w, slot) && (mix16_17(draw(w)) & 0x7FE0) <= 9816) step_of(w, slot) = 4;
      else step_of(w, slot) = rand12(w) >= k ? 3 : 2;
      turn_block(w, moves, slot);
      break;
    case 2:
      // Reaching the point goes back to step 1 for a new choice on the same timer. When the timer
      // runs out, step 0 opens a new round, with a fresh timer and a fresh decision to go for him.
      if (g != 0) step_of(w, slot) = 4;
      else if (fields(w, slot).timer != 0) { if (to_target(w, slot) < 4096) step_of(w, slot) = 1; }
      else step_of(w, slot) = 0;
      walk(w, moves, slot);
      break;
    case 3:
      half_way();
      if (g != 0) {
        step_of(w, slot) = 4;
        turn_block(w, moves, slot);
      } else if (fields(w, slot).timer != 0) {
        const std::int32_t a = turn_target(w, slot);
        // Inside this narrow band the body stops turning and the head does the rest, which keeps
        // it from hunting back and forth around the bearing.
        if (a < -113 || a > 112) turn_block(w, moves, slot);
        else moves::settle_facing_target(w, moves, slot);
      } else {
        step_of(w, slot) = 0;
        turn_block(w, moves, slot);
      }
      break;
    case 4:
      // The take-off waits for a status that allows it. Steps 4 and 5 both lead to state 22 below,
      // but just once it is ready to hover.
      if (take_off_status(status_of(w, slot))) set(w, slot, 44), step_of(w, slot) = 5;
      turn_block(w, moves, slot);
      break;
    default:
      turn_block(w, moves, slot);
      break;
  }
  if (hit(w, slot)) return;
  if (going_for) {
    steps::go_for_corve(w, slot, ground::chance_of_going_at(w, slot, shared(w).corve_distance), bolder_chance(w, slot), 10,
                        14);
    // 8 is this state's own number; any other value means the decision above has already moved on,
    // and the checks below would undo it.
    if (slot_of(w, slot).control_state != 8) return;
  }
  const std::uint8_t now = step_of(w, slot);
  if (now == 4 || now == 5) {
    if (hover_ready(w, slot)) go(w, slot, 22);
  } else if (!seen(w)) {
    go(w, slot, 7);
  }
}

// While resting, the step counts slices of 0x8000 on the timer, which starts at seven of them
// (0x38000). At each slice edge it changes status, asks for sound 2 and moves to step 8 until the
// status is back at 29. When the timer reaches 0 the rest ends in state 15 and the death is
// recorded.
void rest(world::World& w, Moves moves, std::size_t slot) {
  Character& c = slot_of(w, slot);
  Fields& f = fields(w, slot);
  bool over = false;
  if (c.state_step == 0) {
    targets::target_ground_toward(w, slot, 409, c.rotation[1]);
    step_of(w, slot) = 7;
    fields(w, slot).timer = 0x38000;
  } else if (c.state_step <= 7) {
    if (f.timer == 0) {
      set(w, slot, 46);
      go(w, slot, 15);
      cafe::record_death(w, slot);
      over = true;
    } else if (c.anim.status == 29 && std::int64_t{c.state_step - 1} * 0x8000 >= f.timer) {
      set(w, slot, 26);
      c.state_step = 8;
      f.flags |= 0x4;
    }
  } else if (c.state_step == 8) {
    // Gives back what update() took off this frame, so the countdown stands still during the cry.
    f.timer += static_cast<std::uint32_t>(std::max(w.clock.delta_time, 0));
    if (c.anim.status == 29) {
      f.timer = static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::int64_t{f.timer} - 12 * rand12(w)));
      // Rounds down to the slice the timer is now in: 190000 gives 5 + 1 = 6, and the next cry
      // comes at 5 * 0x8000 = 163840. The added 1 keeps the step off 0, which would start the rest
      // again.
      c.state_step = static_cast<std::uint8_t>(f.timer / 0x8000 + 1);
    }
  }
  moves::settle_facing_target(w, moves, slot);
  if (hit(w, slot) || over) return;
  // Hits count in any status, but waking waits for an odd one.
  if (!(status_of(w, slot) & 1)) return;
  if (seen(w)) {
    if (fields(w, slot).intent == 0 && shared(w).corve_draw < 8192) return;
    set(w, slot, 46);
    go(w, slot, 10);
    alert(w, slot, true);
    fields(w, slot).flags |= 0x10;
    fields(w, slot).intent = 3;
  } else if (blocked(w, slot) || drawn(w) || shared(w).corve_noise > 40960) {
    set(w, slot, 46);
    go(w, slot, 7);
    // Intent 3 is remembered past this state; strike() lowers it to 2 after its next blow.
    fields(w, slot).intent = 3;
  }
}

void go_for(world::World& w, Moves moves, std::size_t slot) {
  targets::target_corve_edge(w, slot);
  const std::int32_t d = shared(w).corve_distance;
  bool strike = false;
  std::uint8_t& step = step_of(w, slot);
  switch (step) {
    case 0: {
      const std::uint32_t r = draw(w);
      // Adds 0 to 16380, in steps of 4, to the distance for this one choice. A glide needs a sum
      // above 0x8000, so he must be more than 16388 away for it to be possible at all.
      const std::int32_t dd = d + static_cast<std::int32_t>(((r >> 17) ^ (r >> 18)) & 0x3FFC);
      if (ground::way_ahead_clear(w, slot) && dd > 0x8000) step_of(w, slot) = 4;
      else if (ground::room_to_fly(w, slot)) step_of(w, slot) = dd <= 0x4000 && coin(w) ? 1 : 2;
      else step_of(w, slot) = 1;
      fields(w, slot).timer = 0x4000;
      break;
    }
    case 1: {
      const std::int32_t g = ground::leaves_ground(w, slot);
      // Here 1 asks for a hovering take-off (step 2) and 2 for a gliding one (step 4).
      if (g == 1) { step_of(w, slot) = 2; break; }
      if (g == 2) { step_of(w, slot) = 4; break; }
      const std::int32_t c = to_target(w, slot);
      if (c < 4505) {
        const Character& s = slot_of(w, slot);
        const auto& p = w.corve;
        // Compares a height on its own body with the span of his shape. Outside that span a blow
        // from the ground is passed over for a take-off if there is room; otherwise it strikes
        // when closer than 2457 and turned to within about 256 of him. The sums are 64-bit so that
        // they can't overflow.
        const std::int64_t v = std::int64_t{s.position[1]} + s.shape.values[0] + 409;
        const bool outside = v < std::int64_t{p.y} + p.shape.values[0] || v > std::int64_t{p.y} + p.shape.values[2];
        if (ground::room_to_fly(w, slot) && outside) {
          step_of(w, slot) = 2;
        } else {
          const std::int32_t a = turn_target(w, slot);
          strike = c < 2457 && a >= -256 && a <= 255;
        }
      } else if (fields(w, slot).timer == 0) {
        step_of(w, slot) = 0;
      }
      break;
    }
    // Status 44 starts the rise into hovering and 48 the one into gliding; the odd step that
    // follows waits for the stance to match.
    case 2: if (take_off_status(status_of(w, slot))) set(w, slot, 44), step_of(w, slot) = 3; break;
    case 4: if (take_off_status(status_of(w, slot))) set(w, slot, 48), step_of(w, slot) = 5; break;
    default: break;
  }
  walk(w, moves, slot, true);
  if (hit(w, slot)) return;
  const std::uint8_t now = step_of(w, slot);
  if (now == 3) {
    if (stance(w, slot) == 2) go(w, slot, 23);
  } else if (now == 5) {
    if (stance(w, slot) == 3) go(w, slot, 38);
  } else if (strike) {
    // If he is already engaged it springs instead; otherwise the strike waits for a status that
    // allows it, and the state simply repeats until then.
    if (corve_engaged(w)) go(w, slot, 11);
    else if (take_off_status(status_of(w, slot))) go(w, slot, 12);
  } else {
    // Steps 3 and 5 are the take-offs themselves, which go on until they
    // leave the ground; the walk and the waits for a stride to take off from
    // (steps 2 and 4) give up on a stray or on losing sight of him.
    if (ground::strayed(w, slot)) go(w, slot, 14);
    else if (!seen(w)) go(w, slot, 13);
  }
}

void spring(world::World& w, Moves moves, std::size_t slot) {
  switch (step_of(w, slot)) {
    case 0:
      // The mask leaves 4096 values in steps of 8, and 2867 of them pass, so about seven in ten
      // even draws rise at once.
      if (ground::room_to_fly(w, slot) && ((mix16_17(draw(w))) & 0x7FF8) <= 22928) {
        step_of(w, slot) = 2;
      } else {
        fields(w, slot).timer = 8192;
        step_of(w, slot) = 1;
      }
      break;
    case 1: if (ground::leaves_ground(w, slot) != 0) step_of(w, slot) = 2; break;
    case 2: if (take_off_status(status_of(w, slot))) set(w, slot, 44), step_of(w, slot) = 3; break;
    default: break;
  }
  targets::target_ground_at_head_target(w, slot);
  const std::int32_t a = turn_target(w, slot);
  // Row 1 pairs with turn row 29, the same offset of 28 that the walking rows use.
  load(w, MOVE, moves, 1);
  const std::uint8_t st = status_of(w, slot);
  load(w, FALL, moves, st == 44 || st == 45 ? 12 : 11);
  turn_row(w, moves, 29, a);
  head_toward(w, slot, std::clamp(a / 2, -682, 682));
  if (hit(w, slot)) return;
  const bool s = seen(w);
  // Before the rise has begun, he must stay within 8192 and the timer must still run; failing
  // either, it goes for him if seen and searches if not.
  if (step_of(w, slot) != 3) {
    if (shared(w).corve_distance <= 8192 && fields(w, slot).timer != 0) return;
    go(w, slot, s ? 10 : 13);
  } else if (hover_ready(w, slot)) {
    go(w, slot, s ? 24 : 26);
  }
}

// The blow runs in order: step 1 waits for status 47 and starts status 2, step 2 waits for the
// early keyframes of status 3 and asks for sound 5, and step 3 waits for the outcome. A full hit
// mask there means follow; a return to status 47 without it means the blow is merely over. Status
// 51 has a shorter path of its own to the same two endings.
void strike(world::World& w, Moves moves, std::size_t slot) {
  Character& c = slot_of(w, slot);
  const bool f = c.anim.status == 47;
  bool done = false, follow = false;
  if (c.anim.status == 51) {
    if (c.state_step <= 1) c.state_step = 2, c.anim.status = 2;
    else if (c.state_step == 3) done = true;
    else if (c.state_step == 4) done = follow = true;
  } else {
    if (c.state_step == 0) c.state_step = 1;
    switch (c.state_step) {
      case 1: if (f) c.state_step = 2, c.anim.status = 2; break;
      case 2:
        if (c.anim.status == 3 && c.anim.keyframe < 8192) c.state_step = 3, fields(w, slot).flags |= 0x20;
        break;
      case 3:
        if (f) done = true;
        else if (c.attack.hit_mask == 0xFFFFFFFFu) c.state_step = 4, done = follow = true;
        break;
      case 4: if (f) done = follow = true; break;
      default: break;
    }
  }
  const std::int32_t a = turn_target(w, slot);
  load_braked(w, MOVE, moves, 2, 0);
  load_braked(w, FALL, moves, 11, 0);
  turn_row(w, moves, 30, a, true);
  head_toward(w, slot, std::clamp(a / 2, -682, 682));
  // The scale passed is 1.2 times the usual 4096. A hit also discards an ending found this frame.
  if (hit(w, slot, 4915) || !done) return;
  Fields& g = fields(w, slot);
  if (g.intent == 3) {
    // Uses up intent 3. That one time the choice is more cautious: without a follow it goes back
    // to state 10, and even with one a coin decides between 10 and 11.
    g.intent = 2;
    if (!follow) return go(w, slot, 10);
    return go(w, slot, coin(w) ? 10 : 11);
  }
  if (follow) return go(w, slot, 11);
  go(w, slot, coin(w) ? 10 : 11);
}

void search(world::World& w, Moves moves, std::size_t slot) {
  std::uint8_t step = step_of(w, slot);
  if (step == 0) {
    targets::target_ground_at_head_target(w, slot);
    // The local copy is set as well, so the timer and the take-off roll of step 1 happen in this
    // same frame.
    step = step_of(w, slot) = 1;
  }
  if (step == 1) {
    fields(w, slot).timer = 0x4000;
    step_of(w, slot) = 2;
    // 819 of the 2048 masked values pass, about four in ten.
    if (ground::room_to_fly(w, slot) && ((mix16_17(draw(w)) >> 4) & 0x7FF) < 819) step_of(w, slot) = 3;
  } else if (step == 2) {
    const Point h = fields(w, slot).head_target;
    if (ground::leaves_ground(w, slot) != 0) {
      step_of(w, slot) = 3;
    } else if (to_target(w, slot) > 2047) {
      // A point not reached in time gets a new one and a new timer through step 1. A point that
      // was reached is replaced too, but the timer runs on, which lets the search come to an end.
      if (fields(w, slot).timer == 0) {
        targets::target_ground_near(w, slot, h[0], h[2], 8192);
        step_of(w, slot) = 1;
      }
    } else {
      targets::target_ground_near(w, slot, h[0], h[2], 8192);
    }
  } else if (step == 3) {
    if (take_off_status(status_of(w, slot))) set(w, slot, 44), step_of(w, slot) = 4;
  }
  walk(w, moves, slot);
  if (hit(w, slot)) return;
  if (step_of(w, slot) == 4) {
    if (hover_ready(w, slot)) go(w, slot, seen(w) ? 23 : 26);
    return;
  }
  if (ground::strayed(w, slot)) return go(w, slot, 14);
  if (seen(w)) return go(w, slot, 10);
  // Giving up needs an expired timer, nothing drawing it and a failed coin toss, so it can linger
  // past the timer.
  if (!drawn(w) && fields(w, slot).timer == 0 && !coin(w)) go(w, slot, 7);
}

void evade(world::World& w, Moves moves, std::size_t slot) {
  // Read before a take-off status is set below, so the change into the air comes on a later frame.
  const std::int32_t st = stance(w, slot);
  const std::int32_t d = shared(w).corve_distance;
  bool e = false;
  switch (step_of(w, slot)) {
    case 0: {
      e = targets::target_evasive(w, slot);
      bool glide = false;
      if (ground::way_ahead_clear(w, slot)) {
        const Character& c = slot_of(w, slot);
        const std::int32_t b = rel(heading_of(static_cast<std::uint32_t>(shared(w).corve_angles)) - c.rotation[1]);
        // Glides off when he is well to the side or behind, and accepts a smaller angle when he is
        // near: at a bearing of 900 it glides from 10000 away but not from 30000.
        glide = b < -1365 || b > 1365 || (d < 20480 && (b < -682 || b > 682));
      }
      if (glide) {
        // Within 8192 the rise needs no roll; farther off, 819 of 2048 masked values pass, about
        // four in ten.
        step_of(w, slot) = 4;
      } else if (ground::room_to_fly(w, slot) && (d < 8192 || (mix16_17(draw(w)) & 0x7FF0) <= 13096)) {
        step_of(w, slot) = 2;
      } else {
        fields(w, slot).timer = 8192;
        step_of(w, slot) = 1;
      }
      break;
    }
    case 1: {
      const std::int32_t g = ground::leaves_ground(w, slot);
      // The timer starts a new choice only while the point is still 8192 or more away and the path
      // is free; nearer or blocked, a new evasive point is picked at once.
      if (g == 1) step_of(w, slot) = 2;
      else if (g == 2) step_of(w, slot) = 4;
      else if (to_target(w, slot) >= 8192 && !blocked(w, slot)) { if (fields(w, slot).timer == 0) step_of(w, slot) = 0; }
      else e = targets::target_evasive(w, slot);
      break;
    }
    case 2: if (take_off_status(status_of(w, slot))) set(w, slot, 44), step_of(w, slot) = 3; break;
    case 4: if (take_off_status(status_of(w, slot))) set(w, slot, 48), step_of(w, slot) = 5; break;
    default: break;
  }
  walk(w, moves, slot, true);
  if (hit(w, slot)) return;
  const std::uint8_t now = step_of(w, slot);
  if (now == 3) {
    if (st == 2) go(w, slot, 27);
    return;
  }
  if (now == 5) {
    if (st == 3) go(w, slot, 42);
    return;
  }
  if (now == 4) return;
  const std::int32_t c = to_target(w, slot);
  // It turns to fight when target_evasive() returned true, or when he is still close as it nears
  // its point. Being seen stretches close from 0x4000 to 61440.
  if (e || ((seen(w) ? d < 61440 : d < 0x4000) && c < 6144)) {
    go(w, slot, 10);
    fields(w, slot).flags |= 0x10;
    fields(w, slot).intent = 3;
  } else if (d > 0x1E000 && c < 4096) {
    go(w, slot, 7);
  }
}

void calm_down(world::World& w, Moves moves, std::size_t slot) {
  targets::target_ground_toward(w, slot, 2048, slot_of(w, slot).rotation[1]);
  moves::settle_facing_target(w, moves, slot);
  alert(w, slot, false);
  if (hit(w, slot)) return;
  // Variant 0 goes back to wandering, 1 and 3 walk home; another value stays in this state.
  const std::uint8_t v = fields(w, slot).variant;
  if (v == 0) go(w, slot, 4);
  else if (v == 1 || v == 3) go(w, slot, 5);
}

void recoil(world::World& w, Moves moves, std::size_t slot) {
  alert(w, slot, true);
  Character& c = slot_of(w, slot);
  bool over = false;
  switch (c.state_step) {
    case 0:
      if (seen(w)) {
        targets::target_corve_edge(w, slot);
      } else {
        // Out of sight, it faces a point 0x4000 along the line to his position, and the head is
        // given the same point.
        targets::target_ground_toward(w, slot, 0x4000, heading_to(c, w.corve.x, w.corve.z));
        fields(w, slot).head_target = fields(w, slot).target;
      }
      slot_of(w, slot).state_step = 1;
      break;
    // Waits for an odd status before the recoil starts; step 3 then ends it when status 13 gives
    // way to another.
    case 1: if (c.anim.status & 1) c.anim.status = 12, c.state_step = 2; break;
    // Bit 3 asks for the cry, which sound_step() swaps for bit 6 when health is below 1.
    case 2: if (c.anim.status != 12) c.state_step = 3, fields(w, slot).flags |= 0x8; break;
    case 3: over = c.anim.status != 13; break;
    default: break;
  }
  load(w, MOVE, moves, 2);
  load(w, FALL, moves, 11);
  channel(w, FACING)[TARGET] = 0;
  channel(w, FACING)[RATE] = move(moves, 30).rate;
  head_toward(w, slot, turn_target(w, slot) / 4);
  // Takes hits at about 0.6 of the usual scale, and results below 3 don't interrupt, so light
  // blows can't restart the recoil over and over.
  const std::int32_t r = cafe::take_damage(w, slot, 2457);
  if (r >= 3) return cafe::struck(w, slot, r, 16, 16, 17);
  // Four states packed a byte each, lowest first: 14, 10, 13 and 7 make 0x070D0A0E.
  if (over) steps::after_recoil(w, slot, seen(w), 14u | 10u << 8 | 13u << 16 | 7u << 24);
}

void knocked_down(world::World& w, Moves moves, std::size_t slot) {
  alert(w, slot, true);
  const bool down = reaction(w, slot, 8);
  const Character& c = slot_of(w, slot);
  // Late in status 9 it changes to rows 4 and 32, again 28 apart.
  const bool late = c.anim.status == 9 && c.anim.time > 0x40000;
  fall_channels(w, moves, slot, late ? 4 : 2, 11, late ? 32 : 30);
  // The result is dropped on purpose: damage is still worked out, but no new reaction may cut the
  // fall short.
  cafe::take_damage(w, slot, 2457);
  if (down) {
    go(w, slot, 2);
    fields(w, slot).intent = 1;
  }
}

}  // namespace

// Returns 0 while on the ground, 1 once a hovering take-off has begun and 2 for a gliding one.
// Step 0 tells the caller that a new target is due, and step 1 starts a timed round.
std::int32_t walk_about(world::World& world, std::size_t slot, std::uint8_t status, std::int32_t reach,
                        std::int32_t timer, bool hop) {
  std::uint8_t& step = step_of(world, slot);
  // Kept because the step moves from 1 to 2 just below; the take-off choices further down belong
  // to the first frame of a round.
  const std::uint8_t entry = step;
  if (step == 1) {
    fields(world, slot).timer = static_cast<std::uint32_t>(timer);
    step = 2;
  }
  switch (step_of(world, slot)) {
    case 2: {
      const std::int32_t d = to_target(world, slot), a = turn_target(world, slot);
      const std::int32_t g = ground::leaves_ground(world, slot);
      if (g == 1) { step_of(world, slot) = 3; return 0; }
      if (g == 2) { step_of(world, slot) = 5; return 0; }
      // Arrival needs both the distance and a bearing within 56; a blocked way counts as arrival,
      // so the walk doesn't push on against it.
      if ((d < reach && a >= -56 && a <= 56) || blocked(world, slot)) { step_of(world, slot) = 0; return 0; }
      if (fields(world, slot).timer == 0) step_of(world, slot) = 1;
      if (entry == 1) {
        if (d > 0x6000 && ground::way_ahead_clear(world, slot)) {
          step_of(world, slot) = 5;
        } else if (ground::room_to_fly(world, slot)) {
          const Character& c = slot_of(world, slot);
          const std::int64_t dy = std::int64_t{fields(world, slot).target[1]} - c.position[1];
          // Takes off for a short hop on a failed coin toss, or when the target's height differs
          // by more than 4096: a target y of -6000 seen from 0 gives -6000 and starts the rise.
          if ((hop && d <= 6143 && !coin(world)) || dy < -4096 || dy > 4096) step_of(world, slot) = 3;
        }
      }
      return 0;
    }
    case 3:
      if (take_off_status(status)) set(world, slot, 44), step_of(world, slot) = 4;
      return 0;
    case 4: return 1;
    case 5:
      if (take_off_status(status)) set(world, slot, 48), step_of(world, slot) = 6;
      return 0;
    case 6: return 2;
    default: return 0;
  }
}

std::int32_t watch_on_foot(world::World& world, std::size_t slot, std::uint8_t status, bool noticed_it,
                           std::int32_t noise, std::int32_t radius, std::int32_t chance, bool pull_up, bool glide) {
  std::uint8_t& step = step_of(world, slot);
  if (step == 0) {
    fields(world, slot).timer = 0x6000;
    step = 1;
  }
  switch (step_of(world, slot)) {
    case 1: {
      const Point h = fields(world, slot).head_target;
      targets::target_ground_near(world, slot, h[0], h[2], radius);
      // Room is tested first, so the roll is made only where a take-off is possible.
      step_of(world, slot) = ground::room_to_fly(world, slot) && rand12(world) < chance ? 4 : 2;
      return 0;
    }
    case 2: case 3: {
      if (ground::leaves_ground(world, slot) != 0) { step_of(world, slot) = 4; return 0; }
      if (to_target(world, slot) < 4096) { step_of(world, slot) = 1; return 0; }
      if (fields(world, slot).timer == 0) {
        // Running out in step 2 reports 1, which lets the caller calm down. Step 3 means something
        // was noticed, so it reports 0 and just starts over.
        const bool was = step_of(world, slot) == 2;
        step_of(world, slot) = 0;
        return was ? 1 : 0;
      }
      if (!noticed_it) return 0;
      step_of(world, slot) = 3;
      if (noise > 32) {
        targets::target_ground_toward(world, slot, 6144, steps::quarter_to_head_target(world, slot));
        fields(world, slot).timer = 0x6000;
      }
      return 0;
    }
    case 4:
      if (take_off_status(status)) {
        set(world, slot, 44);
        // With pull_up set, this frame still returns 2 and the following ones 3; otherwise step 6
        // goes on returning 2 until glide becomes true.
        step_of(world, slot) = pull_up ? 7 : 6;
        return 2;
      }
      if (glide) step_of(world, slot) = 5;
      return 0;
    case 5:
      if (take_off_status(status)) {
        set(world, slot, 44);
        step_of(world, slot) = 7;
        return 3;
      }
      return 0;
    case 6:
      if (glide) {
        step_of(world, slot) = 7;
        return 3;
      }
      return 2;
    case 7: return 3;
    default: return 0;
  }
}

std::int32_t bolder_chance(world::World& world, std::size_t slot) {
  const Fields& f = fields(world, slot);
  if (f.intent != 5) return 0;
  const AirSkrells& a = shared(world);
  // With choice 0, a distance of 20480 and a draw of 5000, this gives 160 + 1000 = 1160. Health
  // above 1228800 halves it to 580, and variant 0 in an even slot halves that to 290. Beyond 40960
  // the distance adds nothing.
  std::int32_t b = std::max(0, (40960 - a.corve_distance) / 128) + a.corve_draw / 5 - (f.choice ? 818 : 0);
  if (slot_of(world, slot).health > 1228800) b /= 2;
  // The slot's parity makes creatures of the same variant differ in boldness.
  const bool even = slot % 2 == 0;
  switch (f.variant) {
    case 0: if (even) b /= 2; break;
    case 1: b = even ? 0 : b / 2; break;
    case 3: b = 0; break;
    default: break;
  }
  return b;
}

// The state is passed by value, so a change made by a handler takes effect on the next frame's
// dispatch.
void control(world::World& world, Moves moves, std::size_t slot, std::uint8_t state) {
  switch (state) {
    case 3: return settle(world, moves, slot);
    case 4: return wander(world, moves, slot, false);
    case 5: return wander(world, moves, slot, true);
    case 6: return watch(world, moves, slot, false);
    case 7: return watch(world, moves, slot, true);
    case 8: return size_up(world, moves, slot);
    case 9: return rest(world, moves, slot);
    case 10: return go_for(world, moves, slot);
    case 11: return spring(world, moves, slot);
    case 12: return strike(world, moves, slot);
    case 13: return search(world, moves, slot);
    case 14: return evade(world, moves, slot);
    case 15: return calm_down(world, moves, slot);
    case 16: return recoil(world, moves, slot);
    case 17: return knocked_down(world, moves, slot);
    default: return;
  }
}

}  // namespace game::chars::air_skrell::on_foot
