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

// Puts the calling thread behind the program's own foreground work (the
// game, its drawing and the card's work for the picture): work made behind
// play runs at the system's background priority, so that it never slows the
// picture it works for. Threads it starts inherit it.
void behind_this();
// That priority: the thread's niceness.
inline constexpr int BEHIND = 10;

// Starts a thread named `name` running `body`.
template <typename F>
std::thread start(std::string name, F&& body) {
  return std::thread([name = std::move(name), body = std::forward<F>(body)]() mutable {
    name_this(name);
    body();
  });
}

}  // namespace engine::threads
