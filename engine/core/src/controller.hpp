#pragma once
// The pad buttons in the console pad's bit order: one 32-bit mask, the same
// word the controllers produce, the game's per-pad state keeps and the
// options store as control masks.

#include <cstdint>

namespace engine::controller {

// A mask of pad buttons in the console pad's bit order.
using Buttons = std::uint32_t;

inline constexpr Buttons SELECT = 1u << 0;  // the "create" button
inline constexpr Buttons CREATE = SELECT;
inline constexpr Buttons L3 = 1u << 1;
inline constexpr Buttons R3 = 1u << 2;
inline constexpr Buttons START = 1u << 3;  // the "options" button
inline constexpr Buttons OPTIONS = START;
inline constexpr Buttons UP = 1u << 4;
inline constexpr Buttons RIGHT = 1u << 5;
inline constexpr Buttons DOWN = 1u << 6;
inline constexpr Buttons LEFT = 1u << 7;
inline constexpr Buttons L2 = 1u << 8;
inline constexpr Buttons R2 = 1u << 9;
inline constexpr Buttons L1 = 1u << 10;
inline constexpr Buttons R1 = 1u << 11;
inline constexpr Buttons TRIANGLE = 1u << 12;
inline constexpr Buttons CIRCLE = 1u << 13;
inline constexpr Buttons CROSS = 1u << 14;
inline constexpr Buttons SQUARE = 1u << 15;
inline constexpr Buttons HOME = 1u << 28;       // never passed on to the game
inline constexpr Buttons TOUCH_PAD = 1u << 29;  // the controller's touch-pad button

// The shoulder buttons L2, R2, L1, R1.
inline constexpr Buttons SHOULDERS = L2 | R2 | L1 | R1;
// The bits the game takes from a reading: the console's sixteen and the touch pad.
inline constexpr Buttons GAME_MASK = 0x0000FFFFu | TOUCH_PAD;

}  // namespace engine::controller
