// The old town's paper-map scenes: leaving the cafe, the sketchbook and the
// water works, each showing the town map and marking something on it.

#include "game/src/corve/map_side.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/actors.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/paper.hpp"
#include "game/src/maps/places/map2_s00.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map2_s00 {

namespace {

constexpr std::int32_t BORDERS_SHOWN = 20;
constexpr std::int32_t TOWN = 1;
// Serves both as the map's full scale and as the end value of the closing counters.
constexpr std::int32_t FULL = 4096;
constexpr std::uint32_t SKETCH_VOICES[] = {4173, 4161};

std::int32_t& step(world::World& world) { return world.steps[5]; }
// Shared by all the waits of these scenes. Nothing here sets it back to zero between two of them.
std::int32_t& timer(world::World& world) { return world.steps[9]; }
// The steps that follow a fade out poll this before they change what is on screen.
bool black(const world::World& world) { return fade::held(world.fade); }
void start_fade_out(world::World& world) {
  world.fade.speed = 0;
  world.fade.status = fade::GOING_OUT;
}
void start_fade_in(world::World& world, std::int32_t speed = 0) {
  world.fade.speed = speed;
  world.fade.status = 7;
}

// The map, its markings and, with a flag, one new marking at a level.
void map_frame(world::World& world, paper::Links& links, std::int32_t x, std::int32_t y, std::int32_t s,
               std::int32_t flag = 0, std::int32_t level = 0) {
  // The map goes in first and its markings after it. All of it is gathered in links, and the
  // caller has to flush them.
  paper::draw_map(world, links, x, y, s);
  paper::draw_markings(world, links, 1, 1, 0, 0, x, y, s);
  // Flag 0 means no new marking. The steps before the marking appears leave the last two arguments
  // out.
  if (flag != 0) paper::draw_markings(world, links, 2, 1, flag, level, x, y, s);
}

// The new marking fades in a level a frame; from full, Enter, Cancel or the
// timer moves on to `next` (never past it).
void marking_fades_in(world::World& world, std::uint32_t& level, std::int32_t next) {
  // Runs per frame, not by time: from 0 it takes 128 calls to reach the full level. Until then the
  // early return ignores both the buttons and the timer.
  level += 1;
  if (level < 128) return;
  // Later calls would count on to 129, so the level is pinned to 128 while the timer runs.
  level = 128;
  timer(world) += world.clock.delta_time_uncapped;
  if ((enter_or_cancel(world) || timer(world) >= 6145) && step(world) < next) go_to_step(world, next);
}

// Shrinks the closing frames as the map goes to half size: m runs from 4096
// down to 0.
std::int32_t folding(std::int32_t m) { return -((m * 4096) / (m + 4096)); }

}  // namespace

