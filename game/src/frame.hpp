#pragma once
// One pass of the game: the top-level dispatch, the pass head (pacing, pad
// input, the soft-reset check), the main pass for every state but the two
// logos, and the pieces every pass shares around its state's work: demo
// frames, the finish pass, load waits, the pacing end and the naming of the
// screen shown.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "game/src/chars.hpp"
#include "game/src/effects/flare.hpp"
#include "game/src/input.hpp"
#include "game/src/maths.hpp"
#include "game/src/step.hpp"

namespace game::world { struct World; }

namespace game::frame {

using Pads = std::span<const input::PadReading>;

// The top-level dispatch (the logo states run here, every other state in the
// main pass). True when the call ended without a completed pass.
bool tick(world::World& world, StepIo& io, Pads pads);

// The pass head: 0 when a soft reset fired and the warm boot ran, 1 when the
// pass must wait for its minimum, 2 when it may go on.
std::uint8_t tick_top(world::World& world, StepIo& io, Pads pads);

// One pass for every state but the logos: false after a completed pass, a
// warm boot or a movie start; true when the pass was skipped.
bool main_pass(world::World& world, StepIo& io, Pads pads);

// Steps demo playback once a pass.
void after_state(world::World& world, engine::loads::Loads& loads);

// After the state's work: the fade, the sound tasks, the file queue, the
// vibration and the flare's question.
void finish_pass(world::World& world, StepIo& io);

// The end of every completed pass: how the next pass is paced.
void pacing_end(world::World& world);

// Sits out a period of loading: true exactly once, when a wait that was
// running has seen the file queue empty.
bool wait_for_loads(world::World& world, engine::loads::Loads& loads, engine::draw2d::Textures& textures);

// Names the screen shown into the canvas (its name and kind).
void shows(world::World& world, engine::draw2d::Canvas& canvas);

// The flare's glow pieces at (x, y) with its angle words a, b, g and glow
// level e, on a screen of w × h; empty when the flare lies more than 512
// units off the screen.
std::vector<effects::flare::Piece> glow_pieces(maths::Sines sines, std::int32_t x, std::int32_t y, std::int32_t a,
                                               std::int32_t b, std::int32_t g, std::int32_t e, std::int32_t w,
                                               std::int32_t h, bool dim);

// Hands the frame description over at the end of a completed pass.
void hand_over(world::World& world, StepIo& io);

// Elapsed frames since the last pass was let through (0 … 2147483647), and
// the frames the next pass needs.
std::int32_t elapsed(const world::World& world);
std::int32_t need(const world::World& world);

}  // namespace game::frame
