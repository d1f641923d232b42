// The resort road's event table: the boxes moved off the key, the drug
// cabinet twice, the fight by the pool along "cutscenes/POOL1" and the two
// items taken at its end.
#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/anims.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/sounds.hpp"
#include "game/src/corve/weapon.hpp"
#include "game/src/effects/blood.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/held.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map5_s02.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s02 {
namespace {

using Point = std::array<std::int32_t, 3>;

// These are values for events.border_status. The scenes here open with SHOWN or IN and set OUT
// when they end.
constexpr std::int32_t BORDERS_SHOWN = 20, BORDERS_IN = 18, BORDERS_OUT = 22;
constexpr std::int32_t BLACK_AT_ONCE = 4;
constexpr std::int32_t BEND_DOWN = 59, STAND_UP = 60;
// No case of `boxes` has this number, so a choice that leads here lands in the default branch and
// ends the event.
constexpr std::int32_t THE_END = 255;

// The accessors return references into world.steps, so the progress of a script lives in the world
// between calls and an assignment through them is kept.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub_step(world::World& world) { return world.steps[6]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }
std::int32_t& time(world::World& world) { return st(world).track_time; }

// Upper and lower body are locked and unlocked together, so that the two halves of the player do
// not drift apart.
void body_animating(world::World& world, std::uint8_t on) {
  world.corve.upper_anim.unlocked = on;
  world.corve.lower_anim.unlocked = on;
}

// Sets x, z and the heading only; the height is left as it was.
void corve_at(world::World& world, std::int32_t x, std::int32_t z, std::int16_t heading) {
  world.corve.x = x;
  world.corve.z = z;
  world.corve.angles[1] = heading;
}

void fade_in_now(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 7;
}

// Meant to be called on every pass of a step: the message is drawn again each time, and the step
// moves on only once the call answers 1 or more.
void message_then(world::World& world, StepIo& io, std::int32_t message) {
  if (events::messages::draw_map_message(world, io, message) >= 1) next_step(world);
}

constexpr pickups::PointPickup PICKUPS[] = {{712, 1}, {713, 1}, {714, 4}, {715, 1}};

// ---- the boxes ----

// Script 3: the two boxes pushed off the key they hid.
void boxes(world::World& world, StepIo& io) {
  // The switch has no case for steps 0 and 1, which would fall to the default and end the event,
  // so this call has to hold the script until step 2.
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: choose(world, io, 45, 3, THE_END); break;
    case 3:
      // All of this is done once, because wait_from hands over to step 4. That step goes on with
      // the same wait, so the two durations, here 6144, must stay equal.
      start_corve_move(world, 66);
      world.events.border_status = BORDERS_SHOWN;
      fix_camera(world, {553656, -13516, 250224}, {550051, -860, 258785});
      corve_at(world, 552550, 255795, -1024);
      wait_from(world, 4, 6144);
      break;
    case 4: wait(world, 6144); break;
    case 5:
      if (fade_once(world, true)) go_to_step(world, 6);
      break;
    case 6:
      // The sound has a step of its own, behind the black picture; in step 7 it would start again
      // on every call of the wait.
      sound::requests::sfx::play_at_with_pitch(world, 1593, Point{551321, -6144, 255795}, 128, 0);
      wait_from(world, 7, 4096);
      break;
    case 7: wait(world, 4096); break;
    case 8:
      camera_back(world);
      world.events.border_status = BORDERS_OUT;
      fade_in_now(world);
      // Only this path sets flag 375. A choice that goes to THE_END leaves it down, and the boxes
      // where they are.
      world.save.set_story_flag(375);
      // Moves the player 1024 units along x from the 552550 of step 3, in the same call that
      // starts the fade in, so the jump is not seen.
      world.corve.x = 553574;
      end_event(world);
      break;
    default: end_event(world); break;
  }
}

// ---- the drug cabinet ----

void cabinet_ends(world::World& world) {
  end_event(world);
  world.events.border_status = BORDERS_OUT;
  camera_back(world);
}

// Steps 1 and 2 of both cabinet scenes: the player stands still and bends
// down to it.
bool bends_down(world::World& world) {
  // True means that the step was dealt with here and the caller must return. From step 3 on the
  // answer is false and the caller's own steps take over.
  if (step(world) == 1) {
    if (corve_stopped(world)) go_to_step(world, 2);
    return true;
  }
  if (step(world) == 2) {
    corve_move_then(world, BEND_DOWN, 3);
    return true;
  }
  return false;
}

