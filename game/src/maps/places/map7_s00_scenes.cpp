// The hospital floor's event scripts: a message, the locked door, Teyl's talk
// on "cutscenes/HSPTL6" and the elevator ride down.

#include <algorithm>

#include "game/src/corve/scripts.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/frame/looks.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s00.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s00 {
namespace {

using last_area::Point;
using last_area::timer_passes;

constexpr Point TALK_SOUNDS{59801, -4915, -567296};
// Both are steps that wait for a fade to black and then lead to the scene's normal end, so a
// skipped scene still runs its closing work.
constexpr std::int32_t TALK_SKIP_TO = 27, RIDE_SKIP_TO = 12;
constexpr std::int32_t BORDERS_CLOSE_IN = 18, BORDERS_CLOSED = 21, BORDERS_OPEN_OUT = 22;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }
void go(world::World& world, std::int32_t n) { go_to_step(world, n); }
std::int32_t& track_time(world::World& world) { return st(world).track_time; }

// The fade out of a skip: at the default speed, its wait already begun.
void skip_fade(world::World& world, std::int32_t to) {
  go(world, to);
  world.fade.speed = 0;
  world.fade.status = 3;
  // Written after go, so the 1 stands whatever go leaves in the step words.
  world.steps[7] = 1;
}

void talk_say(world::World& world, StepIo& io, std::int32_t message) { say(world, io, message, TALK_VOICES); }
void ride_say(world::World& world, StepIo& io, std::int32_t message) { say(world, io, message, RIDE_VOICES); }

// The track time below `from` starts there, else it grows by `rate` x the
// frame time step / `per`, up to `to`.
void ramp(world::World& world, std::int32_t from, std::int32_t rate, std::int32_t per, std::int32_t to) {
  std::int32_t& t = track_time(world);
  // The first call below the start only sets the start and adds no time. With rate 5, per 2 and a
  // frame time of 100 the track then gains 250. Reaching the end changes no step: the scene has to
  // move on by its message or timer while the track holds its last frame.
  t = t < from ? from : std::min<std::int32_t>(t + dt(world) * rate / per, to);
}
// The same without its stop; past `past` it is held there and the scene goes to `next`.
void ramp_to(world::World& world, std::int32_t from, std::int32_t rate, std::int32_t past, std::int32_t next) {
  std::int32_t& t = track_time(world);
  if (t < from) {
    t = from;
    return;
  }
  t += dt(world) * rate;
  // Only a time beyond the limit moves the scene on; landing exactly on it waits one more frame.
  if (t > past) {
    t = past;
    go(world, next);
  }
}
// Steps 7, 9 and 10 of the talk: 2.5 track frames a frame step from 4096.
std::int32_t talk_rate(const world::World& world) { return (world.clock.delta_time * 5) >> 1; }

void end_talk(world::World& world) {
  last_area::end_scene(world, true);
  maps::camera_back(world);
  world.events.border_status = BORDERS_OPEN_OUT;
  world.fade.speed = 0;
  world.fade.status = 7;
  flashlight::on_player(world);
  world.save.set_story_flag(471);
  last_area::remove_first(world);
  State& s = st(world);
  // The negative time stops teyl_follow_track, which talk still calls after this step; otherwise
  // the player's new place below would be overwritten from the track.
  s.track_time = -1;
  sound::requests::tasks::request(world, 19);
  st(world).hum_level = 4096;
  maps::weapon_back(world);
  world.corve.x = 72908;
  world.corve.z = -564019;
}

