// The floor of the basement rooms: its event table and short scenes (the
// picture 1866, the sounds behind the wall, the knocking, kneeling, the
// picture 1795 seen again, the tremor), and the long ones: the fire, the
// walk to the picture and the shelf pushed aside.
#include <algorithm>

#include "game/src/corve/scripts.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/environment.hpp"
#include "game/src/events.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map3_s05.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map3_s05 {
namespace {

using Point = std::array<std::int32_t, 3>;

// The four pairs repeat those of PICKUPS in map3_s05.cpp, which draws the same pickups.
constexpr pickups::PointPickup POINT_PICKUPS[] = {{692, 2}, {693, 1}, {694, 3}, {695, 5}};
constexpr std::int32_t FIRST_PICKUP_POINT = 96;
constexpr Point WALL_SOUNDS{86425, 0, -81920}, KNOCKS{88473, 0, -81920};
constexpr Point FIRE_AT{88473, -2048, -81920}, FIRE_DIES_AT{88473, -1228, -81920};
constexpr std::int32_t BORDERS_IN = 18, BORDERS_SHOWN = 20, BORDERS_OUT = 22;
constexpr std::int32_t WALK_SKIP_TO = 15;
// The player's stance while a scene holds him in place, and given back.
constexpr std::uint8_t HELD_IN_PLACE = 5, GIVEN_BACK = 3;

// The scenes share the world's step counters: 5 holds the scene's step, 6 the sub-step of the
// picture helpers, 7 is cleared before their fades, and 8 times the knocking.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub(world::World& world) { return world.steps[6]; }
bool answered(world::World& world, StepIo& io, std::int32_t m) {
  return events::messages::draw_map_message(world, io, m) >= 1;
}
void sound_at(world::World& world, std::uint32_t n, const Point& at) {
  sound::requests::sfx::play_at_with_pitch(world, n, at, 128, 0);
}
void fade_in(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 7;
}
void fade_out(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 3;
}
// The height isn't touched, so the target must lie on the floor level the player is already on.
void stand(world::World& world, std::int32_t x, std::int32_t z, std::int16_t heading) {
  world.corve.x = x;
  world.corve.z = z;
  world.corve.angles[1] = heading;
}
void stance(world::World& world, std::uint8_t s) { world.corve.shape.kind = s; }
void animating(world::World& world, std::uint8_t on) {
  world.corve.upper_anim.unlocked = on;
  world.corve.lower_anim.unlocked = on;
}
// Picture 1795 asked and faded in over black, on the sub-step: 1 asks and
// waits, 2 waits for the black, 3 draws and fades in; then step `next`.
void picture_in(world::World& world, StepIo& io, std::int32_t next) {
  // Nothing in this function moves the sub-step from 1 to 2, so that change has to come from the
  // call to picture. Callers start the fade-out themselves before coming here, since sub-step 2
  // merely waits until the black is held.
  switch (sub(world)) {
    case 0:
    case 1: events::screen::picture(world, io, 3, 1795, true); break;
    case 2:
      if (fade::held(world.fade)) {
        sub(world) = 3;
        world.steps[7] = 0;
      }
      break;
    default:
      events::screen::draw_picture(world, io);
      if (fade_once(world, false)) go_to_step(world, next);
      break;
  }
}
// The picture faded out, then play faded back in; then step `next`.
void picture_out(world::World& world, StepIo& io, std::int32_t next) {
  // Callers must enter with the sub-step at 0. The picture is drawn on every call until the black
  // is complete; the following call no longer draws it and starts the fade-in, so the change back
  // to play is hidden.
  if (sub(world) == 0) {
    events::screen::draw_picture(world, io);
    if (fade_once(world, true)) {
      sub(world) = 1;
      world.steps[7] = 0;
    }
    return;
  }
  fade_in(world);
  go_to_step(world, next);
}

// Script 4: the picture of disc file 1866, dimmed.
void dim_picture(world::World& world, StepIo& io) {
  auto& p = world.events.picture;
  p.dim = 1;
  p.brightness = 80;
  // The picture is requested in step 0, before the player has come to rest, so that loading
  // overlaps with the wait and with the move of step 2. Step 4 then stays in the black until the
  // loads are in.
  if (step(world) == 0) {
    p.ticket = world.files.request_picture(io.loads, world.data->record_name(1866));
    p.requested = 1;
  }
  // The switch has no case for steps 0 and 1, and its default ends the event. The scene therefore
  // relies on hold_until_still returning true until step 2 is reached; the other scenes that call
  // it are built the same way.
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: corve_move_then(world, 59, 3); break;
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
      // Step 6 exists so that the sound is requested once: it moves on to 7 and falls through, and
      // the later calls, which draw and wait for the answer, enter at 7.
      sound::requests::tasks::request(world, 1280);
      go_to_step(world, 7);
      [[fallthrough]];
    case 7:
      events::screen::draw_picture(world, io);
      if (answered(world, io, 22)) go_to_step(world, 8);
      break;
    case 8:
      events::screen::draw_picture(world, io);
      if (fade_once(world, true)) go_to_step(world, 9);
      break;
    case 9:
      fade_in(world);
      go_to_step(world, 10);
      talks::stop_corve(world, 60);
      break;
    case 10: corve_move_then(world, 60, 11); break;
    default: end_event(world); break;
  }
}

