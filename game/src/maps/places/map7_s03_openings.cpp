// The two openings of the scene before the last fight that depend on the
// story: the opening with Vessa (phase 1 when the player is bound to her)
// and the fight opening with the Vexarch (phase 3 when the player saw it):
// the cast placed as their models arrive, the talk with its voice lines, the
// heat blast, the Broodel's arrival and its burst, the blood and the little
// Vexarch, ending with the Vexarch in slot 2.

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/effects/heat.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/frame/looks.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/maps/places/map7_s03_before_fight.hpp"
#include "game/src/maps/places/map7_s03_endings.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s03::before_fight {
namespace {

// Voice lines of the opening with Vessa. They go to each spoken message together with
// `voice_count`, which step 0 sets back to 0 so that the list is begun from its start.
constexpr std::uint32_t LIST_A[] = {4724, 4750, 4723, 4706, 4764, 4700, 4796, 4775, 4807};
constexpr std::uint32_t LIST_B[] = {4786, 4782, 4812, 4802, 4801, 4793, 4729, 4752, 4781, 4771, 4741,
                                    4759, 4749, 4800, 4785, 4792, 4772, 4697, 4770, 4799, 4747};
// Kept out of LIST_B because the burst waits for it: `first_opening` seeks this line at step 26,
// requests it at step 28 and starts the burst once it has begun.
constexpr std::uint16_t BURST_LINE = 4702;

std::int32_t& step_of(world::World& world) { return world.steps[5]; }

void visible(world::World& world, std::size_t k, std::uint8_t on) {
  if (k < world.chars.slots.size()) world.chars.slots[k].anim.visible = on;
}
void unlocked(world::World& world, std::size_t k, std::uint8_t on) {
  if (k < world.chars.slots.size()) world.chars.slots[k].anim.unlocked = on;
}

// A step with nothing but a window or a run relies on it to move the step on at the end of its
// track frames. A hold leaves that to whatever else the step does: a message, a timer, an action
// or a voice test.
void hold(world::World& world, std::int32_t a, std::int32_t b) { play(world, a, b, {20, false, false}); }
void window(world::World& world, std::int32_t a, std::int32_t b) { play(world, a, b, {20, false, true}); }
void run(world::World& world, std::int32_t a, std::int32_t b) { play(world, a, b, {20, true, true}); }

// The character of kind c in slot s once every model asked has arrived.
bool place(world::World& world, StepIo& io, std::size_t s, std::int32_t c) {
  chars::models::finish_loads(world, io.loads);
  // The wait is for all asked files, not just this model. On false the caller tries again at its
  // next call and repeats whatever stands before `place` in its step.
  if (!world.files.empty()) return false;
  clear_character(world, s, c);
  return true;
}

void load(world::World& world, StepIo& io, std::int32_t kind) {
  chars::models::load_model_with_animation(world, io.loads, kind, std::nullopt);
}

// Slot k's action n, the step moving on once its animation has played to
// its end (the service step counts the stages). A slot missing, or a kind
// the place has no animations for, has nothing to play: the step moves on
// at once rather than hold the scene.
void action_to_end(world::World& world, std::size_t k, std::int32_t n) {
  // This word must be 0 when a step begins: 0 starts the action, 1 plays it, and anything else
  // means that it is over.
  auto& services = world.steps[6];
  if (k >= world.chars.slots.size() || !chars::npc::anim_table(world, world.chars.slots[k].kind, false)) {
    talks::slot_action(world, k, n);
    next_step(world);
  } else if (services == 0) {
    talks::slot_action(world, k, n);
    services = 1;
  } else if (services == 1) {
    events::actors::animate(world, true, static_cast<std::int32_t>(k), true);
  } else {
    next_step(world);
  }
}

// Blood from the little Vexarch while it grows: the service counter fills by
// the frame's time and each 1229 spills once, the next spill a random while
// later.
void blood_flow(world::World& world) {
  const std::int32_t dt = world.clock.delta_time;
  std::int32_t& counter = world.steps[8];
  counter += dt;
  if (counter < 1229) return;
  const std::uint32_t r = world.random.next();
  // Between 819 and 1227 is taken off, and a call spills at most once. A counter of 1300 with 81
  // drawn loses 900 and keeps 400, so the next spill comes after 829 more.
  counter -= 819 + static_cast<std::int32_t>((r >> 17) % 409);
  const Point at = slot_at(world, 0);
  effects::blood::spill_on(world, 1, 0, at[0] + 819, at[1] - 3686, at[2] + 819, 8, 1);
}

}  // namespace

