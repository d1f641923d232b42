// The elevator hall's events: messages, items, two paper maps, the elevator,
// and the scenes of the picture, the bottle, the switch, a picture message
// and the trembling message.
#include "game/src/corve/scripts.hpp"
#include "game/src/events.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map3_s01.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s01 {
namespace {

using Point = std::array<std::int32_t, 3>;

constexpr Point SWITCH_SOUNDS{575488, -2048, -84377};
constexpr Point PICTURE_SOUNDS{252805, -3276, 411688};
constexpr Point ITEM_SOUNDS{579993, -409, 84992};
constexpr pickups::PointPickup DRINK_AT_POINT[] = {{681, 1}};

std::int32_t& step(world::World& world) { return world.steps[5]; }
// Draws the message as well as testing it, so a scene has to call this on every frame that the
// message should stay up. A result below 1 keeps the scene in its step.
bool answered(world::World& world, StepIo& io, std::int32_t m) {
  return events::messages::draw_map_message(world, io, m) >= 1;
}
void sound_at(world::World& world, std::uint32_t n, const Point& at) {
  sound::requests::sfx::play_at_with_pitch(world, n, at, 128, 0);
}
// The player's bend-down or stand-up `n`; step `next` once it has ended.
void act(world::World& world, std::int32_t n, std::int32_t next) { corve_move_then(world, n, next); }

// Event 6: the picture 1942 looked at, and message 16 over it.
void picture(world::World& world, StepIo& io) {
  // The picture is requested before the player has come to rest, so that it loads during the stop
  // and the bend-down; step 4 then waits on the loads.
  if (step(world) == 0) {
    auto& p = world.events.picture;
    p.ticket = world.files.request_picture(io.loads, world.data->record_name(1942));
    p.requested = 1;
  }
  // The steps below begin at 2. Steps 0 and 1 must not get past this return, because they would
  // fall into default and end the event at once.
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: act(world, 59, 3); break;
    case 3:
      world.fade.speed = 0;
      world.fade.status = 3;
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      if (map::chunks::chunks_loaded(world, io.loads)) go_to_step(world, 5);
      break;
    case 5:
      // Only the low three bits are compared, so higher bits in the status don't matter: 13 & 7 is
      // 5 as well.
      if ((world.fade.status & 7) == 5) go_to_step(world, 6);
      break;
    case 6:
      // The picture has to be drawn anew each frame, through both fades and the message. Step 9 no
      // longer draws it, so its fade-in brings back the room.
      events::screen::draw_picture(world, io);
      if (fade_once(world, false)) go_to_step(world, 7);
      break;
    case 7:
      events::screen::draw_picture(world, io);
      if (answered(world, io, 16)) go_to_step(world, 8);
      break;
    case 8:
      events::screen::draw_picture(world, io);
      if (fade_once(world, true)) go_to_step(world, 9);
      break;
    case 9:
      if (fade_once(world, false)) go_to_step(world, 10);
      break;
    case 10: act(world, 60, 11); break;
    default:
      end_event(world);
      world.save.set_story_flag(204);
      break;
  }
}

// Event 7: the bottle used, and item 101 exchanged for item 102.
void bottle(world::World& world, StepIo& io) {
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: act(world, 59, 3); break;
    case 3:
      // The sound has a step of its own that falls into the message, so it plays once while step 4
      // repeats.
      sound_at(world, 1493, ITEM_SOUNDS);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      if (answered(world, io, 18)) go_to_step(world, 5);
      break;
    case 5: act(world, 60, 6); break;
    default:
      end_event(world);
      world.save.set_story_flag(206);
      // The exchange waits for the end of the scene. Item 101 is the one event 8 hands out.
      items::inventory::remove_from(world, 101, true);
      items::inventory::add_to(world, 102, 1);
      break;
  }
}

// Event 12: the switch that starts the hum; a yes pulls it, a no leaves it
// and an again asks once more.
void pull_switch(world::World& world, StepIo& io) {
  if (hold_until_still(world)) return;
  switch (step(world)) {
    // Step -1 has no case, so it reaches default: the event ends with flag 211 still unset, and
    // the switch can be tried again.
    case 2: choose(world, io, 25, 3, -1); break;
    case 3:
      sound_at(world, 1494, SWITCH_SOUNDS);
      sound::requests::tasks::request(world, SWITCH_HUM);
      world.save.set_story_flag(211);
      // Tells hum that the sounds are already running, so it refreshes them and doesn't request
      // ROOM_HUM first.
      st(world).hum_on = 1;
      wait_from(world, 4, 10240);
      break;
    case 4: wait(world, 10240); break;
    case 5:
      world.save.set_story_flag(211);
      st(world).hum_on = 1;
      end_event(world);
      break;
    default: end_event(world); break;
  }
}

}  // namespace

std::int32_t ask_about_hospital_map(world::World& world, StepIo& io) {
  // Map 17 and message 22 have to match what event 9 passes to take_paper_map, as this is the
  // second half of that pickup.
  return pickups::paper_map_question(world, io, 17, 22);
}

std::int32_t ask_about_basement_map(world::World& world, StepIo& io) {
  return pickups::paper_map_question(world, io, 16, 23);
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // Scripts 0 and 1 go to the shared handler first. If it declines them, they have no case below
  // and the event just ends.
  if (script <= 1 && school::ordinary_script(world, io, script)) return;
  const auto take = [&](std::int32_t item, std::int32_t flag, std::int32_t message) {
    events::items::take_item(world, io, item, 1, flag, message);
  };
  switch (script) {
    case 2: school::common_pickup(world, io, 101, DRINK_AT_POINT); break;
    case 3: take(33, 199, 5); break;
    case 4:
      // The item used up is the one event 11 gives, whose flag 209 also hides the KEY object.
      items::inventory::remove_from(world, 73, true);
      events::messages::show_message_with_sound(world, io, 28, 1335, point_number(world));
      world.save.set_story_flag(1449);
      world.save.set_story_flag(210);
      break;
    case 5: elevator::run(world, io, elevator::HOSPITAL_FRONT); break;
    case 6: picture(world, io); break;
    case 7: bottle(world, io); break;
    case 8: take(101, 205, 21); break;
    case 9:
      if (pickups::take_paper_map(world, io, 17, 207, 22) != 0) shared::wait_then(world, io, ask_about_hospital_map);
      break;
    case 10:
      if (pickups::take_paper_map(world, io, 16, 208, 23) != 0) shared::wait_then(world, io, ask_about_basement_map);
      break;
    case 11: take(73, 209, 24); break;
    case 12:
      pull_switch(world, io);
      // Tested after pull_switch, so the rumble begins on the very frame the switch sets flag 211
      // and goes on until the event is over.
      if (world.save.story_flag(211)) rumble(world, 144);
      break;
    case 13:
      // Plays only while steps[6] is still 0, which keeps the sound from repeating once the
      // message has moved on.
      if (world.steps[6] == 0) sound_at(world, 1308, PICTURE_SOUNDS);
      inspect::show_message_over_picture(world, io, 1916, 0, 0, 36);
      world.save.set_story_flag(203);
      break;
    case 14: trembling_message(world, io, 27); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map3_s01
