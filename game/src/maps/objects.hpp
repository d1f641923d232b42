#pragma once
// How places show their world objects: pickups that vanish once taken, and
// objects that appear or vanish with story flags while the player is in
// their map cell.

#include <array>
#include <cstdint>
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

// Registers the pickups of `list` whose cell tests pass and whose flag is
// unset, as world objects `objects[kind]`. A kind above 5 stops the game.
void show_pickups(world::World& world, std::span<const std::uint64_t> objects, std::span<const PickupPlace> list);

// Registers object k of `objects` for each entry k of `list` kept in the
// player's cell by its flags; entries past the end of `objects` are skipped.
void show_by_flag(world::World& world, std::span<const std::uint64_t> objects, std::span<const ByFlag> list);

}  // namespace game::maps::objects
