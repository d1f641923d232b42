#pragma once
// The player's options, kept in the World and in the settings file under
// "game." keys. The visit's order is the order keys are read and written.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/named.hpp"

namespace game {

// The 14 actions, in the order of the control masks.
enum class Action : std::uint8_t {
  Enter, Cancel, Skip, Action, Aim, Light, Run, View, StepL, StepR, Pause, Item, Map, Option,
};
inline constexpr std::size_t ACTIONS = 14;

// The settings' own words for the actions, in mask order.
inline constexpr std::array<std::string_view, ACTIONS> ACTION_WORDS = {
    "enter", "cancel", "skip", "action", "aim", "light", "run",
    "view", "step_l", "step_r", "pause", "item", "map", "option",
};

// Bit 29 of a control mask: the touch pad performs that action.
inline constexpr std::uint32_t TOUCH_PAD = 1u << 29;

struct Options {
  static constexpr std::string_view type_name = "game::Options";
  // The pad buttons (console pad bits) of each action.
  std::array<engine::controller::Buttons, ACTIONS> controls{};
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
  std::uint8_t extras_unlocked = 0;  // a bit mask; the endings OR theirs in
  bool view_reversed = false;
  bool self_view = false;
  bool retreat_turn = false;
  bool walk_run = false;
  bool auto_aim = false;
  std::int8_t more_ammo = 0;
  std::uint16_t tips_seen = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Options&, const Options&) = default;

  engine::controller::Buttons& control(Action a) { return controls[static_cast<std::size_t>(a)]; }
  engine::controller::Buttons control(Action a) const { return controls[static_cast<std::size_t>(a)]; }
};

}  // namespace game
