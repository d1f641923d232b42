/*
 * Turns a step's started sounds and motor state into mixer commands. send is the way in: it sends
 * the touches that started sounds have, asks the tone maker for the motors' two tones, and sends
 * those only when they differ from state.last_sent. The tone maker defined here converts both
 * slots to whole numbers, calls the controllers' own tones and narrows the answer back.
 */
#include "app/src/play/feel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/src/controller_sound.hpp"
#include "engine/platform/src/controllers/feel.hpp"

namespace quellmoor_vantorel::play::feel {

// Fields left over in a silent tone must not count as a change, or send would repeat its off
// command.
bool same(const Tone& a, const Tone& b) {
  if (!a.on && !b.on) return true;
  return a.on == b.on && a.id == b.id && a.left == b.left && a.right == b.right && a.frequency == b.frequency &&
         a.decay == b.decay;
}

engine::mixer::ControllerMotors tones_command(const Tone& first, const Tone& second) {
  const auto wide = [](const Tone& t) {
    return engine::controller_sound::Tone{t.on, t.id, t.left, t.right, t.frequency, t.decay};
  };
  return engine::controller_sound::tones_command(wide(first), wide(second));
}

namespace {

// The first test catches NaN, the one value unequal to itself; converting NaN or a number out of
// range to 16 bits would be undefined. Halves round up, so 49.5 gives 50.
std::uint16_t percent(float v) {
  if (!(v == v) || v <= 0) return 0;
  return static_cast<std::uint16_t>(std::min(std::round(v), 65535.0f));
}

std::optional<platform::controllers::feel::Effect> effect_of(const Slot& slot) {
  if (!slot.effect) return std::nullopt;
  const auto& [index, e] = *slot.effect;
  platform::controllers::feel::Effect out;
  out.id = index;
  out.light = e.light;
  out.red = e.colour[0];
  out.green = e.colour[1];
  out.blue = e.colour[2];
  out.strength = percent(e.strength);
  out.left = percent(e.left);
  out.right = percent(e.right);
  out.sharp = percent(e.sharp);
  out.ring = percent(e.ring);
  out.pulse = percent(e.pulse);
  out.style = e.style;
  return out;
}

}  // namespace

std::pair<Tone, Tone> tones(bool motor0_on, std::uint8_t motor1_level, const Slot& a, const Slot& b) {
  platform::controllers::feel::State state;
  state.a = effect_of(a);
  state.b = effect_of(b);
  const auto made = platform::controllers::feel::tones(motor0_on ? 1 : 0, motor1_level, &state);
  const auto narrow = [](const engine::controller_sound::Tone& t) {
    return Tone{t.on, static_cast<std::uint32_t>(t.id), t.left, t.right, t.frequency, t.decay};
  };
  return {narrow(made[0]), narrow(made[1])};
}

namespace {

Slot slot_of(const std::optional<std::uint8_t>& index, const std::array<Effect, FEEL_INDEXES>& effects) {
  if (!index) return {};
  // The moment's indexes lie in 0 … 24; anything else is a programming error.
  if (*index >= FEEL_INDEXES) std::abort();
  return Slot{std::make_pair(*index, effects[*index])};
}

}  // namespace

void send(State& state, std::span<const std::uint16_t> started, const Moment& moment, bool motor0_on,
          std::uint8_t motor1_level, Tones tones, engine::mixer::Mixer& mixer) {
  // Both tones stay off when vibration is off, or there are no effects or no tone maker. If a tone
  // was on before, the comparison below then sends one command that turns it off, and later steps
  // send nothing.
  std::pair<Tone, Tone> now{};
  if (moment.vibration) {
    for (std::uint16_t sound : started) {
      for (const auto& felt : state.sound_feels) {
        if (felt.sound != sound) continue;
        mixer.send(felt.record, 0);
        // The first record for a sound wins; a second one with the same number is not sent.
        break;
      }
    }
    if (state.effects && tones) {
      const Slot a = slot_of(moment.motor0, *state.effects);
      const Slot b = slot_of(moment.motor1, *state.effects);
      now = tones(motor0_on, motor1_level, a, b);
    }
  }
  if (same(now.first, state.last_sent[0]) && same(now.second, state.last_sent[1])) return;
  mixer.send(tones_command(now.first, now.second), 0);
  state.last_sent = {now.first, now.second};
}

}  // namespace quellmoor_vantorel::play::feel
