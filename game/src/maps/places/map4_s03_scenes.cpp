// The Tendrak yard's events: the message, the locked door, the pickups and
// the box of the far yard, the Tendrak's rising with its dust, its end, the
// screens switching on with the camera gliding back, the screens' message
// and the Tendrak sent back under ground.
#include <algorithm>

#include "game/src/chars.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/chars/tendrak/dirt.hpp"
#include "game/src/chars/tendrak/mod.hpp"
#include "game/src/corve.hpp"
#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/environment.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/frame/looks.hpp"
#include "game/src/input.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map4_s03.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map4_s03 {
namespace {

using Point = std::array<std::int32_t, 3>;

// Flag and kind of each pickup, in the order of the pad corner's PICKUPS.
constexpr pickups::PointPickup POINT_PICKUPS[] = {{696, 0}, {697, 4}, {698, 4}};
constexpr std::int32_t FIRST_PICKUP_POINT = 27;
// The first is the status tendrak_end waits for after asking the borders in; the second is written
// directly by the rising, which does not wait for them.
constexpr std::int32_t BORDERS_SHOWN = 21, BORDERS_HELD = 20;
constexpr std::uint32_t SCREENS_VOICES[] = {4469};

// A reference into the event's counters, so assigning to it moves the scene. Steps that no case
// names, such as -1, fall to each scene's default, which ends it.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
void sound_at(world::World& world, std::uint32_t n, const Point& at) {
  sound::requests::sfx::play_at_with_pitch(world, n, at, 128, 0);
}
void fade_in(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = 7;
}
// The player's control state n with his pose counters afresh.
void pose(world::World& world, std::int32_t n) {
  corve::enter(world.corve, n);
  world.corve.upper_state = world.corve.lower_state = 0;
}
// Both halves of the player's body held on their keyframe (0) or running.
void halves_run(world::World& world, std::uint8_t run) {
  world.corve.upper_anim.unlocked = run;
  world.corve.lower_anim.unlocked = run;
}
// The height is left alone; a scene that needs the ground's height sets y itself.
void place_corve(world::World& world, std::int32_t x, std::int32_t z) {
  world.corve.x = x;
  world.corve.z = z;
}
void face(world::World& world, std::int16_t heading) { world.corve.angles[1] = heading; }
void camera_plays(world::World& world) {
  camera_loose(world);
}
// The Tendrak's slot freed, its spawn entry free to come again.
void remove_tendrak(world::World& world) {
  // The scene of the Tendrak's end can come here twice, at step 6 and again at step 10 after a
  // late skip, so an empty list has to be accepted.
  if (!world.chars.slots.empty()) chars::spawn::despawn(world, 0);
}
// From the end of a stand-still wait: step 2 once the player stands.
void until_still(world::World& world) {
  if (corve_stopped(world)) go_to_step(world, 2);
}

// Only kinds 1 to 24 count as creatures; others in the list do not stop the clock.
bool creature_in_list(const world::World& world) {
  return std::any_of(world.chars.slots.begin(), world.chars.slots.end(),
                     [](const chars::Character& c) { return c.kind >= 1 && c.kind <= 24; });
}

// The far yard's box: the world stands still while a creature is about.
void far_box(world::World& world, StepIo& io) {
  // Tested on every call of the script and done before the item's own step, which then runs with
  // no time passing.
  if (creature_in_list(world)) world.clock.delta_time = 0;
  events::items::take_item(world, io, 161, 6, 328, 17);
}

// The camera glides toward `eye` by the move values of play, their speeds
// an eighth and a half.
void glide_toward(world::World& world, const Point& eye) {
  auto& c = world.camera;
  c.flags = (c.flags & ~0x04u) | 0x01u;
  c.goal = eye;
  // Copied afresh from the table on each call. The glide is asked for on many steps running, and
  // shifting the old values again would shrink the speeds every time.
  c.move_override = c.tables.auto_move;
  const auto part = [](auto& v, int shift) {
    // A speed too small for the shift is kept, so that the camera never gets a speed of zero: 40
    // shifted by 3 becomes 5, but 5 stays 5.
    if ((v >> shift) != 0) v >>= shift;
  };
  part(c.move_override.max_speed_xz, 3);
  part(c.move_override.max_speed_y, 1);
}

// The earth thrown up while the Tendrak rises: fewer clouds as the time
// grows, none from 7372 on.
void dust(world::World& world) {
  State& s = st(world);
  s.dust_time = static_cast<std::uint16_t>(s.dust_time + world.clock.delta_time);
  const std::int32_t time = s.dust_time;
  // Returning here also keeps the modulus below at 2 or more.
  if (time >= 7372) return;
  // The count is random from 0 up to a limit that falls with time: near time 0 the modulus is 6,
  // giving 0 to 5 clouds, at 4096 it is 4, and just before 7372 it is 2, giving none or one.
  const std::uint32_t clouds = (world.random.next() >> 17) % static_cast<std::uint32_t>(((10240 - time) >> 11) + 1);
  for (std::uint32_t k = 0; k < clouds; ++k) {
    const std::uint32_t r1 = world.random.next(), r2 = world.random.next();
    // r1 >> 17 lies in 0 to 32767, and its top three bits are below 5 exactly when it is below
    // 20480. Values from 20480 up are folded back to the same start, so x runs from 483328 to
    // 503807, with the first 12288 units twice as likely.
    const std::int32_t x = static_cast<std::int32_t>(r1 >> 17) + ((r1 >> 29) < 5 ? 483328 : 462848);
    const std::int32_t z = 573440 + static_cast<std::int32_t>((r2 >> 17) % 12288);
    chars::tendrak::dirt::start_cloud(world, {x, 0, z}, 3);
  }
}

constexpr Point RISE_END{491520, 0, 579584};
constexpr Point LAST_EYE{490987, -13926, 568156}, LAST_LOOK{487956, -6103, 582246};

// Called before the scene's own switch, so it sees the step as it stood when the call began. Steps
// 4 to 8 have no entry of their own and keep the view fixed at step 3.
void rising_camera(world::World& world) {
  switch (step(world)) {
    case 0:
      fix_camera(world, {493568, -38912, 561152}, {world.corve.x, world.corve.y, world.corve.z});
      st(world).dust_time = 0;
      break;
    case 1:
    case 2:
      glide_toward(world, {493568, -22528, 565248});
      dust(world);
      break;
    case 3: fix_camera(world, {489390, -2048, 587161}, {483983, -3522, 571760}); break;
    case 9:
    case 10: fix_camera(world, LAST_EYE, LAST_LOOK); break;
    default: break;
  }
}

// Reached from the default after the played scene and from step 13 after a skip. Flag 324 is set
// before the autosave so that the save holds it; init_world_objects reads it to keep the Tendrak
// awake.
void rising_end(world::World& world) {
  end_event(world);
  world.events.border_status = events::screen::BORDERS_OUT;
  ask_tendrak(world, 3);
  world.save.set_story_flag(324);
  autosave(world);
}

// Script 4: the Tendrak rises from the ground before the player.
void rising(world::World& world, StepIo& io) {
  if (step(world) >= 1 && step(world) <= 10 && skip_pressed(world)) {
    skip_to_black(world, 12);
    return;
  }
  rising_camera(world);
  auto& corve = world.corve;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      flashlight::on_player(world);
      flashlight::set(world, true);
      environment::set_presets(world, LIGHT_FROM, LIGHT_BACK);
      // Flag 322 is set in fence_falls when the fence threw the player back.
      pose(world, world.save.story_flag(322) ? 129 : 128);
      corve.y = chars::tendrak::ground_height(world, corve.x, corve.z);
      world.events.border_status = BORDERS_HELD;
      world.fade.status = 4;
      sound_at(world, 1556, {489472, 0, 579584});
      input::start_pattern_at(world, 19, 160);
      go_to_step(world, 1);
      break;
    case 1:
      // The fade is started once only; asking for it on each call would set its status again and
      // IDLE would never be seen.
      if (started(world) == 0) {
        fade_in(world);
        started(world) = 1;
      } else if (world.fade.status == fade::IDLE) {
        go_to_step(world, 2);
      }
      halves_run(world, 0);
      break;
    case 2: wait(world, 18432); break;
    case 3:
      ask_tendrak(world, 12);
      world.save.set_story_flag(329);
      wait_from(world, 4, 2868, true);
      break;
    case 4: wait(world, 2868, true); break;
    case 5:
      halves_run(world, 1);
      go_to_step(world, 6);
      // The release and the first test for the animation's end share one call.
      [[fallthrough]];
    case 6:
      if (corve_animation_ended(world)) go_to_step(world, 7);
      break;
    case 7:
      pose(world, 123);
      wait_from(world, 8, 9831, true);
      break;
    case 8: wait(world, 9831, true); break;
    case 9:
      corve::map_side::unfreeze(world, true);
      corve::scripts::freeze(world);
      pose(world, 52);
      corve.x += 2048;
      face(world, static_cast<std::int16_t>(corve.heading() + 512));
      wait_from(world, 10, 14337, true);
      break;
    case 10: wait(world, 14337, true); break;
    case 11:
      camera_plays(world);
      // The next call finds no case for -1 and runs rising_end.
      go_to_step(world, -1);
      break;
    case 12:
      // The black is awaited before the sounds stop and the view changes, so the jump to the end
      // is not seen.
      if (fade_once(world, true)) {
        go_to_step(world, 13);
        fix_camera(world, LAST_EYE, LAST_LOOK);
        if (!world.chars.slots.empty()) chars::tendrak::stop_sounds(world, io.sound);
        ask_tendrak(world, 3);
      }
      break;
    case 13:
      place_corve(world, RISE_END[0], RISE_END[2]);
      face(world, -512);
      // Set here as well as at step 3, since a skip at step 1 or 2 passes that step by.
      world.save.set_story_flag(329);
      corve::map_side::unfreeze(world, true);
      world.steps[9] = 0;
      camera_back(world);
      fade_in(world);
      rising_end(world);
      break;
    default: rising_end(world); break;
  }
}

