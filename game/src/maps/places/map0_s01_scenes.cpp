// The cafe's event scenes: the waking talk with Vessa, the creature breaking
// in, the town map, the radio, the items taken; and the load waits that the
// talk and the town map begin.

#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/air_skrell/mod.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/routines.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/held.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/paper.hpp"
#include "game/src/maps/places/map0_s01.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/maths.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map0_s01 {
namespace {

using Point = std::array<std::int32_t, 3>;

constexpr std::int32_t VESSA = 26;
constexpr std::int32_t CREATURE = 2;
constexpr std::int32_t TOWN_MAP = 1;
// A skip joins the talk's ordinary ending: 52 waits for black, 53 goes to 48, and 48 cleans up for
// both paths.
constexpr std::int32_t SKIP_TO = 52;
constexpr std::int32_t BORDERS_SLIDE_IN = 18;
constexpr std::int32_t BORDERS_SHOWN = 20;
constexpr Point VESSA_LEAVES{3276, -4915, 1103872};

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
std::int32_t& track_time(world::World& world) { return st(world).track_time; }
std::int32_t delta(const world::World& world) { return world.clock.delta_time; }

// Goes to step n with the sub-steps cleared.
void go(world::World& world, std::int32_t n) { go_to_step(world, n); }
// Counts in 4096ths of a second (2049 is about half a second, 6145 about 1.5) on the uncapped
// delta, unlike the track ramps. It relies on go having cleared the timer on the way into the
// step.
bool waited(world::World& world, std::int32_t n) {
  timer(world) += world.clock.delta_time_uncapped;
  return timer(world) >= n;
}
// Callers change step first and call this afterwards, since go clears the sub-steps and steps[7]
// is set here.
void fade_out(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 3;
  world.steps[7] = 1;
}
void fade_in(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 7;
}
bool black(world::World& world) { return fade_once(world, true); }
void talk_say(world::World& world, StepIo& io, std::int32_t message) { say(world, io, message, TALK_VOICES); }

// Ramp from `from` at `rate` a second, stopping at `to`.
void ramp(world::World& world, std::int32_t from, std::int32_t rate, std::int32_t to) {
  // For example, 0x31000 to 0x8B000 at 3 is frame 49 to frame 139 at 3 frames a second, 30
  // seconds. The time lives in the State and is not reset by a step change, so steps that repeat
  // the same arguments carry on one ramp.
  track_time(world) = talks::rise(track_time(world), from, to, rate, delta(world));
}
// Ramp from `from` at `rate` a second without a stop; once past `past`: the
// time becomes `then` (when given) and the scene goes to `next`.
void ramp_past(world::World& world, std::int32_t from, std::int32_t rate, std::int32_t past,
               std::optional<std::int32_t> then, std::int32_t next) {
  track_time(world) = talks::grow(track_time(world), from, rate, delta(world));
  // The test is strict, so the time has run beyond `past` when the step changes. `then` takes back
  // the overshoot; without it the surplus is kept for the next ramp.
  if (track_time(world) <= past) return;
  if (then) track_time(world) = *then;
  go(world, next);
}
// The window scene's growth: up to `to` at `rate`; at `to` the scene goes on.
void grow_to(world::World& world, std::int32_t rate, std::int32_t to, std::int32_t next) {
  const std::int64_t t = std::int64_t{track_time(world)} + std::int64_t{rate} * delta(world);
  // Capping at `to` is what lets the equality test below succeed: rate 15 with delta 128 adds
  // 1920, and a last addition that would overshoot lands on `to` itself.
  track_time(world) = static_cast<std::int32_t>(std::min<std::int64_t>(t, to));
  if (track_time(world) == to) go(world, next);
}
// The talk's waking growth: 7.8 frames a second.
std::int32_t waking(world::World& world) {
  // 31948 / 4096 is 7.8, so delta 128 adds 998. A negative time becomes 0 with nothing added in
  // that frame.
  const std::int32_t t = track_time(world);
  if (t < 0) return 0;
  return static_cast<std::int32_t>(std::int64_t{t} + std::int64_t{delta(world)} * 31948 / 4096);
}

// Called in steps 10 to 13 whatever is being said, because step 12 waits for both of its results:
// track_time at 0x30000 and vessa_actions at 2. The first action starts past frame 38, the second
// once the first character's animation has ended.
void vessa_talk_actions(world::World& world) {
  advance(world);
  State& s = st(world);
  if (s.vessa_actions == 0 && s.track_time > 0x26000) {
    talks::set_action(world, 10);
    talks::stop_corve(world, 110);
    st(world).vessa_actions = 1;
  } else if (s.vessa_actions == 1 && talks::first_animation_ended(world)) {
    talks::set_action(world, 11);
    st(world).vessa_actions = 2;
  }
}

void end_talk(world::World& world) {
  end_event(world);
  camera_back(world);
  world.events.border_status = events::screen::BORDERS_OUT;
  fade_in(world);
  sound::requests::tasks::request(world, 23);
  world.save.set_story_flag(49);
  // talk calls place_by_track right after this; the negative time keeps it from putting the camera
  // back on the track.
  track_time(world) = -1;
}

// One frame of the talk. A step that starts a pose goes to the next one and falls through, so the
// pose and the first frame of its ramp or message come together. Steps with no go of their own,
// such as 1 and 16, are moved on inside the call they make.
void talk_step(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.events.border_status = BORDERS_SHOWN;
      world.fade.status = 4;  // black at once
      world.save.item_toggles &= ~1u;
      world.play_flags.set(flag_words::play::KEEPS_TIME | flag_words::play::CAFE_SCENES |
                            flag_words::play::BORDERS_KEEP_CAMERA);
      s.voice_counter = s.vessa_actions = s.vessa_shown = 0;
      read_track(world, io.loads);
      // Job 0 leads to job 1, which spawns Vessa and raises the step to 1. While loads are still
      // out the function returns below, and resume_after_loads later does the rest of this frame's
      // work.
      st(world).load_job = 0;
      if (after_loads(world, io) == 0) return;
      if (step(world) != 1) break;
      [[fallthrough]];
    case 1: sound::requests::crossfade_to(world, 9); break;
    case 2:
      talks::stop_corve(world, 77);
      fade_in(world);
      // Weapon 32 stands just for the hold_last_weapon call; straight after it the weapon is -1
      // again.
      world.held.weapon = 32;  // item 160's hand model
      items::held::hold_last_weapon(world.held);
      world.held.weapon = -1;
      world.held.hidden = 1;
      go(world, 3);
      break;
    case 3:
      // The player stays unshown until the fade-in has finished (status 1); step 5 shows him just
      // before the track time starts to run.
      world.corve.shown = 0;
      go(world, 4);
      [[fallthrough]];
    case 4:
      if (world.fade.status == 1) go(world, 5);
      break;
    case 5:
      world.corve.shown = 1;
      go(world, 6);
      [[fallthrough]];
    case 6:
      track_time(world) = waking(world);
      if (track_time(world) > 0x5000) go(world, 7);
      break;
    case 7:
      // The time is held at frame 26 while the message lasts. From there step 8's next addition
      // passes the limit and is set back to exactly frame 26.
      track_time(world) = std::min(waking(world), 0x1A000);
      talk_say(world, io, 15);
      break;
    case 8:
      track_time(world) = waking(world);
      if (track_time(world) > 0x1A000) {
        track_time(world) = 0x1A000;
        go(world, 9);
      }
      break;
    case 9:
      talks::stop_corve(world, 78);
      s.vessa_shown = 1;
      go(world, 10);
      [[fallthrough]];
    case 10:
    case 11:
    case 12:
    case 13: {
      // The step is copied because talk_say may change it; testing the copy keeps the next step's
      // branch from running in the same frame.
      const std::int32_t at = step(world);
      if (at == 10) talk_say(world, io, 16);
      if (at == 11) talk_say(world, io, 17);
      if (at == 12 && st(world).track_time == 0x30000 && st(world).vessa_actions == 2) go(world, 13);
      if (at == 13) talk_say(world, io, 18);
      vessa_talk_actions(world);
      break;
    }
    case 14:
      ramp(world, 0x31000, 3, 0x8B000);
      talk_say(world, io, 25);
      break;
    case 15:
      track_time(world) = 0x8C000;
      go(world, 16);
      [[fallthrough]];
    case 16: talk_say(world, io, 35); break;
    case 17:
      if (waited(world, 4916)) go(world, 18);
      break;
    case 18:
      talks::stop_corve(world, 93);
      go(world, 19);
      [[fallthrough]];
    // With no `then`, whatever passes frame 152 is kept, and step 21 repeats the same start and
    // rate to carry the ramp on to frame 159.
    case 19: ramp_past(world, 0x8D000, 10, 0x98000, std::nullopt, 20); break;
    case 20:
      talks::stop_corve(world, 53);
      go(world, 21);
      [[fallthrough]];
    case 21:
      sound::voice::seek_line(world, 4108);
      ramp_past(world, 0x8D000, 10, 0x9F000, 0x9F000, 22);
      break;
    case 22:
      talks::set_action(world, 7);
      sound::requests::tasks::request(world, 4108);
      go(world, 23);
      [[fallthrough]];
    case 23:
      ramp(world, 0xA0000, 10, 0xAD000);
      if (events::messages::draw_map_message(world, io, 43) >= 1) go(world, 24);
      break;
    case 24:
      talks::stop_corve(world, 71);
      go(world, 25);
      [[fallthrough]];
    case 25:
      ramp(world, 0xAE000, 10, 0xB8000);
      talk_say(world, io, 44);
      break;
    case 26:
      talks::stop_corve(world, 51);
      talks::set_action(world, 8);
      go(world, 27);
      [[fallthrough]];
    case 27:
      ramp(world, 0xB9000, 10, 0xC2000);
      talk_say(world, io, 45);
      break;
    case 28:
      track_time(world) = 0xC3000;
      talks::set_action(world, 5);
      go(world, 29);
      [[fallthrough]];
    case 29: talk_say(world, io, 46); break;
    case 30:
      if (waited(world, 6145)) go(world, 31);
      break;
    case 31: talk_say(world, io, 49); break;
    case 32:
      talks::set_action(world, 1);
      go(world, 33);
      [[fallthrough]];
    case 33: ramp_past(world, 0xCF000, 20, 0xDE000, 0xDE000, 34); break;
    case 34:
      talks::set_action(world, 6);
      go(world, 35);
      [[fallthrough]];
    case 35:
      // Steps 35 to 37 give the same ramp, frames 223 to 251 at 5 a second, so the camera's
      // movement runs on through this message, the 0.6 second pause and the next message.
      ramp(world, 0xDF000, 5, 0xFB000);
      talk_say(world, io, 51);
      break;
    case 36:
      ramp(world, 0xDF000, 5, 0xFB000);
      if (waited(world, 2458)) go(world, 37);
      break;
    case 37:
      ramp(world, 0xDF000, 5, 0xFB000);
      talk_say(world, io, 55);
      break;
    case 38:
      talks::set_action(world, 9);
      talks::stop_corve(world, 76);
      go(world, 39);
      [[fallthrough]];
    case 39:
      ramp(world, 0xFC000, 10, 0x118000);
      talk_say(world, io, 57);
      break;
    // If message 57 ends before step 39's ramp does, this step runs it out to frame 280 before the
    // action changes.
    case 40: ramp_past(world, 0xFC000, 10, 0x118000, 0x118000, 41); break;
    case 41:
      talks::set_action(world, 5);
      go(world, 42);
      [[fallthrough]];
    case 42: ramp_past(world, 0x119000, 10, 0x128000, 0x128000, 43); break;
    case 43:
      talks::stop_corve(world, 51);
      track_time(world) = 0x129000;
      go(world, 44);
      [[fallthrough]];
    case 44: talk_say(world, io, 58); break;
    case 45:
      talks::stop_corve(world, 90);
      talks::set_action(world, 1);
      go(world, 46);
      [[fallthrough]];
    case 46: ramp_past(world, 0x12A000, 10, 0x134000, 0x134000, 47); break;
    case 47:
      s.vessa_shown = 0;
      sound::requests::sfx::play_at_with_pitch(world, 1357, VESSA_LEAVES, 128, 0);
      go(world, 48);
      [[fallthrough]];
    case 48:
      // The skip path arrives here too, without having gone through step 47. Slot 0 is emptied
      // before load_alone frees the models.
      if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
      sound::requests::tasks::request(world, 19);
      load_alone(world, io.loads);
      items::inventory::add_to(world, 160, 15);
      go(world, 49);
      fade_out(world);
      break;
    case 49:
      if (black(world)) go(world, 50);
      break;
    case 50:
      // After a skip the time is still that of the step left behind, so it is set to frame 308
      // here for both paths.
      track_time(world) = 0x134000;
      if (waited(world, 2049)) go(world, 51);
      break;
    // No case matches -1, so the next frame takes the default branch and ends the talk.
    case 51: step(world) = -1; break;
    case 52:
      if (black(world)) go(world, 53);
      break;
    case 53: go(world, 48); break;
    default: end_talk(world); break;
  }
}