// Script 5: three sounds behind the wall, then item 109.
void behind_the_wall(world::World& world, StepIo& io) {
  if (step(world) == 0) world.events.border_status = BORDERS_IN;
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      stand(world, 83558, -81920, 1024);
      stance(world, HELD_IN_PLACE);
      fix_camera(world, {74915, -3768, -80732}, {91095, -3112, -83230});
      go_to_step(world, 3);
      talks::stop_corve(world, 59);
      break;
    case 3: corve_move_then(world, 59, 4); break;
    case 4: wait(world, 2458, true); break;
    case 6: wait(world, 3276); break;
    case 8: wait(world, 2048); break;
    case 10: wait(world, 4096); break;
    // Steps 5, 7 and 9 share this body, so it must use next_step rather than a fixed target. Each
    // leads into the wait after it, so the three sounds are followed by waits of 3276, 2048 and
    // 4096.
    case 5:
    case 7:
    case 9:
      sound_at(world, 1532, WALL_SOUNDS);
      next_step(world);
      break;
    case 11:
      if (answered(world, io, 24)) go_to_step(world, 12);
      break;
    case 12: corve_move_then(world, 60, 13); break;
    default:
      end_event(world);
      // The closing step sets the player down 819 units further along x than the 83558 where step
      // 2 placed him. The item is added only here, so it isn't in the inventory while the scene
      // runs.
      stand(world, 84377, -81920, 1024);
      items::inventory::add_to(world, 109, 1);
      stance(world, GIVEN_BACK);
      world.events.border_status = BORDERS_OUT;
      camera_back(world);
      break;
  }
}

// Script 6, step 4: knocks and their echoes in turn for 3.2 s.
void knocks(world::World& world) {
  // The sign of knock_time tells the phase. Below 1 it counts up, and on reaching 0 it plays 1531
  // and jumps to 204 to 407 plus the remainder; above 0 it counts down, and below 0 it plays 1536
  // and drops by 1228 to 1636. With a delta of 68, -1228 becomes 64 after 19 calls, then 268 if
  // the draw adds nothing; four calls later -4 becomes -1232. Keeping the remainder stops long
  // steps from stretching the rhythm.
  State& s = st(world);
  const std::int32_t dt = world.clock.delta_time;
  auto& random = world.random;
  if (s.knock_time < 1) {
    s.knock_time = static_cast<std::int16_t>(s.knock_time + dt);
    if (s.knock_time >= 0) {
      const std::uint32_t r = random.next();
      s.knock_time = static_cast<std::int16_t>(s.knock_time + 204 + static_cast<std::int32_t>((r >> 17) % 204));
      sound_at(world, 1531, KNOCKS);
    }
  } else {
    s.knock_time = static_cast<std::int16_t>(s.knock_time - dt);
    if (s.knock_time < 0) {
      const std::uint32_t r = random.next();
      s.knock_time = static_cast<std::int16_t>(s.knock_time - 1228 - static_cast<std::int32_t>((r >> 17) % 409));
      sound_at(world, 1536, KNOCKS);
    }
  }
}

