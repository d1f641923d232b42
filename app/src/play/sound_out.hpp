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
  std::shared_ptr<engine_sound::device::Device> output;  // keeps the audio output open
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
  // The game step that opened it: the output's time starts there.
  std::uint64_t first_step = 0;
};

// The live output on its way: play runs silent, its steps dropped, until the
// device is open; then the device form takes over from that step on. A
// device that never opens leaves the nothing form, said once.
struct Opening {
  engine_sound::device::Opening pending;
};

// The headless run's: every step's command list, in order.
struct Kept {
  std::vector<engine::mixer::StepCommands> steps;
};

// No sound output (muted, or no device).
struct Nothing {};

using SoundOut = std::variant<Device, Kept, Nothing, Opening>;

// The live output's game side of an opened audio device, which it keeps
// open; its time starts at game step `first_step`.
Device from(std::unique_ptr<engine_sound::device::Device> device, std::uint64_t first_step = 0);

// The window is closing: the live output is asked to end now (its end then
// waits only what is left of its limit), an opening is given up.
void ending(SoundOut& out);

// Hands one step's commands to the output: the device's returned items are
// freed here, a held stretch that ended is reported, and the step is
// prepared and delivered (or kept, or dropped). An opening that has ended
// becomes the device form first ("[app] no sound: {}" and the nothing form
// when it failed).
void hand_over(SoundOut& out, engine::mixer::StepCommands commands, const engine::mixer::Mixer& mixer);

}  // namespace quellmoor_vantorel::play::sound_out