// The creature's place along the "BIRD" track, a little ahead along its facing.
void creature_ahead(world::World& world, std::int32_t time) {
  place_first(world, "BIRD", time);
  chars::Character& c = first_character(world);
  const maths::Sines sines = world.data->tables.sine;
  const auto at = [&](std::int32_t i) { return i < static_cast<std::int32_t>(sines.size()) ? std::int32_t{sines[static_cast<std::size_t>(i)]} : 0; };
  const std::int32_t facing = c.rotation[1];
  c.position[0] = maths::add(c.position[0], (at(facing & 0xFFF) * 819) >> 12);
  c.position[2] = maths::add(c.position[2], (at((facing + 1024) & 0xFFF) * 819) >> 12);
}

// Runs after each window_step, on the time that step left. Before step 20 the creature's place is
// not touched; step 19 has already moved to 20 when this runs, so the creature joins the track in
// that same frame.
void window_tail(world::World& world) {
  const std::int32_t t = track_time(world);
  if (t < 0) return;
  place_corve(world, t);
  if (step(world) >= 20) creature_ahead(world, t);
  camera_along_track(world, t);
}

void window_end(world::World& world) {
  end_event(world);
  talks::stop_corve(world, 4);
  world.corve.speed = 9420;
  world.play_flags.clear(flag_words::play::KEEPS_TIME | flag_words::play::CAFE_SCENES);
}