// Script 6: the knocking.
void knocking(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    world.events.border_status = BORDERS_IN;
    // Starting at -1228 leaves about 0.3 s of silence before the first knock, because knocks
    // counts up from there to 0.
    st(world).knock_time = -1228;
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      stand(world, 83148, -81920, 1024);
      fix_camera(world, {79872, -4464, -81920}, {96215, -3481, -80855});
      talks::stop_corve(world, 141);
      go_to_step(world, 3);
      break;
    case 3: wait(world, 4300); break;
    case 4: {
      // The counter runs on past the knocking: up to 13106 knocks is called, then 2458 more units,
      // about 0.6 s, pass in silence before step 5. Nothing here sets it to 0, so the timing rests
      // on its being 0 when step 4 begins.
      std::int32_t& counter = world.steps[8];
      counter += world.clock.delta_time;
      if (counter <= 13106) knocks(world);
      if (counter > 15564) go_to_step(world, 5);
      break;
    }
    case 5:
      // The animation is locked on each call while message 25 is up, which holds the player's
      // pose. Step 6 must unlock it again before step 7, or the wait for the animation's end would
      // have nothing moving to wait for.
      animating(world, 0);
      if (answered(world, io, 25)) go_to_step(world, 6);
      break;
    case 6:
      animating(world, 1);
      go_to_step(world, 7);
      [[fallthrough]];
    case 7:
      if (corve_animation_ended(world)) go_to_step(world, 8);
      break;
    default:
      end_event(world);
      world.save.set_story_flag(283);
      world.events.border_status = BORDERS_OUT;
      camera_back(world);
      break;
  }
}

// Script 7: kneeling with message 26.
void kneeling(world::World& world, StepIo& io) {
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: corve_move_then(world, 59, 3); break;
    case 3:
      if (answered(world, io, 26)) go_to_step(world, 4);
      break;
    case 4: wait(world, 1229, true); break;
    case 5: corve_move_then(world, 60, 6); break;
    default: end_event(world); break;
  }
}

// Script 10: the picture of disc file 1795 seen again.
void picture_again(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      fade_out(world);
      go_to_step(world, 1);
      // The sub-step is set after go_to_step, so that 1 stands whatever the change of step does to
      // it. The fade-out is already under way by then, as picture_in expects.
      sub(world) = 1;
      break;
    case 1: picture_in(world, io, 2); break;
    case 2:
      events::screen::draw_picture(world, io);
      if (answered(world, io, 16)) go_to_step(world, 3);
      break;
    case 3: picture_out(world, io, 4); break;
    default: end_event(world); break;
  }
}

void common_pickup(world::World& world, StepIo& io) {
  school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS);
}

}  // namespace

// VOICES holds two entries and the walk speaks two messages, 18 and 19. Its step 0 sets
// voice_index back to 0, so a repeated walk starts from the first line again.
void speak(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).voice_index);
}

// ---- the fire (script 8) ----

