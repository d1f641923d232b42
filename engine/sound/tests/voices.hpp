#pragma once
// Test support: a voice whose sound goes to the controllers' feed, started
// in a mixer so that its next step carries the tap.

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/src/mixer.hpp"

namespace engine_sound::testing {

// A held square of 64 samples at half scale, fed to the controllers at full.
inline void start_controller_voice(engine::mixer::Mixer& mixer) {
  mixer.samples.add(engine::mixer::Pcm{std::uint64_t{0}, std::vector<std::int16_t>(64, 16384), 48000});
  engine::mixer::StartVoice start;
  start.sound = {1, 0, 0};
  start.envelope.attack = {false, true, 0.0f, 1.0f, 0.0f};
  start.envelope.decay = {false, false, 0.0f, 1.0f, 0.0f};
  start.envelope.sustain = {false, false, INFINITY, 1.0f, 0.0f};
  start.left = start.right = 1.0f;
  const auto id = mixer.start_voice(start, 0);
  mixer.send(engine::mixer::FeedController{id, 1.0f, 1.0f}, 0);
}

}  // namespace engine_sound::testing
