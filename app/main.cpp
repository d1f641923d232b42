#include "app/src/leaving.hpp"
#include "app/src/main.hpp"
#include "engine/core/src/log.hpp"

int main(int argc, char** argv) {
  // First, while no file is open: the holder keeps none of them.
  if (auto held = quellmoor_vantorel::leaving::hold_memory_beside(); !held)
    engine::log::line("app", "{}: the memory is freed by the process's own end", held.error());
  return quellmoor_vantorel::main(argc, argv);
}