namespace {

// The fire behind the door: named "basement", flaring up in a box about its
// centre.
effects::FireSettings basement_fire() {
  // The centre has the same x and z as FIRE_AT, where the fire's sound is placed, so moving the
  // fire means changing both. With a half width of 2457 the box reaches from 86016 to 90930 in x.
  effects::FireSettings f;
  f.name = "basement";
  f.centre_x = 88473;
  f.centre_z = -81920;
  f.drift_scale = 256;
  f.turn_speed = 4096;
  f.bits = 300;
  f.rise = -4096;
  f.top_y = -819;
  f.base_y = 204;
  f.half_x = 2457;
  f.half_z = 2457;
  f.shape = 0x18;
  f.mode = 3;
  f.rate = 8;
  f.reach = 0x20;
  f.narrow = 0x40;  // the 16-bit value 8256, low byte first
  f.narrow_share = 0x20;
  f.brightness = 45;
  return f;
}

// The light value's move at the start of a call of the fire, by its step.
void fire_light(world::World& world) {
  // The value changes only in the listed steps and holds its level in the others. A second is 4096
  // units of delta, so it climbs by 20480 a second in steps 5, 7 and 9, by 40960 in 11 to 13, and
  // falls by 81920 in 14 and 15. It isn't clamped, so lengthening a wait also changes how bright
  // the scene gets.
  State& s = st(world);
  const std::int32_t dt = world.clock.delta_time;
  switch (step(world)) {
    case 0:
      s.light_value = 0;
      world.environment.change_presets(world.data->tables3d.light.presets, 7, 9, {1, 0, 409600});
      break;
    case 5:
    case 7:
    case 9: s.light_value += 5 * dt; break;
    case 11:
    case 12:
    case 13: s.light_value += 10 * dt; break;
    case 14:
    case 15: s.light_value -= 20 * dt; break;
    default: break;
  }
}

void put_out(world::World& world) {
  for (auto& slot : world.effects.slots) {
    // get_if gives null for a slot that holds another type of effect, so only fire bits of kind 8
    // or 11 are freed and everything else keeps running.
    const auto* bit = std::get_if<effects::FireBit>(&slot);
    if (bit && (bit->kind == 8 || bit->kind == 11)) slot = effects::Free{};
  }
}

void fire_ends(world::World& world) {
  end_event(world, true);
  put_out(world);
  fade_in(world);
  // Flag 284 makes update_world_objects draw the tilted door instead of the closed pair. It is set
  // after step 15 has faded to black, and the fade-in starts in this same call, so the swap isn't
  // seen happening.
  world.save.set_story_flag(284);
  environment::set_presets(world, 7, 4);
  camera_back(world);
  // This moves the player back from wherever the scene's moves have left him, unlike stand, which
  // sets a fixed place.
  world.corve.x -= 4915;
  world.events.border_status = BORDERS_OUT;
  stance(world, GIVEN_BACK);
  weapon_back(world);
}

void fire_step(world::World& world, StepIo&) {
  switch (step(world)) {
    case 2:
      stand(world, 84582, -81920, 1024);
      stance(world, HELD_IN_PLACE);
      fix_camera(world, {70246, -5406, -76636}, {85852, -4628, -81633});
      last_area::put_weapon_away(world);
      go_to_step(world, 3);
      talks::stop_corve(world, 59);
      break;
    case 3: corve_move_then(world, 59, 4); break;
    case 4:
    case 6:
    case 8:
      sound_at(world, 1532, WALL_SOUNDS);
      next_step(world);
      break;
    case 5: wait(world, 3276); break;
    case 7: wait(world, 2048); break;
    case 9: wait(world, 2662); break;
    case 10:
      // The settings have to be in place before start is called, and the sound is requested in the
      // same step so that fire can already refresh it in this call.
      world.effects.fire = basement_fire();
      effects::fire::start(world);
      sound::requests::tasks::request(world, FIRE_SOUND);
      go_to_step(world, 11);
      talks::stop_corve(world, 60);
      break;
    case 11: corve_move_then(world, 60, 12); break;
    case 12:
      // Step 12 repeats until move 81 has taken the scene to 13, so the camera is set to the same
      // view on each call.
      fix_camera(world, {96706, -11386, -76554}, {84541, -2744, -83271});
      corve_move_then(world, 81, 13);
      break;
    case 13: wait(world, 12288); break;
    case 14:
      // The fire dies down.
      world.effects.fire.mode = 1;
      // Written on every call of step 14, which changes nothing after the first. The fire keeps
      // mode 1 and rate 4, in place of 3 and 8, until put_out clears its bits.
      world.effects.fire.rate = 4;
      wait(world, 2048);
      break;
    case 15:
      if (fade_once(world, true)) go_to_step(world, 16);
      break;
    case 16:
      // The sound is stopped one step after the fade has ended, followed by a wait in the black
      // before sound 1534 is played from a lower point.
      sound::requests::stop(world, FIRE_SOUND);
      go_to_step(world, 17);
      break;
    case 17: wait(world, 4096); break;
    case 18:
      sound_at(world, 1534, FIRE_DIES_AT);
      go_to_step(world, 19);
      break;
    case 19: wait(world, 2048); break;
    default: fire_ends(world); break;
  }
}

}  // namespace

bool fire_sound_refreshed(std::int32_t began, std::int32_t now) {
  // began 10 with now 11 gives true, as the sound was requested in that call; 15 with 15 gives
  // true; 15 with 16 gives false, because the fade has just ended and the next step stops the
  // sound.
  return began >= 10 && began <= 15 && !(began == 15 && now != 15);
}

void fire(world::World& world, StepIo& io) {
  // The light goes first, so it follows the step the call began with. In a call that moves from 13
  // to 14 it still rises, and starts to fall in the next one.
  fire_light(world);
  const std::int32_t began = step(world);
  if (began == 0) world.events.border_status = BORDERS_IN;
  if (!hold_until_still(world)) fire_step(world, io);
  if (fire_sound_refreshed(began, step(world))) {
    // The level goes against the fire's strength: 0 gives 128, 2048 gives 64 and 4096 gives 0.
    const std::int32_t level = 128 - (world.effects.fire.strength >> 5);
    sound::requests::update_with_falloff(world, FIRE_SOUND, FIRE_AT, level, 0x10000, 0);
  }
}

