#pragma once
// The general looks sets: one set of looks pipelines per (looks byte, hdr),
// every path and lighting way decided by the frame's numbers, each made on a
// "looks pipelines" thread of its own and kept like a fitted cache.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "engine/core/src/channel.hpp"
#include "engine/gpu/src/renderer/fitted.hpp"
#include "engine/gpu/src/renderer/pipelines.hpp"

namespace gpu::renderer {

// (looks byte, hdr).
using GeneralKey = std::pair<std::uint8_t, bool>;

struct GeneralLooks {
  // The renderer's end (see `Ending`): it stops the sets on their way.
  Ending ending{};
  struct Pending {
    engine::channel::Awaited<LooksPipelines> answer;
    std::chrono::steady_clock::time_point start;
  };
  std::map<GeneralKey, LooksPipelines> made{};
  std::map<GeneralKey, Pending> pending{};
  std::map<GeneralKey, std::uint32_t> weights{};  // pipelines in the set, at least 1

  enum class Taken : std::uint8_t { not_yet, made, forgotten };
  // Takes a pending key's answer (waiting for it when asked to): a set made
  // joins the made sets with its "[looks] ..." line; a builder that ended
  // without one is forgotten, so the key is made again when asked again.
  Taken take(const GeneralKey& key, bool wait);
  // Takes every answer there; how many were taken or forgotten.
  std::size_t poll_all();
  // Waits for every set on its way; how many were waited for.
  std::size_t wait_all();
  // Lets go of every made set not in `keep` and forgets the weight of every
  // set neither kept nor on its way; the number of sets let go.
  std::size_t drop_unmarked(const std::set<GeneralKey>& keep);
  // Every key made or on its way.
  std::set<GeneralKey> asked() const;
};

}  // namespace gpu::renderer
