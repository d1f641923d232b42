#include "engine/core/src/threads.hpp"

#include <pthread.h>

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

}  // namespace engine::threads
