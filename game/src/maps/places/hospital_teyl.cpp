// The hospital floors' two scenes with Teyl: the long talk on
// "cutscenes/NURSE1" and the bloody scene on "cutscenes/NURSE2".

#include <algorithm>

#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/hospital.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::hospital {

using namespace steps;

namespace {

using last_area::timer_passes;

// Plays two scripted scenes one call at a time: each call looks at the step number, does that
// step's work, and then usually poses the player, the other character and the camera from the
// floor's track time. That time is the shared state: the steps jump, run or hold it, and the rest
// functions turn it into places. The talk asks for model 33, which the bloody scene spawns when it
// begins, so the talk comes first. A skip leaves the normal chain for a short one that fades to
// black and joins the same ending.
std::int32_t& track_time(world::World& world, const Floor& floor) { return of(world, floor).track_time; }

// Below `from` the time starts there; else it runs on, and past `past` it is
// held there and the scene goes to `next`.
void run_from(world::World& world, const Floor& floor, std::int32_t from, std::int32_t past, std::int32_t next) {
  std::int32_t& t = track_time(world, floor);
  // The starting call only sets the time, so the first pose shown is exactly `from`. Step 18 of
  // the talk enters at 0x84000, jumps to 0x85000, and runs from there on later calls.
  if (t < from) {
    t = from;
    return;
  }
  run_on(world, floor);
  if (track_time(world, floor) > past) {
    track_time(world, floor) = past;
    go(world, next);
  }
}
// Above `above` the time runs on up to `most`; at or below it, it is set to `then`.
void run_above(world::World& world, const Floor& floor, std::int32_t above, std::int32_t most, std::int32_t then) {
  std::int32_t& t = track_time(world, floor);
  // Reaching `most` does not change the step; the caller leaves on its own timer or fade. Step 8
  // of the bloody scene hands over 409600 (0x64000), which is not above 0x64FFF, so the time jumps
  // to 0x65000.
  if (t > above) {
    t = std::min(t + 10 * world.clock.delta_time, most);
  } else {
    t = then;
  }
}
// The time runs on, held at `most`.
void run_to(world::World& world, const Floor& floor, std::int32_t most) {
  run_on(world, floor);
  track_time(world, floor) = std::min(track_time(world, floor), most);
}

void bloody_model(world::World& world, StepIo& io) {
  // Step 24 comes through here on every waiting call, so the model is asked for only while it is
  // not there.
  if (!chars::models::model_of(world.chars.models, 33)) chars::models::ask_model(world, io.loads, 33);
}

// The player at the next scene's place: the room of the bloody Teyl.
void corve_to_door(world::World& world, engine::loads::Loads& loads) {
  world.corve.x = 737280;
  world.corve.z = -409600;
  // Chosen right after the move, because teyl_rest can place the player from the track again later
  // in the same call.
  map::chunks::choose_chunks(world, loads);
}

// The talk's closing: on the floor whose closing waits, the loads first;
// false while waiting.
bool close_talk(world::World& world, StepIo& io, const Floor& floor, const Talk& talk) {
  // The second marker belongs to this wait and the first to step 24. Without closing_waits the
  // scene closes on the first call.
  if (talk.closing_waits && !wait_for_loads(world, io, floor, (*talk.closing_waits)[1])) return false;
  teyl_end_after(world, io, floor);
  return true;
}

}  // namespace

