/*
 * Moves the player one step, either freely or under a script, and probes for walls in front of
 * him. Both steps turn speed and heading into a walk vector, and when they collide they share one
 * sweep that reads the floor's tilt, plans the vector and lets physics shorten or bend it. The
 * result is added to the position, which is then held at the floor and copied to the root bone
 * last, so that the bone sees the corrected height. Heights grow downward: a y greater than the
 * floor is below it. Angles run 4096 to a turn and sines are scaled by 4096.
 */
#include "game/src/corve/movement.hpp"

#include <algorithm>
#include <array>

#include "game/src/corve.hpp"
#include "game/src/maths.hpp"
#include "game/src/physics.hpp"
#include "game/src/world.hpp"

namespace game::corve::movement {

namespace {

using physics::Body;
using physics::Collided;
using physics::Physics;
using physics::Space;

// Wraps to a signed 16-bit value rather than clamping: 40000 becomes -25536.
std::int32_t sixteen(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Where the scripted collision result goes to `collision_alt`.
bool keeps_apart(std::string_view place) {
  static constexpr std::array<std::string_view, 10> PLACES = {"map0_s00", "map2_s01", "map3_s00", "map3_s06",
                                                              "map5_s02", "map5_s03", "map6_s01", "map6_s04",
                                                              "map7_s02", "map7_s03"};
  return std::find(PLACES.begin(), PLACES.end(), place) != PLACES.end();
}

// Keeps the planned step beside the achieved one, so that hand_back can measure what the collision
// took away.
struct Swept {
  Collided result;
  std::int32_t planned_x = 0, planned_z = 0;
};

// Floor, walk vector and sweep: the shared part of both paths.
Swept sweep(world::World& world, bool with_push) {
  auto& c = world.corve;
  const auto placed = world.map.chunks.placed();
  const std::vector<Body> list = physics::bodies(world);
  const Space space{world.data->tables.sine, placed, &world.map.chunks, list};
  physics::Ground ground;
  // The floor is read before the walk vector because its tilts slow the walk.
  Physics::ground_at(ground, world.map.physics, space, c.x, c.z);
  Walk walk = walk_vector(world, c.speed, c.move_heading, c.fall_speed, true, ground.tilt_x, ground.tilt_z);
  // The push is added after walk_vector has written c.speed, so it moves him without changing his
  // speed.
  if (with_push) {
    walk.dx = maths::add(walk.dx, c.push[0]);
    walk.dz = maths::add(walk.dz, c.push[1]);
  }
  Swept out;
  out.planned_x = walk.dx;
  out.planned_z = walk.dz;
  // The mover is the last body in the list, which is where the player stands.
  Physics::collide_character(out.result, world.map.physics, space, list.size() - 1, walk.dx, walk.dy, walk.dz);
  return out;
}

// What the player's push gives back to the Gorvane in slot 0.
void hand_back(world::World& world, const Swept& s) {
  const auto& c = world.corve;
  // Per axis, the part of the step that was lost: planned 100 and achieved 60 gives -40. An axis
  // without push, or one that went farther than planned in the same direction, gives 0.
  auto back = [](std::int32_t push, std::int32_t planned, std::int32_t achieved) -> std::int32_t {
    if (push == 0) return 0;
    const bool same = (planned < 0) == (achieved < 0);
    if (same && std::abs(planned) < std::abs(achieved)) return 0;
    return achieved - planned;
  };
  const std::int32_t bx = back(c.push[0], s.planned_x, s.result.dx);
  const std::int32_t bz = back(c.push[1], s.planned_z, s.result.dz);
  if (world.chars.slots.empty()) return;
  auto& slot = world.chars.slots[0];
  if (slot.kind != 14) return;
  if (slot.extras.tag() != chars::extras::Gorvane::TAG) {
    // Another kind's extras (or none) get the Gorvane's reset before the push words.
    slot.extras.as<chars::extras::Gorvane>().flags = 0x6666;
  }
  auto& g = slot.extras.as<chars::extras::Gorvane>();
  g.push_x = maths::wrap16(g.push_x + bx);
  g.push_z = maths::wrap16(g.push_z + bz);
}

// Steps 7 and 10: the position moves; he stands on the floor.
void land(world::World& world, const Collided& r, Collided& stored) {
  auto& c = world.corve;
  c.x = maths::add(c.x, r.dx);
  c.y = maths::add(c.y, r.dy);
  c.z = maths::add(c.z, r.dz);
  stored = r;
  // Without a floor under him the last known one serves and is also written into the stored
  // result. c.floor itself is not changed here.
  std::int32_t floor = c.floor;
  if (r.floor != physics::NO_FLOOR) floor = r.floor;
  else stored.floor = floor;
  if (c.y > floor) {
    c.y = floor;
    c.fall_speed = 0;
  }
}

// Bone units are sixteen position units. An empty bone list is grown first so that index 0 exists.
void root_to_position(Corve& c) {
  if (c.bones.list.empty()) c.bones.grow(1);
  c.bones.list[0].translation = {c.x >> 4, c.y >> 4, c.z >> 4};
  c.bones.list[0].fresh = 0;
}

}  // namespace

// The slope changes the length of the step and not its direction: the corrected components serve
// only to find a new speed, and the vector is then built again along heading h.
Walk walk_vector(const world::World& world, std::int32_t& speed, std::int32_t h, std::int32_t fall_speed,
                 bool colliding, std::int16_t tilt_x, std::int16_t tilt_z) {
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t v = speed, d = world.clock.delta_time;
  const std::int32_t s = maths::sin(sines, h), co = maths::cos(sines, h);
  std::int32_t a = 0, b = 0;
  if (colliding) {
    const std::int32_t vx = static_cast<std::int32_t>((std::int64_t{v} * s) >> 12);
    const std::int32_t vz = static_cast<std::int32_t>((std::int64_t{v} * co) >> 12);
    // A quarter turn added to the sine gives the cosine of an eighth of the tilt. It is applied
    // twice below, so a cosine of 2048 takes a component of 800 to 400 and then to 200, while 4096
    // leaves it whole.
    const std::int32_t cx = maths::sin(sines, (std::abs(std::int32_t{tilt_x}) >> 3) + 1024);
    const std::int32_t cz = maths::sin(sines, (std::abs(std::int32_t{tilt_z}) >> 3) + 1024);
    a = sixteen((std::int64_t{cx} * ((std::int64_t{vx} * cx) >> 12)) >> 12);
    b = sixteen((std::int64_t{cz} * ((std::int64_t{vz} * cz) >> 12)) >> 12);
  } else {
    a = sixteen((std::int64_t{v} * s) >> 12);
    b = sixteen((std::int64_t{v} * co) >> 12);
  }
  const std::uint64_t sum = static_cast<std::uint64_t>(std::int64_t{a} * a + std::int64_t{b} * b);
  const auto root = static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFFFu))));
  // The root has no sign, so walking backward gets its minus back from v.
  speed = sum == 0 ? 0 : (v < 0 ? -root : root);
  const std::int64_t g = (std::int64_t{d} * speed) >> 12;
  // Large steps shift both factors right by 2 and the product left by 4, at the cost of low bits:
  // with a sine of 4096, g = 40001 becomes 10000, the product 2500, and dx 40000.
  const unsigned k = (g < -0x7FFF || g > 0x7FFF) ? 4 : 0;
  const std::int64_t g2 = g >> (k / 2);
  Walk w;
  w.dx = static_cast<std::int32_t>((((std::int64_t{s} >> (k / 2)) * g2) >> 12) << k);
  w.dz = static_cast<std::int32_t>((((std::int64_t{co} >> (k / 2)) * g2) >> 12) << k);
  w.dy = static_cast<std::int32_t>((std::int64_t{d} * fall_speed) >> 12);
  return w;
}

