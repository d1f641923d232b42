#pragma once
// Feel moments: what each rumble motor is feeling, named in words the
// controllers' feel settings use (a gunshot, a swing, a heartbeat, being
// grabbed …), read from the vibration state after a step.

#include <array>
#include <cstdint>
#include <string_view>

namespace game::world { struct World; }

namespace game::input::feel {

// The feel names by index; index 24 is none.
inline constexpr std::size_t NONE = 24;
inline constexpr std::array<std::string_view, 24> NAMES = {
    "handgun", "shotgun", "rifle", "arclance", "knife", "steel-pipe", "hammer", "axe",
    "katana", "kick", "chainsaw", "rock-drill", "grabbed", "hit", "heartbeat-60", "heartbeat-30",
    "heartbeat-near-death", "stumble", "machines", "lockers", "ground", "quorvex", "vessa", "endings"};

// A motor's or a start's feel: present, and its index.
struct Feel {
  bool present = false;
  std::uint8_t index = NONE;
  bool operator==(const Feel&) const = default;
};

struct Moment {
  Feel motor0;
  Feel motor1;
  Feel gun;  // the held gun: 0 handgun, 1 shotgun, 2 rifle, 3 arclance; absent 4
  std::uint8_t last_start = NONE;  // the feel of the pattern started last
  std::uint32_t starts = 0;  // the pattern-start counter
  bool vibration_on = false;
  bool operator==(const Moment&) const = default;
};

// The feel of one active pattern started with `tag`, for the held `weapon`
// when `armed`.
std::uint8_t which(std::uint8_t tag, std::int32_t pattern, bool armed, std::int32_t weapon);

// The moment of the World after a step.
Moment moment(const world::World& world);

}  // namespace game::input::feel
