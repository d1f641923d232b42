// The upper floors' event routine: its 46 scripts (messages, the locked door,
// pickups, items used and taken, pictures looked at, the elevator) and the
// scenes of this floor's own: the picture panels with the closing drop, the
// hum machine, the lid with the key and the hidden room.

#include "game/src/chars.hpp"
#include "game/src/chars/cast.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/items.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/frame/looks.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/inspect.hpp"
#include "game/src/maps/objects.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s02.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/maps/places/talks.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s02 {

using namespace hospital::steps;

namespace {

using hospital::inspect;
using hospital::message;
using hospital::take;
using last_area::sound_at;
using last_area::timer_passes;

constexpr hospital::Talk TALK{{111, 112, 118, 121}, std::nullopt};
constexpr hospital::Bloody BLOODY{2, 3, false};
// The scene keeps its page as an index into this list, so the order here (25, 27, 31 and on) is
// the order of the pages; sorting the numbers would reshuffle them.
constexpr std::int32_t PAGES[] = {25, 27, 31, 26, 29, 28, 30, 146};
constexpr std::uint32_t HIDDEN_VOICES[] = {4712, 4794, 4728, 4751, 4733, 4767, 4778, 4739,
                                           4718, 4721, 4719, 4769, 4765, 4714, 4774};
// Positions are metres times 4096, with y growing downward, so the y of -4915 is 1.2 m above y 0.
// The running hum and its stopping sound come from this point, the click of the switch from the
// one below.
constexpr Point HUM_AT{742604, -4915, -245760};
constexpr Point SWITCH_AT{739328, -2048, -248217};

void request(world::World& world, std::uint16_t n) { sound::requests::tasks::request(world, n); }

// ---- script 31: the picture-square panels and the closing drop ----

// The drop's sounds are requests of a number that plays nothing.
void drop_sound(world::World& world, std::uint32_t n, const Point&) { request(world, static_cast<std::uint16_t>(n)); }
// The shared roll reaches the drop through these functions because the State belongs to the world:
// a constant cannot hold a reference into it, so st(w) is looked up at each use.
const hospital::Roll DROP{[](world::World& w) -> Placed& { return st(w).drop; },
                          [](world::World& w) -> std::uint16_t& { return st(w).drop_speed; },
                          drop_sound,
                          {SQUARE_SOUND, SQUARE_SOUND, SQUARE_SOUND},
                          nullptr,
                          true};

// Steps 0 to 2 load the panel's picture behind a fade and 3 to 5 show it. Steps 6 to 10 choose
// squares on three of the panels, 11 to 14 play the closing drop, and 15 and above leave. The step
// is read once into `at`, so the tests after the switch can tell where the frame began from where
// it ended.
void picture_panel(world::World& world, StepIo& io) {
  const std::int32_t at = step(world);
  switch (at) {
    case 0: {
      // Only the seven panels' flags are looked at: without one the event ends.
      const auto m = hospital::panel_found(world);
      if (!m) {
        end_event(world);
        return;
      }
      // The freeze comes after the search for a panel, so the early return above has no frozen
      // player to let go.
      corve::scripts::freeze(world);
      State& s = st(world);
      s.panel = *m;
      s.chosen_square = 0;
      ask_picture(world, io, hospital::panel_picture(*m));
      go(world, 1);
      start_fade(world, 3);
      break;
    }
    case 1:
      // A sub-step of 0 means that no fade is under way for this step yet, so one is started; the
      // step is left once the screen is held dark.
      if (sub_step(world) == 0) {
        start_fade(world, 3);
      } else if (fade::held(world.fade)) {
        go(world, 2);
      }
      break;
    case 2: break;
    case 3:
      draw(world, io);
      if (faded_in(world)) go(world, 4);
      break;
    case 4: {
      draw(world, io);
      if (pressed(world, Action::Enter) || pressed(world, Action::Cancel)) {
        const std::int32_t m = st(world).panel;
        // With flag 487 set, or at one of the other four panels, the picture can be looked at but
        // no square chosen: the confirm goes straight to the leaving steps, just as a cancel does.
        const bool squares = (m == 1 || m == 5 || m == 6) && !world.save.story_flag(487);
        go(world, squares ? 5 : 15);
      }
      break;
    }
    // One body serves three fade-outs, each leading to the step after its own: 5 to the squares'
    // picture, 10 to the drop, 15 to the default case that leaves the panel.
    case 5:
    case 10:
    case 15:
      draw(world, io);
      if (faded_out(world)) go(world, at + 1);
      break;
    case 6: events::screen::picture(world, io, 3, 1864, false); break;
    case 7: {
      State& s = st(world);
      // Step 0 set chosen_square to 0, so this addition yields the square that the save keeps for
      // the panel. Running this step twice without that zero would add the square twice.
      s.chosen_square += puzzles::panel_square(world.save, s.panel);
      s.cursor = {0, 0};
      go(world, 8);
      [[fallthrough]];
    }
    case 8:
      draw(world, io);
      if (faded_in(world)) go(world, 9);
      break;
    // The step goes to 10 once the three panels hold the solution.
    case 9: hospital::squares_step(world, io, FLOOR, SQUARE_SOUND, SOLUTION); break;
    case 11: {
      world.events.border_status = 20;
      State& s = st(world);
      s.drop_speed = 0;
      // Where the stone stands before its roll: from y 0 the fall would
      // never end.
      s.drop = {{-571392, -5529, -575897}, {0, 0, 0}};
      world.corve.shown = 0;
      // The light is put out for the fixed shot and lit again in step 14.
      world.map.light_on = false;
      fix_camera(world, {-565862, -7004, -568401}, {-575733, -4218, -581140});
      go(world, 12);
      start_fade(world, 7);
      break;
    }
    // The roll waits for the fade-in to finish, so none of the drop's movement is lost in the
    // dark.
    case 12:
      if (world.fade.status == fade::IDLE) go(world, 13);
      break;
    case 13: hospital::roll(world, DROP); break;
    case 14:
      world.map.light_on = true;
      hospital::rolled_in(world, FLOOR);
      break;
    default: hospital::panel_left(world, FLOOR); break;
  }
  // Steps 0 to 2 move on once the map's chunks are in.
  if (at <= 2 && step(world) == at + (at < 2 ? 1 : 0) && files_in(world, io)) next_step(world);
  // A frame that began in step 7 falls through to 8 while `at` is still 7. Reading the step again
  // lets the square's mark show on that first frame too.
  const std::int32_t now = step(world);
  if (at == 8 || at == 9 || at == 10 || at == 15 || now == 8) hospital::square_mark(world, io, FLOOR);
}

// ---- script 36: the lid, and with the hum off the key under it ----

void lid_and_key(world::World& world, StepIo& io) {
  // Flag 549 is set when the hum machine is switched off and cleared when it is switched on again,
  // so restarting the machine brings back the plain lid. Both flags are tested on every frame,
  // before any step runs.
  if (!world.save.story_flag(486) || !world.save.story_flag(549)) {
    hospital::lid(world, io, FLOOR, {105, 110});
    return;
  }
  dim(world, 120);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      go(world, 1);
      world.fade.speed = 0;
      world.fade.status = 3;
      world.steps[9] = 0;
      service(world) = 1;
      events::screen::picture(world, io, 3, 1839, true);
      break;
    case 1:
      // The step is left when service has reached 2 and the fade is held dark. With service at 0
      // the fade is set going again, and in the remaining cases the picture is asked for once more
      // each frame.
      if (service(world) == 0) {
        world.fade.speed = 0;
        world.fade.status = 3;
        service(world) = 1;
      } else if (service(world) >= 2 && fade::held(world.fade)) {
        go(world, 2);
      } else {
        events::screen::picture(world, io, 3, 1839, true);
      }
      break;
    case 2:
      world.fade.speed = 0;
      world.fade.status = 7;
      go(world, 4);
      [[fallthrough]];
    case 3:
    case 4:
      // Step 2 jumps straight to 4. A frame that arrives in 3 is turned into 4 first, because
      // next_step from 3 would lead to 4 again and not to the question in 5.
      if (step(world) == 3) go(world, 4);
      draw(world, io);
      if (world.fade.status == fade::IDLE) next_step(world);
      break;
    case 5: {
      draw(world, io);
      // Answer 1 takes the key and 2 leaves it. Answer 3 clears the message's counters so that the
      // question starts afresh; with other values the step simply stays for the next frame.
      const std::int64_t a = events::messages::draw_map_message(world, io, 80);
      if (a == 1) go(world, 6);
      if (a == 2) go(world, 7);
      if (a == 3) sub_step(world) = world.steps[8] = world.steps[9] = 0;
      break;
    }
    // The item and its flag are given in one frame, and the step has already moved to 7 when that
    // frame ends, so the key cannot be added twice.
    case 6:
      sub_step(world) = 0;
      items::inventory::add_to(world, 82, 1);
      world.save.set_story_flag(529);
      go(world, 7);
      [[fallthrough]];
    case 7:
      // Service works as a latch here. The picture is drawn while it is 0; the end of the fade-out
      // sets it, and the next frame starts the fade-in without drawing the picture again.
      if (service(world) != 0) {
        world.fade.speed = 0;
        world.fade.status = 7;
        go(world, 8);
      } else {
        draw(world, io);
        if (faded_out(world)) service(world) = 1;
      }
      break;
    default: end_event(world); break;
  }
}