void move(world::World& world) {
  auto& c = world.corve;
  // Taken before the sweep, since the direction of a fall is measured from here.
  c.previous = {c.x, c.y, c.z};
  const bool push_place = world.map.name == "map1_s05";
  const Swept s = sweep(world, push_place);
  if (push_place && (c.push[0] != 0 || c.push[1] != 0)) hand_back(world, s);
  c.x = maths::add(c.x, s.result.dx);
  c.y = maths::add(c.y, s.result.dy);
  c.z = maths::add(c.z, s.result.dz);
  c.collision = s.result;
  // The distance walked adds up in these three upper states and starts over from 0 in any other.
  if (c.upper_state == 2 || c.upper_state == 6 || c.upper_state == 7) {
    const std::uint64_t sq = static_cast<std::uint64_t>(std::int64_t{s.result.dx} * s.result.dx +
                                                        std::int64_t{s.result.dy} * s.result.dy +
                                                        std::int64_t{s.result.dz} * s.result.dz);
    c.walked = maths::add(c.walked, static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(std::min<std::uint64_t>(sq, 0xFFFFFFFFu)))));
  } else {
    c.walked = 0;
  }
  const bool on_floor = c.collision.floor != physics::NO_FLOOR;
  if (on_floor && world.save.map == 3 && world.save.room == 13) c.collision.floor = 0;
  // c.floor still holds the previous step's floor here and stands in when the sweep found none.
  std::int32_t floor = c.floor;
  if (on_floor) floor = c.collision.floor;
  else c.collision.floor = floor;
  if (c.y > floor) {
    c.y = floor;
    c.fall_speed = 0;
  }
  // A drop of 2662 or more starts a fall, unless one is under way (states 3 and 4) or no_death is
  // set.
  if (c.control_state != 3 && c.control_state != 4 && !c.no_death && floor - c.y >= 0xA66) {
    const std::int32_t m = maths::atan2(c.x - c.previous[0], c.z - c.previous[2]) & 0xFFF;
    const std::int32_t e = std::abs((c.heading() & 0xFFF) - m);
    // A difference from a quarter to three quarters of a turn means he went over backward: heading
    // 0 and movement 2048 give state 4, heading 100 and movement 4000 give 3900 and state 3.
    if (e >= 1024 && e < 3072) {
      if (c.lower_state != 11) enter(c, 4);
    } else {
      enter(c, 3);
    }
    c.aiming = 0;
  }
  c.floor = floor;
  root_to_position(c);
}

