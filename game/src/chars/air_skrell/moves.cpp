/*
 * Fills the frame's steering channels from rows of the move table, for walking to a waypoint,
 * settling toward the target and flying. Each routine measures the bearing first, then picks rows
 * by animation status, distance or angle, and bends the head last. The flight step later in the
 * frame works from these channels.
 */
#include "game/src/chars/air_skrell/common.hpp"

namespace game::chars::air_skrell::moves {

using namespace detail;

ToWaypoint to_waypoint(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  const Point w = fields(world, slot).waypoint;
  return {distance_to(c, w[0], w[2]), rel(heading_of(angles_to(world, c.position, w)) - c.rotation[1])};
}

ToWaypoint walk_to_waypoint(world::World& world, Moves moves, std::size_t slot, bool turn_in_place) {
  const ToWaypoint t = to_waypoint(world, slot);
  const Character& c = slot_of(world, slot);
  // Setting the low bit treats a status and its odd partner as one: 48 and 49 both compare equal
  // to 49.
  const std::uint8_t s = c.anim.status | 1;
  const std::int32_t d = t.distance, a = t.angle;
  std::size_t entry = 2, e = 30;
  if (s == 49) entry = 3, e = 31;
  else if (c.shape.values[4] + 204 >= d) entry = 2, e = 30;
  else if (turn_in_place) (a >= -341 && a <= 340) ? (entry = 3, e = 31) : (entry = 2, e = 30);
  else (a >= -682 && a <= 681) ? (entry = 0, e = 28) : (entry = 2, e = 30);
  if (s == 49) load(world, MOVE, moves, entry);
  else load_braked(world, MOVE, moves, entry, d);
  turn_row(world, moves, e, a);
  load(world, FALL, moves, s == 45 ? 12 : s == 49 ? 13 : 11);
  // The head takes half the angle, held to 682 each way: 1000 gives 500, 2000 gives 682.
  head_toward(world, slot, std::clamp(a / 2, -682, 682));
  return t;
}

std::uint32_t settle_facing_target(world::World& world, Moves moves, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  const Point target = fields(world, slot).target;
  const std::uint32_t angles = angles_to(world, c.position, target);
  const std::int32_t a = rel(heading_of(angles) - c.rotation[1]);
  // No turning speed is asked for, so the body comes to rest at row 30's rate while the head alone
  // follows the target.
  channel(world, FACING)[TARGET] = 0;
  load(world, MOVE, moves, 2);
  load(world, FALL, moves, 11);
  channel(world, FACING)[RATE] = move(moves, 30).rate;
  head_toward(world, slot, std::clamp(a, -682, 682));
  return angles;
}

std::int32_t fly_by_table(world::World& world, const records::maps::AirSkrellTables& tables, std::size_t slot,
                          std::int32_t side, std::int32_t position) {
  const Moves list = tables.moves;
  const ToWaypoint t = to_waypoint(world, slot);
  const std::int32_t height = route::flying_height(world, slot, fields(world, slot).waypoint[1], t.distance);
  const std::int32_t m = std::abs(t.angle);
  const std::int32_t turn = m <= 512 ? 0 : m <= 1536 ? 16 : 32;
  // Packs three fields, so side and position must each stay within 0 to 3. An angle of -700 with
  // side 1 and position 2 gives 16 | 4 | 2 = 22.
  const std::size_t index = static_cast<std::size_t>(turn | (side << 2) | position);
  const std::size_t entry = index < tables.forward_moves.size() ? tables.forward_moves[index] : 0;
  const std::uint8_t s = slot_of(world, slot).anim.status | 1;
  if (s == 49) {
    load(world, MOVE, list, entry);
    load(world, FALL, list, 24);
  } else if (s == 33) {
    load(world, MOVE, list, 10);
    load(world, FALL, list, 25);
  } else {
    load(world, MOVE, list, entry);
    const std::int32_t dh = maths::sub(height, slot_of(world, slot).position[1]);
    load_braked(world, FALL, list, dh > 204 ? 21 : dh < -204 ? 23 : 22, dh);
  }
  turn_row(world, list, entry + 28, t.angle);
  head_toward(world, slot, std::clamp(t.angle / 2, -682, 682));
  return height;
}

}  // namespace game::chars::air_skrell::moves
