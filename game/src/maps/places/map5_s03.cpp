/*
 * Places the objects of one stretch of map by the player's cell and the story flags, and carries a
 * track scene to its end once its loads are in. init_world_objects must run first: it stores the
 * mesh names in the place's State, which the update then shows from. The same State holds the
 * track time, which skip_tail sets and follow_track reads. A full-screen picture and spoken
 * messages are served from it too.
 */
#include "game/src/maps/places/map5_s03.hpp"

#include "engine/core/src/draw2d.hpp"
#include "game/src/files.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/maps/places/resort.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s03 {
namespace {

constexpr std::uint32_t PICTURE_ORDER = 0x470010;

// The two z positions of the pushed object, 1551 units apart, and the story flag that says it has
// been moved.
constexpr std::int32_t PUSHED_FROM = 246033, PUSHED_TO = 247584;
constexpr std::int32_t PUSHED = 389;

using maps::objects::Cell;
using maps::objects::cell_pickup;
constexpr Cell CELL_A{2, 2}, CELL_B{2, 1}, CELL_G{3, 2}, CELL_H{3, 1};

// The pickups by their number: the meshes' kinds are `name_common`'s order.
constexpr maps::objects::PickupPlace PICKUPS[] = {
    cell_pickup(CELL_G, 1, 716, {421314, -3686, 258457}, 261),
    cell_pickup(CELL_H, 5, 717, {412672, -4423, 85770}, 273),
    cell_pickup(CELL_H, 1, 718, {410173, -2703, 84746}, 386),
};

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

void init_world_objects(world::World& world, StepIo&) {
  const std::uint64_t pushed = map::objects::set_model_name(world, "MOVACHES");
  const std::uint64_t pad = map::objects::set_model_name(world, "PAD_NEAR");
  const std::uint64_t hidden = map::objects::set_model_name(world, "MAG_HIDE");
  const auto common = resort::name_common(world);
  State& s = st(world);
  s.pushed_object = pushed;
  s.pad = pad;
  s.hidden_item = hidden;
  s.pickup_meshes = common;
  // Below 0 no track runs, and follow_track does nothing.
  s.track_time = -1;
  s.pushed_z = PUSHED_FROM;
  s.scrape_level = 0;
}

void update_world_objects(world::World& world, StepIo&) {
  using maps::objects::show;
  State& s = st(world);
  const Cell here = maps::objects::cell_of_player(world);
  const bool pushed = world.save.story_flag(PUSHED);
  if (here == CELL_G) {
    // Without the flag pushed_z is left as it stands, so a position set elsewhere in the State is
    // shown as it is.
    if (pushed) s.pushed_z = PUSHED_TO;
    show(world, s.pushed_object, {426895, -689, s.pushed_z});
  } else if (here == CELL_A) {
    show(world, s.pad, {237997, -3686, 256235}, {0, 198, 0});
  } else if (here == CELL_B) {
    show(world, s.pad, {237178, -3686, 92395}, {0, 198, 0});
    if (!world.save.story_flag(386)) show(world, s.hidden_item, {250563, 1761, 76285}, {0, 686, 0});
  }
  maps::objects::show_pickups(world, s.pickup_meshes, PICKUPS);
  // Written anew on each update: 3 is 1 with the second bit added, which holds only in this cell
  // until the object is pushed.
  world.map.physics.flags = here == CELL_G && !pushed ? 3 : 1;
}

// The wait is cleared before the scene goes on, so this work is done once. follow_track runs in
// the same call, so the new time takes effect without a call in between.
bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1) return false;
  if (!shared::loads_done(world, io)) return false;
  world.track.waiting = 0;
  skip_tail(world);
  follow_track(world);
  return true;
}

void skip_tail(world::World& world) {
  camera_back(world);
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
      // Drawn at its own size around the middle: a canvas of 640 by 480 puts the corner at 160,
      // 120.
      puzzles::draw_piece(canvas, *texture, {cx - 160, cy - 120, 320, 240}, {0, 0, 320, 240}, PICTURE_ORDER);
    }
  }
  // Set even while the picture is not yet asked for or still loading.
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
}

void speak(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).voice_counter);
}

}  // namespace game::maps::places::map5_s03
