// The hospital's event routine: its 47 scripts (messages, the locked door,
// pickups, items used and taken, pictures looked at, the elevator) and the
// scenes with a fixed camera: the three sounds, the glass pane, the drive's
// track, the ghost child and the elevator's doors.

#include <algorithm>

#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s01.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s01 {

using namespace hospital::steps;

namespace {

using last_area::Point;
using last_area::sound_at;
using last_area::timer_passes;

constexpr std::uint32_t SPOKEN_VOICES[] = {4665, 4683};
constexpr hospital::Talk TALK{{17, 18, 24, 27}, std::array<std::uint8_t, 2>{2, 3}};
// The picture's run of messages (script 29).
constexpr std::int32_t RUN[] = {40, 42, 46, 41, 44, 43, 45, 47};
// three_sounds stores 18 and then waits until the status reads 21; glass_pane and elevator_doors
// store 20 and do not wait for the borders. 22 is stored when a scene closes.
constexpr std::int32_t BORDERS_CLOSED = 21, BORDERS_OPEN_OUT = 22;

using hospital::inspect;
using hospital::message;
using hospital::take;

// Script 10: a spoken message of two voice lines.
void spoken(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // Step 1 runs again on each frame, so the count is cleared here, in the step that is passed
      // once.
      st(world).voice_count = 0;
      go(world, 1);
      [[fallthrough]];
    case 1: script::say_spoken(world, io, 15, SPOKEN_VOICES, st(world).voice_count); break;
    default: end_event(world); break;
  }
}

}  // namespace

// ---- the cinema scenes ----

void three_sounds(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // The four waits of step 4, run one after the other: sounds after about 7782, 13926 and
      // 20070 units of clock time, then a last wait of 1638 that leads on to step 5 without a
      // sound.
      st(world).countdowns = {7782, 6144, 6144, 1638};
      world.events.border_status = 18;
      last_area::put_weapon_away(world);
      next_step(world);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go(world, 2);
      break;
    case 2:
      if (world.events.border_status == BORDERS_CLOSED) go(world, 3);
      break;
    case 3:
      talks::stop_corve(world, 145);
      fix_camera(world, {-570900, -3768, -81879}, {-577536, -6717, -96583});
      world.corve.x = -573440;
      world.corve.z = -88883;
      world.corve.angles[1] = 2048;
      go(world, 4);
      [[fallthrough]];
    case 4: {
      auto& c = st(world).countdowns;
      // The first countdown still above 0 is the one that runs, so its index tells which wait this
      // is. At 0 or below it is set to 0 and the next takes over on the following frame; the
      // overshoot is dropped. Indexes 0 to 2 play the sound, index 3 moves the step on.
      const auto first = std::find_if(c.begin(), c.end(), [](std::int16_t v) { return v > 0; });
      if (first == c.end()) break;
      *first = static_cast<std::int16_t>(*first - world.clock.delta_time);
      if (*first > 0) break;
      *first = 0;
      if (first - c.begin() < 3) {
        sound_at(world, 1642, {-573644, -5734, -90726});
      } else {
        next_step(world);
      }
      break;
    }
    case 5:
      sound_at(world, 1643, {-573644, 0, -90726});
      go(world, corve_animation_ended(world) ? 7 : 6);
      break;
    case 6:
      if (corve_animation_ended(world)) go(world, 7);
      break;
    case 7:
      if (faded_out(world)) go(world, 8);
      break;
    default:
      // The weapon put away in step 0 and the camera fixed in step 3 are handed back after the
      // fade-out, so the cut back is not seen. Status 7 then fades in.
      end_event(world);
      maps::weapon_back(world);
      maps::camera_back(world);
      world.events.border_status = BORDERS_OPEN_OUT;
      world.fade.speed = 0;
      world.fade.status = 7;
      world.save.set_story_flag(490);
      break;
  }
}

