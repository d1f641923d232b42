#include "engine/core/src/threads.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace engine::threads {

void name_this(const std::string& name) {
  std::string shortened = name.substr(0, 15);
  pthread_setname_np(pthread_self(), shortened.c_str());
}

std::string name_of_this() {
  char buffer[32] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  return buffer;
}

void behind_this() {
  // A thread's own niceness: the level the system gives background work. A
  // thread already further behind (the whole program started nicer) stays.
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0 && now >= BEHIND) return;
  (void)::setpriority(PRIO_PROCESS, self, BEHIND);
}

}  // namespace engine::threads
