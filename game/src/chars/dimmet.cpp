#include "game/src/chars/dimmet.hpp"

#include "game/src/chars/queries.hpp"

namespace game::chars::dimmet {

bool sees_corve(world::World& world, std::size_t slot, std::int32_t curve, std::int32_t near, std::int32_t far) {
  return queries::sees_corve(world, slot, curve, near, far);
}

bool wall_between(world::World& world, std::size_t slot) { return queries::wall_between(world, slot); }

std::optional<std::size_t> table(world::World& world) {
  return queries::table_or_stop(world, "dimmet", "the running map {} holds no ashlings");
}

const records::maps::ShapeKeyframe& row(world::World& world, std::span<const records::maps::ShapeKeyframe> rows,
                                        std::string_view list, std::int32_t row, std::int32_t status, bool end) {
  return queries::shape_row(world, rows, list, row, status, end ? queries::Overrun::One : queries::Overrun::None,
                            "the ashling's shape: status {} reads row {} of {}, which has {} rows");
}

}  // namespace game::chars::dimmet
