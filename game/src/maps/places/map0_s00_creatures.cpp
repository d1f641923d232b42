// The alley's later scenes: the light change before the first creatures come,
// a lone message, the wheel falling silent, and the alley's end.
#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/effects.hpp"
#include "game/src/environment/presets.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/input.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map0_s00.hpp"
#include "game/src/maps/places/map0_s00_scenes.hpp"
#include "game/src/maps/places/map0_s00_words.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map0_s00 {

using namespace words;
using namespace scenes;

namespace {

// Handed to script::say_spoken in step 4 of the wheel scene together with wheel_voices, which step
// 0 sets back to 0 so that a new run begins with the first entry.
constexpr std::uint32_t WHEEL_VOICES[] = {4126, 4119};
constexpr std::int32_t BORDERS_IN = 21;

// With the mark set, on once the borders are fully in; else slide them in.
void wait_for_borders(world::World& world) {
  // The mark lives in one of the step words that close_event clears. Step 0 of the creatures' and
  // wheel scenes starts the borders itself and sets it, so the else branch serves only a call that
  // finds it at 0.
  auto& mark = world.steps[7];
  if (mark == 1) {
    if (world.events.border_status == BORDERS_IN) next_step(world);
  } else {
    borders(world, 18);
    mark = 1;
  }
}

// Steps 0 to 11 of the creatures' scene; true when the call ended early.
bool creatures_steps(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      s.scene_light = 0;
      // Lets creatures_model_check ask for the model anew. Step 6 waits on this field, so a value
      // left from an earlier run would let the scene pass before the chunks are ready.
      s.models_asked = 0;
      effects::ask_picture(world, io, "flame");
      go_to_step(world, 1);
      borders(world, 18);
      world.steps[7] = 1;
      break;
    case 1: wait_for_borders(world); break;
    case 2: wait_or_rest(world); break;
    case 3:
      go_to_step(world, 4);
      [[fallthrough]];
    case 4: message(world, io, 25); break;
    case 5:
      clear_counters(world);
      // The scene stays here until flag 16 is set. The step word is written directly, and step 6
      // first runs in the next call.
      if (flag(world, 16)) world.steps[5] = 6;
      break;
    case 6:
      // creatures_model_check sets this after the steps have run, so a request made in this same
      // call is noticed in the next one.
      if (s.models_asked != 0) go_to_step(world, 7);
      break;
    case 7: {
      world.save.equipped_weapon = 0;
      corve::scripts::freeze(world);
      world.held.weapon = -1;  // put away: freezing would fold it to its kind
      state(world, 84, false);
      go_to_step(world, 8);
      [[fallthrough]];
    }
    case 8:
      if (corve_animation_ended(world)) go_to_step(world, 9);
      break;
    case 9:
      world.environment.change_presets(world.data->tables3d.light.presets, 10, 10, environment::presets::Range{1, 0, 2048});
      s.light_mode = 1;
      go_to_step(world, 10);
      [[fallthrough]];
    case 10:
      s.scene_light += world.clock.delta_time;
      // Strictly above: with a delta of 136, fifteen calls reach 2040 and stay, and the sixteenth
      // reaches 2176 and moves on.
      if (s.scene_light > 2048) go_to_step(world, 11);
      break;
    case 11:
      set(world, 17);
      message(world, io, 30);
      break;
    default:
      borders(world, 22);
      end_with(world, true);
      // Must be set before after_loads, which reads it to decide what to spawn. If the loads are
      // still running, the job stays 1 and resume_after_loads completes it later, model check
      // included.
      st(world).load_job = 1;
      if (after_loads(world, io.loads, io.textures) == 0) return true;
      break;
  }
  return false;
}

void bone_camera(world::World& world) {
  auto& bones = world.corve.bones;
  Point at{};
  // With fewer than three bones the camera's position stays at the origin.
  if (bones.list.size() >= 3) {
    bones.refresh(2);
    const auto& b = bones.list[2];
    for (std::size_t i = 0; i < 3; ++i) {
      // Bone translations are in sixteenths of world units. The offset runs along the bone's
      // second axis in 12-bit fixed point: an entry of 4096 gives -38, which is -608 world units
      // after the factor 16.
      at[i] = 16 * (b.world_translation[i] + ((b.world_rotation[i][1] * -38) >> 12));
    }
  }
  fixed_camera(world, at, {-1013473, -4218, 890224});
  world.camera.move_override.accel_y = 0x3000;  // it keeps up with the bone's rise and fall
  mode_3(world);
}

