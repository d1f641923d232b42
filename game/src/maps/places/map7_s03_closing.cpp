// The scenes after the last fight: the one right after it on "LAST4" (the
// place's script 3: the Vexarch's end, the bloody Broodel, the sparks, and
// Vessa or Drossler coming), the conversation on "LAST5"
// (the place's script 5), the Broodel's last moves, the talk under sparks and
// the fade; and the closing with Vessa (script 6): on the "ENDC" track she
// comes back in slot 0 among sparks and particles, speaks her last line and
// leaves; the player is handed back. Script 6 stays in its closing phase, so
// a later call only closes again. Script 4 is the closing picture under
// which the credits roll is made ready and its song started: a long form on
// "ENDAA"/"ENDAB" when bound to Vessa, else a short one on "ENDBA"/"ENDBB".

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/chars/npc.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/environment.hpp"
#include "game/src/events.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/maps/places/map7_s03_before_fight.hpp"
#include "game/src/maps/places/map7_s03_endings.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps.hpp"
#include "game/src/maths.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/screens/credits.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s03::endings {
namespace {

// The numbers script::say_spoken takes for the spoken lines, passed along with fight.voice_count.
// LIST_E serves the conversation and LIST_F the closing with Vessa. Both scenes set voice_count to
// zero in step 0, before their first spoken line, so a count left by an earlier scene can't carry
// over.
constexpr std::uint32_t LIST_E[] = {4808, 4803, 4790, 4810, 4779, 4798, 4789, 4755, 4797};
constexpr std::uint32_t LIST_F[] = {4814, 4815};

// The usual play of these scenes: growth at ten times the frame time step, with the event step
// moved on once the time passes `b`. A step that calls it therefore needs no next_step of its own.
// With `keep` false the time is left clamped at `b`, and the next play snaps it up to its own
// start.
bool play(world::World& world, std::int32_t a, std::int32_t b, bool keep = false) {
  return before_fight::play(world, a, b, {20, keep, true});
}
// Lets the track run on between frames 124 and 400 without moving the event step. The steps that
// use it are ended by something else: the spoken line in step 10, and the late fade in step 12.
void track_rule(world::World& world) { before_fight::play(world, 124, 400, {20, false, false}); }

// Sparks at the player's place, the particles started afresh.
void sparks_at_player(world::World& world) {
  auto& e = world.effects.ending;
  // The spark base is kept in a sixteenth of the place's units, so a player at x 573440 gives a
  // base x of 35840. Any other base set by hand needs the same shift.
  e.spark_base = {world.corve.x >> 4, world.corve.y >> 4, world.corve.z >> 4};
  effects::ending::clear_sparks(world);
  effects::ending::start_particles(world);
}

// The track time from `from` grown by `grow(dt)` up to `to`; true the call
// it passes `to` (it is clamped there).
template <typename Grow>
bool track_to(world::World& world, std::int32_t from, std::int32_t to, Grow grow) {
  // Track time is counted in 4096ths of a frame, so frame 69 is 282624. The time is only ever
  // snapped upward here. A time already past `from` is left alone, which lets several calls with
  // the same range carry on from one another.
  std::int32_t& t = world.fight.track_time;
  if (t < from * 4096) {
    t = from * 4096;
    return false;
  }
  // The sum is done in 64 bits because the growth multiplies the frame's time by factors as large
  // as 27852, which would overflow 32 bits from a step time of about 77100.
  const std::int64_t grown = std::int64_t{t} + grow(std::int64_t{world.clock.delta_time});
  // Landing exactly on `to` does not count as passing it. The end is reported by the next call
  // that has any growth, and again by later ones, since the time stays clamped there.
  if (grown <= std::int64_t{to} * 4096) {
    t = static_cast<std::int32_t>(grown);
    return false;
  }
  t = to * 4096;
  return true;
}
// Runs frames 69 to 143 at about 6.8 times the frame time (27852 / 4096). A step time of 128 adds
// 870, a little over a fifth of a frame.
bool first_rule(world::World& world) {
  return track_to(world, 69, 143, [](std::int64_t dt) { return (dt * 27852) >> 12; });
}
// Runs frames 202 to 301 at 6.5 times the frame time, so a step time of 128 adds 832. The result
// is dropped on purpose of pacing: speech and the fade decide when the steps change, and the track
// waits at 301 if they take longer.
void talk_rule(world::World& world) {
  track_to(world, 202, 301, [](std::int64_t dt) { return (dt * 13) >> 1; });
}

// Slot 4's animation at its end keyframe; a slot missing, or a kind the place
// has no animations for, has nothing to wait for.
bool broodel_still(const world::World& world) {
  if (world.chars.slots.size() <= 4) return true;
  const chars::Character& c = world.chars.slots[4];
  if (!chars::npc::anim_table(world, c.kind, false)) return true;
  const auto end = chars::npc::end_keyframe(world, 4);
  // When no end keyframe is found for an animated slot the answer is false, so the caller goes on
  // waiting.
  return end && *end == c.anim.keyframe;
}

// One call of script 5's steps. `step` refers to the shared event step in world.steps[5], but the
// switch reads it once, so a change takes effect on the next call unless the case falls through.
// The track time follows a different rule for each stretch: first_rule up to 143, a pinned 144 for
// speech, a faster play to 201, then talk_rule.
void conversation_steps(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  std::int32_t& step = world.steps[5];
  const auto say = [&](std::int32_t m) { script::say_spoken(world, io, m, LIST_E, f.voice_count); };
  switch (step) {
    case 0:
      f.track_name = "LAST5";
      f.broodel_left = 0;
      talks::stop_corve(world, 51);
      talks::slot_action(world, 4, 3);
      f.voice_count = 0;
      // Starting right at first_rule's lower bound avoids its snapping call, so the track already
      // grows in the call that sets the scene up.
      f.track_time = 69 * 4096;
      sound::requests::tasks::request(world, 4698);
      world.environment.spot_gain = 3276;
      set_phase(world, 7);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      first_rule(world);
      // The step waits for the animation, not for the track. If the track gets to frame 143 first
      // it is held there, and step 2 then finds it at its end without further delay.
      if (broodel_still(world)) next_step(world);
      break;
    case 2:
      if (first_rule(world)) {
        next_step(world);
        sound::requests::tasks::request(world, 19);
      }
      break;
    case 3:
      f.track_time = 144 * 4096;
      say(82);
      break;
    case 4: say(84); break;
    case 5:
      // Queued well ahead of its use: vessa_steps waits for the loads to finish before it makes
      // slot 0 a character of kind 27.
      chars::models::load_model_with_animation(world, io.loads, 27, 156);
      sparks_at_player(world);
      f.spark_state = 0;
      // With `running` at 1, conversation() updates the sparks and runs the step events after the
      // steps, beginning in this same call.
      f.running = 1;
      set_phase(world, 8);
      go_to_step(world, 6);
      [[fallthrough]];
    // A growth of 24 halves is twelve times the frame time, a fifth faster than the other plays.
    // The time ends clamped at 201, and talk_rule then snaps it up to 202.
    case 6: before_fight::play(world, 145, 201, {24, false, true}); break;
    case 7:
      talks::stop_corve(world, 162);
      world.environment.spot_gain = 2867;
      talks::remove_slot(world, 4);
      f.scene_flags[OSK] = 0;
      go_to_step(world, 8);
      [[fallthrough]];
    case 8:
      say(86);
      talk_rule(world);
      break;
    case 9:
      say(87);
      talk_rule(world);
      break;
    case 10:
      say(90);
      talk_rule(world);
      break;
    case 11:
      next_step(world);
      // The fade starts here and step 12 waits for it. talk_rule is still called in both steps so
      // that the track keeps moving underneath the fade.
      hospital::steps::start_fade(world, 3);
      talk_rule(world);
      break;
    case 12:
      if (hospital::steps::fade_wait(world, 3)) next_step(world);
      talk_rule(world);
      break;
    // Reached from step 12. Raising scene_phase from 1 to 2 hands control to conversation()'s next
    // branch, which runs on the following call, and the event step is zeroed so it is ready for
    // reuse.
    default:
      world.steps[5] = 0;
      clear_counters(world);
      ++f.scene_phase;
      world.events.border_status = 22;
      break;
  }
}

// Script 3's steps. Where a step's work moves on to the step after it, that
// step is the work's continuation and the play named ends at the one after.
void after_fight_steps(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  std::int32_t& step = world.steps[5];
  // Story flag 449 splits the scene at step 33. When it is set, steps 33 to 37 bring a character
  // into slot 0 first; when clear, step 33 jumps to 38. Both ways then share steps 38 to 41, with
  // slot 3.
  const bool bound = world.save.story_flag(449);
  // Moves to the following step and makes that step's first play call at once, so no frame is lost
  // between setup and motion. The ranges given here must match those in the following case, or the
  // track would be snapped or ended at the wrong frame.
  const auto then_play = [&](std::int32_t a, std::int32_t b, bool keep = false) {
    go_to_step(world, step + 1);
    play(world, a, b, keep);
  };
  // Finishing loads has to be called on every waiting frame, before the queue is tested. It is
  // true once the file queue is empty.
  const auto loads_wait = [&] {
    chars::models::finish_loads(world, io.loads);
    return world.files.empty();
  };
  switch (step) {
    case 0:
      f.track_name = "LAST4";
      f.track_time = 0;
      f.voice_count = 0;
      talks::stop_corve(world, 182);
      chars::models::load_model(world, io.loads, 37);
      f.running = 0;
      // Resetting the generator makes the draws after this point start from the same state at
      // every showing of the scene.
      world.random.state = 0;
      world.environment.spot_gain = 4096;
      then_play(0, 24);
      break;
    case 1: play(world, 0, 24); break;
    case 2:
      // The timer behind this test is not touched until the files are in, so its 1228 counts from
      // the end of loading, however long that took. Meanwhile the track rests at frame 24.
      if (!loads_wait()) break;
      sound::voice::seek_line(world, 4692);
      if (last_area::timer_passes(world, 1228)) next_step(world);
      break;
    case 3:
      sound::requests::tasks::request(world, 4692);
      before_fight::switch_state(world, 2, 3);
      then_play(25, 175);
      break;
    case 4: play(world, 25, 175); break;
    case 5:
      talks::stop_corve(world, 183);
      set_phase(world, 11);
      // The overshoot is kept because step 7 continues the same stretch with a new range, 176 to
      // 253. A time that ends at frame 200.5 goes on from 200.5 instead of being pulled back to
      // 200, so the change of phase causes no jerk.
      then_play(176, 200, true);
      break;
    case 6: play(world, 176, 200, true); break;
    case 7:
      // Model 37 was queued in step 0 and waited for in step 2, so it is ready here. The call also
      // grows the list to hold slot 5, which is why the next line can index it unchecked. It stays
      // hidden until step 9 shows it.
      before_fight::clear_character(world, 5, 37);
      world.chars.slots[5].anim.visible = 0;
      set_phase(world, 12);
      then_play(176, 253);
      break;
    case 8: play(world, 176, 253); break;
    case 9: {
      f.scene_flags[USK] = 1;
      if (world.chars.slots.size() > 5) world.chars.slots[5].anim.visible = 1;
      talks::slot_action(world, 5, 6);
      // Must be read before slot 2 is removed, since the sparks below are placed at this position.
      const Point at = slot_at(world, 2);  // the place it stood
      talks::remove_slot(world, 2);
      set_phase(world, 13);
      f.scene_flags[BOS] = 0;
      auto& e = world.effects.ending;
      e.spark_base = {at[0] >> 4, at[1] >> 4, at[2] >> 4};
      effects::ending::clear_sparks(world);
      effects::ending::start_particles(world);
      world.save.set_story_flag(592);
      then_play(254, 314);
      break;
    }
    case 10: play(world, 254, 314); break;
    case 11:
      talks::stop_corve(world, 174);
      talks::slot_action(world, 5, 7);
      f.running = 1;
      f.spark_state = 0;
      world.save.set_story_flag(593);
      go_to_step(world, 12);
      [[fallthrough]];
    case 12: play(world, 315, 420); break;
    case 13:
      talks::slot_action(world, 5, 2);
      set_phase(world, 14);
      then_play(421, 475);
      break;
    case 14: play(world, 421, 475); break;
    case 15:
      // This call only brings the track to frame 476. It is told not to move the event step
      // itself, so the explicit go_to_step alone decides that step 16 comes next. Step 23 works
      // the same way.
      before_fight::play(world, 476, 536, {20, false, false});
      go_to_step(world, 16);
      break;
    case 16: play(world, 476, 536); break;
    case 17:
      talks::slot_action(world, 5, 3);
      f.scene_flags[BABY] = 1;
      play_everywhere(world, 1689);
      set_phase(world, 15);
      then_play(537, 600);
      break;
    case 18: play(world, 537, 600); break;
    case 19:
      if (!loads_wait()) break;
      talks::stop_corve(world, 179);
      f.scene_flags[BABY] = 0;
      // As with step 5, the overshoot past 619 is kept and step 21 goes on from there with the
      // range 601 to 635, changing the action without a jump in time.
      then_play(601, 619, true);
      break;
    case 20: play(world, 601, 619, true); break;
    case 21:
      talks::slot_action(world, 5, 4);
      then_play(601, 635);
      break;
    case 22: play(world, 601, 635); break;
    case 23:
      before_fight::play(world, 636, 653, {20, false, false});
      go_to_step(world, 24);
      break;
    case 24: play(world, 636, 653); break;
    case 25:
      talks::stop_corve(world, 180);
      go_to_step(world, 26);
      [[fallthrough]];
    case 26: play(world, 654, 721); break;
    case 27:
      talks::slot_action(world, 5, 8);
      // The model loaded here is the one needed first on each way: 27 for slot 0 when bound, else
      // 39 for slot 3. The bound way queues 39 later, in step 34, and both wait for it in step 38.
      if (bound) {
        chars::models::load_model_with_animation(world, io.loads, 27, 156);
      } else {
        chars::models::load_model_with_animation(world, io.loads, 39, 129);
      }
      sound::requests::stop(world, 1689);
      play_everywhere(world, 1688);
      then_play(722, 752);
      break;
    case 28: play(world, 722, 752); break;
    case 29:
      talks::stop_corve(world, 180);
      talks::slot_action(world, 5, 9);
      world.save.set_story_flag(593);
      then_play(753, 843);
      break;
    case 30: play(world, 753, 843); break;
    case 31:
      talks::stop_corve(world, 181);
      go_to_step(world, 32);
      [[fallthrough]];
    case 32: play(world, 844, 935); break;
    case 33:
      // The unbound way leaves before the load wait below, because step 38 has its own wait. Here
      // the track stays clamped at frame 935 until the chosen step goes on.
      if (!bound) {
        go_to_step(world, 38);
        break;
      }
      if (!loads_wait()) break;
      before_fight::clear_character(world, 0, 27);
      f.scene_flags[VESSA] = 1;
      world.chars.slots[0].anim.visible = 0;
      next_step(world);
      break;
    case 34:
      talks::slot_action(world, 0, 26);
      // Shown only after its action has been set, so the fresh character from step 33 doesn't
      // appear before it has one. Slot 5 goes in the same call, making this an exchange of one
      // figure for the other.
      if (!world.chars.slots.empty()) world.chars.slots[0].anim.visible = 1;
      talks::remove_slot(world, 5);
      chars::models::load_model_with_animation(world, io.loads, 39, 129);
      sound::voice::seek_line(world, 4753);
      f.scene_flags[USK] = 0;
      then_play(936, 975);
      break;
    case 35: play(world, 936, 975); break;
    case 36:
    case 37:
      // Steps 36 and 37 share one body. The setup runs on the first call alone, then falls into
      // the play that step 37 repeats.
      if (step == 36) {
        talks::slot_action(world, 0, 25);
        sound::requests::tasks::request(world, 4753);
        effects::ending::clear_sparks(world);
        go_to_step(world, 37);
      }
      if (play(world, 976, 1058)) sound::requests::tasks::request(world, 19);
      break;
    case 38:
      if (!loads_wait()) break;
      before_fight::clear_character(world, 3, 39);
      next_step(world);
      break;
    case 39:
      talks::slot_action(world, 3, 21);
      f.scene_flags[DRO] = 1;
      then_play(1059, 1122);
      break;
    case 40: play(world, 1059, 1122); break;
    case 41:
      if (hospital::steps::fade_wait(world, 3)) next_step(world);
      break;
    // scene_phase goes from 1 to 2, and after_fight() finishes up on its next call. `running`
    // stays set, so the effects run once more in this call.
    default:
      world.play_state = PlayState::Gameplay;
      world.steps[5] = 0;
      clear_counters(world);
      talks::remove_slot(world, 3);
      f.scene_flags[DRO] = 0;
      sound::requests::stop(world, 1688);
      ++f.scene_phase;
      break;
  }
}

// Script 3's sparks by its track and step, the flash, and its step events.
void after_fight_effects(world::World& world) {
  LastFight& f = world.fight;
  // Read after the steps have run, so the effects follow the step just entered and not the one the
  // call began with.
  const std::int32_t step = world.steps[5];
  if (f.spark_state == 0) {
    if (f.track_time > 700 * 4096) f.spark_state = 1;
  } else if (f.spark_state == 1) {
    // Three bits must all be zero, so with evenly spread bits a burst comes in about one call of
    // eight. In the next state the mask has five bits, which thins the bursts to about one in 32.
    if ((world.random.next() & 0xE00000u) == 0) effects::ending::spark_burst(world);
    if (step > 33) f.spark_state = 2;
  } else if (f.spark_state == 2) {
    if ((world.random.next() & 0x1F00000u) == 0) effects::ending::spark_burst(world);
  }
  // Written afresh on every call. In the scene's last call the event step is already back at 0, so
  // this line and the next also switch the flash off; nothing else here does.
  world.effects.ending.flash_count = step >= 30 && step <= 32 ? 1 : step >= 33 && step <= 39 ? 2 : 0;
  f.flash = step >= 33 && step <= 39 ? 1 : 0;
  // Every scene in these endings has its own entry in event_marks, paired with its own table: 0
  // for this one, 1 for the conversation, 2 and 4 for the short and long closing picture, 3 for
  // Vessa's closing. Sharing an entry would mix up their progress.
  effects::ending::run_step_events(world, effects::ending::step_table(effects::ending::Table::B), 42,
                                   f.event_marks[0]);
}

// The scene's steps; false when it waits for loads (the per-call effects
// are skipped then).
bool vessa_steps(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  std::int32_t& step = world.steps[5];
  switch (step) {
    case 0:
      chars::models::finish_loads(world, io.loads);
      // Model 27 must be in before slot 0 is built from it. Returning false keeps the event step
      // at 0 and the effects off, while vessa_scene still runs the tracks.
      if (!world.files.empty()) return false;
      f.track_name = "ENDC";
      before_fight::clear_character(world, 0, 27);
      f.scene_flags[VESSA] = 1;
      f.voice_count = 0;
      f.track_time = 0;
      sparks_at_player(world);
      f.spark_state = 0;
      f.running = 1;
      world.environment.spot_gain = 2867;
      next_step(world);
      break;
    case 1:
      talks::slot_action(world, 0, 26);
      hospital::steps::start_fade(world, 7);
      go_to_step(world, 2);
      [[fallthrough]];
    case 2: play(world, 0, 23); break;
    case 3:
      effects::ending::clear_sparks(world);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4: play(world, 24, 39); break;
    case 5:
      talks::slot_action(world, 0, 25);
      talks::stop_corve(world, 173);
      go_to_step(world, 6);
      [[fallthrough]];
    case 6: play(world, 40, 122); break;
    case 7:
      // Held at frame 123 on every call until the timer passes, then step 9 snaps it up to 124.
      f.track_time = 123 * 4096;
      if (last_area::timer_passes(world, 4096)) next_step(world);
      break;
    case 8:
      talks::stop_corve(world, 172);
      talks::slot_action(world, 0, 28);
      go_to_step(world, 9);
      [[fallthrough]];
    // Steps 9 to 12 all use 124 as their lower bound, so the track flows on from one to the next
    // without a snap. The kept overshoot does the same at the ends, 162 and 258.
    case 9: play(world, 124, 162, true); break;
    case 10:
      script::say_spoken(world, io, 98, LIST_F, f.voice_count);
      track_rule(world);
      break;
    case 11: play(world, 124, 258, true); break;
    case 12:
      track_rule(world);
      // The order of the two tests matters: fade_wait isn't called until the track is beyond frame
      // 375, so the fade can't begin while the earlier part is still playing.
      if (f.track_time > 375 * 4096 && hospital::steps::fade_wait(world, 3, 1228)) next_step(world);
      break;
    default:
      // Phase 2 makes later calls of vessa_scene take its closing branch, which is where story
      // flag 590 is set. `running` is cleared below, so no sparks or step events follow the last
      // step.
      f.scene_phase = 2;
      stop_all_ending_sounds(world);
      f.running = 0;
      world.events.border_status = 22;
      corve::map_side::unfreeze(world, false);
      world.play_state = PlayState::Gameplay;
      clear_counters(world);
      talks::remove_slot(world, 0);
      break;
  }
  return true;
}


// ---- script 4, the closing picture ----

constexpr std::int32_t FULL_BLEND = 409600;
constexpr std::int32_t AWAY_X = 573440, AWAY_Z = -409600;  // where the player stands on the second track

// A slot the list does not reach is ignored, so callers need not know how many characters exist.
void set_visible(world::World& world, std::size_t slot, std::uint8_t on) {
  if (world.chars.slots.size() > slot) world.chars.slots[slot].anim.visible = on;
}
// Moves just the base of the sparks. Unlike sparks_at_player it neither clears the sparks nor
// restarts the particles, so those in flight carry on.
void sparks_at(world::World& world, const Point& at) {
  world.effects.ending.spark_base = {at[0] >> 4, at[1] >> 4, at[2] >> 4};
}
void player_away(world::World& world) {
  world.corve.x = AWAY_X;
  world.corve.z = AWAY_Z;
}
// The environment's light blended toward preset 17 as `blend` grows.
void toward_night(world::World& world) {
  world.environment.change_presets(world.data->tables3d.light.presets, 17, 17, {1, 0, FULL_BLEND});
}
void light_at_once(world::World& world) {
  // The explicit update applies the presets within this call instead of leaving them for a later
  // one, so a cut to another picture doesn't show the old light.
  environment::set_presets(world, 9, 9);
  environment::environment_update(world);
}
// `blend` grown by rate × the step's time, held at full blend when `capped`.
void blend_by(world::World& world, std::int32_t rate, bool capped) {
  LastFight& f = world.fight;
  // Blend is in 4096ths of a percent-like scale from 0 to 100: full is 100 × 4096. At rate 10 and
  // a step time of 128 it gains 1280, so from 327680 (80) it reaches 409600 after 64 calls. The
  // sum is made in 64 bits before it is capped or wrapped.
  const std::int64_t grown = std::int64_t{f.blend} + std::int64_t{rate} * world.clock.delta_time;
  f.blend = maths::wrap(static_cast<std::uint32_t>(capped ? std::min<std::int64_t>(grown, FULL_BLEND) : grown));
  world.environment.blend_step(f.blend);
}
void cast(world::World& world, std::uint8_t hero, std::uint8_t usk) {
  LastFight& f = world.fight;
  f.scene_flags[HERO] = hero;
  f.scene_flags[USK] = usk;
}
// A fade begun at once with its wait marked begun, the event step moved on.
void advance_into_fade(world::World& world, std::int32_t status, std::int32_t speed) {
  next_step(world);
  hospital::steps::start_fade(world, status, speed);
}
// Writes the fade's state straight away, with no wait to go with it. It is used at the cuts
// between tracks, where the next step plays on in the same call.
void plain_fade(world::World& world, std::int32_t status) {
  world.fade.speed = 0;
  world.fade.status = status;
}

// The long form's steps; false while a step waits for loads or sound.
bool long_closing_steps(world::World& world, StepIo& io) {
  // The long form cuts between two tracks that share one track_time. "ENDAA" plays frames 0 to
  // 154, 155 to 224 and 225 to 340; "ENDAB" plays 0 to 60 and 61 to 121 in between. At every cut
  // the name and the time must be set together, or the new track would start at the old one's
  // frame.
  LastFight& f = world.fight;
  std::int32_t& step = world.steps[5];
  // Plays without moving the event step, for the steps in which a fade and not the track decides
  // when to go on.
  const auto hold = [&](std::int32_t a, std::int32_t b) { before_fight::play(world, a, b, {20, false, false}); };
  switch (step) {
    // Nothing else in this case moves the step on, so step 0 repeats until crossfade_to does.
    case 0: sound::requests::crossfade_to(world, 35); break;
    case 1:
      chars::models::finish_loads(world, io.loads);
      if (!world.files.empty()) return false;
      f.track_name = "ENDAA";
      f.track_time = 0;
      talks::stop_corve(world, 176);
      talks::slot_action(world, 0, 2);
      chars::models::load_model_with_animation(world, io.loads, 37, 21);
      f.show_ura = f.show_under = 1;
      set_visible(world, 5, 0);
      sparks_at_player(world);
      f.spark_state = 0;
      f.running = f.held = 1;
      f.no_random_burst = 0;
      play_everywhere(world, 1688);
      advance_into_fade(world, 7, 0);
      hold(0, 64);
      break;
    case 2:
      if (hospital::steps::fade_wait(world, 7)) next_step(world);
      hold(0, 64);
      break;
    // The track has been running under the fade since step 1, so this play carries on from
    // wherever it got to. Its kept overshoot lets step 5 extend the stretch to frame 68 smoothly.
    case 3: play(world, 0, 64, true); break;
    case 4:
      play_everywhere(world, 1694);
      play_everywhere(world, 1695);
      go_to_step(world, 5);
      [[fallthrough]];
    case 5: play(world, 0, 68); break;
    case 6:
      talks::stop_corve(world, 177);
      play_everywhere(world, 1694);
      talks::slot_action(world, 0, 27);
      sound::requests::tasks::request(world, 4708);
      f.show_ura = 2;
      go_to_step(world, 7);
      [[fallthrough]];
    case 7: play(world, 69, 89); break;
    case 8:
      talks::stop_corve(world, 184);
      talks::slot_action(world, 0, 29);
      go_to_step(world, 9);
      [[fallthrough]];
    case 9: play(world, 90, 98); break;
    case 10:
      // The roll's loading begins here, behind the fade, and step 13 waits for the file queue
      // before prepare_roll uses it.
      screens::credits::load_roll(world, io);
      advance_into_fade(world, 11, 2048);
      break;
    case 11:
      if (hospital::steps::fade_wait(world, 11, 2048)) next_step(world);
      break;
    case 12:
      // From here closing_effects draws no chance bursts and runs just the step events, until step
      // 27 clears this again.
      f.no_random_burst = 1;
      sound::requests::stop(world, 1688);
      play_everywhere(world, 1689);
      go_to_step(world, 13);
      [[fallthrough]];
    case 13:
      world.save.set_story_flag(575);
      chars::models::finish_loads(world, io.loads);
      // Both the sound work and the file queue must be done. Until then the step stays at 13; once
      // ready, one call runs through steps 13, 14 and 15, so slot 5 and the roll are prepared a
      // single time.
      if (world.sound.busy_now() || !world.files.empty()) return false;
      before_fight::clear_character(world, 5, 37);
      set_visible(world, 5, 0);
      screens::credits::prepare_roll(world, f.ending);
      [[fallthrough]];
    case 14:
      talks::stop_corve(world, 178);
      go_to_step(world, 15);
      hospital::steps::start_fade(world, 15, 2048);
      [[fallthrough]];
    case 15:
      // The track rests at frame 98 until the song has started, so the picture and the song go on
      // together from there.
      if (screens::credits::start_song(world, io)) next_step(world);
      break;
    case 16: play(world, 99, 154); break;
    case 17:
      f.track_name = "ENDAB";
      f.track_time = 0;
      f.scene_flags[USK] = 1;
      f.scene_flags[HERO] = f.scene_flags[VESSA] = 0;
      set_visible(world, 5, 1);
      talks::stop_corve(world, 51);
      talks::slot_action(world, 0, 5);
      talks::slot_action(world, 5, 9);
      player_away(world);
      f.show_ura = f.show_under = 0;
      f.held = 0;
      f.spark_state = 0;
      // The base is given by the fixed x and z, matching where player_away has just put the
      // player, with the player's height left as it was.
      sparks_at(world, {AWAY_X, world.corve.y, AWAY_Z});
      world.random.state = 0;
      go_to_step(world, 18);
      [[fallthrough]];
    case 18: play(world, 0, 60); break;
    case 19:
      if (hospital::steps::fade_wait(world, 3)) go_to_step(world, 20);
      break;
    case 20:
      f.track_name = "ENDAA";
      cast(world, 1, 0);
      f.scene_flags[VESSA] = 1;
      // Frame 155 follows the 154 at which step 16 left this track, so the first picture resumes
      // where it stopped.
      f.track_time = 155 * 4096;
      talks::stop_corve(world, 176);
      talks::slot_action(world, 0, 2);
      f.show_ura = 1;
      plain_fade(world, 7);
      toward_night(world);
      // Set after toward_night, so the blend starts at 40 of 100 and grows from there through the
      // play and the fade that follows.
      f.blend = 163840;
      f.held = 1;
      f.spark_state = 0;
      sparks_at_player(world);
      go_to_step(world, 21);
      [[fallthrough]];
    case 21:
      play(world, 155, 224);
      blend_by(world, 3, false);
      break;
    case 22:
      if (hospital::steps::fade_wait(world, 3)) next_step(world);
      blend_by(world, 3, false);
      break;
    case 23:
      talks::slot_action(world, 5, 9);
      talks::stop_corve(world, 51);
      talks::slot_action(world, 0, 5);
      // The growth in steps 21 and 22 is not capped, so the value is put back to exactly full here
      // before the other picture is shown.
      f.blend = FULL_BLEND;
      light_at_once(world);
      f.track_name = "ENDAB";
      f.track_time = 61 * 4096;
      cast(world, 0, 1);
      f.scene_flags[VESSA] = 0;
      player_away(world);
      f.show_ura = 0;
      plain_fade(world, 7);
      sparks_at(world, {AWAY_X, world.corve.y, AWAY_Z});
      go_to_step(world, 24);
      [[fallthrough]];
    // Steps 24, 26 and 28 share the start frame 61 and only push the end out, to 77, 84 and 95.
    // The first two keep their overshoot, so the action and sound changes between them don't
    // disturb the motion.
    case 24: play(world, 61, 77, true); break;
    case 25:
      talks::slot_action(world, 5, 10);
      go_to_step(world, 26);
      [[fallthrough]];
    case 26: play(world, 61, 84, true); break;
    case 27:
      f.spark_state = 0;
      f.held = f.no_random_burst = 0;
      sound::requests::stop(world, 1689);
      play_everywhere(world, 1690);
      go_to_step(world, 28);
      [[fallthrough]];
    case 28: play(world, 61, 95); break;
    case 29: play(world, 96, 121); break;
    case 30:
      if (hospital::steps::fade_wait(world, 3)) next_step(world);
      break;
    case 31:
      f.track_name = "ENDAA";
      // Ends the spark effects for the rest of the long form: closing_picture skips
      // closing_effects while this is 0.
      f.running = 0;
      sparks_at_player(world);
      // The last of the three handed-over sounds. 1688 was stopped in step 12 and 1689 in step 27,
      // so the long form's final step has none of them left to stop.
      sound::requests::stop(world, 1690);
      cast(world, 1, 0);
      f.scene_flags[VESSA] = 1;
      f.track_time = 225 * 4096;
      talks::stop_corve(world, 176);
      talks::slot_action(world, 0, 2);
      f.show_real = 1;
      f.show_ura = 0;
      light_at_once(world);
      toward_night(world);
      plain_fade(world, 7);
      f.blend = 327680;
      go_to_step(world, 32);
      [[fallthrough]];
    case 32:
      play(world, 225, 259);
      blend_by(world, 10, true);
      break;
    case 33:
      play(world, 260, 325, true);
      blend_by(world, 10, true);
      break;
    case 34:
      world.events.border_status = 22;
      advance_into_fade(world, 11, 1638);
      // The hold shares its start with step 33, whose overshoot is kept, so the track glides on
      // towards frame 340 beneath the fade.
      hold(260, 340);
      break;
    case 35:
      if (hospital::steps::fade_wait(world, 11, 1638)) next_step(world);
      hold(260, 340);
      break;
    // scene_phase goes from 0 to 1, which sends closing_picture into its ending branch on the next
    // call.
    default:
      f.show_real = 0;
      f.running = 0;
      world.steps[5] = 0;
      f.blend = FULL_BLEND;
      ++f.scene_phase;
      corve::map_side::unfreeze(world, false);
      world.play_state = PlayState::Gameplay;
      clear_counters(world);
      talks::remove_slot(world, 0);
      break;
  }
  return true;
}

// The short form's steps; false while a step waits for the file queue.
bool short_closing_steps(world::World& world, StepIo& io) {
  // The short form follows the same plan with fewer cuts: "ENDBA" for frames 0 to 160, "ENDBB" for
  // 0 to 60, then "ENDBA" again from 161. The song starts between the second and third parts, in
  // step 7.
  LastFight& f = world.fight;
  std::int32_t& step = world.steps[5];
  switch (step) {
    case 0: sound::requests::crossfade_to(world, 35); break;
    case 1:
      talks::stop_corve(world, 176);
      f.track_name = "ENDBA";
      cast(world, 1, 0);
      f.show_ura = f.show_under = 1;
      plain_fade(world, 7);
      sparks_at_player(world);
      f.spark_state = 0;
      f.running = f.held = 1;
      screens::credits::load_roll(world, io);
      go_to_step(world, 2);
      [[fallthrough]];
    case 2: play(world, 0, 89); break;
    case 3: play(world, 90, 160); break;
    case 4:
      chars::models::finish_loads(world, io.loads);
      // The roll queued in step 1 must be in before prepare_roll below. The track waits clamped at
      // frame 160 meanwhile, and the effects are skipped.
      if (!world.files.empty()) return false;
      f.track_name = "ENDBB";
      f.track_time = 0;
      cast(world, 0, 1);
      f.show_ura = f.show_under = 0;
      talks::stop_corve(world, 51);
      talks::slot_action(world, 5, 11);
      player_away(world);
      world.save.set_story_flag(575);
      screens::credits::prepare_roll(world, f.ending);
      f.held = 0;
      go_to_step(world, 5);
      [[fallthrough]];
    case 5: play(world, 0, 60); break;
    case 6:
      if (hospital::steps::fade_wait(world, 3)) next_step(world);
      break;
    case 7:
      if (screens::credits::start_song(world, io)) next_step(world);
      break;
    case 8:
      f.track_name = "ENDBA";
      talks::remove_slot(world, 5);
      f.track_time = 161 * 4096;
      talks::stop_corve(world, 176);
      cast(world, 1, 0);
      f.running = 0;
      f.show_real = 1;
      plain_fade(world, 7);
      // The blend starts at 70 of 100 and is capped at full, so the light settles while the track
      // is still running to frame 291.
      f.blend = 286720;
      light_at_once(world);
      toward_night(world);
      go_to_step(world, 9);
      [[fallthrough]];
    case 9:
      play(world, 161, 291);
      blend_by(world, 10, true);
      break;
    case 10:
      world.events.border_status = 22;
      advance_into_fade(world, 11, 4096);
      break;
    case 11:
      if (hospital::steps::fade_wait(world, 11, 4096)) next_step(world);
      break;
    default:
      ++f.scene_phase;
      stop_all_ending_sounds(world);
      f.show_real = 0;
      world.steps[5] = 0;
      f.running = 0;
      corve::map_side::unfreeze(world, false);
      world.play_state = PlayState::Gameplay;
      clear_counters(world);
      break;
  }
  return true;
}

// The closing picture's sparks: a burst by chance (or none, when the chance
// is switched off), then the step events unless the burst ended the run.
void closing_effects(world::World& world, bool bound) {
  LastFight& f = world.fight;
  const auto events = [&] {
    if (bound) {
      effects::ending::run_step_events(world, effects::ending::step_table(effects::ending::Table::E), 37,
                                       f.event_marks[4]);
    } else {
      effects::ending::run_step_events(world, effects::ending::step_table(effects::ending::Table::C), 12,
                                       f.event_marks[2]);
    }
  };
  if (f.spark_state > 1) {
    events();
  } else {
    if (bound && f.spark_state == 0) f.spark_state = 1;
    // The switch counts for the long form alone. When it is set no random number is drawn, so the
    // generator's sequence is left as it is.
    if (bound && f.no_random_burst != 0) {
      events();
    } else if ((world.random.next() & 0xE00000u) != 0) {
      events();
    } else {
      effects::ending::spark_burst(world);
      // `running` is tested again because it was checked before the burst, and the burst may have
      // changed it.
      if (f.running == 1) events();
    }
  }
  if (bound) {
    // Taken after the steps have run. The short form leaves flash_count as it finds it.
    const std::int32_t step = world.steps[5];
    world.effects.ending.flash_count = step >= 1 && step <= 6 ? 3 : 0;
  }
}

}  // namespace

