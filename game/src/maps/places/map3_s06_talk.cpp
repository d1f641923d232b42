// The hospital where Quarra is met: the talk with her along the cutscene
// track "cutscenes/HSPTL2", its door sounds, the ambience brought back, its
// skip and its end with the key left behind.
#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map3_s06.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/ambience.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s06 {
namespace {

constexpr std::array<std::int32_t, 3> DOOR_SOUNDS{387481, -4915, 415744};
constexpr std::int32_t SKIP_TO = 30, KEY_LEFT = 297;
constexpr std::int32_t BORDERS_SHOWN = 20, BORDERS_OUT = 22;
constexpr std::uint32_t HUM = 1522;  // the floor above's hum, still sounding

std::int32_t& step(world::World& world) { return world.steps[5]; }
// Negative means nothing is placed from the track: `place_by_track` returns at once, which is how
// `end_of_talk` lets go of the characters and the camera.
std::int32_t& track_time(world::World& world) { return st(world).part.timer; }
void animating(world::World& world, std::uint8_t on) {
  world.corve.upper_anim.unlocked = on;
  world.corve.lower_anim.unlocked = on;
}
void fade_in(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 7;
}
// The track time from `from` at the least grows by `halves` half frames a
// second up to `to`; true when the sum went past it.
bool run_track(world::World& world, std::int32_t halves, std::int32_t from, std::int32_t to) {
  std::int32_t& t = track_time(world);
  // A time short of the stretch jumps straight to its start, so a stretch whose message ended
  // early is cut and the next begins on its own first frame.
  if (t < from) {
    t = from;
    return false;
  }
  // Times are Q12 frames. With 12 halves and a `delta_time` of 4096 (one second), 12 * 4096 >> 1 =
  // 24576, or six frames. The sum is 64-bit so that neither the product nor the addition can
  // overflow before the clamp.
  const std::int64_t sum = std::int64_t{t} + ((std::int64_t{halves} * world.clock.delta_time) >> 1);
  t = static_cast<std::int32_t>(std::min<std::int64_t>(sum, to));
  return sum > to;
}
void run_early(world::World& world) { run_track(world, 12, 0, 159744); }

// The door sounds of a step while fewer than `all` have played: the step's
// counter runs and each sound comes once its time has passed.
void door_sounds(world::World& world, std::uint8_t all, std::int32_t first, std::uint32_t first_sound,
                 std::int32_t second, std::uint32_t second_sound) {
  if (st(world).door_sounds == all) return;
  world.steps[8] += world.clock.delta_time;
  // At most one sound plays in a call, as the second is tried only when the first did not play. In
  // step 6 the first comes once the counter is past 1228 and the second past 6553; the count is
  // then 2 and the function returns early.
  if (!door_sound_after(world, first, 0, first_sound) && all > 1) door_sound_after(world, second, 1, second_sound);
}

// Reached from the last step and also after a skip, so it restores whatever the passed-over steps
// would have: animations locked in step 2, Corve hidden in step 20, and the removal done in step
// 27.
void end_of_talk(world::World& world) {
  animating(world, 1);
  end_event(world, true);
  camera_back(world);
  track_time(world) = -1;
  weapon_back(world);
  world.events.border_status = BORDERS_OUT;
  fade_in(world);
  world.save.set_story_flag(295);
  sound::requests::tasks::request(world, 19);
  last_area::remove_first(world);
  world.corve.shown = 1;
  // The talk gives the flashlight back switched on.
  flashlight::set(world, true);
}

// One call runs one step; a step that only sets things up falls through to the one that repeats,
// so no frame is lost between them. Steps 0 and 3 are handled in `talk` and must not get here,
// where `default` would end the talk.
void talk_step(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 1:
      fade_in(world);
      chars::models::free_models(world);
      chars::models::load_model(world, io.loads, QUARRA);
      talks::stop_corve(world, 117);
      go_to_step(world, 2);
      [[fallthrough]];
    case 2:
      if (world.fade.status == 1) next_step(world);
      animating(world, 0);
      break;
    case 4:
      // Nothing else in this step moves the counter: `say` does so when the message is over,
      // whatever the track has reached.
      say(world, io, 15);
      run_early(world);
      break;
    case 5:
      animating(world, 1);
      st(world).door_sounds = 0;
      go_to_step(world, 6);
      [[fallthrough]];
    case 6:
      say(world, io, 16);
      run_early(world);
      // `say` may just have moved to step 7, so the step is checked again before its sounds run.
      if (step(world) == 6) door_sounds(world, 2, 1228, 1309, 6553, 1310);
      break;
    case 7:
      // The talk stays here, with the track time held, until the ambience start returns 0.
      if (sound::ambience::start(world) != 0) break;
      go_to_step(world, 8);
      [[fallthrough]];
    case 8: {
      State& s = st(world);
      s.ambience_wait = static_cast<std::int16_t>(s.ambience_wait + world.clock.delta_time);
      // 8192 is two seconds in Q12; the track goes on towards its limit of 159744 meanwhile.
      if (s.ambience_wait > 8192) go_to_step(world, 9);
      run_early(world);
      break;
    }
    case 9: say(world, io, 17); break;
    case 10: wait(world, 6144); break;
    case 11:
      talks::set_action(world, 11);
      go_to_step(world, 12);
      [[fallthrough]];
    case 12:
      say(world, io, 18);
      run_track(world, 13, 163840, 245760);
      break;
    case 13:
      // Step 12 ends with its message; this finishes the same stretch in silence if the track is
      // not yet at 245760.
      if (run_track(world, 13, 163840, 245760)) go_to_step(world, 14);
      break;
    case 14:
      if (fade_once(world, true)) go_to_step(world, 15);
      break;
    case 15:
      talks::stop_corve(world, 51);
      talks::set_action(world, 0);
      go_to_step(world, 16);
      fade_in(world);
      world.steps[7] = 1;
      // The jump to the next stretch is made between the fade out of step 14 and the fade in of
      // step 16.
      track_time(world) = 249856;
      break;
    case 16:
      track_time(world) = 249856;
      if (fade_once(world, false)) go_to_step(world, 17);
      break;
    case 17: wait(world, 8192); break;
    case 18:
      say(world, io, 19);
      run_track(world, 4, 249856, 409600);
      break;
    case 19:
      talks::set_action(world, 9);
      go_to_step(world, 20);
      [[fallthrough]];
    case 20:
      say(world, io, 25);
      // The same start as in step 18 with a later end, so the time carries on from where that step
      // left it.
      run_track(world, 4, 249856, 516096);
      // Corve is hidden from frame 120 on (120 * 4096 = 491520) until step 21 shows him again.
      if (track_time(world) > 491519) world.corve.shown = 0;
      break;
    case 21:
      talks::set_action(world, 10);
      world.corve.shown = 1;
      go_to_step(world, 22);
      [[fallthrough]];
    case 22:
      say(world, io, 28);
      run_track(world, 20, 520192, 724992);
      if (step(world) == 22 && count_time(world) > 40140) next_step(world);
      break;
    case 23:
      talks::set_action(world, 0);
      go_to_step(world, 24);
      [[fallthrough]];
    case 24:
      // The same message and stretch as step 22, so the action changes partway without restarting
      // the track.
      say(world, io, 28);
      run_track(world, 20, 520192, 724992);
      break;
    case 25:
      // `update_world_objects` shows the key while this flag is set and 296 is not.
      world.save.set_story_flag(KEY_LEFT);
      talks::set_action(world, 11);
      go_to_step(world, 26);
      [[fallthrough]];
    case 26:
      if (run_track(world, 27, 729088, 794624)) go_to_step(world, 27);
      break;
    case 27:
      talks::stop_corve(world, 111);
      last_area::remove_first(world);
      // Step 6 can leave the count at 2; without the reset, the sound of step 28, which needs a
      // count of 0, would never play.
      st(world).door_sounds = 0;
      go_to_step(world, 28);
      [[fallthrough]];
    case 28:
      say(world, io, 33);
      if (step(world) == 28) door_sounds(world, 1, 2457, 1310, 0, 0);
      run_track(world, 20, 815104, 999424);
      break;
    case 29:
      if (run_track(world, 20, 815104, 999424)) go_to_step(world, 30);
      break;
    case 30:
      if (fade_once(world, true)) go_to_step(world, 31);
      break;
    case 31:
      track_time(world) = 999424;
      st(world).quarra_on_track = 0;
      go_to_step(world, 32);
      break;
    case 32:
      if (sound::ambience::start(world) != 0) break;
      go_to_step(world, 33);
      [[fallthrough]];
    default: end_of_talk(world); break;
  }
}

}  // namespace