// Runs one frame of the scene; leaving_cafe calls it after it has dealt with a skip. After a
// message and a fade to black the map comes up, frames close in on a part of it, it shrinks to
// half size and the new marking fades in. Steps 12 to 14 then return to the town.
void leaving_cafe_steps(world::World& world, StepIo& io) {
  State& s = st(world);
  // Empty at the start of every frame, so each step that shows the map has to draw the whole of it
  // again.
  paper::Links links;
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.events.border_status = BORDERS_SHOWN;
      // The closing counter must start at 0: step 7 ends on an exact match with FULL, which steps
      // of 32 reach only from a multiple of 32.
      s.cafe_closing = 0;
      s.cafe_marking_level = 0;
      s.cafe_skip = 0;
      world.save.set_story_flag(870);
      world.save.set_story_flag(872);
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      fix_camera(world, {63651, -6144, 227901}, {79544, -7168, 231833});
      go_to_step(world, 2);
      [[fallthrough]];
    case 2:
      if (events::messages::draw_map_message(world, io, 16) >= 1) next_step(world);
      break;
    case 3:
      go_to_step(world, 4);
      start_fade_out(world);
      break;
    case 4:
      if (black(world)) go_to_step(world, 5);
      break;
    case 5:
      paper::read_town_map(world, io);
      paper::map_screen(world, io, true);
      go_to_step(world, 6);
      // The step is already 6 when the wait is asked for, so if begin_wait returns false the scene
      // carries on from there in a later frame and does not read the map twice.
      if (!begin_wait(world, io, 0)) break;
      [[fallthrough]];
    case 6:
      map_frame(world, links, 0, 0, FULL);
      if (fade_once(world, false)) next_step(world);
      break;
    case 7:
      map_frame(world, links, 0, 0, FULL);
      // 4096 / 32 makes 128 frames for the frames to close, whatever the frame rate.
      s.cafe_closing = static_cast<std::uint16_t>(s.cafe_closing + 32);
      paper::draw_closing_frames(links, s.cafe_closing, -88, -192, 159, 223);
      if (s.cafe_closing == FULL) next_step(world);
      break;
    case 8: {
      // Runs back twice as fast, in 64 frames, and lands exactly on 0, which the end test of this
      // step needs.
      s.cafe_closing = static_cast<std::uint16_t>(s.cafe_closing - 64);
      const std::int32_t m = static_cast<std::int16_t>(s.cafe_closing);
      // Slides and shrinks at once. At m = 4096 this is 0, 0 at scale 4096, as in step 7; at 2048
      // it is 36, 8 at 3072; at 0 it is 72, 16 at 2048, which step 9 takes over without a jump.
      map_frame(world, links, 72 - ((m * 72) >> 12), 16 - (m >> 8), (m >> 1) + 2048);
      paper::draw_closing_frames(links, folding(m), -16, -160, 0, 0);
      if (s.cafe_closing == 0) next_step(world);
      break;
    }
    case 9:
      map_frame(world, links, 72, 16, 2048);
      timer(world) += world.clock.delta_time_uncapped;
      if (timer(world) > 4096) next_step(world);
      break;
    case 10:
      // Marking 874 is drawn by its level here. Its story flag is not set until the last step.
      map_frame(world, links, 72, 16, 2048, 874, static_cast<std::int32_t>(s.cafe_marking_level));
      marking_fades_in(world, s.cafe_marking_level, 11);
      break;
    case 11:
      // Keeps the marking at its full level while the screen fades out, so that it does not vanish
      // early.
      map_frame(world, links, 72, 16, 2048, 874, 128);
      if (fade_once(world, true)) next_step(world);
      break;
    case 12:
      // Reached from step 11 and also by a skip on the map, so leaving the map screen is done in
      // this one place.
      paper::map_screen(world, io, false);
      s.cafe_skip = 0;
      go_to_step(world, 13);
      start_fade_out(world);
      break;
    case 13:
      if (black(world)) go_to_step(world, 14);
      break;
    case 14:
      start_fade_in(world);
      go_to_step(world, 15);
      [[fallthrough]];
    // Step 14 falls into this, so the scene ends in the frame the fade in starts. A skip comes
    // through here too, which is why 874 is set and the game saved either way.
    default:
      end_event(world);
      world.save.set_story_flag(874);
      camera_loose(world);
      world.events.border_status = events::screen::BORDERS_OUT;
      world.play_flags.clear(flag_words::play::HOLD_SPAWNS);
      autosave(world);
      break;
  }
  // Steps without the map leave links empty and flush nothing.
  if (!links.draws.empty()) paper::flush(world, links, io);
}

// Handles the skip before the frame's step runs. During the message it jumps straight to the
// closing fade; on the map it fades out first and jumps to step 12 afterwards.
void leaving_cafe(world::World& world, StepIo& io) {
  State& s = st(world);
  const std::int32_t at = step(world);
  if (at == 2 && skip_pressed(world)) {
    // Step 13 waits for black: the skip starts the fade it waits for.
    go_to_step(world, 13);
    start_fade_out(world);
  } else if (at >= 6 && at <= 10 && s.cafe_skip == 0 && skip_pressed(world)) {
    start_fade_out(world);
    // The map steps go on drawing while the screen darkens. The 1 remembers the skip and keeps a
    // second press from starting the fade again.
    s.cafe_skip = 1;
  }
  // Tests the low three bits of the fade status and ignores the rest. Clearing cafe_skip makes the
  // jump happen once.
  if (s.cafe_skip == 1 && (world.fade.status & 7) == 5) {
    s.cafe_skip = 0;
    go_to_step(world, 12);
  }
  leaving_cafe_steps(world, io);
}

