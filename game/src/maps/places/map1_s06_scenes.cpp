// The school after the fight: its event table, the waking scene with its two
// voiced messages, the key on the floor, and the town map on the tall
// picture with the circle fading in.

#include <cstdint>

#include "game/src/corve/scripts.hpp"
#include "game/src/environment.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/files.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/paper.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/map1_s06.hpp"
#include "game/src/maps/places/school.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/sound/ambience.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s06 {
namespace {

using Point = std::array<std::int32_t, 3>;

constexpr std::int32_t BORDERS_SHOWN = 20;  // shown at once
constexpr std::int32_t BLACK_AT_ONCE = 4;  // the fade status that is black at once
constexpr std::uint32_t VOICES[] = {4165, 4168};
constexpr std::int32_t KEY_ITEM = 71;
constexpr std::int32_t SCHOOL_MAP = 6, TOWN_MAP = 1, CIRCLE_FLAG = 926;
// Step 14 lies past step 13, which jumps to -1, so only a skip reaches 14 and 15.
constexpr std::int32_t WAKING_SKIP_TO = 14;
constexpr std::int32_t MAP_ROW = 120, MAP_SCALE = 2048;
// The view the waking scene leaves the player in.
constexpr Point WOKEN_EYE{90562, -21217, -83763}, WOKEN_LOOK{86999, -9830, -72540};

// The scenes' place in their switch; each scene function handles one step a call, and a negative
// or too high number lands in `default`, the common ending.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
bool flag(const world::World& world, std::int32_t f) { return world.save.story_flag(f); }
// Sets the fade outright, replacing one that is already running.
void fade(world::World& world, std::int32_t status, std::int32_t speed = 0) {
  world.fade.speed = speed;
  world.fade.status = status;
}
// The call that tests for the answer also draws the message, so it has to be made on each call for
// as long as the message should stay up.
bool answered(world::World& world, StepIo& io, std::int32_t m) {
  return events::messages::draw_map_message(world, io, m) >= 1;
}
bool loaded(world::World& world, StepIo& io) { return map::chunks::chunks_loaded(world, io.loads); }
// The height, corve.y, is left as it was.
void stand(world::World& world, std::int32_t x, std::int32_t z, std::int16_t heading) {
  world.corve.x = x;
  world.corve.z = z;
  world.corve.angles[1] = heading;
}

// Both endings come here: step -1 after the whole scene, and the step after 15 after a skip. The
// presets must be put back by hand, because update_world_objects sets 7, 4 only while room_presets
// is 0 and so would not undo the scene's own 19, 4. Flag 134 makes that same function hold the
// sound's level at 614 in this room.
void waking_end(world::World& world) {
  world.save.set_story_flag(134);
  environment::set_presets(world, 7, 4);
  camera_loose(world);
  world.events.border_status = events::screen::BORDERS_OUT;
  end_event(world);
  autosave(world);
}

void waking_step(world::World& world, StepIo& io, State& s) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      environment::set_presets(world, 19, 4);
      world.events.border_status = BORDERS_SHOWN;
      s.voice_count = 0;
      stand(world, 88268, -59801, 2048);
      world.corve.shown = 0;
      fix_camera(world, {92037, -14049, -53002}, {88432, -6225, -66928});
      flashlight::set(world, false);
      fade(world, 7, 4096);
      next_step(world);
      [[fallthrough]];
    case 1:
      // A nonzero result leaves the step at 1, so the start is tried again on the next call.
      if (sound::ambience::start(world) != 0) break;
      next_step(world);
      // With the fade already idle, step 2, which does nothing but wait for it, is passed over.
      if (world.fade.status == fade::IDLE) go_to_step(world, 3);
      break;
    case 2:
      if (world.fade.status == fade::IDLE) next_step(world);
      break;
    case 3: spoken(world, io, 15); break;
    case 4:
      world.save.set_story_flag(143);  // the following sound may start
      wait_from(world, 5, 6144);
      break;
    case 5: wait(world, 6144); break;
    case 6: spoken(world, io, 17); break;
    case 7:
      // camera_after_waking tests these two coordinates for exact equality before it sets its
      // view, so the scene must leave the player on the constants themselves.
      stand(world, END_MARK_X, END_MARK_Z, 2048);
      world.corve.shown = 1;
      fix_camera(world, WOKEN_EYE, WOKEN_LOOK);
      wait_from(world, 8, 4096);
      break;
    case 8: wait(world, 4096); break;
    case 9:
      flashlight::set(world, true);
      wait_from(world, 10, 4096);
      break;
    case 10: wait(world, 4096); break;
    case 11:
      if (answered(world, io, 28)) next_step(world);
      break;
    case 12: wait(world, 8192); break;
    // Without this jump the scene would run on into the skip's fade to black at step 14.
    case 13: go_to_step(world, -1); break;
    case 14:
      if (fade_once(world, true)) next_step(world);
      break;
    case 15:
      // Skipped: the player put where the scene would have left him.
      sound::requests::tasks::request(world, 19);
      fade(world, 7);
      stand(world, END_MARK_X, END_MARK_Z, 2048);
      fix_camera(world, WOKEN_EYE, WOKEN_LOOK);
      flashlight::set(world, true);
      world.corve.shown = 1;
      // A skip can come as early as step 3, before step 4 has set the flag or the level has begun
      // to rise, so both are set here. The level is the one update_world_objects holds after flag
      // 134.
      world.save.set_story_flag(143);
      s.sound_level = 614;
      next_step(world);
      break;
    default: waking_end(world); break;
  }
}

