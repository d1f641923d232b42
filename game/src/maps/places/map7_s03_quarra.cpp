// The Quarra scene before the last fight (the scene's phase 2) and the
// fight opening without the Vexarch (phase 3 when the player did not see
// it): the talk on the running track, the Broodel's arrival in slot 4, the
// fight phases 1 to 5 and the first lightning.

#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/maps/places/map7_s03_before_fight.hpp"
#include "game/src/maps/places/map7_s03_endings.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s03::before_fight {
namespace {

// Handed to each message of second_opening; LIST_D plays the same part for quarra_scene, so each
// list has to stay with its own function.
constexpr std::uint32_t LIST_C[] = {4756, 4758, 4791, 4740, 4705, 4695};
constexpr std::uint32_t LIST_D[] = {4811, 4717, 4773, 4787, 4725, 4783, 4761, 4804, 4736, 4813, 4805, 4748, 4730, 4763,
                                    4738, 4707, 4744, 4754, 4737, 4766, 4715, 4757, 4760, 4727, 4726, 4709, 4735};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
// A reference, so a step moved on inside a helper call is seen by the tests that follow it in the
// same frame.
std::int32_t& step_of(world::World& world) { return world.steps[5]; }

// A slot past the end of the list is passed over, so the scenes can name their slots without
// checking them first.
void visible(world::World& world, std::size_t k, std::uint8_t on) {
  if (k < world.chars.slots.size()) world.chars.slots[k].anim.visible = on;
}

}  // namespace

// Time counts in 4096ths of a keyframe. A time before `from` only jumps there; otherwise it grows
// by half_tenths * delta / 2, the half letting a rate of 17 stand for 8.5: a delta of 137 adds
// 2329 / 2 = 1164. The end counts as passed only beyond `to`, not on it.
bool play(world::World& world, std::int32_t from, std::int32_t to, Play how) {
  std::int32_t& t = world.fight.track_time;
  if (t < from * 4096) {
    t = from * 4096;
    return false;
  }
  const std::int64_t dt = world.clock.delta_time;
  const std::int64_t grown = std::int64_t{t} + (how.half_tenths * dt) / 2;
  t = static_cast<std::int32_t>(std::min<std::int64_t>(grown, INT32_MAX));
  if (t <= to * 4096) return false;
  // With `keep` the overshoot survives, so a following stretch over the same keyframes runs on
  // without a stop. Without it the time rests on `to`, and the next call with a positive delta
  // passes the end again.
  if (!how.keep) t = to * 4096;
  if (how.advance) next_step(world);
  return true;
}

