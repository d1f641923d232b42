// The old town's event scenes other than the lock, the bridge and the paper
// map: the iron pipe, the darkness, the chained gate, the breaking chains,
// the paper map of the town and the running generator.

#include "game/src/corve.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/environment.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/items/view.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/paper.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/map2_s00.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map2_s00 {

namespace {

using Point = std::array<std::int32_t, 3>;

constexpr std::int32_t BORDERS_SHOWN = 20;
constexpr std::int32_t BORDERS_ARE_IN = 21;
// Equals 4096 * 60 + 163840, the value the light formula of darkness gives where the sine is 0.
constexpr std::int32_t FULL_LIGHT = 409600;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
// Uses the uncapped frame time. The light in darkness counts with delta_time instead, so the two
// can drift apart after a long frame.
void count_real(world::World& world) { timer(world) += world.clock.delta_time_uncapped; }
bool answered(world::World& world, StepIo& io, std::int32_t message) {
  return events::messages::draw_map_message(world, io, message) >= 1;
}
void sound_at(world::World& world, std::uint32_t sound, const Point& at) {
  sound::requests::sfx::play_at_with_pitch(world, sound, at, 128, 0);
}
void borders(world::World& world, std::int32_t status) { world.events.border_status = status; }

}  // namespace

// Shows the pipe in the item view and asks whether to take it. Taking it adds the item, refusing
// clears flag 161, and both meet in step 7, which waits for move 60 to finish.
void iron_pipe(world::World& world, StepIo& io) {
  constexpr std::int32_t PIPE = 129;
  constexpr std::uint32_t PIPE_MODEL_FILE = 1577;
  constexpr std::int32_t SHOWN_FLAG = 161;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // Keeps the lookup of the model's name inside the file table; with a shorter table the
      // request is left out.
      if (PIPE_MODEL_FILE < world.data->files.size()) {
        const auto name = items::view::model_of_file(world.data->files, PIPE_MODEL_FILE);
        game::files::queue::request_let_go<engine::assets::Mesh>(world.files, io.loads, name.text());
      }
      // Sets the view up at once if nothing is loading. Step 3 does it after the wait in any case,
      // so a miss here does no harm.
      if (map::chunks::chunks_loaded(world, io.loads)) pickups::set_up_view(world, PIPE);
      next_step(world);
      break;
    case 1:
      if (corve_stopped(world)) next_step(world);
      break;
    case 2:
      corve_move(world, 59);
      if (world.steps[6] >= 2) go_to_step(world, 3);
      break;
    case 3:
      if (map::chunks::chunks_loaded(world, io.loads)) {
        pickups::set_up_view(world, PIPE);
        next_step(world);
      }
      break;
    case 4: {
      pickups::turn_view(world);
      world.save.set_story_flag(SHOWN_FLAG);
      // No question is asked while the zoom is still 0; the view only turns.
      if (world.events.item_view.zoom == 0) break;
      const std::int32_t answer = events::messages::draw_map_message(world, io, 15);
      if (answer == 1) go_to_step(world, 5);
      if (answer == 2) go_to_step(world, 6);
      if (answer == 3) go_to_step(world, 0);  // the scene starts over
      break;
    }
    case 5:
      items::inventory::add_to(world, PIPE, 1);
      go_to_step(world, 7);
      break;
    case 6:
      world.save.clear_story_flag(SHOWN_FLAG);  // the pipe lies on the floor again
      go_to_step(world, 7);
      start_corve_move(world, 60);
      // The refusal starts move 60 itself, so step 7 finds it at stage 1. A taken pipe reaches
      // step 7 without this.
      world.steps[6] = 1;
      break;
    case 7:
      corve_move(world, 60);
      if (world.steps[6] >= 2) go_to_step(world, 8);
      break;
    default: end_event(world); break;
  }
}

