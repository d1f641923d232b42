#pragma once
// Pass timings: how long each of the frame's five timed passes took on the
// card, measured with timestamp queries through four rotating slots so that
// reading an earlier frame's times never waits for the card.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::timing {

// The timed passes, in query order.
enum class Pass : std::uint8_t { scene = 0, blend = 1, grade = 2, final = 3, shown = 4 };
inline constexpr std::size_t PASSES = 5;

// Slot states, shared with the completions.
enum : std::uint8_t { FREE = 0, WRITTEN = 1, FINISHED = 2, RESOLVING = 3, BACK = 4, READING = 5 };

// Milliseconds: scene, blend, grade, final, shown, total.
using Times = std::array<double, 6>;

struct Slot {
  gpu_backend::Buffer resolved;  // "pass times resolved", 80 bytes
  gpu_backend::Buffer read;      // "pass times read", 80 bytes
  std::shared_ptr<std::atomic<std::uint8_t>> state;
  std::uint32_t first = 0;
  std::array<bool, PASSES> flags{};
};

// The times of one frame from its ten timestamps (begin and end per pass):
// each flagged pass end − begin (0 when negative) × period / 1e6; the total
// spans from the earliest begin to the latest end of the flagged passes.
Times times_of(const std::array<std::uint64_t, 10>& ticks, const std::array<bool, PASSES>& flags,
               double period);

struct Timer {
  gpu_backend::QuerySet query_set;  // "pass times", 40 timestamps
  std::array<Slot, 4> slots;
  std::optional<std::size_t> current;
  std::optional<Times> times;
  double period = 1.0;

  // A timer when the card makes timestamps; none (with the "pass times off"
  // line when the card refused the query set) otherwise.
  static std::optional<Timer> make(const gpu::device::Gpu& gpu);

  // At the start of a frame's commands: publishes the times of slots read
  // back, and records the resolve of slots whose frames the card finished.
  void take_in(gpu_backend::CommandEncoder& encoder);
  // The first free slot times this frame; none free, the frame is not timed.
  void choose();
  // The timestamp writes of a pass in this frame (none when not timed).
  std::optional<gpu_backend::PassTimestampWrites> writes(Pass pass);
  // The beginning alone, for a span a later pass ends (none when not timed).
  std::optional<gpu_backend::PassTimestampWrites> begins(Pass pass);
  // A span begun whose end no pass wrote is not read.
  void unwritten(Pass pass);
  // After the frame's commands are submitted.
  void submitted(const gpu_backend::Queue& queue);
};

}  // namespace gpu::timing