// Script 6: the cabinet first seen, with message 46 before it opens.
void first_cabinet(world::World& world, StepIo& io) {
  // No return follows this block: step 1 is already tried by bends_down in the same call. The
  // player is placed here, which is why show_drugs is later told not to do it.
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    world.save.set_story_flag(396);
    corve_at(world, 553164, 244736, 2048);
    world.events.border_status = BORDERS_IN;
    go_to_step(world, 1);
  }
  if (bends_down(world)) return;
  switch (step(world)) {
    case 3:
      sound::requests::sfx::play_at_with_pitch(world, 1592, Point{552550, -2048, 243712}, 128, 0);
      // Leaving step 3 at once keeps the sound to a single start, while the fall through lets
      // message 46 begin in the same call.
      go_to_step(world, 4);
      [[fallthrough]];
    case 4: message_then(world, io, 46); break;
    case 5:
      if (fade_once(world, true)) go_to_step(world, 6);
      break;
    default:
      // With `first` 6 the nine shared steps are 6 to 14. Step 15 is outside them, show_drugs
      // answers 0, and that answer is what ends the scene.
      if (show_drugs(world, io, step(world), 6, false) == 0) cabinet_ends(world);
      break;
  }
}

// Script 7: the cabinet again, the player placed before it.
void cabinet_again(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    world.events.border_status = BORDERS_IN;
    go_to_step(world, 1);
  }
  if (bends_down(world)) return;
  // There is no sound or message this time, so the fade to black is already step 3 and the shared
  // steps run from 4 to 12; step 13 ends the scene.
  if (step(world) == 3) {
    if (fade_once(world, true)) go_to_step(world, 4);
    return;
  }
  if (show_drugs(world, io, step(world), 4, true) == 0) cabinet_ends(world);
}

// ---- the pool fight ----

constexpr std::int32_t SKIP_TO = 43;
constexpr Point POOL{570572, 0, 96665};
constexpr std::int32_t SPAWN_X = 575488, SPAWN_Z = 94208;
constexpr std::int32_t DROSSLER = 38, NOOSEL = 9;
constexpr std::int32_t FIGHT_FLAG = 381, FIGHT_OVER = 379;
constexpr Point MACHINE_AT{550912, -4915, 73318};

// Called from step 21 when the fight is played and from step 45 when it was skipped earlier;
// fight_stage keeps the two from both laying it.
void lay_pool(world::World& world) { effects::blood::pool_at(world, POOL[0], POOL[1], POOL[2], 120, 3, 1); }

// Stage 1 records that the Noosel is in, so that the skip steps do not spawn a second one. The
// other steps reach it as character slot 1, behind the Drossler in slot 0.
void noosel_comes(world::World& world) {
  chars::spawn::spawn(world, NOOSEL, 0, SPAWN_X, SPAWN_Z, 0, 17);
  st(world).fight_stage = 1;
}

// The second character's animation row moved by `by`, when there is one.
void second_row(world::World& world, std::int32_t by) {
  // Step 12 passes -1 and step 19 passes 1, which brings the row back to where it was. With fewer
  // than two slots there is nothing to move.
  if (world.chars.slots.size() < 2) return;
  auto& status = world.chars.slots[1].anim.status;
  status = static_cast<std::uint8_t>(status + by);
}

void remove_first(world::World& world) {
  if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
}

// The weapon put aside comes back into the hand for its model, then goes
// aside again with the scene's meshes.
void weapon_model_back(world::World& world) {
  // The hand is filled only for as long as hold_last_weapon needs it. Its result is read back, so
  // the weapon put aside is the one that call left in the hand, and -1 then empties the hand again
  // until fight_ends.
  world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
  items::held::hold_last_weapon(world.held);
  world.corve.put_aside_weapon = static_cast<std::uint8_t>(world.held.weapon);
  world.held.weapon = -1;
  corve::anims::swap_meshes(world.chars.models, world.chars.models.size(), 17);
}

// Unlike `advance` this moves the time alone. The steps that use it are ended by the message or
// the wait beside it. The bounds are 20.12 values: 0xCF000 is frame 207, as 207 * 4096 = 847872.
void track_from(world::World& world, std::int32_t from, std::int32_t to) {
  time(world) = talks::rise(time(world), from, to, 10, dt(world));
}

