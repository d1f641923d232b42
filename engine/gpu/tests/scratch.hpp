#pragma once
// Scratch folders and whole files for the GPU tests that write files.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/src/whole_file.hpp"

namespace gpu::testing {

// A fresh empty folder for one test; the test removes it when done.
inline std::filesystem::path fresh_folder(const std::string& name) {
  auto folder = std::filesystem::temp_directory_path() / ("qm-gpu-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

inline std::string slurp(const std::filesystem::path& path) { return ::testing::whole_file::read(path); }

}  // namespace gpu::testing
