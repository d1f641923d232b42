#pragma once
// The controller sound: what the sound renderer hands to the controllers
// beside the speakers' mix (a speaker channel and the two grips' haptic
// channels), with marks that tie feel events to sample positions. The
// renderer's audio callback pushes each block into a `Feed` without ever
// waiting; the controller side (the cable's audio callback, or the rumble
// thread over Bluetooth) takes it into its own `Queue`.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/mixer.hpp"

namespace engine::controller_sound {

// A feel event tied to a frame of the renderer's tap: a touch (the 12-byte
// feel entry of one started sound) or a tone mark (the two controller tones
// in force, as a motors command carries them).
using Mark = std::variant<engine::mixer::ControllerTone, engine::mixer::ControllerMotors>;

inline bool is_tone_mark(const Mark& mark) { return std::holds_alternative<engine::mixer::ControllerMotors>(mark); }

// One controller tone.
struct Tone {
  bool on = false;
  std::uint64_t id = 0;
  float left = 0, right = 0;  // amplitudes
  float frequency = 0;        // Hz
  float decay = 0;            // seconds
  bool operator==(const Tone&) const = default;
};

// One touch of the grips.
struct TouchMark {
  std::uint16_t strength = 0;  // percent
  std::uint16_t tone = 0;      // frequency = tone × 2.7 + 30 Hz
  std::uint16_t length = 0;    // ms
  std::uint16_t left = 0;      // percent
  std::uint16_t right = 0;     // percent
  std::uint8_t shape = 0;      // 0 off, 1 tap, 2 double-tap, 3 rising, 4 falling, 5 buzz
  bool operator==(const TouchMark&) const = default;
};

// The two tones of a motors command: each motor's present flag, its two
// strengths as the amplitudes, and its timing bytes holding the id (u32),
// the frequency and the decay (f32), little-endian.
std::array<Tone, 2> tones_of(const engine::mixer::ControllerMotors& command);
engine::mixer::ControllerMotors tones_command(const Tone& first, const Tone& second);

// The touch of a feel entry: bytes 0–1 the key, 2–3 the length, 4–5 the
// strength, 6–7 the tone (u16 little-endian), 8 and 9 the left and right
// shares (percent, one byte each), 10 the shape.
TouchMark touch_of(const engine::mixer::ControllerTone& entry);
// The entry of a touch; shares above 255 % are held at 255.
engine::mixer::ControllerTone touch_entry(const TouchMark& touch, std::uint16_t key);

// One frame of controller sound.
struct Frame {
  float speaker = 0, left = 0, right = 0;
  bool operator==(const Frame&) const = default;
};

// Samples with their marks, counted by absolute sample position.
struct Queue {
  std::deque<Frame> samples;
  std::deque<std::pair<std::uint64_t, Mark>> marks;  // in position order
  std::vector<Mark> started;                         // marks whose position was reached
  std::uint64_t base = 0;                            // position of samples.front()

  // Moves all of `from` to the end, its marks shifted into this queue's count.
  void append(Queue& from);
  // Drops the first n samples (at most the count) and the marks before the
  // new base; the last tone mark dropped comes back at the front, so the
  // tones in force survive. Dropped touches are lost.
  void drop_front(std::size_t n);
  // Takes the front sample, moving the marks it reached to `started`.
  Frame take_one();
  std::size_t size() const { return samples.size(); }
};

// The feed between the sound renderer and the controllers.
class Feed {
 public:
  using Clock = std::chrono::steady_clock;
  Feed() : start_(Clock::now()) {}

  // The producer's block: never waits. Marks are (offset in the block, mark).
  void push_with(std::uint32_t rate, std::span<const Frame> frames,
                 std::span<const std::pair<std::uint32_t, Mark>> marks);
  // Moves everything the consumers may take into `into`.
  void take(Queue& into);

  std::uint32_t rate() const { return rate_.load(std::memory_order_acquire); }
  std::uint32_t block() const { return block_.load(std::memory_order_acquire); }
  // Nanoseconds since the feed's start (at least 1) of the last block with
  // speaker sound, and with grip sound or a mark; 0 = never.
  std::uint64_t speaker_at() const { return speaker_at_.load(std::memory_order_acquire); }
  std::uint64_t haptic_at() const { return haptic_at_.load(std::memory_order_acquire); }
  // Nanoseconds since the start, at least 1, on the feed's clock.
  std::uint64_t since_start(Clock::time_point at) const;

  // Holds the consumers' lock as a consumer taking would (tests).
  std::unique_lock<std::mutex> hold() { return std::unique_lock(shared_lock_); }
  // Frames waiting for the consumers (tests, the allocation count).
  std::size_t waiting();

 private:
  Clock::time_point start_;
  std::mutex shared_lock_;
  Queue shared_;
  std::mutex staging_lock_;
  Queue staging_;
  std::atomic<std::uint32_t> block_{0};
  std::atomic<std::uint32_t> rate_{0};
  std::atomic<std::uint64_t> speaker_at_{0};
  std::atomic<std::uint64_t> haptic_at_{0};
};

// The level below which a sample counts as silence: 2^-15.
inline constexpr float QUIET = 1.0f / 32768.0f;

}  // namespace engine::controller_sound
