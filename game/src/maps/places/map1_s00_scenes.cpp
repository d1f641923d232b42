// The school in fog's events: messages, the locked door, pickups, pictures
// looked at, the two symbols set into their picture, the symbol wall, the
// locked room, the ladder down and up, the switch, the school map and the
// trembling message.

#include <array>
#include <utility>

#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/corve/state.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map1_s00.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s00 {
namespace {

using Point = std::array<std::int32_t, 3>;

// The fade status that ladder_skipped writes by itself, without a speed, because the screen goes
// black in one go instead of ramping there.
constexpr std::int32_t BLACK_AT_ONCE = 4;
// Point 94 maps to entry 0 of POINT_PICKUPS, so point 97 is entry 3: story flag 608 and kind 1.
// Script 3 passes both to common_pickup, so the order of the table has to follow the order of the
// points.
constexpr std::int32_t FIRST_PICKUP_POINT = 94;
// The floor pickups by event point from 94: story flag and pickup kind.
constexpr pickups::PointPickup POINT_PICKUPS[] = {{605, 3}, {606, 3}, {607, 3}, {608, 1}, {609, 0}};

// The five accessors return references into world.steps, so a scene keeps no progress of its own:
// each call reads where it stands from these slots, does a little and returns. The slots are
// shared by the scenes, so a value left here by one step is what the next step finds.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub(world::World& world) { return world.steps[6]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t& counter(world::World& world) { return world.steps[8]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }

bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
void fade(world::World& world, std::int32_t status, std::int32_t speed) {
  world.fade.speed = speed;
  world.fade.status = status;
}
bool black(const world::World& world) { return fade::held(world.fade); }
bool back(const world::World& world) { return world.fade.status == fade::IDLE; }
std::int32_t message(world::World& world, StepIo& io, std::int32_t m) {
  return events::messages::draw_map_message(world, io, m);
}
void sound_at(world::World& world, std::uint32_t sound, const Point& at) {
  sound::requests::sfx::play_at_with_pitch(world, sound, at, 128, 0);
}
// Zeroes the time step, so whatever scales by delta_time later in this step does not move. The
// scenes that need it call it at the top of each call, not once at their start.
void hold_world_still(world::World& world) { world.clock.delta_time = 0; }


// Step 3 of the symbol wall and the locked room: black, the picture asked
// and waited for, then faded in.
void picture_comes_in(world::World& world, StepIo& io, std::uint32_t picture) {
  // The fade to black starts first and the picture loads behind it. Sub-step 1 has no line here
  // that leaves it: the move to 2 comes from the picture call, given true as its last argument,
  // whereas set_symbol passes false and relies on the main step moving instead.
  switch (sub(world)) {
    case 0:
      fade(world, fade::GOING_OUT, 0x3000);
      timer(world) = 0;
      started(world) = 0;
      sub(world) = 1;
      break;
    case 1: events::screen::picture(world, io, 3, picture, true); break;
    case 2:
      // The picture may be in before the screen is dark. Waiting for black here keeps the room
      // from being swapped for the picture in plain view.
      if (black(world)) {
        sub(world) = 3;
        started(world) = 0;
      }
      break;
    default:
      events::screen::draw_picture(world, io);
      if (fade_once(world, false, 8192)) next_step(world);
      break;
  }
}

// Step 5 of the symbol wall and the locked room: the picture fades out and
// play fades back.
void picture_goes(world::World& world, StepIo& io) {
  // The picture is drawn on each call of the fade-out, the last one included, and only the
  // following call starts the fade back to play. The step has to begin with the sub-step at 0;
  // with another value the fade-out would be left out.
  if (sub(world) == 0) {
    events::screen::draw_picture(world, io);
    if (fade_once(world, true, 8192)) {
      sub(world) = 1;
      started(world) = 0;
    }
    return;
  }
  fade(world, 7, 0x3000);
  // Step 6 is the default case of both symbol_wall and locked_room, which ends the event. A step
  // added to either scene has to keep that number free.
  go_to_step(world, 6);
}

void symbol_wall(world::World& world, StepIo& io) {
  hold_world_still(world);
  // Flag 72 is tested before flag 71, so the silver symbol decides as soon as it is set, with or
  // without the gold one. With only 71 set the scene shows picture 1810 and says message 17; with
  // 72 set it shows 1811 and says 18; with neither, 1809 and 16.
  const bool silver = flag(world, 72), gold = flag(world, 71);
  const std::uint32_t picture = silver ? 1811 : gold ? 1810 : 1809;
  const std::int32_t said = silver ? 18 : gold ? 17 : 16;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // The wait begun here is carried on by step 1, which repeats the same length, 1228. Change
      // both numbers together.
      wait_from(world, 1, 1228);
      break;
    case 1:
      wait(world, 1228);
      break;
    case 2:
      if (message(world, io, 15) >= 1) next_step(world);
      break;
    case 3: picture_comes_in(world, io, picture); break;
    case 4:
      events::screen::draw_picture(world, io);
      if (message(world, io, said) >= 1) next_step(world);
      break;
    case 5: picture_goes(world, io); break;
    default: end_event(world); break;
  }
}

