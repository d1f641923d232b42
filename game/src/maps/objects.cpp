/*
 * Picks the objects a place shows at the player's current position and story flags, and registers
 * them through map::objects::add. show_pickups and show_by_flag filter a list entry by entry,
 * while show registers one object with no test. No selection is kept between calls: position and
 * flags are read afresh on each one.
 */
#include "game/src/maps/objects.hpp"

#include <source_location>
#include <vector>

#include "game/src/map/objects.hpp"
#include "game/src/world.hpp"

namespace game::maps::objects {
namespace {

std::uint64_t angles_of(const std::array<std::int16_t, 3>& a) { return map::objects::pack_angles(a[0], a[1], a[2]); }

// The coordinate's sign picks the test, because cell_of gives 0 on both sides of the zero line.
// With the tests cell_pickup builds for cell 1, v = 5 gives 1 + 0 == 1 and passes, while v = -5
// gives -1 + 0 and fails.
bool passes(std::int32_t v, const CellTest& positive, const CellTest& other) {
  const CellTest& t = v > 0 ? positive : other;
  return static_cast<std::int64_t>(t.add) + cell_of(v) == t.want;
}

}  // namespace

void show(world::World& world, std::uint64_t object, const std::array<std::int32_t, 3>& at,
          const std::array<std::int16_t, 3>& angles, std::source_location site) {
  map::objects::add(world, object, std::nullopt, site, at, angles_of(angles));
}

Cell cell_of_player(const world::World& world) { return {map_cell(world.corve.x), map_cell(world.corve.z)}; }

void show_pickups(world::World& world, std::span<const std::uint64_t> objects, std::span<const PickupPlace> list) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const PickupPlace& e = list[k];
    if (!passes(x, e.x_positive, e.x_other) || !passes(z, e.z_positive, e.z_other)) continue;
    if (world.save.story_flag(static_cast<std::int32_t>(e.flag))) continue;
    if (e.kind > 5 || e.kind >= objects.size()) {
      world::stop(world, "a pickup of a kind past the place's six");
      return;
    }
    // One source line serves the whole list, so k goes along as the entry's number.
    map::objects::add(world, objects[e.kind], static_cast<std::uint16_t>(k), std::source_location::current(), e.place,
                      angles_of(e.angles));
  }
}

void show_by_flag(world::World& world, std::span<const std::uint64_t> objects, std::span<const ByFlag> list) {
  const std::uint32_t here = cell_key(world.corve.x, world.corve.z);
  const auto flag = [&](std::uint32_t f) { return world.save.story_flag(static_cast<std::int32_t>(f)); };
  std::vector<std::size_t> kept;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const ByFlag& e = list[k];
    bool in_cell = e.cells.empty();
    for (const std::uint32_t c : e.cells) in_cell = in_cell || c == here;
    if (!in_cell) continue;
    if (e.shown_when != 0 && !flag(e.shown_when)) continue;
    if (e.hidden_when != 0 && flag(e.hidden_when)) continue;
    kept.push_back(k);
  }
  // k stays the index in the full list, not the position in kept, since it pairs entry k with
  // objects[k].
  for (const std::size_t k : kept) {
    if (k >= objects.size()) continue;
    map::objects::add(world, objects[k], static_cast<std::uint16_t>(k), std::source_location::current(), list[k].place,
                      angles_of(list[k].angles));
  }
}

}  // namespace game::maps::objects
