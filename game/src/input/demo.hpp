#pragma once
// Demo playback: a demo restores a recorded save, options and random seed,
// then feeds recorded pad frames in place of pad 0, one a game step, putting
// the random generator back to each frame's state so that the playback
// follows the recording.

#include <cstdint>
#include <optional>

#include "engine/core/src/loads.hpp"
#include "game/src/data.hpp"
#include "game/src/options.hpp"
#include "game/src/records/demos.hpp"

namespace game::world { struct World; }

namespace game::input::demo {

// The demo step counter's mark of a demo that has ended.
inline constexpr std::int32_t ENDED = 59940;
// Use state 2: no frame this step.
inline constexpr std::uint8_t NO_FRAME = 2;

// The recorded frame in use this step.
struct Frame {
  std::uint32_t buttons = 0;
  std::uint32_t game_state = 0;
  std::uint32_t random_seed = 0;
  std::int8_t axes[4] = {0, 0, 0, 0};
  std::uint8_t frames = 0;
  std::uint8_t connected = 0;
  std::uint8_t use = NO_FRAME;  // the frame's `analog` (0 or 1), or NO_FRAME
  std::uint8_t spare = 0;
};

struct Demo {
  std::int32_t index = 0;
  bool selected = false;
  data::DemoFiles entry;
  // The loads out: the start and the frames, and the file queue's tick when asked.
  bool pending = false;
  engine::loads::LoadId start_load = 0;
  engine::loads::LoadId play_load = 0;
  std::uint32_t asked_tick = 0;
  std::optional<records::demos::DemoStart> start;
  std::optional<records::demos::DemoPlay> play;
  std::uint32_t frame_index = 0;
  Frame current;
  std::uint16_t seed = 0;
  std::uint32_t player_seed = 0;  // the player's random state, held aside
  Options player_options;  // held aside while a demo plays
  std::int32_t step_counter = 0;
  std::int32_t previous_fade = 0;  // the fade status seen by the previous pass
  std::int32_t fade_now = 0;
  // A ready test of the chunks was made in this pass (the chunks set it):
  // the pass waited on loading, so it takes no recorded frame.
  bool ready_tested = false;
};

// The next demo of the game data's list (none when it is empty).
void next_demo(world::World& world);
// Asks for the selected demo's records.
void load_state(world::World& world, engine::loads::Loads& loads);
// Takes the demo's records once they have come.
void take_loaded(world::World& world, engine::loads::Loads& loads);
// Puts the demo's save in place of the World's; false until it has come.
bool take_save(world::World& world, engine::loads::Loads& loads);
// Starts playback: options and random state held aside, the demo's put in.
void start(world::World& world);
// Ends playback: the step counter marks the end, no frame, index 0.
void end(world::World& world);

}  // namespace game::input::demo