constexpr Point END_PLACE{519618, 0, 574914};

void tendrak_end_finish(world::World& world) {
  end_event(world);
  camera_plays(world);
  world.events.border_status = events::screen::BORDERS_OUT;
  autosave(world);
}

// Script 5: the Tendrak's end and the far yard's gate open.
void tendrak_end(world::World& world) {
  if (step(world) >= 1 && step(world) <= 8 && skip_pressed(world)) {
    skip_to_black(world, 9);
    return;
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.events.border_status = events::screen::BORDERS_IN;
      go_to_step(world, 1);
      // Has to follow the move to step 1, because it may go on to step 2 at once when the player
      // already stands.
      until_still(world);
      break;
    case 1: until_still(world); break;
    case 2:
      if (world.events.border_status == BORDERS_SHOWN) go_to_step(world, 3);
      break;
    case 3:
      place_corve(world, 509542, 577126);
      face(world, 1024);
      fix_camera(world, {500121, -17776, 581099}, {514662, -11223, 577331});
      // Times are in 4096ths of a second, so this is two and a half seconds; the placing and the
      // camera above are repeated on each call meanwhile.
      wait(world, 10240);
      break;
    case 4:
      ask_tendrak(world, 13);
      wait_from(world, 5, 8192);
      break;
    case 5: wait(world, 8192); break;
    case 6:
      remove_tendrak(world);
      // From this flag on far_yard shows the other gate model and opens collision group 2; the
      // shot fixed next looks on from the gate's side.
      world.save.set_story_flag(327);
      fix_camera(world, {527646, -1064, 569753}, {512983, -3276, 576675});
      sound_at(world, 1554, {540672, -3072, 573440});
      wait_from(world, 7, 8192);
      break;
    case 7: wait(world, 8192); break;
    case 8:
      place_corve(world, END_PLACE[0], END_PLACE[2]);
      fix_camera(world, {501964, -8601, 567296}, {517693, -7086, 571637});
      if (count_time(world) > 14336) go_to_step(world, -1);
      break;
    case 9:
      if (fade_once(world, true)) go_to_step(world, 10);
      break;
    case 10:
      place_corve(world, END_PLACE[0], END_PLACE[2]);
      face(world, 1024);
      // Repeats the removal and the flag of step 6, because a skip can come before that step as
      // well as after it.
      remove_tendrak(world);
      world.save.set_story_flag(327);
      camera_back(world);
      fade_in(world);
      go_to_step(world, 11);
      break;
    default: tendrak_end_finish(world); break;
  }
}

