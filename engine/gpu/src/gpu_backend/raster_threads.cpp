#include "engine/gpu/src/gpu_backend/raster_threads.hpp"

#include <cstdlib>

namespace gpu_backend::raster_threads {

std::string for_instance(bool window, const std::optional<std::string>& given) {
  if (!window) return "0";
  return given.value_or("");
}

const std::optional<std::string>& given() {
  static const std::optional<std::string> at_start = []() -> std::optional<std::string> {
    if (const char* value = std::getenv(NAME)) return std::string(value);
    // An empty value is the driver's own count, as if unset.
    ::setenv(NAME, "", 0);
    return std::nullopt;
  }();
  return at_start;
}

void set_for(bool window) { ::setenv(NAME, for_instance(window, given()).c_str(), 1); }

namespace {

// Read as the library loads, before main.
[[maybe_unused]] const bool READ_AT_START = (given(), true);

}  // namespace

}  // namespace gpu_backend::raster_threads