void shatter(world::World& world, const Point& pane, std::uint16_t strength, std::int16_t piece,
             std::uint16_t half_width, std::uint16_t half_height, std::uint16_t spacing) {
  // This point differs from the pane just in x, so the line between the two runs straight along
  // the x axis.
  const Point facing{1228, pane[1], pane[2]};
  effects::glass::shatter(world, pane, facing, strength, piece, half_width, half_height, spacing);
}

// Built like talk_step, but it requests no track: the one in the State has to be there already,
// taken by the town map scene or by creature_arrives.
void window_step(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      maps::autosave(world);
      world.save.set_story_flag(50);
      // radio_static requests these two sounds just on the first play pass, so they are requested
      // here; flag 52 then makes it refresh their level.
      sound::requests::tasks::request(world, 1321);
      sound::requests::tasks::request(world, 1322);
      world.save.set_story_flag(52);
      world.corve.x = 5324;
      world.corve.z = 1104691;
      world.corve.angles[1] = 56;
      s.track_time = 0x1A000;
      world.fade.speed = 0;
      world.events.border_status = BORDERS_SLIDE_IN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      s.voice_counter = 0;
      go(world, 1);
      sound::requests::crossfade_to(world, 30);
      break;
    case 1: sound::requests::crossfade_to(world, 30); break;
    case 2:
      if (corve_stopped(world)) go(world, 3);
      break;
    case 3:
      talks::stop_corve(world, 91);
      go(world, 4);
      [[fallthrough]];
    case 4: grow_to(world, 15, 0x25000, 5); break;
    case 5: say(world, io, 62, WINDOW_VOICES); break;
    case 6:
      if (waited(world, 2049)) go(world, 7);
      break;
    case 7: say(world, io, 63, WINDOW_VOICES); break;
    case 8:
      talks::stop_corve(world, 92);
      go(world, 9);
      [[fallthrough]];
    case 9: grow_to(world, 15, 0x34000, 10); break;
    case 10:
      // Flag 45 swaps the building for its outside models, and the radio drops to 128 along with
      // it. These writes repeat in each frame of the 1.5 second wait; max lifts the time to frame
      // 53 and does not lower it.
      s.track_time = std::max(s.track_time, 0x35000);
      s.radio_level = 128;
      world.save.set_story_flag(45);
      if (waited(world, 6145)) go(world, 11);
      break;
    case 11:
      talks::stop_corve(world, 53);
      go(world, 12);
      [[fallthrough]];
    case 12: grow_to(world, 15, 0x4B000, 13); break;
    case 13:
      talks::stop_corve(world, 89);
      // The radio level, the inside models (through 46) and the jump from frame 75 to 76 change
      // together, undoing what step 10 set up.
      s.radio_level = 224;
      world.save.set_story_flag(46);
      s.track_time = 0x4C000;
      go(world, 14);
      [[fallthrough]];
    case 14: grow_to(world, 18, 0x73000, 15); break;
    case 15:
      // The panes break at frames 115 and 146. Each burst has its own step, so it happens once and
      // not in each frame of the growth.
      shatter(world, {3276, -5734, 1096499}, 10240, 204, 2457, 1638, 409);
      sound::requests::sfx::play_at_with_pitch(world, 1373, Point{3276, -7372, 1096499}, 128, 0);
      go(world, 16);
      [[fallthrough]];
    case 16: grow_to(world, 18, 0x92000, 17); break;
    case 17:
      shatter(world, {3276, -5734, 1121894}, 12288, 327, 1638, 1638, 237);
      sound::requests::sfx::play_at_with_pitch(world, 1374, Point{3276, -7372, 1081753}, 128, 0);
      sound::requests::sfx::play_at_with_pitch(world, 1375, Point{3276, -7372, 1081753}, 128, 0);
      go(world, 18);
      [[fallthrough]];
    case 18: grow_to(world, 18, 0x93000, 19); break;
    case 19:
      // The same rule as nudge_creature, which is private to the other source file.
      if (!world.chars.slots.empty()) {  // no creature: nothing to nudge, no slot made
        std::uint8_t& st_step = world.chars.slots[0].state_step;
        if (st_step == 1 || st_step == 3 || st_step == 5) ++st_step;
      }
      go(world, 20);
      break;
    case 20: grow_to(world, 18, 0x9A000, 21); break;
    case 21: {
      world.save.set_story_flag(47);
      if (!world.chars.slots.empty()) {
        chars::Character& c = world.chars.slots[0];
        const std::int16_t k = chars::air_skrell::start_keyframe(world, 39);
        c.anim.status = 39;
        c.anim.keyframe = k;
        c.anim.time = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t{k}) << 12);
        c.state_step = 7;
      }
      world.events.border_status = events::screen::BORDERS_OUT;
      // Has to be set before window_tail runs in this same frame, which would otherwise take the
      // camera back to the track.
      s.track_time = -1;
      camera_back(world);
      window_end(world);
      break;
    }
    default: window_end(world); break;
  }
}