// ---- the walk to the picture (script 12) ----

namespace {

// Both the played and the skipped walk end here. The camera isn't handed back here, so each path
// must have called camera_back beforehand.
void walk_ends(world::World& world) {
  end_event(world);
  weapon_back(world);
  world.events.border_status = BORDERS_OUT;
  world.save.set_story_flag(260);
}

void set_walk(world::World& world) {
  const std::int32_t y = world.corve.y;
  // Only x and z are planned and the player's present height is kept. The last point and the
  // heading 0 are the same as in the stand call of the skipped ending; change them together, or a
  // skip leaves him elsewhere.
  world.events.walk = {{88883, y, -413286}, {89702, y, -410828}, {86016, y, -407142}};
  world.events.walk_heading = 0;
}

}  // namespace

void walk_to_picture(world::World& world, StepIo& io) {
  const std::int32_t began = step(world);
  // From step 11 on the scene can't be skipped, since the picture is already being taken away. The
  // return keeps the old step from running after the jump to 15.
  if (began >= 1 && began <= 10 && skip_pressed(world)) {
    skip_to_black(world, WALK_SKIP_TO);
    return;
  }
  switch (began) {
    case 0:
      corve::scripts::freeze(world);
      world.events.border_status = BORDERS_SHOWN;
      fix_camera(world, {74137, -7004, -398704}, {82083, -3031, -412467});
      st(world).voice_index = 0;
      last_area::put_weapon_away(world);
      flashlight::set(world, true);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1: speak(world, io, 18); break;
    case 2: corve_move_then(world, 116, 3); break;
    case 3: speak(world, io, 19); break;
    case 4:
      set_walk(world);
      go_to_step(world, 5);
      [[fallthrough]];
    case 5:
      events::actors::walk_corve(world, 53, 3);
      // The step is read again because walk_corve may have moved it on during this call. After
      // 8192 units the scene goes to step 6 for a new view, and step 7 continues the same walk, as
      // set_walk isn't called a second time.
      if (step(world) == 5 && count_time(world) > 8192) go_to_step(world, 6);
      break;
    case 6:
      fix_camera(world, {75530, -18595, -413614}, {84131, -6471, -406732});
      go_to_step(world, 7);
      [[fallthrough]];
    case 7: events::actors::walk_corve(world, 53, 3); break;
    case 8:
      if (answered(world, io, 20)) go_to_step(world, 9);
      break;
    case 9:
      // Step 9 is entered many times, so the fade-out is tied to sub-step 0; starting it on each
      // call would set the fade back again and again.
      if (sub(world) == 0) {
        fade_out(world);
        sub(world) = 1;
      }
      picture_in(world, io, 10);
      break;
    case 10:
      events::screen::draw_picture(world, io);
      if (answered(world, io, 16)) go_to_step(world, 11);
      break;
    case 11:
      // The camera goes back while the picture still covers the view. The step is set to 12 before
      // picture_out runs, so that a change of step made inside it would be the one that stands.
      camera_back(world);
      go_to_step(world, 12);
      picture_out(world, io, 13);
      break;
    case 12: picture_out(world, io, 13); break;
    case 13:
      if (answered(world, io, 17)) go_to_step(world, 14);
      break;
    case 14: walk_ends(world); break;
    case 15:
      if (fade_once(world, true)) go_to_step(world, 16);
      break;
    default:
      // The skipped ending runs in the black: the player is put where the walk would have taken
      // him before the fade-in begins.
      camera_back(world);
      stand(world, 86016, -407142, 0);
      fade_in(world);
      walk_ends(world);
      break;
  }
}

// ---- the shelf (script 13) ----

namespace {

void scrape(world::World& world) {
  const State& s = st(world);
  // The sound is placed at the shelf's present x, so it travels along with the push. A full
  // scrape_level of 4096 gives 128.
  sound::requests::update_with_falloff(world, SCRAPE, {s.shelf_x, 0, -88473}, s.scrape_level >> 5, 0x10000, 0);
}

// The player pushes the shelf on at 942 units a second.
void push(world::World& world) {
  // The shift drops the fraction: a delta of 68 gives 15 units, not 15.6. Player and shelf move by
  // the same amount, so the gap between them stays as step 5 set it.
  const auto d = static_cast<std::int32_t>((static_cast<std::uint32_t>(world.clock.delta_time) * 942u) >> 12);
  world.corve.x += d;
  st(world).shelf_x += d;
}

}  // namespace

