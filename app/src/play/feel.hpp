#pragma once
// Feel moments to mixer commands: each started sound that the feel file
// gives a touch sends that touch, and the haptic tones that follow the
// console's two motors go out whenever they change, so that the feel reaches
// the sound renderer at the same moment as the step's sound.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/src/mixer.hpp"

namespace quellmoor_vantorel::play::feel {

// The number of feel indexes; index 24 stands for no feel.
inline constexpr std::size_t FEEL_INDEXES = 25;

// One controller tone.
struct Tone {
  bool on = false;
  std::uint32_t id = 0;
  float left = 0;
  float right = 0;
  float frequency = 0;
  float decay = 0;
};

// Equal when both are off, or both on with the same id and the same floats.
bool same(const Tone& a, const Tone& b);

// One feel effect: the feel file's effect line without its id.
struct Effect {
  bool light = false;
  std::array<std::uint8_t, 3> colour{};
  float strength = 0;
  float left = 0;
  float right = 0;
  float sharp = 0;
  float ring = 0;
  float pulse = 0;
  std::uint8_t style = 0;
};

// An effect slot: empty, or an effect with its feel index as id.
struct Slot {
  std::optional<std::pair<std::uint8_t, Effect>> effect;
};

// A started sound's touch: the sound number and its feel record, carried
// whole to the controller side.
struct SoundFeel {
  std::uint16_t sound = 0;
  engine::mixer::ControllerTone record;
};

// The step's feel moment: each motor's feel index (0 … 24) and whether
// vibration is on in the options.
struct Moment {
  std::optional<std::uint8_t> motor0;
  std::optional<std::uint8_t> motor1;
  bool vibration = false;
};

// The two tones for the console's motors and the two slots (slot A goes
// with the small motor, slot B with the large one).
using Tones = std::pair<Tone, Tone> (*)(bool motor0_on, std::uint8_t motor1_level, const Slot& a, const Slot& b);

// The controllers' tones for the slots: the feel's own tone making, with
// each slot's feel index as its id.
std::pair<Tone, Tone> tones(bool motor0_on, std::uint8_t motor1_level, const Slot& a, const Slot& b);

// What the feel steps leave in the play driver, and what it last sent.
struct State {
  std::vector<SoundFeel> sound_feels;
  std::optional<std::array<Effect, FEEL_INDEXES>> effects;  // absent while the feel is off
  std::array<Tone, 2> last_sent{};
};

// The two tones as one controller-motors command: each motor present when
// its tone is on, its strengths the tone's two amplitudes, and the tone's id,
// frequency and decay (little-endian) at the start of its timing bytes.
engine::mixer::ControllerMotors tones_command(const Tone& first, const Tone& second);

// Sends the step's feel into the mixer, all at the step's start.
void send(State& state, std::span<const std::uint16_t> started, const Moment& moment, bool motor0_on,
          std::uint8_t motor1_level, Tones tones, engine::mixer::Mixer& mixer);

}  // namespace quellmoor_vantorel::play::feel