void talk_step(world::World& world, StepIo& io) {
  // Steps 1 and 5 hold nothing but a talk_say, so the step moves on from inside that call. Steps
  // that set something up once, such as 8, 11 and 13, fall through into the step that repeats, so
  // the setup costs no frame. Track times are Q12, 4096 to a frame, and the ramps carry the track
  // from frame 1 to frame 150.
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      // The autosave runs while flag 476 is clear, and the flag is set again right after; keep the
      // three in this order.
      world.save.clear_story_flag(476);
      maps::autosave(world);
      State& s = st(world);
      s.voice_count = 0;
      world.save.set_story_flag(476);
      s.track_request.reset();
      if (auto asked = files::queue::request_record<records::anims::Cutscene>(world.files, io.loads,
                                                                              "cutscenes/HSPTL6")) {
        st(world).track_request = script::Requested{asked->load, asked->ticket};
      }
      // With loads still under way the step stays 0 and the rest of the start is left to
      // resume_after_loads. Otherwise teyl_starts runs now and itself moves on to step 1.
      if (!shared::loads_done(world, io)) {
        st(world).waiting = 1;
        return;
      }
      teyl_starts(world, io);
      break;
    }
    case 1: talk_say(world, io, 15); break;
    case 2:
      if (timer_passes(world, 6144)) go(world, 3);
      break;
    case 3:
      talks::stop_corve(world, 135);
      talks::set_action(world, 9);
      go(world, 4);
      // The fade is started here at the speed step 4 passes to fade_once, and steps[7] marks its
      // wait as begun.
      world.fade.speed = 3276;
      world.fade.status = 7;
      world.steps[7] = 1;
      break;
    case 4:
      if (fade_once(world, false, 3276)) go(world, 5);
      break;
    case 5: talk_say(world, io, 16); break;
    case 6:
      talks::set_action(world, 14);
      go(world, 7);
      [[fallthrough]];
    case 7: {
      talk_say(world, io, 30);
      std::int32_t& t = track_time(world);
      // The track starts at frame 1, and this step ends past frame 44 (0x2C000). The message is
      // asked in the same frame, so text and movement run together.
      if (t <= 4095) {
        t = 4096;
      } else {
        t += talk_rate(world);
        if (t > 0x2C000) next_step(world);
      }
      break;
    }
    case 8:
      talks::stop_corve(world, 136);
      go(world, 9);
      [[fallthrough]];
    case 9:
      talk_say(world, io, 30);
      // The track waits at frame 62 (0x3E000) if the message lasts longer.
      ramp(world, 4096, 5, 2, 0x3E000);
      break;
    case 10:
      // The step may change before the ramp runs, so the track doesn't stall for the frame of the
      // change.
      if (timer_passes(world, 1638)) go(world, 11);
      ramp(world, 4096, 5, 2, 0x3E000);
      break;
    case 11:
      talks::set_action(world, 15);
      world.save.set_story_flag(474);
      next_step(world);
      [[fallthrough]];
    case 12:
      talk_say(world, io, 35);
      if (timer_passes(world, 2048)) next_step(world);
      // Steps 12 and 14 share the limit of frame 65, which is where advance takes over in step 16.
      ramp(world, 4096, 5, 2, 0x41000);
      break;
    case 13:
      talks::stop_corve(world, 137);
      go(world, 14);
      [[fallthrough]];
    case 14:
      talk_say(world, io, 35);
      ramp(world, 4096, 5, 2, 0x41000);
      break;
    case 15: go(world, 16); [[fallthrough]];
    case 16:
      talks::stop_corve(world, 138);
      talks::set_action(world, 16);
      // The step moves to 17 before advance and the message run, so step 17 repeats those two
      // without setting the action again.
      next_step(world);
      advance(world);
      talk_say(world, io, 37);
      break;
    case 17:
      advance(world);
      talk_say(world, io, 37);
      break;
    case 18:
      // Teyl goes as the step reaches 18, the same step from which teyl_follow_track stops placing
      // her.
      last_area::remove_first(world);
      talks::stop_corve(world, 139);
      flashlight::stand_at(world, {66764, -6348, -567705}, -204, 739, world.environment.spot_gain);
      last_area::sound_at(world, 1309, TALK_SOUNDS);
      next_step(world);
      [[fallthrough]];
    case 19:
      talk_say(world, io, 37);
      // The track jumps from frame 81, where advance held it, to 82, then runs at 8 times the
      // frame time up to frame 105 (430080).
      ramp(world, 0x52000, 8, 1, 430080);
      break;
    case 20:
      last_area::sound_at(world, 1310, TALK_SOUNDS);
      world.steps[6] = world.steps[7] = world.steps[8] = 0;
      step(world) = 21;
      // The timer word starts with this frame's uncapped time already counted. A single frame
      // longer than 10240 therefore skips the wait of step 21.
      world.steps[9] = world.clock.delta_time_uncapped;
      if (world.steps[9] > 10240) go(world, 22);
      break;
    case 21:
      if (timer_passes(world, 10240)) go(world, 22);
      break;
    case 22:
      if (events::messages::draw_map_message(world, io, 38) > 0) next_step(world);
      ramp(world, 0x52000, 8, 1, 430080);
      break;
    // The message of step 22 can end before the track does, so this step runs the track out to
    // frame 105 before the scene goes on.
    case 23: ramp_to(world, 0x52000, 8, 430080, 24); break;
    case 24:
      talks::stop_corve(world, 51);
      world.environment.spot_gain = 2457;
      go(world, 25);
      [[fallthrough]];
    case 25:
      if (events::messages::draw_map_message(world, io, 40) > 0) next_step(world);
      // The next stretch starts at frame 106 (0x6A000) and ends at 150 (614400); as before, the
      // step after the message finishes whatever is left.
      ramp(world, 0x6A000, 6, 1, 614400);
      break;
    case 26: ramp_to(world, 0x6A000, 6, 614400, 27); break;
    case 27:
      if (fade_once(world, true)) go(world, 28);
      break;
    case 28:
      // A skipped talk arrives here from any earlier frame, so the track is set to its last one,
      // and the player and camera are placed there once before end_talk.
      track_time(world) = 614400;
      next_step(world);
      break;
    default: end_talk(world); break;
  }
}