void map_still(world::World& world, StepIo& io) {
  world.track.paper.display = {1, TOWN_MAP};
  world.track.paper.marker = 88;
  paper::draw_still(world, io);
}
void map_off(world::World& world) { world.track.paper.display = {0, 0}; }

// Step 3 of the town map: the map and its question.
void town_map_question(world::World& world, StepIo& io) {
  // Answer 1 takes the map and 2 closes it; while the answer is none of the three the step stays,
  // and the question is drawn again in the next frame.
  map_still(world, io);
  const std::int32_t answer = events::messages::draw_map_message(world, io, 59);
  if (answer == 1) go(world, 6);
  if (answer == 2) go(world, 4);
  if (answer == 3) go(world, 0);  // the scene begins again
}

std::int32_t fade_status(const world::World& world) { return world.fade.status; }

}  // namespace

// ---- the load waits ----

std::int32_t after_loads(world::World& world, StepIo& io) {
  // Loops because job 0 asks for a further load: Vessa's model has to be in before job 1 spawns
  // her. A return of 0 leaves load_job as it was, so the next call tries again.
  for (;;) {
    if (!shared::loads_done(world, io)) return 0;
    State& s = st(world);
    // The job is taken out before its work is done, so it runs once; with NO_LOAD_JOB the default
    // branch answers 1.
    const std::uint8_t job = std::exchange(s.load_job, NO_LOAD_JOB);
    switch (job) {
      case 0:
        take_track(world, io.loads);
        chars::models::free_models(world);
        chars::models::load_model(world, io.loads, VESSA);
        st(world).load_job = 1;
        continue;
      case 1:
        chars::spawn::spawn(world, VESSA, 0, 18022, 1105510, 0, 2);
        st(world).track_time = 0;
        clear_counters(world);
        ++step(world);
        return 1;
      case 2:
        // place_first needs both the track and a spawned creature, hence this order. The step goes
        // up twice, from 9 to 11, where town_map just waits for the fade.
        take_track(world, io.loads);
        clear_counters(world);
        ++step(world);
        chars::spawn::spawn(world, CREATURE, 0, 0, 0, 0, 12);
        place_first(world, "BIRD", 0);
        camera_along_track(world, 0);
        // These are the values fly_past compares with for equality: its wait lasts while the
        // player stays on them, and flag 38 is what lets it begin.
        world.corve.x = 18784;
        world.corve.z = 1094800;
        world.corve.angles[1] = 1024;
        world.save.set_story_flag(38);
        clear_counters(world);
        ++step(world);
        return 1;
      case 3:
        clear_counters(world);
        ++step(world);
        return 1;
      default: return 1;
    }
  }
}

