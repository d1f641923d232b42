#pragma once
// The game side of the brightness page's place previews: six fixed places,
// each started from a save of its own in a private world and stepped
// through the game's own logic until it has been in play for 120 steps;
// that step's frame is kept for a second renderer to draw.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/src/scene.hpp"
#include "engine/core/src/stop.hpp"
#include "game/src/data.hpp"
#include "game/src/effects/flare.hpp"
#include "game/src/saves/record.hpp"

namespace game::world { struct World; }

namespace game::previews {

// One row of the preview place table: where its save starts.
struct Place {
  std::int32_t map = 0;
  std::int32_t room = 0;
  std::int32_t x = 0, z = 0;  // 4096 a unit
  std::int32_t heading = 0;   // 4096ths of a turn
  std::vector<std::int32_t> flags;  // besides the common ones
  std::uint32_t item_toggles = 0;
};

// The six places, in their order (the row is the place number).
const std::array<Place, 6>& PREVIEW_PLACES();

// Whether the step shows the place's scene: bit 0 of its scene flag.
bool shows_scene(const engine::scene::Frame& frame);

// The saved game a place's world starts from.
saves::record::Save save_of(const Place& place);

// One kept place: the frame of its 120th step in play and the brightness
// scale then (4096 is 1.0).
struct Made {
  engine::scene::Frame frame;
  std::int16_t brightness_scale = 4096;
};

// What making one place gave: the kept frame, or the steps in play it reached.
struct Outcome {
  std::optional<Made> made;
  std::uint32_t in_play = 0;
};

// Called after each step whose pass completed (result flag clear), with the
// world and its frame: answers the step's sight questions for places that
// ask them.
using AfterStep = std::function<void(world::World&, const engine::scene::Frame&)>;

inline constexpr std::uint32_t STEPS = 4000;
inline constexpr std::uint32_t IN_PLAY = 120;

// Steps a fresh world from `save` at most STEPS times, stopping at the
// deadline or when `stop` is asked; the frame of the IN_PLAY-th step in
// play. `answers`, when given, answer the world's flare questions.
Outcome make(const std::shared_ptr<const data::GameData>& data, const std::filesystem::path& data_folder,
             const saves::record::Save& save, std::chrono::steady_clock::time_point deadline,
             const AfterStep& after = {}, std::unique_ptr<effects::flare::Answers> answers = nullptr,
             const engine::stop::Stop* stop = nullptr);

}  // namespace game::previews
