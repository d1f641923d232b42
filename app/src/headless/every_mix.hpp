#pragma once
// The every-mix walk a headless run may be asked for through EVERY_MIX:
// every settings mix the application would prepare for, from the mix in
// force through the mixes one switch away, and the distinct sets of GPU
// programs they need. "count" only counts them, "check" compares the walk
// with the Graphics page's own search, "make" makes every set, "list" asks
// for every set (the program store, in its listing mode, writes each text)
// and ends the process.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "app/src/headless.hpp"
#include "app/src/window/mixes.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/gpu/src/renderer.hpp"

namespace quellmoor_vantorel::headless {

struct EveryMix {
  enum class Mode : std::uint8_t { make, count, check, list };

  engine::hdr::Looks profiles;  // dark and lit
  std::chrono::steady_clock::time_point deadline;
  std::optional<std::pair<float, float>> room;  // the screen's room above white: now, at the most
  Mode mode = Mode::count;
  // Writes out what the run's writers still buffer; "list" calls it before
  // it ends the process, else their buffers would be lost.
  std::function<void()> before_ending{};

  // The walk EVERY_MIX asks for; none when unset, not text, or not a mode
  // (said once).
  static std::optional<EveryMix> wanted(const Options& options, const engine::hdr::Looks& profiles,
                                        std::chrono::steady_clock::time_point deadline);
  // Runs the walk once from the mix in force, `picture_height` being the
  // height of the target's 4:3 picture area, then the mode's work ("list"
  // does not return).
  static void ask(EveryMix walk, gpu::renderer::Renderer& renderer, const window::Mix& in_force,
                  std::uint32_t picture_height, std::uint32_t width, std::uint32_t height,
                  const engine::looks::Looks& looks);
};

}  // namespace quellmoor_vantorel::headless
