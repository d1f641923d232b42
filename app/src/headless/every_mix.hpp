#pragma once
// The every-mix walk a headless run may be asked for: every settings mix
// the application would prepare for, and the sets of GPU programs they
// need. Not built yet: the walk is never wanted, so the run draws as asked.

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/src/headless.hpp"
#include "app/src/window/mixes.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/gpu/src/renderer.hpp"

namespace quellmoor_vantorel::headless {

struct EveryMix {
  // The walk the run asks for, or none.
  static std::optional<EveryMix> wanted(const Options& options, const engine::hdr::Looks& profiles,
                                        std::chrono::steady_clock::time_point deadline);
  // Runs the walk once, from the mix in force, on the drawing's first refresh.
  static void ask(EveryMix walk, gpu::renderer::Renderer& renderer, const window::Mix& in_force,
                  std::uint32_t picture_height, std::uint32_t width, std::uint32_t height,
                  const engine::looks::Looks& looks);
};

}  // namespace quellmoor_vantorel::headless
