// The hospital's two scenes with Teyl: the long talk on "cutscenes/NURSE1"
// and the bloody scene on "cutscenes/NURSE2".

#include <algorithm>

#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s01.hpp"
#include "game/src/maps/places/map7_s01_steps.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s01 {

using namespace steps;

namespace {

using last_area::timer_passes;

void ask_track(world::World& world, StepIo& io, std::string_view name) {
  // Cleared first, so if no load comes back the request stays empty and take_track leaves the
  // track as it is instead of taking an earlier request's.
  st(world).track_request.reset();
  if (auto asked = files::queue::request_record<records::anims::Cutscene>(world.files, io.loads, name)) {
    st(world).track_request = script::Requested{asked->load, asked->ticket};
  }
}

std::int32_t& track_time(world::World& world) { return st(world).track_time; }

// The track runs on, ten frames a second of the frame's time step; a time
// below 0 starts at 0.
void run_on(world::World& world) {
  std::int32_t& t = track_time(world);
  // Track time has 4096 units to a frame, so a clock step of 136 adds 1360, about a third of a
  // frame.
  t = t < 0 ? 0 : t + 10 * world.clock.delta_time;
}
// Below `from` the time starts there; else it runs on, and past `past` it is
// held there and the scene goes to `next`.
void run_from(world::World& world, std::int32_t from, std::int32_t past, std::int32_t next) {
  std::int32_t& t = track_time(world);
  // The jump up to `from` passes over the times between two shots. In step 18 of nurse_talk the
  // time held at 0x84000, frame 132, goes straight to 0x85000, frame 133, and then runs to
  // 0x9D000, frame 157: 24 frames, or 2.4 seconds.
  if (t < from) {
    t = from;
    return;
  }
  run_on(world);
  if (track_time(world) > past) {
    track_time(world) = past;
    go(world, next);
  }
}
// Above `above` the time runs on up to `most`; at or below it, it is set to `then`.
void run_above(world::World& world, std::int32_t above, std::int32_t most, std::int32_t then) {
  std::int32_t& t = track_time(world);
  if (t > above) {
    // Unlike run_from this does not change the step; the caller ends it by a timer or a fade, and
    // the track may stand at `most` until then.
    t = std::min(t + 10 * world.clock.delta_time, most);
  } else {
    t = then;
  }
}

void bloody_model(world::World& world, StepIo& io) {
  if (!chars::models::model_of(world.chars.models, 33)) chars::models::ask_model(world, io.loads, 33);
}

// Step 28 of the NURSE1 talk and its closing: the loads waited for, then
// Teyl's scene closed; false while waiting.
bool close_talk(world::World& world, StepIo& io) {
  if (!wait_for_loads(world, io, 3)) return false;
  teyl_end_after(world, io);
  return true;
}

}  // namespace