// Changes the light over time and writes it to s.light, with message 35 on top, then switches the
// flashlight off for a moment and on again under new presets.
void darkness(world::World& world, StepIo& io) {
  auto& s = st(world);
  auto& counter = world.steps[8];
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      environment::set_presets(world, 1, 1);
      world.environment.change_presets(world.data->tables3d.light.presets, 6, 6,
                                       environment::presets::Range{1, 0, FULL_LIGHT});
      world.corve.x = 604979;
      world.corve.z = 1542144;
      world.corve.angles[1] = -1024;
      borders(world, BORDERS_SHOWN);
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      world.fade.status = 7;
      world.fade.speed = 0;
      next_step(world);
      [[fallthrough]];
    case 1: {
      counter += world.clock.delta_time;
      // A slow phase that starts a quarter of the way round. Counter 0 gives 1024, and 12288 gives
      // 1024 + 1024 = 2048. The unsigned cast keeps the remainder from going negative.
      const std::int32_t a = static_cast<std::int32_t>((static_cast<std::uint32_t>(counter) / 12 + 1024) % 4096);
      const maths::Sines sines = world.data->tables.sine;
      // A sine table with fewer than 4096 entries could not be indexed by every phase, so the
      // light then stays at its full value.
      s.light = sines.size() < 4096 ? FULL_LIGHT : (4096 - maths::sin(sines, a)) * 60 + 163840;
      // The message runs only inside this window of the counter. If it is not answered there, the
      // timer below moves the scene on after 24576.
      if (counter >= 6145 && counter <= 18431 && answered(world, io, 35)) {
        next_step(world);
        break;
      }
      count_real(world);
      if (timer(world) > 24576) next_step(world);
      break;
    }
    case 2:
      // The phase can stop at any brightness, so the light is set to a fixed value before the
      // flashlight goes out.
      s.light = FULL_LIGHT;
      flashlight::set(world, false);
      count_real(world);
      if (timer(world) >= 820) next_step(world);
      break;
    case 3:
      if (answered(world, io, 36)) next_step(world);
      break;
    case 4:
      // Runs once, in the frame that falls into the wait of step 5.
      environment::set_presets(world, 6, 3);
      flashlight::set(world, true);
      next_step(world);
      [[fallthrough]];
    case 5:
      count_real(world);
      if (timer(world) >= 4916) go_to_step(world, 6);
      break;
    default:
      end_event(world);
      borders(world, events::screen::BORDERS_OUT);
      world.save.set_story_flag(159);
      camera_loose(world);
      break;
  }
}

// Plays the sound of the gate, gives message 12, then cuts to a fixed camera with corve placed
// before it for message 50. What step 4 puts aside, the camera and the weapon, the last step
// brings back.
void gate_locked(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      sound_at(world, 1349, event_place(world));
      next_step(world);
      [[fallthrough]];
    case 1:
      count_real(world);
      if (timer(world) >= 820) go_to_step(world, 2);
      break;
    case 2:
      if (corve_stopped(world)) next_step(world);
      break;
    case 3:
      if (answered(world, io, 12)) next_step(world);
      break;
    case 4:
      fix_camera(world, {-1070161, -8642, -431964}, {-1076183, 286, -419635});
      // Corve is moved in the same frame as the camera changes, so the jump falls on the cut.
      world.corve.x = -1074749;
      world.corve.z = -427335;
      world.corve.angles[1] = 512;
      weapon_aside(world);
      corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
      next_step(world);
      borders(world, events::screen::BORDERS_IN);
      world.steps[7] = 1;
      break;
    case 5:
      // steps[7] notes that the borders were asked for. Step 4 sets it after its next_step; should
      // it still be 0 here, the request is made again, and only then does the wait for status 21
      // begin.
      if (world.steps[7] == 0) {
        borders(world, events::screen::BORDERS_IN);
        world.steps[7] = 1;
      } else if (world.events.border_status == BORDERS_ARE_IN) {
        go_to_step(world, 6);
      }
      break;
    case 6:
      count_real(world);
      if (timer(world) > 4096) next_step(world);
      break;
    case 7:
      if (answered(world, io, 50)) next_step(world);
      break;
    case 8:
      count_real(world);
      if (timer(world) > 2048) next_step(world);
      break;
    default:
      end_event(world);
      camera_back(world);
      weapon_back(world);
      world.save.set_story_flag(167);
      borders(world, events::screen::BORDERS_OUT);
      break;
  }
}

