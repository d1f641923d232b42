#pragma once
// Pipeline variants made ahead of need, from the drawing's side: at every
// refresh the mix of settings in force is compared with the last one; the
// first time and whenever it changed, the mixes one switch away are either
// all asked at once (a build's first start) or planned behind the title and
// the Options; behind those screens the walk widens to every mix the menus
// reach; the making's progress goes to the game and the programs made to
// this build's record.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/src/play.hpp"
#include "app/src/window/mixes.hpp"
#include "app/src/window/prepared.hpp"

namespace quellmoor_vantorel::window {

// The renderer's making as the drawing drives it.
struct Maker {
  virtual ~Maker() = default;
  // Whether the renderer keeps an up-front record (its making is measured).
  virtual bool has_up_front() const = 0;
  // The sets of the settings in force were already waited for.
  virtual bool waited() = 0;
  // Polls the making; true while sets are still being made.
  virtual bool making() = 0;
  // Waits for every set asked and marks them waited for.
  virtual void wait() = 0;
  // Asks every new set of the mixes at once (the first is the settings in
  // force); unless `keep`, the sets the record lists for this build are not new.
  virtual void every_setting(const std::vector<MixSettings>& mixes, std::pair<std::uint32_t, std::uint32_t> size,
                             bool keep, const Prepared& record) = 0;
  // Queues the sets of the mixes that are neither made, asked nor recorded
  // behind the title and the Options; `fresh` empties the queue first.
  virtual void behind(const std::vector<MixSettings>& mixes, std::pair<std::uint32_t, std::uint32_t> size,
                      const Prepared& record, bool fresh, bool walked) = 0;
  // The 64-bit keys of a mix's sets.
  virtual std::vector<std::uint64_t> sets_of(const MixSettings& mix, std::pair<std::uint32_t, std::uint32_t> size) = 0;
  // Whether the walk may queue further mixes this refresh (may end it).
  virtual bool further_behind() = 0;
  virtual std::size_t behind_length() const = 0;
  // Programs made and wanted; the caches' change counter they were taken at.
  virtual std::pair<std::uint64_t, std::uint64_t> programs() = 0;
  virtual std::uint64_t cache_changes() const = 0;
  // The set texts asked so far, oldest first.
  virtual const std::vector<std::string>& asked() const = 0;
  // The every-setting making is under way.
  virtual bool every_setting_under_way() const = 0;
  // Making behind is under way (or HDR's parts are on their way).
  virtual bool busy() const = 0;
  // The programs pack's state for the game: 255 nothing counted, 0 all
  // from the pack, 1 some, 2 none (or no pack read).
  virtual std::uint8_t pack_state() const = 0;
  // The names made since the last call.
  virtual std::vector<std::string> newly_made() = 0;
};

// The making's progress as the game shows it.
struct Progress {
  std::optional<std::chrono::steady_clock::time_point> start;
  std::uint64_t made_at_start = 0;
  std::uint32_t thousandths = 0;
  bool came_unlisted = false;
  bool line_printed = false;
  bool under_way = true;  // until the first making ends
  std::size_t asked_seen = 0;
  std::optional<std::uint64_t> counted_at;  // the cache counter of the last count
  std::pair<std::uint64_t, std::uint64_t> counts{};
};

// Thousandths made, never below the last and never 1000 while making.
std::uint32_t progress_of(std::uint32_t last, std::uint64_t made, std::uint64_t wanted, std::uint64_t made_at_start);

// What the drawing keeps between refreshes for the making ahead.
struct Planning {
  std::optional<Mix> recorded;
  bool planned_once = false;
  std::optional<Mixes> mixes;
  Progress progress;
};

// The facts of one refresh the making reads.
struct MakingNow {
  const play::ForDrawing& values;
  std::pair<std::uint32_t, std::uint32_t> size;
  std::uint32_t height = 0;  // for 2D
  const engine::looks::Looks& looks;
  const std::optional<engine::hdr::Looks>& profiles;
  float headroom = 1.0f;
  std::uint8_t up_front = 2;     // 0 off, 1 simple, 2 full
  std::optional<bool> every;     // PREPARE_ALL
  FirstStartHolds holds = FirstStartHolds::OneSwitchAway;
  std::chrono::steady_clock::time_point now;
  std::chrono::steady_clock::time_point since;  // the drawing was made
};

// The graphics-page row switched from `before` to `after`, if one step of a
// row reaches it.
std::optional<int> switched_row(const engine::picture::Picture& before, const engine::picture::Picture& after,
                                std::uint32_t height);

// Plans on a changed mix (or the first time), then walks further behind the
// title and the Options.
void plan(Planning& planning, Maker& maker, Prepared& record, const MakingNow& now);
void walk(Planning& planning, Maker& maker, const Prepared& record, const MakingNow& now);
// Polls the making, writes its progress for the game and records what was made.
void progress(Planning& planning, Maker& maker, Prepared& record, play::FromDrawing& out, const MakingNow& now);

}  // namespace quellmoor_vantorel::window
