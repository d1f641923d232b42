// Feeds arbitrary bytes to the readers of the store's records: "programs.txt"
// as text, and a program pack read for its value as a file. Both must fail
// cleanly, never crash and never reserve without bound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/src/window/prepared.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace window = quellmoor_vantorel::window;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)window::parse_programs(text);
  (void)window::of_build(text, "1-2 debian 12");

  int fd = ::memfd_create("programs.pack", 0);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  (void)window::pack_value("/proc/self/fd/" + std::to_string(fd));
  ::close(fd);
  return 0;
}