void cutscene_start(world::World& world) {
  freeze_for_scene(world);
  world.steps[5] = 0;
  effects::blood::clear(world);
}

void conversation(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  // The phases of the scene: 0 sets up and goes straight on into 1, which runs the steps; 2
  // chooses by story flag 449; 3 hands control back and resets to 0, so that the next scene starts
  // from its own setup.
  if (f.scene_phase == 0) {
    cutscene_start(world);
    world.corve.health = 409600;
    f.scene_phase = 1;
  }
  if (f.scene_phase == 1) {
    // Read before the steps run, so the rumble goes by the step this call starts with.
    const std::int32_t step = world.steps[5];
    if (step >= 6 && step <= 9) rumble(world, 160, 5);
    conversation_steps(world, io);
    if (f.running != 0) effects::ending::update_sparks(world);
    if (f.running == 1) {
      effects::ending::run_step_events(world, effects::ending::step_table(effects::ending::Table::A), 14,
                                       f.event_marks[1]);
    }
  } else if (f.scene_phase == 2) {
    // Phase 3 is set before the choice. Unbound, the code goes on into the closing branch in this
    // same call. Bound, it returns with `running` untouched, and the closing branch is left for
    // the next call.
    f.scene_phase = 3;
    if (world.save.story_flag(449)) {
      // Bound to Vessa: her closing follows with the sparks still running.
      world.save.set_story_flag(584);
      cutscene_tracks(world, io.loads);
      return;
    }
    world.save.set_story_flag(586);
    stop_all_ending_sounds(world);
    f.running = 0;
  }
  if (f.scene_phase >= 3) {
    world.play_state = PlayState::Gameplay;
    world.steps[5] = 0;
    clear_counters(world);
    f.scene_phase = 0;
    world.save.set_story_flag(587);
  }
  cutscene_tracks(world, io.loads);
}

