#pragma once
// Step preparation: once per game step, on the game thread, a step's sorted
// mixer commands become a self-contained renderer step. Every sample, stream
// and reverb program is resolved to a shared object and every time to an
// output frame, so that the audio side only moves pointers.

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/mixer.hpp"
#include "engine/sound/src/reverb.hpp"
#include "engine/sound/src/ring.hpp"

namespace engine_sound::steps {

namespace mixer = engine::mixer;

// A voice start with its sample resolved.
struct StartVoice {
  mixer::VoiceId id = 0;
  mixer::Sound sound;
  std::shared_ptr<const mixer::Pcm> sample;
  mixer::Envelope envelope;
  float pitch = 1.0f;
  float left = 0.0f;
  float right = 0.0f;
  bool reverb = false;
};

// A stream start with its record resolved.
struct StartStream {
  std::shared_ptr<const mixer::Stream> stream;
  float left = 0.0f;
  float right = 0.0f;
  mixer::VoiceId id = 0;
  std::uint64_t start = 0;
};

// A reverb change with its program prepared.
struct SetReverbSettings {
  std::shared_ptr<const reverb::Ready> ready;
  float depth_left = 0.0f;
  float depth_right = 0.0f;
};

using Body = std::variant<StartVoice, mixer::SetPitch, mixer::SetLevels, mixer::SetReverb, mixer::Release,
                          mixer::Stop, mixer::Unfaded, mixer::FeedController, mixer::ControllerTone,
                          mixer::ControllerMotors, SetReverbSettings, mixer::MasterLevel, mixer::SetMono,
                          StartStream, mixer::SetStreamLevels, mixer::StopStream>;

// One renderer event and the output frame at which it applies.
struct Event {
  std::uint64_t at = 0;
  Body body;
};

// A prepared step: events stored latest first (the renderer takes from the
// back), the step's index, and the output frame at which the next begins.
struct Step {
  std::vector<Event> events;
  std::uint64_t step = 0;
  std::uint64_t end = 0;
};

// The output frame of time `when` in step `step` (halves round up).
std::uint64_t frame_of(std::uint64_t step, mixer::When when, std::uint64_t step_nanoseconds, std::uint32_t rate,
                       std::uint64_t offset);
// The output frame at which step `step` ends.
std::uint64_t end_of(std::uint64_t step, std::uint64_t step_nanoseconds, std::uint32_t rate, std::uint64_t offset);

struct Prepare {
  // Every reverb settings value seen so far with its prepared form; only grows.
  std::vector<std::pair<mixer::ReverbSettings, std::shared_ptr<const reverb::Ready>>> reverb_programs;
  std::uint64_t step_nanoseconds = mixer::STEP_NANOSECONDS;
  std::uint64_t offset = 0;  // frames added to every time (50 ms for a device)
  std::uint32_t rate = 48000;

  // For a device at `rate`: offset round(rate x 0.05).
  static Prepare for_device(std::uint32_t rate);
  // For offline rendering at `rate`: offset 0.
  static Prepare offline(std::uint32_t rate);

  // Prepares one step. Takes only the two tables' locks, one look-up at a
  // time. A sample or stream id with no entry gives no event.
  Step step(mixer::StepCommands commands, const mixer::Samples& samples, const mixer::Streams& streams);
};

// The game thread's side of the step ring: steps wait here while the ring is
// full; beyond 1024 waiting steps the oldest are let go (said once).
struct Backlog {
  static constexpr std::size_t LIMIT = 1024;
  std::deque<Step> waiting;
  bool dropped = false;

  // Appends a prepared step and moves waiting steps into the ring, oldest
  // first, for as long as it takes them. Never waits.
  void hand_over(Step step, ring::Shared<Step>& ring);
  // Moves waiting steps into the ring, oldest first, while it takes them.
  void move_waiting(ring::Shared<Step>& ring);
};

}  // namespace engine_sound::steps
