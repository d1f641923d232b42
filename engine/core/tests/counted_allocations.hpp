#pragma once
// Counts every allocation of the program that includes it, so that a test or
// a benchmark can see that warm work allocates nothing. It replaces the
// global allocation functions, so one source file of a program includes it,
// no more. Every form is replaced (plain, array, no-throw, aligned, and each
// matching delete), all over malloc and free, so that an allocation and its
// free always meet in the same pair whichever form the library or a
// sanitizer's runtime calls.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "engine/core/tests/allocation_count.hpp"

namespace engine::counted {
// This thread's own: what other threads (a loader's, say) allocate meanwhile
// is not counted against the work of this one.
inline thread_local long this_thread = 0;

// The allocations `work` makes on this thread.
template <typename F>
long during(F&& work) {
  const long before = this_thread;
  work();
  return this_thread - before;
}

namespace detail {
inline void* allocate(std::size_t size, std::size_t alignment) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  ++this_thread;
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
inline void* or_throw(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}
inline constexpr std::size_t PLAIN = alignof(std::max_align_t);
}  // namespace detail
}  // namespace engine::counted

// The replacements pair malloc with free; the compiler cannot see that pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  using namespace engine::counted::detail;
  return or_throw(allocate(size, PLAIN));
}
void* operator new[](std::size_t size) {
  using namespace engine::counted::detail;
  return or_throw(allocate(size, PLAIN));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return engine::counted::detail::allocate(size, engine::counted::detail::PLAIN);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return engine::counted::detail::allocate(size, engine::counted::detail::PLAIN);
}
void* operator new(std::size_t size, std::align_val_t a) {
  using namespace engine::counted::detail;
  return or_throw(allocate(size, static_cast<std::size_t>(a)));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  using namespace engine::counted::detail;
  return or_throw(allocate(size, static_cast<std::size_t>(a)));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return engine::counted::detail::allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return engine::counted::detail::allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
