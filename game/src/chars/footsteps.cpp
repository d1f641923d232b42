/*
 * Picks the sound and pitch of a step from the kind of ground, and decides on which frame a foot
 * comes down. footstep_sound starts from the ground kind, and the tests by map, room and place
 * then overwrite that choice. step_rule holds one mark bit a foot, so a foot sounds once a cycle;
 * the player's marks live in his flags and a character's in its npc word 5. Callers pass the sound
 * and a pitch from FootstepSound on to the two playing functions.
 */
#include "game/src/chars/footsteps.hpp"

#include "game/src/corve/sounds.hpp"
#include "game/src/physics.hpp"
#include "game/src/world.hpp"

namespace game::chars::footsteps {

namespace {

// Both ends belong to the box, and each low bound must come before its high bound, or nothing is
// held.
struct Box {
  std::int32_t x0, x1, z0, z1;
  bool holds(std::int32_t x, std::int32_t z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
};

// Tested on map 25 as well as on map 33.
constexpr Box MAP33_SPOTS[] = {
    {-0xA0199, -0x9E800, 0x1ACCC, 0x1B666},   {-0xA0199, -0x9E800, 0x10CCC, 0x11800},
    {-0xAA000, -0xA5CCC, -0x10666, -0xE599},  {-0xACB33, -0xAAE66, -0x18E66, -0x15400},
    {-0xAA47A, -0xA5D99, -0x23666, -0x22599},
};

// Loudness and noise of the player's walking steps by status.
std::pair<std::int32_t, std::int32_t> loudness(std::int32_t s) {
  // Odd statuses 11 to 27 map to i from 0 to 8. Statuses 11, 13, 25 and 27 are the quiet ones, at
  // 24 with no added noise; 15 to 23 get the usual pair.
  if (s >= 11 && s <= 27 && (s & 1)) {
    const std::int32_t i = (s - 11) / 2;
    if (i <= 1 || i >= 7) return {24, 0};
    return {64, 16};
  }
  return {64, 16};
}

}  // namespace

FootstepSound footstep_sound(world::World& world, std::uint8_t kind) {
  const std::int32_t map = world.save.map, room = world.save.room;
  const auto& c = world.corve;
  const std::int32_t x = c.x, y = c.y, z = c.z;
  std::uint32_t sound = 1311;
  switch (kind) {
    case 2: sound = 1389; break;
    case 3: sound = 1312; break;
    case 4: sound = 1313; break;
    case 5: sound = map == 24 ? 1543 : 1557; break;
    case 6: case 10: case 11: sound = 1332; break;
    case 8:
      sound = map == 10 && x >= 0x5F000 && x <= 0x69000 && z >= -0x21000 && z <= -0x1C000 ? 1389 : 1330;
      break;
    case 9: sound = map == 2 ? 1388 : 1331; break;
    default: break;
  }
  // From here on a later match overwrites an earlier one: a spot's 1600 wins over 1565, and on map
  // 37 nothing chosen before survives.
  if (map == 25 && ((x >= 0xA5000 && z >= 0x3A800 && z <= 0x3D800) || (x <= 0x70199 && z >= -0x65733 && z <= -0x62800))) {
    sound = 1565;
  }
  if (map == 25 || map == 33) {
    for (const auto& b : MAP33_SPOTS) {
      if (b.holds(x, z)) sound = 1600;
    }
  }
  if (map == 34 && room == 18) sound = 1608;
  if (map == 35 && ((room == 20 && y > 0) || (room == 21 && kind != 1))) sound = 1346;
  if (map == 37) sound = 1332;
  // Both numbers are drawn whatever the ground, so a call moves the shared random state on by the
  // same amount each time.
  const std::uint32_t r1 = world.random.next(), r2 = world.random.next();
  FootstepSound out{sound, 0, 0};
  // These grounds give a walk pitch of -4 to 3 and a run pitch of 56 to 71; the others give -16 to
  // 15 and 32 to 95. The two ranges must stay on either side of 32, since play_footsteps tells
  // walking from running by that value.
  if (kind == 5 || kind == 6 || kind == 10 || kind == 11) {
    out.walk_pitch = static_cast<std::int8_t>(((r1 >> 17) & 7) - 4);
    out.run_pitch = static_cast<std::uint8_t>(56 + ((r2 >> 17) & 15));
  } else {
    out.walk_pitch = static_cast<std::int8_t>(((r1 >> 17) & 31) - 16);
    out.run_pitch = static_cast<std::uint8_t>(32 + ((r2 >> 17) & 63));
  }
  return out;
}

// A mark is cleared while the keyframe is below its foot's and set when the foot sounds. With a =
// 5 and b = 15, keyframe 3 clears both, 6 sounds A, 16 sounds B and 17 is silent until the loop
// returns. If one frame skips past both, B sounds first and A on the next frame. Another status
// leaves the marks as they were.
bool step_rule(std::uint32_t& marks, std::int32_t s, std::int32_t k, std::int32_t m, std::int32_t a, std::int32_t b) {
  if (s != m) return false;
  if (k < b) marks &= ~MARK_B;
  if (k < b || (marks & MARK_B)) {
    if (k < a) {
      marks &= ~MARK_A;
      return false;
    }
    if (marks & MARK_A) return false;
    marks |= MARK_A;
    return true;
  }
  marks |= MARK_B;
  return true;
}

std::pair<bool, std::uint8_t> play_footsteps(world::World& world, corve::sounds::Sinks& sinks, std::int32_t status,
                                             std::int32_t keyframe, const std::array<std::int32_t, 3>& place,
                                             std::int32_t step_status, std::int32_t a, std::int32_t b,
                                             std::uint32_t sound, std::int8_t pitch) {
  if (!step_rule(world.corve.flags, status, keyframe, step_status, a, b)) return {false, 0};
  std::int32_t level = 0x80, added = 0x40;
  // A pitch of 32 or more is a running step and keeps the full 0x80 level; the status table is for
  // walking.
  if (pitch < 32) std::tie(level, added) = loudness(status);
  const std::int32_t balance = world.options.mono ? 0 : sinks.stereo_balance(place);
  const std::int32_t volume = sinks.volume_at_distance(place, level) ^ 0xFF;
  sinks.play_with_pitch(sound, balance, volume, pitch);
  // The noise follows the pitch: a running pitch of 40 gives 40 + 64 = 104.
  return {true, static_cast<std::uint8_t>((pitch + added) & 0xFF)};
}

void npc_footsteps(world::World& world, corve::sounds::Sinks& sinks, std::size_t slot, std::int32_t step_status,
                   std::int32_t a, std::int32_t b, std::uint32_t sound, std::int8_t pitch) {
  if (slot >= world.chars.slots.size()) return;
  auto& ch = world.chars.slots[slot];
  auto marks = static_cast<std::uint32_t>(ch.npc.words[5]);
  const bool plays = step_rule(marks, ch.anim.status, ch.anim.keyframe, step_status, a, b);
  // Written back even when no step plays, because step_rule clears marks on that path too.
  ch.npc.words[5] = static_cast<std::int32_t>(marks);
  if (!plays) return;
  const std::int32_t balance = world.options.mono ? 0 : sinks.stereo_balance(ch.position);
  const std::int32_t volume = sinks.volume_at_distance(ch.position, 0x80) ^ 0xFF;
  sinks.play_with_pitch(sound, balance, volume, pitch);
}

}  // namespace game::chars::footsteps

namespace game::chars::npc {

footsteps::FootstepSound ground_footsteps(world::World& world, std::size_t slot) {
  // A slot out of range is not refused; the ground at x 0, z 0 is used.
  std::int32_t x = 0, z = 0;
  if (slot < world.chars.slots.size()) {
    x = world.chars.slots[slot].position[0];
    z = world.chars.slots[slot].position[2];
  }
  const auto placed = world.map.chunks.placed();
  const std::vector<physics::Body> list = physics::bodies(world);
  const physics::Space space{world.data->tables.sine, placed, &world.map.chunks, list};
  physics::Ground ground;
  physics::Physics::ground_at(ground, world.map.physics, space, x, z);
  return footsteps::footstep_sound(world, ground.ground);
}

}  // namespace game::chars::npc
