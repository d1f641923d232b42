// The hospital's entrance: the talk with the Drossler along the cutscene
// track "cutscenes/HP1F03", its voice lines, its skip and its end.
#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/events.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map3_s00.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s00 {
namespace {

constexpr std::int32_t DROSSLER = 38;
constexpr std::array<std::int32_t, 3> SOUNDS{387481, -4915, 415744};
constexpr std::array<std::int32_t, 3> POOLS[] = {{392396, 0, 414801}, {393420, 0, 413982}, {393625, 0, 412385}};
constexpr std::int32_t SKIP_TO = 36;
constexpr std::int32_t BORDERS_SHOWN = 20, BORDERS_OUT = 22;

std::int32_t& step(world::World& world) { return world.steps[5]; }
// The talk's place on the cutscene track, 4096 to a frame. While it is negative, place_by_track
// leaves the player, the Drossler and the camera alone.
std::int32_t& track_time(world::World& world) { return st(world).part.timer; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }

void sound(world::World& world, std::uint32_t n) { sound::requests::sfx::play_at_with_pitch(world, n, SOUNDS, 128, 0); }
void animating(world::World& world, std::uint8_t on) {
  if (!world.chars.slots.empty()) world.chars.slots[0].anim.unlocked = on;
}
// Gives the Drossler action `action` and goes to step `to`.
void act(world::World& world, std::int32_t action, std::int32_t to) {
  talks::set_action(world, action);
  go_to_step(world, to);
}
void rise(world::World& world, std::int32_t from, std::int32_t to) {
  track_time(world) = talks::rise(track_time(world), from, to, 10, dt(world));
}
// The track time from `from` on grows by 15 a unit of time; past `past` it
// is held there and the talk goes to `next`.
void walk_on(world::World& world, std::int32_t from, std::int32_t past, std::int32_t next) {
  const std::int32_t was = track_time(world);
  const std::int32_t t = talks::grow(was, from, 15, dt(world));
  track_time(world) = t;
  // The end is tested only if the time had reached `from` before this call, so the call that
  // enters the range can't also leave it. In step 25, going from 745000 to 745600 passes 745472:
  // the time is set back to 745472 and step 26 follows. Step 27 then grows on from that value.
  if (was >= from && t > past) {
    track_time(world) = past;
    go_to_step(world, next);
  }
}

void end_of_talk(world::World& world) {
  end_event(world);
  world.fade.speed = 0;
  world.fade.status = 7;
  world.events.border_status = BORDERS_OUT;
  camera_back(world);
  sound::requests::tasks::request(world, 19);
  // talk calls place_by_track right after this step. The negative time makes it return early, so
  // the camera given back above isn't put on the track again.
  track_time(world) = -1;
  world.save.set_story_flag(197);
  // update_world_objects shows the trunk only while flag 198 is unset, so the trunk is gone from
  // here on.
  world.save.set_story_flag(198);
  maps::weapon_back(world);
}

void talk_step(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 1: act(world, 6, 2); break;
    case 2:
      animating(world, 0);
      if (fade_once(world, false)) next_step(world);
      break;
    case 3:
      animating(world, 1);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      // The rate 49152 is 12 frames a second in Q12 and the limit 40960 is frame 10, so this step
      // lasts a little over 0.8 seconds.
      if (run_timeline(world, 49152, 40960)) next_step(world);
      break;
    case 5:
      if (talks::first_animation_ended(world)) step(world) = 6;
      rise(world, 45056, 102400);
      say(world, io, 15);
      break;
    case 6:
      talks::set_action(world, 7);
      talks::stop_corve(world, 115);
      // Step 7 is set before run_timeline, so that next_step counts on from 7 if the limit is
      // passed in this same call.
      go_to_step(world, 7);
      say(world, io, 15);
      if (run_timeline(world, 40960, 102400)) next_step(world);
      break;
    case 7:
      say(world, io, 15);
      if (run_timeline(world, 40960, 102400)) next_step(world);
      break;
    case 8: go_to_step(world, 9); [[fallthrough]];
    case 9:
      say(world, io, 15);
      // The result isn't used: at 446464 the track time stops and the pose holds, while moving on
      // is left to the spoken message.
      run_timeline(world, 40960, 446464);
      break;
    case 10:
      say(world, io, 16);
      run_timeline(world, 40960, 446464);
      break;
    case 11:
      say(world, io, 17);
      if (count_time(world) > 28672) next_step(world);
      run_timeline(world, 40960, 446464);
      break;
    case 12: act(world, 8, 13); [[fallthrough]];
    case 13:
      say(world, io, 17);
      run_timeline(world, 40960, 446464);
      break;
    case 14:
      if (fade_once(world, true)) next_step(world);
      break;
    case 15:
      // The track time jumps ahead between the fade-out of step 14 and the fade-in of step 16,
      // which hides the cut.
      track_time(world) = 450560;
      talks::stop_corve(world, 51);
      talks::set_action(world, 5);
      next_step(world);
      world.fade.speed = 0;
      world.fade.status = 7;
      world.steps[7] = 1;
      break;
    case 16:
      if (fade_once(world, false)) next_step(world);
      break;
    case 17: say(world, io, 20); break;
    case 18:
      track_time(world) = 454656;
      say(world, io, 23);
      break;
    case 19: wait(world, 6145, true); break;
    case 20: say(world, io, 34); break;
    case 21: act(world, 9, 22); [[fallthrough]];
    case 22:
      rise(world, 458752, 712704);
      wait(world, 6145, true);
      break;
    case 23:
      say(world, io, 41);
      run_timeline(world, 40960, 712704);
      break;
    case 24: act(world, 1, 25); [[fallthrough]];
    case 25: walk_on(world, 716800, 745472, 26); break;
    case 26:
      talks::stop_corve(world, 72);
      go_to_step(world, 27);
      [[fallthrough]];
    case 27: walk_on(world, 716800, 901120, 28); break;
    case 28:
      talks::set_action(world, 10);
      talks::stop_corve(world, 51);
      go_to_step(world, 29);
      [[fallthrough]];
    case 29:
      rise(world, 905216, 991232);
      say(world, io, 44);
      break;
    case 30:
      last_area::remove_first(world);
      track_time(world) = 995328;
      // Steps 30 to 35 come in pairs: the first acts once and starts a wait, the second only waits
      // for the same length. Keeping them apart stops the sounds from starting again every frame.
      wait_from(world, 31, 820, true);
      break;
    case 31: wait(world, 820, true); break;
    case 32:
      sound(world, 1309);
      wait_from(world, 33, 4916, true);
      break;
    case 33: wait(world, 4916, true); break;
    case 34:
      sound(world, 1310);
      wait_from(world, 35, 2868, true);
      break;
    case 35: wait(world, 2868, true); break;
    case 36:
      if (fade_once(world, true)) go_to_step(world, 37);
      break;
    case 37:
      track_time(world) = 995328;
      // A skip goes from as early as step 4 straight to step 36 and so misses step 30. The last
      // track time and the removal are repeated here for that path.
      last_area::remove_first(world);
      next_step(world);
      break;
    default: end_of_talk(world); break;
  }
}

}  // namespace

