#pragma once
// The sound renderer: applies the events of prepared steps at their exact
// output frames and mixes every playing voice (a bank sample under an
// envelope) and stream (voice lines, movie sound) into interleaved stereo,
// with the reverb, a master level, a mono mode and a tap of the mix for the
// controllers' haptics. It runs on the audio thread, so it never waits, and
// with deferred frees it never frees: what it lets go of becomes trash that
// its owner hands back to the game thread.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/controller_sound.hpp"
#include "engine/core/src/mixer.hpp"
#include "engine/sound/src/kernel.hpp"
#include "engine/sound/src/reverb.hpp"
#include "engine/sound/src/steps.hpp"

namespace engine_sound::render {

namespace mixer = engine::mixer;

// What the renderer gives back to be freed on the game thread: a sample, a
// stream, a reverb program, the emptied event list of a finished step, or
// the reverb's work memory outgrown by a larger program.
using Trash = std::variant<std::shared_ptr<const mixer::Pcm>, std::shared_ptr<const mixer::Stream>,
                           std::shared_ptr<const reverb::Ready>, std::vector<steps::Event>, std::vector<float>>;

struct Voice {
  bool loop = false;  // asked to loop, and the loop start lies inside the sample
  std::uint64_t loop_start = 0;
  bool released = false;
  double held = 0.0;  // seconds from start to release
  // The envelope's cached block of 16 frames.
  bool block_valid = false;
  std::uint64_t block = 0;
  float block_from = 0.0f;
  float block_to = 0.0f;
  mixer::Envelope envelope;
  // The envelope's course worked out once: attack, decay and sustain from
  // key-on, and after the release the release from the level it found.
  std::array<mixer::EnvelopeSegment, 3> held_segments{};
  mixer::WalkPlan held_plan;
  mixer::WalkPlan release_plan;
  std::shared_ptr<const mixer::Pcm> sample;
  mixer::VoiceId id = 0;
  double step = 0.0;  // source frames per output frame
  std::uint64_t start = 0;
  double position = 0.0;
  bool tap = false;
  float mono_gain = 0.0f;
  float side_gain = 0.0f;
  float pitch = 1.0f;
  float left = 0.0f;
  float right = 0.0f;
  bool reverb = false;
  bool unfaded = false;
  bool wrapped = false;
  bool ended = false;
};

struct Playing {
  std::shared_ptr<const mixer::Stream> stream;
  mixer::VoiceId id = 0;
  double start = 0.0;
  double position = 0.0;
  double step = 0.0;
  float left = 0.0f;
  float right = 0.0f;
  bool stopped = false;
};

// One output frame of the controller tap.
struct TapFrame {
  float mono = 0.0f;
  float left = 0.0f;
  float right = 0.0f;
};

// The queue of received steps, oldest first: a ring over reserved slots, so
// that taking and giving steps allocates nothing in ordinary use.
class StepQueue {
 public:
  explicit StepQueue(std::size_t reserved) : slots_(reserved) {}
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  steps::Step& operator[](std::size_t i) { return slots_[(head_ + i) % slots_.size()]; }
  steps::Step& front() { return slots_[head_]; }
  void push_back(steps::Step step);
  void pop_front();

 private:
  std::vector<steps::Step> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

struct Renderer {
  explicit Renderer(std::uint32_t rate);

  // Fills length / 2 stereo frames of `out` (an odd last sample stays 0).
  // Before the call the owner queues the steps it received and raises latest
  // end; after it, it takes the trash, the tap frames and the marks.
  void render(float* out, std::size_t length);
  void render(std::span<float> out) { render(out.data(), out.size()); }

  // Removes ended voices and stopped streams, keeping the others' order, and
  // throws their samples and streams.
  void sweep();
  // With deferred frees keeps the item for the owner, else drops it at once.
  void throw_away(Trash item);

  StepQueue steps{64};
  std::vector<Voice> voices;
  std::vector<Playing> streams;
  reverb::State reverb;
  std::shared_ptr<const reverb::Ready> reverb_program;  // the program in force
  float depth_left = 0.0f;
  float depth_right = 0.0f;
  std::vector<float> reverb_send;
  std::vector<float> unfaded_bus;
  std::vector<Trash> trash;
  std::vector<TapFrame> tap_frames;
  std::vector<std::pair<std::uint64_t, engine::controller_sound::Mark>> marks;
  std::shared_ptr<const kernel::Kernel> voice_kernel;
  std::shared_ptr<const kernel::Kernel> stream_kernel;
  std::uint64_t now = 0;
  std::uint64_t latest_end = 0;
  std::uint64_t late_events = 0;
  std::uint64_t most_late = 0;
  std::uint64_t starved_calls = 0;
  std::uint64_t tap_hold = 0;
  std::uint32_t rate = 0;
  float master = 1.0f;
  bool mono = false;
  bool deferred_frees = true;
  bool tap_written = false;
  bool motors_on = false;

 private:
  steps::Step* candidate();
  void apply(steps::Event& event, std::uint64_t cursor);
  void mix_voice(Voice& voice, float* out, std::uint64_t from, std::uint64_t to);
  void mix_stream(Playing& playing, float* out, std::uint64_t from, std::uint64_t to);
  Voice* voice_of(mixer::VoiceId id);
  Playing* stream_of(mixer::VoiceId id);
};

// Renders a whole list of steps on the calling thread, at 48,000 Hz stereo
// with no device offset, and half a second of tail after the last step. An
// empty list gives exactly 24,000 frames of silence.
std::vector<float> render_offline(std::vector<mixer::StepCommands> steps, const mixer::Samples& samples,
                                  const mixer::Streams& streams);

}  // namespace engine_sound::render