void after_fight(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  if (f.scene_phase == 0) {
    cutscene_start(world);
    f.scene_phase = 1;
  }
  if (f.scene_phase == 1) {
    // Tested before the steps run, so the rumble begins on the call after step 11 has started the
    // sparks.
    if (world.steps[5] >= 12) rumble(world, 160, 5);
    after_fight_steps(world, io);
    if (f.running != 0) after_fight_effects(world);
  } else {
    world.play_state = PlayState::Gameplay;
    world.steps[5] = 0;
    clear_counters(world);
    f.scene_phase = 0;
    world.save.set_story_flag(579);
  }
  cutscene_tracks(world, io.loads);
}

void play_everywhere(world::World& world, std::uint32_t n) { sound::requests::sfx::play_noted(world, n, 0, 0); }

void stop_all_ending_sounds(world::World& world) {
  for (const std::uint32_t n : {1688u, 1689u, 1690u}) sound::requests::stop(world, n);
}

void vessa_scene(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  // Checked first, so that the call after the last step ends here. The phase is not reset, so
  // unlike the other scenes this one does not start over when called again.
  if (f.scene_phase >= 2) {
    world.play_state = PlayState::Gameplay;
    world.steps[5] = 0;
    clear_counters(world);
    world.save.set_story_flag(590);
    return;
  }
  if (f.scene_phase == 0) {
    world.events.border_status = 20;
    world.steps[5] = 0;
    f.scene_phase = 1;
    world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
  }
  // A false from the steps skips the random draw and the step events for this call, while the
  // tracks below are still run.
  if (vessa_steps(world, io) && f.running != 0) {
    if (f.spark_state < 2 && (world.random.next() & 0xE00000u) == 0) effects::ending::spark_burst(world);
    if (f.running == 1) {
      effects::ending::run_step_events(world, effects::ending::step_table(effects::ending::Table::D), 14,
                                       f.event_marks[3]);
    }
  }
  cutscene_tracks(world, io.loads);
}

