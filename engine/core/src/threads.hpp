#pragma once
// Threads are named where the program starts them.

#include <string>
#include <thread>
#include <utility>

namespace engine::threads {

// Names the calling thread (the system keeps the first 15 bytes).
void name_this(const std::string& name);

// The calling thread's name as the system holds it.
std::string name_of_this();

// Starts a thread named `name` running `body`.
template <typename F>
std::thread start(std::string name, F&& body) {
  return std::thread([name = std::move(name), body = std::forward<F>(body)]() mutable {
    name_this(name);
    body();
  });
}

}  // namespace engine::threads
