#pragma once
// The two operations on the player's control masks: a preset from the game
// data, and which actions the extra touch-pad button triggers.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/src/data.hpp"

namespace game::settings {

using Controls = std::array<std::uint32_t, 14>;

// The touch-pad button's bit in a control mask.
inline constexpr std::uint32_t TOUCH_PAD = 1u << 29;
// The actions in bit order, as "game.touch_pad" names them.
inline constexpr std::array<std::string_view, 14> ACTIONS = {
    "enter", "cancel", "skip", "action", "aim", "light", "run",
    "view", "step_l", "step_r", "pause", "item", "map", "option"};

// Copies preset n into the masks, every action bound to Select also bound to
// the touch pad; an index at or past the list's end changes nothing.
void restore_controls(Controls& controls, std::span<const std::array<std::uint32_t, 14>> presets, std::size_t n);

// Bit 29 of mask word i becomes bit i of `mask`; every other bit stays.
void set_touch_pad(Controls& controls, std::uint32_t mask);

// The mask of a "game.touch_pad" value: none (no key) gives 0x800, the item
// action; "none" gives 0; otherwise the actions named between "+" signs,
// and 0x800 when a part names no action.
std::uint32_t touch_pad_mask(std::optional<std::string_view> value);

}  // namespace game::settings