// Shows the sketchbook page with its messages, then the town map with marking 930, and ends by
// giving item 83. Steps 21 and 22 lie outside the normal run and are entered only from the skip in
// sketchbook.
void sketchbook_steps(world::World& world, StepIo& io) {
  State& s = st(world);
  paper::Links links;
  auto& picture = world.events.picture;
  // Shared by the normal end and the skipped one, so the item is handed over and the game saved on
  // both ways.
  const auto finish = [&] {
    end_event(world);
    items::inventory::add_to(world, 83, 1);
    autosave(world);
  };
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      world.save.set_story_flag(875);
      // Requested at the very start, so the page can load while corve stops and moves. Step 4
      // waits for the loads before the page is drawn.
      picture.ticket = world.files.request_picture(io.loads, world.data->record_name(1981));
      picture.requested = 1;
      s.voice_count = 0;
      s.sketch_marking_level = 0;
      s.sketch_closing = 0;
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2:
      // steps[6] tracks the progress of the move: 1 runs the animation, 2 or more means it is
      // done, and anything else goes to corve_move.
      if (world.steps[6] == 1) {
        events::actors::animate(world, false, 0, true);
      } else {
        corve_move(world, 59);
      }
      if (world.steps[6] >= 2) go_to_step(world, 3);
      break;
    case 3:
      if (fade_once(world, true)) go_to_step(world, 4);
      break;
    case 4:
      if (map::chunks::chunks_loaded(world, io.loads)) next_step(world);
      break;
    case 5:
      events::screen::draw_picture(world, io);
      if (fade_once(world, false)) next_step(world);
      break;
    case 6:
      events::screen::draw_picture(world, io);
      if (events::messages::draw_map_message(world, io, 18) >= 1) next_step(world);
      break;
    case 7:
      picture.dim = 1;
      picture.brightness = 48;
      events::screen::draw_picture(world, io);
      // This case has no step change of its own, so leaving step 7 is up to say_spoken.
      script::say_spoken(world, io, 19, SKETCH_VOICES, s.voice_count);
      break;
    case 8:
      go_to_step(world, 9);
      [[fallthrough]];
    case 9:
      picture.dim = 1;
      picture.brightness = 48;
      events::screen::draw_picture(world, io);
      if (fade_once(world, true)) next_step(world);
      break;
    case 10:
      paper::read_town_map(world, io);
      paper::map_screen(world, io, true);
      world.save.set_story_flag(147);
      go_to_step(world, 11);
      if (!begin_wait(world, io, 1)) break;
      [[fallthrough]];
    case 11:
      map_frame(world, links, 0, 0, FULL);
      if (fade_once(world, false)) next_step(world);
      break;
    case 12:
      // Follows the same count as the cafe scene: 128 frames up in steps of 32, then 64 frames
      // down in steps of 64, both ending on exact matches.
      s.sketch_closing += 32;
      map_frame(world, links, 0, 0, FULL);
      paper::draw_closing_frames(links, s.sketch_closing, -160, 8, 159, 223);
      if (s.sketch_closing == FULL) next_step(world);
      break;
    case 13: {
      s.sketch_closing -= 64;
      const std::int32_t m = s.sketch_closing;
      // Only y moves here: 0 at m = 4096, 58 at 2048 and 116 at 0, while the scale goes from 4096
      // through 3072 to 2048.
      map_frame(world, links, 0, 116 - ((m * 116) >> 12), (m >> 1) + 2048);
      paper::draw_closing_frames(links, folding(m), -160, 240, 0, 0);
      if (m == 0) next_step(world);
      break;
    }
    case 14:
      map_frame(world, links, 0, 116, 2048);
      timer(world) += world.clock.delta_time_uncapped;
      if (timer(world) > 4096) next_step(world);
      break;
    case 15:
      map_frame(world, links, 0, 116, 2048, 930, static_cast<std::int32_t>(s.sketch_marking_level));
      marking_fades_in(world, s.sketch_marking_level, 16);
      break;
    case 16:
      map_frame(world, links, 0, 116, 2048, 930, 128);
      if (fade_once(world, true)) next_step(world);
      break;
    case 17:
      paper::map_screen(world, io, false);
      world.save.set_story_flag(930);
      // Drops a skip that was still waiting for its fade when the scene got here by itself;
      // otherwise it could jump to step 22 later.
      s.sketch_skip = 0;
      go_to_step(world, 18);
      start_fade_in(world);
      break;
    case 18:
      if (world.fade.status == fade::IDLE) go_to_step(world, 19);
      break;
    case 19:
      corve_move(world, 60);
      if (world.steps[6] >= 2) go_to_step(world, 20);
      break;
    // Placed before 21 to fall into it: a skip from the map must first leave the map screen, a
    // skip from the page has none to leave.
    case 22:
      paper::map_screen(world, io, false);
      [[fallthrough]];
    case 21:
      // Sets what steps 10 and 17 would have set, so a skipped scene leaves the same flags behind
      // as a watched one.
      world.save.set_story_flag(147);
      world.save.set_story_flag(930);
      start_fade_in(world);
      corve::map_side::unfreeze(world, true);
      world.play_state = PlayState::Gameplay;
      go_to_step(world, 0);
      finish();
      break;
    default: finish(); break;
  }
  if (!links.draws.empty()) paper::flush(world, links, io);
}