// The scene opens on black, fades in, waits, and does not pass step 3 until the picture asked for
// in step 0 is loaded and taken. Five sounds then lead up to step 6, where the pane breaks. Flag
// 563 is set at the start and 489 at the end, so a scene begun can be told from one finished.
void glass_pane(world::World& world, StepIo& io) {
  constexpr Point PANE_SOUNDS{-68276, -2908, -251883};
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.status = 4;
      world.events.border_status = 20;
      effects::ask_picture(world, io, "glass");
      world.save.set_story_flag(563);
      sound_at(world, 1660, PANE_SOUNDS);
      st(world).sound_1661_count = 0;
      fix_camera(world, {-63037, -14745, -251781}, {-71188, -737, -249241});
      world.corve.x = -68403;
      world.corve.z = -250470;
      world.corve.angles[1] = 2048;
      next_step(world);
      start_fade(world, 7);
      break;
    case 1:
      if (world.fade.status == fade::IDLE) go(world, 2);
      break;
    case 2:
      if (timer_passes(world, 4096)) go(world, 3);
      break;
    case 3:
      if (files_in(world, io)) {
        effects::take_picture(world, io.loads, "glass");
        next_step(world);
      }
      break;
    case 4: {
      // 0 means play now; above 0 is the time since the last sound. After a sound it is set to 1,
      // else the next frame would play again. With a time step of 1024 it goes 1, 1025 and so on
      // to 6145, past 5734 on the sixth frame, and the next sound comes one frame later. The fifth
      // sound leaves the step at once, with the counter still at 0.
      std::int32_t& counter = world.steps[8];
      if (counter == 0) {
        sound_at(world, 1661, PANE_SOUNDS);
        if (++st(world).sound_1661_count == 5) {
          next_step(world);
        } else {
          counter = 1;
        }
      } else {
        counter += world.clock.delta_time;
        if (counter > 5734) counter = 0;
      }
      break;
    }
    case 5:
      if (timer_passes(world, 10240)) go(world, 6);
      break;
    case 6:
      effects::glass::shatter(world, {-68264, -5054, -251894}, {-68264, -5054, -252713}, 9830, 90, 737, 819, 204);
      sound_at(world, 1658, {-64716, -5038, -246661});
      talks::stop_corve(world, 167);
      go(world, 7);
      [[fallthrough]];
    case 7:
      if (timer_passes(world, 819)) go(world, 8);
      break;
    case 8:
      sound_at(world, 1327, {-68403, -6144, -249036});
      go(world, 9);
      [[fallthrough]];
    case 9:
      if (timer_passes(world, 4096)) go(world, 10);
      break;
    default:
      end_event(world);
      maps::camera_back(world);
      world.corve.z = -248627;
      world.events.border_status = BORDERS_OPEN_OUT;
      world.save.set_story_flag(489);
      break;
  }
}

void ghost_child(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    world.fade.status = 4;
    // Models are freed before the check, so the child's is asked for only if it is not there after
    // the freeing. The spawn stands behind the wait because it needs the loaded model; the second
    // step then fades the black screen in.
    chars::models::free_models(world);
    if (!chars::models::model_of(world.chars.models, GHOST_CHILD)) {
      chars::models::ask_model(world, io.loads, GHOST_CHILD);
    }
    if (!hospital::wait_for_loads(world, io, FLOOR, 7)) return;
    chars::spawn::spawn(world, GHOST_CHILD, 0, 234291, -83558, -1024, 3);
    next_step(world);
    return;
  }
  talks::set_action(world, 9);
  world.fade.speed = 0;
  world.fade.status = 7;
  end_event(world);
  world.save.set_story_flag(562);
  world.save.set_story_flag(223);
}

void elevator_doors(world::World& world, StepIo& io) {
  State& s = st(world);
  // Six z positions, two leaves to a pair, each -249446 when closed. A pair opens by moving its
  // even leaf down and its odd leaf up by the same distance, so the gap stays centred.
  auto& words = s.script.doors;
  const auto move = [&](std::size_t pair, std::int16_t speed) {
    const std::int32_t d = (speed * world.clock.delta_time) >> 12;
    words[2 * pair] -= d;
    words[2 * pair + 1] += d;
  };
  const auto grow = [&](std::int16_t& speed) {
    // A quarter of the time step is added on each call, up to 409. With a step of 136 that is 34,
    // so a speed starting at 0 reads 408 after twelve calls and 409 from the thirteenth.
    speed = static_cast<std::int16_t>(std::min((world.clock.delta_time >> 2) + speed, 409));
  };
  // The step on entry is kept because the skip and the switch below change it. The slow motion at
  // the end goes by this value, so the frame that moves into step 3 still runs at full speed.
  const std::int32_t at = step(world);
  if (at >= 1 && at <= 5 && skip_pressed(world)) {
    go(world, 6);
    start_fade(world, 3);
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.status = 4;
      world.events.border_status = 20;
      go(world, 1);
      break;
    case 1:
      world.fade.speed = 2457;
      world.fade.status = 7;
      fix_camera(world, {-79749, -8929, -94863}, {-91422, -3891, -84541});
      last_area::walk_to(world.events.walk, {-106496, world.corve.y, -85606});
      world.events.walk_heading = 0xFC00;
      go(world, 2);
      [[fallthrough]];
    case 2:
      grow(s.door_speeds[0]);
      move(0, s.door_speeds[0]);
      move(1, s.door_speeds[0]);
      if (timer_passes(world, 3276)) go(world, 3);
      break;
    case 3:
    case 4:
    case 5: {
      // Three steps share the door movement and differ in what ends them: 16384 units of time,
      // then 8192, then a fade-out. The second speed first grows here, so pair 2 lags behind pairs
      // 0 and 1. The step is read again before the change to 5, so a step changed by the calls
      // above is not overwritten.
      const std::int32_t now = step(world);
      if (now == 5 && fade_wait(world, 3, 6144)) go(world, 6);
      if (now == 4 || now == 5) events::actors::walk_corve(world, 53, 1);
      grow(s.door_speeds[0]);
      grow(s.door_speeds[1]);
      move(0, s.door_speeds[0]);
      move(1, s.door_speeds[0]);
      move(2, s.door_speeds[1]);
      if (now == 3 && timer_passes(world, 0x4000)) go(world, 4);
      if (now == 4 && step(world) == 4 && timer_passes(world, 8192)) go(world, 5);
      break;
    }
    case 6:
      if (fade::held(world.fade)) go(world, 7);
      break;
    default:
      end_event(world);
      world.events.border_status = BORDERS_OPEN_OUT;
      world.save.set_story_flag(479);
      // The skipped and the watched scene both end here, so the doors and the elevator's place
      // come out the same however far the leaves had moved.
      s.elevator_place = {-413286, 0, -249446};
      words.fill(-249446);
      return;
  }
  // Halved last, after the scene's own timers and doors have used the full step, so what reads the
  // clock later in the frame runs at half speed. Moved up, it would slow the doors and waits as
  // well.
  if (at >= 3 && at <= 6) world.clock.delta_time >>= 1;
}

