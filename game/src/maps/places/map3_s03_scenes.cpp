// The floor of the four-plate door: its event table, the photograph with its
// voiced message, and the blood pack thrown in the hallway.
#include "game/src/chars.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/events.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/files.hpp"
#include "game/src/items/held.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map3_s03.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s03 {
namespace {

using Point = std::array<std::int32_t, 3>;

// Dispatches the floor's events by script number, with the school's ordinary scripts tried first.
// Short events take an item or show a picture with a message; the photograph and the blood pack
// are longer scenes that advance through world.steps[5], one pass per call. The blood pack scene
// also waits for loads twice and goes on in a callback each time. The story flags set here are
// what update_world_objects reads to show or hide the floor's objects.
constexpr pickups::PointPickup POINT_PICKUPS[] = {{682, 0}, {683, 1}, {684, 3}, {685, 0}, {686, 5}};
constexpr std::int32_t FIRST_PICKUP_POINT = 126;
constexpr Point PHOTO_SOUNDS{-256409, -2048, -241664};
// Matches the place where hallway() lays its pools on later visits, so the blood stays put after
// the scene.
constexpr Point POOL{-580403, 0, 246579};
constexpr std::int32_t BLOOD_PACK_MODEL = 169, BLOOD_PACK_ANIMATION = 1471;
constexpr std::int32_t BORDERS_IN = 18, BORDERS_OUT = 22;
constexpr std::uint8_t LURED = 4;  // the creatures' control state: to the blood

std::int32_t& step(world::World& world) { return world.steps[5]; }
void photo_sound(world::World& world) {
  sound::requests::sfx::play_at_with_pitch(world, 1526, PHOTO_SOUNDS, 128, 0);
}
// Sets both halves of the body together, so that upper and lower animation hold and run as one.
void animating(world::World& world, std::uint8_t on) {
  world.corve.upper_anim.unlocked = on;
  world.corve.lower_anim.unlocked = on;
}
void fade_in_begun(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 7;
  world.steps[7] = 1;
}

// Event 12: the photograph, its voiced message, and item 110.
void photograph(world::World& world, StepIo& io) {
  // The picture is asked for before the wait for Corve to stand still, which gives it time to load
  // ahead of step 7.
  if (step(world) == 0) {
    auto& p = world.events.picture;
    p.ticket = world.files.request_picture(io.loads, world.data->record_name(1883));
    p.requested = 1;
    st(world).voice_line = 0;
  }
  // Has to carry the event to step 2 by itself: a lower step reaching the switch would fall to
  // default and end the event.
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      talks::stop_corve(world, 146);
      world.events.border_status = BORDERS_IN;
      // A fixed spot and heading, so that the animation and the camera fit wherever the event was
      // started from.
      world.corve.x = -255508;
      world.corve.z = -244367;
      world.corve.angles[1] = 3651;
      fix_camera(world, {-249978, -8765, -255180}, {-257761, -3891, -241623});
      wait_from(world, 3, 10240);
      break;
    case 3: wait(world, 10240); break;
    case 4:
      photo_sound(world);
      go_to_step(world, 5);
      fade_once(world, true);
      break;
    case 5:
      if (fade_once(world, true)) go_to_step(world, 6);
      break;
    case 6:
      // The screen stays faded out until the map's chunks are in.
      if (map::chunks::chunks_loaded(world, io.loads)) go_to_step(world, 7);
      break;
    case 7:
      if (fade_once(world, false)) go_to_step(world, 8);
      // Drawn from the first pass of the fade, so that the picture and not the room comes into
      // view; steps 9 and 10 keep drawing it until it has faded out.
      events::screen::draw_picture(world, io);
      break;
    case 8: go_to_step(world, 9); [[fallthrough]];
    case 9:
      script::say_spoken(world, io, 27, PHOTO_VOICES, st(world).voice_line);
      events::screen::draw_picture(world, io);
      // say_spoken may already have moved the step on; checking for 9 keeps a key press from
      // overriding that.
      if (step(world) == 9 && (skip_pressed(world) || cancel_pressed(world))) {
        sound::requests::tasks::request(world, 19);
        go_to_step(world, 10);
      }
      break;
    case 10:
      if (fade_once(world, true)) go_to_step(world, 11);
      events::screen::draw_picture(world, io);
      break;
    case 11:
      talks::stop_corve(world, 147);
      go_to_step(world, 12);
      break;
    case 12:
      // Holds the pose of animation 147 at its start while the view returns; step 14 lets it run.
      animating(world, 0);
      world.fade.speed = 0;
      world.fade.status = 7;
      wait_from(world, 13, 2048);
      break;
    case 13: wait(world, 2048); break;
    case 14:
      photo_sound(world);
      go_to_step(world, 15);
      animating(world, 1);
      world.steps[6] = 1;
      break;
    case 15:
      if (world.steps[6] == 0) {
        animating(world, 1);
        world.steps[9] = 0;
        world.steps[6] = 1;
      } else if (world.steps[6] == 1) {
        // Step 14 leaves steps[6] at 1, so this wait comes first. When the animation ends it
        // becomes 2, and the next pass goes on to step 16.
        if (corve_animation_ended(world)) {
          world.steps[9] = 0;
          world.steps[6] = 2;
        }
      } else {
        go_to_step(world, 16);
      }
      break;
    default:
      end_event(world);
      // Flag and item 110 come at the very end, after the picture and the animation.
      world.save.set_story_flag(254);
      camera_loose(world);
      world.events.border_status = BORDERS_OUT;
      items::inventory::add_to(world, 110, 1);
      break;
  }
}

