/*
 * Turns mixer commands into renderer events and queues them for the audio side. frame_of and
 * end_of work out times in exact integers; Prepare::step resolves the commands through the two
 * tables and its own cache of reverb programs, and Backlog feeds the finished steps to the ring in
 * order. Prepare and Backlog both carry state from step to step.
 */
#include "engine/sound/src/steps.hpp"

#include <algorithm>

#include "engine/core/src/log.hpp"

namespace engine_sound::steps {
namespace {

using u128 = unsigned __int128;

constexpr u128 WHEN_RATE = 44100;
constexpr u128 BILLION = 1'000'000'000;
// 44,100 x 10^9: the denominator of a time in When ticks and nanoseconds.
constexpr u128 DENOMINATOR = WHEN_RATE * BILLION;

}  // namespace

std::uint64_t frame_of(std::uint64_t step, mixer::When when, std::uint64_t step_nanoseconds, std::uint32_t rate,
                       std::uint64_t offset) {
  // The sum counts units of 1/DENOMINATOR second. It needs 128 bits: multiplied by a rate of 48000
  // it passes 64 bits in under nine seconds of play.
  const u128 time = u128{step} * step_nanoseconds * WHEN_RATE + u128{when} * BILLION;
  // Step 0 with `when` 441 is 10 ms, 480 frames at 48000 Hz; an offset of 2400 makes it 2880.
  return offset + static_cast<std::uint64_t>((time * rate + DENOMINATOR / 2) / DENOMINATOR);
}

std::uint64_t end_of(std::uint64_t step, std::uint64_t step_nanoseconds, std::uint32_t rate, std::uint64_t offset) {
  // Counted from step 0, not from the previous end, so rounding errors do not add up; the result
  // equals frame_of for `when` 0 of the next step.
  const u128 time = (u128{step} + 1) * step_nanoseconds * WHEN_RATE;
  return offset + static_cast<std::uint64_t>((time * rate + DENOMINATOR / 2) / DENOMINATOR);
}

Prepare Prepare::for_device(std::uint32_t rate) {
  Prepare p;
  p.rate = rate;
  // round(rate x 0.05), halves up, in integers.
  p.offset = (std::uint64_t{rate} * 5 + 50) / 100;
  return p;
}

Prepare Prepare::offline(std::uint32_t rate) {
  Prepare p;
  p.rate = rate;
  p.offset = 0;
  return p;
}

Step Prepare::step(mixer::StepCommands commands, const mixer::Samples& samples, const mixer::Streams& streams) {
  Step result;
  result.step = commands.step;
  result.events.reserve(commands.commands.size());
  const std::uint64_t k = commands.step;
  for (mixer::Timed& timed : commands.commands) {
    const std::uint64_t at = frame_of(k, timed.when, step_nanoseconds, rate, offset);
    std::visit(
        [&](auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          if constexpr (std::is_same_v<C, mixer::StartVoice>) {
            // A return here leaves only the visitor: the loop goes on with the next command.
            auto sample = samples.get(c.sound.sample);
            if (!sample) return;
            result.events.push_back(Event{
                at, StartVoice{c.id, c.sound, std::move(sample), c.envelope, c.pitch, c.left, c.right, c.reverb}});
          } else if constexpr (std::is_same_v<C, mixer::StartStream>) {
            auto stream = streams.get(c.stream);
            if (!stream) return;
            result.events.push_back(Event{at, StartStream{std::move(stream), c.left, c.right, c.id, c.start}});
          } else if constexpr (std::is_same_v<C, mixer::SetReverbSettings>) {
            std::shared_ptr<const reverb::Ready> ready;
            for (const auto& [settings, program] : reverb_programs) {
              if (settings == c.settings) {
                ready = program;
                break;
              }
            }
            // The cache is searched by settings alone, so `rate` must stay the same once a program
            // is in it.
            if (!ready) {
              ready = reverb::Ready::make(c.settings, rate);
              reverb_programs.emplace_back(c.settings, ready);
            }
            result.events.push_back(Event{at, SetReverbSettings{std::move(ready), c.depth_left, c.depth_right}});
          } else {
            result.events.push_back(Event{at, std::move(c)});
          }
        },
        timed.command);
  }
  // Reversing the whole list also lets commands of equal time come off the back in the order they
  // were given.
  std::reverse(result.events.begin(), result.events.end());
  result.end = end_of(k, step_nanoseconds, rate, offset);
  return result;
}

void Backlog::hand_over(Step step, ring::Shared<Step>& ring) {
  waiting.push_back(std::move(step));
  move_waiting(ring);
  // Checked after the move, so only steps the ring refused count against LIMIT.
  while (waiting.size() > LIMIT) {
    waiting.pop_front();
    if (!dropped) {
      dropped = true;
      engine::log::line("sound", "nothing took the sound's steps for half a minute: the oldest are let go");
    }
  }
}

// A refused push leaves the front step intact, so it stays first in line for the next call.
void Backlog::move_waiting(ring::Shared<Step>& ring) {
  while (!waiting.empty() && ring.push(waiting.front())) waiting.pop_front();
}

}  // namespace engine_sound::steps
