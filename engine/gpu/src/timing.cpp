/*
 * Times a frame's passes without waiting for the card. A frame calls take_in and choose, then
 * writes or begins for its passes, and submitted once the commands are on the queue. A slot goes
 * from FREE through WRITTEN, FINISHED, RESOLVING, READING and BACK to FREE again, moved on partly
 * by completions that hold just its shared state. A frame's times therefore come out in a later
 * frame's take_in, and a frame that finds no free slot goes untimed.
 */
#include "engine/gpu/src/timing.hpp"

#include <algorithm>
#include <cstring>

#include "engine/core/src/log.hpp"

namespace gpu::timing {

namespace BufferUsage = gpu_backend::BufferUsage;

Times times_of(const std::array<std::uint64_t, 10>& ticks, const std::array<bool, PASSES>& flags,
               double period) {
  Times t{};
  std::optional<std::uint64_t> earliest, latest;
  auto span = [&](std::uint64_t begin, std::uint64_t end) {
    return end > begin ? static_cast<double>(end - begin) * period / 1'000'000.0 : 0.0;
  };
  for (std::size_t k = 0; k < PASSES; ++k) {
    if (!flags[k]) continue;
    std::uint64_t begin = ticks[2 * k], end = ticks[2 * k + 1];
    t[k] = span(begin, end);
    earliest = earliest ? std::min(*earliest, begin) : begin;
    latest = latest ? std::max(*latest, end) : end;
  }
  t[5] = earliest ? span(*earliest, *latest) : 0.0;
  return t;
}

std::optional<Timer> Timer::make(const gpu::device::Gpu& gpu) {
  if (!gpu.timestamps) return std::nullopt;
  gpu.device.push_error_scope();
  gpu_backend::QuerySet set =
      gpu.device.create_query_set({"pass times", gpu_backend::QueryType::timestamp, 40});
  if (auto error = gpu.device.pop_error_scope()) {
    engine::log::line("gpu", "pass times off: the card made no timestamps ({})", *error);
    return std::nullopt;
  }
  Timer timer;
  timer.query_set = set;
  for (std::size_t i = 0; i < timer.slots.size(); ++i) {
    Slot& slot = timer.slots[i];
    slot.resolved = gpu.device.create_buffer(
        {"pass times resolved", 80, BufferUsage::QUERY_RESOLVE | BufferUsage::COPY_SRC, false});
    slot.read = gpu.device.create_buffer(
        {"pass times read", 80, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false});
    slot.state = std::make_shared<std::atomic<std::uint8_t>>(FREE);
    // Slot i owns queries 10 × i to 10 × i + 9: slot 2 has 20 to 29.
    slot.first = static_cast<std::uint32_t>(10 * i);
  }
  timer.period = gpu.queue.get_timestamp_period();
  return timer;
}

void Timer::take_in(gpu_backend::CommandEncoder& encoder) {
  std::optional<std::pair<std::uint64_t, Times>> newest;  // (earliest begin, times)
  for (Slot& slot : slots) {
    std::uint8_t state = slot.state->load(std::memory_order_acquire);
    if (state == BACK) {
      std::array<std::uint64_t, 10> ticks{};
      auto bytes = slot.read.get_mapped_range();
      std::size_t n = std::min<std::size_t>(10, bytes.size() / 8);
      std::memcpy(ticks.data(), bytes.data(), n * 8);
      slot.read.unmap();
      slot.state->store(FREE, std::memory_order_release);
      Times t = times_of(ticks, slot.flags, period);
      std::uint64_t earliest = ~0ull;
      for (std::size_t k = 0; k < PASSES; ++k) {
        if (slot.flags[k]) earliest = std::min(earliest, ticks[2 * k]);
      }
      if (earliest == ~0ull) earliest = 0;
      // Several slots can be back at once in any order; the one whose first pass began latest is
      // the newest frame.
      if (!newest || earliest > newest->first) newest = std::make_pair(earliest, t);
    } else if (state == FINISHED) {
      encoder.resolve_query_set(query_set, slot.first, 10, slot.resolved, 0);
      encoder.copy_buffer_to_buffer(slot.resolved, 0, slot.read, 0, 80);
      // RESOLVING says the copy is recorded but not yet submitted, so the mapping is left to
      // submitted.
      slot.state->store(RESOLVING, std::memory_order_release);
    }
  }
  if (newest) times = newest->second;
}

void Timer::choose() {
  current.reset();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].state->load(std::memory_order_acquire) == FREE) {
      current = i;
      slots[i].flags.fill(false);
      return;
    }
  }
}

// Slot 1 and grade give queries 14 and 15.
std::optional<gpu_backend::PassTimestampWrites> Timer::writes(Pass pass) {
  if (!current) return std::nullopt;
  Slot& slot = slots[*current];
  auto k = static_cast<std::uint32_t>(pass);
  slot.flags[k] = true;
  return gpu_backend::PassTimestampWrites{query_set, slot.first + 2 * k, slot.first + 2 * k + 1};
}

// The pass is flagged although its end is still open, so call unwritten if no later pass writes
// that end; otherwise a stale tick would be read.
std::optional<gpu_backend::PassTimestampWrites> Timer::begins(Pass pass) {
  auto w = writes(pass);
  if (w) w->end_of_pass_write_index.reset();
  return w;
}

void Timer::unwritten(Pass pass) {
  if (current) slots[*current].flags[static_cast<std::size_t>(pass)] = false;
}

void Timer::submitted(const gpu_backend::Queue& queue) {
  for (Slot& slot : slots) {
    if (slot.state->load(std::memory_order_acquire) != RESOLVING) continue;
    slot.state->store(READING, std::memory_order_release);
    auto state = slot.state;
    // A failed mapping frees the slot; its frame's times are lost and the earlier ones stay.
    slot.read.map_async(gpu_backend::MapMode::read, 0, 0, [state](gpu_backend::MapStatus status) {
      state->store(status == gpu_backend::MapStatus::success ? BACK : FREE, std::memory_order_release);
    });
  }
  if (current) {
    auto state = slots[*current].state;
    // Stored before the completion is registered, so a FINISHED that comes at once is not
    // overwritten.
    state->store(WRITTEN, std::memory_order_release);
    queue.on_submitted_work_done([state] { state->store(FINISHED, std::memory_order_release); });
    current.reset();
  }
}

}  // namespace gpu::timing
