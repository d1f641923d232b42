#include "app/src/play/sound_out.hpp"

#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::play::sound_out {

namespace {

void hand_to_device(Device& d, engine::mixer::StepCommands commands, const engine::mixer::Mixer& mixer) {
  // The audio side's finished items are freed here, never on its thread.
  if (d.returned) engine_sound::ring::drain(*d.returned);

  // A held stretch is reported once it has stopped growing.
  const std::uint64_t held = d.status ? d.status->held_frames.load(std::memory_order_relaxed) : 0;
  if (held != d.held_reported && held == d.held_seen) {
    const double seconds = static_cast<double>(held - d.held_reported) / static_cast<double>(d.rate ? d.rate : 1);
    engine::log::line("sound", "held with the game for {:.2f} s (its window off the screen)", seconds);
    d.held_reported = held;
  }
  d.held_seen = held;

  // The device's time counts from the step that opened it (steps only grow).
  commands.step -= d.first_step;
  auto step = d.prepare.step(std::move(commands), mixer.samples, mixer.streams);
  if (d.steps) d.backlog.hand_over(std::move(step), *d.steps);
  if (d.status) d.status->steps_handed.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Device from(std::unique_ptr<engine_sound::device::Device> device, std::uint64_t first_step) {
  Device d;
  d.first_step = first_step;
  d.prepare = device->prepare();
  d.steps = device->steps;
  d.returned = device->trash;
  d.status = device->status;
  d.rate = device->rate();
  d.output = std::shared_ptr<engine_sound::device::Device>(std::move(device));
  return d;
}

void ending(SoundOut& out) {
  if (auto* device = std::get_if<Device>(&out); device && device->output) device->output->begin_end();
  // An opening still on its way is given up: its keeper is asked to stop, never waited for.
  if (std::holds_alternative<Opening>(out)) out = Nothing{};
}

void hand_over(SoundOut& out, engine::mixer::StepCommands commands, const engine::mixer::Mixer& mixer) {
  if (auto* opening = std::get_if<Opening>(&out)) {
    auto taken = opening->pending.take();
    // Still on its way: this step is silent.
    if (!taken) return;
    if (!*taken) {
      engine::log::line("app", "no sound: {}", taken->error());
      out = Nothing{};
      return;
    }
    out = from(std::move(**taken), commands.step);
  }
  if (auto* device = std::get_if<Device>(&out)) {
    hand_to_device(*device, std::move(commands), mixer);
  } else if (auto* kept = std::get_if<Kept>(&out)) {
    kept->steps.push_back(std::move(commands));
  }
}

}  // namespace quellmoor_vantorel::play::sound_out
