#pragma once
// Golden files of the game's tests: lines compared with a file under
// game/tests/golden; QM_UPDATE_GOLDEN=1 writes the file instead.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace game::testing {

inline void golden(const std::string& file, const std::vector<std::string>& lines) {
  const char* root = std::getenv("QM_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::string path = std::string(root) + "/game/tests/golden/" + file;
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  if (const char* up = std::getenv("QM_UPDATE_GOLDEN"); up && std::string(up) == "1") {
    std::ofstream(path) << text;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  std::vector<std::string> want;
  for (std::string l; std::getline(in, l);) want.push_back(l);
  ASSERT_EQ(want.size(), lines.size()) << path;
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], want[i]) << path << " line " << i + 1;
}

}  // namespace game::testing
