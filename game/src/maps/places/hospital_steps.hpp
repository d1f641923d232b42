#pragma once
// The patterns the scenes of both hospital floors step with: the event step
// and its words, the fades and their waits, event pictures asked and dimmed,
// a picture scene's steps, the pad's buttons, and the player's bend-down or
// stand-up on the service step.

#include <cstdint>

#include "game/src/data.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::hospital::steps {

inline std::int32_t& step(world::World& world) { return world.steps[5]; }
inline std::int32_t& service(world::World& world) { return world.steps[6]; }
inline std::int32_t& sub_step(world::World& world) { return world.steps[7]; }
inline void go(world::World& world, std::int32_t n) { go_to_step(world, n); }

// A fade begun at once, its wait marked begun: to black (3), from black (7),
// or to and from white (11, 15).
inline void start_fade(world::World& world, std::int32_t status, std::int32_t speed = 0) {
  world.fade.speed = speed;
  world.fade.status = status;
  sub_step(world) = 1;
}
// The two-frame wait of a fade on the sub-step: begun on the first call,
// true once it has ended (black held, or clear).
inline bool fade_wait(world::World& world, std::int32_t status, std::int32_t speed = 0) {
  if (sub_step(world) == 0) {
    start_fade(world, status, speed);
    return false;
  }
  return (status & 4) == 0 ? fade::held(world.fade) : world.fade.status == fade::IDLE;
}
inline bool faded_out(world::World& world) { return fade_wait(world, 3); }
// The scene's end, the screen fading back in at the default speed.
inline void end_fading_in(world::World& world) {
  end_event(world);
  world.fade.speed = 0;
  world.fade.status = 7;
}
inline bool faded_in(world::World& world) { return fade_wait(world, 7); }

// Disc file `file` asked for as the event picture.
inline void ask_picture(world::World& world, StepIo& io, std::uint32_t file) {
  auto& p = world.events.picture;
  p.ticket = world.files.request_picture(io.loads, world.data->record_name(file));
  p.requested = 1;
}
// The next draw of the event picture dimmed to `brightness` / 128.
inline void dim(world::World& world, std::uint8_t brightness) {
  world.events.picture.dim = 1;
  world.events.picture.brightness = brightness;
}
inline void draw(world::World& world, StepIo& io) { events::screen::draw_picture(world, io); }
inline bool files_in(world::World& world, StepIo& io) { return map::chunks::chunks_loaded(world, io.loads); }
// Map message `message` drawn; true once it has been answered.
inline bool answered(world::World& world, StepIo& io, std::int32_t message) {
  return events::messages::draw_map_message(world, io, message) >= 1;
}

// A picture scene's steps, at the step numbers each scene gives them. The
// picture (disc file `file`) asked and the screen fading to black; then step
// `next`.
inline void picture_asked(world::World& world, StepIo& io, std::uint32_t file, std::int32_t next) {
  ask_picture(world, io, file);
  go(world, next);
  start_fade(world, 3);
}
// Steps `from` to `from + 2` of the picture coming in once its fade to black
// has begun: the black awaited, then the files, then the picture drawn while
// the screen fades back in; then step `from + 3`. Nothing at other steps.
inline void picture_comes_in(world::World& world, StepIo& io, std::int32_t from) {
  const std::int32_t at = step(world);
  if (at == from) {
    if (faded_out(world)) go(world, from + 1);
  } else if (at == from + 1) {
    if (files_in(world, io)) go(world, from + 2);
  } else if (at == from + 2) {
    draw(world, io);
    if (faded_in(world)) go(world, from + 3);
  }
}
// The picture drawn while the screen fades to black; then step `next`.
inline void picture_goes_out(world::World& world, StepIo& io, std::int32_t next) {
  draw(world, io);
  if (faded_out(world)) go(world, next);
}

inline bool pressed(const world::World& world, Action a) {
  return !world.pads.empty() && (world.pads[0].pressed & world.options.control(a)) != 0;
}

// The bend-down (59) or stand-up (60) on the service step; true once done.
inline bool corve_moved(world::World& world, std::int32_t state) {
  if (service(world) >= 2) return true;
  corve_move(world, state);
  return false;
}

}  // namespace game::maps::places::hospital::steps
