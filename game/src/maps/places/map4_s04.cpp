// The room where Teyl is met twice: its State, the pad and the chair shown
// by the player's cell, the talks' starts once their tracks are in, and the
// resume that continues a talk whose loads came in later.
#include "game/src/maps/places/map4_s04.hpp"

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/environment.hpp"
#include "game/src/events.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s04 {
namespace {

using maps::objects::map_cell;

constexpr std::int32_t BORDERS_SHOWN = 20;
constexpr std::int32_t BLACK_AT_ONCE = 4;
constexpr std::int16_t SCENE_LIGHT = 4915;
// Where the second talk's opening sound is played from.
constexpr std::array<std::int32_t, 3> MACHINE_AT{223641, -4915, 579584};

// What both talks' starts share: the track in, Teyl at (x, z), the weapon
// away, the voices from the first, the borders shown, the screen black.
void talk_begins(world::World& world, StepIo& io, std::int32_t x, std::int32_t z) {
  // Time 0 is what lets follow_track() act, as it returns at once for a negative time.
  script::take_track(world, io.loads);
  world.track.time = 0;
  bring_teyl(world, io, x, z);
  last_area::put_weapon_away(world);
  world.track.voice = 0;
}

void scene_view(world::World& world) {
  world.events.border_status = BORDERS_SHOWN;
  world.fade.status = BLACK_AT_ONCE;
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
}

}  // namespace

State& st(world::World& world) { return held<State>(world.place); }

MapState start_map_state() { return fresh<State>(); }

// Keeps the two handles that update_world_objects() shows by. The chair's z stays 0 until
// first_start() sets it.
void init_world_objects(world::World& world, StepIo&) {
  const std::uint64_t pad = map::objects::set_model_name(world, "PAD_NEAR");
  const std::uint64_t chair = map::objects::set_model_name(world, "ISU_HIDE");
  State& s = st(world);
  s.pad_object = pad;
  s.chair_object = chair;
  s.chair_z = 0;
}

void update_world_objects(world::World& world, StepIo&) {
  const std::int32_t x = world.corve.x, z = world.corve.z;
  // Both z limits are inside the room; x has to be at least 1.
  if (z < 491520 || z > 655359 || x < 1) return;
  const State& s = st(world);
  if (map_cell(x) == 3) maps::objects::show(world, s.pad_object, {436989, -4177, 592285}, {0, 1854, 0});
  if (map_cell(x) == 2 && world.save.story_flag(337) && !world.save.story_flag(338)) {
    maps::objects::show(world, s.chair_object, {236748, 0, s.chair_z});
  }
}

void bring_teyl(world::World& world, StepIo& io, std::int32_t x, std::int32_t z) {
  // The order matters: the old models go first, the load is finished next, and Teyl is spawned
  // last, when the model has been dealt with.
  chars::models::free_models(world);
  chars::models::load_model(world, io.loads, TEYL);
  chars::models::finish_loads(world, io.loads);
  chars::spawn::spawn(world, TEYL, 0, x, z, 0, 3);
}

void first_start(world::World& world, StepIo& io) {
  talk_begins(world, io, 286720, 614400);
  flashlight::stand_at(world, {233472, -12288, 580812}, -1024, 0, 4096);
  scene_view(world);
  talks::stop_corve(world, 117);
  // Cleared so that resume() follows the track without Teyl at first, leaving the spawned position
  // alone.
  st(world).track_teyl = 0;
  world.environment.change_presets(world.data->tables3d.light.presets, 15, 15, environment::presets::Range{});
  // Brings the new presets into effect within this same step.
  environment::environment_update(world);
  next_step(world);
  st(world).chair_z = CHAIR_SET;
}

void second_start(world::World& world, StepIo& io) {
  talk_begins(world, io, 245760, 573440);
  // The light stands free; the track places and aims it.
  auto& light = world.environment;
  // This has to precede light_on_track(), which resume() calls after this start.
  light.origin_on_bone = 0;
  light.direction_flags = 0;
  light.spot_gain = SCENE_LIGHT;
  scene_view(world);
  st(world).pose_given = 0;
  sound::requests::sfx::play_at_with_pitch(world, 1310, MACHINE_AT, 128, 0);
  next_step(world);
}

// Teyl is placed as the first character, so an empty list is skipped; the player and camera still
// follow the track.
void follow_track(world::World& world, bool with_teyl) {
  if (world.track.time < 0) return;
  script::follow_track(world);
  if (with_teyl && !world.chars.slots.empty()) {
    shared::place_first(world, world.track.track, "TEYL", world.track.time);
  }
}

// Polled until the loads are in: a false return leaves `waiting` at 1, so the next call asks
// again. `waiting` is cleared before the start, so a talk begins once. The track is then followed
// in the same step, so its first positions are already in place. True is returned even for a step
// that starts no talk.
bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1) return false;
  if (!shared::loads_done(world, io)) return false;
  world.track.waiting = 0;
  switch (world.track.step) {
    case 0:
      first_start(world, io);
      // Sets the first character's height to 0; the check covers a spawn that left no one in the
      // list.
      if (!world.chars.slots.empty()) world.chars.slots[0].position[1] = 0;
      follow_track(world, st(world).track_teyl != 0);
      break;
    case 1:
      second_start(world, io);
      // light_on_track() gets the time directly, so a negative one is kept out here as well as
      // inside follow_track().
      if (world.track.time >= 0) {
        follow_track(world, true);
        script::light_on_track(world, world.track.time);
      }
      break;
    default: break;
  }
  return true;
}

}  // namespace game::maps::places::map4_s04
