// The floor where Teyl is met: its event table, the door with the noise
// behind it, and the talk with Teyl along "cutscenes/HSPTL3" with its hum.
#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map3_s04.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s04 {
namespace {

using Point = std::array<std::int32_t, 3>;

constexpr pickups::PointPickup POINT_PICKUPS[] = {{687, 1}, {688, 1}, {689, 1}, {690, 1}, {691, 3}};
constexpr std::int32_t FIRST_PICKUP_POINT = 52;
constexpr std::int32_t DOOR_POINT = 5, DOOR_DONE = 232;
constexpr Point KNOCKS_AT{59392, -4096, 573030};
constexpr Point TEYL_LIGHT{238960, -7905, 580812};
constexpr std::int32_t TALK_SKIP_TO = 25;
constexpr std::int32_t BORDERS_SHOWN = 20, BORDERS_OUT = 22;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& track_time(world::World& world) { return st(world).part.timer; }
bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
void sound_at(world::World& world, std::uint32_t n, const Point& at) {
  sound::requests::sfx::play_at_with_pitch(world, n, at, 128, 0);
}
bool answered(world::World& world, StepIo& io, std::int32_t message) {
  return events::messages::draw_map_message(world, io, message) > 0;
}
// The track time, from `from` at the least, grows by `rate` frames a second
// up to `to`.
void rise(world::World& world, std::int32_t rate, std::int32_t from, std::int32_t to) {
  track_time(world) = talks::rise(track_time(world), from, to, rate, world.clock.delta_time);
}
void rise_late(world::World& world) { rise(world, 9, 94208, 569344); }

// Event 1 at point 5, the first time: the door, two knocks from behind it
// and a second message. The world holds still while a creature lives; the
// waits count real time.
void door(world::World& world, StepIo& io) {
  if (events::creatures_alive(world)) world.clock.delta_time = 0;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      sound_at(world, 1344, event_place(world));
      wait_from(world, 1, 819);
      break;
    case 1: wait(world, 819); break;
    case 2:
      if (answered(world, io, 12)) next_step(world);
      break;
    case 3: go_to_step(world, 4); [[fallthrough]];
    case 4:
      sound_at(world, BUTTON_SOUND, KNOCKS_AT);
      wait_from(world, 5, 819);
      break;
    case 5: wait(world, 819); break;
    case 6:
      sound_at(world, BUTTON_SOUND, KNOCKS_AT);
      wait_from(world, 7, 3276);
      break;
    case 7: wait(world, 3276); break;
    case 8:
      if (answered(world, io, 54)) next_step(world);
      break;
    case 9: go_to_step(world, 10); [[fallthrough]];
    default:
      end_event(world);
      world.save.set_story_flag(DOOR_DONE);
      break;
  }
}

void end_of_talk(world::World& world) {
  end_event(world);
  // What the talk took it hands back, as every other talk does (left as it
  // was, play would go on between the borders, from the talk's fixed view,
  // with an empty hand and the light where Teyl stood): the borders open,
  // the camera follows the player, the weapon is back in his hand and
  // shown, and the flashlight is back on him.
  world.events.border_status = BORDERS_OUT;
  camera_back(world);
  maps::weapon_back(world);
  flashlight::on_player(world);
  last_area::remove_first(world);
  track_time(world) = -1;
  world.save.set_story_flag(294);
  world.save.set_story_flag(1475);
}

void talk_step(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 1:
      talks::set_action(world, 5);
      talks::stop_corve(world, 51);
      go_to_step(world, 2);
      fade_once(world, false);
      break;
    case 2:
      if (fade_once(world, false)) next_step(world);
      break;
    case 3: speak(world, io, 15); break;
    case 4:
      talks::set_action(world, 6);
      go_to_step(world, 5);
      [[fallthrough]];
    case 5:
      speak(world, io, 19);
      rise(world, 10, 4096, 86016);
      break;
    case 6:
      track_time(world) = 90112;
      talks::set_action(world, 7);
      next_step(world);
      break;
    case 7: wait(world, 2048); break;
    case 8: go_to_step(world, 9); [[fallthrough]];
    case 9: speak(world, io, 23); break;
    case 10: wait(world, 2867); break;
    case 11: speak(world, io, 25); break;
    case 12: wait(world, 3276); break;
    case 13: speak(world, io, 27); break;
    case 14:
      speak(world, io, 34);
      world.save.set_story_flag(298);
      break;
    case 15: speak(world, io, 40); break;
    case 16: go_to_step(world, 17); [[fallthrough]];
    case 17:
      talks::stop_corve(world, 125);
      talks::set_action(world, 8);
      sound::requests::tasks::request(world, HUM);
      ++st(world).hum_level;  // the fade-in begins
      go_to_step(world, 18);
      [[fallthrough]];
    case 18:
      speak(world, io, 42);
      rise_late(world);
      break;
    case 19:
      wait(world, 2048);
      rise_late(world);
      break;
    case 20:
      speak(world, io, 43);
      rise_late(world);
      break;
    case 21:
      speak(world, io, 45);
      if (step(world) == 21 && count_time(world) > 9011) next_step(world);
      rise_late(world);
      if (step(world) != 21) {
        world.fade.speed = 4096;
        world.fade.status = 3;
      }
      break;
    case 22:
      speak(world, io, 45);
      rise_late(world);
      break;
    case 23:
      if ((world.fade.status & 7) == 5) next_step(world);
      rise_late(world);
      break;
    case 24:
      speak(world, io, 46);
      world.save.set_story_flag(299);
      break;
    case 25:
      if (fade_once(world, true)) next_step(world);
      break;
    default: end_of_talk(world); break;
  }
}

