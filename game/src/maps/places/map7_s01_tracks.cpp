// The pieces the hospital's track scenes share: the track taken in, the
// player, the first character and the camera placed from it, the spoken
// message, Teyl's scene set up and closed, and the bloody scene's frame and end.

#include <utility>

#include "game/src/chars/models.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s01.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s01 {

void take_track(world::World& world, engine::loads::Loads& loads) {
  State& s = st(world);
  // The request is emptied as it is read, so a second call returns early and keeps the track taken
  // before.
  const auto requested = std::exchange(s.track_request, std::nullopt);
  if (!requested) return;
  s.track = loads.take<records::anims::Cutscene>(requested->load);
}

void set_corve_on_track(world::World& world, std::int32_t time) {
  shared::place_corve(world, st(world).track, time);
}

void set_first_on_track(world::World& world, std::string_view name, std::int32_t time) {
  shared::place_first(world, st(world).track, name, time);
}

void camera_along_track(world::World& world, std::int32_t time) {
  shared::camera_along_track(world, st(world).track, time);
}

void place_by_track(world::World& world) {
  const std::int32_t time = st(world).track_time;
  // A time below 0 means no track is running. Player, character and camera are placed from one and
  // the same time, so they stay in step with each other.
  if (time < 0) return;
  set_corve_on_track(world, time);
  set_first_on_track(world, "TEYL", time);
  camera_along_track(world, time);
}

void say(world::World& world, StepIo& io, std::int32_t message) {
  // nurse_talk zeroes voice_count at step 0 and not between its messages, so the same count is
  // handed on from message 17 through 24 and 27.
  script::say_spoken(world, io, message, VOICES, st(world).voice_count);
}

void teyl_tracks_in(world::World& world, StepIo& io) {
  // The track is taken and its time set to 0 before place_by_track, at the end of the same frame,
  // reads both. Model 32 is asked for here and spawned in step 3, after another wait.
  take_track(world, io.loads);
  st(world).track_time = 0;
  chars::models::free_models(world);
  chars::models::ask_model(world, io.loads, 32);
  world.fade.status = 4;  // black at once
  world.events.border_status = 20;  // closed at once
  world.environment.spot_gain = 3276;
  world.map.light_on = false;  // the flashlight fades out
  world.scene_flags |= 8u;
  world.save.item_toggles &= ~2u;
  talks::stop_corve(world, 51);
  last_area::put_weapon_away(world);
  world.sound.requests.chosen_song = 4;
  next_step(world);
  sound::requests::crossfade_to(world, 4);
}

void teyl_end_after(world::World& world, StepIo&) {
  // The talk closes without giving back weapon or camera; bloody_end does that. The words zeroed
  // include word 8, the one glass_pane counts in, so the next event finds it at 0.
  world.play_state = PlayState::Gameplay;
  for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
  world.save.set_story_flag(482);
  last_area::remove_first(world);
  sound::requests::tasks::request(world, 19);
  place_by_track(world);
}

void bloody_tail(world::World& world) {
  const std::int32_t time = st(world).track_time;
  if (time < 0) return;
  set_corve_on_track(world, time);
  set_first_on_track(world, "BLS", time);
  // The door is copied once step 6 of bloody_talk has set the mark; until then door_place keeps
  // the place it was given.
  if (st(world).door_follows_track == 1) {
    const auto door = shared::character_at(st(world).track, "ADOO", time);
    st(world).door_place = {door.position, door.rotation};
  }
  camera_along_track(world, time);
}

void bloody_end(world::World& world) {
  last_area::end_scene(world, false);
  st(world).track_time = -1;
  last_area::camera_follows(world);
  world.save.set_story_flag(484);
  world.events.border_status = 22;  // open out
  flashlight::on_player(world);
  // Cleared after on_player, so the light ends switched off whatever that call did with it.
  world.map.light_on = false;
  world.save.item_toggles &= ~2u;
  last_area::weapon_back(world);
  chars::models::free_models(world);
  world.fade.speed = 4096;
  world.fade.status = 7;
}

}  // namespace game::maps::places::map7_s01