// Both the played and the skipped fight end here, so it also undoes what a skip can leave behind:
// the weapon hidden in step 19 and the player hidden in step 27. pool_fight still calls fight_tail
// afterwards in the same call, with the track time already at -1.
void fight_ends(world::World& world) {
  end_event(world, true);
  world.corve.y = 0;
  world.held.hidden = 0;
  // The weapon has to be back in the hand before its sounds are loaded, since the load is told
  // which one by held.weapon.
  world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
  corve::sounds::WorldSinks sinks(world);
  corve::weapon::load_weapon_sounds(world, sinks, world.held.weapon);
  world.corve.shown = 1;
  camera_back(world);
  time(world) = -1;
  world.save.set_story_flag(FIGHT_OVER);
  // Step 0 took the light off the player for the track to place; this gives it back.
  flashlight::on_player(world);
  world.events.border_status = BORDERS_OUT;
  world.corve.shape.kind = 3;
  sound::requests::tasks::request(world, 19);
}

// One step of the fight; false when it returned while its loads wait.
bool fight_step(world::World& world, StepIo& io) {
  State& s = st(world);
  // Most steps come in pairs: the first does its set-up once, moves the step and falls through,
  // and the second is repeated on each call until its time, message or wait is over. A played
  // fight runs from 0 to 42 and leaves through the default; steps 43 to 46 belong to a skipped
  // one.
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // `speak` takes the voice lines in order from this counter, so it must start at 0 for the
      // lines to match their messages.
      s.voice_counter = 0;
      // The picture is black while the loads run; step 1 fades it in.
      world.fade.status = BLACK_AT_ONCE;
      world.events.border_status = BORDERS_SHOWN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      // The light stands free: the track places it.
      world.environment.origin_on_bone = 0;
      world.environment.direction_flags = 0;
      world.environment.spot_gain = 4096;
      script::ask_track(world, io, "cutscenes/POOL1");
      // When the loads have to be waited for, the call stops here without fight_tail, and `resume`
      // does the rest of step 0 through fight_after_track. That function also moves the step on,
      // so nothing here does.
      if (script::begin_wait(world, io, 1) == 0) return false;
      fight_after_track(world, io);
      break;
    case 1:
      // The player's animation stands still during the fade in and is let go in step 2.
      body_animating(world, 0);
      if (fade_once(world, false)) go_to_step(world, 2);
      break;
    case 2:
      body_animating(world, 1);
      go_to_step(world, 3);
      [[fallthrough]];
    // Twenty frames at 8 a second take 2.5 seconds, after which `advance` itself moves the step to
    // 4.
    case 3: advance(world, 8, 0, 20); break;
    case 4:
      start_corve_move(world, 70);
      world.save.set_story_flag(FIGHT_FLAG);
      go_to_step(world, 5);
      [[fallthrough]];
    case 5: advance(world, 8, 21, 31); break;
    case 6:
      // The two kinds were asked for in step 0, and their models must be finished before either is
      // spawned. The Drossler goes first because slot 0 is taken to be its own.
      chars::models::finish_loads(world, io.loads);
      chars::spawn::spawn(world, DROSSLER, 0, SPAWN_X, SPAWN_Z, 0, 3);
      go_to_step(world, 7);
      break;
    case 7:
      noosel_comes(world);
      talks::set_action(world, 12);
      go_to_step(world, 8);
      [[fallthrough]];
    case 8: advance(world, 10, 32, 43); break;
    case 9:
      start_corve_move(world, 186);
      go_to_step(world, 10);
      [[fallthrough]];
    case 10: advance(world, 10, 44, 56); break;
    case 11:
      world.held.hidden = 0;
      go_to_step(world, 12);
      [[fallthrough]];
    case 12:
      start_corve_move(world, 164);
      talks::set_action(world, 11);
      second_row(world, -1);
      go_to_step(world, 13);
      [[fallthrough]];
    // The last range ended at frame 56, so the time jumps to 63 here and the frames between are
    // passed over.
    case 13: advance(world, 10, 63, 93); break;
    case 14:
      // Expects sub_step to be 0 on entry. Nothing here raises it above 1, so the step is left
      // only after events::actors::animate has moved it on.
      if (sub_step(world) == 0) {
        start_corve_move(world, 165);
        timer(world) = 0;
        sub_step(world) = 1;
      } else if (sub_step(world) == 1) {
        events::actors::animate(world, false, 0, true);
      } else {
        go_to_step(world, 15);
      }
      // The track runs on beside the animation from frame 94 (94 * 4096 = 0x5E000). Step 16 starts
      // its range at the same frame, so it carries on from the time reached here and does not jump
      // back.
      time(world) = talks::grow(time(world), 0x5E000, 10, dt(world));
      break;
    case 15:
      start_corve_move(world, 166);
      go_to_step(world, 16);
      [[fallthrough]];
    case 16: advance(world, 10, 94, 150); break;
    case 17:
      talks::set_action(world, 14);
      go_to_step(world, 18);
      [[fallthrough]];
    case 18: advance(world, 10, 151, 175); break;
    case 19:
      talks::set_action(world, 13);
      world.held.hidden = 1;
      world.save.clear_story_flag(FIGHT_FLAG);
      second_row(world, 1);
      go_to_step(world, 20);
      [[fallthrough]];
    case 20:
      // Not held at its end: the time runs on past it by the last call's.
      time(world) = talks::grow(time(world), 0xB0000, 10, dt(world));
      // 843776 is frame 206 (206 * 4096). From frame 176 at 10 a second that is about 3 seconds.
      // Step 21 then sets frame 207 outright, so the overrun is dropped.
      if (time(world) > 843776) go_to_step(world, 21);
      break;
    case 21:
      start_corve_move(world, 51);
      talks::set_action(world, 5);
      lay_pool(world);
      // Stage 2 tells step 45 that the pool is down already, so a later skip does not lay another.
      s.fight_stage = 2;
      time(world) = 0xCF000;
      go_to_step(world, 22);
      [[fallthrough]];
    case 22: speak(world, io, 16); break;
    case 23:
      talks::set_action(world, 10);
      go_to_step(world, 24);
      [[fallthrough]];
    case 24:
      speak(world, io, 17);
      // The message ends this step, whether or not the track has reached frame 227; step 25 sets
      // frame 228 in either case.
      track_from(world, 0xCF000, 0xE3000);
      break;
    case 25:
      talks::set_action(world, 5);
      time(world) = 0xE4000;
      go_to_step(world, 26);
      [[fallthrough]];
    case 26: speak(world, io, 19); break;
    case 27:
      talks::set_action(world, 9);
      // Out of sight until step 32; fight_ends shows the player again if the fight is skipped in
      // between.
      world.corve.shown = 0;
      go_to_step(world, 28);
      [[fallthrough]];
    case 28:
      // Steps 28 and 29 share one range, frames 229 to 294, or 6.5 seconds at 10 a second. The
      // change from the wait to the message does not restart it.
      wait(world, 7372);
      track_from(world, 0xE5000, 0x126000);
      break;
    case 29:
      speak(world, io, 30);
      track_from(world, 0xE5000, 0x126000);
      break;
    case 30:
      go_to_step(world, 31);
      [[fallthrough]];
    case 31: wait(world, 1638); break;
    case 32:
      talks::set_action(world, 1);
      start_corve_move(world, 73);
      world.corve.shown = 1;
      go_to_step(world, 33);
      [[fallthrough]];
    case 33:
      speak(world, io, 31);
      advance(world, 8, 295, 315);
      break;
    // The same range as in step 33, so that frames up to 315 still play out when the message there
    // is closed first.
    case 34: advance(world, 8, 295, 315); break;
    case 35:
      remove_first(world);
      start_corve_move(world, 51);
      // Frame 316, which step 44 sets as well: played or skipped, the track stops at the same
      // place.
      time(world) = 0x13C000;
      weapon_model_back(world);
      go_to_step(world, 36);
      [[fallthrough]];
    case 36: wait(world, 2048); break;
    case 37:
      sound::requests::sfx::play_at_with_pitch(world, 1309, MACHINE_AT, 128, 0);
      go_to_step(world, 38);
      [[fallthrough]];
    case 38: wait(world, 4096); break;
    case 39:
      sound::requests::sfx::play_at_with_pitch(world, 1310, MACHINE_AT, 128, 0);
      go_to_step(world, 40);
      [[fallthrough]];
    case 40: wait(world, 2457); break;
    case 41:
      // The event is not ended before the map's chunks are in.
      if (map::chunks::chunks_loaded(world, io.loads)) go_to_step(world, 42);
      break;
    // No case has -1, so the next call takes the default and ends the fight without entering the
    // skip steps below.
    case 42: go_to_step(world, -1); break;
    case 43:
      if (fade_once(world, true)) go_to_step(world, 44);
      break;
    case 44:
      // A fight skipped before the Noosel came brings it now: the end is the same.
      if (s.fight_stage == 0) {
        chars::models::finish_loads(world, io.loads);
        first_character(world).kind = DROSSLER;
        noosel_comes(world);
      }
      remove_first(world);
      // The weapon is taken in hand again for the end, as weapon_model_back may not have been
      // reached.
      world.held.weapon = static_cast<std::int8_t>(world.corve.put_aside_weapon);
      items::held::hold_last_weapon(world.held);
      time(world) = 0x13C000;
      go_to_step(world, 45);
      break;
    case 45:
      // Stage 1 here means that step 21 was never reached, or that step 44 has just brought the
      // Noosel in. Either way the pool is still to be laid.
      if (s.fight_stage == 1) {
        if (world.chars.slots.size() >= 2) world.chars.slots[1].state_step = 3;
        lay_pool(world);
      }
      if (script::begin_wait(world, io, 2) == 0) return false;
      go_to_step(world, 46);
      break;
    case 46:
      // Cleared before the fade in starts, so the effects are not seen vanishing.
      clear_kind_1(world.effects.slots);
      fade_in_now(world);
      fight_ends(world);
      break;
    default: fight_ends(world); break;
  }
  return true;
}