// Steps with one-off work move the step on and fall through, so the work is done once while the
// step below repeats on later calls.
void nurse_talk(world::World& world, StepIo& io, const Floor& floor, const Talk& talk) {
  const auto& said = talk.messages;
  const std::int32_t at = step(world);
  if (at >= 4 && at <= 20 && skip_pressed(world)) {
    go(world, 22);
    // Begun after the step change, so step 22 finds its wait already marked and only watches for
    // black instead of starting a second fade. The switch reads the step afresh, so step 22 runs
    // on this same call.
    start_fade(world, 3);
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      of(world, floor).voice_count = 0;
      corve::anims::ask_keyframes(world, io.loads, 57, false);
      ask_track(world, io, floor, "cutscenes/NURSE1");
      if (!wait_for_loads(world, io, floor, 0)) return;
      teyl_tracks_in(world, io, floor);
      break;
    case 1: sound::requests::crossfade_to(world, 4); break;
    case 2:
      if (fade_wait(world, 7, 4096)) go(world, 3);
      break;
    case 3:
      // Model 32 was asked for in teyl_tracks_in, so the spawn below has to wait until the loads
      // are done.
      if (!wait_for_loads(world, io, floor, 1)) return;
      chars::spawn::spawn(world, 32, 0, 532480, -286720, 0, 3);
      go(world, 4);
      [[fallthrough]];
    case 4:
      say(world, io, floor, said[0]);
      run_to(world, floor, 81920);
      if (timer_passes(world, 3276)) go(world, 5);
      break;
    case 5:
      talks::stop_corve(world, 72);
      go(world, 6);
      [[fallthrough]];
    case 6:
      say(world, io, floor, said[0]);
      // The time stops at 81920, two seconds of track at 10 x 4096 units a second, however long
      // the message stays up.
      run_to(world, floor, 81920);
      break;
    case 7:
      run_on(world, floor);
      // A message answered early leaves the time short of 81920, so the rest of the movement plays
      // out here before the next pose.
      if (track_time(world, floor) > 81920) {
        track_time(world, floor) = 81920;
        go(world, 8);
      }
      break;
    case 8:
      talks::set_action(world, 5);
      talks::stop_corve(world, 51);
      // Steps 9 and 10 do not advance the time, so this pose holds through both messages.
      track_time(world, floor) = 0x15000;
      go(world, 9);
      [[fallthrough]];
    case 9: say(world, io, floor, said[1]); break;
    case 10: say(world, io, floor, said[2]); break;
    case 11:
      talks::set_action(world, 17);
      go(world, 12);
      [[fallthrough]];
    case 12:
      say(world, io, floor, said[3]);
      // The first call arrives with 0x15000 and jumps to 0x16000; later calls run on with no cap
      // while the message is up. Step 14 repeats the test and takes over from whatever time was
      // reached.
      if (track_time(world, floor) < 0x16000) {
        track_time(world, floor) = 0x16000;
      } else {
        run_on(world, floor);
      }
      break;
    case 13: go(world, 14); [[fallthrough]];
    case 14:
      if (track_time(world, floor) < 0x16000) {
        track_time(world, floor) = 0x16000;
      } else {
        run_on(world, floor);
        if (track_time(world, floor) > 0x61000) go(world, 15);
      }
      break;
    case 15:
      talks::stop_corve(world, 155);
      sound::requests::tasks::request(world, 4664);
      go(world, 16);
      [[fallthrough]];
    case 16:
      // For whole numbers this is the same as at least 0x16000 (90112), so a time coming from step
      // 14 runs straight on.
      if (track_time(world, floor) > 90111) {
        run_on(world, floor);
        if (track_time(world, floor) > 0x84000) {
          track_time(world, floor) = 0x84000;
          go(world, 17);
        }
      } else {
        track_time(world, floor) = 0x16000;
      }
      break;
    case 17:
      talks::set_action(world, 18);
      world.save.set_story_flag(570);
      go(world, 18);
      [[fallthrough]];
    case 18: run_from(world, floor, 0x85000, 0x9D000, 19); break;
    case 19:
      bloody_model(world, io);
      corve_to_door(world, io.loads);
      go(world, 20);
      start_fade(world, 3, 2048);
      break;
    case 20:
      if (fade::held(world.fade)) go(world, 21);
      break;
    // No case matches -1, so the next call takes the default branch and closes the talk.
    case 21: step(world) = -1; break;
    case 22:
      if (faded_out(world)) go(world, 23);
      break;
    case 23:
      // Set only on the skipped path; flag 570 comes from step 17, so a skip after that step
      // leaves both set.
      world.save.set_story_flag(571);
      go(world, 24);
      [[fallthrough]];
    case 24:
      corve_to_door(world, io.loads);
      bloody_model(world, io);
      if (talk.closing_waits && !wait_for_loads(world, io, floor, (*talk.closing_waits)[0])) return;
      // Moved on before closing, so if close_talk has to wait, the next call enters the default
      // branch and does not repeat step 24. Once it closes, teyl_end_after sets the step to 0.
      go(world, 25);
      close_talk(world, io, floor, talk);
      return;
    default:
      close_talk(world, io, floor, talk);
      return;
  }
  // The floor whose closing waits places only up to step 20; the other on
  // every call (its closing places too).
  const bool places = !talk.closing_waits || (at >= 0 && at <= 20);
  // `at` is the step from the start of the call, so the call that takes a skip still places
  // everyone.
  if (places && here(world, floor)) teyl_rest(world, floor);
}

