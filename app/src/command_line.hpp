#pragma once
// The command line: the one record of options that every start-up road reads.
// No other part of the program looks at the process's arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel {

// The performance readout's mode.
enum class Readout : std::uint8_t { Off = 0, Simple = 1, Full = 2 };

// The parsed arguments, one field per option; absent options are empty,
// false or none. Paths are taken unchanged and not tested here.
struct CommandLine {
  std::optional<std::uint64_t> frames;
  std::optional<std::uint64_t> every;
  std::optional<std::uint64_t> from;
  std::optional<std::uint64_t> measure_from;
  std::vector<std::uint64_t> at;

  std::optional<std::string> disc;
  std::optional<std::string> records;
  std::optional<std::string> app_dir;
  std::optional<std::string> out;
  std::optional<std::string> pads;
  std::optional<std::string> named;
  std::optional<std::string> feel_log;
  std::optional<std::string> sound_log;
  std::optional<std::string> watch;
  std::optional<std::string> watch_pictures;
  std::optional<std::string> pack_programs;
  std::optional<std::string> check_programs;

  std::optional<std::vector<std::string>> import_saves;

  std::optional<std::uint32_t> screen_hz;
  std::optional<std::uint32_t> load_save;
  // Whole seconds.
  std::optional<std::uint64_t> deadline;
  // Width, height.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  // The screen's room above white now, and at the most.
  std::optional<std::pair<float, float>> hdr;

  bool headless = false;
  bool list_saves = false;
  bool x_note = false;
  bool readout_left = false;
  bool check_again = false;
  bool bake_grounding = false;

  std::optional<Readout> readout;

  bool operator==(const CommandLine&) const = default;

  // Parses the arguments that follow the program's own path. The first bad
  // argument ends the parse with its message; later ones are not looked at.
  // A word (not beginning with "--") right after a switch is refused as the
  // switch's value, which it takes none of.
  static engine::Result<CommandLine> parse(const std::vector<std::string>& arguments);
};

// Reads an unsigned 64-bit whole number: an optional "+", then one or more
// ASCII digits and nothing else, without overflow.
std::optional<std::uint64_t> whole_number(std::string_view text);

}  // namespace quellmoor_vantorel
