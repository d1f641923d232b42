// Bringing saves in is not built yet: it says so and brings nothing.
#include "app/src/saves_import.hpp"

namespace quellmoor_vantorel::saves_import {

engine::Result<Report> import(const std::vector<std::string>&, const std::filesystem::path&,
                              const std::filesystem::path&) {
  return engine::fail("bringing saves in is not built yet");
}

std::vector<std::string> report_lines(const Report&, const std::filesystem::path&) { return {}; }

}  // namespace quellmoor_vantorel::saves_import