// Steps 2 to 15 can be skipped through 17 and 18; both paths meet at step 19, which prepares the
// player's keyframes before the ending.
void bloody_talk(world::World& world, StepIo& io, const Floor& floor, const Bloody& bloody) {
  const std::int32_t at = step(world);
  if (at >= 2 && at <= 15 && skip_pressed(world)) {
    go(world, 17);
    start_fade(world, 3);
  }
  switch (step(world)) {
    case 0:
      // The player is not frozen here: the talk before this scene left him so.
      ask_track(world, io, floor, "cutscenes/NURSE2");
      if (!wait_for_loads(world, io, floor, bloody.begins)) return;
      bloody_begins(world, io, floor);
      break;
    case 1:
      talks::stop_corve(world, 156);
      talks::set_action(world, 6);
      go(world, 2);
      world.fade.speed = 0;
      world.fade.status = 7;
      [[fallthrough]];
    case 2:
      run_on(world, floor);
      if (track_time(world, floor) > 0x2B000) {
        track_time(world, floor) = 0x2B000;
        go(world, 3);
      }
      break;
    case 3: run_from(world, floor, 0x2C000, 0x3B000, 4); break;
    case 4:
      talks::stop_corve(world, 157);
      world.environment.origin_on_bone = 0;
      world.environment.direction_flags = 0;
      world.environment.spot_gain = 4096;
      go(world, 5);
      [[fallthrough]];
    case 5:
      if (track_time(world, floor) > 0x3BFFF) {
        run_on(world, floor);
        if (track_time(world, floor) > 0x4C000) {
          track_time(world, floor) = 0x4C000;
          go(world, 6);
        }
      } else {
        track_time(world, floor) = 0x3C000;
      }
      // Comes after the time is set or clamped, so the light matches the pose placed at the end of
      // the call.
      script::light_on_track(world, of(world, floor).track, track_time(world, floor));
      break;
    case 6:
      // From now on bloody_rest refreshes door_place from the track, and the sound in step 8 is
      // played at that place.
      of(world, floor).door_follows_track = 1;
      flashlight::on_player(world, 3276);
      last_area::sound_at(world, 1336, of(world, floor).door_place.at);
      go(world, 7);
      [[fallthrough]];
    case 7: run_from(world, floor, 0x4D000, 409600, 8); break;
    case 8:
      talks::stop_corve(world, 158);
      last_area::remove_first(world);
      last_area::sound_at(world, 1337, of(world, floor).door_place.at);
      go(world, 9);
      [[fallthrough]];
    case 9:
      run_above(world, floor, 0x64FFF, 0x98000, 0x65000);
      if (timer_passes(world, 1228)) go(world, 10);
      break;
    case 10:
      sound::requests::tasks::request(world, 4662);
      go(world, 11);
      [[fallthrough]];
    case 11:
      if (track_time(world, floor) < 0x65000) {
        track_time(world, floor) = 0x65000;
      } else {
        run_on(world, floor);
        if (track_time(world, floor) > 0x8E000) go(world, 12);
      }
      break;
    case 12: go(world, 13); [[fallthrough]];
    case 13:
      run_above(world, floor, 0x64FFF, 0x98000, 0x65000);
      if (fade_wait(world, 3, 1024)) go(world, 14);
      break;
    case 14:
      // A voice line that cannot play holds nothing here.
      if (bloody.holds_while_playing && sound::voice::playing(world)) break;
      // A pending voice line holds the scene on both floors, while one already playing holds it
      // only where holds_while_playing is set. The track time stands still meanwhile.
      if (sound::voice::pending(world)) break;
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
      // The normal path does this in step 8, which a skip from steps 2 to 7 has not reached.
      last_area::remove_first(world);
      go(world, 19);
      break;
    case 19: {
      const std::int32_t k = world.save.map;
      auto& held = world.corve.map_keyframes;
      // Maps 37, 40 and 41 ask again even when already chosen; map 37 asks for 97. Any other map
      // asks only when chosen_for differs, so a repeated call does not ask twice.
      if (held.chosen_for != static_cast<std::uint32_t>(k) || k == 37 || k == 40 || k == 41) {
        held.chosen = 1;
        held.chosen_for = static_cast<std::uint32_t>(k);
        corve::anims::ask_keyframes(world, io.loads, k + 60, false);
      }
      if (!wait_for_loads(world, io, floor, bloody.finish)) return;
      go(world, 20);
      [[fallthrough]];
    }
    default: bloody_end(world, floor); break;
  }
  // After bloody_end the track time is -1, so bloody_rest returns at once and leaves the restored
  // camera alone.
  if (here(world, floor)) bloody_rest(world, floor);
}

}  // namespace game::maps::places::hospital
