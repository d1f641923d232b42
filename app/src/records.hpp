#pragma once
// Whether the data folder is ready for play (converted records current and
// grounding baked), and making it ready: in the terminal for the start-up
// roads, or with progress events for the first-open panel.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "app/src/grounding.hpp"
#include "convert/src/convert.hpp"
#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::records {

// One progress event: kind 0 the preparation of a chosen disc begins, 1 the
// conversion's progress, 2 + n the grounding bake's step n; the two counts
// as the reporter passed them.
struct Now {
  std::uint64_t kind = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const Now&) const = default;
};

// How a preparation ended.
struct Ready {};
struct Refused {
  convert::disc::Refusal refusal;
};
struct Failed {
  std::string text;
};
// Converted, but the grounding bake failed.
struct Unbaked {
  std::string text;
};
using Ended = std::variant<Ready, Refused, Failed, Unbaked>;

// The variant's name, with its value in parentheses when it has one.
std::string debug_text(const Ended& ended);

// The work that readiness drives: opening the disc, converting, baking.
// Tests put in their own release facts and steps.
struct Work {
  std::function<convert::disc::Opened(const std::filesystem::path&)> open;
  std::function<engine::Status(const convert::Disc&, const std::filesystem::path&, const convert::Report&)> convert;
  std::function<engine::Status(const std::filesystem::path&, const grounding::Told&)> bake;
  std::function<bool(const std::filesystem::path&)> is_current;
};
// The real disc reader, conversion and bake.
Work real_work();
// The conversion of `disc` into `data` by `steps` (the real conversion's
// own), the player's files in the data folder it replaces carried into the
// new one (own_files::players_in_data), or the conversion refused in words.
engine::Status convert_keeping(std::span<const convert::Step> steps, const convert::Disc& disc,
                               const std::filesystem::path& data, const convert::Report& report);

// Makes the data folder current, converting from the disc in this thread
// when it is not, and bakes what grounding is missing (a bake failure is only
// reported). Prints its progress on standard error.
engine::Status ready(const std::optional<std::filesystem::path>& disc, const std::filesystem::path& data);
engine::Status ready_with(const Work& work, const std::optional<std::filesystem::path>& disc,
                          const std::filesystem::path& data);

// True when the records are current and the rooms and still objects baked.
bool prepared(const std::filesystem::path& data);

// The same work with progress events; a failure answered by `now` stops it.
Ended prepare_with(const Work& work, const std::optional<std::filesystem::path>& disc,
                   const std::filesystem::path& data, const std::function<engine::Status(const Now&)>& now);

// Whether the process may still be running: only "no such process" says no.
bool running(std::uint32_t process);

}  // namespace quellmoor_vantorel::records