constexpr Point SCREENS_LOOK{665600, -4710, 206848};
constexpr Point GLIDE_FROM{670842, -9461, 241295};
constexpr std::int32_t GLIDE_TIME = 26624;

// Script 6: the screens switch on while the camera glides back from them.
void screens_on(world::World& world) {
  if (step(world) >= 1 && step(world) <= 4 && skip_pressed(world)) {
    skip_to_black(world, 5);
    return;
  }
  State& s = st(world);
  auto& camera = world.camera;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // The glide's timers have to start at zero, or the camera would set out from a point further
      // along its path.
      s.scene_timers.fill(0);
      world.events.border_status = events::screen::BORDERS_IN;
      world.save.set_story_flag(333);
      s.screen_program = SWITCHING_ON;
      Screens::reset(s);
      flashlight::set(world, true);
      go_to_step(world, 1);
      until_still(world);
      break;
    case 1: until_still(world); break;
    case 2:
      if (count_time(world) > 9011) go_to_step(world, 3);
      // The camera's turn to the screens is drawn blurred, with no grey.
      frame::looks::ask(world, 0, frame::looks::MOTION_BLUR, false);
      // This steers the camera's turn toward the look point; step 4 uses other flag bits to steer
      // its position.
      camera.flags = (camera.flags & ~0x80u) | 0x02u;
      camera.look = SCREENS_LOOK;
      camera.turn_override.accel_x = 1536;
      camera.turn_override.accel_y = 1945;
      camera.turn_override.max_speed_x = 153;
      camera.turn_override.max_speed_y = 358;
      break;
    case 3:
      place_corve(world, 666705, 227041);
      face(world, 2048);
      // The player is hidden for the glide and shown again by step 0 of script 7.
      world.corve.shown = 0;
      fix_camera(world, GLIDE_FROM, SCREENS_LOOK);
      go_to_step(world, 4);
      break;
    case 4: {
      // The step ends when every screen reports itself finished, not when the glide is over; until
      // then the timers stay at GLIDE_TIME and the camera rests at its goal.
      const bool all_on = std::all_of(s.screens.begin(), s.screens.end(), [](const Screen& c) { return c.finished; });
      for (std::size_t k = 0; k < 3; ++k) {
        s.scene_timers[k] = std::min(s.scene_timers[k] + world.clock.delta_time, GLIDE_TIME);
      }
      camera.flags = (camera.flags & ~0x04u) | 0x01u;
      // The goal moves in a straight line with the timers. At 13312, half the time, it is {668221,
      // -7086, 232264}; at the end it is {665600, -4710, 223232}, level with SCREENS_LOOK and
      // 16384 from it along z. The largest product, 26624 * 18063, still fits 32 bits.
      camera.goal = {GLIDE_FROM[0] - s.scene_timers[0] * 5242 / GLIDE_TIME,
                     GLIDE_FROM[1] + s.scene_timers[1] * 4751 / GLIDE_TIME,
                     GLIDE_FROM[2] - s.scene_timers[2] * 18063 / GLIDE_TIME};
      camera.move_override = camera.tables.auto_move;
      if (all_on) go_to_step(world, -1);
      break;
    }
    case 5:
      if (fade_once(world, true)) go_to_step(world, 6);
      break;
    default:
      // The player stays frozen before the screens and the camera keeps its
      // view for the message that follows.
      world.play_state = PlayState::Gameplay;
      // The event is not ended here, so its counters are cleared by hand: script 7 reads the same
      // step counter and has to begin at 0, not at the 6 or -1 left by this scene.
      for (std::size_t i = 5; i <= 9; ++i) world.steps[i] = 0;
      world.save.set_story_flag(330);
      place_corve(world, 666705, 227041);
      face(world, 2048);
      break;
  }
}