// Looks with peek because st would put this place's State in place of another's.
bool waits_for_loads(world::World& world) {
  const State* s = peek<State>(world.place);
  return s && s->load_job != NO_LOAD_JOB;
}

bool resume_after_loads(world::World& world, StepIo& io) {
  // Read before after_loads, which empties it. Each branch then does what the interrupted step
  // would have done next: the talk's crossfade and placing, the fade check of the town map's step
  // 9, or its question.
  const std::uint8_t job = st(world).load_job;
  if (after_loads(world, io) == 0) return false;
  switch (job) {
    case 0:
    case 1:
      sound::requests::crossfade_to(world, 9);
      place_by_track(world);
      break;
    case 2:
      if (fade_status(world) == 1) {
        clear_counters(world);
        ++step(world);
      }
      break;
    case 3: town_map_question(world, io); break;
    default: break;
  }
  return true;
}

// The counter runs on from message to message, so a scene's voice list is in speaking order; the
// talk, the window and the radio scenes set it to 0 at their start.
void say(world::World& world, StepIo& io, std::int32_t message, std::span<const std::uint32_t> voices) {
  script::say_spoken(world, io, message, voices, st(world).voice_counter);
}

void load_alone(world::World& world, engine::loads::Loads& loads) {
  chars::models::free_models(world);
  chars::models::load_model(world, loads, CREATURE);
}