// A character with `control_state` set gets the new state there and begins it at step 0; with
// `control_state` 0 the number goes to `state_step` instead. `n` is cut to a byte in both cases.
void switch_state(world::World& world, std::size_t k, std::int32_t n) {
  if (k >= world.chars.slots.size()) return;
  chars::Character& c = world.chars.slots[k];
  if (c.control_state != 0) {
    c.control_state = static_cast<std::uint8_t>(n);
    c.state_step = 0;
  } else {
    c.state_step = static_cast<std::uint8_t>(n);
  }
}

// Works through one step or a few on each call. A step that sets something up once moves the
// number on and falls through, so the next step starts in the same call and later calls do not
// repeat the setup. The fallthrough is needed because the switch has already chosen its case when
// `go_to_step` changes the word behind `step`.
void bound_opening(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  std::int32_t& step = step_of(world);
  const auto say = [&](std::int32_t m) { script::say_spoken(world, io, m, LIST_A, f.voice_count); };
  switch (step) {
    case 0:
      f.voice_count = 0;
      f.look_stamp = 0;
      // These requests are repeated on each call until step 0 is left. `place` passes only when
      // all files are in, so the two characters after it need no wait of their own.
      for (const std::int32_t kind : {27, 34, 31}) chars::models::load_model(world, io.loads, kind);
      if (!place(world, io, 0, 27)) break;
      clear_character(world, 1, 31);
      clear_character(world, 2, 34);
      // With these switches on, `endings::cutscene_tracks` places slots 0, 1 and 2 from the track.
      f.scene_flags[endings::VESSA] = f.scene_flags[endings::QUARA] = f.scene_flags[endings::BRNIA] = 1;
      world.environment.spot_gain = 2867;
      go_to_step(world, 1);
      break;
    case 1:
      talks::slot_action(world, 0, 21);
      talks::slot_action(world, 1, 5);
      talks::slot_action(world, 2, 10);
      go_to_step(world, 2);
      break;
    case 2:
      unlocked(world, 0, 0);
      go_to_step(world, 3);
      hospital::steps::start_fade(world, 7);
      break;
    case 3:
      if (hospital::steps::fade_wait(world, 7)) go_to_step(world, 4);
      break;
    case 4:
      unlocked(world, 0, 1);
      go_to_step(world, 5);
      [[fallthrough]];
    case 5:
      // The message moves the step on when it is done; the hold only keeps the track playing under
      // it.
      say(15);
      hold(world, 0, 16);
      break;
    case 6: go_to_step(world, 7); [[fallthrough]];
    case 7:
      say(21);
      hold(world, 17, 31);
      break;
    case 8: window(world, 17, 31); break;
    case 9:
      talks::slot_action(world, 0, 22);
      go_to_step(world, 10);
      [[fallthrough]];
    case 10: run(world, 32, 37); break;
    // The braces end the life of the two points before the next case label, since a switch may not
    // jump past their initialisation. The blast runs from slot 1 toward slot 0 on the ground, so
    // only x and z are passed.
    case 11: {
      world.save.clear_story_flag(576);
      go_to_step(world, 12);
      const Point from = slot_at(world, 1);
      const Point to = slot_at(world, 0);
      effects::heat::start(f.blast, *world.data, world.random, from[0], from[2], to[0], to[2]);
      [[fallthrough]];
    }
    case 12:
      say(22);
      hold(world, 32, 59);
      effects::heat::update(f.blast, world, &world.random);
      break;
    case 13:
      talks::slot_action(world, 0, 23);
      go_to_step(world, 14);
      [[fallthrough]];
    case 14:
      hold(world, 32, 59);
      // The blast is updated here too, or it would stand still as soon as the message of step 12
      // ended.
      effects::heat::update(f.blast, world, &world.random);
      if (last_area::timer_passes(world, 4096)) go_to_step(world, 15);
      break;
    case 15:
      talks::slot_action(world, 0, 24);
      // The step's message runs for this frame only: the step moves on by
      // one more whatever it answered.
      say(23);
      world.environment.spot_gain = 2457;
      f.look_stamp = 1;
      // `step` is a reference, so this adds to whatever the message left: 16 if it is still
      // running, 17 if it ended in this call and moved the step itself.
      go_to_step(world, step + 1);
      window(world, 61, 91);
      break;
    case 16: window(world, 61, 91); break;
    case 17:
      if (hospital::steps::fade_wait(world, 3)) next_step(world);
      break;
    default:
      // Step 0 lets the next phase start at its own beginning. Only slot 0 is given up; slots 1
      // and 2 keep their characters and switches.
      go_to_step(world, 0);
      f.scene_phase = QUARRA;
      talks::remove_slot(world, 0);
      f.scene_flags[endings::VESSA] = 0;
      break;
  }
  // From Vessa's last move on the opening is drawn blurred, with no grey.
  if (f.look_stamp == 1) frame::looks::ask(world, 0, frame::looks::MOTION_BLUR, false);
}

