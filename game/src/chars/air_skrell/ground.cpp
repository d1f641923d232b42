/*
 * Answers where the Skrell can land, fly on, glide or must come down, as queries that the control
 * states consult before they change step. Positions are fixed point with 4096 to a unit, and y
 * grows downward, so a smaller value is higher. Floor tests combine the kind of ground with its
 * height, ceiling tests use the boxes that physics finds, and the light rule closes the way ahead.
 * The functions assign no state or step themselves; callers act on the results.
 */
#include "game/src/chars/air_skrell/common.hpp"
#include "game/src/physics.hpp"

namespace game::chars::air_skrell::ground {

using namespace detail;

namespace {

bool no_floor(std::int32_t kind) { return kind == 0 || kind == 7 || kind == 12; }

// The light rule: the carried light is on and the difficulty is below hard,
// or the Skrell is the weaker kind.
bool light_rule(world::World& w, std::size_t slot) {
  // The light bit is needed in both cases; while it is clear, neither the difficulty nor kind 2
  // matters.
  return (w.map.light_on & 1) && (w.save.difficulty < 1 || slot_of(w, slot).kind == 2);
}

}  // namespace

bool land_at(world::World& world, std::int32_t x, std::int32_t z) {
  // Ground more than 3 units (0x3000) below height zero is too deep to land on.
  return !no_floor(ground_kind(world, x, z)) && ground_height(world, x, z) <= 0x3000;
}

std::int32_t ceiling_at(world::World& world, std::int32_t x, std::int32_t z) {
  return physics::Physics::trigger_ahead(world.map.physics.boxes, x, z, 0, 0).second;
}

bool ground_to_land_on(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  return land_at(world, c.position[0], c.position[2]);
}

std::int32_t leaves_ground(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  if (!take_off_status(c.anim.status)) return 0;
  // Up to 0.7 units (2867) above the floor the answer stays 0.
  if (std::int64_t{c.position[1]} >= std::int64_t{ground_height(world, c.position[0], c.position[2])} - 2867) return 0;
  if (way_ahead_clear(world, slot) && slot_of(world, slot).move_speed > 6144) return 2;
  const Character& s = slot_of(world, slot);
  // Adding values[0] to y gives the body's top; the ceiling must lie more than 2 units above that.
  return std::int64_t{ceiling_at(world, s.position[0], s.position[2])} <
                 std::int64_t{s.position[1]} + s.shape.values[0] - 8192
             ? 1
             : 0;
}

bool room_to_fly(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  const std::int32_t ceiling = ceiling_at(world, c.position[0], c.position[2]);
  if (no_floor(ground_kind(world, c.position[0], c.position[2]))) return true;
  // Where there is a floor, twice the body's height must fit under the ceiling.
  return std::int64_t{ground_height(world, c.position[0], c.position[2])} + 2 * c.shape.values[0] >= ceiling;
}

std::int32_t chance_of_going_at(world::World& world, std::size_t slot, std::int32_t distance) {
  const Fields& f = fields(world, slot);
  const std::int32_t k = f.choice != 0 ? 409 : 0;
  std::int32_t base = 0;
  switch (f.intent) {
    case 0: base = 1638 + 2 * k; break;
    // Nearness adds up to 640. At distance 8192 it adds 32768 / 64 = 512, so with choice set the
    // base is 1638 + 818 + 512 = 2968; from 40960 on it adds nothing.
    case 1: case 4: base = 1638 + 2 * k + std::max(0, (40960 - distance) / 64); break;
    case 2: base = 2867 + 2 * k; break;
    case 3: base = 4096; break;
    case 5: base = 819 + 4 * k; break;
    default: base = 0; break;
  }
  return base + (senses::corve_draw(world, slot) - 4096) / 8;
}

bool way_ahead_clear(world::World& world, std::size_t slot) {
  if (light_rule(world, slot)) return false;
  const Character& c = slot_of(world, slot);
  // The probe lies two units ahead along the yaw and half a unit below the position.
  const Point probe{maths::add(c.position[0], 2 * detail::sin(world, c.rotation[1])), maths::add(c.position[1], 2048),
                    maths::add(c.position[2], 2 * detail::cos(world, c.rotation[1]))};
  return route::clear_path(world, slot, probe, false).clear;
}

bool strayed(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  if (fields(world, slot).variant != 1 || c.spawn_point < 0) return false;
  const auto* entry = spawn_entry(world, c.spawn_point);
  // Without an entry the distance is measured from (0, 0).
  const std::int32_t x = entry ? entry->x : 0, z = entry ? entry->z : 0;
  ground_height(world, x, z);  // only refreshes the cache
  return distance_to(slot_of(world, slot), x, z) > 0x28000;
}

bool has_landed(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  if (c.anim.status != 39 && c.anim.status != 55) return false;
  if (!ground_to_land_on(world, slot)) return false;
  // A rising body (negative fall_speed) doesn't count as down here, but the ceiling test below can
  // still end its flight.
  if (c.fall_speed >= 0 && std::int64_t{ground_height(world, c.position[0], c.position[2])} - 819 < c.position[1]) {
    return true;
  }
  return ceiling_brings_down(world, slot, 4096);
}

bool ceiling_brings_down(world::World& world, std::size_t slot, std::int32_t reach) {
  const Character& c = slot_of(world, slot);
  const Fields& f = fields(world, slot);
  const Point point = (static_cast<std::uint32_t>(shared(world).flags) & (1u << 27)) ? f.waypoint : f.target;
  const auto [distance, ceiling] = physics::Physics::trigger_ahead(
      world.map.physics.boxes, c.position[0], c.position[2], maths::sub(point[0], c.position[0]),
      maths::sub(point[2], c.position[2]));
  if (reach < distance) return false;
  const std::int64_t top = c.shape.values[0];
  const std::int64_t floor = ground_height(world, c.position[0], c.position[2]);
  // True when the body fits under the ceiling standing but not flying. With floor 0, top -8192 and
  // ceiling -10240 it fits standing, while flying at -4096 puts its top at -12288.
  return floor + top >= ceiling && std::max(point[1], slot_of(world, slot).position[1]) + top < ceiling;
}

std::int32_t glide_end(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  if (c.anim.status != 35) return 0;
  if (fields(world, slot).flags & (1u << 29)) return 1;
  if (light_rule(world, slot)) return 1;
  if (!ground_to_land_on(world, slot)) return 0;
  const std::int64_t floor = ground_height(world, c.position[0], c.position[2]);
  if (c.position[1] <= floor - 819 && !ceiling_brings_down(world, slot, 8192)) return 0;
  const Character& s = slot_of(world, slot);
  // Looks ahead by one move_speed along the heading, which may differ from the yaw.
  const std::int32_t x = maths::add(s.position[0], q12(s.move_speed, detail::sin(world, s.heading)));
  const std::int32_t z = maths::add(s.position[2], q12(s.move_speed, detail::cos(world, s.heading)));
  if (no_floor(ground_kind(world, x, z))) return 1;
  // 2 means the floor ahead is at least 1.2 units (4915) above the body; 1 is a plain end.
  return std::int64_t{s.position[1]} >= std::int64_t{ground_height(world, x, z)} + 4915 ? 2 : 1;
}

}  // namespace game::chars::air_skrell::ground
