#pragma once
// What a headless run leaves in its output folder besides the sound: the
// numbered frame pictures and the counters text.

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"
#include "engine/platform/src/counters.hpp"

namespace quellmoor_vantorel::headless {

using Spread = platform::counters::Spread;

// "frame-{:06}.png" of a game-frame count.
std::string frame_name(std::uint64_t game_frame);

// The pictures of the game frames `--at` lists: each listed frame a refresh
// was drawn at waits for its picture, kept then or, when records were still
// coming in as it was drawn, at a later refresh of a later game frame.
struct Pictured {
  std::map<std::uint64_t, std::uint64_t> kept;  // listed game frame, the one its picture shows
  std::vector<std::uint64_t> waiting;

  // A refresh was drawn at listed game frame `listed`.
  void drawn_at(std::uint64_t listed) { waiting.push_back(listed); }
  // A picture of game frame `game_frame` was kept: the waiting frames have it.
  void kept_at(std::uint64_t game_frame);
  // What is said of each listed frame (in order, once) that has no picture
  // of its own, the run having played `ran` game frames.
  std::vector<std::string> said(std::span<const std::uint64_t> listed, std::uint64_t ran) const;
};

// Writes width × height RGBA pixels (8 bits a channel, rows top to bottom,
// no padding) as a PNG; failures read "{path}: {error}".
engine::Status write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> rgba);

// One half float (all channels alike) as the byte kept in a PNG: clamped to
// 0 … 1 and encoded to sRGB.
std::uint8_t half_to_byte(std::uint16_t half);
// Every half of little-endian RGBA half-float pixels as bytes.
std::vector<std::uint8_t> halves_to_bytes(std::span<const std::uint8_t> halves);

// The GPU times of one group of passes, in milliseconds.
struct PassTimes {
  // scene, blend, grade, final, shown, total, frame
  double sum[7] = {};
  double most[7] = {};
  std::uint64_t count = 0;
};

// The off-screen drawing's counters.
struct DrawTallies {
  Spread cpu_draw;
  Spread cpu_draw_3d;
  Spread cpu_ask;
  std::uint64_t ask_draws_sum = 0;
  std::uint64_t ask_draws_most = 0;
  PassTimes gpu;
  PassTimes gpu_3d;
  std::uint64_t pictures_drawn = 0;
  std::uint64_t pngs = 0;
  std::uint64_t pictures_again = 0;
  std::uint64_t measured_refreshes = 0;
  std::uint64_t measured_again = 0;
  std::uint64_t measured_shown_from_held = 0;
  std::uint64_t measured_drawn = 0;
  std::uint64_t drawn_into_held = 0;
  double gpu_shown_again_sum = 0;
  std::uint64_t gpu_shown_again_count = 0;
  std::optional<std::uint64_t> pictures_again_differ;  // only with the check
  std::uint64_t most_draws_a_picture = 0;
  std::uint64_t things_left_out = 0;
  std::uint64_t wholly_fogged_left_out = 0;
  // The play driver's steps that waited for loads, as the drawing took them.
  std::uint64_t drawing_waits = 0;
  std::chrono::nanoseconds longest_drawing_wait{0};
};

// The play driver's counters.
struct StepTallies {
  Spread cpu_step;
  Spread cpu_settle;
  Spread cpu_drawing_wait;
  Spread cpu_answer;
  std::uint64_t drawing_waits = 0;
  std::chrono::nanoseconds longest_drawing_wait{0};
};

// The rest of the run's summary.
struct RunEnd {
  std::string card;
  bool timed_passes = false;
  std::string_view ended_by;  // "frames" or "deadline"
  double sound_seconds = 0;
  float sound_loudest = 0;
  double wall_seconds = 0;
  double sound_render_seconds = 0;
  platform::counters::Instant last_refresh{0};  // the last refresh's simulated instant
};

// The counters text of a run: the runner's, the play driver's and the
// off-screen drawing's counters, then the run's end.
std::string counters_text(const platform::counters::Counters& runner, const StepTallies& steps,
                          const DrawTallies& drawing, const RunEnd& end);

}  // namespace quellmoor_vantorel::headless
