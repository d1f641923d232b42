#include "game/src/chars/mirlet.hpp"

#include <cstdlib>

#include "game/src/chars/queries.hpp"
#include "game/src/world.hpp"

namespace game::chars::mirlet {

namespace {

constexpr std::int32_t KIND = 11;
constexpr std::int64_t REACH = 65536;  // on each axis
constexpr std::int64_t REACH_SQUARED = 1048576;  // (dx² >> 12) + (dz² >> 12)

}  // namespace

bool sees_corve(world::World& world, std::size_t slot, std::int32_t curve, std::int32_t near, std::int32_t far) {
  return queries::sees_corve(world, slot, curve, near, far);
}

bool wall_between(world::World& world, std::size_t slot) { return queries::wall_between(world, slot); }

bool wall_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading) {
  return with_space(world, slot, false, [&](QuerySpace& q) {
    const physics::Body& me = q.bodies[q.asker];
    physics::RayHit hit;
    physics::Physics::cast(hit, q.physics, q.space(), true, 0, {me.x, me.y, me.z},
                           {maths::mul(length, maths::sin(q.sines, heading)) >> 12, 0,
                            maths::mul(length, maths::cos(q.sines, heading)) >> 12},
                           physics::collide::collidable(q.bodies, q.asker, true));
    return hit.hit && !hit.body;
  });
}

std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward) {
  return queries::clear_heading(world, slot, reach, x, z, toward);
}

std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "mirlet", "the running place {} holds no Mirlets");
}

void ask_for_answers(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  auto& slots = world.chars.slots;
  const Character& caller = slots[slot];
  const std::int64_t cx = caller.position[0], cz = caller.position[2];
  const std::int32_t home = caller.spawn_point;
  auto count = static_cast<std::uint8_t>(world.chars.mirlets.unanswered);
  for (Character& s : slots) {
    const auto* fields = s.extras.get<extras::Mirlet>();
    if (s.kind != KIND || s.spawn_point == home || fields == nullptr || (fields->flags & WAITING) == 0 ||
        s.control_state != 1) {
      continue;
    }
    const std::int64_t dx = cx - s.position[0], dz = cz - s.position[2];
    if (std::llabs(dx) > REACH || std::llabs(dz) > REACH) continue;
    if (((dx * dx) >> 12) + ((dz * dz) >> 12) > REACH_SQUARED) continue;
    auto& m = s.extras.as<extras::Mirlet>();
    m.chirp_time = 0;
    m.flags |= ANSWERING;
    ++count;  // wraps at 256
  }
  world.chars.mirlets.unanswered = static_cast<std::int8_t>(count);
}

}  // namespace game::chars::mirlet
