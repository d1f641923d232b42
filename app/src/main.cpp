// Start-up is not built yet: the entry only says so.
#include "app/src/main.hpp"

#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel {

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  engine::log::line("app", "start-up is not built yet");
  return 1;
}

}  // namespace quellmoor_vantorel
