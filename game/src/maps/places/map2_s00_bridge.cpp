// The drawbridge: its lock of three key slots shown as a picture, the
// generator that powers it and the switch that lowers it.

#include <cstdio>

#include "engine/core/src/draw2d.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/places/map2_s00.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map2_s00 {

namespace {

using Point = std::array<std::int32_t, 3>;

// Base of eight picture records in a row, 1820 to 1827. lock_file adds 0 to 7 to it, so the
// records must keep the order of that sum.
constexpr std::uint32_t FIRST_LOCK_PICTURE = 1820;
constexpr Point GENERATOR{-170295, -14823, 1417183};
// Used in lower_bridge to work out the stereo balance, which both the motor and the closing sound
// share.
constexpr Point BRIDGE{-143360, 0, 1441792};
constexpr std::uint32_t MOTOR = 1484;
constexpr std::uint32_t BRIDGE_DOWN_SOUND = 1485;

// One key and its place in the lock. taken and placed are story flags, message is the map message
// shown when the key goes in, and item is the inventory number that is then removed.
struct Slot {
  std::int32_t taken, placed, message;
  std::uint8_t item;
};
// The order matters twice: place_next_key serves the first match, and lock_file gives the three
// placed flags the weights 4, 2 and 1.
constexpr Slot SLOTS[] = {{150, 154, 32, 66}, {151, 155, 33, 67}, {152, 156, 34, 68}};

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
// Returned by reference and read afresh on each call, so code after a switch sees the step that
// the switch has just set.
std::int32_t& step(world::World& world) { return world.steps[5]; }

std::uint32_t lock_file(const world::World& world) {
  // Treats the placed flags as three bits. With the first and third keys in place the sum is 1820
  // + 4 + 0 + 1 = 1825; with none it is 1820 and with all three 1827.
  return FIRST_LOCK_PICTURE + 4 * flag(world, 154) + 2 * flag(world, 155) + flag(world, 156);
}

// Step 4 of the lock: the next key into its slot, or the message of a lock
// with no key to place.
void place_next_key(world::World& world) {
  State& s = st(world);
  for (const Slot& slot : SLOTS) {
    // A key that was taken and already placed no longer matches, so the loop handles one key per
    // call and picture_lock comes back to step 4 for the next one.
    if (flag(world, slot.taken) && !flag(world, slot.placed)) {
      // The flag changes here, but the picture on screen does not: step 6 of picture_lock asks
      // lock_file for the new picture afterwards and needs this flag to be set by then.
      world.save.set_story_flag(slot.placed);
      s.lock_message = static_cast<std::uint32_t>(slot.message);
      items::inventory::remove_from(world, slot.item, true);
      go_to_step(world, 5);
      return;
    }
  }
  std::int32_t empty = 0;
  for (const Slot& slot : SLOTS) empty += flag(world, slot.placed) ? 0 : 1;
  // Indexed by the number of empty slots, 0 to 3. With two keys placed empty is 1 and the message
  // is 58; a full lock gives 13 and an untouched one 56.
  constexpr std::uint32_t BY_EMPTY[] = {13, 58, 57, 56};
  s.lock_message = BY_EMPTY[empty];
  // The full lock is recorded here, before its message is shown, and not when the scene ends.
  // Setting the flags again on a later visit changes nothing.
  if (empty == 0) {
    world.save.set_story_flag(157);
    world.save.set_story_flag(912);
  }
  go_to_step(world, 11);
}

// Runs the message and reports its answer in one call, so a step that waits for the answer has to
// call this every frame. Any answer of 1 or more counts.
bool lock_message_answered(world::World& world, StepIo& io) {
  return events::messages::draw_map_message(world, io, static_cast<std::int32_t>(st(world).lock_message)) >= 1;
}

void generator_sound(world::World& world, std::uint32_t sound) {
  sound::requests::sfx::play_at_with_pitch(world, sound, GENERATOR, 128, 0);
}

// Message 44: 1 lowers the bridge (step `yes`), 2 ends the scene next frame,
// 3 starts it over.
void ask_to_lower(world::World& world, StepIo& io, std::int32_t yes) {
  world.events.message.quiet_confirm = true;
  switch (events::messages::draw_map_message(world, io, 44)) {
    case 1: go_to_step(world, yes); break;
    // Step -1 matches no case, so it lands in the default branch of the calling scene, which ends
    // the event.
    case 2: go_to_step(world, -1); break;
    case 3: go_to_step(world, 0); break;
    default: break;
  }
}

void borders_and_light(world::World& world) {
  world.fade.speed = 0;
  world.events.border_status = events::screen::BORDERS_IN;
  world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
}

}  // namespace

// Keeps the request's ticket in one of two places: the picture that draw_locks shows, or the next
// one, which stays out of sight until the cross fade of picture_lock.
void read_lock_picture(world::World& world, engine::loads::Loads& loads, std::uint32_t file, bool shown) {
  const std::uint32_t ticket = world.files.request_picture(loads, world.data->record_name(file));
  State& s = st(world);
  (shown ? s.lock_picture : s.next_lock_picture) = ticket;
}