void shelf(world::World& world, StepIo& io) {
  if (step(world) == 0) st(world).scrape_level = 0;
  if (hold_until_still(world)) return;
  State& s = st(world);
  const std::int32_t dt2 = 2 * world.clock.delta_time;
  switch (step(world)) {
    // The two numbers after the message are steps: 4 begins the push, and 3 ends the event with
    // the shelf and the flags unchanged.
    case 2: choose(world, io, 28, 4, 3); break;
    case 3: end_event(world); break;
    case 4:
      go_to_step(world, 5);
      [[fallthrough]];
    case 5:
      fix_camera(world, {236994, -14827, -86425}, {239083, -1638, -95928});
      world.events.border_status = BORDERS_IN;
      talks::stop_corve(world, 105);
      stand(world, 234086, -93388, 1024);
      sound::requests::tasks::request(world, SCRAPE);
      go_to_step(world, 6);
      break;
    case 6:
      push(world);
      // The limit lies 1024 units short of SHELF_PUSHED, so the shelf is still moving when step 7
      // starts the fade.
      if (s.shelf_x > 249856) go_to_step(world, 7);
      // The level grows at twice the rate of the clock, so it takes half a second, 2048 units, to
      // reach 4096. Step 7 lowers it at the same rate.
      s.scrape_level = static_cast<std::uint16_t>(std::min<std::int32_t>(static_cast<std::uint16_t>(s.scrape_level + dt2), 4096));
      scrape(world);
      break;
    case 7:
      push(world);
      // An overshoot is taken back from both: with the shelf at 250890 the player goes back 10 and
      // the shelf stands at 250880. While the fade goes on, each further push is undone in this
      // way, so both appear to stand still.
      if (s.shelf_x >= SHELF_PUSHED + 1) {
        world.corve.x -= s.shelf_x - SHELF_PUSHED;
        s.shelf_x = SHELF_PUSHED;
      }
      s.scrape_level = static_cast<std::uint16_t>(std::max(0, s.scrape_level - dt2));
      scrape(world);
      if (fade_once(world, true)) go_to_step(world, 8);
      // Flag 282 is set only in the call in which the fade ends. Until then update_world_objects
      // still treats the shelf as being in the way, so its other physics bit first comes in under
      // the black.
      if (step(world) != 7) world.save.set_story_flag(282);
      break;
    default:
      end_event(world, true);
      world.events.border_status = BORDERS_OUT;
      camera_back(world);
      fade_in(world);
      sound::requests::stop(world, SCRAPE);
      break;
  }
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // The flags passed through take are those update_world_objects checks before drawing the tape,
  // key and hammer, so a changed number here would leave the object lying there after it was
  // taken.
  const auto take = [&](std::int32_t item, std::int32_t f, std::int32_t message) {
    events::items::take_item(world, io, item, 1, f, message);
  };
  switch (script) {
    case 0: {
      const bool by_the_wall = world.events.running != 2 && world.events.point == 25;
      events::messages::show_message_with_sound(world, io, 11, by_the_wall ? 1350 : 1334, point_number(world));
      break;
    }
    case 1: doors::locked(world, io); break;
    case 2: common_pickup(world, io); break;
    case 3:
      items::inventory::remove_from(world, 74, true);
      events::messages::show_message_with_sound(world, io, 27, 1335, point_number(world));
      world.save.set_story_flag(1537);
      world.save.set_story_flag(256);
      break;
    case 4: dim_picture(world, io); break;
    case 5: behind_the_wall(world, io); break;
    case 6: knocking(world, io); break;
    case 7: kneeling(world, io); break;
    case 8: fire(world, io); break;
    case 9: take(110, 253, 15); break;
    case 10: picture_again(world, io); break;
    case 11: take(75, 257, 21); break;
    case 12: walk_to_picture(world, io); break;
    case 13: shelf(world, io); break;
    case 14: take(132, 289, 31); break;
    case 15: trembling_message(world, io, 29); break;
    case 16: elevator::run(world, io, elevator::HOSPITAL); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map3_s05
