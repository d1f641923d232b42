#pragma once
// The pad script of a headless run: which buttons are held from which game
// frame on. The script is the user's file: it is read whole under a bound,
// and a line that does not parse fails the run naming file, line and text.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::headless {

// One script line: from `frame` on, `buttons` are held.
struct PadLine {
  std::uint64_t frame = 0;
  engine::controller::Buttons buttons = 0;
  bool operator==(const PadLine&) const = default;
};

// The largest pad script read; far beyond any hand-written or recorded one.
inline constexpr std::uint64_t SCRIPT_BOUND = std::uint64_t{64} << 20;

struct Recorded {
  std::vector<PadLine> lines;  // by frame, lines of one frame in file order
  // The play driver's game-frame count, shared with it.
  std::shared_ptr<const std::uint64_t> steps;

  // Parses a script's text; `name` is the path its failures name.
  static engine::Result<std::vector<PadLine>> parse(std::string_view name, std::string_view text);
  // Reads and parses the script at `path`.
  static engine::Result<std::vector<PadLine>> read(const std::filesystem::path& path);

  // The buttons held at game frame `frame`: those of the last line at or
  // before it (none before the first line).
  engine::controller::Buttons at(std::uint64_t frame) const;
  // The same at the shared game-frame count.
  engine::controller::Buttons now() const { return at(steps ? *steps : 0); }
};

// `text` as a quoted string with escapes, as the script's failures show a line.
std::string quoted(std::string_view text);

}  // namespace quellmoor_vantorel::headless