// A step machine with two ways out. Watched through, it runs up to step 20, then 21 sets the step
// to -1, which lands in the default branch. Skipped in steps 4 to 20, it fades out at 22, and 23
// and 24 set flag 571 and prepare the model and the player's place as step 19 would have. Both
// ways end in close_talk, which waits for the loads before it calls teyl_end_after.
void nurse_talk(world::World& world, StepIo& io) {
  const std::int32_t at = step(world);
  if (at >= 4 && at <= 20 && skip_pressed(world)) {
    go(world, 22);
    start_fade(world, 3);
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      st(world).voice_count = 0;
      corve::anims::ask_keyframes(world, io.loads, 57, false);
      ask_track(world, io, "cutscenes/NURSE1");
      if (!wait_for_loads(world, io, 0)) return;
      teyl_tracks_in(world, io);
      break;
    // No go stands here, nor in steps 6, 9, 10 and 12: moving on is left to the call made.
    case 1: sound::requests::crossfade_to(world, 4); break;
    case 2:
      if (fade_wait(world, 7, 4096)) go(world, 3);
      break;
    case 3:
      if (!wait_for_loads(world, io, 1)) return;
      chars::spawn::spawn(world, 32, 0, 532480, -286720, 0, 3);
      go(world, 4);
      [[fallthrough]];
    case 4:
      say(world, io, 17);
      run_on(world);
      // Held at 81920, frame 20, however long message 17 stays up. Step 7 then lets the time run
      // and moves on once it passes that frame.
      track_time(world) = std::min(track_time(world), 81920);
      if (timer_passes(world, 3276)) go(world, 5);
      break;
    case 5:
      talks::stop_corve(world, 72);
      go(world, 6);
      [[fallthrough]];
    case 6:
      say(world, io, 17);
      run_on(world);
      track_time(world) = std::min(track_time(world), 81920);
      break;
    case 7:
      run_on(world);
      if (track_time(world) > 81920) {
        track_time(world) = 81920;
        go(world, 8);
      }
      break;
    case 8:
      talks::set_action(world, 5);
      talks::stop_corve(world, 51);
      track_time(world) = 0x15000;
      go(world, 9);
      [[fallthrough]];
    case 9: say(world, io, 18); break;
    case 10: say(world, io, 24); break;
    case 11:
      talks::set_action(world, 17);
      go(world, 12);
      [[fallthrough]];
    case 12:
      say(world, io, 27);
      if (track_time(world) < 0x16000) {
        track_time(world) = 0x16000;
      } else {
        run_on(world);
      }
      break;
    case 13: go(world, 14); [[fallthrough]];
    case 14:
      if (track_time(world) < 0x16000) {
        track_time(world) = 0x16000;
      } else {
        run_on(world);
        if (track_time(world) > 0x61000) go(world, 15);
      }
      break;
    case 15:
      talks::stop_corve(world, 155);
      sound::requests::tasks::request(world, 4664);
      go(world, 16);
      [[fallthrough]];
    case 16:
      if (track_time(world) > 90111) {
        run_on(world);
        if (track_time(world) > 0x84000) {
          track_time(world) = 0x84000;
          go(world, 17);
        }
      } else {
        track_time(world) = 0x16000;
      }
      break;
    case 17:
      talks::set_action(world, 18);
      world.save.set_story_flag(570);
      go(world, 18);
      [[fallthrough]];
    case 18: run_from(world, 0x85000, 0x9D000, 19); break;
    case 19:
      bloody_model(world, io);
      put_corve_at_door(world, io.loads);
      go(world, 20);
      start_fade(world, 3, 2048);
      break;
    case 20:
      if (fade::held(world.fade)) go(world, 21);
      break;
    case 21: step(world) = -1; break;
    case 22:
      if (faded_out(world)) go(world, 23);
      break;
    case 23:
      world.save.set_story_flag(571);
      go(world, 24);
      [[fallthrough]];
    case 24:
      put_corve_at_door(world, io.loads);
      bloody_model(world, io);
      if (!wait_for_loads(world, io, 2)) return;
      // The step goes to 25 before the closing, so if close_talk has to wait, the next call lands
      // in the default branch and the placing at the door is not repeated.
      go(world, 25);
      close_talk(world, io);
      return;
    default:
      close_talk(world, io);
      return;
  }
  // The step on entry decides, so the frame that starts a skip is still placed by the track and
  // later ones are not. The variant is tested because place_by_track reads this map's State, which
  // world.place must hold.
  if (at >= 0 && at <= 20 && world.place.variant == State::VARIANT) place_by_track(world);
}

