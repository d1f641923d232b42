#pragma once
// The program's end at its window's close. What must be kept (the saves,
// the settings, the single-copy lock) is settled before the window's loop
// ends; a part that keeps nothing and may hold its thread for long (a
// pipeline's or a shader's compile under way on the card, the previews'
// renderer, the card's own end, a sound server's closing) is left behind
// instead of waited for. The process then ends at once, without running the
// ends of what it left: the system ends their threads with it.

#include <cstddef>
#include <memory>

namespace quellmoor_vantorel::leaving {

// Keeps `part` for the rest of the process: its end never runs.
void leave_behind(std::shared_ptr<void> part);
template <typename T>
void leave_behind(std::unique_ptr<T> part) {
  if (part) leave_behind(std::shared_ptr<void>(std::move(part)));
}

// How many parts were left behind so far.
std::size_t left_behind();

// Writes out what the standard streams still hold and ends the process with
// `status` at once: no static object's end and no exit handler runs, since
// one may wait for a thread that works for a part left behind.
[[noreturn]] void end_now(int status);

}  // namespace quellmoor_vantorel::leaving
