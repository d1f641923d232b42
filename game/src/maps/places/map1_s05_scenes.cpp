// The courtyard's two scripts: the fire is lit as the fight begins (with its
// skip), and it dies down with its sound restarting as the light falls.

#include <algorithm>
#include <cstdint>

#include "game/src/corve/scripts.hpp"
#include "game/src/effects.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/frame/marks.hpp"
#include "game/src/maps/places/map1_s05.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s05 {
namespace {

constexpr std::int32_t BORDERS_SHOWN = 20;  // shown at once
constexpr std::int16_t FLARE_TOP = 9216;  // the light's peak as the fire catches
constexpr std::int16_t DYING_FROM = 0x3000;
constexpr std::uint32_t DYING_SOUND = 1359;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int16_t& light(world::World& world) { return world.environment.spot_gain; }
// A change of the light by `rate` a second over this step.
std::int32_t by(const world::World& world, std::int32_t rate) { return (world.clock.delta_time * rate) >> 12; }

// The fire put out at once: its bits no longer burn.
void put_out(world::World& world) {
  world.effects.fire.mode = 0;
  world.effects.fire.strength = 0;
  for (auto& slot : world.effects.slots) {
    auto* bit = std::get_if<effects::FireBit>(&slot);
    if (bit != nullptr && bit->kind >= 8 && bit->kind <= 11) bit->kind = 12;
  }
}

void lit_end(world::World& world) {
  end_event(world);
  light(world) = LIT;
  world.events.border_status = events::screen::BORDERS_OUT;
  camera_loose(world);
  world.save.set_story_flag(130);
  autosave(world);
}

}  // namespace

void fire_lit(world::World& world, StepIo&) {
  if (step(world) >= 3 && skip_pressed(world)) {
    put_out(world);
    camera_back(world);
    go_to_step(world, -1);
    return;
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      world.events.border_status = BORDERS_SHOWN;
      light(world) = 0;
      fix_camera(world, {80773, -21299, -113049}, {80773, -13516, -98304});
      wait_from(world, 1, 6144);
      break;
    case 1: wait(world, 6144); break;
    case 2:
      world.effects.fire.mode = 3;  // it catches
      wait_from(world, 3, 819);
      break;
    case 3: wait(world, 819); break;
    case 4:
      light(world) = static_cast<std::int16_t>(light(world) + by(world, 921));
      if (light(world) > FLARE_TOP) {
        light(world) = FLARE_TOP;
        next_step(world);
      }
      break;
    case 5:
      light(world) = static_cast<std::int16_t>(light(world) - by(world, 1843));
      if (light(world) < LIT) {
        world.save.set_story_flag(129);  // the flicker begins
        go_to_step(world, -1);
      }
      break;
    default: lit_end(world); break;
  }
}

void fire_dies(world::World& world, StepIo&) {
  State& s = st(world);
  // Steps 1 to 4 have each of their frames shown.
  if (step(world) >= 1 && step(world) <= 4) frame::marks::ask_first(world);
  switch (step(world)) {
    case 0:
      world.save.clear_story_flag(129);
      s.fade_stage = 1;
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      light(world) = static_cast<std::int16_t>(std::min<std::int32_t>(light(world) + by(world, 819), DYING_FROM));
      wait(world, 6144);
      break;
    case 2:
      world.effects.fire.mode = 1;
      world.effects.fire.rate = 3;
      go_to_step(world, 3);
      [[fallthrough]];
    case 3: {
      // The sound starts again at each odd stage, quieter by stage; a stage
      // passes each time the light falls below the next 2048 down from 12288.
      if (s.fade_stage % 2 == 1) {
        sound::requests::tasks::request(world, DYING_SOUND);
        ++s.fade_stage;
      }
      const std::int32_t attenuation = std::max(((light(world) >> 4) & 255) - 8 * s.fade_stage, 0);
      sound::requests::sfx::update_playing(world, DYING_SOUND, 0, attenuation, 0);
      const std::int32_t now = light(world) - by(world, 614);
      light(world) = static_cast<std::int16_t>(now);
      if (now < 12288 - 2048 * s.fade_stage) ++s.fade_stage;
      if (now < 0) {
        light(world) = 0;
        go_to_step(world, 4);
      }
      break;
    }
    case 4:
      if (fade_once(world, true, 10240)) next_step(world);
      break;
    default:
      end_event(world);
      world.save.set_story_flag(132);
      break;
  }
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 2: fire_lit(world, io); break;
    case 3: fire_dies(world, io); break;
    // The numbers past the table have no scene: the event ends so that play
    // goes on.
    default: end_event(world); break;
  }
}

}  // namespace game::maps::places::map1_s05