// Can be called before the picture has arrived: without a ticket or a texture nothing is drawn,
// but the full-screen flag is still set for the frame.
void draw_locks(world::World& world, StepIo& io) {
  const State& s = st(world);
  if (s.lock_picture) {
    if (const auto texture = world.files.picture(*s.lock_picture)) {
      engine::draw2d::Draw d;
      d.kind = engine::draw2d::Kind::Picture;
      d.texture = *texture;
      d.source = {0, 0, 320, 240};
      // Centres a 320 by 240 picture. On a 640 by 480 canvas cx is 320 and cy 240, which puts the
      // corner at 160, 120. The centre is signed, so a smaller canvas gives a negative corner
      // instead of a huge one.
      const auto cx = static_cast<std::int32_t>(io.canvas.width / 2), cy = static_cast<std::int32_t>(io.canvas.height / 2);
      d.rect = {cx - 160, cy - 120, 320, 240};
      d.blend = engine::draw2d::blend_of_word(0x100).value_or(engine::draw2d::Blend::Opaque);
      d.order = 1;
      io.canvas.draws.push_back(d);
    }
  }
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);  // no borders over the lock
}

// One frame of the bridge's fall, shared by both bridge scenes. The caller raises motor_fade
// first; this turns it into the motor's volume, moves the angle up towards 0 and returns true in
// the frame the bridge lands.
bool lower_bridge(world::World& world, StepIo&) {
  State& s = st(world);
  if (s.motor_fade > 4096) s.motor_fade = 4096;
  const std::int32_t balance = sound::requests::sfx::stereo_balance(world, BRIDGE);
  // Maps 0 to 4096 onto 0 to 256. A fade of 2048 gives level 128 and volume 127; at 4096 the level
  // is 256, which the test below turns into 0 instead of -1.
  const std::int32_t level = s.motor_fade >> 4;
  sound::requests::sfx::update_playing(world, MOTOR, balance, level < 256 ? 255 - level : 0, 0);
  // The angle climbs from below zero, by 136 for a delta_time of 4096. The shift drops the
  // fraction: a delta_time of 136 gives 18496 >> 12 = 4.
  s.bridge_angle = static_cast<std::int16_t>(s.bridge_angle + ((world.clock.delta_time * 136) >> 12));
  // Landing needs at least 1, so an angle of exactly 0 takes one more frame. The overshoot is then
  // cut back to 0.
  if (s.bridge_angle < 1) return false;
  s.bridge_angle = 0;
  // The motor is keyed off only when the effect table has an entry for it. The landing sound below
  // is played in either case.
  if (world.data->sound_effect(MOTOR) != nullptr) {
    sound::notes::direct::key_off(world, MOTOR);
  } else {
    std::fprintf(stderr, "[sound] sound %u is past the game's sound effect table\n", MOTOR);
  }
  sound::requests::sfx::play_sound(world, BRIDGE_DOWN_SOUND, balance, 0);
  return true;
}

// Records the lowered bridge. Flags 923 and 924 follow only if 922 was set beforehand.
void bridge_down(world::World& world) {
  world.save.set_story_flag(165);
  world.save.set_story_flag(166);
  if (flag(world, 922)) {
    world.save.set_story_flag(923);
    world.save.set_story_flag(924);
  }
}

// Steps 0 to 3 open the picture, 4 to 10 form a loop that places one key per round, and 11 onwards
// shows the closing message and fades out. With two keys in hand the loop runs twice before step 4
// finds nothing and goes to 11.
void picture_lock(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      read_lock_picture(world, io.loads, lock_file(world), true);
      go_to_step(world, 1);
      fade_once(world, true);
      break;
    case 1:
      if (fade_once(world, true)) go_to_step(world, 2);
      break;
    case 2:
      go_to_step(world, 3);
      begin_wait(world, io, 3);
      break;
    case 3:
      draw_locks(world, io);
      if (fade_once(world, false)) go_to_step(world, 4);
      break;
    case 4:
      draw_locks(world, io);
      place_next_key(world);
      break;
    case 5:
      lock_message_answered(world, io);
      draw_locks(world, io);
      // Step 5 lasts a single frame, so the sound starts once, together with the message that step
      // 7 goes on waiting for.
      sound::requests::sfx::play_sound(world, 1390, 0, 128);
      next_step(world);
      break;
    case 6:
      // Requested into the next slot while draw_locks keeps showing the old picture. The step has
      // moved on before the fall through, so the request is made once per key.
      read_lock_picture(world, io.loads, lock_file(world), false);
      next_step(world);
      [[fallthrough]];
    case 7:
      draw_locks(world, io);
      if (lock_message_answered(world, io)) go_to_step(world, 8);
      break;
    case 8:
      draw_locks(world, io);
      // Holds the old picture until the loads are done, so that the cross fade does not start
      // ahead of them.
      if (map::chunks::chunks_loaded(world, io.loads)) go_to_step(world, 9);
      break;
    case 9: {
      auto& counter = world.steps[8];
      events::screen::cross_fade_pictures(world, io, s.lock_picture.has_value(), s.lock_picture.value_or(0),
                                          s.next_lock_picture.has_value(), s.next_lock_picture.value_or(0),
                                          counter);
      // Counts frames, not time. From 0 the fade is drawn at 0, 128 and so on up to 4096, which
      // makes 33 frames.
      counter += 128;
      if (counter > 4096) {
        // The new picture becomes the one draw_locks shows; without the swap step 10 would jump
        // back to the old one.
        std::swap(s.lock_picture, s.next_lock_picture);
        go_to_step(world, 10);
      }
      break;
    }
    case 10:
      draw_locks(world, io);
      world.steps[9] += world.clock.delta_time_uncapped;
      // Either way the scene looks for the next key.
      if (world.steps[9] > 4096 || enter_or_cancel(world)) go_to_step(world, 4);
      break;
    case 11:
      draw_locks(world, io);
      if (lock_message_answered(world, io)) go_to_step(world, 12);
      break;
    case 12:
      draw_locks(world, io);
      if (fade_once(world, true)) go_to_step(world, 13);
      break;
    default:
      end_event(world);
      world.fade.speed = 0;
      world.fade.status = 7;  // the fade back runs on without the scene
      break;
  }
}