// Script 3: Teyl's talk.
void talk(world::World& world, StepIo& io) {
  // Step 0 can't be skipped because its setup and loads must finish, and from 27 on the scene is
  // already ending. After a skip, step 27 still runs in this same call.
  if (step(world) >= 1 && step(world) <= 26 && skip_pressed(world)) skip_fade(world, TALK_SKIP_TO);
  const bool waiting_before = st(world).waiting != 0;
  talk_step(world, io);
  // talk_step may leave the place with another State, and st would then replace it, so the variant
  // is checked first. The track is also left alone in the call that begins the load wait, as
  // teyl_starts hasn't run yet.
  if (world.place.variant == State::VARIANT && !(st(world).waiting != 0 && !waiting_before)) teyl_follow_track(world);
}

// ---- the elevator ride ----

// The door pairs: pair p's leaves are door words 2p and 2p + 1.
void open_pair(world::World& world, std::size_t p) {
  State& s = st(world);
  // Speeds are Q12 per time unit: 573 over a frame time of 400 moves each leaf by 55. The limits
  // below hold the leaves 32768 from their closed place.
  const std::int32_t d = (dt(world) * s.door_speeds[p]) >> 12;
  s.door_leaves[2 * p] = std::min(s.door_leaves[2 * p] + d, -530227);
  s.door_leaves[2 * p + 1] = std::max(s.door_leaves[2 * p + 1] - d, -595763);
}
void close_pairs(world::World& world) {
  State& s = st(world);
  // Only a pair with a speed moves. Step 7 clears both speeds and steps 9 to 11 raise pair 0
  // alone, so pair 1 stays where the opening left it.
  for (std::size_t p = 0; p < 2; ++p) {
    const std::int32_t d = (dt(world) * s.door_speeds[p]) >> 12;
    s.door_leaves[2 * p] -= d;
    s.door_leaves[2 * p + 1] += d;
  }
}
void speed_up(world::World& world, std::size_t p, std::int32_t rate, std::int32_t most) {
  std::int16_t& v = st(world).door_speeds[p];
  // At rate 1310 and a frame time of 400 the speed grows 127, 254, 381, 508 and is then held at
  // 573. The cap also works downward: a speed already above it drops to it at once.
  v = static_cast<std::int16_t>(std::min((dt(world) * rate >> 12) + v, most));
}

