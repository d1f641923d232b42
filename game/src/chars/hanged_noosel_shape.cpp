// The Noosel's collision shape: rows of its "keyframes" list, one or two
// blended by status and keyframe, the offsets turned by the facing.
#include <optional>

#include <fmt/format.h>

#include "game/src/chars.hpp"
#include "game/src/chars/hanged_noosel.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/physics/movement.hpp"
#include "game/src/world.hpp"

namespace game::chars::hanged_noosel {

namespace {

using records::maps::ShapeKeyframe;
using records::maps::Shapes;

// Turns a keyframe comparison into 0 or 1, so a row formula can subtract one for each threshold
// already passed. That is how several keyframes in a row can stay on the same shape row.
std::int32_t b(bool v) { return v ? 1 : 0; }

// Rows a and b blended, or row a alone.
struct Pick {
  std::int32_t a, b;
  bool blend = true;
};
// Fills both rows with the same number, so the caller's range check covers them without looking at
// `blend`.
Pick one(std::int32_t r) { return {r, r, false}; }
Pick two(std::int32_t a, std::int32_t z) { return {a, z}; }

// The rows of status `st` at keyframe k; F is `shape_from`, which some
// statuses set. Nothing: no new shape.
std::optional<Pick> pick(std::uint8_t st, std::int32_t k, std::uint8_t& F) {
  // Rows computed from k are not range-checked here: status 9 at keyframe 97 gives row -1, which
  // `update_shape` has to catch. F outlives the call, so a later status can start its blend from
  // the row where the earlier one ended.
  switch (st) {
    case 2: case 3: case 4: case 5: case 6: case 7:
    case 48: case 49: case 50: case 51: case 52: case 53: return one(78);
    case 8: return two(39, 0);
    case 9: F = 9; return two(k - 98, k - 97);
    case 10: return one(79);
    // The second row stops at 98: keyframe 133 gives rows 96 and 97, 134 gives 97 and 98, and 135
    // gives 98 twice.
    case 11: return two(k - 37, (k < 134 ? k : 134) - 36);
    case 12: case 13: case 25: case 38: case 39: case 42: return one(18);
    case 43: F = 43; return one(18);
    case 14: case 15: case 27: case 40: case 41: case 44: return one(63);
    case 45: F = 45; return one(63);
    case 16: return one(19);
    // Offsets from row 19: keyframe 155 gives rows 19 and 20, 157 to 159 hold row 21, 160 gives 21
    // and 22, and 164 ends on row 25 alone.
    case 17: {
      F = 17;
      std::int32_t a = 0, z = 0;
      if (k < 156) {
        z = k - 154;
      } else if (k == 156) {
        a = 1;
        z = 2;
      } else if (k <= 159) {
        a = z = 2;
      } else if (k == 160) {
        a = 2;
        z = k - 157;
      } else {
        a = k - 158;
        z = k == 164 ? k - 158 : k - 157;
      }
      return two(19 + a, 19 + z);
    }
    case 18: case 46: return one(64);
    case 19: case 47:
      F = 19;
      // Keyframe 168 gives rows 65 and 66, 169 and 170 both hold row 66, 171 moves on to 66 and
      // 67, and 174 rests on 69.
      return two(k - 102 - b(k > 166) - b(k > 169) - b(k > 170), k - 102 - b(k > 168) - b(k > 169) - b(k > 173));
    case 20: return two(39, 26);
    case 21:
      F = 21;
      return two(k - 150 - b(k > 187) - b(k > 189), k - 149 - b(k > 186) - b(k > 188) - b(k > 189));
    case 22: return two(F == 31 ? 77 : 69, 70);
    case 23:
      F = 23;
      return two(k - 122 - b(k > 193) - b(k > 199), k - 121 - b(k > 192) - b(k > 198) - b(k > 199));
    case 24: if (F == 21) return two(38, 18); return one(18);
    case 26: if (F == 23) return two(76, 63); return one(63);
    case 28:
      // Row 17 or 25 is where status 9 or 17 leaves off, so the shape eases into row 39 instead of
      // jumping to it.
      if (F == 9) return two(17, 39);
      if (F == 17) return two(25, 39);
      return one(39);
    case 29: case 34: return one(39);
    case 35: F = 35; return one(39);
    case 30:
      if (F == 19) return two(69, 77);
      if (F == 33) return two(62, 77);
      return one(77);
    case 31: case 36: case 37: return one(77);
    case 32: return two(39, 40);
    case 33: F = 33; return two(k - 204, k - 203);
    default: return std::nullopt;
  }
}

}  // namespace

void update_shape(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const auto* record = world.data->map(world.map.name);
  // A null record makes this false, so the dereference of `record` further down is reached only
  // when the map was found.
  const bool has_tables = record && std::any_of(record->kind_tables.begin(), record->kind_tables.end(),
                                                [](const auto& t) { return t.character == "hanged_noosel"; });
  if (!has_tables) {
    world::stop(world, fmt::format("the running map {} has no Hanged Noosel's tables", world.map.name));
    return;
  }
  const auto rows = records::maps::KindTables::shape_table(record->kind_tables, "hanged_noosel", "keyframes");
  if (!rows) {
    world::stop(world, rows.error());
    return;
  }
  const Shapes& list = **rows;
  Character& c = world.chars.slots[slot];
  auto& v = c.extras.as<extras::HangedNoosel>();
  const std::uint8_t st = c.anim.status;
  // The shift drops the low 12 bits of the time, leaving the whole keyframe: 638976 becomes 156. A
  // status without rows skips this block but still reaches the turning of the offsets below.
  if (const std::optional<Pick> p = pick(st, c.anim.time >> 12, v.shape_from)) {
    const auto count = static_cast<std::int32_t>(list.size());
    // Both rows are checked before either is read, so a bad one stops the game with the shape not
    // yet blended.
    for (const std::int32_t r : {p->a, p->b}) {
      if (r < 0 || r >= count) {
        world::stop(world, fmt::format("the Hanged Noosel's shape: status {} reads row {} of {}", st, r, count));
        return;
      }
    }
    const ShapeKeyframe& a = list[static_cast<std::size_t>(p->a)];
    if (p->blend) {
      physics::movement::blend_shape(c, a, list[static_cast<std::size_t>(p->b)]);
    } else {
      physics::movement::blend_shape(c, a, a);  // one row: the blend of a row with itself
    }
  }
  turn_shape_offsets(world, c);
}

}  // namespace game::chars::hanged_noosel