// ---- script 18: the hum machine ----

void hum_machine(world::World& world, StepIo& io) {
  // Asks a question once per frame until it is answered. A yes goes to the given step; a no goes
  // to 255, which has no case and so ends the event on the next frame.
  const auto ask = [&](std::int32_t question, std::int32_t yes) {
    world.events.message.quiet_confirm = true;  // no cancel sound for this answer
    const std::int64_t a = events::messages::draw_map_message(world, io, question);
    if (a == 1) go(world, yes);
    if (a == 2) go(world, 255);
    if (a == 3) sub_step(world) = world.steps[8] = world.steps[9] = 0;
  };
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      go(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go(world, 2);
      break;
    // Flag 549 set means the machine is off. Steps 3 to 6 then offer to start it; with the flag
    // clear, steps 7 to 10 offer to stop it.
    case 2: go(world, world.save.story_flag(549) ? 3 : 7); break;
    case 3: ask(85, 4); break;
    case 4:
      sound_at(world, 1494, SWITCH_AT);
      request(world, 1495);
      // The flag is cleared before the rumble test below the switch, so the machine already shakes
      // on the frame in which it is started.
      world.save.clear_story_flag(549);
      st(world).hum_state = 1;
      go(world, 5);
      [[fallthrough]];
    case 5:
      // Times are seconds times 4096, so the stronger start-up rumble lasts 2.5 seconds.
      if (timer_passes(world, 10240)) go(world, 6);
      break;
    case 6: go(world, -1); break;
    case 7: ask(84, 8); break;
    case 8:
      sound_at(world, 1494, SWITCH_AT);
      // Setting the flag ends the rumble at once, while the two hum sounds take the whole of step
      // 9 to die down.
      world.save.set_story_flag(549);
      st(world).hum_state = 0;
      go(world, 9);
      [[fallthrough]];
    case 9: {
      std::int32_t& c = world.steps[8];
      // With the counter at 0 the level is 0x4000 >> 7 = 128, and at 0x3000, three seconds in, it
      // is 0x1000 >> 7 = 32. The sounds therefore fade to a quarter and are then cut off in step
      // 10.
      const std::int32_t level = (0x4000 - c) >> 7;
      for (const std::uint32_t n : {1495u, 1503u}) sound::requests::update_with_falloff(world, n, HUM_AT, level, 0x10000, 0);
      c += world.clock.delta_time;
      if (c > 0x3000) go(world, 10);
      break;
    }
    case 10:
      for (const std::uint32_t n : {1495u, 1503u}) sound::notes::direct::key_off(world, n);
      sound_at(world, 1497, HUM_AT);
      go(world, -1);
      break;
    default: end_event(world); break;
  }
  // The flag and the step are read after the switch, so a change made this frame counts at once.
  // Steps 4 and 5 shake at 144 and the other steps at 96.
  if (!world.save.story_flag(549)) {
    const std::int32_t now = step(world);
    rumble(world, now == 4 || now == 5 ? 144 : 96);
  }
}