// Fades out, hides corve behind a fixed camera and swings the gate until the timer runs out.
void chains_break(world::World& world, StepIo&) {
  auto& s = st(world);
  const auto swing = [&] {
    const std::int32_t dt = world.clock.delta_time;
    // Adding 4095 rounds up, so any positive dt changes the speed by at least 1. For 136 it is
    // (15368 + 4095) / 4096 = 4. The 64-bit product cannot overflow.
    const std::int32_t slower = static_cast<std::int32_t>((std::int64_t{113} * dt + 4095) / 4096);
    // The speed builds up in the negative direction and stops at -56.
    s.gate_speed = static_cast<std::int16_t>(std::max(s.gate_speed - slower, -56));
    // The shift rounds down, so even a slow swing turns by at least 1: 136 * -4 = -544 gives -1.
    // The line below stops the angle at -91.
    const std::int32_t turned = static_cast<std::int32_t>((std::int64_t{dt} * s.gate_speed) >> 12);
    s.gate_angle = static_cast<std::int16_t>(std::max(s.gate_angle + turned, -91));
  };
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      sound_at(world, 1393, {-1073057, -409, -427155});
      next_step(world);
      fade_once(world, true);
      break;
    case 1:
      if (fade_once(world, true)) go_to_step(world, 2);
      break;
    case 2:
      if (corve_stopped(world)) go_to_step(world, 3);
      break;
    case 3:
      fix_camera(world, {-1077370, -14049, -431595}, {-1071431, -327, -424878});
      // The speed starts from rest here, well before step 7 first calls swing.
      s.gate_speed = 0;
      world.save.set_story_flag(169);
      borders(world, BORDERS_SHOWN);
      // Corve stays hidden until the last step sets this back to 1.
      world.corve.shown = 0;
      next_step(world);
      fade_once(world, false);
      break;
    case 4:
      if (fade_once(world, false)) go_to_step(world, 5);
      break;
    case 5:
      count_real(world);
      if (timer(world) > 3276) go_to_step(world, 6);
      break;
    case 6:
      sound_at(world, 1394, {-1077248, -5120, -425984});
      go_to_step(world, 7);
      [[fallthrough]];
    case 7:
      count_real(world);
      if (timer(world) > 8192) go_to_step(world, 8);
      // Comes after the timer test, so the frame that leaves step 7 still moves the gate.
      swing();
      break;
    default: {
      end_event(world);
      borders(world, events::screen::BORDERS_OUT);
      world.corve.shown = 1;
      const std::int8_t w = world.held.weapon;
      // Keeps the last digit of a weapon number below 32: 13 becomes 3, while 32 and above stay as
      // they are.
      if (w < 32) world.held.weapon = static_cast<std::int8_t>(w % 10);
      camera_back(world);
      break;
    }
  }
}

void take_town_paper_map(world::World& world, StepIo& io) {
  // The order of the two conditions counts: begin_wait is not called until take_paper_map returns
  // something other than 0, and the question needs both.
  if (pickups::take_paper_map(world, io, 2, 171, 60) != 0 && begin_wait(world, io, 4)) {
    pickups::paper_map_question(world, io, 2, 60);
  }
}

void generator_runs(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      next_step(world);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) next_step(world);
      break;
    case 2:
      if (answered(world, io, 61)) next_step(world);
      break;
    default: end_event(world); break;
  }
  // Outside the switch, so the rumble also runs in the frame that ends the event.
  rumble(world, 96);
}

}  // namespace game::maps::places::map2_s00