// Most models are asked for ahead of the step that places them, so that they load while track
// frames play: kind 39 is asked at step 0 and placed at 4, kind 36 at 19 and 23, kind 37 at 23 and
// 26. Slot 1 is used from step 0 on without being placed, so its character must already be there.
void first_opening(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  std::int32_t& step = step_of(world);
  const auto say = [&](std::int32_t m) { script::say_spoken(world, io, m, LIST_B, f.voice_count); };
  switch (step) {
    case 0:
      if (!world.files.empty()) break;
      f.voice_count = 0;
      f.track_name = "LAST3";
      f.track_time = 0;
      load(world, io, 39);
      talks::stop_corve(world, 51);
      talks::slot_action(world, 1, 19);
      sound::requests::sfx::play_at_with_pitch(world, 1670, slot_at(world, 1), 200, 0);
      world.environment.spot_gain = 2867;
      visible(world, 1, 1);
      for (const std::int32_t flag : {591, 592, 593, 575}) world.save.clear_story_flag(flag);
      world.save.set_story_flag(576);
      f.scene_flags[endings::QUARA] = 1;
      // The step is set before the crossfade is asked for, because `crossfade_to` moves it on by
      // itself; set afterwards, it could undo that move.
      go_to_step(world, 1);
      sound::requests::crossfade_to(world, 29);
      break;
    case 1: sound::requests::crossfade_to(world, 29); break;
    case 2: window(world, 0, 12); break;
    case 3: window(world, 13, 37); break;
    case 4:
      if (!place(world, io, 3, 39)) break;
      f.scene_flags[endings::DRO] = 1;
      go_to_step(world, 5);
      break;
    case 5:
      talks::slot_action(world, 3, 25);
      go_to_step(world, 6);
      [[fallthrough]];
    case 6: window(world, 38, 51); break;
    case 7: window(world, 52, 58); break;
    case 8:
      // The track is pinned to frame 59 for the message of step 9, which plays no window of its
      // own.
      f.track_time = 59 * 4096;
      talks::slot_action(world, 3, 24);
      talks::slot_action(world, 1, 20);
      world.save.set_story_flag(591);
      go_to_step(world, 9);
      [[fallthrough]];
    case 9: say(51); break;
    case 10:
      action_to_end(world, 1, 21);
      hold(world, 60, 78);
      break;
    case 11:
      talks::slot_action(world, 1, 22);
      go_to_step(world, 12);
      [[fallthrough]];
    case 12:
      say(57);
      hold(world, 60, 78);
      break;
    case 13:
      // The action's end and the window's both lead to step 14.
      action_to_end(world, 3, 18);
      // Step 14 is given as a fixed number, so if the action and the window end in the same call
      // the step still does not go past it.
      if (play(world, 79, 100, {20, false, false})) go_to_step(world, 14);
      break;
    case 14:
      talks::slot_action(world, 3, 19);
      f.track_time = 101 * 4096;
      go_to_step(world, 15);
      [[fallthrough]];
    case 15: say(61); break;
    case 16:
      talks::slot_action(world, 1, 23);
      world.environment.spot_gain = 2457;
      world.save.clear_story_flag(591);
      go_to_step(world, 17);
      [[fallthrough]];
    case 17:
      say(66);
      hold(world, 102, 116);
      break;
    case 18: window(world, 102, 116); break;
    case 19:
      talks::remove_slot(world, 1);
      // Slot 4 is freed for kind 36, which is asked for just below and placed there at step 23.
      talks::remove_slot(world, 4);
      f.scene_flags[endings::OSK] = f.scene_flags[endings::QUARA] = 0;
      load(world, io, 36);
      talks::slot_action(world, 3, 20);
      world.environment.spot_gain = 2867;
      go_to_step(world, 20);
      [[fallthrough]];
    case 20: window(world, 117, 156); break;
    case 21:
      // While this switch is 1, `endings::update_world_objects` draws the object and turns it
      // further each frame, down from -1906.
      f.scene_flags[endings::BIN] = 1;
      f.bin_turn = -1906;
      world.save.clear_story_flag(576);
      sound::requests::play_new_song(world);
      go_to_step(world, 22);
      [[fallthrough]];
    case 22: window(world, 157, 193); break;
    case 23:
      if (!place(world, io, 4, 36)) break;
      // Asked for only after `place` has passed: a request made before it would keep slot 4
      // waiting for kind 37 as well.
      load(world, io, 37);
      go_to_step(world, 24);
      [[fallthrough]];
    case 24: play(world, 194, 280, {15, false, true}); break;
    case 25:
      if (!map::chunks::chunks_loaded(world, io.loads)) break;
      go_to_step(world, 26);
      [[fallthrough]];
    case 26:
      f.scene_flags[endings::OSK] = 1;
      if (!place(world, io, 5, 37)) break;
      // Kind 37 stays hidden in slot 5 so that step 35 can exchange it for slot 4 within one call,
      // with nothing left to load.
      visible(world, 5, 0);
      talks::slot_action(world, 4, 2);
      world.environment.spot_gain = 2457;
      sound::voice::seek_line(world, BURST_LINE);
      go_to_step(world, 27);
      [[fallthrough]];
    case 27: run(world, 281, 313); break;
    case 28:
    case 29:
    case 30:
      sound::requests::tasks::request(world, BURST_LINE);
      go_to_step(world, 31);
      [[fallthrough]];
    case 31:
      hold(world, 281, 320);
      // A line still playing is left to finish; step 32 then waits for the burst's own line to
      // begin.
      if (!sound::voice::playing(world)) go_to_step(world, 32);
      break;
    case 32:
      // The burst comes with the line; a line that cannot play holds nothing.
      if (!sound::voice::begun(world)) {
        hold(world, 281, 320);
        break;
      }
      go_to_step(world, 33);
      [[fallthrough]];
    case 33:
      // The burst starts from the place last stored for BIN, the object that step 34 then switches
      // off.
      effects::heat::start_burst(f.burst, *world.data, world.random, f.track_point);
      set_phase(world, 9);
      go_to_step(world, 34);
      [[fallthrough]];
    case 34:
      // Frame 321 stands still while the timer runs, and only the burst goes on moving.
      f.track_time = 321 * 4096;
      if (last_area::timer_passes(world, 4096)) go_to_step(world, 35);
      f.scene_flags[endings::BIN] = 0;
      effects::heat::update_burst(f.burst, world);
      break;
    case 35:
      f.scene_flags[endings::OSK] = 0;
      talks::remove_slot(world, 4);
      f.scene_flags[endings::USK] = 1;
      visible(world, 5, 1);
      talks::slot_action(world, 5, 1);
      go_to_step(world, 36);
      [[fallthrough]];
    case 36:
      // `pending` is tested as well, so that a line asked for but not yet heard still counts as
      // unfinished.
      if (!sound::voice::playing(world) && !sound::voice::pending(world)) {
        load(world, io, 31);
        go_to_step(world, 37);
      }
      effects::heat::update_burst(f.burst, world);
      hold(world, 322, 391);
      break;
    case 37:
      // The result is tested here, unlike in a plain window, because frame 391 has to be pinned
      // and the player stopped in the same call that moves the step on.
      if (play(world, 322, 391, {20, true, false})) {
        go_to_step(world, 38);
        f.track_time = 391 * 4096;
        talks::stop_corve(world, 51);
      }
      break;
    case 38:
      if (map::chunks::chunks_loaded(world, io.loads)) go_to_step(world, 39);
      world.environment.spot_gain = 2867;
      f.track_time = 392 * 4096;
      break;
    case 39:
      say(68);
      world.save.set_story_flag(591);
      break;
    case 40:
      if (place(world, io, 1, 31)) go_to_step(world, 41);
      break;
    case 41:
      f.scene_flags[endings::QUARA] = 1;
      talks::slot_action(world, 1, 22);
      world.environment.spot_gain = 2457;
      f.track_time = 393 * 4096;
      go_to_step(world, 42);
      [[fallthrough]];
    case 42: say(70); break;
    case 43:
      talks::slot_action(world, 3, 22);
      world.environment.spot_gain = 2867;
      f.scene_flags[endings::QUARA] = 0;
      // Slot 1 is emptied after a single message; kind 31 is asked for again at step 53 and placed
      // again at step 55.
      talks::remove_slot(world, 1);
      go_to_step(world, 44);
      [[fallthrough]];
    case 44:
      say(71);
      hold(world, 394, 417);
      break;
    case 45:
      load(world, io, 41);
      go_to_step(world, 46);
      [[fallthrough]];
    case 46: window(world, 394, 417); break;
    case 47:
      if (map::chunks::chunks_loaded(world, io.loads)) go_to_step(world, 48);
      break;
    case 48:
      if (!place(world, io, 0, 41)) break;
      f.scene_flags[endings::LITL] = 1;
      world.save.set_story_flag(576);
      world.environment.spot_gain = 2048;
      go_to_step(world, 49);
      [[fallthrough]];
    case 49:
      window(world, 418, 498);
      // The blood comes from slot 0's position, so it flows only in this step, while the little
      // Vexarch stands there; step 50 removes him and clears it.
      blood_flow(world);
      break;
    case 50:
      talks::remove_slot(world, 5);
      talks::remove_slot(world, 0);
      f.scene_flags[endings::USK] = f.scene_flags[endings::LITL] = 0;
      load(world, io, 22);
      // 1 marks the last model as asked for; step 52 makes it 2 once the model is placed.
      f.last_model = 1;
      talks::stop_corve(world, 171);
      talks::slot_action(world, 3, 24);
      effects::blood::clear(world);
      world.environment.spot_gain = 2867;
      go_to_step(world, 51);
      [[fallthrough]];
    case 51: window(world, 499, 509); break;
    case 52:
      if (!place(world, io, 2, 22)) break;
      f.last_model = 2;
      f.scene_flags[endings::BOS] = 1;
      go_to_step(world, 53);
      break;
    case 53:
      switch_state(world, 2, 2);
      load(world, io, 31);
      world.environment.spot_gain = 3276;
      go_to_step(world, 54);
      [[fallthrough]];
    case 54: window(world, 510, 539); break;
    case 55:
      if (!place(world, io, 1, 31)) break;
      f.scene_flags[endings::QUARA] = 1;
      go_to_step(world, 56);
      break;
    case 56:
      talks::stop_corve(world, 51);
      talks::slot_action(world, 1, 28);
      world.environment.spot_gain = 3686;
      go_to_step(world, 57);
      [[fallthrough]];
    case 57: window(world, 540, 586); break;
    case 58:
      // Steps 58, 60 and 62 share the start frame 587 and differ in their ends, 615, 629 and 730.
      // The first two ends are cues: for the bone glows at step 59 and for slot 1's action 24 at
      // step 61.
      run(world, 587, 615);
      world.environment.spot_gain = 3276;
      break;
    case 59: {
      set_phase(world, 10);
      auto& e = world.effects.ending;
      // Old glows are dropped and the origin is set before the new ones start; they are not drawn
      // until step 62.
      e.bone_glows.clear();
      e.origin = {262144, 0, -262144};
      effects::ending::start_bone_glows(world);
      go_to_step(world, 60);
      [[fallthrough]];
    }
    case 60: run(world, 587, 629); break;
    case 61:
      talks::slot_action(world, 1, 24);
      go_to_step(world, 62);
      [[fallthrough]];
    case 62: window(world, 587, 730); break;
    case 63:
      if (hospital::steps::fade_wait(world, 3)) next_step(world);
      break;
    default:
      go_to_step(world, 0);
      f.scene_phase = END;
      // Slot 2 and its BOS switch are left alone, so the Vexarch stays in place for what follows.
      talks::remove_slot(world, 3);
      talks::remove_slot(world, 1);
      f.scene_flags[endings::DRO] = f.scene_flags[endings::QUARA] = 0;
      break;
  }
  // Tested after the switch, on the step as it now stands: the call that passes from 61 to 62
  // already draws the glows, and the one that leaves 63 no longer does.
  if (step == 62 || step == 63) effects::ending::draw_bone_glows(world);
}

}  // namespace game::maps::places::map7_s03::before_fight
