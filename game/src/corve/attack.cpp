/*
 * Turns the pose of the current step into an attack: a bone gives the start point, a heading and
 * an angle from the vertical follow, and combat::check_attack receives them. Positions kept in aim
 * are sixteenths of a model unit while place answers in whole units, hence the scaling by 16 in
 * both directions. The order matters: bones are refreshed first, then the direction is found, then
 * the beam or blade line is recorded, and the attack test comes last. aim.last_hand is stored on
 * every way out, because guns start from it one step later.
 */
#include "game/src/corve/attack.hpp"

#include <algorithm>

#include "game/src/combat.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/data.hpp"
#include "game/src/effects.hpp"
#include "game/src/physics.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::corve::attack {

namespace {

constexpr std::size_t BONES = 18;
constexpr std::size_t HAND = 10, FOOT = 17, TIP = 6;
// The map where the demo of the beam plays without one.
constexpr std::string_view NO_BEAM_MAP = "map0_s00";

// The weapon's tip in the hand bone's frame, by its class, from its reach.
Point tip_offset(std::uint32_t reach, std::uint8_t w) {
  const std::uint32_t R = reach;
  // Scales the reach by m / 2^s and drops the fraction. With reach 2048, v(75, 13) is 153600 >> 13
  // = 18. The product is an unsigned 32-bit value, so it must stay below 2^32, and the minus signs
  // are applied after the shift.
  const auto v = [&](std::uint32_t m, unsigned s) { return static_cast<std::int32_t>((R * m) >> s); };
  // The last decimal digit picks the row, so 35 shares row 5 with weapon 5. Digits 3, 8 and 9 put
  // the tip on the bone itself.
  switch (w % 10) {
    case 0: return {v(15, 12), -v(75, 11), v(75, 13)};
    case 1: return {v(15, 12), -v(225, 13), v(45, 10)};
    case 2: return {0, -v(45, 12), v(45, 10)};
    case 4: return {v(15, 13), -v(105, 12), v(315, 13)};
    case 5: return {v(15, 13), -v(135, 13), v(495, 13)};
    case 6: return {v(15, 13), -v(315, 13), v(15, 12)};
    case 7: return {0, -v(705, 13), v(195, 12)};
    default: return {0, 0, 0};
  }
}

Point times16(const Point& p) { return {maths::shl(p[0], 4), maths::shl(p[1], 4), maths::shl(p[2], 4)}; }

}  // namespace

Point place(world::World& world, std::size_t bone, const Point& o) {
  auto& bones = world.corve.bones;
  if (bones.list.size() < BONES) bones.grow(BONES);
  bones.refresh(bone);
  // A bone number past the list gives the origin instead of reading outside it.
  if (bone >= bones.list.size()) return {0, 0, 0};
  const auto& b = bones.list[bone];
  Point out{};
  for (int r = 0; r < 3; ++r) {
    // The rotation is 12-bit fixed point, 4096 standing for one, so a row {4096, 0, 0} passes o[0]
    // through unchanged. The sum is 64 bits wide so that three products cannot overflow before the
    // shift.
    const std::int64_t sum = std::int64_t{b.world_rotation[r][0]} * o[0] + std::int64_t{b.world_rotation[r][1]} * o[1] +
                             std::int64_t{b.world_rotation[r][2]} * o[2];
    out[r] = maths::add(static_cast<std::int32_t>(sum >> 12), b.world_translation[r]);
  }
  return out;
}

void update_attack(world::World& world, StepIo&) {
  combat::WorldSound sound(world);
  update_attack(world, &sound);
}

