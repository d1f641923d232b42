#pragma once
// The fuzzer's bytes as a file in memory, for readers that take a path;
// closed with the value. The path is empty when no such file could be made.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct MemoryFile {
  int fd = -1;
  std::string path;

  MemoryFile(const char* name, const std::uint8_t* data, std::size_t size) : fd(::memfd_create(name, 0)) {
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < size) {
      ssize_t n = ::write(fd, data + written, size - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MemoryFile() {
    if (fd >= 0) ::close(fd);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
};
