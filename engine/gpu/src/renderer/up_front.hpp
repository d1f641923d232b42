#pragma once
// Making variants before they are needed: the sets of the settings in force
// and of every mix one switch away (the "every setting" sweep), the making of
// further mixes behind play in batches, and the wait of the first picture of
// play for its own sets.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gpu/src/renderer/fitted.hpp"
#include "engine/gpu/src/renderer/keys.hpp"

namespace gpu::renderer {

// The last "every setting" sweep.
struct Sweep {
  std::chrono::steady_clock::time_point start;
  std::size_t settings = 0;  // its new sets
  std::uint64_t sets = 0;    // the variant sets its asks added
  bool keep = false;
  bool done = false;
};

// One mix to make behind play: its single keys, asked from the end.
struct BehindSettings {
  std::string label;
  std::vector<SetKeys> singles;
  bool needs_hdr = false;
  bool further = false;  // more than one switch away from the settings in force
};

// Why making further mixes behind play ended.
struct NoFurther {
  std::string reason;
};

struct UpFront {
  std::vector<Prepared> drawn;
  std::vector<std::string> besides;
  std::optional<Sweep> sweep;
  std::vector<Prepared> sweep_sets;
  bool waits_for_hdr = false;  // the HDR parts were asked only for sets made ahead
  std::deque<BehindSettings> behind;
  bool batch = false;
  std::vector<std::string> batch_made;
  std::vector<std::string> made;
  std::optional<bool> no_file_stage;  // none: undecided
  Tally translated = std::make_shared<std::atomic<std::uint64_t>>(0);
  bool behind_on = false;
  std::optional<NoFurther> ended;
  std::size_t pending = 0;
  std::optional<Prepared> current;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  bool busy = false;
  bool all_made = false;
  bool waited = false;
  bool held = false;       // the window holds play for the making itself: frames never wait
  bool in_play = false;    // play has begun: raised by the wait, never lowered
  bool play_from = false;  // the line of play's start was written
  bool new_settings = false;  // a frame asked a new settings record
  bool asking = false;        // the frame's records are being asked
  std::uint64_t misses = 0;   // variants met in play neither made nor asked
  // The frames' up-front mode; none: the run's (UP_FRONT). Tests set it.
  std::optional<std::uint8_t> mode;
  std::uint64_t looks_changes = 0;
};

}  // namespace gpu::renderer