// scene_cameras records the cuts already made: 0 for none, 1 for the one in step 3, 2 for the one
// in step 4. Each cut is thus made once, while the following calls only steer the camera.
void wheel_camera(world::World& world) {
  State& s = st(world);
  auto& c = world.corve;
  const Point raised{c.x, c.y - 2457, c.z};
  switch (step(world)) {
    case 0:
    case 1:
    case 2: break;
    case 3:
      if (s.scene_cameras == 0) {
        fixed_camera(world, {-1042964, -3153, 899317}, raised);
        mode_f(world);
        cut(world);
        s.scene_cameras = 1;
      }
      world.camera.look = raised;
      mode_2(world);
      turn_afresh(world);
      world.camera.turn_override.max_speed_y = 159;  // the view turns slowly after the player
      break;
    case 4:
      if (s.scene_cameras == 1) {
        // The player stays hidden until the closing branch sets this back to 1, so leaving the
        // scene another way would have to restore it too.
        c.shown = 0;
        fixed_camera(world, {-1027317, -1310, 895344}, {-1012244, -2293, 888995});
        mode_f(world);
        cut(world);
        c.x = -1028587;
        c.y = 0;
        c.z = 895221;
        s.scene_cameras = 2;
      } else {
        bone_camera(world);
      }
      break;
    default:
      c.shown = 1;
      give_back(world, true);
      break;
  }
}

}  // namespace

void creatures_model_check(world::World& world, StepIo& io) {
  State& s = st(world);
  // The first test also spares the chunk query once the model has been asked for.
  if (s.models_asked != 0 || !chunks_ready(world, io)) return;
  s.models_asked = 1;
  chars::models::load_model(world, io.loads, 8);
}

void creatures(world::World& world, StepIo& io) {
  // True means the closing step is still waiting for loads, so the model check is left to
  // resume_after_loads.
  if (creatures_steps(world, io)) return;
  creatures_model_check(world, io);
}

void lone_message(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1: wait_or_rest(world); break;
    case 2: message(world, io, 26); break;
    default: end_with(world, false); break;
  }
}

void wheel_scene(world::World& world, StepIo& io) {
  // Runs before the steps, so it acts on the step the previous call left. In the closing call it
  // still sees the last step and gives the camera back before end_with clears the step words.
  wheel_camera(world);
  State& s = st(world);
  const auto& c = world.corve;
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      map::chunks::set_grid_file(world, 1287, -7, 6);
      key_off(world, 1358);
      // This sound outlasts the scene: alley_end is where it is keyed off.
      play(world, 1359, 208);
      const Point walk[] = {{-1032192, c.y, 897024}, {-1028096, c.y, 894976}};
      player_walk(world, walk, 0x500);
      s.wheel_voices = 0;
      go_to_step(world, 1);
      borders(world, 18);
      world.steps[7] = 1;
      break;
    }
    case 1: wait_for_borders(world); break;
    case 2: wait_or_rest(world); break;
    // The 2 is the number of points step 0 put in the walk list and must change with them.
    case 3: events::actors::walk_corve(world, 53, 2); break;
    case 4:
      script::say_spoken(world, io, 27, WHEEL_VOICES, s.wheel_voices);
      break;
    default:
      end_with(world, false);
      borders(world, 22);
      for (auto& slot : world.chars.slots) {
        if (slot.kind != 8) continue;
        slot.control_state = 0;
        slot.state_step = 6;
      }
      break;
  }
}

// Has no steps: everything is done in one call, and the event is closed by hand in the way
// close_event does it, without unfreezing the player.
void alley_end(world::World& world, StepIo&) {
  key_off(world, 1359);
  key_off(world, 1361);
  key_off(world, 1360);
  sound::requests::tasks::request(world, 22);
  input::start_pattern_at(world, 4, 128);
  world.play_state = PlayState::Gameplay;
  world.corve.y = 0;
  for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
}

}  // namespace game::maps::places::map0_s00
