// The antique shop's scenes on the World's scene track: the talk with Vessa,
// and the load waits its scenes continue from.

#include "game/src/corve/anims.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map4_s01.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s01 {
namespace {

constexpr std::int32_t BORDERS_SHOWN = 20;
constexpr std::uint32_t SCENE_OWN_LIGHT = 0x8;

// The light stands free where it is, at `strength`.
void light_free(world::World& world, std::int16_t strength) {
  world.environment.origin_on_bone = 0;
  world.environment.direction_flags = 0;
  world.environment.spot_gain = strength;
}

// The cast placed, and the light aimed, where the track is while it runs.
void on_track(world::World& world, bool with_vessa) {
  if (world.track.time < 0) return;
  follow_track(world, with_vessa);
  script::light_on_track(world, world.track.time);
}

}  // namespace

void talk_start(world::World& world, StepIo& io) {
  script::take_track(world, io.loads);
  world.track.time = 0;
  corve::enter(world.corve, 51);
  world.events.border_status = BORDERS_SHOWN;
  world.scene_flags |= SCENE_OWN_LIGHT;
  light_free(world, 4096);
  next_step(world);
}

void talk_end_rest(world::World& world, StepIo&) {
  world.held.hidden = 0;
  sound::requests::tasks::request(world, 19);
  world.save.set_story_flag(303);
  flashlight::on_player(world);
  world.save.clear_story_flag(313);
  world.events.border_status = 0;
  on_track(world, st(world).track_vessa == 1);
}

void event(world::World& world, StepIo&, std::uint32_t) { end_event(world); }

bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1 || !shared::loads_done(world, io)) return false;
  world.track.waiting = 0;
  switch (world.track.step) {
    case 1: talk_end_rest(world, io); break;
    default: break;
  }
  return true;
}

}  // namespace game::maps::places::map4_s01
