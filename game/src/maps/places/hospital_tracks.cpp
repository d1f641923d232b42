// The pieces the hospital floors' track scenes share: the track asked for
// and taken in, the player, the first character and the camera placed from
// it, the spoken message, Teyl's scene set up and closed, the bloody scene's
// frame and end, the drive; and the one-step scripts and common pickups of
// both floors.

#include <algorithm>
#include <utility>

#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/places/hospital.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::hospital {

using namespace steps;

// Supplies the shared steps for the track scenes: a track is asked for, waited on, taken into the
// floor's Scenes, and then read at track_time to place characters and camera. The order matters,
// since the begin functions take the track at once and expect the loads to be done. A negative
// track_time means nothing is to be placed, and the scene ends that give the camera back set it to
// -1. The end also holds small event scripts and the table of common pickups, which are
// independent of the tracks.
bool here(const world::World& world, const Floor& floor) { return world.place.variant == floor.variant; }

bool wait_for_loads(world::World& world, StepIo& io, const Floor& floor, std::uint8_t step) {
  // The marker records which wait is open while loads are outstanding, and goes back to
  // NOT_WAITING on the call that finds them done. Callers return on false, so nothing after the
  // wait runs early.
  of(world, floor).waiting_step = step;
  if (!shared::loads_done(world, io)) return false;
  of(world, floor).waiting_step = NOT_WAITING;
  return true;
}

void ask_track(world::World& world, StepIo& io, const Floor& floor, std::string_view name) {
  // Cleared first, so a request that cannot be made leaves nothing behind for take_track to pick
  // up.
  of(world, floor).track_request.reset();
  if (auto asked = files::queue::request_record<records::anims::Cutscene>(world.files, io.loads, name)) {
    of(world, floor).track_request = script::Requested{asked->load, asked->ticket};
  }
}

void take_track(world::World& world, engine::loads::Loads& loads, const Floor& floor) {
  Scenes& s = of(world, floor);
  // The exchange empties the request as it reads it, so each request is taken at most once. With
  // none pending, the track already held stays in place.
  const auto requested = std::exchange(s.track_request, std::nullopt);
  if (!requested) return;
  s.track = loads.take<records::anims::Cutscene>(requested->load);
}

void place_corve(world::World& world, const Floor& floor, std::int32_t time) {
  shared::place_corve(world, of(world, floor).track, time);
}

void place_first(world::World& world, const Floor& floor, std::string_view name, std::int32_t time) {
  shared::place_first(world, of(world, floor).track, name, time);
}

void camera_along_track(world::World& world, const Floor& floor, std::int32_t time) {
  shared::camera_along_track(world, of(world, floor).track, time);
}

void run_on(world::World& world, const Floor& floor) {
  std::int32_t& t = of(world, floor).track_time;
  // A negative time restarts at 0 without advancing on that call. Otherwise it gains ten units per
  // clock unit: a delta of 136 adds 1360. There is no upper limit here, so callers clamp it.
  t = t < 0 ? 0 : t + 10 * world.clock.delta_time;
}

void say(world::World& world, StepIo& io, const Floor& floor, std::int32_t message,
         std::span<const std::uint32_t> voices) {
  // The count belongs to the floor and is carried from message to message; the scenes set it to 0
  // at their start.
  script::say_spoken(world, io, message, voices, of(world, floor).voice_count);
}

// ---- Teyl's talk ----

void teyl_tracks_in(world::World& world, StepIo& io, const Floor& floor) {
  take_track(world, io.loads, floor);
  of(world, floor).track_time = 0;
  chars::models::free_models(world);
  // Asked for after free_models, so that the new model is not among those freed.
  chars::models::ask_model(world, io.loads, 32);
  world.fade.status = 4;  // black at once
  world.events.border_status = 20;  // closed at once
  world.environment.spot_gain = 3276;
  world.map.light_on = false;  // the flashlight fades out
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
  // Clears bit 1 and leaves the other toggles alone: 7 becomes 5.
  world.save.item_toggles &= ~2u;
  talks::stop_corve(world, 51);
  last_area::put_weapon_away(world);
  world.sound.requests.chosen_song = 4;
  next_step(world);
  // Called once the step has moved on, as step 1 of nurse_talk makes this same call again.
  sound::requests::crossfade_to(world, 4);
}

