// The Dimmet's collision shape: one row of the map's Dimmet shape lists, or
// two blended, by status and keyframe, the offsets turned by the facing.
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "game/src/chars/dimmet.hpp"
#include "game/src/chars/dimmet_step.hpp"
#include "game/src/physics/movement.hpp"

namespace game::chars::dimmet {

namespace {

using namespace step;
using records::maps::DimmetShapes;
using records::maps::ShapeKeyframe;
using records::maps::Shapes;

// The order must match LISTS entry for entry, since `update_shape` casts an L straight to an
// index. The number in an F name is the keyframe usually taken as row 0: keyframe 131 reads row 2
// of F129.
enum class L : std::uint8_t {
  Base, F0, F4, F20, F50, F96, F129, F158, F339, F346, F353, F362, F378, F394, F407, F427, F461, F477, P34, P36, P52,
};

struct Named {
  std::string_view name;
  Shapes DimmetShapes::*rows;
};
constexpr Named LISTS[] = {
    {"base", &DimmetShapes::base},         {"from_0", &DimmetShapes::from_0},     {"from_4", &DimmetShapes::from_4},
    {"from_20", &DimmetShapes::from_20},   {"from_50", &DimmetShapes::from_50},   {"from_96", &DimmetShapes::from_96},
    {"from_129", &DimmetShapes::from_129}, {"from_158", &DimmetShapes::from_158}, {"from_339", &DimmetShapes::from_339},
    {"from_346", &DimmetShapes::from_346}, {"from_353", &DimmetShapes::from_353}, {"from_362", &DimmetShapes::from_362},
    {"from_378", &DimmetShapes::from_378}, {"from_394", &DimmetShapes::from_394}, {"from_407", &DimmetShapes::from_407},
    {"from_427", &DimmetShapes::from_427}, {"from_461", &DimmetShapes::from_461}, {"from_477", &DimmetShapes::from_477},
    {"pose_34", &DimmetShapes::pose_34},   {"pose_36", &DimmetShapes::pose_36},   {"pose_52", &DimmetShapes::pose_52},
};

// How the second row is read: at its index, or the row after the first's,
// past the end the last row ("next"), or one past the end the last and any
// further an error ("next+").
enum class Then : std::uint8_t { At, Next, NextPlus };

// What a status's shape is made of: one row, or rows a and b blended.
struct Pick {
  L a_list;
  std::int32_t a;
  L b_list;
  std::int32_t b;
  bool blend = true;
  Then then = Then::At;
};
// The second list and row merely fill the fields; with `blend` false they are not read.
Pick one(L l, std::int32_t r) { return {l, r, l, r, false}; }
Pick into(L from, std::int32_t a, L to, std::int32_t b) { return {from, a, to, b}; }
// Both helpers ask for row a + 1 and differ at the end of the list: `update_shape` clamps a Next
// itself, while a NextPlus passes its overrun on to `row`.
Pick next(L l, std::int32_t a) { return {l, a, l, a + 1, true, Then::Next}; }
Pick next_plus(L l, std::int32_t a) { return {l, a, l, a + 1, true, Then::NextPlus}; }

// The rows of status `st` at keyframe k with the from- and to-keyframes F
// and T; nothing: no new shape.
std::optional<Pick> pick(std::uint8_t st, std::int32_t k, std::int32_t F, std::int32_t T) {
  switch (st) {
    case 2: case 84: return into(L::F50, F + 19, L::F0, T);
    case 3: case 85: return next(L::F0, k);
    case 4: case 88: return into(L::F50, F + 19, L::F4, 0);
    // A keyframe below the list's first would give a negative row. Returning nothing instead
    // leaves the former shape in place until the keyframe has caught up; the other guarded cases
    // do the same.
    case 5: case 89: if (k >= 4) return next(L::F4, k - 4); return std::nullopt;
    case 6: case 86: return into(L::F50, F + 19, L::F0, T + 3);
    case 7: case 87: if (k >= 6) return next(L::F0, k - 6); return std::nullopt;
    case 8: return into(L::F129, F, L::F20, T);
    case 9: case 11: return next_plus(L::F20, k - 20);
    case 10: if (T < 2) return one(L::F20, 5); return into(L::F129, F, L::F20, T + 3);
    case 14: return into(L::F477, F, L::F50, T);
    case 15: return next_plus(L::F50, k - 50);
    case 16: case 18: return into(L::F461, 15, L::Base, 0);
    case 17: case 19: return one(L::Base, 0);
    case 20: return into(L::Base, 0, L::F96, 0);
    case 21: case 73: if (k >= 96) return next(L::F96, k - 96); return std::nullopt;
    case 22: return into(L::P52, 0, L::F50, 20);
    // This status shares the from_50 list from row 20 on, the row that status 22 blends into:
    // keyframe 107 is row 20.
    case 23: return next_plus(L::F50, k - 87);
    case 24: return into(L::P34, 0, L::F129, 0);
    case 25: return next_plus(L::F129, k - 129);
    case 26: return into(L::P36, 0, L::F158, 0);
    case 27: return next_plus(L::F158, k - 158);
    case 34: case 35: return one(L::P34, 0);
    case 36: case 37: return one(L::P36, 0);
    case 38: return into(L::P34, 0, L::F339, 0);
    case 39: case 79: if (k >= 339) return next(L::F339, k - 339); return std::nullopt;
    case 40: return into(L::P36, 0, L::F346, 0);
    case 41: case 81: if (k >= 346) return next(L::F346, k - 346); return std::nullopt;
    case 42: return into(L::P52, 0, L::F353, 0);
    case 43: case 77: if (k >= 353) return next(L::F353, k - 353); return std::nullopt;
    case 44: return one(L::F362, 0);
    case 45: return next_plus(L::F362, k - 362);
    case 46: case 82: return one(L::F378, 0);
    case 47: case 83: if (k >= 378) return next(L::F378, k - 378); return std::nullopt;
    case 48: if (T != 0) return into(L::F362, F, L::F394, T); return one(L::F394, 0);
    case 49: return next_plus(L::F394, k - 394);
    case 50:
      // T is not a row here but a status number: 23, 25, 27 and 83 each choose the list which that
      // status reads above, and F gives the row in it. With another value the shape stays as it
      // was.
      switch (T) {
        case 23: return into(L::F50, F + 20, L::F407, 1);
        case 25: return into(L::F129, F, L::F407, 1);
        case 27: return into(L::F158, F, L::F407, 1);
        case 83: return into(L::F378, 5, L::F407, 1);
        default: return std::nullopt;
      }
    case 51: return next_plus(L::F407, k - 407);
    case 52: case 53: return one(L::P52, 0);
    case 54: return one(L::F427, 0);
    // A loop of 16 rows: keyframe 430 blends row 3 into 4, and keyframe 442 blends row 15 back
    // into row 0.
    case 55: return into(L::F427, k - 427, L::F427, k - 427 == 15 ? 0 : k - 426);
    case 60:
      // F is a marker here. 15 is left by `update_shape` during status 15, and 55 by `start_hunt`,
      // which also puts the row to leave from in T.
      if (F == 15) return into(L::F50, 19, L::F477, 0);
      if (F == 55) return into(L::F427, T, L::F477, 0);
      return std::nullopt;
    case 61: case 75:
      if (k < 477) return std::nullopt;
      // A loop of 30 rows, with keyframe 506, row 29, blending back into row 0.
      return into(L::F477, k - 477, L::F477, k - 477 == 29 ? 0 : k - 476);
    case 62: case 63: return one(L::F353, 8);
    case 64: case 65: return one(L::F339, 0);
    case 66: case 67: return one(L::F346, 6);
    case 68: case 70: return into(L::F477, F, L::F461, 0);
    case 69: case 71: if (k >= 461) return next(L::F461, k - 461); return std::nullopt;
    case 72: return into(L::Base, 0, L::F96, 6);
    case 76: if (F == -1) return into(L::P52, 0, L::F353, 0); return into(L::F50, 20, L::F353, 0);
    case 78: if (F == -1) return into(L::P34, 0, L::F339, 0); return into(L::F129, F, L::F339, 0);
    case 80: if (F == -1) return into(L::P36, 0, L::F346, 0); return into(L::F158, F, L::F346, 0);
    // The pair runs backwards, from the higher row to the lower: keyframe 160 blends row 3 into
    // row 2.
    case 91: return into(L::F158, k - 157, L::F158, k - 158);
    default: return std::nullopt;
  }
}

}  // namespace

void update_shape(world::World& world, std::size_t slot) {
  if (!in_list(world, slot)) return;
  const auto* record = world.data->map(world.map.name);
  if (!record || !record->dimmet_shapes) {
    world::stop(world, fmt::format("the running map {} has no ashlings's shapes", world.map.name));
    return;
  }
  const DimmetShapes& shapes = *record->dimmet_shapes;
  const Step s{world, slot, world.clock.delta_time};
  Character& c = s.c();
  Fields& v = s.v();
  const std::uint8_t st = c.anim.status;
  if (const std::optional<Pick> p = pick(st, s.keyframe(), v.from_keyframe, v.to_keyframe)) {
    const auto fetch = [&](L l, std::int32_t r, bool end) -> const ShapeKeyframe& {
      const Named& n = LISTS[static_cast<std::size_t>(l)];
      return dimmet::row(world, shapes.*n.rows, n.name, r, st, end);
    };
    const ShapeKeyframe& a = fetch(p->a_list, p->a, false);
    // Checked after each fetch, before its row is used, because a lookup that stopped the world
    // leaves nothing fit to blend.
    if (world.stopped) return;
    if (!p->blend) {
      physics::movement::blend_shape(c, a, a);  // one row: the blend of a row with itself
    } else {
      std::int32_t b = p->b;
      if (p->then == Then::Next) {
        // In a list of 7 rows, row 6 asks for row 7 and gets 6 again, so the last pose is held
        // rather than read past the end.
        const auto count = static_cast<std::int32_t>((shapes.*LISTS[static_cast<std::size_t>(p->b_list)].rows).size());
        if (b >= count) b = count - 1;
      }
      const ShapeKeyframe& z = fetch(p->b_list, b, p->then == Then::NextPlus);
      if (world.stopped) return;
      physics::movement::blend_shape(c, a, z);
    }
    if (st == 15) {
      v.attack_height = -2867;
      // Kept for the status that follows: if that is 60, `pick` reads this 15 as coming from the
      // lunge and blends from row 19 of from_50.
      v.from_keyframe = 15;
    } else if (st == 69 || st == 71) {
      // Has to follow the blend, so that the height is this update's; `grab` adds it to the body's
      // y for the attack's origin.
      v.attack_height = c.shape.values[3];
    }
  }
  // Done even when `pick` gave nothing, since the facing can change while the rows stay the same.
  turn_shape_offsets(world, c);
}

}  // namespace game::chars::dimmet