// Script 7: the picture, with another message once the key is held.
void picture(world::World& world, StepIo& io) {
  world.events.picture.dim = 1;
  world.events.picture.brightness = 112;
  const bool with_key = flag(world, 137);
  inspect::show_message_over_picture(world, io, 1938, 0, 0, with_key ? 25 : 24);
  if (with_key) world.save.set_story_flag(932);
}

// ---- the town map ----

// The circle brightens a level a call; from full, Enter, Cancel or the
// timer (past 6144) ends the look.
void circle_fades_in(world::World& world, State& s) {
  // From 0 the 128th call reaches full, and that same call already reads the buttons. count_time
  // is not called before then, so the brightening uses up none of the 6144.
  if (s.circle_brightness < CIRCLE_FULL) ++s.circle_brightness;
  if (s.circle_brightness < CIRCLE_FULL) return;
  if (enter_or_cancel(world) || count_time(world) > 6144) go_to_step(world, 12);
}

// Steps 0 to 3 play in the room, 4 to 6 go to black and bring in the map, 7 to 12 show it, and 13
// and 14 lead back. Skips join at 13 or 14, so each route ends in `default`.
void town_map_step(world::World& world, StepIo& io, State& s) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.fade.status = BLACK_AT_ONCE;
      world.events.border_status = BORDERS_SHOWN;
      stand(world, 447283, 176947, 1864);
      // Kept before the next line overwrites it; `default` puts it back, which is why a skip must
      // not end the event by itself.
      s.kept_paper_map = world.save.paper_map;
      world.save.paper_map = TOWN_MAP;
      s.skip_fade = 0;
      fix_camera(world, {436551, -14827, 185262}, {447242, -5611, 176947});
      next_step(world);
      // The result is dropped here; step 1 repeats the call until it returns true.
      fade_once(world, false, 4096);
      break;
    case 1:
      if (fade_once(world, false, 4096)) next_step(world);
      break;
    case 2: wait(world, 4096); break;
    case 3:
      if (answered(world, io, 22)) next_step(world);
      break;
    case 4:
      next_step(world);
      fade_once(world, true);
      break;
    case 5:
      if (fade_once(world, true)) next_step(world);
      break;
    case 6:
      paper::read_town_map(world, io);
      paper::map_screen(world, io, true);
      s.map_pan = 0;
      s.circle_brightness = 0;
      // The step is already 7 when the wait begins, so the next_step in town_map_up leaves step 7,
      // not step 6.
      next_step(world);
      shared::wait_then(world, io, town_map_up);
      break;
    case 7:
      draw_map_and_circle(world, io, 0, false);
      if (fade_once(world, false)) next_step(world);
      break;
    case 8:
      draw_map_and_circle(world, io, 0, false);
      wait(world, 2458, true);
      break;
    case 9:
      // One unit a call, whatever the call's length.
      ++s.map_pan;
      // Drawn after the increment: the scroll goes 1, 2 and so on to 122, and the call that draws
      // 122 is the last of this step.
      draw_map_and_circle(world, io, s.map_pan, false);
      if (s.map_pan >= PAN_END) next_step(world);
      break;
    case 10:
      draw_map_and_circle(world, io, PAN_END, false);
      wait(world, 2458, true);
      break;
    case 11:
      draw_map_and_circle(world, io, PAN_END, true, s.circle_brightness);
      circle_fades_in(world, s);
      break;
    case 12:
      draw_map_and_circle(world, io, PAN_END, true, CIRCLE_FULL);
      if (fade_once(world, true)) next_step(world);
      break;
    case 13:
      // Undoes the map_screen call of step 6. A skip from steps 1 to 5 goes to 14 instead, as the
      // map screen has not been put up by then.
      paper::map_screen(world, io, false);
      next_step(world);
      break;
    case 14:
      if (fade_once(world, true)) next_step(world);
      break;
    default:
      world.events.border_status = events::screen::BORDERS_OUT;
      camera_back(world);
      fade(world, 7);
      world.save.paper_map = s.kept_paper_map;
      end_event(world);
      world.save.set_story_flag(136);
      world.save.set_story_flag(CIRCLE_FLAG);
      break;
  }
}

}  // namespace