void teyl_arrives(world::World& world, StepIo& io, const Floor& floor, std::int32_t message) {
  // Does the work of steps 3 and 4 of nurse_talk in a single call, so model 32 has to be loaded
  // beforehand.
  chars::spawn::spawn(world, 32, 0, 532480, -286720, 0, 3);
  next_step(world);
  say(world, io, floor, message);
  std::int32_t& t = of(world, floor).track_time;
  t = t < 0 ? 0 : std::min(t + 10 * world.clock.delta_time, 81920);
  world.steps[9] += world.clock.delta_time_uncapped;
  // With whole numbers this means more than 3276, the limit nurse_talk gives its own timer. A long
  // enough frame can therefore move the step twice in this call.
  if (world.steps[9] >= 3277) next_step(world);
  teyl_rest(world, floor);
}

void teyl_rest(world::World& world, const Floor& floor) {
  const std::int32_t time = of(world, floor).track_time;
  // A negative time means no track is being played, so characters and camera stay where they are.
  if (time < 0) return;
  place_corve(world, floor, time);
  place_first(world, floor, "TEYL", time);
  camera_along_track(world, floor, time);
}

void teyl_end_after(world::World& world, StepIo&, const Floor& floor) {
  world.play_state = PlayState::Gameplay;
  // Clears the step, the service step, the sub-step and the two counters after them, so the next
  // event starts from step 0.
  for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
  world.save.set_story_flag(482);
  last_area::remove_first(world);
  sound::requests::tasks::request(world, 19);
  // The track time is not reset here, so everyone is placed once more at the last pose.
  teyl_rest(world, floor);
}

// ---- the bloody Teyl ----

void bloody_begins(world::World& world, StepIo& io, const Floor& floor) {
  take_track(world, io.loads, floor);
  // Placed from the player's position at this moment, 4096 further along z, so the player must
  // already be in the room. Once bloody_rest runs, the track decides the place.
  chars::spawn::spawn(world, 33, 0, world.corve.x, world.corve.z + 4096, 0, 3);
  Scenes& s = of(world, floor);
  s.track_time = 0;
  s.voice_count = 0;
  // The door stays off the track until step 6 of bloody_talk sets this to 1; until then door_place
  // is not refreshed.
  s.door_follows_track = 0;
  next_step(world);
}

void bloody_rest(world::World& world, const Floor& floor) {
  const std::int32_t time = of(world, floor).track_time;
  if (time < 0) return;
  place_corve(world, floor, time);
  place_first(world, floor, "BLS", time);
  if (of(world, floor).door_follows_track == 1) {
    // Read at the same time as the characters, so the door keeps pace with them. The copy remains
    // in door_place for the sounds played there.
    const auto door = shared::character_at(of(world, floor).track, "ADOO", time);
    of(world, floor).door_place = {door.position, door.rotation};
  }
  camera_along_track(world, floor, time);
}

void bloody_end(world::World& world, const Floor& floor) {
  last_area::end_scene(world, false);
  // Set before bloody_talk reaches its closing bloody_rest, which then does nothing and cannot
  // pull the camera back onto the track.
  of(world, floor).track_time = -1;
  maps::camera_back(world);
  world.save.set_story_flag(484);
  world.events.border_status = 22;  // open out
  flashlight::on_player(world);
  world.map.light_on = false;
  world.save.item_toggles &= ~2u;
  maps::weapon_back(world);
  chars::models::free_models(world);
  world.fade.speed = 4096;
  // Both ways to this point have faded to black, in step 13 or after a skip, so the screen is
  // brought back here.
  world.fade.status = 7;
}