void say(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).voice_index);
}

void place_by_track(world::World& world) {
  const std::int32_t t = track_time(world);
  if (t < 0) return;
  shared::place_corve(world, t);
  if (st(world).quarra_on_track == 1) shared::place_first(world, "QUARA", t);
  shared::camera_along_track(world, t);
}

bool door_sound_after(world::World& world, std::int32_t threshold, std::uint8_t order, std::uint32_t sound) {
  State& s = st(world);
  // `order` must equal the number already played, so a later sound cannot come before an earlier
  // one and none plays twice.
  if (s.door_sounds != order || world.steps[8] <= threshold) return false;
  sound::requests::sfx::play_at_with_pitch(world, sound, DOOR_SOUNDS, 128, 0);
  ++s.door_sounds;
  return true;
}

std::int32_t track_read(world::World& world, StepIo&) {
  State& s = st(world);
  s.part.timer = 0;
  s.ambience_wait = 0;
  s.quarra_on_track = 0;
  s.voice_index = 0;
  s.door_sounds = 0;
  last_area::put_weapon_away(world);
  next_step(world);
  place_by_track(world);
  return 1;
}

std::int32_t quarra_loaded(world::World& world, StepIo& io) {
  chars::spawn::spawn(world, QUARRA, 0, 401408, 409600, 0, 3);
  talks::clear_action(first_character(world));
  // Set before `place_by_track` below, so that Quarra is put on the track in this same call.
  st(world).quarra_on_track = 1;
  next_step(world);
  say(world, io, 15);
  run_early(world);
  place_by_track(world);
  return 1;
}

void talk(world::World& world, StepIo& io) {
  const std::int32_t began = step(world);
  if (began == 0) {
    corve::scripts::freeze(world);
    world.events.border_status = BORDERS_SHOWN;
    world.fade.status = 4;
    world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
    sound::requests::stop(world, HUM);
    shared::ask_track(world, io, "cutscenes/HSPTL2");
    // Nothing is placed before the track is read: the continuation places.
    shared::wait_then(world, io, track_read);
    return;
  }
  if (began == 3) {
    shared::wait_then(world, io, quarra_loaded);
    return;
  }
  // Before step 4 Quarra is not yet spawned, and from step 30 the ending already runs. The flag is
  // set here because the jump may pass over step 25, and the key would then never appear.
  if (began >= 4 && began <= 29 && skip_pressed(world)) {
    go_to_step(world, SKIP_TO);
    world.save.set_story_flag(KEY_LEFT);
  }
  talk_step(world, io);
  place_by_track(world);
}

}  // namespace game::maps::places::map3_s06
