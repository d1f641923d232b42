#pragma once
// A single-producer, single-consumer ring of fixed capacity: the only state
// the game thread and the audio side share. The write and read counts only
// grow; the producer stores its slot and then publishes write + 1 with
// release ordering, the consumer reads write with acquire ordering, takes its
// slot and publishes read + 1. Neither side ever waits.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace engine_sound::ring {

template <typename T>
class Shared {
 public:
  explicit Shared(std::uint64_t capacity) : slots_(capacity) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  std::uint64_t capacity() const { return slots_.size(); }

  // Producer: moves `item` in and answers true, or answers false and leaves
  // `item` as it was when the ring is full.
  bool push(T& item) {
    const std::uint64_t write = write_.load(std::memory_order_relaxed);
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    if (write - read == slots_.size()) return false;
    slots_[write % slots_.size()] = std::move(item);
    write_.store(write + 1, std::memory_order_release);
    return true;
  }

  // Consumer: the oldest item, or none when the ring is empty. The slot is
  // left holding a moved-from value, so taking frees nothing.
  std::optional<T> pop() {
    const std::uint64_t read = read_.load(std::memory_order_relaxed);
    const std::uint64_t write = write_.load(std::memory_order_acquire);
    if (write == read) return std::nullopt;
    std::optional<T> item(std::move(slots_[read % slots_.size()]));
    read_.store(read + 1, std::memory_order_release);
    return item;
  }

  // Items waiting, as either side last saw them.
  std::uint64_t size() const {
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  }

 private:
  std::vector<T> slots_;
  alignas(64) std::atomic<std::uint64_t> write_{0};
  alignas(64) std::atomic<std::uint64_t> read_{0};
};

// Takes every waiting item and drops it (on the game thread, this is where
// the audio side's leftovers are freed); answers how many there were.
template <typename T>
std::uint64_t drain(Shared<T>& ring) {
  std::uint64_t count = 0;
  while (ring.pop()) ++count;
  return count;
}

// The capacities of the two rings of an audio output.
inline constexpr std::uint64_t STEPS_CAPACITY = 1024;
inline constexpr std::uint64_t TRASH_CAPACITY = 4096;

}  // namespace engine_sound::ring
