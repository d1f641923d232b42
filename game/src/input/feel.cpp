/*
 * Names what each motor is feeling by looking up the tag and pattern that lead it, together with
 * the held weapon. moment reads the vibration state, motor_feel handles one motor, and which does
 * the lookup for both motors and for the last start. Nothing is written back, so the answer
 * depends only on the World as it stands.
 */
#include "game/src/input/feel.hpp"

#include <initializer_list>

#include "game/src/world.hpp"

namespace game::input::feel {

namespace {

// An empty weapon list matches no weapon, so such an entry can be found by its pattern alone.
struct Entry {
  std::initializer_list<std::int32_t> patterns;
  std::initializer_list<std::int32_t> weapons;
};

// Entries 0 … 23: the patterns each covers and the weapons it asks for.
const Entry ENTRIES[24] = {
    {{5}, {32}},      {{5}, {34}},    {{5}, {33}},      {{5}, {35}},  {{7}, {0}},      {{6}, {1}},
    {{6}, {4}},       {{7}, {7}},     {{7}, {6}},       {{6}, {8, 9}}, {{21, 7}, {5}}, {{21, 7}, {2}},
    {{9}, {}},        {{10}, {}},     {{12, 13}, {}},   {{15, 14}, {}}, {{17, 16}, {}}, {{19}, {}},
    {{9}, {}},        {{18}, {}},     {{9}, {}},        {{8}, {}},    {{6}, {}},       {{9, 10}, {}},
};

// Patterns 5 … 21 that no search finds fall back to these.
constexpr std::uint8_t FALLBACK[17] = {0, 5, 4, 21, 12, 13, 24, 14, 14, 15, 15, 16, 16, 19, 17, 24, 10};

bool holds(std::initializer_list<std::int32_t> list, std::int32_t v) {
  for (std::int32_t x : list) {
    if (x == v) return true;
  }
  return false;
}

Feel motor_feel(const world::World& world, int motor, bool armed, std::int32_t weapon) {
  const auto& v = world.vibration;
  // Judged by the motor outputs, not the lead fields, because update leaves the leads set when it
  // silences the motors for the option or a hold.
  const bool active = motor == 0 ? v.motor0_on : v.motor1_level > 0;
  if (!active) return {};
  const std::uint8_t tag = v.lead_tag[motor];
  const std::uint8_t pattern = v.lead_pattern[motor];
  if (tag == 255 || pattern == 0) return {true, static_cast<std::uint8_t>(NONE)};
  return {true, which(tag, pattern, armed, weapon)};
}

}  // namespace

std::uint8_t which(std::uint8_t tag, std::int32_t pattern, bool armed, std::int32_t weapon) {
  switch (tag) {
    case 0: break;
    case 1: return 12;
    case 2: return 18;
    case 3: return 20;
    case 4: return 22;
    default: return 23;
  }
  // Weapon and pattern together come first, as patterns are shared: pattern 7 is 4 with weapon 0
  // but 7 with weapon 7.
  if (armed) {
    for (std::uint8_t i = 0; i <= 11; ++i) {
      if (holds(ENTRIES[i].patterns, pattern) && holds(ENTRIES[i].weapons, weapon)) return i;
    }
  }
  // Without a weapon match the first entry with the pattern wins, so 6 gives 5. Entries 12, 18, 20
  // and 22 are left out because tags 1 to 4 choose them; pattern 9 therefore drops to the
  // fallback, which gives 12.
  for (std::uint8_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 21}) {
    if (holds(ENTRIES[i].patterns, pattern)) return i;
  }
  if (pattern >= 5 && pattern <= 21) return FALLBACK[pattern - 5];
  return NONE;
}

Moment moment(const world::World& world) {
  std::int32_t weapon = world.held.weapon;
  const bool armed = weapon >= 0;
  // Weapons 0 to 29 fold onto the 0 to 9 used in the entries, so 12 counts as 2; 30 and up keep
  // their numbers.
  if (armed && weapon <= 29) weapon %= 10;
  Moment m;
  m.motor0 = motor_feel(world, 0, armed, weapon);
  m.motor1 = motor_feel(world, 1, armed, weapon);
  switch (weapon) {
    case 32: m.gun = {true, 0}; break;
    case 33: m.gun = {true, 2}; break;
    case 34: m.gun = {true, 1}; break;
    case 35: m.gun = {true, 3}; break;
    default: m.gun = {false, 4}; break;
  }
  const auto& v = world.vibration;
  // Uses the weapon held now, which need not be the one held when the pattern started.
  m.last_start = which(v.last_tag, v.last_pattern, armed, weapon);
  m.starts = v.starts;
  m.vibration_on = world.options.vibration != 0;
  return m;
}

}  // namespace game::input::feel
