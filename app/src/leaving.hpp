#pragma once
// The program's end at its window's close. What must be kept (the saves,
// the settings, the single-copy lock) is settled before the window's loop
// ends; a part that keeps nothing and may hold its thread for long (a
// pipeline's or a shader's compile under way on the card, the previews'
// renderer, the card's own end, a sound server's closing) is left behind
// instead of waited for. The process then ends at once, without running the
// ends of what it left: the system ends their threads with it, and a
// holder beside it frees its memory after it.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/src/result.hpp"
#include "engine/core/src/thread_checked.hpp"

namespace quellmoor_vantorel::leaving {

// Keeps `part` for the rest of the process: its end never runs.
void leave_behind(std::shared_ptr<void> part);
template <typename T>
void leave_behind(std::unique_ptr<T> part) {
  if (part) leave_behind(std::shared_ptr<void>(std::move(part)));
}

// How many parts were left behind so far.
std::size_t left_behind();

// Whether this build starts the memory's holder. The thread checker takes
// `clone` over as if every call made a copy of the process: it hands the new
// process its function through a record on the caller's stack, which a
// process on the same memory reads only after the caller has gone on (it
// was seen to jump to its own argument and crash), and it keeps no state for
// a second process on this one's memory. Its build starts none: the
// process's end then frees its memory as it does without a holder.
inline constexpr bool HOLDS_MEMORY_BESIDE = !QM_THREAD_CHECKED;

// Starts a process of its own on this process's memory, holding none of
// its files, that frees that memory once this process's last thread is
// gone; answers its number (a failure, starting nothing, where the build
// starts no holder). The system frees a process's memory on its last
// thread out, and that can be a thread a library runs at the lowest
// priority (the sound's device watch): on a crowded machine it waits long
// for a processor, and the freeing, done at that priority, took tens of
// seconds after the window's close. Held beside, the memory is freed after
// the process's end at the priority of the thread that started the holder.
// Started before any file is open, so that no copy of one outlives the
// process; without it the process's end frees its memory as usual.
engine::Result<pid_t> hold_memory_beside();

// Writes out what the standard streams still hold and ends the process with
// `status` at once: no static object's end and no exit handler runs, since
// one may wait for a thread that works for a part left behind.
[[noreturn]] void end_now(int status);

// What a start ended early from another thread (a signal, the opening's
// bound) takes back, as a start that fails takes it back itself: the lock
// file and the folders it made. Set by the start-up roads each time what
// they made grows; cleared (empty) once the window or the panel is open, so
// that the start has done its part, and when the roads end.
void take_back_if_cut(std::function<void()> take_back);

// Whether a start's take-back is set now.
bool start_under_way();

// Ends the process from any thread: writes "[app] {line}", runs the start's
// take-back when one is set, and ends with `status` at once. The first call
// wins; a later one, and a change to the take-back meanwhile, waits for the
// end.
[[noreturn]] void cut_short(int status, std::string_view line);

}  // namespace quellmoor_vantorel::leaving
