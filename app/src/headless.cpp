// The headless run is not built yet: it says so.
#include "app/src/headless.hpp"

namespace quellmoor_vantorel::headless {

engine::Status run(const Options&) { return engine::fail("the headless run is not built yet"); }

}  // namespace quellmoor_vantorel::headless