// Messages 15 and 17 share one voice_count, which waking_step zeroes in step 0 and not between the
// two.
void spoken(world::World& world, StepIo& io, std::int32_t message) {
  script::say_spoken(world, io, message, VOICES, st(world).voice_count);
}

std::int32_t ask_about_school_map(world::World& world, StepIo& io) {
  return pickups::paper_map_question(world, io, SCHOOL_MAP, 27);
}

void waking(world::World& world, StepIo& io) {
  State& s = st(world);
  const std::int32_t at = step(world);
  // The set-up in steps 0 to 2 cannot be skipped, and from 13 on the button is ignored, so a skip
  // cannot start over. The return keeps the old step from running once more on this call.
  if (at >= 3 && at <= 12 && skip_pressed(world)) {
    skip_to_black(world, WAKING_SKIP_TO);
    return;
  }
  if (at == 4 || at == 5) {
    // The sound swells while steps 4 and 5 wait: over 6144 units of time it gains about (6144 *
    // 409) >> 12 = 613, next to the 614 that a skip sets.
    s.sound_level = static_cast<std::int16_t>(s.sound_level + ((world.clock.delta_time * 409) >> 12));
  }
  waking_step(world, io, s);
}

// The key's view grows and turns while its question is up.
void key(world::World& world, StepIo& io) {
  if (step(world) == 0) {
    corve::scripts::freeze(world);
    items::files::read_picked_up_model(world, io.loads, KEY_ITEM);
    world.steps[9] = 0;
    if (loaded(world, io)) pickups::set_up_view(world, KEY_ITEM);
  }
  // Steps 0 and 1 have no case below, so the switch must not be reached during them: `default`
  // would end the event.
  if (hold_until_still(world)) return;
  switch (step(world)) {
    case 2: corve_move_then(world, 59, 3); break;
    case 3:
      // Step 0 sets up the view only if the model is in at once; this step waits for a slower load
      // and sets it up in either case.
      if (loaded(world, io)) {
        pickups::set_up_view(world, KEY_ITEM);
        next_step(world);
      }
      break;
    case 4:
      // Set before the answer is known, so that update_world_objects stops showing the key on the
      // floor while it is in view. Step 6 clears it again on a refusal.
      world.save.set_story_flag(137);
      pickups::turn_view(world);
      // The question is held back while the view's zoom is still 0; its answers lead to step 5,
      // which adds the key, or step 6, which leaves it.
      if (world.events.item_view.zoom != 0) choose(world, io, 18, 5, 6);
      break;
    case 5:
      items::inventory::add_to(world, KEY_ITEM, 1);
      go_to_step(world, 7);
      break;
    case 6:
      world.save.clear_story_flag(137);  // left lying: it shows again
      // The step is moved on before falling through, so later calls resume at 7 and do not repeat
      // the clearing.
      go_to_step(world, 7);
      [[fallthrough]];
    case 7: corve_move_then(world, 60, 8); break;
    default: end_event(world); break;
  }
}