void update_attack(world::World& world, combat::Sound* sound) {
  auto& c = world.corve;
  auto& aim = c.aim;
  const maths::Sines sines = world.data->tables.sine;
  const std::uint8_t w = held_weapon(world);
  const bool none = w == 255;
  // 2 stands for no line in this step; the beam sets 0 and the blade 1 further down.
  aim.shot_kind = 2;

  // The attack hand: the right hand when he stands ready with a weapon, else the foot.
  const std::size_t hand_bone = c.lower_state >= 20 && w != 8 && w != 9 && !none ? HAND : FOOT;
  if (c.bones.list.size() < BONES) c.bones.grow(BONES);
  c.bones.refresh(hand_bone);
  aim.hand = times16(c.bones.list[hand_bone].world_translation);

  if (c.motor_timer != 0) {
    const std::uint32_t before = world.combat.motor_steps++;
    // The counter lets a shot out on even counts, that is every second step, while a step speed of
    // 13000 or more fires on each step.
    if ((before & 1) == 0 || c.step_speed > 12999) {
      effects::gunfire::shot(world, static_cast<std::int32_t>(world.save.equipped_weapon) - 0x80, 0, 0, 0);
    }
  }

  const std::int32_t cs = c.control_state;
  // Other control states make no attack, yet the hand is still remembered so that a later gun step
  // does not start from an old place.
  if (!(cs == 0 || cs == 1 || cs == 5 || cs == 6)) {
    aim.last_hand = aim.hand;
    return;
  }

  // The attack's direction.
  std::int32_t H = 0, E = 0;
  // 255, no weapon, would also pass the test for 32 and above, so it is ruled out by itself.
  const bool gun = w >= 32 && !none;
  if (!gun || !c.aiming) {
    const bool blow = !c.aiming || w == 8 || w == 9 || none;
    const std::size_t bone = blow ? FOOT : hand_bone;
    const Point offset = blow ? Point{0, 60, 134} : tip_offset(combat::attack_kind(world, w).reach, w);
    const Point P = place(world, bone, offset);
    // aim.hand goes back to model units before the subtraction. H is the heading on the floor
    // plane and E the angle from the vertical, so a level direction has E = 1024, a quarter of the
    // 4096-step turn.
    const std::int32_t dx = maths::sub(P[0], aim.hand[0] / 16), dy = maths::sub(P[1], aim.hand[1] / 16);
    const std::int32_t dz = maths::sub(P[2], aim.hand[2] / 16);
    H = maths::atan2(dx, dz);
    E = maths::atan2(maths::flat_length(dx, dz), dy);
  } else {
    std::optional<std::size_t> target;
    if (aim.aim_found == 1 && cs == 1) {
      for (std::size_t i = 0; i < world.chars.slots.size(); ++i) {
        // Slots of kind 0 are passed over, so an id left in an empty one cannot match.
        if (world.chars.slots[i].kind != 0 && world.chars.slots[i].id == aim.aim_id) {
          target = i;
          break;
        }
      }
    }
    if (target) {
      const auto& s = world.chars.slots[*target];
      H = maths::atan2(maths::sub(maths::add(s.position[0], s.shape.values[6]), aim.hand[0]),
                       maths::sub(maths::add(s.position[2], s.shape.values[7]), aim.hand[2]));
    } else {
      H = c.heading();
      // With no target the heading is also written to aim_heading, which the beam below reads when
      // auto aim is on.
      c.aim_heading = static_cast<std::uint16_t>(H);
    }
    E = aim.pitch;
    // The clamp keeps the shot within 640 of level: 1024 - 640 = 0x180 and 1024 + 640 = 0x680.
    if (world.combat.attack.phase > 0) effects::gunfire::shot(world, w, std::clamp(E, 0x180, 0x680), H, 0);
  }

  const bool no_beam_map = world.map.name == NO_BEAM_MAP;
  if (w == 35 && (cs == 0 || cs == 1) && c.upper_anim.keyframe >= 574 && c.upper_anim.status >= 57 && c.aiming) {
    if (cs == 0) c.target.present = 0;
    const Point O = times16(place(world, HAND, {0, -39, 87}));
    const std::int32_t heading = world.options.auto_aim ? c.aim_heading : H;
    if (!no_beam_map) {
      const std::int32_t L = combat::attack_kind(world, 35).reach;
      const std::int32_t se = maths::sin(sines, E);
      // The reach is split by E into a flat part and a height, and the flat part by the heading
      // into x and z. Each product is shifted by 12 at once to stay in range. E = 1024 and heading
      // 0 give {0, 0, L}.
      const Point vector{maths::mul(maths::mul(L, se) >> 12, maths::sin(sines, heading)) >> 12,
                         maths::mul(L, maths::cos(sines, E)) >> 12,
                         maths::mul(maths::mul(L, se) >> 12, maths::cos(sines, heading)) >> 12};
      const std::vector<physics::Body> bodies = physics::bodies(world);
      std::vector<std::size_t> list;
      // The last body is left out of the ray's candidates. Written as j + 1, the bound also holds
      // for an empty list, where size() - 1 would wrap.
      for (std::size_t j = 0; j + 1 < bodies.size(); ++j) {
        if (bodies[j].kind != 0 && bodies[j].shape != nullptr && bodies[j].shape->kind != 0) list.push_back(j);
      }
      const auto placed = world.map.chunks.placed();
      const physics::Space space{sines, placed, &world.map.chunks, bodies};
      physics::RayHit hit;
      physics::Physics::cast(hit, world.map.physics, space, false, 0, O, vector, std::move(list));
      aim.shot_frame = static_cast<std::uint32_t>(world.clock.ticks);
      aim.shot_kind = 0;
      aim.shot_from = O;
      aim.shot_to = vector;
      // A hit has a length of at least 1: a distance of 0x5000 gives 5 + 1 = 6. A miss gets 16.
      aim.shot_length = hit.hit ? (hit.distance >> 12) + 1 : 16;
      aim.shot_hit = {hit.x, hit.y, hit.z};
    }
  } else if (cs == 0 || cs == 1) {
    const std::int32_t upper = c.upper_anim.keyframe, lower = c.lower_anim.keyframe;
    const bool cutting = (w == 5 && upper >= 572 && upper <= 583) || (w == 2 && upper < 583 && lower > 576);
    if (cutting) {
      const Point A = place(world, HAND, {0, 0, 0}), B = place(world, TIP, {0, 0, 0});
      if (!no_beam_map) {
        aim.shot_frame = static_cast<std::uint32_t>(world.clock.ticks);
        aim.shot_kind = 1;
        aim.shot_from = times16(A);
        aim.shot_to = times16(B);
      }
    }
  }

  if (c.upper_state == 24) {
    aim.last_hand = aim.hand;
    return;
  }

  // Guns fire from where the hand was last step, along the nearer target's line when there is one.
  Point origin = aim.hand;
  if (gun) {
    origin = aim.last_hand;
    // Both values at -1 mean that there is no nearer target, and then H and E stay as found above.
    if (!(aim.closer_heading == -1 && aim.closer_pitch == -1)) H = aim.closer_heading, E = aim.closer_pitch;
  }
  if (world.clock.delta_time != 0 && world.play_state == PlayState::Gameplay) {
    auto& a = world.combat.attack;
    // take_hit leaves the phase at -1 to cancel an attack; it returns to 0 here before the test
    // runs.
    if (a.phase < 0) a.phase = 0;
    a.kind = w;
    // An even status is the lead-in to a row. Forgetting the earlier hits at that point lets the
    // next swing strike the same targets again.
    if ((c.upper_anim.status & 1) == 0) {
      a.phase = 0;
      a.hit_mask = 0;
      a.hit_ids.clear();
    }
    a.shots_left = 100;
    a.yaw = static_cast<std::uint16_t>(H);
    a.from_vertical = static_cast<std::uint16_t>(E);
    a.origin = origin;
    combat::check_attack(world, sound, false, 0, true, 0);
  }
  // Stored even when the test was skipped, for example with a delta time of 0.
  aim.attack_heading = static_cast<std::int16_t>(H);
  aim.attack_pitch = static_cast<std::int16_t>(E);
  aim.last_hand = aim.hand;
}

}  // namespace game::corve::attack