void sketchbook(world::World& world, StepIo& io) {
  State& s = st(world);
  const std::int32_t at = step(world);
  // Step 10, which reads the map and switches to its screen, is left out, as is everything from
  // step 16 on, where the scene is already fading out or closing.
  if (s.sketch_skip == 0 && ((at >= 2 && at <= 9) || (at >= 11 && at <= 15)) && skip_pressed(world)) {
    start_fade_out(world);
    // Remembers where the skip was pressed: 1 on the page leads to step 21, 2 on the map to step
    // 22.
    s.sketch_skip = at <= 9 ? 1 : 2;
  }
  if (s.sketch_skip != 0 && (world.fade.status & 7) == 5) {
    go_to_step(world, s.sketch_skip == 1 ? 21 : 22);
    s.sketch_skip = 0;
  }
  sketchbook_steps(world, io);
}

// Opens on the map in black, shows it until a button or the timer ends it, then cuts to a fixed
// camera for message 78.
void at_water_works(world::World& world, StepIo& io) {
  paper::Links links;
  // Read once, before the switch, so both the map and the switch go by the step the frame began
  // with. The frame that leaves step 3 still draws the map.
  const std::int32_t at = step(world);
  if (at >= 1 && at <= 3) {
    paper::draw_map(world, links, 0, 120, 2048);
    paper::draw_markings(world, links, 1, 1, 0, 0, 0, 120, 2048);
    paper::draw_corve(world, links, 1, 0, 120, 2048);
    paper::flush(world, links, io);
  }
  switch (at) {
    case 0:
      corve::scripts::freeze(world);
      // The place, the angle and the flags below change while the screen is black, so none of it
      // is seen happening.
      world.corve.x = -1047674;
      world.corve.z = -440156;
      world.corve.angles[1] = -512;
      world.fade.status = 4;  // black at once
      paper::read_town_map(world, io);
      paper::map_screen(world, io, true);
      world.save.clear_story_flag(172);
      world.save.set_story_flag(173);
      world.save.clear_story_flag(174);
      choose_enemy_set(world);
      go_to_step(world, 1);
      if (!begin_wait(world, io, 2)) break;
      [[fallthrough]];
    case 1:
      if (fade_once(world, false, 4096)) go_to_step(world, 2);
      break;
    case 2:
      timer(world) += world.clock.delta_time_uncapped;
      // A button can end the map early, but not before step 1 has finished its fade in.
      if (timer(world) >= 14337 || enter_or_cancel(world)) go_to_step(world, 3);
      break;
    case 3:
      if (fade_once(world, true, 4096)) go_to_step(world, 4);
      break;
    case 4:
      world.events.border_status = BORDERS_SHOWN;
      paper::map_screen(world, io, false);
      fix_camera(world, {-1040998, -7987, -447692}, {-1052835, -7946, -436387});
      go_to_step(world, 5);
      // Starts the fade in the same frame as the camera change; step 5 repeats the call until it
      // reports the end.
      fade_once(world, false, 4096);
      break;
    case 5:
      if (fade_once(world, false, 4096)) go_to_step(world, 6);
      break;
    case 6:
      if (events::messages::draw_map_message(world, io, 78) >= 1) next_step(world);
      break;
    default:
      end_event(world);
      camera_loose(world);
      world.events.border_status = events::screen::BORDERS_OUT;
      world.save.set_story_flag(34);
      world.play_flags.clear(flag_words::play::HOLD_SPAWNS);
      break;
  }
}

}  // namespace game::maps::places::map2_s00