void say(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).voice_line);
}

std::int32_t track_read(world::World& world, StepIo&) {
  // The spawn position is only a start; place_by_track below moves the Drossler onto the track
  // within this same call.
  chars::spawn::spawn(world, DROSSLER, 0, 409600, 409600, 0, 3);
  talks::clear_action(first_character(world));
  world.events.border_status = BORDERS_SHOWN;
  State& s = st(world);
  // Must come before place_by_track, which would place nothing if the timer were still negative
  // from an earlier end of the talk.
  s.part.timer = 0;
  s.voice_line = 0;
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
  for (const auto& p : POOLS) effects::blood::pool_at(world, p[0], p[1], p[2], 72, 2, 1);
  last_area::put_weapon_away(world);
  next_step(world);
  place_by_track(world);
  return 1;
}

void place_by_track(world::World& world) {
  const std::int32_t t = track_time(world);
  if (t < 0) return;
  shared::place_corve(world, t);
  shared::place_first(world, "DRO", t);
  shared::camera_along_track(world, t);
}

bool run_timeline(world::World& world, std::int32_t rate, std::int32_t limit) {
  // Unsigned, so a very long step wraps and isn't a signed overflow. A delta of 137 at rate 40960
  // gives 5611520 >> 12 = 1370.
  const auto gain = (static_cast<std::uint32_t>(world.clock.delta_time) * static_cast<std::uint32_t>(rate)) >> 12;
  const std::int64_t sum = std::int64_t{track_time(world)} + gain;
  track_time(world) = static_cast<std::int32_t>(std::min<std::int64_t>(sum, limit));
  // Landing exactly on the limit is not yet past it. From 40000 a gain of 1370 makes 41370, so
  // with limit 40960 the time is stored as 40960 and the result is true.
  return sum > limit;
}

void talk(world::World& world, StepIo& io) {
  // Read once before anything runs, so a step entered during this call gets the faster clock below
  // only from the next call on.
  const std::int32_t began = step(world);
  if (began == 0) {
    corve::scripts::freeze(world);
    sound(world, 1310);
    world.save.set_story_flag(1427);
    shared::ask_track(world, io, "cutscenes/HP1F03");
    shared::wait_then(world, io, track_read);
    return;
  }
  if (began >= 4 && began <= 31 && skip_pressed(world)) {
    skip_to_black(world, SKIP_TO);
    place_by_track(world);
    return;
  }
  // The talk's late steps run half as fast again: every later reader of the
  // step's time sees it too.
  if (began >= 24 && began <= 27) world.clock.delta_time = (world.clock.delta_time * 3) >> 1;
  talk_step(world, io);
  place_by_track(world);
}

}  // namespace game::maps::places::map3_s00