// Script 10: the fight by the pool. Skipped in steps 3 to 40 it still ends
// with the Drossler gone, the pool laid and story flag 379.
void pool_fight(world::World& world, StepIo& io) {
  // Steps 0 to 2 cannot be skipped, since the loads and the fade in belong to them, nor can 41 and
  // later, which already end the fight. On a skip fight_step is left out for this call, but
  // fight_tail still runs.
  const std::int32_t n = step(world);
  if (n >= 3 && n <= 40 && skip_pressed(world)) {
    skip_to_black(world, SKIP_TO);
  } else if (!fight_step(world, io)) {
    return;
  }
  fight_tail(world);
}

// ---- the two items ----

// The item view set up for `item` once the map's chunks are in.
void view_when_loaded(world::World& world, StepIo& io, std::int32_t item) {
  // Does nothing while chunks are still loading, so the caller needs a later step that tries
  // again: 5 for item 112 and 8 for item 113.
  if (map::chunks::chunks_loaded(world, io.loads)) pickups::set_up_view(world, item);
}

void ask_item(world::World& world, StepIo& io, std::uint8_t item) {
  items::files::read_picked_up_model(world, io.loads, item);
  timer(world) = 0;
  started(world) = 1;
  view_when_loaded(world, io, item);
}

// Script 11: items 112 and 113 shown turning, one after the other.
void two_items(world::World& world, StepIo& io) {
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: corve_move_then(world, BEND_DOWN, 3); break;
    case 3:
      ask_item(world, io, 112);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4: message_then(world, io, 32); break;
    case 5:
      // The model may have come in during message 32 or may still be loading; show_taken in step 6
      // must not start before the view is set up.
      if (map::chunks::chunks_loaded(world, io.loads)) {
        pickups::set_up_view(world, 112);
        go_to_step(world, 6);
      }
      break;
    case 6:
      // Set on every call of this step, and once more at the end, which changes nothing.
      world.save.set_story_flag(380);
      pickups::show_taken(world, io, 50, 6);
      break;
    case 7:
      ask_item(world, io, 113);
      go_to_step(world, 8);
      [[fallthrough]];
    case 8:
      if (map::chunks::chunks_loaded(world, io.loads)) {
        pickups::set_up_view(world, 113);
        go_to_step(world, 9);
      }
      break;
    case 9: pickups::show_taken(world, io, 49, 9); break;
    case 10: corve_move_then(world, STAND_UP, 11); break;
    // Step 11 comes here. Both items enter the inventory together and only now, after both have
    // been shown, so neither is added twice by a repeated step.
    default:
      end_event(world);
      world.save.set_story_flag(380);
      started(world) = 0;
      items::inventory::add_to(world, 112, 1);
      items::inventory::add_to(world, 113, 1);
      break;
  }
}

}  // namespace

// Called again with the same script number until the script ends its event. How far it has come is
// kept in world.steps, not here.
void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, event_place(world)); break;
    case 1: doors::locked(world, io); break;
    case 2: school::common_pickup(world, io, 15, PICKUPS); break;
    case 3: boxes(world, io); break;
    case 4: events::items::take_item(world, io, 114, 1, 376, 47); break;
    case 5:
      // Raised from the first call on, not when the message is closed.
      world.save.set_story_flag(397);
      inspect::show_message_over_picture(world, io, 1818, 0, 0, 35);
      break;
    case 6: first_cabinet(world, io); break;
    case 7: cabinet_again(world, io); break;
    case 8: inspect::show_message_over_picture(world, io, 1928, 0, 0, 44); break;
    case 9: inspect::show_message_over_picture(world, io, 1893, 0, 0, 42); break;
    case 10: pool_fight(world, io); break;
    case 11: two_items(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map5_s02
