// The garage's event table: the hidden item turned into another, a still
// picture, the garage scene along "cutscenes/GARAGE1" with the Drossler,
// and the heavy object pushed along the floor.
#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/files.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/held.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map5_s03.hpp"
#include "game/src/maps/places/resort.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s03 {
namespace {

using Point = std::array<std::int32_t, 3>;

constexpr std::int32_t BORDERS_SHOWN = 20, BORDERS_IN = 18, BORDERS_OUT = 22;
constexpr std::int32_t BEND_DOWN = 59, STAND_UP = 60;

// The scene functions run one step per call and keep nothing between calls: their place in the
// event lies in these words of world.steps, so a case that breaks without moving the step is
// entered again by the next call.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub_step(world::World& world) { return world.steps[6]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }
std::int32_t& time(world::World& world) { return st(world).track_time; }

void body_animating(world::World& world, std::uint8_t on) {
  world.corve.upper_anim.unlocked = on;
  world.corve.lower_anim.unlocked = on;
}

void first_animating(world::World& world, std::uint8_t on) {
  if (!world.chars.slots.empty()) world.chars.slots[0].anim.unlocked = on;
}

void corve_at(world::World& world, std::int32_t x, std::int32_t z, std::int16_t heading) {
  world.corve.x = x;
  world.corve.z = z;
  world.corve.angles[1] = heading;
}

void fade_in_now(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 7;
}

void message_then(world::World& world, StepIo& io, std::int32_t message) {
  if (events::messages::draw_map_message(world, io, message) >= 1) next_step(world);
}

// The track time run on at ten keyframes a second; the step moves on once
// it has passed `to`.
void advance(world::World& world, std::int32_t from, std::int32_t to) {
  // Times are 20.12 keyframes, so advance(world, 0, 0x11000) runs from keyframe 0 to 17, about 1.7
  // seconds at the rate of 10 passed here.
  if (resort::run_track(time(world), from, to, 10, dt(world))) next_step(world);
}

constexpr pickups::PointPickup PICKUPS[] = {{716, 1}, {717, 5}, {718, 1}};

// ---- the item 116 scene ----

constexpr std::int32_t TURNED_ITEM = 116, HIDDEN_ITEM = 115;

void view_when_loaded(world::World& world, StepIo& io) {
  if (map::chunks::chunks_loaded(world, io.loads)) pickups::set_up_view(world, TURNED_ITEM);
}

// Script 4: the hidden item made into item 116 under a close view.
void turned_item(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    items::files::read_picked_up_model(world, io.loads, TURNED_ITEM);
    view_when_loaded(world, io);
    world.events.border_status = BORDERS_IN;
    corve_at(world, 424509, 243671, 580);
    fix_camera(world, {424099, -11919, 242483}, {428646, 2949, 247562});
  }
  // Steps 0 and 1 have to be spent in this wait. The switch has no case for them, so they would
  // reach its default, end the event and hand out item 116 at once.
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      start_corve_move(world, 187);
      wait_from(world, 3, 15564);
      break;
    case 3: wait(world, 15564); break;
    case 4:
      body_animating(world, 0);
      sound::requests::sfx::play_at_with_pitch(world, 1598, Point{427008, 409, 245760}, 128, 0);
      // The step is stored before the fall through, so step 5 runs in this same call and a later
      // call enters there without playing the sound again. The scenes below do one-time work
      // before a wait in the same way.
      go_to_step(world, 5);
      [[fallthrough]];
    case 5:
      if (map::chunks::chunks_loaded(world, io.loads)) {
        pickups::set_up_view(world, TURNED_ITEM);
        go_to_step(world, 6);
      }
      break;
    case 6: pickups::show_taken(world, io, 15, 6); break;
    case 7:
      if (sub_step(world) == 0) {
        body_animating(world, 1);
        timer(world) = 0;
        sub_step(world) = 1;
      } else if (sub_step(world) == 1) {
        if (corve_animation_ended(world)) {
          timer(world) = 0;
          sub_step(world) = 2;
        }
      } else {
        go_to_step(world, 8);
      }
      break;
    default:
      end_event(world);
      camera_back(world);
      items::inventory::remove_from(world, HIDDEN_ITEM, true);
      items::inventory::add_to(world, TURNED_ITEM, 1);
      world.save.set_story_flag(390);
      world.events.border_status = BORDERS_OUT;
      break;
  }
}

