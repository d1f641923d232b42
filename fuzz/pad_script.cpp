// Feeds arbitrary text to the headless run's pad-script reader: it must
// refuse cleanly or accept, and an accepted script written back with its
// buttons in hexadecimal must read as the same lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "app/src/headless/recorded.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quellmoor_vantorel::headless::Recorded;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto lines = Recorded::parse("fuzz", text);
  if (!lines) return 0;
  std::string back;
  for (const auto& line : *lines) back += fmt::format("{} 0x{:x}\n", line.frame, line.buttons);
  auto again = Recorded::parse("fuzz", back);
  if (!again || *again != *lines) std::abort();
  return 0;
}