// ---- the scenes ----

void talk(world::World& world, StepIo& io) {
  const std::int32_t at = step(world);
  // A skip is taken from step 6, when the loads and the fade-in are over, up to step 46; from 47
  // on the ending is already under way. The placing is done here as well because talk_step is
  // passed over in this frame.
  if (at >= 6 && at <= 46 && skip_pressed(world)) {
    go(world, SKIP_TO);
    fade_out(world);
    place_by_track(world);
    return;
  }
  talk_step(world, io);
  // place_by_track goes through st, which would replace another place's State, hence the variant
  // test. While loads are out, the new track or Vessa may not be there to place.
  if (world.place.variant == State::VARIANT && !waits_for_loads(world)) place_by_track(world);
}

void window(world::World& world, StepIo& io) {
  window_step(world, io);
  window_tail(world);
}

void town_map(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      go(world, 1);
      fade_out(world);
      break;
    case 1:
      if (black(world)) go(world, 2);
      break;
    case 2:
      paper::read_map_picture(world, io, TOWN_MAP);
      paper::map_screen(world, io, true);
      world.clock.minimum_frames = 1;
      fade_in(world);
      // Job 3 just raises the step to 3. If it has to wait, resume_after_loads draws the question
      // in place of the case below.
      st(world).load_job = 3;
      if (after_loads(world, io) == 0) return;
      [[fallthrough]];
    case 3: town_map_question(world, io); break;
    case 4:
      map_still(world, io);
      if (black(world)) go(world, 5);
      break;
    case 5:
      map_off(world);
      paper::map_screen(world, io, false);
      fade_in(world);
      step(world) = -1;
      break;
    case 6: {
      // TOWN_MAP doubles as a bit number: 1u << 1 sets the value 2. Flag 38 follows later, in load
      // job 2.
      world.save.paper_maps |= 1u << TOWN_MAP;
      State& s = st(world);
      s.requested.reset();
      if (auto asked = files::queue::request_record<records::anims::Cutscene>(world.files, io.loads,
                                                                              "cutscenes/CAFE2")) {
        st(world).requested = script::Requested{asked->load, asked->ticket};
      }
      go(world, 7);
      [[fallthrough]];
    }
    case 7:
      map_still(world, io);
      if (black(world)) go(world, 8);
      break;
    case 8:
      map_off(world);
      paper::map_screen(world, io, false);
      fade_in(world);
      go(world, 9);
      [[fallthrough]];
    case 9:
      st(world).load_job = 2;
      if (after_loads(world, io) == 0) return;
      // after_loads has left the step at 11, so a finished fade makes it 12 and the event ends in
      // the next frame; otherwise step 11 goes on waiting.
      if (fade_status(world) == 1) ++step(world);
      break;
    case 10:
    case 11:
      if (fade_status(world) == 1) ++step(world);
      break;
    default: end_event(world); break;
  }
}

