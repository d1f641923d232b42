#pragma once
// The sight: answers whether a place is seen. The renderer draws the asked
// view off screen and copies one texel into a small read-back buffer; the game
// takes the answer at once when it is back, or waits for it. Four slots let
// several questions be in flight.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::sight {

// Slot states, shared with the buffer's mapping completion.
enum : std::uint8_t { FREE = 0, TAKEN = 1, ASKED = 2, BACK = 3 };

struct Slot {
  gpu_backend::Buffer buffer;  // "sight", 256 bytes
  std::shared_ptr<std::atomic<std::uint8_t>> state;
  std::uint64_t key = 0;
  std::uint64_t number = 0;
};

struct Answer {
  std::uint64_t number = 0;
  std::uint64_t key = 0;
  bool seen = false;
};

// An answer as the game receives it.
struct Given {
  enum class Is : std::uint8_t { not_yet, none, answered };
  Is is = Is::none;
  std::uint64_t key = 0;
  bool seen = false;
  bool operator==(const Given&) const = default;
};

// Whether an answer texel (four little-endian half floats) is seen: red,
// green and blue each read as a signed 16-bit integer above 15359 (at least
// 1.0; a negative channel never counts).
bool seen_in(const std::byte* texel);

struct Inner {
  gpu_backend::Device device;
  std::array<Slot, 4> slots;
  std::optional<Answer> answer;
  std::uint64_t asked = 0;
  std::chrono::nanoseconds limit = gpu::device::LIMIT;

  // Reads every slot whose read-back is in; the newest question's answer wins.
  void take_in();
  // Waits (at most `limit`) for the newest read-back on its way, then takes in.
  void wait();
  Given given() const;
};

class Sight {
 public:
  // Four free slots, no answer, nothing asked.
  static Sight make(const gpu_backend::Device& device,
                    std::chrono::nanoseconds limit = gpu::device::LIMIT);

  // The answer if it can be given without waiting: not yet while a read-back
  // is on its way.
  Given answer_now() const;
  // Waits for the newest read-back on its way (at most the limit), then answers.
  Given answer() const;

  // The renderer's side. Takes a free slot for a question, waiting for the
  // card when all four are in flight. When none is free even then, the
  // question is answered at once as not seen and nothing is given: a slow card
  // does not end the program (the line "[sight] every slot still out ..." says so).
  std::optional<std::size_t> take(std::uint64_t key) const;
  // Records the copy of texel (0, 0) of the answer picture into a taken slot.
  void fill(gpu_backend::CommandEncoder& encoder, std::size_t slot,
            const gpu_backend::Texture& answer_picture) const;
  // After the commands that fill the taken slots are submitted: asks for their read-back.
  void submitted() const;
  // A question that needs no drawing: answered at once, not seen.
  void answer_at_once(std::uint64_t key) const;

  struct Shared {
    std::mutex lock;  // the sight's lock
    Inner inner;
  };
  std::shared_ptr<Shared> shared;
};

}  // namespace gpu::sight