// Runs a step per call, except that set-up cases fall through so the next step starts in the same
// frame. `hold` plays a stretch and rests on its last keyframe while a message or a wait decides
// the step; `window` and `run` move the step on themselves, and `run` keeps the overshoot. With
// flag 449 set, the first models and actions of slots 1 and 2 are left out.
void quarra_scene(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  std::int32_t& step = step_of(world);
  const bool bound = flag(world, 449);
  const auto say = [&](std::int32_t m) { script::say_spoken(world, io, m, LIST_D, f.voice_count); };
  const auto hold = [&](std::int32_t a, std::int32_t b, std::int32_t rate = 20) {
    play(world, a, b, {rate, false, false});
  };
  const auto window = [&](std::int32_t a, std::int32_t b) { play(world, a, b, {20, false, true}); };
  const auto run = [&](std::int32_t a, std::int32_t b) { play(world, a, b, {20, true, true}); };
  switch (step) {
    case 0:
      f.scene_flags[endings::HERO] = 1;
      f.bolts_on = 0;
      if (!bound) {
        chars::models::load_model(world, io.loads, 34);
        chars::models::load_model(world, io.loads, 31);
        chars::models::finish_loads(world, io.loads);
        // The step stays 0 while files are pending, so the lines above run again each frame and
        // the two characters are set up only after the list is empty.
        if (!world.files.empty()) break;
        clear_character(world, 1, 31);
        clear_character(world, 2, 34);
        f.scene_flags[endings::QUARA] = f.scene_flags[endings::BRNIA] = 1;
      }
      talks::stop_corve(world, 153);
      f.voice_count = 0;
      f.corve_turned = 0;
      world.save.set_story_flag(592);
      world.environment.spot_gain = 3276;
      go_to_step(world, 1);
      break;
    case 1:
      if (!bound) {
        talks::slot_action(world, 1, 5);
        talks::slot_action(world, 2, 10);
      }
      go_to_step(world, 2);
      hospital::steps::start_fade(world, 7);
      hold(92, 112);
      break;
    case 2:
      if (hospital::steps::fade_wait(world, 7)) next_step(world);
      hold(92, 112);
      break;
    case 3:
      say(24);
      hold(92, 112);
      // corve_turned lets the change to state 131 happen once, although this step repeats for as
      // long as the message lasts.
      if (f.corve_turned == 0 && corve_animation_ended(world)) {
        talks::stop_corve(world, 131);
        f.corve_turned = 1;
      }
      break;
    case 4:
      talks::slot_action(world, 1, 15);
      go_to_step(world, 5);
      [[fallthrough]];
    case 5:
      say(30);
      hold(113, 129);
      break;
    // The message may end before keyframe 129: this plays what is left, or passes on the next
    // moving frame if `hold` was already resting there.
    case 6: window(113, 129); break;
    case 7:
      talks::stop_corve(world, 70);
      // Model 36 is asked for here, well before step 21 finishes the load and puts it in slot 4.
      chars::models::load_model(world, io.loads, 36);
      go_to_step(world, 8);
      [[fallthrough]];
    case 8: run(113, 134); break;
    case 9:
      if (map::chunks::chunks_loaded(world, io.loads)) go_to_step(world, 10);
      break;
    case 10:
      talks::stop_corve(world, 51);
      talks::slot_action(world, 1, 16);
      go_to_step(world, 11);
      [[fallthrough]];
    case 11:
      say(31);
      hold(135, 142);
      break;
    case 12:
      say(35);
      hold(135, 142);
      break;
    case 13:
      say(44);
      hold(135, 142);
      break;
    case 14:
      talks::slot_action(world, 1, 6);
      go_to_step(world, 15);
      [[fallthrough]];
    case 15:
      world.save.clear_story_flag(576);
      world.save.set_story_flag(593);
      world.save.set_story_flag(575);
      say(49);
      // A step other than 15 means the message has just moved it on, so the request goes out once
      // and not on every frame of the talk.
      if (step != 15) sound::requests::tasks::request(world, 19);
      hold(143, 207, 17);
      break;
    case 16:
      // Has a step of its own so that the wait in step 17 does not repeat the request.
      sound::requests::tasks::request(world, 4696);
      go_to_step(world, 17);
      [[fallthrough]];
    case 17:
      hold(143, 207, 17);
      if (sound::voice::begun(world)) go_to_step(world, 18);
      break;
    case 18:
      hold(143, 207, 17);
      if (!sound::voice::begun(world)) break;
      go_to_step(world, 19);
      [[fallthrough]];
    case 19:
      talks::stop_corve(world, 171);
      talks::slot_action(world, 1, 18);
      set_phase(world, 1);
      go_to_step(world, 20);
      [[fallthrough]];
    case 20: window(208, 231); break;
    case 21:
      chars::models::finish_loads(world, io.loads);
      if (!world.files.empty()) break;
      f.scene_flags[endings::QUARA] = 0;
      // Slot 1 is hidden, not removed: step 25 still reads its position, and second_opening shows
      // it again. Slot 4 is filled below but stays out of sight until step 25.
      visible(world, 1, 0);
      clear_character(world, 4, 36);
      visible(world, 4, 0);
      go_to_step(world, 22);
      [[fallthrough]];
    case 22: {
      run(232, 287);
      // Read after `run`, which may already have moved the step to 23; the stages below still get
      // their turn in this frame.
      const std::int32_t t = f.track_time;
      if (f.quarra_stage == 0) {
        visible(world, 2, 0);
        set_phase(world, 2);
        f.quarra_stage = 1;
      }
      // Each stage fires once and in order. A long frame from keyframe 259 to 286 goes through
      // stage 2 to stage 3 in one call, so phase 3 is not lost.
      if (t > 260 * 4096) {
        if (f.quarra_stage == 1) f.quarra_stage = 2;
        if (t > 285 * 4096 && f.quarra_stage == 2) {
          f.quarra_stage = 3;
          set_phase(world, 3);
        }
      }
      break;
    }
    case 23:
      talks::remove_slot(world, 2);
      f.scene_flags[endings::BRNIA] = 0;
      f.scene_flags[endings::NU] = 0;
      go_to_step(world, 24);
      [[fallthrough]];
    // Starts from 232 like step 22, so the time is not sent back: it goes on from just past 287 to
    // 292, and steps 26 and 28 carry it to 332 and 341.
    case 24: run(232, 292); break;
    case 25: {
      talks::slot_action(world, 4, 1);
      f.scene_flags[endings::OSK] = 1;
      visible(world, 4, 1);
      const Point one = slot_at(world, 1);
      // The division cuts toward zero, so x and z snap to multiples of 262144: 300000 gives
      // 262144, -300000 gives -262144 and 200000 gives 0.
      start_lightning(world, io, {one[0] / 262144 * 262144, one[2] / 262144 * 262144});
      f.bolts_on = 1;
      go_to_step(world, 26);
      [[fallthrough]];
    }
    case 26: run(232, 332); break;
    case 27:
      talks::slot_action(world, 4, 2);
      go_to_step(world, 28);
      [[fallthrough]];
    case 28: window(232, 341); break;
    case 29:
      f.scene_flags[endings::BRNIA] = 0;
      clear_counters(world);
      go_to_step(world, 30);
      [[fallthrough]];
    case 30:
      if (last_area::timer_passes(world, 16384)) go_to_step(world, 31);
      break;
    default:
      go_to_step(world, 0);
      ++f.scene_phase;
      break;
  }
  // Comes after the switch, so the lightning started in step 25 is updated in that same frame;
  // step 0 turns it off again.
  if (f.bolts_on != 0) effects::bolts::update_bolts(world);
}