void radio_off(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      sound::notes::direct::key_off(world, 1321);
      sound::notes::direct::key_off(world, 1322);
      // With 52 cleared, radio_static stops refreshing the two sounds just keyed off.
      world.save.clear_story_flag(52);
      st(world).voice_counter = 0;
      go(world, 1);
      break;
    case 1: say(world, io, 68, RADIO_VOICES); break;
    default:
      end_event(world);
      world.save.set_story_flag(51);
      break;
  }
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  const auto take = [&](std::int32_t item, std::int32_t flag, std::int32_t message) {
    events::items::take_item(world, io, item, 1, flag, message);
  };
  switch (script) {
    case 2: {
      // When event 2 is itself the running one, number 0 is passed; it lies outside 13 and 14, so
      // common_pickup answers with FALLBACK.
      const pickups::Common p = common_pickup(world, world.events.running == 2 ? 0 : world.events.point);
      events::items::take_item(world, io, p.item, p.count, p.flag, p.message);
      break;
    }
    case 3: talk(world, io); break;
    case 5: window(world, io); break;
    case 6: take(128, 35, 60); break;
    case 7:
      take(224, 36, 61);
      world.map.light_on = false;
      world.save.item_toggles |= 2u;
      break;
    case 8: town_map(world, io); break;
    case 9:
      take(225, 37, 64);
      // The same bit that the talk clears at its start; setting it again in later frames of this
      // event changes nothing.
      world.save.item_toggles |= 1u;
      break;
    case 11: radio_off(world, io); break;
    default: end_event(world); break;  // no scene here: the event just ends
  }
}

}  // namespace game::maps::places::map0_s01
