#pragma once
// The software card's raster threads. With them on, the software Vulkan
// driver Debian 12 ships frees a fence while one of its raster threads still
// holds the fence's lock: the thread's unlock then writes into freed memory,
// and a process that submits and waits often ends, now and then, in "free():
// corrupted unsorted chunks". An instance made without a window (the headless
// run, the bakes, the tests) therefore has the driver draw on its own queue
// thread (LP_NUM_THREADS=0), whatever the environment asked. An instance for
// a window keeps what the environment gave when the process started
// (nothing: the driver's own count): there the raster threads draw several
// times faster, and play in the window is left as it was.

#include <optional>
#include <string>

namespace gpu_backend::raster_threads {

// The environment variable the driver reads when an instance lists its adapters.
inline constexpr const char* NAME = "LP_NUM_THREADS";

// The value the variable is given before an instance is made: "0" without a
// window; with one, `given` (the process's value at its start), or "" (the
// driver's own count) when it had none.
std::string for_instance(bool window, const std::optional<std::string>& given);

// The variable's value when the process started; none when it was unset.
// Read before main, while no other thread runs; the variable is then made
// (empty when unset), so that later it is only ever replaced, never added,
// and a thread reading the environment meanwhile never meets a moved table.
const std::optional<std::string>& given();

// Sets the variable for the instance about to be made.
void set_for(bool window);

}  // namespace gpu_backend::raster_threads
