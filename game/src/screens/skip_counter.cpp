/*
 * Keeps one relaxed atomic counter: callers on different threads lose no increments, but it orders
 * no other memory.
 */
#include "game/src/screens/skip_counter.hpp"

#include <atomic>

namespace game::screens::skip_counter {

namespace {
std::atomic<std::uint64_t> count{0};
}  // namespace

void raise() { count.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t value() { return count.load(std::memory_order_relaxed); }

}  // namespace game::screens::skip_counter
