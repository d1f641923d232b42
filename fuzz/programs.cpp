// Feeds arbitrary bytes to the programs file's readers as a file: opening,
// looking every key up, reading facts texts and the whole check must fail
// cleanly, never crash and never reserve without bound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/programs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace programs = gpu_backend::programs;
  (void)programs::Facts::read(std::string_view(reinterpret_cast<const char*>(data), size));

  int fd = ::memfd_create("programs", 0);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (auto file = programs::File::open(path)) {
    std::size_t looked = 0;
    for (const programs::Entry& entry : file->entries()) {
      if (++looked > 64) break;
      if (auto program = file->take(entry.key)) (void)programs::invalid(program->words);
    }
    (void)file->take(0);
  }
  (void)gpu::programs::check(path);
  ::close(fd);
  return 0;
}
