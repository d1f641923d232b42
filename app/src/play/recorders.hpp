#pragma once
// The two optional recorders of a recorded run: the sound log (one line per
// sound effect the game started) and the named-value line (JSON lines of the
// game's named values: a moment line whenever a watched value changes, and
// one line per step).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::play::recorders {

// A buffered text file written from the step's thread.
class File {
 public:
  // Creates or truncates the file (permissions 0666 before the mask).
  static engine::Result<File> create(const std::filesystem::path& path, std::size_t buffer = 8192);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // flushes without a report

  engine::Status write(std::string_view text);
  // Flushes and closes; the first write or close error is answered.
  engine::Status close();

 private:
  File() = default;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
};

// One sound effect the game started.
struct SoundLogEntry {
  std::int32_t sound = 0;
  std::int32_t voice = -1;  // −1: no voice taken
  std::int16_t loud_left = 0;
  std::int16_t loud_right = 0;
  std::int16_t game_volume = 0;
  std::uint16_t pitch = 0;
  bool own = false;
};

// "{step} {game state}/{play state} {sound} voice=… loud=…/… game_volume=… pitch=XXXX[ own]\n".
std::string sound_log_line(std::uint64_t step, std::string_view game_state, std::string_view play_state,
                           const SoundLogEntry& entry);

// The story-flag lists the named line keeps in the World.
struct FlagLists {
  const std::vector<std::uint8_t>& story;  // the save's, bit 0 raised
  std::vector<std::uint8_t>& raised;       // ever raised
  std::vector<std::uint8_t>& recorded;     // last recorded states
  bool& load_screen_seen;
};

// The named values after a step, and the emptying of the sound requests
// listed since the last moment.
struct Source {
  std::function<engine::named::Values()> values;
  std::function<void()> clear_requests;
};

// This step's lines (each ending in "\n"): moments of the start value, of
// watched values and of story flags, ordered with the six busy names last,
// then the step line. `time` is the moment time of every line.
std::string named_lines(engine::named::Moments& moments, double time, bool in_load_screen, FlagLists flags,
                        const Source& source);

// The named-value line: its state and its file.
struct NamedLine {
  engine::named::Moments moments;
  File file;
};

}  // namespace quellmoor_vantorel::play::recorders
