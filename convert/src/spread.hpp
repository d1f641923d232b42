#pragma once
// Independent files of one conversion step spread over worker threads. Each
// job answers a status; the step's answer is the first failure in job order,
// as if the jobs had run one after another, and jobs after a failure that is
// already known are not started.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/core/src/processors.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/threads.hpp"

namespace convert::spread {

// The number of workers a step uses by default: the processors it may run on.
inline unsigned machine() { return engine::processors::usable(); }

// Runs `job(i)` for i in 0..count-1 on up to `threads` named threads ("convert
// N"); one thread runs them in order on the caller's. Answers the index of
// the first failing job (count when none failed) and fills `statuses`.
inline std::size_t each(std::size_t count, unsigned threads, const std::function<engine::Status(std::size_t)>& job,
                        std::vector<engine::Status>& statuses) {
  statuses.assign(count, engine::Status{});
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      statuses[i] = job(i);
      if (!statuses[i]) return i;
    }
    return count;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> failed{count};
  auto work = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count || i > failed.load()) return;
      statuses[i] = job(i);
      if (!statuses[i]) {
        std::size_t seen = failed.load();
        while (i < seen && !failed.compare_exchange_weak(seen, i)) {
        }
      }
    }
  };
  std::vector<std::thread> workers;
  const unsigned n = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  for (unsigned k = 0; k < n; ++k) workers.push_back(engine::threads::start(fmt::format("convert {}", k), work));
  for (auto& w : workers) w.join();
  return failed.load();
}

}  // namespace convert::spread
