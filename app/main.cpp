#include "app/src/leaving.hpp"
#include "app/src/main.hpp"
#include "app/src/told_to_end.hpp"
#include "engine/core/src/log.hpp"

#if QM_THREAD_CHECKED
// The program's end leaves its parts, and the threads they run, to the
// process's end (leaving.hpp): none is joined, by design, so the thread
// checker's report of threads never joined is turned off for the program
// alone. Its races are reported as in every test.
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }
#endif

int main(int argc, char** argv) {
  // First, while no file is open: the holder keeps none of them.
  namespace leaving = quellmoor_vantorel::leaving;
  if constexpr (leaving::HOLDS_MEMORY_BESIDE) {
    if (auto held = leaving::hold_memory_beside(); !held)
      engine::log::line("app", "{}: the memory is freed by the process's own end", held.error());
  }
  if (auto watched = quellmoor_vantorel::told_to_end::watch(); !watched) engine::log::line("app", "{}", watched.error());
  return quellmoor_vantorel::main(argc, argv);
}
