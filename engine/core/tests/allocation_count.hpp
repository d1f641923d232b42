#pragma once
// The program's count of its allocations: the replacement allocation
// functions (counted_allocations.hpp, which one source file of a program
// includes) count into it, and any file of the program reads it.

#include <atomic>

namespace engine::counted {
inline std::atomic<long> allocations{0};
}  // namespace engine::counted
