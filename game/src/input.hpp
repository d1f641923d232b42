#pragma once
// Pad input in the console pad's bit order: each step's controller readings
// become per-pad held, pressed, released and auto-repeat words, the sticks
// folded into direction bits. Vibration patterns start and run from here
// too (their step machinery is `game::input::vibration`).

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/src/controller.hpp"

namespace game::world { struct World; }

namespace game::input {

using engine::controller::Buttons;

// One controller's reading from the host (24 bytes on the console side):
// buttons, left x, left y, right x, right y (−1 … 1, negative y is up),
// and whether the pad is connected (0 for the keyboard-only pad).
struct PadReading {
  Buttons buttons = 0;
  float left_x = 0, left_y = 0, right_x = 0, right_y = 0;
  std::uint8_t connected = 0;
  bool operator==(const PadReading&) const = default;
};

// The derived bits: 16 … 19 left stick up, right, down, left; 20 … 23 the
// right stick's; 24 … 27 up, right, down, left from the d-pad or left stick.
inline constexpr Buttons LEFT_STICK_UP = 1u << 16;
inline constexpr Buttons LEFT_STICK_RIGHT = 1u << 17;
inline constexpr Buttons LEFT_STICK_DOWN = 1u << 18;
inline constexpr Buttons LEFT_STICK_LEFT = 1u << 19;
inline constexpr Buttons RIGHT_STICK_UP = 1u << 20;
inline constexpr Buttons RIGHT_STICK_RIGHT = 1u << 21;
inline constexpr Buttons RIGHT_STICK_DOWN = 1u << 22;
inline constexpr Buttons RIGHT_STICK_LEFT = 1u << 23;
inline constexpr Buttons GO_UP = 1u << 24;
inline constexpr Buttons GO_RIGHT = 1u << 25;
inline constexpr Buttons GO_DOWN = 1u << 26;
inline constexpr Buttons GO_LEFT = 1u << 27;

// One pad's state as the game logic reads it.
struct PadState {
  float left_x = 0, left_y = 0, right_x = 0, right_y = 0;  // zero when not connected
  Buttons held = 0;
  Buttons pressed = 0;
  Buttons released = 0;
  Buttons repeat = 0;  // pressed, then held again 30 frames on and every 3 after
  std::int32_t hold_counter = 0;
  Buttons menu_repeat = 0;  // repeat with at most one direction, vertical first
  bool operator==(const PadState&) const = default;
};

// Updates one pad from its reading; `frames` is the number of console frames
// this step stands for (the hold counter counts frames).
void update_pad(PadState& pad, const PadReading& reading, std::int32_t frames);
// The menu repeat word of a repeat word: opposite directions cancelled, and
// left and right dropped while up or down remains.
Buttons menu_word(Buttons repeat);

// Updates the pad list from the step's readings: it grows to the readings'
// count (at least one entry); pads without a reading read nothing.
void read_pads(std::vector<PadState>& pads, std::span<const PadReading> readings, std::int32_t frames);

// The World's pads from the readings, with the step's frame count.
void read(world::World& world, std::span<const PadReading> readings);

// Starts vibration pattern n at strength 128.
void start_pattern(world::World& world, std::int32_t n);
// Starts vibration pattern n at a strength (0 … 255), the current tag going
// to the runs it starts.
void start_pattern_at(world::World& world, std::int32_t n, std::uint8_t strength);
// Once a step: advances the runs and sets the two motor outputs.
void update_vibration(world::World& world);
// Keeps the held weapon's idle or firing rumble going.
void motor_weapon(world::World& world, bool firing);

}  // namespace game::input
