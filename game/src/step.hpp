#pragma once
// The one entry by which the host advances the game: one call per game step
// that the host's frame clock lets happen, with the host services lent to it
// for that call.

#include <cstdint>
#include <span>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/core/src/settings.hpp"
#include "game/src/input.hpp"

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }

namespace game {

// The host services lent to one game step, in the host's order.
struct StepIo {
  // The host's frame counter: console frames let happen since the game last
  // took the count; the step takes it and sets it to 0.
  std::uint32_t& host_elapsed;
  engine::loads::Loads& loads;
  engine::draw2d::Canvas& canvas;
  engine::draw2d::Textures& textures;
  engine::scene::Frame& frame;
  engine::settings::Settings& settings;
  engine::save_files::Saves& saves;
  engine::mixer::Mixer* sound = nullptr;  // none until the sound side lands
  // False when the host sends the sound nowhere (no output device): voice
  // lines then cannot play and hold no scene.
  bool sound_heard = true;
};

// Advances the game by one step. False when a pass completed (or a
// boot-warning step or a warm boot ran); true when the step ended without a
// completed pass (waiting for its minimum, sitting out a load, or the
// finishing half of a state change).
bool step(world::World& world, StepIo& io, std::span<const input::PadReading> pads);

}  // namespace game