void locked_room(world::World& world, StepIo& io) {
  hold_world_still(world);
  // The sound goes before hold_until_still, which moves the scene on from step 0. The switch below
  // has no case for steps 0 and 1, so hold_until_still must answer true through them, or the
  // default case would end the event at once.
  if (step(world) == 0) sound_at(world, 1344, event_place(world));
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      if (message(world, io, 12) >= 1) next_step(world);
      break;
    case 3: picture_comes_in(world, io, 1923); break;
    case 4:
      events::screen::draw_picture(world, io);
      if (enter_or_cancel(world)) next_step(world);
      break;
    case 5: picture_goes(world, io); break;
    default: end_event(world); break;
  }
}

// The ladders' skip: black at once, and the next call ends the scene.
bool ladder_skipped(world::World& world) {
  // Step -1 has no case in either ladder scene, so the next call lands in the default case and
  // does the same closing work as a full climb. That is why the player's final position is set
  // there and not at the end of the climb.
  if (!skip_pressed(world)) return false;
  world.fade.status = BLACK_AT_ONCE;
  go_to_step(world, -1);
  return true;
}

// The player climbs by 1228 units a second: down grows y, up shrinks it.
void climb(world::World& world, bool down) {
  // The time step is in 4096ths of a second. A step of 136 gives 136 * 1228 = 167008, and shifted
  // by 12 that is 40 units. The product is taken in 64 bits so that it cannot overflow before the
  // shift.
  const std::int32_t d = static_cast<std::int32_t>((std::int64_t{world.clock.delta_time} * 1228) >> 12);
  world.corve.y += down ? d : -d;
}

void stand_for_ladder(world::World& world, std::int32_t control_state) {
  // The walking speed is cleared before the climbing state is entered: 88 on the way down, 87 on
  // the way up.
  world.corve.speed = 0;
  corve::enter(world.corve, control_state);
}

void down_the_ladder(world::World& world, StepIo&) {
  // A skip counts only while the climb or its fade-out runs, once step 2 has placed the player and
  // the camera. It is tested before hold_until_still so that the key press ends this call at once.
  if ((step(world) == 3 || step(world) == 4) && ladder_skipped(world)) return;
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      fix_camera(world, {-231055, -23224, -226877}, {-231014, -7659, -221839});
      world.corve.y = -9420;
      world.corve.angles[1] = 0;
      stand_for_ladder(world, 88);
      fade(world, 7, 6144);
      go_to_step(world, 3);
      break;
    case 3:
      climb(world, true);
      wait(world, 0x3800);
      break;
    case 4:
      // The climb goes on under the fade-out, so the player is still moving until the screen is
      // black.
      climb(world, true);
      if (fade_once(world, true, 6144)) next_step(world);
      break;
    default:
      // The two flags pick where the player comes out, with 78 tested first. The branch taken
      // clears its own flag and its partner, 184 or 185, so the choice is used up by this descent.
      // With neither flag set the player keeps the position the climb left.
      if (flag(world, 78)) {
        world.corve.x = -245760;
        world.corve.y = 0;
        world.corve.z = -260915;
        world.corve.angles[1] = 0;
        world.save.clear_story_flag(184);
        world.save.clear_story_flag(78);
      } else if (flag(world, 81)) {
        world.corve.x = -245760;
        world.corve.y = 2457;
        world.corve.z = -230604;
        world.corve.angles[1] = 2048;
        world.save.clear_story_flag(185);
        world.save.clear_story_flag(81);
      }
      // The fade back starts after the player has been moved, so the jump from the ladder to the
      // new place happens behind black.
      fade(world, 7, 6144);
      end_event(world, true);
      camera_back(world);
      break;
  }
}