// ---- the still picture ----

// Script 5: the picture of disc file 1895 with message 17 over it.
void still_picture(world::World& world, StepIo& io) {
  // The file is asked for before the player stands still, so that its load can run while he stops
  // and moves; step 4 then waits for the rest behind the fade.
  if (step(world) == 0) events::screen::picture(world, io, 0, 1895, false);
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: corve_move_then(world, BEND_DOWN, 3); break;
    case 3:
      if (fade_once(world, true)) go_to_step(world, 4);
      break;
    case 4:
      if (map::chunks::chunks_loaded(world, io.loads)) go_to_step(world, 5);
      break;
    case 5:
      events::screen::draw_picture(world, io);
      if (fade_once(world, false)) go_to_step(world, 6);
      break;
    case 6:
      events::screen::draw_picture(world, io);
      message_then(world, io, 17);
      break;
    case 7:
      events::screen::draw_picture(world, io);
      if (fade_once(world, false)) go_to_step(world, 8);
      break;
    case 8:
      if (fade_once(world, false)) go_to_step(world, 9);
      break;
    case 9: corve_move_then(world, STAND_UP, 10); break;
    default: end_event(world); break;
  }
}

// ---- the garage scene ----

constexpr std::int32_t SKIP_TO = 32;
constexpr std::int32_t DROSSLER = 38;
// In a scene played through, flag 395 is up from the spawn in step 13 to the removal in step 27.
// Flag 391 is set in scene_ends, which a played and a skipped scene both reach.
constexpr std::int32_t SCENE_FLAG = 395, SCENE_OVER = 391;
constexpr std::int32_t SONG = 34;
constexpr std::int32_t HAND_ITEM = 166, HAND_FILE = 1466;
constexpr std::uint32_t PICTURE_FILE = 1800;
constexpr Point GATE_AT{416587, -3641, 80971}, DOOR_AT{421888, -4915, 72089};

void weapon_to_hand(world::World& world) {
  // The casts carry "no weapon" through the unsigned field: -1 is kept as 255 and comes back as
  // -1.
  world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
  items::held::hold_last_weapon(world.held);
}

void remove_first(world::World& world) {
  // A skip in step 28 comes after step 27 has removed the figure, and step 33 then calls this
  // again; the check covers the empty list.
  if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
}

// Reached from step 31 by way of step -1 and, in a skipped scene, from the step after 33. It
// repeats what step 29 did to the camera, the weapon and the light, because a skipped scene has
// not been through step 29.
void scene_ends(world::World& world) {
  end_event(world);
  camera_back(world);
  world.save.set_story_flag(SCENE_OVER);
  world.events.border_status = BORDERS_OUT;
  time(world) = -1;
  flashlight::on_player(world);
  sound::requests::tasks::request(world, 19);
  world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
  world.held.hidden = 0;
}

void scene_begins(world::World& world, StepIo& io) {
  State& s = st(world);
  corve::scripts::freeze(world);
  s.voice_counter = 0;
  time(world) = -1;
  world.held.hidden = 1;
  // The weapon is copied out before -1 overwrites it; step 29, step 33 and scene_ends take it back
  // from put_aside_weapon.
  world.corve.put_aside_weapon = static_cast<std::uint8_t>(world.held.weapon);
  world.held.weapon = -1;
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
  if (world.held.held != HAND_ITEM) {
    world.held.held = HAND_ITEM;
    world.held.held_file = HAND_FILE;
  }
  // Three loads start from here: the picture, the track and the Drossler's model. Step 4 waits for
  // the picture by its ticket, and step 9 takes in the model and the track while the screen is
  // dark.
  s.picture_ticket = world.files.request_picture(io.loads, world.data->record_name(PICTURE_FILE));
  s.picture_asked = 1;
  script::ask_track(world, io, "cutscenes/GARAGE1");
  chars::models::free_models(world);
  chars::models::load_model(world, io.loads, DROSSLER);
  sound::requests::sfx::play_at_with_pitch(world, 1597, GATE_AT, 128, 0);
}

