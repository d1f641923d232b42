// A fuzz target without the fuzzing engine: its entry point is fed each file
// named, or each file of each folder named (in name order), once. A reader's
// failure shows as the crash, trap or sanitizer report the target makes; a
// path that holds no input fails, so that a lost seed corpus is seen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool feed(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "[fuzz] %s: not readable\n", file.c_str());
    return false;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A copy of its own, so that a read past the input's end is a read past an allocation.
  std::vector<std::uint8_t> input(bytes);
  LLVMFuzzerTestOneInput(input.data(), input.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "[fuzz] replays inputs: %s FILE-OR-FOLDER...\n", argv[0]);
    return 2;
  }
  std::size_t fed = 0;
  for (int a = 1; a < argc; ++a) {
    const fs::path path = argv[a];
    std::error_code error;
    std::vector<fs::path> files;
    if (fs::is_directory(path, error)) {
      for (const auto& entry : fs::directory_iterator(path, error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
    } else if (fs::is_regular_file(path, error)) {
      files.push_back(path);
    }
    if (files.empty()) {
      std::fprintf(stderr, "[fuzz] %s: no input there\n", path.c_str());
      return 1;
    }
    for (const fs::path& file : files) {
      if (!feed(file)) return 1;
      ++fed;
    }
  }
  std::fprintf(stderr, "[fuzz] %zu inputs replayed\n", fed);
  return 0;
}