// ---- script 20: the hidden room ----

void hidden_room(world::World& world, StepIo& io) {
  State& s = st(world);
  const std::int32_t at = step(world);
  // Skipping is allowed once the models stand in the scene and until the bed has appeared. The
  // switch below reads the step anew, so the fade-out of step 9 begins in this same frame.
  if (at >= 2 && at <= 7 && skip_pressed(world)) {
    request(world, 19);
    go(world, 9);
    start_fade(world, 3);
  }
  const auto cover = [&] { map::objects::add(world, st(world).objects[COVER], std::nullopt, std::source_location::current(),
                                             {572252, 1228, -243916}, 0); };
  const auto remove_all = [&] {
    for (const std::size_t i : {1u, 0u, 2u, 3u}) talks::remove_slot(world, i);
  };
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      s.voice_count = 0;
      s.bed_glow = 4096;
      hospital::ask_track(world, io, FLOOR, "cutscenes/HIDDEN1");
      // The order is fixed: the track must be in before the reading that follows it, and that
      // reading must be done before the models are set up. While a wait lasts, the return also
      // keeps hidden_rest from running.
      if (!hospital::wait_for_loads(world, io, FLOOR, 6)) return;
      scenes::hidden_read_in(world, io.loads);
      if (!hospital::wait_for_loads(world, io, FLOOR, 7)) return;
      scenes::hidden_models_in(world);
      break;
    case 1:
      talks::slot_action(world, 1, 5);
      talks::slot_action(world, 0, 5);
      talks::slot_action(world, 2, 0);
      talks::slot_action(world, 3, 0);
      talks::stop_corve(world, 51);
      world.corve.shown = 0;
      go(world, 2);
      start_fade(world, 7);
      break;
    case 2:
      if (faded_in(world)) go(world, 3);
      break;
    case 3: scenes::say(world, io, 47, HIDDEN_VOICES); break;
    case 4:
      cover();
      // The room with the four still in it, kept to lay over the bed's steps.
      frame::looks::ask_kept(world, frame::looks::KEEP, 0);
      go(world, 5);
      break;
    case 5:
      // The four characters go one step after the frame was kept, so the kept room still shows
      // them while the live one no longer does.
      remove_all();
      go(world, 6);
      [[fallthrough]];
    case 6:
      map::objects::add(world, st(world).objects[BED], std::nullopt, std::source_location::current(),
                        {571801, 0, -244121}, map::objects::pack_angles(0, 1024, 0));
      // The kept room lies over the one with the bed at the glow's share, as
      // it falls, and the step is drawn blurred with no grey.
      frame::looks::ask_kept(world, frame::looks::LAY, static_cast<std::uint8_t>(st(world).bed_glow >> 5));
      frame::looks::ask(world, 0, frame::looks::MOTION_BLUR, false);
      // The glow falls by half the time step, from 4096 to 0 in two seconds, and the share laid
      // over the bed falls with it from 4096 >> 5 = 128.
      st(world).bed_glow = static_cast<std::uint16_t>(st(world).bed_glow - world.clock.delta_time / 2);
      // The field is unsigned, so going below zero wraps: 20 less 68 is stored as 65488. Reading
      // it as a signed number gives -48 again, which is how the end is noticed.
      if (static_cast<std::int16_t>(st(world).bed_glow) < 0) {
        go(world, 7);
        world.save.set_story_flag(551);
        halves_run(world, 0);
      }
      break;
    case 7:
      if (timer_passes(world, 6144)) go(world, 8);
      break;
    case 8: go(world, -1); break;
    case 9:
      if (faded_out(world)) go(world, 10);
      break;
    case 10:
      // A skip may come before step 5 or the end of step 6, so the characters are removed and flag
      // 551 is set here as well, leaving the same result as the full scene.
      remove_all();
      world.fade.speed = 0;
      world.fade.status = 7;
      world.save.set_story_flag(551);
      go(world, 11);
      [[fallthrough]];
    default:
      // The watched and the skipped scene both end here. The animation held at the end of step 6
      // runs again, the player, camera and flashlight come back, and a track time of -1 marks the
      // track as no longer playing.
      halves_run(world, 1);
      end_event(world);
      world.corve.shown = 1;
      camera_back(world);
      world.events.border_status = 22;
      flashlight::on_player(world);
      st(world).track_time = -1;
      chars::models::free_models(world);
      break;
  }
  // Step 4 adds the cover itself. This test leaves that step out, so the cover is added once a
  // frame, and not at all after a skip.
  if (at >= 1 && at <= 3 && step(world) <= 4) cover();
  if (hospital::here(world, FLOOR)) scenes::hidden_rest(world);
}

}  // namespace

