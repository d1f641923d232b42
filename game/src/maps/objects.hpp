#pragma once
// How places show their world objects: pickups that vanish once taken, and
// objects that appear or vanish with story flags while the player is in
// their map cell.

#include <array>
#include <cstdint>
#include <source_location>
#include <span>
#include <string_view>

namespace game::world { struct World; }

namespace game::maps::objects {

// One cell test: matches when add + the cell coordinate equals want.
struct CellTest {
  std::int32_t add = 0, want = 0;
};

// One pickup of a place's list: tests for a positive coordinate and for one of
// 0 or less, the pickup kind (0 to 5), the flag that marks it taken, where it
// lies and its angles.
struct PickupPlace {
  CellTest x_positive, x_other, z_positive, z_other;
  std::uint64_t kind = 0;
  std::uint32_t flag = 0;
  std::array<std::int32_t, 3> place{};
  std::array<std::int16_t, 3> angles{};
};

// A pickup lying turned about y by `turn`.
constexpr PickupPlace turned_pickup(CellTest x_positive, CellTest x_other, CellTest z_positive, CellTest z_other,
                                    std::uint64_t kind, std::uint32_t flag, std::array<std::int32_t, 3> place,
                                    std::int16_t turn) {
  return {x_positive, x_other, z_positive, z_other, kind, flag, place, {0, turn, 0}};
}

// One object shown by story flags in a list of cells (none: every cell).
struct ByFlag {
  std::string_view name;
  std::span<const std::uint32_t> cells;
  std::array<std::int32_t, 3> place{};
  std::uint32_t shown_when = 0;  // 0 always, else only while set
  std::uint32_t hidden_when = 0;  // 0 never, else hidden while set
  std::array<std::int16_t, 3> angles{};
};

// The map cell coordinate of a position: truncated toward zero.
constexpr std::int32_t cell_of(std::int32_t v) { return v / 0x28000; }
// One axis of a cell key: 17 above the zero line, 15 at or below it.
constexpr std::int32_t key_axis(std::int32_t v) { return cell_of(v) + (v > 0 ? 17 : 15); }
// The cell key of a position.
constexpr std::uint32_t cell_key(std::int32_t x, std::int32_t z) {
  return static_cast<std::uint32_t>(key_axis(x) + 256 * key_axis(z));
}
// The key of cell (cx, cz) as the place tables write it.
constexpr std::uint32_t key(std::int32_t cx, std::int32_t cz) { return static_cast<std::uint32_t>(cx + 256 * cz); }

// The map cell of one coordinate as the places' rules number it: 1, 2, ...
// above the zero line and -1, -2, ... at or below it (no cell 0).
constexpr std::int32_t map_cell(std::int32_t v) { return v > 0 ? v / 0x28000 + 1 : v / 0x28000 - 1; }
// The player's cell pair.
struct Cell {
  std::int32_t x = 0, z = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};
Cell cell_of_player(const world::World& world);

// A pickup lying in map cell (cx, cz), turned about y by `turn`.
constexpr PickupPlace cell_pickup(Cell cell, std::uint64_t kind, std::uint32_t flag, std::array<std::int32_t, 3> place,
                                  std::int16_t turn) {
  const CellTest x{1, cell.x}, x_other{-1, cell.x}, z{1, cell.z}, z_other{-1, cell.z};
  return turned_pickup(x, x_other, z, z_other, kind, flag, place, turn);
}

// Registers `object` at `at` with the angles (x, y, z) for this step; the
// caller's line is the request's site, so a request repeated every step keeps
// one entry.
void show(world::World& world, std::uint64_t object, const std::array<std::int32_t, 3>& at,
          const std::array<std::int16_t, 3>& angles = {}, std::source_location site = std::source_location::current());

// Registers the pickups of `list` whose cell tests pass and whose flag is
// unset, as world objects `objects[kind]`. A kind above 5 stops the game.
void show_pickups(world::World& world, std::span<const std::uint64_t> objects, std::span<const PickupPlace> list);

// Registers object k of `objects` for each entry k of `list` kept in the
// player's cell by its flags; entries past the end of `objects` are skipped.
void show_by_flag(world::World& world, std::span<const std::uint64_t> objects, std::span<const ByFlag> list);

}  // namespace game::maps::objects