// Event 4: the talk with Teyl.
void talk(world::World& world, StepIo& io) {
  const std::int32_t began = step(world);
  if (began == 0) {
    corve::scripts::freeze(world);
    State& s = st(world);
    s.hum_countdowns = {9011, 8601, 10649};
    s.voice_index = 0;
    shared::ask_track(world, io, "cutscenes/HSPTL3");
    chars::models::free_models(world);
    chars::models::load_model(world, io.loads, TEYL);
    shared::wait_then(world, io, talk_ready);
    // Nothing is placed from a track that is not read yet: the tail ran in
    // the continuation if the loads were in.
    return;
  }
  if (began >= 2 && began <= 22 && skip_pressed(world)) {
    skip_to_black(world, TALK_SKIP_TO);
  } else {
    talk_step(world, io);
  }
  talk_every_frame(world, io);
}

}  // namespace

void speak(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).voice_index);
}

std::int32_t talk_ready(world::World& world, StepIo& io) {
  chars::spawn::spawn(world, TEYL, 0, 18022, 1105510, 0, 3);
  talks::clear_action(first_character(world));
  world.events.border_status = BORDERS_SHOWN;
  world.fade.status = 4;
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
  flashlight::stand_at(world, TEYL_LIGHT, -170, -2013, 2867);
  flashlight::set(world, true);
  last_area::put_weapon_away(world);
  State& s = st(world);
  s.part.timer = 0;
  s.hum_level = 0;
  next_step(world);
  talk_every_frame(world, io);
  return 1;
}

void talk_every_frame(world::World& world, StepIo&) {
  State& s = st(world);
  const std::int32_t dt = world.clock.delta_time;
  if (s.hum_level != 0) {
    s.hum_level = static_cast<std::uint16_t>(std::min(s.hum_level + dt / 2, 4096));
    const std::int32_t attenuation = (256 - ((s.hum_level & 0xFFF0) >> 4)) & 0xFF;
    sound::requests::sfx::update_playing(world, HUM, 0, attenuation, 0);
    for (std::uint16_t& left : s.hum_countdowns) {
      if (left == 0) continue;
      // The first countdown still running; at its end the hum starts over.
      if (std::int32_t{left} - dt <= 0) {
        left = 0;
        sound::requests::tasks::request(world, HUM);
        s.hum_level = 1;
      } else {
        left = static_cast<std::uint16_t>(left - dt);
      }
      break;
    }
  }
  const std::int32_t t = track_time(world);
  if (t < 0) return;
  shared::place_corve(world, t);
  shared::place_first(world, "TEYL", t);
  shared::camera_along_track(world, t);
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: school::ordinary_script(world, io, 0); break;
    case 1:
      if (flag(world, DOOR_DONE) || world.events.running == 2 || world.events.point != DOOR_POINT) {
        events::messages::show_message_with_sound(world, io, 12, 1344, point_number(world));
      } else {
        door(world, io);
      }
      break;
    case 2: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    case 3:
      items::inventory::remove_from(world, 75, true);
      events::messages::show_message_with_sound(world, io, 48, 1335, point_number(world));
      world.save.set_story_flag(258);
      world.save.set_story_flag(1475);
      break;
    case 4: talk(world, io); break;
    case 5: events::items::take_item(world, io, 106, 1, 241, 47); break;
    case 6: elevator::run(world, io, elevator::HOSPITAL); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map3_s04