void screens_message_end(world::World& world) {
  world.save.set_story_flag(332);
  world.events.border_status = events::screen::BORDERS_OUT;
  camera_plays(world);
  end_event(world);
}

// Script 7: the screens' message; the screens begin their table of shows.
void screens_message(world::World& world, StepIo& io) {
  // Only the spoken part and the short wait after it can be skipped; the opening fade always runs
  // out first.
  if ((step(world) == 2 || step(world) == 3) && skip_pressed(world)) {
    go_to_step(world, -1);
    screens_message_end(world);
    return;
  }
  State& s = st(world);
  switch (step(world)) {
    case 0:
      fix_camera(world, {653680, -5120, 243671}, {662282, -6266, 229785});
      // The program changes from switching on to the sequence before the picture fades in, so the
      // change happens under black.
      s.screen_program = SEQUENCE;
      Screens::reset(s);
      world.track.voice = 0;
      world.corve.shown = 1;
      go_to_step(world, 1);
      fade_in(world);
      // Marks the fade as already begun, so that step 1 only waits for it.
      started(world) = 1;
      break;
    case 1:
      if (started(world) == 0) {
        fade_in(world);
        started(world) = 1;
      } else if (world.fade.status == fade::IDLE) {
        go_to_step(world, 2);
      }
      break;
    case 2:
      script::say_spoken(world, io, 16, SCREENS_VOICES, world.track.voice);
      break;
    case 3: wait(world, 2049, true); break;
    default: screens_message_end(world); break;
  }
}

// Script 8: the Tendrak goes back under ground.
void withdraws(world::World& world) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.status = 4;
      go_to_step(world, 1);
      break;
    case 1:
      ask_tendrak(world, 3);
      go_to_step(world, 2);
      break;
    default:
      world.save.clear_story_flag(335);
      end_event(world);
      fade_in(world);
      break;
  }
}

}  // namespace

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // Scripts 0 and 1 go to the school's common handling first; when it answers false they reach the
  // default below and the event ends.
  if (script <= 1 && school::ordinary_script(world, io, script)) return;
  switch (script) {
    case 2: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    case 3: far_box(world, io); break;
    case 4: rising(world, io); break;
    case 5: tendrak_end(world); break;
    case 6: screens_on(world); break;
    case 7: screens_message(world, io); break;
    case 8: withdraws(world); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map4_s03
