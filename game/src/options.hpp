#pragma once
// Not built yet here: the player's options record belongs to the game
// records work; this is the least the game loop needs of it, under its real
// names and in its visit order, until that lands.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/src/named.hpp"

namespace game {

// The player's options; all zero when built (the logo states give them their
// first-start values).
struct Options {
  static constexpr std::string_view type_name = "game::Options";

  // Pad bits per action: enter, cancel, skip, action, aim, light, run, view,
  // step_l, step_r, pause, item, map, option. Bit 29 is the touch pad.
  std::array<std::uint32_t, 14> controls{};
  std::int8_t screen_x = 0;
  std::int8_t screen_y = 0;
  bool mono = false;
  std::uint8_t music_volume = 0;
  std::uint8_t effects_volume = 0;
  std::uint8_t vibration = 0;
  std::uint8_t brightness = 0;
  std::uint8_t weapon_control = 0;
  std::uint8_t blood_colour = 0;
  bool auto_load = false;
  std::uint8_t extras_unlocked = 0;
  bool view_reversed = false;
  bool self_view = false;
  bool retreat_turn = false;
  bool walk_run = false;
  bool auto_aim = false;
  std::int8_t more_ammo = 0;
  std::uint16_t tips_seen = 0;

  void visit(engine::named::Visitor& v);
  bool operator==(const Options&) const = default;
};

}  // namespace game
