#include "game/src/chars/hollek.hpp"

#include "game/src/chars/queries.hpp"

namespace game::chars::hollek {

bool sees_by_light(world::World& world, std::size_t slot, std::int32_t curve, const std::array<Reach, 3>& reaches) {
  const std::uint8_t mode = light_mode(world);
  const Reach& r = reaches[mode == 0 ? 0 : mode == 2 ? 1 : 2];
  return queries::sees_corve(world, slot, curve, r.first, r.second);
}

bool blocked_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading) {
  return queries::blocked_along(world, slot, length, heading);
}

std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward) {
  return queries::clear_heading(world, slot, reach, x, z, toward);
}

std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "hollek", "the running map {} has no Hollek's anim table");
}

}  // namespace game::chars::hollek