// Steps 0 to 3 start the generator, 4 asks about the bridge, 5 to 8 lower it and 9 records it.
// Refusing at step 4 ends the scene but leaves flag 164 set, since the generator is started before
// the question.
void generator_and_bridge(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      borders_and_light(world);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      if (!corve_stopped(world)) break;
      go_to_step(world, 2);
      break;
    case 2:
      generator_sound(world, 1481);
      world.save.set_story_flag(164);
      sound::requests::tasks::request(world, 1482);
      s.hum = 255;
      go_to_step(world, 3);
      [[fallthrough]];
    case 3:
      world.steps[9] += world.clock.delta_time_uncapped;
      if (world.steps[9] > 8192) go_to_step(world, 4);
      break;
    case 4: ask_to_lower(world, io, 5); break;
    case 5:
      generator_sound(world, 1483);
      go_to_step(world, 6);
      [[fallthrough]];
    case 6:
      world.steps[9] += world.clock.delta_time_uncapped;
      if (world.steps[9] >= 2049) go_to_step(world, 7);
      break;
    case 7:
      sound::requests::tasks::request(world, MOTOR);
      // Zero is full volume in lower_bridge, so the motor starts loud and fades from there.
      s.motor_fade = 0;
      go_to_step(world, 8);
      [[fallthrough]];
    case 8:
      // Four times the rate of bridge_switch: the motor is silent after 1024 units of delta_time
      // here, after 4096 there. lower_bridge caps the value, so the next sum starts from 4096 at
      // most.
      s.motor_fade = static_cast<std::int16_t>(s.motor_fade + 4 * world.clock.delta_time);
      if (lower_bridge(world, io)) go_to_step(world, 9);
      break;
    case 9:
      bridge_down(world);
      go_to_step(world, 10);
      [[fallthrough]];
    default:
      // Reached from step 9 in the same frame, with the step already at 10, and from step -1 after
      // a refusal.
      if (step(world) < 0 || step(world) > 9) {
        end_event(world);
        world.events.border_status = events::screen::BORDERS_OUT;
      }
      break;
  }
  // Judged after the switch, so a yes at step 4 already gives 144 in that frame. On a first run
  // there is no rumble until step 2 sets flag 164.
  if (flag(world, 164)) rumble(world, step(world) >= 0 && step(world) < 5 ? 112 : 144);
}

// The same descent as in generator_and_bridge without starting the generator. The borders come in
// only after a yes, so a refusal has none to take out again.
void bridge_switch(world::World& world, StepIo& io) {
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2: ask_to_lower(world, io, 3); break;
    case 3:
      borders_and_light(world);
      go_to_step(world, 4);
      [[fallthrough]];
    // Steps 3, 4 and 5 run in one frame after the yes; the wait for the motor begins in step 5.
    case 4:
      generator_sound(world, 1483);
      go_to_step(world, 5);
      [[fallthrough]];
    case 5:
      world.steps[9] += world.clock.delta_time_uncapped;
      if (world.steps[9] >= 2049) go_to_step(world, 6);
      break;
    case 6:
      sound::requests::tasks::request(world, MOTOR);
      s.motor_fade = 0;
      go_to_step(world, 7);
      [[fallthrough]];
    case 7:
      s.motor_fade = static_cast<std::int16_t>(s.motor_fade + world.clock.delta_time);
      if (lower_bridge(world, io)) go_to_step(world, 8);
      break;
    case 8:
      bridge_down(world);
      world.events.border_status = events::screen::BORDERS_OUT;
      go_to_step(world, 9);
      [[fallthrough]];
    default:
      if (step(world) < 0 || step(world) > 8) end_event(world);
      break;
  }
  // Unlike in generator_and_bridge, no flag is tested: the rumble runs from the first frame of the
  // scene to its last.
  rumble(world, step(world) >= 0 && step(world) < 4 ? 112 : 144);
}

}  // namespace game::maps::places::map2_s00