void up_the_ladder(world::World& world, StepIo&) {
  if ((step(world) == 4 || step(world) == 5) && ladder_skipped(world)) return;
  if (step(world) == 0) {
    // Clears the marks of an earlier climb before step 3 sets at most one of 79 and 80 again.
    // Without this both could be set after using one ladder and then the other.
    for (const std::int32_t f : {82, 79, 80}) world.save.clear_story_flag(f);
    fade(world, fade::GOING_OUT, 6144);
  }
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2:
      // Step 3 moves the player and the camera in one jump, so it has to wait for full black.
      if (black(world)) go_to_step(world, 3);
      break;
    case 3:
      fix_camera(world, {-232407, -7249, -225812}, {-227041, -22528, -223477});
      world.corve.x = -230768;
      world.corve.y = -9322;
      world.corve.z = -225689;
      world.corve.angles[1] = 0;
      stand_for_ladder(world, 87);
      fade(world, 7, 6144);
      // The event point tells which ladder was used: point 16 sets flag 79 and point 17 sets flag
      // 80. When events.running is 2, or the point is another one, both stay cleared from step 0.
      if (world.events.running != 2 && world.events.point == 16) world.save.set_story_flag(79);
      if (world.events.running != 2 && world.events.point == 17) world.save.set_story_flag(80);
      go_to_step(world, 4);
      break;
    case 4:
      world.corve.angles[1] = 0;
      climb(world, false);
      wait(world, 0x3800);
      break;
    case 5:
      climb(world, false);
      if (fade_once(world, true, 6144)) next_step(world);
      break;
    default:
      end_event(world, true);
      world.corve.y = 0;
      break;
  }
}

void switch_steps(world::World& world, StepIo& io) {
  State& s = st(world);
  if (hold_until_still(world)) return;
  switch (step(world)) {
    // An agreeing answer leads to step 3. Refusal leads to -1, the default case, which ends the
    // event with no flag changed.
    case 2: choose(world, io, 29, 3, -1); break;
    case 3:
      sound_at(world, 1420, {83968, -4915, -71680});
      // Set as soon as the switch sounds, because switch_first reads this flag after each call to
      // choose its rumble.
      world.save.set_story_flag(83);
      wait_from(world, 4, 4096);
      break;
    case 4:
      wait(world, 4096);
      break;
    case 5:
      s.blink_time += static_cast<std::uint32_t>(world.clock.delta_time);
      // The wall is shown for blink times 0 to 1842 of each 3481 and left out for the rest. At
      // 1000 it shows, at 2000 it does not, and at 4000, which leaves 519, it shows again.
      if (s.blink_time % 3481 <= 1842) maps::objects::show(world, s.objects[GREEN_WALL], {80199, 0, -74956});
      if (s.blink_time >= 0x3801) next_step(world);
      break;
    case 6:
      // The sound belongs to a step of its own because step 7 is run again on each call of its
      // wait. The fallthrough sets flag 73 in the same call as the sound.
      sound_at(world, 1422, {77004, 16384, -71680});
      next_step(world);
      [[fallthrough]];
    case 7:
      world.save.set_story_flag(73);
      wait(world, 6144);
      break;
    case 8:
      go_to_step(world, -1);
      // Flag 84 is set only after the wait of step 7 has run out, so it marks the finished scene,
      // while 83 and 73 mark its stages.
      world.save.set_story_flag(84);
      break;
    default: end_event(world); break;
  }
}

void switch_first(world::World& world, StepIo& io) {
  // The steps run first so that a flag set in this call already shapes this call's rumble. Flag 83
  // stays set once 73 is, so 73 has to be tested first for the rumble to change from 144 to 112.
  // After a refusal neither is set and there is none.
  switch_steps(world, io);
  if (flag(world, 73)) {
    rumble(world, 112);
  } else if (flag(world, 83)) {
    rumble(world, 144);
  }
}

// Asks the same question and plays the same sound as the first use, but waits half as long, sets
// no flag, and closes with message 30.
void switch_again(world::World& world, StepIo& io) {
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: choose(world, io, 29, 3, -1); break;
    case 3:
      sound_at(world, 1420, {83968, -4915, -71680});
      wait_from(world, 4, 2048);
      break;
    case 4:
      wait(world, 2048);
      break;
    case 5:
      if (message(world, io, 30) >= 1) next_step(world);
      break;
    default: end_event(world); break;
  }
}

}  // namespace

