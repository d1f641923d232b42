/*
 * Answers a creature's questions about the map by gathering chunks and bodies afresh, running one
 * physics query on them and returning a plain value. The slot number is checked before anything is
 * gathered. Beside these stand helpers for distance, shape offsets and spawn masks, and table
 * lookups that stop the game when a row or table is absent.
 */
#include "game/src/chars/queries.hpp"


#include <fmt/format.h>

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/world.hpp"

namespace game::chars {

bool in_list(world::World& world, std::size_t slot, std::source_location where) {
  const std::size_t count = world.chars.slots.size();
  if (slot < count) return true;
  world::stop(world, fmt::format("character slot {} is past the list of {} ({}:{})", slot, count, where.file_name(),
                                 where.line()));
  return false;
}

// asker and corve are indexes into bodies, so they hold only while that list keeps slot order:
// with 10 slots, slot 3 is body 3 and the player is body 10. The physics and chunks are borrowed
// from the world, not copied.
std::optional<QuerySpace> query_space(world::World& world, std::size_t slot, std::source_location where) {
  if (!in_list(world, slot, where)) return std::nullopt;
  return QuerySpace{world.map.physics, world.map.chunks.placed(), physics::bodies(world),
                    world.data->tables.sine, &world.map.chunks, slot, world.chars.slots.size()};
}

std::uint8_t light_mode(const world::World& world) { return world.map.light_on & 3u; }

// Offsets of 192 and 256 become 3 and 4, their squares sum to 25, and a root of 5 gives 320. The
// shift rounds down, so 63 counts as 0 but -1 counts as -1.
std::int32_t distance(std::int32_t dx, std::int32_t dz) {
  const std::int32_t x = dx >> 6, z = dz >> 6;
  const auto v = static_cast<std::uint32_t>(maths::add(maths::mul(x, x), maths::mul(z, z)));
  return maths::mul(static_cast<std::int32_t>(maths::isqrt(v)), 64);
}

void turn_shape_offsets(const world::World& world, Character& slot) {
  const maths::Sines sines = world.data->tables.sine;
  steering::turn_offsets(slot.shape.values, maths::cos(sines, slot.rotation[1]), maths::sin(sines, slot.rotation[1]));
}

void strike_spawn_mark(world::World& world, std::int32_t spawn_point) {
  auto& states = world.save.enemy_states;
  const std::int32_t row = world.save.map;
  // The bound of 31 keeps the shift inside 32 bits, as 1u << 32 is undefined. Entry 5 clears the
  // bit worth 32 and leaves the rest of the row.
  if (row < 0 || static_cast<std::size_t>(row) >= states.size() || spawn_point < 0 || spawn_point > 31) return;
  states[static_cast<std::size_t>(row)] &= ~(1u << spawn_point);
}

}  // namespace game::chars

namespace game::chars::queries {

bool sees_corve(world::World& world, std::size_t slot, std::int32_t curve, std::int32_t near, std::int32_t far) {
  const std::uint8_t mode = light_mode(world);
  return with_space(world, slot, false, [&](QuerySpace& q) {
    return physics::Physics::sees_corve(q.physics, q.space(), q.asker, curve, near, far, mode);
  });
}

bool wall_between(world::World& world, std::size_t slot) {
  return with_space(world, slot, false, [](QuerySpace& q) {
    return physics::Physics::wall_between(q.physics, q.space(), q.asker, q.corve);
  });
}

bool blocked_along(world::World& world, std::size_t slot, std::int32_t length, std::int32_t heading) {
  return with_space(world, slot, false, [&](QuerySpace& q) {
    return physics::Physics::blocked_along(q.physics, q.space(), q.asker, length, heading);
  });
}

std::int16_t clear_heading(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t x, std::int32_t z,
                           bool toward) {
  return with_space(world, slot, std::int16_t{4096}, [&](QuerySpace& q) {
    return physics::Physics::clear_heading(q.physics, q.space(), world.random.state, q.asker, reach, x, z, toward);
  });
}

std::int16_t clear_heading_near(world::World& world, std::size_t slot, std::int32_t reach, std::int32_t wanted) {
  return with_space(world, slot, std::int16_t{4096}, [&](QuerySpace& q) {
    return physics::Physics::clear_heading_near(q.physics, q.space(), world.random.state, q.asker, reach, wanted);
  });
}

// The slot serves for the list check alone; the answer comes from x and z, and a slot past the
// list gives a default Ground.
physics::Ground ground(world::World& world, std::size_t slot, std::int32_t x, std::int32_t z) {
  return with_space(world, slot, physics::Ground{}, [&](QuerySpace& q) {
    physics::Ground g;
    physics::Physics::ground_at(g, q.physics, q.space(), x, z);
    return g;
  });
}

std::optional<std::size_t> anim_table(const world::World& world, std::string_view name) {
  return cast::table_named(world, name);
}

std::optional<std::size_t> table_or_stop(world::World& world, std::string_view name, std::string_view message) {
  const auto t = anim_table(world, name);
  // fmt::runtime puts off the check of message until the table is missing; a string wanting more
  // than one argument would then throw.
  if (!t) world::stop(world, fmt::format(fmt::runtime(message), world.map.name));
  return t;
}

const records::maps::ShapeKeyframe& shape_row(world::World& world, std::span<const records::maps::ShapeKeyframe> rows,
                                              std::string_view list, std::int32_t row, std::int32_t status,
                                              Overrun overrun, std::string_view message) {
  static const records::maps::ShapeKeyframe NONE{};
  const auto count = static_cast<std::int64_t>(rows.size());
  if (row >= 0 && row < count) return rows[static_cast<std::size_t>(row)];
  // Sixty-four bits keep this subtraction from overflowing for a very negative row. With 10 rows,
  // row 10 gives 0 and row 11 gives 1: One lets the first read row 9, Two lets both, None neither.
  const std::int64_t past = static_cast<std::int64_t>(row) - count;
  const std::int64_t allowed = overrun == Overrun::Two ? 1 : overrun == Overrun::One ? 0 : -1;
  if (count > 0 && past >= 0 && past <= allowed) return rows.back();
  world::stop(world, fmt::format(fmt::runtime(message), status, row, list, rows.size()));
  return NONE;
}

}  // namespace game::chars::queries
