#pragma once
// The windowless recorded run: what start-up hands it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::headless {

// The fastest screen the run imitates: none made refreshes more often.
inline constexpr std::uint32_t SCREEN_HZ_MOST = 1000;

// The headless record, in the order start-up fills it.
struct Options {
  std::filesystem::path data;
  std::filesystem::path out;
  std::vector<std::uint64_t> at;
  std::optional<std::filesystem::path> pads;
  // Without it the run keeps its settings in the output folder.
  std::optional<std::filesystem::path> app_dir;
  std::optional<std::filesystem::path> named;
  std::optional<std::filesystem::path> feel_log;
  std::optional<std::filesystem::path> sound_log;
  std::optional<std::filesystem::path> watch;
  std::optional<std::filesystem::path> watch_pictures;
  std::optional<std::uint32_t> load_save;
  // Present with `load_save`.
  std::optional<std::filesystem::path> saves;
  std::uint64_t deadline_secs = 600;
  std::uint64_t frames = 0;
  std::uint64_t every = 60;
  std::uint64_t from = 0;
  std::uint64_t measure_from = 0;
  std::uint32_t width = 960;
  std::uint32_t height = 720;
  std::optional<std::pair<float, float>> hdr;
  std::uint32_t screen_hz = 60;  // 1 to SCREEN_HZ_MOST
  bool x_note = false;
  bool readout_left = false;
  bool check_again = false;
  // 0 off, 1 simple, 2 full.
  std::optional<std::uint8_t> readout;

  bool operator==(const Options&) const = default;
};

// Told after each refresh: the game frames counted so far and the wall time
// the refresh took (a benchmark's reading).
using Refreshed = std::function<void(std::uint64_t steps, std::chrono::nanoseconds took)>;

// Runs the windowless recorded run.
engine::Status run(const Options& options);
engine::Status run(const Options& options, const Refreshed& refreshed);

// Why a picture of `width` × `height` cannot be drawn on a card whose
// pictures are at most `most_side` pixels a side (its own limit); none when
// it can.
std::optional<std::string> size_refusal(std::uint32_t width, std::uint32_t height, std::uint32_t most_side,
                                        std::string_view card);

}  // namespace quellmoor_vantorel::headless
