#include "app/src/play/feel.hpp"

#include <cstdlib>
#include <cstring>

namespace quellmoor_vantorel::play::feel {

bool same(const Tone& a, const Tone& b) {
  if (!a.on && !b.on) return true;
  return a.on == b.on && a.id == b.id && a.left == b.left && a.right == b.right && a.frequency == b.frequency &&
         a.decay == b.decay;
}

engine::mixer::ControllerMotors tones_command(const Tone& first, const Tone& second) {
  engine::mixer::ControllerMotors command;
  const Tone* tones[2] = {&first, &second};
  for (std::size_t i = 0; i < 2; ++i) {
    const Tone& t = *tones[i];
    auto& m = command.motors[i];
    m.present = t.on ? 1 : 0;
    m.strengths = {t.left, t.right};
    std::uint32_t words[3] = {t.id, 0, 0};
    std::memcpy(&words[1], &t.frequency, 4);
    std::memcpy(&words[2], &t.decay, 4);
    for (std::size_t w = 0; w < 3; ++w)
      for (std::size_t b = 0; b < 4; ++b) m.timing[w * 4 + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
  }
  return command;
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
  std::pair<Tone, Tone> now{};
  if (moment.vibration) {
    for (std::uint16_t sound : started) {
      for (const auto& felt : state.sound_feels) {
        if (felt.sound != sound) continue;
        mixer.send(felt.record, 0);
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
