/*
 * Runs the Skrell's airborne control states, 18 to 32, one call of control at a time. The state
 * functions keep their progress in a step that survives between calls, and most follow one order:
 * pick a target and advance the step, move the body, take damage, then perhaps change state.
 * Landing and gliding are reached in stages: a step waits for animation status 39, sets a
 * transition status, and the next step waits for it to play before leaving the state. The ground
 * queries decide when those stages may begin.
 */
#include "game/src/chars/air_skrell/common.hpp"

namespace game::chars::air_skrell::hover {

using namespace detail;

namespace {

// Callers return at once on true, so that their own change of state doesn't follow the reaction
// that struck was given. The three numbers are the control states recoil, knocked_back and fall.
bool hit(world::World& w, std::size_t slot, std::int32_t scale = 4096) {
  const std::int32_t r = cafe::take_damage(w, slot, scale);
  if (r == 0) return false;
  cafe::struck(w, slot, r, 29, 30, 32);
  return true;
}

void fly(world::World& w, Moves moves, std::size_t slot) { flight::fly_to_waypoint(w, moves, slot); }

// A landing waiting for the stance-change statuses: status 46 once within
// 0.2 units of the ground.
void landing_tail(world::World& w, std::size_t slot) {
  const Character& c = slot_of(w, slot);
  if (std::int64_t{c.position[1]} > std::int64_t{ground_height(w, c.position[0], c.position[2])} - 819) set(w, slot, 46);
}

// Lands into `state` once the stance-change status plays, else waits.
void land_into(world::World& w, std::size_t slot, std::uint8_t state) {
  if (take_off_status(status_of(w, slot))) go(w, slot, state);
  else landing_tail(w, slot);
}

// States 18 and 19: hovering about, or back toward the spawn point.
void hover_about(world::World& w, Moves moves, std::size_t slot, bool home) {
  Character& c = slot_of(w, slot);
  const bool choice = fields(w, slot).choice != 0;
  // Steps 1 and 2 fly, 3 and 4 land, 5 and 6 start a glide. Step 0 picks a new target, and
  // hover_on sends the flight back there once the target is reached or the way is blocked.
  switch (c.state_step) {
    case 0:
      if (home) {
        const Point p = targets::toward_spawn(w, slot, choice ? 0x4000 : 0x3000);
        // With choice set, both the pull toward the spawn point and the spread around it are
        // wider.
        targets::target_air_near(w, slot, p[0], p[2], choice ? 0x6000 : 20480);
        route::plan_route(w, slot);
      } else {
        route::target_toward(w, slot, 20480, c.rotation[1]);
        const Point t = fields(w, slot).target;
        targets::target_air_near(w, slot, t[0], t[2], 0x4000);
      }
      step_of(w, slot) = 1;
      break;
    case 64:
      // Only the roaming state places itself around Corve; the one heading home ignores step 64.
      if (home) break;
      appear::place_around_corve(w, slot, -9011, 0);
      route::target_toward(w, slot, 0x1E000, slot_of(w, slot).rotation[1]);
      fields(w, slot).timer = 0xC000;
      step_of(w, slot) = 1;
      break;
    case 1: case 2:
      if (home) hover_on(w, slot, ground::has_landed(w, slot), 2048, 0x6000, 8192, 2048);
      else hover_on(w, slot, ground::has_landed(w, slot), 4096, 0x7000, 0x3000, 2867);
      break;
    case 3:
      if (c.anim.status == 39) set(w, slot, 54), step_of(w, slot) = 4;
      break;
    case 5:
      if (c.anim.status == 39) set(w, slot, home ? 48 : 36), step_of(w, slot) = 6;
      break;
    default: break;
  }
  fly(w, moves, slot);
  if (hit(w, slot)) return;
  const bool n = noticed(w);
  const std::uint8_t step = step_of(w, slot);
  // The step is read again after the move, and having noticed something changes which state the
  // landing leads to, not the landing itself.
  if (step == 4) return land_into(w, slot, n ? 6 : home ? 5 : 4);
  if (step == 6) {
    if (glide_ready(w, slot)) go(w, slot, n ? 35 : home ? 34 : 33);
    return;
  }
  // Once it waits for status 39 to land or glide, noticing no longer diverts it to state 20; the
  // choice is made when steps 4 or 6 finish.
  if (step == 3 || step == 5) return;
  if (n) go(w, slot, 20);
}

// States 20 and 21: watching from the air.
void watch(world::World& w, Moves moves, std::size_t slot, bool alerted) {
  const bool quiet = !drawn(w) && !seen(w), n = noticed(w);
  // j carries the step's verdict past the move and the damage check: 1 allows a roll to calm down,
  // 2 lands into state 6, 3 lands into state 7, and 0 asks for nothing.
  int j = 0;
  Character& c = slot_of(w, slot);
  if (c.state_step == 0) {
    fields(w, slot).timer = 0x6000;
    c.state_step = 1;
  }
  switch (step_of(w, slot)) {
    case 1: {
      const Point h = fields(w, slot).head_target;
      targets::target_air_near(w, slot, h[0], h[2], alerted ? 8192 : 6144);
      // The masked draw has 4096 values in steps of 8, so 3264 lets 409 of them through, about a
      // tenth, and 6544 lets 819 through, about a fifth.
      const std::uint32_t limit = alerted ? 3264 : 6544;
      step_of(w, slot) = ground::ground_to_land_on(w, slot) && (mix16_17(draw(w)) & 0x7FF8) <= limit ? 4 : 2;
      break;
    }
    case 4:
      if (status_of(w, slot) == 39) {
        set(w, slot, 54);
        step_of(w, slot) = (alerted ? (heard(w) || drawn(w)) : !quiet) ? 7 : 6;
        j = 2;
      } else if (alerted ? n : !quiet) {
        // Remembers that it was roused while still waiting for status 39, so step 5 lands into the
        // alert state even if things go quiet again.
        step_of(w, slot) = 5;
      }
      break;
    case 5:
      if (status_of(w, slot) == 39) set(w, slot, 54), step_of(w, slot) = 7, j = 3;
      break;
    case 6:
      if (alerted ? !n : quiet) j = 2;
      else step_of(w, slot) = 7, j = 3;
      break;
    case 7: j = 3; break;
    case 2: case 3: {
      if (ground::has_landed(w, slot)) {
        step_of(w, slot) = 4;
        break;
      }
      // Step 3 marks a leg on which something was noticed. Only a leg still at step 2 may lead to
      // calming down: on arrival when alerted, on the timer running out when not.
      const bool was2 = step_of(w, slot) == 2;
      if (to_target(w, slot) < 4096) {
        step_of(w, slot) = 1;
        if (alerted && was2) j = 1;
      } else if (fields(w, slot).timer == 0) {
        step_of(w, slot) = 0;
        if (!alerted && was2) j = 1;
      } else if (n) {
        step_of(w, slot) = 3;
        if (shared(w).corve_noise > 32) {
          // A loud enough noise replaces the target in mid-leg and restarts the timer, so the new
          // leg gets its full time.
          route::target_toward(w, slot, alerted ? 8192 : 6144, steps::quarter_to_head_target(w, slot));
          fields(w, slot).timer = 0x6000;
        }
      }
      break;
    }
    default: break;
  }
  fly(w, moves, slot);
  if (hit(w, slot)) return;
  const bool s = seen(w);
  if (j >= 2) {
    // Seeing Corve during an alerted landing overrides both verdicts.
    const std::uint8_t into = alerted && s ? 8 : j == 2 ? 6 : 7;
    return land_into(w, slot, into);
  }
  if (alerted) {
    if (s) return go(w, slot, 22);
    if (j == 1 && rand12(w) < calm_chance(w, slot)) go(w, slot, 20);
  } else if (quiet) {
    if (j == 1 && rand12(w) < calm_chance(w, slot)) go(w, slot, 28);
  } else {
    go(w, slot, 21);
  }
}

void size_up(world::World& w, Moves moves, std::size_t slot) {
  const std::int32_t k = fields(w, slot).choice ? 1637 : 819;
  // Must be read before the step becomes 1 below, because the decision to attack is made after the
  // move, once per pass through step 0.
  const bool going_for = step_of(w, slot) == 0;
  const auto half_way = [&] {
    // Aims at the midpoint between the two: with Corve 16384 away the target lies 8192 off in his
    // direction.
    const AirSkrells& a = shared(w);
    route::target_toward(w, slot, a.corve_distance / 2, heading_of(static_cast<std::uint32_t>(a.corve_angles)));
  };
  if (going_for) {
    fields(w, slot).timer = 8192;
    alert(w, slot, true);
    step_of(w, slot) = 1;
  }
  switch (step_of(w, slot)) {
    case 1:
      half_way();
      // A draw below k takes step 2, which flies to this one midpoint by way of waypoints.
      // Otherwise step 3 works the midpoint out anew on each call and hovers toward it.
      step_of(w, slot) = rand12(w) >= k ? 3 : 2;
      flight::hover_toward_target(w, moves, slot);
      break;
    case 2:
      if (ground::has_landed(w, slot)) step_of(w, slot) = 4;
      else if (fields(w, slot).timer != 0) { if (to_target(w, slot) < 4096) step_of(w, slot) = 1; }
      else step_of(w, slot) = 0;
      fly(w, moves, slot);
      break;
    case 3:
      half_way();
      if (ground::has_landed(w, slot)) step_of(w, slot) = 4;
      else if (fields(w, slot).timer == 0) step_of(w, slot) = 0;
      flight::hover_toward_target(w, moves, slot);
      break;
    case 4:
      if (status_of(w, slot) == 39) set(w, slot, 54), step_of(w, slot) = 5;
      flight::hover_toward_target(w, moves, slot);
      break;
    default:
      flight::hover_toward_target(w, moves, slot);
      break;
  }
  if (hit(w, slot)) return;
  if (going_for) {
    steps::go_for_corve(w, slot, ground::chance_of_going_at(w, slot, shared(w).corve_distance),
                        on_foot::bolder_chance(w, slot), 23, 27);
    // go_for_corve may have changed the state; going on would let the checks below replace its
    // choice with state 8 or 21.
    if (slot_of(w, slot).control_state != 22) return;
  }
  const std::uint8_t step = step_of(w, slot);
  if (step == 4 || step == 5) return land_into(w, slot, 8);
  if (!seen(w)) go(w, slot, 21);
}

void go_for(world::World& w, Moves moves, std::size_t slot) {
  // Refreshed on each call, since the strike test in step 1 measures against the target.
  route::target_by_corve(w, slot);
  const std::int32_t d = shared(w).corve_distance;
  bool strike = false;
  switch (step_of(w, slot)) {
    case 0: {
      const std::uint32_t r = draw(w);
      // Adds 0 to 16380 to the distance, just under 4 units, which blurs the thresholds. From
      // 24576 away a glide needs more than 8192 of it to pass 0x8000.
      const std::int32_t dd = d + static_cast<std::int32_t>(((r >> 17) ^ (r >> 18)) & 0x3FFC);
      if (ground::way_ahead_clear(w, slot) && dd > 0x8000) {
        step_of(w, slot) = 4;
      } else {
        const Character& c = slot_of(w, slot);
        const std::int32_t face = rel(w.corve.heading() - c.rotation[1]);
        // Landing to attack on foot needs every condition at once: ground below, Corve near, floor
        // not too deep, his heading within about 340 of its own yaw, and a draw that passes about
        // one time in five.
        const bool airborne = !ground::ground_to_land_on(w, slot) || dd > 0x3FFF ||
                              ground_height(w, c.position[0], c.position[2]) > 0x3000 || face < -341 || face > 340 ||
                              (mix16_17(draw(w)) & 0x7FF8) > 6544;
        step_of(w, slot) = airborne ? 1 : 2;
      }
      fields(w, slot).timer = 0x4000;
      break;
    }
    case 1: {
      if (ground::has_landed(w, slot)) {
        step_of(w, slot) = 2;
        break;
      }
      const Character& c = slot_of(w, slot);
      const std::int64_t dy = std::int64_t{fields(w, slot).target[1]} - c.position[1];
      // Outside the height window the reach is -1, which no distance is below, so no strike can
      // start. Inside it, the reach is values[4] plus 0.15 units.
      const std::int32_t reach = dy >= -818 && dy <= 3275 ? c.shape.values[4] + 614 : -1;
      const std::int32_t a = turn_target(w, slot);
      strike = to_target(w, slot) < reach && a >= -256 && a <= 255;
      if (!strike && fields(w, slot).timer == 0) step_of(w, slot) = 0;
      break;
    }
    case 2: if (status_of(w, slot) == 39) set(w, slot, 54), step_of(w, slot) = 3; break;
    case 4: if (status_of(w, slot) == 39) set(w, slot, 36), step_of(w, slot) = 5; break;
    default: break;
  }
  fly(w, moves, slot);
  if (hit(w, slot)) return;
  const std::uint8_t step = step_of(w, slot);
  if (step == 3) {
    if (take_off_status(status_of(w, slot))) {
      targets::target_corve_edge(w, slot);
      go(w, slot, 10);
    } else {
      landing_tail(w, slot);
    }
  } else if (step == 5) {
    if (glide_ready(w, slot)) go(w, slot, 38);
  } else if (strike) {
    if (corve_engaged(w)) go(w, slot, 24);
    else if (status_of(w, slot) == 39) go(w, slot, 25);
  } else {
    // Steps 3 and 5, the landing and the glide, go on as begun; the flight
    // and the waits for the stance to land or glide from (steps 2 and 4)
    // give up on a stray or on losing sight of him.
    if (ground::strayed(w, slot)) go(w, slot, 27);
    else if (!seen(w)) go(w, slot, 26);
  }
}

void dive(world::World& w, Moves moves, std::size_t slot) {
  const bool q = status_of(w, slot) == 39;
  // Tells the code after the switch what this call was doing, since the step may already have
  // moved on. It picks both the way of moving and the allowed exits.
  enum { OTHER, DASH, LANDING, GLIDING } frame = OTHER;
  switch (step_of(w, slot)) {
    case 0:
      fields(w, slot).timer = 8192;
      // 2867 of 4096 values, about 70 in 100, dash ahead first; the others close in directly.
      if (((mix16_17(draw(w)) >> 3) & 0xFFF) < 2867) {
        route::target_toward(w, slot, 0x8000, slot_of(w, slot).rotation[1]);
        step_of(w, slot) = 4;
        frame = DASH;
      } else {
        step_of(w, slot) = 1;
      }
      break;
    case 1: if (ground::has_landed(w, slot)) step_of(w, slot) = 2; break;
    case 2: if (q) set(w, slot, 54), step_of(w, slot) = 3, frame = LANDING; break;
    case 3: frame = LANDING; break;
    case 4:
      frame = DASH;
      if (ground::has_landed(w, slot)) step_of(w, slot) = 2;
      else if (slot_of(w, slot).move_speed <= 6144) {
        // The dash is dropped when it gets within 3 units or runs out of time without passing
        // speed 6144. Above that speed it turns into a glide instead.
        if (to_target(w, slot) < 0x3000 || fields(w, slot).timer == 0) step_of(w, slot) = 1;
      } else {
        step_of(w, slot) = 5;
      }
      break;
    case 5: if (q) set(w, slot, 36), step_of(w, slot) = 6, frame = GLIDING; break;
    case 6: frame = GLIDING; break;
    default: break;
  }
  if (frame == DASH || frame == GLIDING) {
    fly(w, moves, slot);
  } else {
    targets::target_air_at_head_target(w, slot);
    flight::glide_toward_target(w, moves, slot);
  }
  if (hit(w, slot)) return;
  const bool s = seen(w);
  switch (frame) {
    case LANDING: return land_into(w, slot, s ? 11 : 13);
    case DASH: return;
    case GLIDING:
      if (glide_ready(w, slot)) go(w, slot, 39);
      return;
    default:
      // Stays only while Corve is within 2 units and the timer runs; otherwise sight of him
      // decides between attacking again and searching.
      if (shared(w).corve_distance <= 8192 && fields(w, slot).timer != 0) return;
      go(w, slot, s ? 23 : 26);
  }
}

void strike(world::World& w, Moves moves, std::size_t slot) {
  Character& c = slot_of(w, slot);
  const bool q = c.anim.status == 39;
  bool done = false, follow = false;
  if (c.state_step == 0) c.state_step = 1;
  // The attack starts from status 39 and is over when 39 returns. Step 3 also ends it early once
  // hit_mask is all ones, and that sets follow.
  switch (c.state_step) {
    case 1: if (q) c.state_step = 2, c.anim.status = 4; break;
    case 2: if (c.anim.status == 5 && c.anim.keyframe < 8192) c.state_step = 3, fields(w, slot).flags |= 0x20; break;
    case 3:
      if (q) done = true;
      else if (c.attack.hit_mask == 0xFFFFFFFFu) c.state_step = 4, done = follow = true;
      break;
    case 4: if (q) done = follow = true; break;
    default: break;
  }
  route::target_by_corve(w, slot);
  flight::turn_to_target(w, moves, slot);
  // Damage is taken at 4915 here against the usual 4096, a scale 1.2 times as large.
  if (hit(w, slot, 4915) || !done) return;
  Fields& f = fields(w, slot);
  // Intent 3, set by evade, gives the full base of 4096 in chance_of_going_at. Lowering it to 2
  // uses up that one eager attack.
  if (f.intent == 3) {
    f.intent = 2;
    if (!follow) return go(w, slot, 23);
    return go(w, slot, coin(w) ? 23 : 24);
  }
  if (follow) return go(w, slot, 24);
  go(w, slot, coin(w) ? 23 : 24);
}

void search(world::World& w, Moves moves, std::size_t slot) {
  if (step_of(w, slot) == 0) {
    targets::target_air_at_head_target(w, slot);
    step_of(w, slot) = 1;
  }
  // Sampled before step 3 sets status 54, so on the call that begins the landing the code below
  // still sees 39 and waits instead of changing state.
  const bool at39 = status_of(w, slot) == 39;
  const Point h = fields(w, slot).head_target;
  switch (step_of(w, slot)) {
    case 1:
      fields(w, slot).timer = 0x4000;
      step_of(w, slot) = 2;
      break;
    case 2:
      if (ground::has_landed(w, slot)) step_of(w, slot) = 3;
      else if (to_target(w, slot) > 2047) {
        // Too slow to arrive: picks another point around the head target, and step 1 grants new
        // time on the next call.
        if (fields(w, slot).timer == 0) targets::target_air_near(w, slot, h[0], h[2], 10240), step_of(w, slot) = 1;
      } else {
        // Arrival picks a new point without renewing the timer, so the search as a whole stays
        // limited.
        targets::target_air_near(w, slot, h[0], h[2], 10240);
      }
      break;
    case 3: if (at39) set(w, slot, 54), step_of(w, slot) = 4; break;
    default: break;
  }
  const std::uint8_t step = step_of(w, slot);
  fly(w, moves, slot);
  if (hit(w, slot)) return;
  if (step == 4 && !at39) return land_into(w, slot, seen(w) ? 10 : 13);
  if (step == 4) return landing_tail(w, slot);
  // Step 3 waiting for the steady hover to land from senses as the flight does.
  if (ground::strayed(w, slot)) return go(w, slot, 27);
  if (seen(w)) return go(w, slot, 23);
  // Each call with the timer at zero is one coin toss to give up, unless something still draws it.
  if (fields(w, slot).timer == 0 && !drawn(w) && !coin(w)) go(w, slot, 21);
}

void evade(world::World& w, Moves moves, std::size_t slot) {
  const std::int32_t d = shared(w).corve_distance;
  bool e = false;
  switch (step_of(w, slot)) {
    case 0: {
      e = targets::target_evasive(w, slot);
      bool glide = false;
      if (ground::way_ahead_clear(w, slot) && slot_of(w, slot).move_speed > 6144) {
        const std::int32_t b =
            rel(heading_of(static_cast<std::uint32_t>(shared(w).corve_angles)) - slot_of(w, slot).rotation[1]);
        // Glides away only when facing well away from Corve: more than 1365 off his direction, or
        // more than 682 when he is within 5 units.
        glide = b < -1365 || b > 1365 || (d < 20480 && (b < -682 || b > 682));
      }
      if (glide) {
        step_of(w, slot) = 4;
      } else {
        fields(w, slot).timer = 8192;
        step_of(w, slot) = 1;
      }
      break;
    }
    case 1:
      if (ground::has_landed(w, slot)) step_of(w, slot) = 2;
      else if (to_target(w, slot) < 8192 || blocked(w, slot)) e = targets::target_evasive(w, slot);
      else if (fields(w, slot).timer == 0) step_of(w, slot) = 0;
      break;
    case 2: if (status_of(w, slot) == 39) set(w, slot, 54), step_of(w, slot) = 3; break;
    case 4: if (status_of(w, slot) == 39) set(w, slot, 36), step_of(w, slot) = 5; break;
    default: break;
  }
  fly(w, moves, slot);
  if (hit(w, slot)) return;
  const std::uint8_t step = step_of(w, slot);
  if (step == 3) return land_into(w, slot, 14);
  if (step == 5) {
    if (glide_ready(w, slot)) go(w, slot, 42);
    return;
  }
  // Waiting for status 39 to glide, it no longer turns back to attack.
  if (step == 4) return;
  const std::int32_t c = to_target(w, slot);
  // Turns on Corve if the target search said so, or if he is close when the target is nearly
  // reached. Close means within 15 units when he is seen, but 4 when he isn't.
  if (e || ((seen(w) ? d < 61440 : d < 0x4000) && c < 6144)) {
    go(w, slot, 23);
    fields(w, slot).flags |= 0x10;
    // Makes the next attack roll start from the full base; strike lowers it again.
    fields(w, slot).intent = 3;
  } else if (d > 0x1E000 && c < 4096) {
    go(w, slot, 21);
  }
}

void calm_down(world::World& w, Moves moves, std::size_t slot) {
  // Set anew on each call, so the target stays half a unit ahead and the body drifts straight on.
  route::target_toward(w, slot, 2048, slot_of(w, slot).rotation[1]);
  flight::hover_toward_target(w, moves, slot);
  alert(w, slot, false);
  if (hit(w, slot)) return;
  // Other variants stay in this state, as no exit is given for them.
  const std::uint8_t v = fields(w, slot).variant;
  if (v == 0) go(w, slot, 18);
  else if (v == 1 || v == 3) go(w, slot, 19);
}

void recoil(world::World& w, Moves moves, std::size_t slot) {
  alert(w, slot, true);
  const bool over = reaction(w, slot, 14);
  flight::glance_at_target(w, moves, slot);
  const std::int32_t r = cafe::take_damage(w, slot, 2457);
  // A result of 1 is dropped, so that weak hits don't restart the recoil; 2 and above replace it.
  if (r >= 2) return cafe::struck(w, slot, r, 29, 30, 32);
  // Packs four follow-up states into one word, a byte each from the lowest: 27, 23, 26, 21.
  if (over) steps::after_recoil(w, slot, seen(w), 27u | 23u << 8 | 26u << 16 | 21u << 24);
}

void knocked_back(world::World& w, Moves moves, std::size_t slot) {
  alert(w, slot, true);
  const bool over = reaction(w, slot, 18);
  fall_channels(w, moves, slot, 7, 19, 35);
  const std::int32_t r = cafe::take_damage(w, slot, 2457);
  // Harder to interrupt than recoil: results 1 and 2 are both dropped.
  if (r >= 3) return cafe::struck(w, slot, r, 30, 30, 32);
  if (over) go(w, slot, 31);
}

void fly_off(world::World& w, Moves moves, std::size_t slot) {
  if (step_of(w, slot) == 0) {
    const std::uint32_t r1 = draw(w), r2 = draw(w);
    // Each leg lasts between 2048 and 10238.
    fields(w, slot).timer = (((r1 >> 19) ^ (r1 >> 18)) & 0x1FFE) + 2048;
    // Bends the course by -256 to 255: a masked draw of 0 gives -2048 / 8 = -256, and 4088 gives
    // 2040 / 8 = 255.
    route::target_toward(w, slot, 0x4000, slot_of(w, slot).rotation[1] + ((bits12(r2) & 0xFF8) - 2048) / 8);
    step_of(w, slot) = 1;
  } else if (step_of(w, slot) == 1) {
    // Only begins another leg. No step here leaves the state, so it flies on until damage ends it.
    if (fields(w, slot).timer == 0 || to_target(w, slot) < 8192) step_of(w, slot) = 0;
  }
  const std::int32_t a = turn_target(w, slot);
  const auto five = move(moves, 5);
  channel(w, MOVE)[RATE] = five.rate;
  channel(w, MOVE)[TARGET] = five.target / 2;
  turn_row(w, moves, 33, a, true);
  load(w, FALL, moves, 19);
  // Turns by half the angle at most 682 to a side: 1000 gives 500, while 2000 is held at 682.
  head_toward(w, slot, std::clamp(a / 2, -682, 682));
  const std::int32_t r = cafe::take_damage(w, slot, 2457);
  // Results 1 and 2 just raise flag 0x8, which fall also sets when its status moves on. The others
  // go to struck, zero included.
  if (r == 1 || r == 2) fields(w, slot).flags |= 0x8;
  else cafe::struck(w, slot, r, 31, 31, 32);
}

void fall(world::World& w, Moves moves, std::size_t slot) {
  alert(w, slot, true);
  Character& c = slot_of(w, slot);
  if (c.state_step == 0) {
    // Waits for an odd status before replacing it, so a fall that begins during an even one stays
    // in step 0 until that has passed.
    if (c.anim.status & 1) {
      c.anim.status = c.anim.status == 19 || c.anim.status == 43 ? 40 : 20;
      c.state_step = 1;
    }
  } else if (c.state_step == 1) {
    if (c.anim.status != 20 && c.anim.status != 40) c.state_step = 2, fields(w, slot).flags |= 0x8;
  }
  fall_channels(w, moves, slot, 7, 19, 35);
  // The result is ignored: damage still counts, but no reaction can interrupt the fall.
  cafe::take_damage(w, slot, 2457);
  const Character& s = slot_of(w, slot);
  // Statuses 21 and 41 must play out first. If the status passes to neither, the state can end on
  // the same call that reached step 2.
  if (s.state_step == 2 && s.anim.status != 21 && s.anim.status != 41) {
    go(w, slot, 2);
    fields(w, slot).intent = 1;
  }
}

}  // namespace

// Keeps one hovering leg going and only reports through the step: 0 asks for a new target, 3 for a
// landing, 5 for a glide. The caller has to act on these; with no such result the leg goes on.
void hover_on(world::World& world, std::size_t slot, bool landed, std::int32_t reach, std::int32_t glide_distance,
              std::int32_t land_distance, std::int32_t land_chance) {
  // Kept because the step is overwritten just below, while the last choices depend on the value at
  // entry.
  const std::uint8_t entry = step_of(world, slot);
  if (entry == 1) {
    fields(world, slot).timer = 0x6000;
    step_of(world, slot) = 2;
  }
  const std::int32_t d = to_target(world, slot), a = turn_target(world, slot);
  if (landed) {
    step_of(world, slot) = 3;
    return;
  }
  // Arrival also needs the body to face the target within 56; near but turned away, it keeps
  // turning.
  if ((d < reach && a >= -56 && a <= 56) || blocked(world, slot)) {
    step_of(world, slot) = 0;
    return;
  }
  // Returning to step 1 restarts the timer on the next call and opens the glide and landing
  // choices again.
  if (fields(world, slot).timer == 0) step_of(world, slot) = 1;
  // These choices are made once per timer period, not on each call, so land_chance is a chance per
  // period.
  if (entry != 1) return;
  // A far target with a clear way takes precedence; landing is tried only for a near one with
  // ground below.
  if (d > glide_distance && ground::way_ahead_clear(world, slot)) {
    step_of(world, slot) = 5;
  } else if (ground::ground_to_land_on(world, slot) && d < land_distance && rand12(world) < land_chance) {
    step_of(world, slot) = 3;
  }
}

void control(world::World& world, Moves moves, std::size_t slot, std::uint8_t state) {
  switch (state) {
    case 18: return hover_about(world, moves, slot, false);
    case 19: return hover_about(world, moves, slot, true);
    case 20: return watch(world, moves, slot, false);
    case 21: return watch(world, moves, slot, true);
    case 22: return size_up(world, moves, slot);
    case 23: return go_for(world, moves, slot);
    case 24: return dive(world, moves, slot);
    case 25: return strike(world, moves, slot);
    case 26: return search(world, moves, slot);
    case 27: return evade(world, moves, slot);
    case 28: return calm_down(world, moves, slot);
    case 29: return recoil(world, moves, slot);
    case 30: return knocked_back(world, moves, slot);
    case 31: return fly_off(world, moves, slot);
    case 32: return fall(world, moves, slot);
    // States outside 18 to 32 are left untouched.
    default: return;
  }
}

}  // namespace game::chars::air_skrell::hover