void closing_picture(world::World& world, StepIo& io) {
  LastFight& f = world.fight;
  if (f.scene_phase != 0) {
    world.play_state = PlayState::Gameplay;
    world.steps[5] = 0;
    clear_counters(world);
    f.scene_phase = 0;
  } else {
    const bool bound = world.save.story_flag(449);
    const std::int32_t step = world.steps[5];
    // The step is read before the steps run, and steps 31 and 8 each move on within their own
    // call. The test for equality therefore holds for a single call, at the cut to the last
    // picture, and the particles run from the next call on.
    if (step == (bound ? 31 : 8)) {
      maps::dry_weather(world, io);  // the ending's weather
    } else if (step > (bound ? 31 : 8)) {
      maps::run_particles(world, io, 1);
    }
    if (step >= 1 && step <= (bound ? 13 : 5)) rumble(world, 160, 5);
    const bool went_on = bound ? long_closing_steps(world, io) : short_closing_steps(world, io);
    if (went_on && f.running != 0) closing_effects(world, bound);
    world.save.set_story_flag(bound ? 583 : 585);
    world.save.set_story_flag(587);
    world.corve.health = 409600;
  }
  // The roll moves under the picture on every call.
  world.credits.time = maths::add(world.credits.time, world.credits.speed);
  // Runs on both branches, so the tracks are also handled in the call that ends the scene.
  cutscene_tracks(world, io.loads);
}

}  // namespace game::maps::places::map7_s03::endings
