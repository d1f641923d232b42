#pragma once
// Test support: a file's whole bytes as a string, empty when it cannot be
// read. Header-only, so that the engine's own tests may use it too.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing::whole_file {

inline std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing::whole_file
