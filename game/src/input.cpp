/*
 * Turns raw pad readings into the button words the game works with, and drives the vibration
 * patterns. Each pad's reading becomes held bits, from which the pressed, released, repeat and
 * menu words follow by comparison with the step before. Times are counted in the clock's frames,
 * not in calls, so they keep pace when a step covers several frames.
 */
#include "game/src/input.hpp"
#include <algorithm>

#include "engine/core/src/controller.hpp"
#include "game/src/input/vibration.hpp"
#include "game/src/maths.hpp"
#include "game/src/world.hpp"

namespace game::input {

namespace ctl = engine::controller;

namespace {

// A stick direction counts from half way on: below −0.5 or at least 0.5.
Buttons stick_bits(float x, float y, Buttons up, Buttons right, Buttons down, Buttons left) {
  Buttons bits = 0;
  if (y < -0.5f) bits |= up;
  if (x >= 0.5f) bits |= right;
  if (y >= 0.5f) bits |= down;
  if (x < -0.5f) bits |= left;
  return bits;
}

// Opposite directions held together count as neither, so later code never meets up with down or
// left with right. Only the GO bits are cleared; the button and stick bits behind them stay.
Buttons cancel_opposites(Buttons bits) {
  if ((bits & GO_UP) && (bits & GO_DOWN)) bits &= ~(GO_UP | GO_DOWN);
  if ((bits & GO_RIGHT) && (bits & GO_LEFT)) bits &= ~(GO_RIGHT | GO_LEFT);
  return bits;
}

}  // namespace

void update_pad(PadState& pad, const PadReading& reading, std::int32_t frames) {
  Buttons bits = reading.buttons & ctl::GAME_MASK;
  if (reading.connected) {
    pad.left_x = reading.left_x;
    pad.left_y = reading.left_y;
    pad.right_x = reading.right_x;
    pad.right_y = reading.right_y;
    bits |= stick_bits(reading.left_x, reading.left_y, LEFT_STICK_UP, LEFT_STICK_RIGHT, LEFT_STICK_DOWN,
                       LEFT_STICK_LEFT);
    bits |= stick_bits(reading.right_x, reading.right_y, RIGHT_STICK_UP, RIGHT_STICK_RIGHT, RIGHT_STICK_DOWN,
                       RIGHT_STICK_LEFT);
  } else {
    // Zeroed so that a pad pulled out with its stick pushed does not keep that position.
    pad.left_x = pad.left_y = pad.right_x = pad.right_y = 0;
  }
  // The direction buttons and the left stick share the GO bits; the right stick has no part in
  // them.
  if (bits & (ctl::UP | LEFT_STICK_UP)) bits |= GO_UP;
  if (bits & (ctl::RIGHT | LEFT_STICK_RIGHT)) bits |= GO_RIGHT;
  if (bits & (ctl::DOWN | LEFT_STICK_DOWN)) bits |= GO_DOWN;
  if (bits & (ctl::LEFT | LEFT_STICK_LEFT)) bits |= GO_LEFT;
  bits = cancel_opposites(bits);

  // Taken before held is overwritten, and after opposites are cancelled: adding down to a held up
  // therefore releases GO_UP.
  const Buttons before = pad.held;
  pad.held = bits;
  pad.pressed = bits & ~before;
  pad.released = before & ~bits;

  // Any change of the held bits restarts the count. At one frame a step, held buttons repeat after
  // 30 frames and then every 3, as the counter goes back to 27.
  const std::int32_t counter = bits == before ? maths::add(pad.hold_counter, frames) : 0;
  if (counter < 30) {
    pad.repeat = pad.pressed;
    pad.hold_counter = counter;
  } else {
    pad.repeat = bits;
    pad.hold_counter = 27;
  }

  pad.menu_repeat = menu_word(pad.repeat);
}

Buttons menu_word(Buttons repeat) {
  Buttons menu = cancel_opposites(repeat);
  // Up and down win over left and right, so a diagonal moves a menu along one axis: up with right
  // gives up.
  if (menu & (GO_UP | GO_DOWN)) menu &= ~(GO_LEFT | GO_RIGHT);
  return menu;
}

void read_pads(std::vector<PadState>& pads, std::span<const PadReading> readings, std::int32_t frames) {
  // There is at least one pad even without readings, and the list never shrinks. Pads beyond the
  // readings are updated with a default one, not left in their last state.
  const std::size_t count = readings.empty() ? 1 : readings.size();
  if (pads.size() < count) pads.resize(count);
  static const PadReading nothing{};
  for (std::size_t i = 0; i < pads.size(); ++i) {
    update_pad(pads[i], i < readings.size() ? readings[i] : nothing, frames);
  }
}

void read(world::World& world, std::span<const PadReading> readings) {
  read_pads(world.pads, readings, world.clock.frames);
}

}  // namespace game::input

namespace game::input {

namespace {

vibration::Tables tables_of(const world::World& world) {
  return {world.data->tables.vibration_steps, world.data->tables.vibration_curves};
}

}  // namespace

void start_pattern(world::World& world, std::int32_t n) { start_pattern_at(world, n, 128); }

void start_pattern_at(world::World& world, std::int32_t n, std::uint8_t strength) {
  vibration::start(world.vibration, tables_of(world), n, strength);
}

void update_vibration(world::World& world) {
  vibration::update(world.vibration, tables_of(world), world.clock.frames, world.options.vibration);
}

void motor_weapon(world::World& world, bool firing) {
  auto& v = world.vibration;
  // A negative frame count adds nothing, so the byte counter cannot run backwards and wrap.
  v.weapon_counter = static_cast<std::uint8_t>(v.weapon_counter + std::max(world.clock.frames, 0));
  // A new pattern starts once the counter reaches 6 while firing, else 24. The random number is
  // drawn after this test, so waiting steps use none up.
  if (v.weapon_counter <= (firing ? 5 : 23)) return;
  v.weapon_counter = 0;
  const std::uint32_t r = world.random.next();
  // Firing gives a step of 20 to 35. Otherwise 0 to 4095 is scaled to 0 to 19, as 4095 * 5 >> 10
  // is 19, which gives 60 to 79.
  const std::uint32_t step = firing ? (((r >> 28) ^ (r >> 27)) & 15) + 20
                                    : (((((r >> 20) ^ (r >> 19)) & 4095) * 5) >> 10) + 60;
  // The level wanders: the step is added and the sum kept to seven bits.
  v.weapon_level = static_cast<std::uint8_t>((v.weapon_level + step) & 127);
  // A level of 0 to 127 gives a strength of 32 to 159, so it never drops to nothing. A level of
  // 120 with a step of 35 wraps to 27 and plays at 59.
  start_pattern_at(world, 21, static_cast<std::uint8_t>(v.weapon_level + 32));
}

}  // namespace game::input