// ---- the event routine ----

void event(world::World& world, StepIo& io, std::uint32_t script) {
  // One frame of the chosen script runs per call. The scenes keep their progress in the world's
  // step counters and not in local variables, so the same number has to be passed until the event
  // ends.
  switch (script) {
    case 0: message(world, io, 11, 1334); break;
    case 1: doors::locked(world, io); break;
    case 2: message(world, io, 13, 1342); break;
    case 3: {
      const pickups::Common p = common_pickup(world, hospital::place_of(world));
      events::items::take_item(world, io, p.item, p.count, p.flag, p.message);
      break;
    }
    case 4: message(world, io, 86, 1344); break;
    case 5: message(world, io, 88, 1344); break;
    case 6: hospital::give_up(world, io, 81, 77, 533); break;
    case 7: hospital::give_up(world, io, 82, 78, 534); break;
    case 8: radio_picture(world, io); break;
    case 9: ghost_child(world, io); break;
    case 10: take(world, io, 125, 537, 81); break;
    case 11: beans_fall(world, io); break;
    case 12: item_81(world, io); break;
    case 14: chain_pictures(world, io); break;
    case 15: chain_again(world, io); break;
    case 16: kitchen(world, io); break;
    case 17: look_out(world, io); break;
    case 18: hum_machine(world, io); break;
    case 20: hidden_room(world, io); break;
    case 21: take(world, io, 127, 539, 83); break;
    case 22: hallway(world, io); break;
    case 23: inspect(world, io, 1793, 98); break;
    case 24: take(world, io, 119, 523, 94); break;
    case 25:
      dim(world, 104);
      inspect(world, io, 1885, 101);
      break;
    case 26:
      dim(world, 104);
      inspect(world, io, 1887, 102);
      break;
    case 27: take(world, io, 123, 535, 96); break;
    case 28: hospital::nurse_talk(world, io, FLOOR, TALK); break;
    case 29: hospital::bloody_talk(world, io, FLOOR, BLOODY); break;
    case 30: hospital::message_run(world, io, FLOOR, 147, PAGES); break;
    case 31: picture_panel(world, io); break;
    case 32: take(world, io, 124, 536, 97); break;
    case 33: take(world, io, 121, 520, 93); break;
    case 34: take(world, io, 120, 519, 95); break;
    case 35: hospital::drive_track(world, io, FLOOR, 10); break;
    case 36: lid_and_key(world, io); break;
    case 37: hospital::pictures(world, io, {108, 107}); break;
    case 38: hospital::picture_and_item(world, io, {108, 107}); break;
    case 39: hospital::switch_panel(world, io, FLOOR, {11, -124, 9, false}); break;
    case 40: hospital::four_messages(world, io, FLOOR, {15, 16, 17, 20}); break;
    case 41:
      // The sound depends on service still being 0, so it is not started again while the later
      // phases of the picture run.
      if (service(world) == 0) sound_at(world, 1464, {400588, -4096, -78643});
      inspect::show_messages_over_dimmed_picture(world, io, 1929, 0, 0, 22, 23);
      break;
    case 42: elevator::run(world, io, elevator::LAST_AREA); break;
    case 43: inspect(world, io, 1795, 124); break;
    case 44: five_places(world, io); break;
    case 45: hospital::keypad(world, io, FLOOR, {true, true}); break;
    // 13 and 19 have no scene: they end the event at once, as any number past 45.
    default: end_event(world); break;
  }
}

}  // namespace game::maps::places::map7_s02
