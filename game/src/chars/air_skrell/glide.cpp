/*
 * Runs the gliding control states 33 to 45, one handler call per frame. Most handlers follow the
 * same path: choose a target or step, request a landing or pull-up if one is due, steer, take
 * damage, and only then change state. A landing or pull-up waits for status 35, the steady glide,
 * asks for status 32 or 30, and hands over once the stance is on foot or hovering. The glide-end
 * value g forces these: 1 asks for a pull-up and 2 for a landing. Changing state through go
 * restarts at step 0, which is where handlers set their timer and target.
 */
#include "game/src/chars/air_skrell/common.hpp"

namespace game::chars::air_skrell::glide {

using namespace detail;

namespace {

using records::maps::AirSkrellTables;

// Hands over the recoil state 44 and the fall state 45 for the reaction. A true result means the
// caller must return at once, or its own go would replace the reaction. The strike passes 4915 as
// scale, so it differs from the usual 4096.
bool hit(world::World& w, std::size_t slot, std::int32_t scale = 4096) {
  const std::int32_t r = cafe::take_damage(w, slot, scale);
  if (r == 0) return false;
  cafe::struck(w, slot, r, 44, 44, 45);
  return true;
}

// A landing (status 32) or pull-up (status 30) waiting on step `wait` for
// the steady glide: the request, and the step after it.
void request_at(world::World& w, std::size_t slot, std::uint8_t wait, std::uint8_t status) {
  // Waiting for status 35 keeps the request from cutting off an animation that is still running.
  // Nothing is requested twice, as the step moves on in the same call.
  if (step_of(w, slot) == wait && status_of(w, slot) == 35) {
    set(w, slot, status);
    step_of(w, slot) = static_cast<std::uint8_t>(wait + 1);
  }
}
// On the step after the request: goes to `state` once the stance is
// `needed`. True on that step (the ordinary transitions then do not run).
bool finish_at(world::World& w, std::size_t slot, std::uint8_t wait, std::int32_t needed, std::uint8_t state) {
  // Also true while the stance has not arrived yet, so a landing or pull-up under way can't be
  // interrupted by the caller's later transitions. Only a hit, tested before this, gets through.
  if (step_of(w, slot) != wait + 1) return false;
  if (stance(w, slot) == needed) go(w, slot, state);
  return true;
}

// New arrivals start at the target speed of this entry and so don't have to accelerate into view.
std::int32_t entry_speed(const AirSkrellTables& t) { return move(t.moves, 9).target; }

// Spawn step 65: in from the edge of the play area nearest the player.
void enter_at_edge(world::World& w, const AirSkrellTables& t, std::size_t slot) {
  const auto& p = w.corve;
  const std::int32_t px = p.x, pz = p.z;
  // Splits the ground into nine cells around the play area, x from -0x8000 to 0x10000 and z from
  // -0x8000 to 0x8000, with cell 4 inside. In a corner cell the side is the one the player has
  // overshot by less, and a tie goes to the x side.
  const int ix = px < -0x8000 ? 0 : px > 0x10000 ? 2 : 1;
  const int iz = pz < -0x8000 ? 0 : pz > 0x8000 ? 2 : 1;
  enum Side { X_LOW, X_HIGH, Z_LOW, Z_HIGH } side = Z_LOW;
  const std::int64_t x64 = px, z64 = pz;
  switch (iz * 3 + ix) {
    case 0: side = px >= pz ? X_LOW : Z_LOW; break;
    case 1: side = Z_LOW; break;
    case 2: side = -z64 - 0x8000 < x64 - 0x10000 ? Z_LOW : X_HIGH; break;
    case 3: side = X_LOW; break;
    case 4: {
      static constexpr Side BY_FACING[] = {Z_LOW, X_LOW, Z_HIGH, X_HIGH};
      // Picks the side a quarter turn from the player's heading: heading 0 gives 3584 >> 10 = 3,
      // X_HIGH, and heading 1024 gives 4 & 3 = 0, Z_LOW. The offset puts the borders between sides
      // at the diagonals.
      side = BY_FACING[((p.heading() + 3584) >> 10) & 3];
      break;
    }
    case 5: side = X_HIGH; break;
    case 6: side = z64 - 0x8000 < -x64 - 0x8000 ? Z_HIGH : X_LOW; break;
    case 7: side = Z_HIGH; break;
    default: side = z64 - 0x8000 < x64 - 0x10000 ? Z_HIGH : X_HIGH; break;
  }
  Character& c = slot_of(w, slot);
  std::int32_t x = 0, z = 0, facing = 0;
  if (side == X_LOW || side == X_HIGH) {
    // Halfway between the slot's old place and the player, kept inside the area. The other
    // coordinate then follows from a circle around the player.
    z = s32(std::clamp<std::int64_t>((std::int64_t{c.position[2]} + pz) / 2, -0x8000, 0x8000));
    // The constant is the square of 81920, or 20 units, in this fixed point. With z level with the
    // player the root is the full 81920; the further apart they are along z, the less is left for
    // x. Below 0 the circle has no point at this z, so the slot takes the player's x and faces
    // away from him.
    const std::int64_t s = 0x190000 - (((std::int64_t{z} - pz) * (std::int64_t{z} - pz)) >> 12);
    if (s < 0) {
      x = px;
      facing = z < pz ? 2048 : 0;
    } else {
      const std::int32_t r = q12_root(static_cast<std::uint32_t>(s));
      x = side == X_LOW ? maths::sub(px, r) : maths::add(px, r);
      facing = side == X_LOW ? 1024 : 3072;
    }
  } else {
    x = s32(std::clamp<std::int64_t>((std::int64_t{c.position[0]} + px) / 2, -0x8000, 0x10000));
    const std::int64_t s = 0x190000 - (((std::int64_t{x} - px) * (std::int64_t{x} - px)) >> 12);
    if (s < 0) {
      z = pz;
      facing = x < px ? 3072 : 1024;
    } else {
      const std::int32_t r = q12_root(static_cast<std::uint32_t>(s));
      z = side == Z_LOW ? maths::sub(pz, r) : maths::add(pz, r);
      facing = side == Z_LOW ? 0 : 2048;
    }
  }
  c.position = {x, -8192, z};
  c.rotation[1] = s16(facing);
  c.move_speed = entry_speed(t);
  fields(w, slot).timer = 40960;
  // The random part is -16 to 15 angle units, so arrivals do not all fly the exact same line.
  route::target_toward(w, slot, 0x1E000, facing + ((rand12(w) & 0xF80) - 2048) / 128);
  route::plan_route(w, slot);
  step_of(w, slot) = 1;
}

// Spawn steps 66 (behind the player) and 67 (anywhere around him).
void enter_around(world::World& w, const AirSkrellTables& t, std::size_t slot, bool behind) {
  const auto& p = w.corve;
  std::int32_t start = 0, step = 256;
  if (behind) {
    // Both draws are taken before use and in this order; the generator is shared, so swapping them
    // changes what follows. The first picks the direction of the search, the second shifts the
    // start by -64 to 63 around the point straight behind the player.
    const std::uint32_t r1 = draw(w), r2 = draw(w);
    step = (mix16_17(r1) >> 14) & 1 ? -256 : 256;
    start = p.heading() + 2048 + ((bits12(r2) & 0xFE0) - 2048) / 32;
  } else {
    start = rand12(w);
  }
  bool accepted = false;
  // Sixteen tries of 256 cover the full circle. When the slot should come from behind, angles in
  // the player's front half are passed over, though they still use up a try.
  for (int k = 0; k < 16 && !accepted; ++k) {
    const std::int32_t a = start + k * step;
    if (behind) {
      const std::int32_t off = rel(a - p.heading());
      if (off >= -1024 && off <= 1023) continue;
    }
    accepted = appear::appear_at(w, slot, a);
  }
  Character& c = slot_of(w, slot);
  if (accepted) {
    c.move_speed = entry_speed(t);
    fields(w, slot).timer = 40960;
  } else {
    // With no place accepted, the slot is put 50 units away along both x and z at the altitude
    // cap, or twice as high for the behind case. It still goes on to step 1 and flies from there.
    c.position = {maths::add(p.x, 204800), behind ? 2 * cap(w) : cap(w), maths::add(p.z, 204800)};
  }
  step_of(w, slot) = 1;
  if (!behind) fields(w, slot).flags |= 0x1000;
}

void glide_about(world::World& w, const AirSkrellTables& t, std::size_t slot, std::int32_t g, bool home) {
  // Remembered before step 0 turns into 1, because glide_steps weighs a landing only on the frame
  // that picked a new target.
  const bool first = step_of(w, slot) == 0;
  const bool n = noticed(w);
  const std::uint8_t step = step_of(w, slot);
  // Spawn steps exist only for state 33. They all leave step 1 behind, so this branch runs once
  // per arrival, and a slot that already notices the player goes straight to watching.
  if (!home && step >= 64 && step <= 67) {
    if (step == 64) {
      appear::place_around_corve(w, slot, -9011, 1);
      route::target_toward(w, slot, 0x1E000, slot_of(w, slot).rotation[1]);
      slot_of(w, slot).move_speed = entry_speed(t);
      fields(w, slot).timer = 40960;
      step_of(w, slot) = 1;
    } else if (step == 65) {
      enter_at_edge(w, t, slot);
    } else {
      enter_around(w, t, slot, step == 66);
    }
    moves::fly_by_table(w, t, slot, 0, 1);
    if (hit(w, slot)) return;
    if (n) go(w, slot, 35);
    return;
  }
  if (step == 0) {
    fields(w, slot).timer = 20480;
    if (home) {
      const bool choice = fields(w, slot).choice != 0;
      // The point toward the spawn is only a centre; the real target is drawn near it. A nonzero
      // choice widens both the reach and the spread.
      const Point p = targets::toward_spawn(w, slot, choice ? 20480 : 0x4000);
      targets::target_air_near(w, slot, p[0], p[2], choice ? 0x8000 : 0x6000);
      route::plan_route(w, slot);
    } else {
      route::target_toward(w, slot, 0x6000, slot_of(w, slot).rotation[1]);
      const Point p = fields(w, slot).target;
      targets::target_air_near(w, slot, p[0], p[2], 20480);
    }
    step_of(w, slot) = 1;
  }
  const std::int32_t r = glide_steps(w, slot, status_of(w, slot), g, first, home ? 8192 : 0x3000);
  moves::fly_by_table(w, t, slot, 0, 1);
  if (hit(w, slot)) return;
  if (r == 1) {
    // While r is 1 or 2 the branch is taken even if the stance has not changed yet, so noticing
    // the player can't break off a landing or pull-up. It only selects the state that follows.
    if (stance(w, slot) == 1) go(w, slot, home ? (n ? 6 : 5) : (n ? 6 : 4));
  } else if (r == 2) {
    if (stance(w, slot) == 2) go(w, slot, home ? (n ? 20 : 19) : (n ? 20 : 18));
  } else if (n) {
    go(w, slot, 35);
  }
}

// Serves state 35, and state 36 when alerted. j collects the outcome for the end of the frame: 1
// for a round that ended undisturbed, 2 and 3 for a landing, 4 and 5 for a pull-up, where the odd
// one means the slot was disturbed on the way. The steps mirror this: 4 to 7 land, 8 to 11 pull
// up.
void watch(world::World& w, const AirSkrellTables& t, std::size_t slot, std::int32_t g, bool alerted) {
  const bool calm = !drawn(w) && !seen(w), n = noticed(w), s = seen(w);
  const bool quiet = alerted ? !n : calm;  // what the landing and pull-up steps ask
  const bool later = alerted ? heard(w) || drawn(w) : !calm;
  int j = 0;
  const std::uint8_t began = step_of(w, slot);
  if (began == 0 || (alerted && began == 1)) {
    fields(w, slot).timer = 0x6000;
    const Point h = fields(w, slot).head_target;
    if (alerted) {
      targets::target_air_near(w, slot, h[0], h[2], 0x3000);
      // The masked draw takes 4096 values in steps of 8, of which 409 lie below 3272, so this is
      // about one chance in ten. Only a full restart at step 0 gets it. The draw is made only if
      // there is room, which keeps the shared generator's sequence dependent on that test.
      step_of(w, slot) = began == 0 && ground::room_to_fly(w, slot) && (mix16_17(draw(w)) & 0x7FF8) < 3272 ? 8 : 2;
    } else {
      step_of(w, slot) = 1;
    }
  }
  const bool set_up = alerted && began <= 1;
  // An alerted set-up frame matches no case and waits for the next one. Unalerted, step 0 has just
  // become 1 and picks its target in this same frame.
  switch (set_up ? 0 : step_of(w, slot)) {
    case 1: {
      const Point h = fields(w, slot).head_target;
      targets::target_air_near(w, slot, h[0], h[2], 8192);
      step_of(w, slot) = ground::room_to_fly(w, slot) && (mix16_17(draw(w)) & 0x7FF8) < 3272 ? 8 : 2;
      break;
    }
    case 4: case 8: {
      const bool land = step_of(w, slot) == 4;
      if (status_of(w, slot) == 35) {
        set(w, slot, land ? 32 : 30);
        // Calm requests go to step 6 or 10, disturbed ones one step further.
        step_of(w, slot) = static_cast<std::uint8_t>((land ? 6 : 10) + ((alerted ? later : !quiet) ? 1 : 0));
        j = land ? 2 : 4;
      } else if (!quiet) {
        step_of(w, slot) = land ? 5 : 9;
      }
      break;
    }
    case 5: case 9: {
      const bool land = step_of(w, slot) == 5;
      if (status_of(w, slot) == 35) {
        set(w, slot, land ? 32 : 30);
        step_of(w, slot) = land ? 7 : 11;
        j = land ? 3 : 5;
      }
      break;
    }
    case 6: case 10: {
      const bool land = step_of(w, slot) == 6;
      // Once disturbed, the step moves to 7 or 11 and stays there, even if the slot is calm again
      // before it has landed.
      if (calm) j = land ? 2 : 4;
      else step_of(w, slot) = land ? 7 : 11, j = land ? 3 : 5;
      break;
    }
    case 7: j = 3; break;
    case 11: j = 5; break;
    case 2: case 3: {
      if (g == 1) { step_of(w, slot) = 8; break; }
      if (g == 2) { step_of(w, slot) = 4; break; }
      // Step 3 means something was noticed during this round. Such a round still ends but leaves j
      // at 0, so it gives no chance of calming down.
      const bool was2 = step_of(w, slot) == 2;
      const bool near = to_target(w, slot) < 4096;
      const std::int32_t radius = alerted ? 0x3000 : 8192;
      // The two states end a round differently. Alerted, arriving ends it and a spent timer just
      // picks a new target; unalerted, the timer ends it and arriving picks the new target.
      if (alerted) {
        if (near) {
          step_of(w, slot) = 0;
          if (was2) j = 1;
          break;
        }
        if (fields(w, slot).timer == 0) { step_of(w, slot) = 1; break; }
      } else {
        if (fields(w, slot).timer == 0) {
          step_of(w, slot) = 0;
          if (was2) j = 1;
          break;
        }
        if (near) { step_of(w, slot) = 1; break; }
      }
      if (n) {
        step_of(w, slot) = 3;
        // A loud enough player draws the target toward the head target and restarts the timer, so
        // the round lasts for as long as the noise goes on.
        if (shared(w).corve_noise > 32) {
          route::target_toward(w, slot, radius, steps::quarter_to_head_target(w, slot));
          fields(w, slot).timer = 0x6000;
        }
      }
      break;
    }
    default: break;
  }
  moves::fly_by_table(w, t, slot, alerted ? 1 : 0, alerted ? 1 : 2);
  if (hit(w, slot)) return;
  if (j >= 4) {
    // Returns with or without the stance, so the transitions below never interrupt a pull-up; the
    // landing branch does the same.
    if (stance(w, slot) == 2) go(w, slot, alerted && s ? 22 : j == 4 ? 20 : 21);
    return;
  }
  if (j >= 2) {
    if (stance(w, slot) == 1) go(w, slot, alerted && s ? 8 : j == 2 ? 6 : 7);
    return;
  }
  if (alerted) {
    if (s) return go(w, slot, 37);
    // The roll out of 4096 succeeds in about half the cases for intent 1 and in seven of ten
    // otherwise. Success steps down one level: 36 to 35 here, 35 to 43 below.
    if (j == 1 && rand12(w) < calm_chance(w, slot)) go(w, slot, 35);
  } else if (!calm) {
    go(w, slot, 36);
  } else if (j == 1 && rand12(w) < calm_chance(w, slot)) {
    go(w, slot, 43);
  }
}

void size_up(world::World& w, const AirSkrellTables& t, std::size_t slot, std::int32_t g) {
  // True only on frames that begin at step 0, which are the ones that decide whether to go for the
  // player. Reaching a target leads back to step 1 without a decision, while a spent timer leads
  // to step 0 and a new one.
  const bool going_for = step_of(w, slot) == 0;
  if (step_of(w, slot) <= 1) {
    fields(w, slot).timer = 8192;
    if (going_for) alert(w, slot, true);
    const Point h = fields(w, slot).head_target;
    targets::target_air_near(w, slot, h[0], h[2], 0x4000);
    step_of(w, slot) = 2;
  } else if (step_of(w, slot) == 2) {
    if (g == 1) step_of(w, slot) = 5;
    else if (g == 2) step_of(w, slot) = 3;
    else if (fields(w, slot).timer != 0) { if (to_target(w, slot) < 4096) step_of(w, slot) = 1; }
    else step_of(w, slot) = 0;
  }
  request_at(w, slot, 3, 32);
  request_at(w, slot, 5, 30);
  moves::fly_by_table(w, t, slot, 2, 0);
  if (hit(w, slot)) return;
  if (finish_at(w, slot, 3, 1, 8) || finish_at(w, slot, 5, 2, 22)) return;
  if (going_for) {
    const AirSkrells& a = shared(w);
    const Fields& f = fields(w, slot);
    const std::int32_t toward = turn_to(slot_of(w, slot), f.head_target[0], f.head_target[2]);
    std::int32_t chance = ground::chance_of_going_at(w, slot, a.corve_distance);
    // Adds a fifth of 4096 when the head target lies within a sixteenth of a turn ahead and the
    // player is between 4 and 8 units away.
    if (toward >= -256 && toward <= 255 && a.corve_distance >= 16385 && a.corve_distance <= 32767) chance += 819;
    steps::go_for_corve(w, slot, chance, on_foot::bolder_chance(w, slot), 38, 42);
    return;
  }
  if (!seen(w)) go(w, slot, 36);
}

void go_for(world::World& w, const AirSkrellTables& t, std::size_t slot, std::int32_t g) {
  // Aimed anew each frame, before the steps read the target, and the returned time feeds the
  // strike window below.
  const std::int32_t time = targets::target_intercept(w, slot);
  bool strike = false, turn_back = false;
  switch (step_of(w, slot)) {
    case 0: {
      fields(w, slot).timer = 0x4000;
      const std::uint32_t r1 = draw(w);
      // Up to 16380 is added to the distance, so a pull-up is impossible from 12288 on. Right at
      // the player the sum passes in three of four cases, and with the one-in-five draw that
      // leaves about 15 percent.
      const std::int64_t d = std::int64_t{shared(w).corve_distance} + (((r1 >> 17) ^ (r1 >> 18)) & 0x3FFC);
      const bool up = ground::room_to_fly(w, slot) && d < 0x3000 && ((mix16_17(draw(w)) >> 3) & 0xFFF) < 819;
      step_of(w, slot) = up ? 4 : 1;
      break;
    }
    case 1: {
      if (g == 1) { step_of(w, slot) = 4; break; }
      if (g == 2) { step_of(w, slot) = 2; break; }
      const std::int32_t a = turn_target(w, slot), c = to_target(w, slot);
      const std::int64_t dy = std::int64_t{fields(w, slot).target[1]} - slot_of(w, slot).position[1];
      // A strike needs all of these together: 0.2 units of height either way, an intercept time of
      // roughly 0.35 to 0.55, and the target within 128 angle units of the facing.
      strike = dy >= -819 && dy <= 819 && time >= 1434 && time <= 2252 && a >= -128 && a <= 128;
      if (!strike) {
        // A target behind and near can't be reached by turning in a glide, so the slot swings out.
        // One that is ahead or far off is pursued until the timer restarts the decision.
        if ((a >= -1024 && a <= 1024) || c > 0x3FFF) { if (fields(w, slot).timer == 0) step_of(w, slot) = 0; }
        else turn_back = true;
      }
      break;
    }
    default: break;
  }
  // Runs on the very frame the landing is requested, since request_at then leaves step 2. It
  // replaces the intercept point with a landing place.
  if (step_of(w, slot) == 2 && status_of(w, slot) == 35) targets::target_corve_edge(w, slot);
  request_at(w, slot, 2, 32);
  request_at(w, slot, 4, 30);
  moves::fly_by_table(w, t, slot, 2, 0);
  if (hit(w, slot)) return;
  if (finish_at(w, slot, 2, 1, 10) || finish_at(w, slot, 4, 2, 23)) return;
  // An engaged player is not struck; the slot keeps flying at him and tries again. This comes
  // before the stray test, so a good opening wins.
  if (strike && status_of(w, slot) == 35 && !corve_engaged(w)) return go(w, slot, 40);
  if (ground::strayed(w, slot)) return go(w, slot, 42);
  if (seen(w)) {
    if (turn_back) go(w, slot, 39);
  } else {
    go(w, slot, 41);
  }
}

void swing(world::World& w, const AirSkrellTables& t, std::size_t slot, std::int32_t g) {
  bool done = false;
  const std::int32_t d = shared(w).corve_distance;
  if (step_of(w, slot) == 0) {
    targets::target_evasive(w, slot);
    const std::uint32_t r1 = draw(w), r2 = draw(w);
    // The nearer the player, the further the swing carries: 40960 up to distance 8192, then
    // falling evenly to 24576 at 0x6000 and staying there. The next line adds up to 8190.
    std::int32_t reach = d > 0x6000 ? 0x6000 : d > 8192 ? 0xC000 - d : 40960;
    reach += static_cast<std::int32_t>(((r1 >> 18) ^ (r1 >> 19)) & 0x1FFE);
    const std::int32_t facing = slot_of(w, slot).rotation[1];
    const std::int32_t b = rel(heading_of(static_cast<std::uint32_t>(shared(w).corve_angles)) + 2048 - facing);
    // b is the turn that would face straight away from the player. Half of it is used, with -256
    // to 255 of scatter, so the slot curves off instead of reversing.
    route::target_toward(w, slot, reach, facing + (bits12(r2) - 2048) / 8 + b / 2);
    fields(w, slot).timer = 20480;
    step_of(w, slot) = 1;
  } else if (step_of(w, slot) == 1) {
    const std::int32_t a = turn_target(w, slot);
    if (g == 1) step_of(w, slot) = 4;
    else if (g == 2) step_of(w, slot) = 2;
    else done = to_target(w, slot) < 8192 || a < -1024 || a > 1024 || fields(w, slot).timer == 0;
  }
  request_at(w, slot, 2, 32);
  request_at(w, slot, 4, 30);
  moves::fly_by_table(w, t, slot, 2, 0);
  if (hit(w, slot)) return;
  if (finish_at(w, slot, 2, 1, 13) || finish_at(w, slot, 4, 2, 26)) return;
  // Enough distance ends the swing early for another approach, provided the player is still seen.
  if (seen(w) && shared(w).corve_distance > 0x7000) return go(w, slot, 38);
  if (done) {
    // Intent 3 is set by evade and survives the swing; any other is replaced.
    if (fields(w, slot).intent != 3) fields(w, slot).intent = 2;
    go(w, slot, 41);
  }
}

void strike(world::World& w, const AirSkrellTables& t, std::size_t slot) {
  Character& c = slot_of(w, slot);
  const bool q = c.anim.status == 35;
  bool done = false, follow = false;
  // Falls straight into step 1, so a slot already gliding steadily begins the attack in this
  // frame. Step 2 then raises its flag during the early part of status 7, and step 3 ends on the
  // full hit mask or on the return to the steady glide.
  if (c.state_step == 0) c.state_step = 1;
  switch (c.state_step) {
    case 1: if (q) c.state_step = 2, c.anim.status = 6; break;
    case 2: if (c.anim.status == 7 && c.anim.keyframe < 8192) c.state_step = 3, fields(w, slot).flags |= 0x20; break;
    case 3:
      if (q) done = true;
      else if (c.attack.hit_mask == 0xFFFFFFFFu) c.state_step = 4, done = follow = true;
      break;
    case 4: if (q) done = follow = true; break;
    default: break;
  }
  targets::target_intercept(w, slot);
  const std::int32_t a = turn_target(w, slot);
  load(w, MOVE, t.moves, 9);
  load_braked(w, FALL, t.moves, 22, maths::sub(fields(w, slot).target[1], slot_of(w, slot).position[1]));
  turn_row(w, t.moves, 37, a, true);
  head_toward(w, slot, std::clamp(a / 2, -682, 682));
  // Damage is taken even when the strike is finished, and being hit comes before the follow-up
  // state.
  if (hit(w, slot, 4915) || !done) return;
  // A strike with the full hit mask sends intent 5 into evading and lowers it to 1. All other
  // endings swing out.
  if (fields(w, slot).intent == 5 && follow) {
    fields(w, slot).intent = 1;
    return go(w, slot, 42);
  }
  go(w, slot, 39);
}

void search(world::World& w, const AirSkrellTables& t, std::size_t slot, std::int32_t g) {
  bool lost = false, swing_now = false;
  if (step_of(w, slot) == 0) {
    targets::target_air_at_head_target(w, slot);
    step_of(w, slot) = 1;
  }
  if (step_of(w, slot) == 1) {
    fields(w, slot).timer = 0x4000;
    step_of(w, slot) = 2;
  } else if (step_of(w, slot) == 2) {
    const std::int32_t c = to_target(w, slot);
    if (g == 1 || g == 2 ||
        (c <= 2047 && ground::room_to_fly(w, slot) && ((mix16_17(draw(w)) >> 5) & 0x3FF) <= 306)) {
      step_of(w, slot) = g == 2 ? 3 : 5;
    } else {
      const std::int32_t a = turn_target(w, slot);
      swing_now = c > 2047 && (a < -1024 || a > 1024) && c < 0x4000;
      lost = c <= 2047;
    }
    // Tested after the step was chosen, so a spent timer wins over it: a new target near the head
    // target is drawn and the search goes on from step 1.
    if (fields(w, slot).timer == 0) {
      const Point h = fields(w, slot).head_target;
      targets::target_air_near(w, slot, h[0], h[2], 10240);
      step_of(w, slot) = 1;
    }
  }
  request_at(w, slot, 3, 32);
  request_at(w, slot, 5, 30);
  moves::fly_by_table(w, t, slot, 1, 0);
  if (hit(w, slot)) return;
  const bool s = seen(w);
  if (finish_at(w, slot, 3, 1, s ? 10 : 13) || finish_at(w, slot, 5, 2, s ? 23 : 26)) return;
  // The order ranks the reasons: straying first, then seeing the player, then giving up at an
  // empty target, and last swinging round for a target left behind.
  if (ground::strayed(w, slot)) return go(w, slot, 42);
  if (s) return go(w, slot, 38);
  if (lost) return go(w, slot, 36);
  if (swing_now) go(w, slot, 39);
}

void evade(world::World& w, const AirSkrellTables& t, std::size_t slot, std::int32_t g) {
  const std::int32_t d = shared(w).corve_distance;
  bool e = false;
  const std::uint8_t began = step_of(w, slot);
  if (began == 0) {
    e = targets::target_evasive(w, slot);
    const std::int32_t b =
        rel(heading_of(static_cast<std::uint32_t>(shared(w).corve_angles)) - slot_of(w, slot).rotation[1]);
    // With the player within 30 degrees of the facing, gliding on would lead at him, so the slot
    // pulls up if there is room.
    if (ground::room_to_fly(w, slot) && b >= -341 && b <= 340) {
      step_of(w, slot) = 4;
    } else {
      fields(w, slot).timer = 8192;
      step_of(w, slot) = 1;
    }
  } else if (began == 1) {
    if (g == 1) step_of(w, slot) = 4;
    else if (g == 2) step_of(w, slot) = 2;
    else if (to_target(w, slot) < 8192 || blocked(w, slot)) e = targets::target_evasive(w, slot);
    else if (fields(w, slot).timer == 0) step_of(w, slot) = 0;
  }
  request_at(w, slot, 2, 32);
  request_at(w, slot, 4, 30);
  moves::fly_by_table(w, t, slot, 2, 0);
  if (hit(w, slot)) return;
  if (finish_at(w, slot, 2, 1, 14) || finish_at(w, slot, 4, 2, 27)) return;
  // Uses the step from the start of the frame: a slot that was already waiting to land or pull up
  // must not turn back to the attack.
  if (began > 1) return;
  const std::int32_t c = to_target(w, slot);
  // A seen player is attacked again from up to 15 units, an unseen one from 4, and only near the
  // evasive target. The flag and intent are set after go, which touches just the state and its
  // step.
  if (e || ((seen(w) ? d < 61440 : d < 0x4000) && c < 6144)) {
    go(w, slot, 38);
    fields(w, slot).flags |= 0x10;
    fields(w, slot).intent = 3;
  } else if (d > 0x1E000 && c < 4096) {
    go(w, slot, 36);
  }
}

void calm_down(world::World& w, const AirSkrellTables& t, std::size_t slot) {
  route::target_toward(w, slot, 2048, slot_of(w, slot).rotation[1]);
  moves::fly_by_table(w, t, slot, 1, 1);
  alert(w, slot, false);
  if (hit(w, slot)) return;
  const std::uint8_t v = fields(w, slot).variant;
  // Variants 0, 1 and 3 leave after one frame. For any other variant the state stays and runs
  // again each frame, moving the target ahead of the slot.
  if (v == 0) go(w, slot, 33);
  else if (v == 1 || v == 3) go(w, slot, 34);
}

void recoil(world::World& w, const AirSkrellTables& t, std::size_t slot) {
  alert(w, slot, true);
  const bool over = reaction(w, slot, 16);
  load(w, MOVE, t.moves, 9);
  load(w, FALL, t.moves, 27);
  channel(w, FACING)[TARGET] = 0;
  // Target 0 with a rate lets the turn die out instead of stopping it dead.
  channel(w, FACING)[RATE] = move(t.moves, 37).rate;
  head_toward(w, slot, turn_target(w, slot) / 4);
  const std::int32_t r = cafe::take_damage(w, slot, 2457);
  // Weaker results don't restart the reaction, so a row of small hits can't hold the slot in
  // recoil; from 3 on it is struck anew.
  if (r >= 3) return cafe::struck(w, slot, r, 44, 44, 45);
  // Four follow-up states packed one per byte, the lowest byte holding 42.
  if (over) steps::after_recoil(w, slot, seen(w), 42u | 38u << 8 | 41u << 16 | 36u << 24);
}

void fall(world::World& w, const AirSkrellTables& t, std::size_t slot) {
  alert(w, slot, true);
  const bool down = reaction(w, slot, 22);
  if (glide_ready(w, slot)) fall_channels(w, t.moves, slot, 9, 26, 37);
  else fall_channels(w, t.moves, slot, 2, 11, 30);
  // The result is dropped on purpose of the flow: damage still counts, but no new reaction can
  // begin until the fall is over.
  cafe::take_damage(w, slot, 2457);
  if (down) {
    go(w, slot, 2);
    fields(w, slot).intent = 1;
  }
}

}  // namespace

// Shared step machine for landing and pulling up during a glide. Returns 1 while landing, 2 while
// pulling up and 0 otherwise, and the caller watches the stance. Steps 2 and 4 wait for the steady
// glide, 3 and 5 mean the request is out, and setting step 0 asks the caller for a new target.
// Unknown steps change nothing.
std::int32_t glide_steps(world::World& world, std::size_t slot, std::uint8_t status, std::int32_t end, bool first,
                         std::int32_t reach) {
  std::uint8_t& step = step_of(world, slot);
  switch (step) {
    case 2:
      if (status != 35) return 0;
      set(world, slot, 32);
      step_of(world, slot) = 3;
      return 1;
    case 3: return 1;
    case 4:
      if (status != 35) return 0;
      set(world, slot, 30);
      step_of(world, slot) = 5;
      return 2;
    case 5: return 2;
    case 0: case 1: break;
    default: return 0;
  }
  const std::int32_t d = to_target(world, slot), a = turn_target(world, slot);
  // The forced ends come before every other test and only set the step; the request itself follows
  // on a later call.
  if (end == 1) { step_of(world, slot) = 4; return 0; }
  if (end == 2) { step_of(world, slot) = 2; return 0; }
  const auto end_test = [&] {
    if (!(d >= reach && fields(world, slot).timer != 0)) step_of(world, slot) = 0;
    return 0;
  };
  const auto landing_test = [&] {
    // Needs the target within 30 degrees of the facing and then succeeds in 2867 of 4096 draws. A
    // failure falls through to the ordinary end test, so the glide can still finish.
    if (a >= -341 && a <= 341 && ((mix16_17(draw(world)) >> 3) & 0xFFF) <= 2866) {
      step_of(world, slot) = 2;
      return 0;
    }
    return end_test();
  };
  const bool land = ground::ground_to_land_on(world, slot);
  if (ground::room_to_fly(world, slot)) {
    if (!first) return end_test();
    // A slot that hit something and has its target near or well to the side would probably hit it
    // again, so it pulls up.
    if (blocked(world, slot) && (d < 8192 || a < -682 || a > 682)) {
      step_of(world, slot) = 4;
      return 0;
    }
    if (d < 0x4000 && land) return landing_test();
    return end_test();
  }
  const Character& c = slot_of(world, slot);
  // Without room to fly, landing is the only way out of the glide here, and the ground must not
  // lie lower than 0x3000.
  if (land && first && d < 0x4000 && ground_height(world, c.position[0], c.position[2]) <= 0x3000) {
    return landing_test();
  }
  return end_test();
}

void control(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot, std::uint8_t state) {
  // States 43 to 45 make no use of the glide's end, so it is not asked for there.
  const std::int32_t g = state <= 42 ? ground::glide_end(world, slot) : 0;
  switch (state) {
    case 33: return glide_about(world, tables, slot, g, false);
    case 34: return glide_about(world, tables, slot, g, true);
    case 35: return watch(world, tables, slot, g, false);
    case 36: return watch(world, tables, slot, g, true);
    case 37: return size_up(world, tables, slot, g);
    case 38: return go_for(world, tables, slot, g);
    case 39: return swing(world, tables, slot, g);
    case 40: return strike(world, tables, slot);
    case 41: return search(world, tables, slot, g);
    case 42: return evade(world, tables, slot, g);
    case 43: return calm_down(world, tables, slot);
    case 44: return recoil(world, tables, slot);
    case 45: return fall(world, tables, slot);
    default: return;
  }
}

}  // namespace game::chars::air_skrell::glide