// ---- the drive ----

namespace {

constexpr Point SOUND_1656_AT{-258867, -5939, -569548};

// Sound 1656 repeats through the drive: first 0.3 s in, then every 1.2 s.
void drive_sound(world::World& world, const Floor& floor) {
  auto& c = of(world, floor).sound_1656_countdown;
  // The subtraction is signed and stopped at 0 before the cast. With 72 left and a delta of 100,
  // the -28 becomes 0 and the sound is due, where a bare cast would give 65508.
  c = static_cast<std::uint16_t>(std::max(c - world.clock.delta_time, 0));
  if (c != 0) return;
  last_area::sound_at(world, 1656, SOUND_1656_AT);
  of(world, floor).sound_1656_countdown = 4915;
}

void on_drive_track(world::World& world, const Floor& floor) {
  const std::int32_t t = of(world, floor).track_time;
  // Only the player and the camera follow this track; no other character is placed.
  if (t < 0) return;
  place_corve(world, floor, t);
  camera_along_track(world, floor, t);
}

}  // namespace

void drive_begins(world::World& world, StepIo& io, const Floor& floor) {
  take_track(world, io.loads, floor);
  talks::stop_corve(world, 148);
  world.fade.speed = 0;
  world.fade.status = 7;
  Scenes& s = of(world, floor);
  // In clock units, 4096 to the second: 1228 is 0.3 s, and the 4915 set after each sound is 1.2 s.
  s.sound_1656_countdown = 1228;
  s.track_time = 0;
  next_step(world);
}

void drive_starts(world::World& world, StepIo& io, const Floor& floor) {
  drive_begins(world, io, floor);
  run_on(world, floor);
  // The same limit as 0x1F000 in drive_track. At 40960 track units a second it is passed after
  // about 3.1 s.
  if (of(world, floor).track_time > 126976) next_step(world);
  drive_sound(world, floor);
  on_drive_track(world, floor);
}

void drive_track(world::World& world, StepIo& io, const Floor& floor, std::uint8_t marker) {
  const std::int32_t at = step(world);
  switch (at) {
    case 0:
      corve::scripts::freeze(world);
      world.events.border_status = 20;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      ask_track(world, io, floor, "cutscenes/DRIVR");
      if (!wait_for_loads(world, io, floor, marker)) return;
      drive_begins(world, io, floor);
      // The first call after the loads also advances the time. `at` is still 0, so the sound and
      // the placing below run on it as well.
      [[fallthrough]];
    case 1:
      of(world, floor).track_time += 10 * world.clock.delta_time;
      if (of(world, floor).track_time > 0x1F000) next_step(world);
      break;
    case 2: {
      if (faded_out(world)) go(world, 3);
      std::int32_t& t = of(world, floor).track_time;
      // The movement continues under the fade but stops at 0x20000, which is 0x1000 past the limit
      // of step 1, or 0.1 s of track. Later steps keep that pose.
      t = t < 0 ? 0 : std::min(t + 10 * world.clock.delta_time, 0x20000);
      break;
    }
    case 3:
      last_area::sound_at(world, 1655, {-257638, 0, -569753});
      go(world, 4);
      [[fallthrough]];
    case 4:
      if (last_area::timer_passes(world, 2048)) go(world, 5);
      break;
    default:
      last_area::end_scene(world, true);
      maps::camera_back(world);
      of(world, floor).track_time = -1;
      world.save.set_story_flag(486);
      world.fade.speed = 0;
      world.fade.status = 7;
      world.events.border_status = 22;
      // Returns before the placing below, so the camera just given back is not moved again.
      return;
  }
  if (at <= 2) drive_sound(world, floor);
  on_drive_track(world, floor);
}

// ---- the one-step scripts ----

std::int32_t place_of(const world::World& world) { return world.events.running == 2 ? 0 : world.events.point; }