// The camera glides down to the elevator along six clocks, one a coordinate.
void camera_path(world::World& world) {
  auto& c = world.track.counters;
  // The clocks stop at 24576, the divisor used below, so each coordinate ends exactly at from +
  // by. Halfway, at 12288, the first is 238428 - 758 = 237670.
  for (std::size_t i = 0; i < 6; ++i) c[i] = std::min(c[i] + dt(world), 0x6000);
  const auto at = [&](std::int32_t from, std::int32_t by, std::size_t i) {
    return from + static_cast<std::int32_t>(std::int64_t{by} * c[i] / 24576);
  };
  auto& camera = world.camera;
  // The starting values here and for look equal the fixed camera of ride step 0, so the glide
  // begins without a jump.
  camera.goal = {at(238428, -1516, 0), at(-29614, 17777, 1), at(-592363, 12616, 2)};
  camera.flags = (camera.flags & ~4u) | 1u;
  camera.look = {at(233144, -9216, 3), at(-18432, 12125, 4), at(-581591, 10240, 5)};
  camera.flags = (camera.flags & ~0x80u) | 2u;
}
void camera_on_player(world::World& world) {
  auto& camera = world.camera;
  // Only the look point follows the player; the camera's own place stays as step 7 fixed it.
  camera.look = {world.corve.x - 6553, world.corve.y - 1228, world.corve.z};
  camera.flags = (camera.flags & ~0x80u) | 2u;
}
void both_pairs_open(world::World& world) {
  // Speeds are raised before the leaves move, so a frame's gain already counts in that frame. Pair
  // 0 comes in with the speed it gained in step 4.
  speed_up(world, 1, 1310, 573);
  speed_up(world, 0, 1310, 573);
  open_pair(world, 0);
  open_pair(world, 1);
  camera_path(world);
}
// This changes the shared clock, so its place in a step matters: calls before it get the full
// frame time, those after it a quarter, 400 becoming 100. It must run once a frame, since a second
// call would leave a sixteenth.
void quarter_time(world::World& world) { world.clock.delta_time >>= 2; }

void end_ride(world::World& world) {
  last_area::end_scene(world, false);
  maps::camera_back(world);
  world.save.set_story_flag(472);
  world.events.border_status = BORDERS_OPEN_OUT;
  st(world).hum_level = 0;
}

