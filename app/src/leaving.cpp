#include "app/src/leaving.hpp"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace quellmoor_vantorel::leaving {
namespace {

std::mutex mutex;
// Never destroyed: what it holds must outlive every end the process runs.
auto& parts = *new std::vector<std::shared_ptr<void>>;

}  // namespace

void leave_behind(std::shared_ptr<void> part) {
  if (!part) return;
  std::lock_guard lock(mutex);
  parts.push_back(std::move(part));
}

std::size_t left_behind() {
  std::lock_guard lock(mutex);
  return parts.size();
}

void end_now(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

}  // namespace quellmoor_vantorel::leaving
