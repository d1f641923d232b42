#include "game/src/chars/hanged_noosel.hpp"

#include "game/src/chars/queries.hpp"

namespace game::chars::hanged_noosel {

bool sees_corve_in_light(world::World& world, std::size_t slot, std::int32_t near, std::int32_t far,
                         std::uint8_t mode) {
  return with_space(world, slot, false, [&](QuerySpace& q) {
    return physics::Physics::sees_corve(q.physics, q.space(), q.asker, 1, near, far, mode);
  });
}

bool wall_between(world::World& world, std::size_t slot) { return queries::wall_between(world, slot); }

std::int8_t ground_kind(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z) {
  return static_cast<std::int8_t>(queries::ground(world, slot, x, z).ground);
}

std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "hanged_noosel", "the running map {} has no Hanged Noosel's anim table");
}

}  // namespace game::chars::hanged_noosel