// Watched through, step 16 goes to 19. Skipped in steps 2 to 15, step 17 fades out, 18 asks for
// sound 19 and removes the first character, and the two ways join at 19. The map's keyframes are
// asked for there, and bloody_end runs once the loads are in.
void bloody_talk(world::World& world, StepIo& io) {
  const std::int32_t at = step(world);
  if (at >= 2 && at <= 15 && skip_pressed(world)) {
    go(world, 17);
    start_fade(world, 3);
  }
  State& s = st(world);
  switch (step(world)) {
    case 0: {
      // The player is not frozen here: the talk before this scene left him so.
      ask_track(world, io, "cutscenes/NURSE2");
      if (!wait_for_loads(world, io, 4)) return;
      bloody_begins(world, io);
      break;
    }
    case 1:
      talks::stop_corve(world, 156);
      talks::set_action(world, 6);
      go(world, 2);
      world.fade.speed = 0;
      world.fade.status = 7;
      [[fallthrough]];
    case 2:
      run_on(world);
      if (track_time(world) > 0x2B000) {
        track_time(world) = 0x2B000;
        go(world, 3);
      }
      break;
    case 3: run_from(world, 0x2C000, 0x3B000, 4); break;
    case 4:
      talks::stop_corve(world, 157);
      // The light is taken off its bone here so that light_on_track can place it in step 5; step 6
      // gives it back to the player.
      world.environment.origin_on_bone = 0;
      world.environment.direction_flags = 0;
      world.environment.spot_gain = 4096;
      go(world, 5);
      [[fallthrough]];
    case 5:
      if (track_time(world) > 0x3BFFF) {
        run_on(world);
        if (track_time(world) > 0x4C000) {
          track_time(world) = 0x4C000;
          go(world, 6);
        }
      } else {
        track_time(world) = 0x3C000;
      }
      script::light_on_track(world, st(world).track, track_time(world));
      break;
    case 6:
      // From here on bloody_tail copies the door's place from the track. The sound below still
      // uses the place stored before that, since the tail runs after the switch.
      s.door_follows_track = 1;
      flashlight::on_player(world, 3276);
      last_area::sound_at(world, 1336, st(world).door_place.at);
      go(world, 7);
      [[fallthrough]];
    case 7: run_from(world, 0x4D000, 409600, 8); break;
    case 8:
      talks::stop_corve(world, 158);
      last_area::remove_first(world);
      last_area::sound_at(world, 1337, st(world).door_place.at);
      go(world, 9);
      [[fallthrough]];
    case 9:
      run_above(world, 0x64FFF, 0x98000, 0x65000);
      if (timer_passes(world, 1228)) go(world, 10);
      break;
    case 10:
      sound::requests::tasks::request(world, 4662);
      go(world, 11);
      [[fallthrough]];
    case 11:
      if (track_time(world) < 0x65000) {
        track_time(world) = 0x65000;
      } else {
        run_on(world);
        if (track_time(world) > 0x8E000) go(world, 12);
      }
      break;
    case 12: go(world, 13); [[fallthrough]];
    case 13:
      run_above(world, 0x64FFF, 0x98000, 0x65000);
      if (fade_wait(world, 3, 1024)) go(world, 14);
      break;
    case 14:
      // A voice line that cannot play holds nothing here.
      if (sound::voice::playing(world) || sound::voice::pending(world)) break;
      go(world, 15);
      [[fallthrough]];
    case 15:
      if (timer_passes(world, 8192)) go(world, 16);
      break;
    case 16: go(world, 19); break;
    case 17:
      if (faded_out(world)) go(world, 18);
      break;
    case 18:
      sound::requests::tasks::request(world, 19);
      last_area::remove_first(world);
      go(world, 19);
      break;
    case 19: {
      const std::int32_t k = world.save.map;
      auto& held = world.corve.map_keyframes;
      // Asked for when the last choice was for another map, and on maps 37, 40 and 41 whatever it
      // was. The number is the map plus 60, so map 7 asks for 67. chosen_for is stored at once, so
      // on other maps a repeat of this step during the wait asks for nothing more.
      if (held.chosen_for != static_cast<std::uint32_t>(k) || k == 37 || k == 40 || k == 41) {
        held.chosen = 1;
        held.chosen_for = static_cast<std::uint32_t>(k);
        corve::anims::ask_keyframes(world, io.loads, k + 60, false);
      }
      if (!wait_for_loads(world, io, 5)) return;
      go(world, 20);
      [[fallthrough]];
    }
    default: bloody_end(world); break;
  }
  // After bloody_end the track time is -1, so the tail returns without touching the camera that
  // was just handed back.
  if (world.place.variant == State::VARIANT) bloody_tail(world);
}

}  // namespace game::maps::places::map7_s01
