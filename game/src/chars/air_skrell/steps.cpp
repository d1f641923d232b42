/*
 * Picks a creature's next state, and the intent that weights later picks, by random draws against
 * thresholds in 4096ths. Callers pass in the state numbers, while health, choice and variant shift
 * the odds.
 */
#include "game/src/chars/air_skrell/common.hpp"

namespace game::chars::air_skrell::steps {

using namespace detail;

void go_for_corve(world::World& world, std::size_t slot, std::int32_t chance_a, std::int32_t chance_b,
                  std::uint8_t state_a, std::uint8_t state_b) {
  // The second draw is made only when the first fails, so chances of 1024 and 2048 come out as one
  // quarter and three eighths. When both fail, the state and flags stay as they were.
  if (rand12(world) < chance_a) {
    if (fields(world, slot).variant == 3) appear::call_another(world, slot, slot_of(world, slot).spawn_point + 1, 2457);
    go(world, slot, state_a);
  } else if (rand12(world) < chance_b) {
    go(world, slot, state_b);
  } else {
    return;
  }
  fields(world, slot).flags |= 0x10;
}

void after_recoil(world::World& world, std::size_t slot, bool near, std::uint32_t states) {
  // `states` packs four state numbers, the lowest byte being number 0.
  const auto state = [&](int i) { go(world, slot, static_cast<std::uint8_t>(states >> (8 * i))); };
  const std::int32_t k = fields(world, slot).choice != 0 ? 409 : 0;
  if (fields(world, slot).variant == 3) appear::call_another(world, slot, slot_of(world, slot).spawn_point + 1, 2867);
  // Health as a share of 1556480 in 4096ths: 778240 gives 2048. At close range, lower health makes
  // intent 5 likelier.
  const std::int32_t g = s32(std::int64_t{slot_of(world, slot).health} * 4096 / 1556480);
  Fields& f = fields(world, slot);
  const auto intent = [&](std::uint8_t v) { fields(world, slot).intent = v; };
  if (near) {
    if (f.intent == 5) {
      state(0);
      if (rand12(world) < g + 2 * k) intent(3);
    } else {
      state(1);
      intent(rand12(world) > g + 2 * k ? 5 : 3);
    }
    return;
  }
  switch (f.intent) {
    case 5:
      state(0);
      if (rand12(world) < g) intent(3);
      break;
    case 3:
      state(2);
      if (rand12(world) < 2048 - 3 * k) intent(2);
      break;
    case 2:
      state(3);
      if (rand12(world) > g + 2 * k) intent(5);
      else if (rand12(world) < 3 * k + 1228) intent(3);
      break;
    case 1: case 4:
      state(rand12(world) < 5 * k + 819 ? 3 : 0);
      intent(rand12(world) < 3 * k + 2048 ? 2 : 5);
      break;
    default: {
      // For variant 3 the thresholds become 13926 and 10649, beyond any 12-bit draw, so state 3
      // and intent 2 are certain.
      const std::int32_t big = f.variant == 3 ? 4096 : k;
      state(rand12(world) < 3 * big + 1638 ? 3 : 0);
      intent(rand12(world) < 2 * big + 2457 ? 2 : 5);
      break;
    }
  }
}

std::int32_t quarter_to_head_target(world::World& world, std::size_t slot) {
  const Character& c = slot_of(world, slot);
  const Point h = fields(world, slot).head_target;
  // Covers a quarter of the signed gap: facing 1000 with the target at 1400 gives 1100. The
  // division truncates, so a gap under 4 adds nothing.
  return c.rotation[1] + rel(heading_to(c, h[0], h[2]) - c.rotation[1]) / 4;
}

}  // namespace game::chars::air_skrell::steps