void set_symbol(world::World& world, StepIo& io, std::uint32_t first, std::uint32_t second, std::int32_t message_number,
                std::int32_t symbol_flag) {
  hold_world_still(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // The fade and the load of the first picture start in the same call through the fallthrough.
      // Step 2 then waits for black, so the load time is hidden by the fade.
      fade(world, fade::GOING_OUT, 10240);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1: events::screen::picture(world, io, 3, first, false); break;
    case 2:
      if (black(world)) go_to_step(world, 3);
      break;
    case 3:
      fade(world, 7, 8192);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      events::screen::draw_picture(world, io);
      // The second picture is asked for once, and loading is checked from the next call on, so the
      // check cannot pass before the request exists. The first picture keeps fading in meanwhile.
      if (started(world) == 0) {
        events::screen::ask_second_picture(world, io, second);
        started(world) = 1;
      } else if (map::chunks::chunks_loaded(world, io.loads)) {
        next_step(world);
      }
      break;
    case 5:
      events::screen::draw_picture(world, io);
      // The second picture may be loaded before the first has finished fading in, so the fade has
      // to come to rest before the scene goes on.
      if (back(world)) next_step(world);
      break;
    case 6:
      events::screen::draw_picture(world, io);
      wait(world, 2048);
      break;
    case 7:
      sound::requests::tasks::request(world, 1416);
      go_to_step(world, 8);
      [[fallthrough]];
    case 8: {
      const auto& a = world.events.picture;
      const auto& b = world.events.second_picture;
      // The counter is drawn first and raised afterwards, so the mix runs 0, 256 and so on up to
      // 4096, which is 17 calls, and the last one shows the second picture in full. It counts
      // calls because the time step is held at zero, and it has to be 0 when this step begins.
      events::screen::cross_fade_pictures(world, io, a.requested == 1, a.ticket, b.requested == 1, b.ticket,
                                          counter(world));
      counter(world) += 256;
      if (counter(world) > 4096) next_step(world);
      break;
    }
    case 9:
      // The first picture is not drawn from here on. The sound sits in a step that is left at
      // once, so the wait in step 10 does not repeat it.
      sound::requests::tasks::request(world, 1419);
      go_to_step(world, 10);
      [[fallthrough]];
    case 10:
      events::screen::draw_second_picture(world, io);
      wait(world, 4096);
      break;
    case 11:
      events::screen::draw_second_picture(world, io);
      if (message(world, io, message_number) >= 1) next_step(world);
      break;
    case 12:
      events::screen::draw_second_picture(world, io);
      if (fade_once(world, true, 8192)) next_step(world);
      break;
    default:
      fade(world, 7, 10240);
      // The flags are set in the closing step, so the symbol counts as placed only once the whole
      // scene has been played. symbol_wall reads 71 and 72; flag 1120 is set for either symbol.
      world.save.set_story_flag(symbol_flag);
      world.save.set_story_flag(1120);
      end_event(world);
      break;
  }
}

std::int32_t ask_about_school_map(world::World& world, StepIo& io) {
  return pickups::paper_map_question(world, io, 6, 37);
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // The scripts common to the school get the first chance. The switch below sees only those that
  // ordinary_script turned down.
  if (school::ordinary_script(world, io, script)) return;
  const auto over_picture = [&](std::uint32_t picture, std::int32_t in, std::int32_t out, std::int32_t m) {
    inspect::show_message_over_picture(world, io, picture, in, out, m);
  };
  const auto dimmed = [&](std::uint32_t picture, std::int32_t second) {
    inspect::show_messages_over_dimmed_picture(world, io, picture, 10240, 6144, 25, second);
  };
  switch (script) {
    case 3: school::common_pickup(world, io, FIRST_PICKUP_POINT, POINT_PICKUPS); break;
    // Scripts 4 and 5 show the two pictures that script 6 cross-fades, 1850 and 1851, with the
    // same message 19. Scripts 7, 8 and 9 do the same with 1943, 1944 and message 20.
    case 4:
      hold_world_still(world);
      over_picture(1850, 10240, 8192, 19);
      break;
    case 5:
      hold_world_still(world);
      over_picture(1851, 10240, 8192, 19);
      break;
    case 6: set_symbol(world, io, 1850, 1851, 19, 71); break;
    case 7:
      hold_world_still(world);
      over_picture(1943, 10240, 8192, 20);
      break;
    case 8:
      hold_world_still(world);
      over_picture(1944, 10240, 8192, 20);
      break;
    case 9: set_symbol(world, io, 1943, 1944, 20, 72); break;
    case 10: symbol_wall(world, io); break;
    case 11: locked_room(world, io); break;
    case 12: dimmed(1923, 22); break;
    case 13: dimmed(1924, 23); break;
    case 14: dimmed(1925, 24); break;
    case 15: down_the_ladder(world, io); break;
    case 16: up_the_ladder(world, io); break;
    case 17: over_picture(1936, 0, 0, 27); break;
    case 18: switch_first(world, io); break;
    case 19: switch_again(world, io); break;
    case 20:
      // Once take_paper_map answers other than 0, the scene is handed to ask_about_school_map
      // through wait_then. The 6 and the 37 stand in that function too and have to match.
      if (pickups::take_paper_map(world, io, 6, 67, 37) != 0) shared::wait_then(world, io, ask_about_school_map);
      break;
    case 21:
      // Written on each call, before the picture is drawn, so that it is dimmed to brightness 104
      // throughout.
      world.events.picture.dim = 1;
      world.events.picture.brightness = 104;
      over_picture(1992, 0, 0, 38);
      break;
    case 22:
      corve::scripts::freeze(world);
      end_event(world);
      break;
    case 23: trembling_message(world, io, 31); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

}  // namespace game::maps::places::map1_s00