// One step of the scene; false when it returned while its loads wait.
bool scene_step(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      scene_begins(world, io);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1: message_then(world, io, 54); break;
    case 2:
      if (fade_once(world, true)) go_to_step(world, 3);
      break;
    case 3:
      sound::requests::sfx::play_at_with_pitch(world, 1596, GATE_AT, 128, 0);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      // The screen stays dark until the file queue has answered for the picture, because step 5
      // begins the fade in with draw_vial.
      if (s.picture_asked == 1 && !world.files.is_answered(s.picture_ticket)) break;
      world.held.hidden = 0;
      go_to_step(world, 5);
      break;
    case 5:
      draw_vial(world, io.canvas);
      if (fade_once(world, false)) go_to_step(world, 6);
      break;
    case 6:
      draw_vial(world, io.canvas);
      // With flag 204 set, message 26 follows in step 7; without it that step is passed over. Both
      // ways meet in step 8, as message_then moves 7 on to 8.
      if (events::messages::draw_map_message(world, io, 24) >= 1) go_to_step(world, world.save.story_flag(204) ? 7 : 8);
      break;
    case 7:
      draw_vial(world, io.canvas);
      message_then(world, io, 26);
      break;
    case 8:
      draw_vial(world, io.canvas);
      if (fade_once(world, true)) go_to_step(world, 9);
      break;
    case 9:
      // Has to come before step 11 starts the track time and step 13 spawns the Drossler: they
      // need the track and the model taken in here.
      chars::models::finish_loads(world, io.loads);
      script::take_track(world, io.loads);
      go_to_step(world, 10);
      [[fallthrough]];
    case 10: sound::requests::crossfade_to(world, SONG); break;
    case 11:
      world.events.border_status = BORDERS_SHOWN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      // The light stands free: the track places it.
      world.environment.origin_on_bone = 0;
      world.environment.direction_flags = 0;
      world.environment.spot_gain = 4096;
      // From 0 on, follow_track takes hold of the player, the camera and the light. The screen is
      // still dark from step 8, so the jump onto the track is not seen.
      time(world) = 0;
      start_corve_move(world, 159);
      go_to_step(world, 12);
      break;
    case 12:
      body_animating(world, 0);
      if (fade_once(world, false)) go_to_step(world, 13);
      break;
    case 13:
      // From here on slots[0] stands for the Drossler in first_animating and remove_first; another
      // figure in that slot would be held and removed in his stead.
      chars::spawn::spawn(world, DROSSLER, 0, 575488, 94208, 0, 3);
      sound::requests::sfx::play_at_with_pitch(world, 1595, DOOR_AT, 128, 0);
      body_animating(world, 1);
      world.save.set_story_flag(SCENE_FLAG);
      go_to_step(world, 14);
      [[fallthrough]];
    case 14:
      first_animating(world, 0);
      advance(world, 0, 0x11000);
      break;
    case 15:
      if (sub_step(world) == 0) {
        talks::set_action(world, 16);
        timer(world) = 0;
        sub_step(world) = 1;
      } else if (sub_step(world) == 1) {
        events::actors::animate(world, true, 0, true);
      } else {
        go_to_step(world, 16);
      }
      first_animating(world, 1);
      // Steps 15 and 16 share one run of the track, from keyframe 18 to 38. Unlike advance this
      // leaves the event step alone, so the end of the run does not cut the message short.
      time(world) = talks::rise(time(world), 0x12000, 0x26000, 10, dt(world));
      break;
    case 16:
      speak(world, io, 27);
      time(world) = talks::rise(time(world), 0x12000, 0x26000, 10, dt(world));
      break;
    case 17:
      start_corve_move(world, 169);
      talks::set_action(world, 15);
      go_to_step(world, 18);
      [[fallthrough]];
    // 307200 is 0x4B000, keyframe 75: the run from keyframe 39 takes about 3.6 seconds.
    case 18: advance(world, 0x27000, 307200); break;
    case 19:
      start_corve_move(world, 51);
      talks::set_action(world, 5);
      world.held.hidden = 1;
      // Steps 19 to 22 do not run the track but stand it on one keyframe for each message: 76 for
      // message 29, 77 for message 32 and 78 for message 36.
      time(world) = 0x4C000;
      go_to_step(world, 20);
      [[fallthrough]];
    case 20: speak(world, io, 29); break;
    case 21:
      speak(world, io, 32);
      time(world) = 0x4D000;
      break;
    case 22:
      time(world) = 0x4E000;
      speak(world, io, 36);
      break;
    case 23:
      start_corve_move(world, 72);
      go_to_step(world, 24);
      [[fallthrough]];
    case 24: advance(world, 0x4E000, 0x62000); break;
    case 25:
      talks::set_action(world, 1);
      // The weapon's model back in the hand, then aside again with the scene's meshes.
      weapon_to_hand(world);
      // Noted again before the -1 below: this is the value that step 29, or step 33 after a skip,
      // puts back.
      world.corve.put_aside_weapon = static_cast<std::uint8_t>(world.held.weapon);
      world.held.weapon = -1;
      corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
      go_to_step(world, 26);
      [[fallthrough]];
    case 26: advance(world, 0x63000, 0x79000); break;
    case 27:
      remove_first(world);
      sound::requests::sfx::play_at_with_pitch(world, 1595, DOOR_AT, 128, 0);
      world.save.clear_story_flag(SCENE_FLAG);
      time(world) = TRACK_TAIL;
      go_to_step(world, 28);
      [[fallthrough]];
    case 28: {
      const auto flag = [&](std::int32_t f) { return world.save.story_flag(f); };
      // Message 38 needs all three flags; 398 is the one that script 6 of this place sets.
      message_then(world, io, flag(396) && flag(397) && flag(398) ? 38 : 44);
      break;
    }
    case 29:
      camera_back(world);
      time(world) = -1;
      world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
      world.held.hidden = 0;
      flashlight::on_player(world);
      go_to_step(world, 30);
      [[fallthrough]];
    case 30: message_then(world, io, 42); break;
    // Steps 32 and 33 belong to a skipped scene, so a scene played through jumps over them to the
    // default.
    case 31: go_to_step(world, -1); break;
    case 32:
      if ((world.fade.status & 7) == 5) go_to_step(world, 33);
      break;
    case 33:
      weapon_to_hand(world);
      remove_first(world);
      // On 0 the call ends here and garage_scene leaves follow_track out; finishing the skip is
      // then up to resume. Otherwise skip_tail finishes it at once. The weapon and the figure are
      // dealt with before the wait, so both ways have them done.
      if (script::begin_wait(world, io, 1) == 0) return false;
      skip_tail(world);
      break;
    default: scene_ends(world); break;
  }
  return true;
}

