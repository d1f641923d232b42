#pragma once
// The console-format fixtures beside the project and the independent decoder
// the tests compare with: the fixtures' folder, and FFmpeg run on a file into
// raw bytes. The fixtures are part of what the project is checked against: a
// test fails without them, naming the folder (it skips only without FFmpeg).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/src/files.hpp"

namespace convert::oracle {

inline std::filesystem::path fixtures() {
  const char* root = std::getenv("QM_FIXTURES");
  return std::filesystem::path(root ? root : "../shared/fixtures") / "psx";
}

// Whether the fixtures' folder of one kind ("xa", "str", "vag", "tim") is
// there; the failure says where it was looked for and how to place it.
inline ::testing::AssertionResult fixtures_in(const char* kind) {
  const std::filesystem::path folder = fixtures() / kind;
  if (std::filesystem::is_directory(folder)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no fixtures at " << folder.string()
                                       << ": place the shared fixtures folder beside the project (../shared/fixtures, "
                                          "holding psx/"
                                       << kind << "), or name its path in QM_FIXTURES";
}

inline bool have_ffmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// FFmpeg's output for `input` with the given input and output options, or
// none when it fails. Paths are the tests' own, quoted.
inline std::optional<std::vector<std::uint8_t>> ffmpeg(const std::string& input_options,
                                                       const std::filesystem::path& input,
                                                       const std::string& output_options) {
  static int count = 0;
  const auto out = std::filesystem::temp_directory_path() / fmt::format("qm-oracle-{}-{}.raw", ::getpid(), count++);
  const std::string command = fmt::format("ffmpeg -nostdin -loglevel fatal -y {} -i '{}' {} '{}'", input_options,
                                          input.string(), output_options, out.string());
  const int rc = std::system(command.c_str());
  std::optional<std::vector<std::uint8_t>> bytes;
  if (rc == 0) {
    if (auto read = engine::files::read_whole(out, std::uint64_t{1} << 30)) bytes = std::move(*read);
  }
  std::error_code ec;
  std::filesystem::remove(out, ec);
  return bytes;
}

inline std::vector<std::int16_t> values_of(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> values(bytes.size() / 2);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return values;
}

}  // namespace convert::oracle