void message(world::World& world, StepIo& io, std::int32_t text, std::uint32_t sound) {
  // The place is 0 while events.running is 2, and the running event's point otherwise.
  events::messages::show_message_with_sound(world, io, text, sound, place_of(world));
}
void take(world::World& world, StepIo& io, std::int32_t item, std::int32_t flag, std::int32_t text) {
  events::items::take_item(world, io, item, 1, flag, text);
}
void inspect(world::World& world, StepIo& io, std::uint32_t picture, std::int32_t text) {
  inspect::show_message_over_picture(world, io, picture, 0, 0, text);
}
void give_up(world::World& world, StepIo& io, std::uint8_t item, std::int32_t text, std::int32_t flag) {
  items::inventory::remove_from(world, item, true);
  message(world, io, text, 1335);
  // Set on the same call as the removal, without waiting for the message to be answered.
  world.save.set_story_flag(flag);
}

namespace {

using objects::CellTest;
using objects::PickupPlace;

// A common pickup in the map cell (cx, cz).
constexpr PickupPlace pickup(std::int32_t cx, std::int32_t cz, std::uint64_t kind, std::uint32_t flag, Point at,
                             std::int16_t turn) {
  return objects::turned_pickup(CellTest{1, cx}, CellTest{-1, cx}, CellTest{1, cz}, CellTest{-1, cz}, kind, flag,
                                at, turn);
}
constexpr std::uint64_t AIDKIT_KIND = 0, DRINK_KIND = 1, BULLET_KIND = 3, SHELL_KIND = 4, SHOT_KIND = 5;

}  // namespace

// common_pickup finds entries by index, so their order is part of the contract: row 0 is flag 27.
// The flags do not simply follow the row, as row 7 has 86, and two pickups may share a cell.
const std::array<PickupPlace, 8> PICKUPS{
    pickup(-5, -3, SHELL_KIND, 27, {-749363, -5120, -421187}, 0),
    pickup(-1, -4, BULLET_KIND, 28, {-85196, -4096, -571801}, 978),
    pickup(3, -1, DRINK_KIND, 29, {403865, -4096, -78233}, 0),
    pickup(-5, -1, BULLET_KIND, 30, {-746700, -2867, -83763}, 0),
    pickup(-1, -2, SHOT_KIND, 31, {-83968, -2867, -244817}, 0),
    pickup(-1, -2, AIDKIT_KIND, 32, {-71270, -2048, -237813}, 0),
    pickup(2, -2, BULLET_KIND, 33, {251621, -3686, -233996}, 170),
    pickup(2, -2, DRINK_KIND, 86, {235520, -3686, -251084}, 0),
};

void box_room_sound(world::World& world, const Floor& floor) {
  auto& c = of(world, floor).sound_1653_countdown;
  // A 16-bit count: a fall below 0 stops it at 0.
  const auto left = static_cast<std::int16_t>(c - world.clock.delta_time);
  c = left < 0 ? 0 : static_cast<std::uint16_t>(left);
  if (c != 0) return;
  sound::requests::sfx::play_at_with_pitch(world, 1653, {-259276, -6553, -570163}, 32, 0);
  // The masked random part is 0 to 8191, so the next wait is 819 to 9010 clock units, about 0.2 to
  // 2.2 s. That also stays below 32767, which the signed 16-bit count above relies on.
  of(world, floor).sound_1653_countdown = static_cast<std::uint16_t>(819 + ((world.random.next() >> 17) & 0x1FFF));
}

pickups::Common common_pickup(const world::World& world, std::int32_t row) {
  // Checked before the cast to an unsigned index, where a negative row would become huge. Row 7 is
  // the last entry; -1 and 8 both give the fallback.
  if (row < 0 || row >= static_cast<std::int32_t>(PICKUPS.size())) return pickups::FALLBACK;
  const PickupPlace& p = PICKUPS[static_cast<std::size_t>(row)];
  return pickups::common(world, p.kind, static_cast<std::int32_t>(p.flag));
}

}  // namespace game::maps::places::hospital
