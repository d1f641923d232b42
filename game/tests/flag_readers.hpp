#pragma once
// What the readers of the World's flag bits make of a World, for the tests of
// the code that sets them: a scene's test asks the reader, not the bit, so a
// bit set in a word its reader does not look at fails there.

#include "game/src/events.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::testing::readers {

// Whether the letterbox borders, fully in, leave the camera's projection as
// the scene set it. The borders' and the camera's state are put back after.
inline bool borders_keep_camera(world::World& world, StepIo& io) {
  auto& ev = world.events;
  const auto status = ev.border_status, progress = ev.border_progress, named = ev.border_named;
  const auto projection = world.camera.projection;
  const auto draws = io.canvas.draws.size();
  const bool flags_before = world.play_flags.has(flag_words::play::BORDERS_KEEP_CAMERA);
  ev.border_status = 21;
  ev.border_progress = 4095;
  // A projection of the scene's own, away from the one the borders would lay.
  const std::int32_t normal = world.camera.normal;
  const auto own = static_cast<std::int16_t>(normal + (((377 - normal) * 4095) >> 12) + 50);
  world.camera.projection = own;
  events::screen::update_borders(world, io);
  const bool kept = world.camera.projection == own;
  ev.border_status = status;
  ev.border_progress = progress;
  ev.border_named = named;
  world.camera.projection = projection;
  io.canvas.draws.resize(draws);
  world.play_flags.put(flag_words::play::BORDERS_KEEP_CAMERA, flags_before);
  return kept;
}

// Whether the item and message scenes stop the game's time in this World.
inline bool scene_time_stands(const world::World& world) { return events::scene_time_stands(world); }

}  // namespace game::testing::readers