bool scripted_collides(std::string_view place, std::int32_t state, std::int32_t map) {
  // States below 58 collide everywhere but for this one pair; from 58 on a state collides only
  // where a place below names it.
  if (state < 58) return !(state == 53 && place == "map0_s01");
  if (place.size() != 8) return false;
  const bool common = place == "map1_s01" || place == "map1_s03" || place == "map1_s06" || place == "map2_s00" ||
                      place == "map3_s01" || place == "map3_s03" || place == "map3_s04" || place == "map5_s00" ||
                      place == "map5_s02" || place == "map5_s03" || place == "map7_s01" || place == "map7_s02";
  if (common) return state == 59 || state == 60;
  if (place == "map0_s00") return state == 74 && map == 5;
  if (place == "map1_s02") return state == 59 || state == 60 || (state == 74 && map == 5);
  if (place == "map3_s05") return state == 59 || state == 60 || state == 81;
  if (place == "map4_s03") return state == 128 || state == 129;
  if (place == "map4_s05") return state == 109;
  if (place == "map7_s03") return state == 176;
  return false;
}

void move_scripted(world::World& world) {
  auto& c = world.corve;
  if (scripted_collides(world.map.name, c.control_state, world.save.map)) {
    c.previous = {c.x, c.y, c.z};
    const Swept s = sweep(world, false);
    land(world, s.result, keeps_apart(world.map.name) ? c.collision_alt : c.collision);
  } else {
    // No floor is read on this path, so the tilts are zero and the vertical part is dropped.
    // Height goes to 0 except in the three states tested below, which keep theirs.
    const Walk w = walk_vector(world, c.speed, c.move_heading, c.fall_speed, false, 0, 0);
    c.x = maths::add(c.x, w.dx);
    c.z = maths::add(c.z, w.dz);
    if (c.control_state != 87 && c.control_state != 88 && c.control_state != 106) c.y = 0;
    c.fall_speed = 0;
  }
  const std::int32_t dt = world.clock.delta_time;
  // A zero time step would divide by zero and gives rate 0. Otherwise a script_turn of 160 over a
  // step of 4096 is 40960 / 4096 = 10.
  c.turn_rate = static_cast<std::int16_t>(dt == 0 ? 0 : maths::shl(c.script_turn, 8) / dt);
  root_to_position(c);
}