// Script 8: the garage scene. Skipped in steps 14 to 28 it still ends with
// the Drossler gone and story flag 391.
void garage_scene(world::World& world, StepIo& io) {
  // The skip opens at step 14, when the figure is spawned and the track runs, and closes after 28,
  // since step 29 gives back the camera and the weapon itself.
  const std::int32_t n = step(world);
  if (n >= 14 && n <= 28 && skip_pressed(world)) {
    skip_to_black(world, SKIP_TO);
  } else if (!scene_step(world, io)) {
    return;
  }
  follow_track(world);
}

// ---- the heavy object ----

constexpr std::int32_t PUSH_STOPS = 247193, PUSH_END = 247562;
constexpr std::int32_t PUSHED_FLAG = 389;
constexpr std::uint32_t PUSH_SOUND = 1520, SCRAPE = 1538;

void push(world::World& world) {
  // The player and the object move by the same amount, which keeps the distance between them. The
  // speed is 573 units for 4096 of delta time: a step of 136 gives 77928 >> 12 = 19.
  const std::int32_t d = (dt(world) * 573) >> 12;
  world.corve.z += d;
  st(world).pushed_z += d;
}

void pushing_step(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 2: choose(world, io, 66, 4, 3); break;
    case 3: end_event(world); break;
    case 4:
      world.events.border_status = BORDERS_IN;
      corve_at(world, 426680, 243712, 0);
      fix_camera(world, {418078, -5816, 240721}, {430653, 1515, 248258});
      start_corve_move(world, 105);
      sound::requests::tasks::request(world, PUSH_SOUND);
      go_to_step(world, 5);
      push(world);
      [[fallthrough]];
    case 5:
      if (s.pushed_z > PUSH_STOPS) go_to_step(world, 6);
      // The loudness gains twice the delta time, 272 for a step of 136, and so is full after 2048
      // of it; step 6 takes it down at the same rate.
      s.scrape_level = static_cast<std::int16_t>(std::min(s.scrape_level + 2 * dt(world), 4096));
      break;
    case 6:
      if (s.pushed_z > PUSH_END) {
        // Pushing goes on during step 6, so whatever passes the end is taken back from both: with
        // the object at 247570, 8 too far, the player goes back by 8 as well.
        world.corve.z -= s.pushed_z - PUSH_END;
        s.pushed_z = PUSH_END;
      }
      s.scrape_level = static_cast<std::int16_t>(std::max(s.scrape_level - 2 * dt(world), 0));
      if (fade_once(world, true)) go_to_step(world, 7);
      break;
    default:
      world.save.set_story_flag(PUSHED_FLAG);
      world.events.border_status = BORDERS_OUT;
      fade_in_now(world);
      end_event(world, true);
      camera_back(world);
      // Says so on the error output when the sound is past the table.
      sound::notes::direct::key_off(world, PUSH_SOUND);
      break;
  }
}

