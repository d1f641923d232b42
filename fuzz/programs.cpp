// Feeds arbitrary bytes to the programs file's readers as a file: opening,
// looking every key up, reading facts texts and the whole check must fail
// cleanly, never crash and never reserve without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/gpu/src/gpu_backend/programs.hpp"
#include "engine/gpu/src/programs.hpp"
#include "fuzz/memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace programs = gpu_backend::programs;
  (void)programs::Facts::read(std::string_view(reinterpret_cast<const char*>(data), size));

  const MemoryFile memory("programs", data, size);
  if (memory.path.empty()) return 0;
  const std::string& path = memory.path;
  if (auto file = programs::File::open(path)) {
    std::size_t looked = 0;
    for (const programs::Entry& entry : file->entries()) {
      if (++looked > 64) break;
      if (auto program = file->take(entry.key)) (void)programs::invalid(program->words);
    }
    (void)file->take(0);
  }
  (void)gpu::programs::check(path);
  return 0;
}
