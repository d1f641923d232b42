// Feeds arbitrary bytes to the readers of the store's records: "programs.txt"
// as text, and a program pack read for its value as a file. Both must fail
// cleanly, never crash and never reserve without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/src/window/prepared.hpp"
#include "fuzz/memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace window = quellmoor_vantorel::window;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)window::parse_programs(text);
  (void)window::of_build(text, "1-2 debian 12");

  const MemoryFile memory("programs.pack", data, size);
  if (!memory.path.empty()) (void)window::pack_value(memory.path);
  return 0;
}