// One step of the ride; false when it returned before the hum's fall.
bool ride_step(world::World& world, StepIo& io) {
  // Steps 0 to 2 prepare the scene and wait, 3 to 6 glide the camera while the doors open, 7 to 11
  // walk the player in as they close, and 12 on fades and ends. Steps 6 and 9 have no timer, so
  // they move on from inside ride_say.
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      world.events.border_status = BORDERS_CLOSE_IN;
      State& s = st(world);
      s.voice_count = 0;
      s.door_speeds = {0, 0};
      // These are the six clocks of camera_path; left over from another use, they would start the
      // glide partway.
      std::fill_n(world.track.counters.begin(), 6, 0);
      fix_camera(world, {238428, -29614, -592363}, {233144, -18432, -581591});
      world.corve.x = 235315;
      world.corve.z = -569548;
      world.corve.angles[1] = -1024;
      world.map.light_on = false;  // the flashlight fades out
      world.save.item_toggles &= ~2u;
      world.save.set_story_flag(475);
      world.steps[6] = world.steps[7] = world.steps[8] = 0;
      step(world) = 1;
      [[fallthrough]];
    }
    case 1:
      // The ride waits for the player to stand still, and then in step 2 for the borders to be
      // fully closed, before the camera moves.
      if (corve_stopped(world)) go(world, 2);
      return false;
    case 2:
      if (world.events.border_status == BORDERS_CLOSED) go(world, 3);
      return false;
    case 3:
      if (timer_passes(world, 4915)) go(world, 4);
      camera_path(world);
      break;
    case 4:
      if (timer_passes(world, 3686)) go(world, 5);
      // Pair 0 opens alone here; pair 1 joins in step 5.
      speed_up(world, 0, 1310, 573);
      open_pair(world, 0);
      camera_path(world);
      break;
    case 5:
      if (timer_passes(world, 10240)) go(world, 6);
      both_pairs_open(world);
      break;
    case 6:
      ride_say(world, io, 42);
      both_pairs_open(world);
      break;
    case 7: {
      world.corve.x = 233472;
      world.corve.z = -569548;
      fix_camera(world, {239616, -11878, -569548}, {226919, -1228, -569548});
      // The walk runs along x alone, from 233472 to 212172, with z held at -569548.
      last_area::walk_to(world.events.walk, {212172, world.corve.y, -569548});
      world.events.walk_heading = static_cast<std::uint16_t>(-1024);
      world.corve.angles[1] = -1024;
      // Both pairs had gained speed while opening, so they are set to rest here and the closing
      // can build up from 0.
      st(world).door_speeds = {0, 0};
      next_step(world);
      [[fallthrough]];
    }
    case 8:
      // Called before quarter_time, as in each step of the walk, so the clock still holds the full
      // frame time here.
      events::actors::walk_corve(world, 53, 1);
      ride_say(world, io, 43);
      camera_on_player(world);
      quarter_time(world);
      if (timer_passes(world, 24576)) next_step(world);
      break;
    case 9:
      events::actors::walk_corve(world, 53, 1);
      ride_say(world, io, 43);
      camera_on_player(world);
      quarter_time(world);
      // The closing may reach 1228, over twice the 573 of the opening, but the doors run on
      // quartered time.
      speed_up(world, 0, 2252, 1228);
      close_pairs(world);
      break;
    case 10:
      events::actors::walk_corve(world, 53, 1);
      camera_on_player(world);
      quarter_time(world);
      speed_up(world, 0, 2252, 1228);
      close_pairs(world);
      if (timer_passes(world, 12288)) next_step(world);
      break;
    case 11:
      events::actors::walk_corve(world, 53, 1);
      if (fade_once(world, true, 2457)) next_step(world);
      ride_say(world, io, 46);
      quarter_time(world);
      // The lower cap of 491 slows pair 0 at once if it comes from step 10 with more.
      speed_up(world, 0, 1064, 491);
      close_pairs(world);
      break;
    case 12:
      // A skip lands here with steps[7] already 1, so fade_once has only to wait for the fade that
      // skip_fade started.
      if (fade_once(world, true)) go(world, 13);
      break;
    default: end_ride(world); break;
  }
  return true;
}

// Script 4: the elevator ride. Every call asks the motion blur: with no grey
// on the ride down, with the brightness grey as the fade shows it from the
// walk out on.
void ride(world::World& world, StepIo& io) {
  frame::looks::ask(world, step(world) <= 6 ? 0 : frame::looks::faded_grey(world), frame::looks::MOTION_BLUR, false);
  // Skipping opens at step 3, once the player has stopped and the borders are closed. Unlike in
  // the talk, the frame of the skip runs no step.
  if (step(world) >= 3 && step(world) <= 11 && skip_pressed(world)) {
    skip_fade(world, RIDE_SKIP_TO);
    return;
  }
  // Taken before ride_step, which may change the step, so the hum falls only in calls that began
  // at step 3 or later.
  const bool from_three = step(world) >= 3;
  if (!ride_step(world, io) || !from_three) return;
  // The step may have left another place's State behind, and st would replace it.
  if (world.place.variant != State::VARIANT) return;
  // The hum falls by an eighth of the frame's time step (quartered in the walk).
  std::int16_t& hum = st(world).hum_level;
  // A frame time of 400 takes off 50, so a full hum of 4096 is gone in 82 frames; in the walk the
  // same frame counts as 100 and takes off 12. A frame time under 8 takes off nothing.
  hum = static_cast<std::int16_t>(hum - dt(world) / 8);
  if (hum < 0) hum = 0;
}

}  // namespace

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: {
      // The sound is placed at the event's own point, except when running is 2, which passes 0
      // instead.
      const std::int32_t place = world.events.running == 2 ? 0 : world.events.point;
      events::messages::show_message_with_sound(world, io, 11, 1334, place);
      break;
    }
    case 1: doors::locked(world, io); break;
    case 3: talk(world, io); break;
    case 4: ride(world, io); break;
    default: end_event(world); break;  // no scene here: the event just ends
  }
}

}  // namespace game::maps::places::map7_s00