// Event 17: the blood pack thrown; the creatures are drawn to it.
void blood_pack(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.events.border_status = BORDERS_IN;
      world.fade.status = 4;
      // Steps 0 and 1 both ask whether Corve has stopped, so the scene moves on after two passes
      // that say so.
      if (corve_stopped(world)) go_to_step(world, 1);
      break;
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2:
      world.corve.x = -572211;
      world.corve.y = 0;
      world.corve.z = 251494;
      // As a signed 16-bit angle this is -1376.
      world.corve.angles[1] = static_cast<std::int16_t>(0xfaa0);
      if (world.held.held != BLOOD_PACK_MODEL) {
        world.held.held = BLOOD_PACK_MODEL;
        world.held.held_file = BLOOD_PACK_ANIMATION;
      }
      // The pack's model has to be in before it is shown; blood_pack_in_hand then moves the scene
      // to step 3.
      shared::wait_then(world, io, blood_pack_in_hand);
      break;
    case 3:
      animating(world, 0);
      go_to_step(world, 4);
      fade_in_begun(world);
      break;
    case 4:
      if (fade_once(world, false)) go_to_step(world, 5);
      break;
    case 5:
      animating(world, 1);
      wait_from(world, 6, 6145, true);
      break;
    case 6: wait(world, 6145, true); break;
    case 7: {
      auto& slots = world.chars.slots;
      // Reaches the first three slots at most, or all of them when there are fewer: with two
      // slots, k runs 1, 0.
      for (std::size_t k = std::min<std::size_t>(slots.size(), 3); k-- > 0;) slots[k].control_state = LURED;
      talks::stop_corve(world, 51);
      // hallway() laid its pools when the player came in, before flag 250 was set, so the scene
      // has to lay these two itself.
      effects::blood::pool_at(world, POOL[0], POOL[1], POOL[2], 110, 15, 0);
      effects::blood::pool_at(world, POOL[0], POOL[1], POOL[2], 100, 15, 0);
      world.held.hidden = 1;
      // The earlier weapon is put back while the hand is hidden; blood_pack_thrown shows it again
      // at the end.
      items::held::hold_last_weapon(world.held);
      fix_camera(world, {-575283, 122, 243507}, {-586014, -6758, 253829});
      wait_from(world, 8, 6145, true);
      break;
    }
    case 8: wait(world, 6145, true); break;
    case 9:
      // From the next update on, this flag makes hallway() show the blood object and turns the
      // hallway's physics group from 2 to 4.
      world.save.set_story_flag(250);
      fix_camera(world, {-573644, -12656, 259932}, {-581959, -3768, 248995});
      wait_from(world, 10, 8192);
      break;
    case 10: wait(world, 8192); break;
    default: shared::wait_then(world, io, blood_pack_thrown); break;
  }
}

}  // namespace

std::int32_t blood_pack_in_hand(world::World& world, StepIo&) {
  // Undoes any hiding of the held item now that its model is loaded, just before the throw's
  // animation 154 is set.
  world.held.hidden = 0;
  talks::stop_corve(world, 154);
  fix_camera(world, {-570572, -11878, 267141}, {-576184, -5160, 253255});
  next_step(world);
  return 1;
}

// Runs once the loads of the last step are done: ends the event, shows the held item again and
// gives the camera back.
std::int32_t blood_pack_thrown(world::World& world, StepIo&) {
  end_event(world, true);
  world.held.hidden = 0;
  camera_back(world);
  world.events.border_status = BORDERS_OUT;
  return 1;
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // A script handled there ends the call here, so the numbers below are reached just by those it
  // declines.
  if (school::ordinary_script(world, io, script)) return;
  const auto take = [&](std::int32_t item, std::int32_t flag, std::int32_t message) {
    events::items::take_item(world, io, item, 1, flag, message);
  };
  const auto over_picture = [&](std::uint32_t picture, std::int32_t message) {
    inspect::show_message_over_picture(world, io, picture, 0, 0, message);
  };
  // Has to come before over_picture on each pass, since it writes the dimming into the picture's
  // state.
  const auto dimmed = [&](std::uint8_t brightness) {
    world.events.picture.dim = 1;
    world.events.picture.brightness = brightness;
  };
  switch (script) {
    case 3: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    // Plates are items 103 + p, so events 4, 5 and 6 give plates 1, 2 and 0. Their flags 243, 244
    // and 242 are those in FLAG_RECORDS, which takes the object off the floor.
    case 4: take(104, 243, 15); break;
    case 5: take(105, 244, 16); break;
    case 6: take(103, 242, 17); break;
    case 7: plate_door(world, io); break;
    case 8:
      dimmed(104);
      over_picture(1930, 18);
      break;
    case 9:
      dimmed(104);
      over_picture(1885, 44);
      break;
    case 10:
      dimmed(96);
      over_picture(1886, 45);
      break;
    case 11:
      if (step(world) == 0) {
        corve::scripts::freeze(world);
        step(world) = 1;
      }
      end_event(world);
      break;
    case 12: photograph(world, io); break;
    // Events 13 to 16 pair with FLAG_RECORDS in the same way, through flags 249, 251, 252 and 255.
    case 13: take(107, 249, 40); break;
    case 14: take(108, 251, 41); break;
    case 15: take(109, 252, 42); break;
    case 16: take(74, 255, 43); break;
    case 17: blood_pack(world, io); break;
    case 18: over_picture(1806, 53); break;
    case 19:
      dimmed(112);
      over_picture(1837, 55);
      break;
    case 20: elevator::run(world, io, elevator::HOSPITAL); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map3_s03
