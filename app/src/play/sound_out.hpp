#pragma once
// Where each game step's sound commands go: to the live audio output through
// its lock-free rings, into a list kept for rendering a sound file after the
// run, or nowhere. The audio side never waits for the game; this is the game
// thread's side of that exchange.

#include <atomic>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "engine/core/src/mixer.hpp"
#include "engine/sound/src/device.hpp"
#include "engine/sound/src/render.hpp"
#include "engine/sound/src/ring.hpp"
#include "engine/sound/src/steps.hpp"

namespace quellmoor_vantorel::play::sound_out {

// The live output: the rings and counters shared with the audio callback,
// and the game side's preparer and backlog.
struct Device {
  std::shared_ptr<void> output;  // keeps the audio output open
  engine_sound::steps::Prepare prepare;
  engine_sound::steps::Backlog backlog;
  std::shared_ptr<engine_sound::ring::Shared<engine_sound::steps::Step>> steps;
  std::shared_ptr<engine_sound::ring::Shared<engine_sound::render::Trash>> returned;
  // The audio side's counters: held frames (the renderer held for the game)
  // and the steps handed over, among others.
  std::shared_ptr<engine_sound::device::Status> status;
  std::uint64_t held_reported = 0;
  std::uint64_t held_seen = 0;
  std::uint32_t rate = 48000;
};

// The headless run's: every step's command list, in order.
struct Kept {
  std::vector<engine::mixer::StepCommands> steps;
};

// No sound output (muted, or no device).
struct Nothing {};

using SoundOut = std::variant<Device, Kept, Nothing>;

// The live output's game side of an opened audio device, which it keeps open.
Device from(std::unique_ptr<engine_sound::device::Device> device);

// Hands one step's commands to the output: the device's returned items are
// freed here, a held stretch that ended is reported, and the step is
// prepared and delivered (or kept, or dropped).
void hand_over(SoundOut& out, engine::mixer::StepCommands commands, const engine::mixer::Mixer& mixer);

}  // namespace quellmoor_vantorel::play::sound_out