// Uses the same step, track time and voice count as quarra_scene, so step 0 sets the last two
// anew, once no file is pending. Messages move steps 1 to 3 on, the track moves steps 5 and 6, and
// step 7 waits for the fade.
void second_opening(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  std::int32_t& step = step_of(world);
  const auto say = [&](std::int32_t m) { script::say_spoken(world, io, m, LIST_C, f.voice_count); };
  switch (step) {
    case 0:
      if (!world.files.empty()) break;
      f.track_name = "LAST5";
      f.track_time = 0;
      f.voice_count = 0;
      talks::stop_corve(world, 51);
      set_phase(world, 4);
      visible(world, 1, 1);
      world.environment.spot_gain = 3276;
      go_to_step(world, 1);
      [[fallthrough]];
    case 1: say(74); break;
    case 2:
      // Set again each frame, so the track stands on keyframe 1 until the message ends; step 3
      // then jumps to 2, because 1 lies before its start.
      f.track_time = 4096;
      say(76);
      break;
    case 3:
      say(78);
      play(world, 2, 33, {20, false, false});
      break;
    case 4: {
      talks::slot_action(world, 1, 17);
      set_phase(world, 5);
      auto& e = world.effects.ending;
      e.bone_glows.clear();
      e.origin = {262144, 0, -262144};
      effects::ending::start_bone_glows(world);
      // The step's message runs for this frame only: the step moves on by
      // one more whatever it answered.
      say(80);
      // `step` is read after the message: if that has already moved it to 5, this gives 6, and
      // step 6 jumps the track to 42.
      go_to_step(world, step + 1);
      play(world, 2, 41, {20, false, true});
      break;
    }
    case 5: play(world, 2, 41, {20, false, true}); break;
    case 6: play(world, 42, 68, {20, false, true}); break;
    case 7:
      if (hospital::steps::fade_wait(world, 3)) next_step(world);
      break;
    default:
      go_to_step(world, 0);
      f.scene_phase = END;
      talks::remove_slot(world, 1);
      f.scene_flags[endings::QUARA] = 0;
      break;
  }
  // The step has already left 4 by now, so the glows are drawn from the frame that starts them;
  // the frame in which step 7 moves on draws none.
  if (step >= 5 && step <= 7) effects::ending::draw_bone_glows(world);
}

}  // namespace game::maps::places::map7_s03::before_fight