// ---- the event routine ----

void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: message(world, io, 11, 1334); break;
    case 1: doors::locked(world, io); break;
    case 2: message(world, io, 13, 1342); break;
    case 3: {
      const pickups::Common p = common_pickup(world, hospital::place_of(world));
      events::items::take_item(world, io, p.item, p.count, p.flag, p.message);
      break;
    }
    case 4: message(world, io, 81, 1344); break;
    case 5: message(world, io, 83, 1344); break;
    case 6: message(world, io, 85, 1344); break;
    case 7: hospital::give_up(world, io, 78, 48, 530); break;
    case 8: hospital::give_up(world, io, 79, 49, 531); break;
    case 9: hospital::give_up(world, io, 80, 50, 532); break;
    case 10: spoken(world, io); break;
    case 11: inspect(world, io, 1801, 78); break;
    case 12:
      // No step is tested, so the removal and the flag are carried out on each call while the
      // message is up, not after it.
      events::messages::show_message_with_sound(world, io, 79, 1645, Point{-735805, -4096, -82124});
      items::inventory::remove_from(world, 117, true);
      world.save.set_story_flag(491);
      break;
    case 13: take(world, io, 80, 527, 59); break;
    case 14: inspect(world, io, 1994, 68); break;
    case 15: three_sounds(world, io); break;
    case 16: pickups::take_from_floor(world, io, 78, 1, 525, 57); break;
    case 17: inspect(world, io, 1813, 65); break;
    case 18: glass_pane(world, io); break;
    case 19: take(world, io, 79, 526, 58); break;
    case 20: inspect(world, io, 1793, 62); break;
    case 21: take(world, io, 118, 522, 52); break;
    case 22: take(world, io, 119, 523, 53); break;
    case 23:
      dim(world, 104);
      inspect(world, io, 1885, 70);
      break;
    case 24:
      dim(world, 104);
      inspect(world, io, 1887, 71);
      break;
    case 25: hospital::keypad(world, io, FLOOR, {}); break;
    case 26: take(world, io, 123, 535, 60); break;
    case 27: hospital::nurse_talk(world, io, FLOOR, TALK); break;
    case 28: hospital::bloody_talk(world, io, FLOOR, {4, 5, true}); break;
    case 29: hospital::message_run(world, io, FLOOR, 92, RUN); break;
    case 30: picture_panel(world, io); break;
    case 31: pickups::take_from_floor(world, io, 122, 1, 521, 56); break;
    case 32: take(world, io, 124, 536, 61); break;
    case 33: take(world, io, 121, 520, 51); break;
    case 34: take(world, io, 120, 519, 55); break;
    case 35: hospital::drive_track(world, io, FLOOR, 6); break;
    case 36: hospital::lid(world, io, FLOOR, {74, 87}); break;
    case 37: ghost_child(world, io); break;
    case 38: hospital::pictures(world, io, {77, 76}); break;
    case 39: hospital::picture_and_item(world, io, {77, 76}); break;
    case 40: hospital::switch_panel(world, io, FLOOR, {9, -123, 8, true}); break;
    case 41: hospital::four_messages(world, io, FLOOR, {30, 31, 32, 35}); break;
    case 42:
      // Step 0 may last more than one frame, so service has to be 0 as well. The test stands
      // before the call below, which may move either on.
      if (step(world) == 0 && service(world) == 0) sound_at(world, 1464, {400588, -4096, -78643});
      inspect::show_messages_over_dimmed_picture(world, io, 1929, 0, 0, 37, 38);
      break;
    case 43: take(world, io, 117, 524, 54); break;
    case 44: elevator::run(world, io, elevator::LAST_AREA); break;
    case 45: elevator_doors(world, io); break;
    case 46: inspect(world, io, 1806, 80); break;
    default: end_event(world); break;  // no scene here: the event just ends
  }
}

}  // namespace game::maps::places::map7_s01
