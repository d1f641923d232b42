#pragma once
// Test support: the process limited to its first processors while a value
// lives, as the whole-disc benchmark and the road test limit themselves. It
// binds the calling thread, so the threads started from it afterwards keep
// to the same processors. Header-only.

#include <sched.h>

namespace testing::processors {

class Limit {
 public:
  // The first `count` processors the process may run on (0: all of them).
  explicit Limit(long count) {
    sched_getaffinity(0, sizeof(old_), &old_);
    if (count <= 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    long taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < count; ++c) {
      if (CPU_ISSET(c, &old_)) {
        CPU_SET(c, &set);
        ++taken;
      }
    }
    sched_setaffinity(0, sizeof(set), &set);
  }
  ~Limit() { sched_setaffinity(0, sizeof(old_), &old_); }
  Limit(const Limit&) = delete;
  Limit& operator=(const Limit&) = delete;

 private:
  cpu_set_t old_{};
};

}  // namespace testing::processors
