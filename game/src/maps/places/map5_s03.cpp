#include "game/src/maps/places/map5_s03.hpp"

#include "engine/core/src/draw2d.hpp"
#include "game/src/files.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/maps/places/resort.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s03 {
namespace {

constexpr std::uint32_t SPOKEN = 0x20;  // scene flags
constexpr std::uint32_t PICTURE_ORDER = 0x470010;

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

void skip_tail(world::World& world) {
  camera_follows(world);
  world.fade.speed = 0;
  world.fade.status = 7;
  st(world).track_time = TRACK_TAIL;
  next_step(world);
}

void follow_track(world::World& world) {
  const std::int32_t time = st(world).track_time;
  if (time >= 0) resort::follow_world_track(world, time, false);
}

void draw_vial(world::World& world, engine::draw2d::Canvas& canvas) {
  const State& s = st(world);
  if (s.picture_asked == 1) {
    if (const auto texture = world.files.picture(s.picture_ticket)) {
      const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
      puzzles::draw_piece(canvas, *texture, {cx - 160, cy - 120, 320, 240}, {0, 0, 320, 240}, PICTURE_ORDER);
    }
  }
  world.scene_flags |= world::FULL_SCREEN_2D;
}

void speak(world::World& world, StepIo& io, std::int32_t message) {
  world.scene_flags |= SPOKEN;
  script::say_spoken(world, io, message, VOICES, st(world).voice_counter);
}

}  // namespace game::maps::places::map5_s03