void turn(world::World& world, std::int32_t k) {
  auto& c = world.corve;
  const std::int32_t t = c.turn_right != 0 ? c.turn_right : c.turn_left;
  // Without a turn amount, c.turn keeps its earlier value.
  if (t == 0) return;
  std::int32_t s = c.turn_right != 0 ? 1 : -1;
  if ((c.lower_state == 4 || c.lower_state == 24) && !world.options.retreat_turn) s = -s;
  c.turn = static_cast<std::int32_t>((std::int64_t{s} * k * world.clock.delta_time * t) >> 6);
}

std::int32_t wall_ahead(world::World& world) {
  auto& c = world.corve;
  const auto& sines = world.data->tables.sine;
  const std::int32_t h = c.move_heading & 0xFFF;
  const std::int32_t sn = maths::sin(sines, h), cs = maths::cos(sines, h);
  const std::int32_t reach = (c.step_speed >> 3) + 3072;
  // The vertical part is negative, so the feelers slant upward; at step speed 800 they reach 3172
  // ahead and rise 2507.
  const std::array<std::int32_t, 3> vector{(reach * sn) >> 12, -(c.step_speed >> 4) - 2457, (reach * cs) >> 12};
  // The feelers start to either side of him, across the heading.
  const std::int32_t ox = (819 * cs) >> 12, oz = -((819 * sn) >> 12);
  const std::vector<Body> list = physics::bodies(world);
  std::vector<std::size_t> others;
  // Every character with a body; the player, last, is where the feelers start.
  for (std::size_t j = 0; j + 1 < list.size(); ++j) {
    if (list[j].kind != 0 && list[j].shape != nullptr && list[j].shape->kind != 0) others.push_back(j);
  }
  const auto placed = world.map.chunks.placed();
  const Space space{sines, placed, &world.map.chunks, list};
  physics::RayHit first, second;
  Physics::cast(first, world.map.physics, space, true, 0, {c.x + ox, c.y - 1638, c.z + oz}, vector, others);
  Physics::cast(second, world.map.physics, space, true, 0, {c.x - ox, c.y - 1638, c.z - oz}, vector,
                std::move(others));
  if (!first.hit || !second.hit) return 0;
  // Stored before the angle and height tests, so both fields can change even when the answer is 0.
  c.wall_distance = (first.distance + second.distance) >> 1;
  c.wall_kind = first.ground;
  const std::int32_t facing = ((first.facing + second.facing) >> 1) & 0xFFF;
  const std::int32_t off = (facing - h) & 0xFFF;
  // A face met squarely looks back at him, 2048 from his heading; about 20 degrees to either side
  // is accepted.
  if (off < 1821 || off > 2274) return 0;
  // The top must be at least 5324 above him. A face that tall with ground 0 or 12 fails here and
  // answers 2 below.
  if (first.height <= c.y - 5324 && first.ground != 0 && first.ground != 12) return 1;
  if (first.height <= c.y - 1228) return 2;
  return 0;
}

}  // namespace game::corve::movement
