#pragma once
// Counts every allocation of the program that includes it, so that a test or
// a benchmark can see that warm work allocates nothing. It replaces the
// global operator new, so one source file of a program includes it, no more.

#include <atomic>
#include <cstdlib>
#include <new>

namespace engine::counted {
inline std::atomic<long> allocations{0};
}

// The replacements pair malloc with free; the compiler cannot see that pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  engine::counted::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