// Script 10: the heavy object pushed until it stands clear, its scrape
// rising and falling with the push.
void pushing(world::World& world, StepIo& io) {
  if (hold_until_still(world)) return;
  const std::int32_t n = step(world);
  // Read before pushing_step can change the step: the call that goes from 6 to 7 still updates the
  // scrape, and the one that leaves step 2 does not yet.
  const bool moving = n >= 4 && n <= 6;
  if (moving) push(world);
  pushing_step(world, io);
  if (moving) {
    const State& s = st(world);
    // The shift turns the level of 0 to 4096 into 0 to 128, and the sound's place follows the
    // object's z.
    sound::requests::update_with_falloff(world, SCRAPE, {426895, -689, s.pushed_z}, s.scrape_level >> 5, 0xC000, 0);
  }
}

}  // namespace

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, event_place(world)); break;
    case 1: doors::locked(world, io); break;
    case 2: events::messages::show_message_with_sound(world, io, 13, 1342, event_place(world)); break;
    case 3: school::common_pickup(world, io, 37, PICKUPS); break;
    case 4: turned_item(world, io); break;
    case 5: still_picture(world, io); break;
    case 6:
      inspect::show_message_over_picture(world, io, 1819, 10240, 8192, 49);
      // Set from the first call on, not when the message ends; the garage scene reads this flag in
      // step 28 to choose its message.
      world.save.set_story_flag(398);
      break;
    case 7: events::items::take_item(world, io, HIDDEN_ITEM, 1, 386, 53); break;
    case 8: garage_scene(world, io); break;
    case 9:
      inspect::show_messages_over_dimmed_picture(world, io, 1917, 0, 0, 46, 48);
      world.save.set_story_flag(393);
      break;
    case 10: pushing(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map5_s03