// The circle is placed for PAN_END whatever `pan` is, so ask for it only with the map scrolled to
// the end, as steps 11 and 12 do. Without `circle` the brightness is unused. The draw calls share
// one Links, and flush has to come after them.
void draw_map_and_circle(world::World& world, StepIo& io, std::int32_t pan, bool circle, std::int32_t brightness) {
  paper::Links links;
  paper::draw_map(world, links, pan, MAP_ROW, MAP_SCALE);
  paper::draw_corve(world, links, TOWN_MAP, pan, MAP_ROW, MAP_SCALE);
  paper::draw_markings(world, links, 1, TOWN_MAP, 0, 0, pan, MAP_ROW, MAP_SCALE);
  // The new circle alone, set or not, where the scroll ends.
  if (circle) paper::draw_markings(world, links, 2, TOWN_MAP, CIRCLE_FLAG, brightness, PAN_END, MAP_ROW, MAP_SCALE);
  paper::flush(world, links, io);
}

// Does the work of step 7 as a continuation: the first call starts the fade, with steps[7] marking
// it as started, and a later call moves on once the fade is idle.
std::int32_t town_map_up(world::World& world, StepIo& io) {
  draw_map_and_circle(world, io, 0, false);
  if (started(world) == 0) {
    fade(world, 7);
    started(world) = 1;
  } else if (started(world) == 1 && world.fade.status == fade::IDLE) {
    next_step(world);
  }
  return 1;
}

void town_map(world::World& world, StepIo& io) {
  State& s = st(world);
  const std::int32_t at = step(world);
  if (s.skip_fade == 1) {
    // A skip's fade to black runs while the map keeps drawing; once black,
    // the tall picture goes.
    if ((world.fade.status & 7) == fade::HELD) {
      s.skip_fade = 0;
      go_to_step(world, 13);
    }
  } else if (at >= 1 && at <= 5) {
    // Unlike in waking, there is no return after a jump: town_map_step below runs the new step on
    // this same call.
    if (skip_pressed(world)) go_to_step(world, 14);
  } else if (at >= 7 && at <= 11 && skip_pressed(world)) {
    s.skip_fade = 1;
    fade(world, fade::GOING_OUT);
  }
  town_map_step(world, io, s);
}

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // Scripts that the school's shared handler takes never reach the switch.
  if (school::ordinary_script(world, io, script)) return;
  switch (script) {
    case 4: waking(world, io); break;
    case 5: key(world, io); break;
    case 6: town_map(world, io); break;
    case 7: picture(world, io); break;
    case 8:
      // A nonzero result hands over to the question, which has to name the same map and message 27
      // as this call.
      if (pickups::take_paper_map(world, io, SCHOOL_MAP, 67, 27) != 0) {
        shared::wait_then(world, io, ask_about_school_map);
      }
      break;
    // Script 3 has no scene, nor have the numbers past the table: the event
    // ends so that play goes on.
    default: end_event(world); break;
  }
}

}  // namespace game::maps::places::map1_s06
