// The sewer exit's event table: the keypad played with a cursor over its
// picture, the paper map, the dial lock in its close view, and the light
// over the water along "cutscenes/UFO3" with its humming sound.
#include <algorithm>

#include "engine/core/src/assets.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/data.hpp"
#include "game/src/events.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/effects.hpp"
#include "game/src/fade.hpp"
#include "game/src/files/queue.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/doors.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/hum.hpp"
#include "game/src/maps/pickups.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map5_s01.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/script.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/options.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s01 {
namespace {

using Point = std::array<std::int32_t, 3>;

// The two border statuses go in pairs: a scene that sets BORDERS_IN sets BORDERS_OUT when it ends,
// as lock_end and light_end do.
constexpr std::int32_t BORDERS_IN = 18, BORDERS_OUT = 22;
constexpr std::uint32_t CURSOR_PICTURE = 1799, KEYPAD_PICTURE = 1828;
constexpr std::uint32_t KEY_SOUND = 1586, OPEN_SOUND = 1587, LOCK_SOUND = 1588;
constexpr std::uint32_t CURSOR_WORD = 0;  // the cursor's order word on the sprite layer
constexpr std::int32_t PAPER_MAP = 4, PAPER_FLAG = 370, PAPER_MESSAGE = 15;
// These tell the place's two waiting scenes apart: begin_wait is given one of them, and resume
// picks how to go on by the same value in world.track.step.
constexpr std::uint32_t PAPER_WAIT = 0, LOCK_WAIT = 1;
// In 20.12 like the cursor itself: 655360 is 160 pixels to either side of the picture's centre,
// 491520 is 120 pixels above and below it.
constexpr puzzles::Box KEYPAD_BOX{-655360, 655360, -491520, 491520};

// The scenes keep their place in these words of world.steps, and the references write straight
// through. The dial lock reads steps[5] as well and takes the pad only while it is 5, so
// renumbering dial_lock's steps means changing take_input too.
std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t& counter(world::World& world) { return world.steps[8]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }

// False when there is no pad at all. The button comes from the options, so the scenes name an
// action and never a fixed button.
bool pressed(const world::World& world, Action a) {
  return !world.pads.empty() && (world.pads[0].pressed & world.options.control(a)) != 0;
}

void fade_out(world::World& world, std::int32_t speed = 0) {
  world.fade.speed = speed;
  world.fade.status = fade::GOING_OUT;
}

// Both room words forgotten: the next step works the room out afresh.
void forget_room(world::World& world) {
  world.map.probe.height = -1;
  world.map.probe.ground = -1;
}

// ---- the keypad ----

void keypad_end(world::World& world) {
  end_event(world);
  world.fade.speed = 0;
  world.fade.status = 7;
  forget_room(world);
}

// Step 4: the cursor over the keys; a key pressed goes into the code, the
// last key tries it.
void at_the_keys(world::World& world, StepIo& io, State& s) {
  events::screen::draw_picture_sprites(world, io);
  puzzles::move_cursor(world, s.cursor, 16384, KEYPAD_BOX);
  if (s.keypad_picture_asked == 1) {
    puzzles::draw_cursor(world, io.canvas, static_cast<std::uint32_t>(s.keypad_picture_ticket), s.cursor,
                         CURSOR_WORD);
  }
  // Cancel is looked at before Enter, so when both are pressed in one call the scene closes and
  // the key is not entered.
  if (pressed(world, Action::Cancel)) {
    go_to_step(world, 7);
    return;
  }
  if (!pressed(world, Action::Enter)) return;
  // The shift takes the cursor from 20.12 to whole pixels from the centre: 655360 becomes 160. It
  // rounds down, so a cursor just left of the centre counts as -1 and not 0.
  const auto key = key_at(s.cursor[0] >> 12, s.cursor[1] >> 12);
  // A press in the gap between keys makes no sound and leaves the code as it was.
  if (!key) return;
  sound::requests::sfx::play_noted(world, KEY_SOUND, 0, 128);
  // Key 10 goes into the code too. It has the value of NO_KEY and so matches no digit of
  // KEYPAD_CODE. As the code holds the last four keys, 1 9 4 2 7 and then the try key still leaves
  // 9 4 2 7 to be compared.
  if (*key != TRY_KEY) {
    puzzles::remember_key(s.code, *key);
  } else if (puzzles::holds_code(s.code, KEYPAD_CODE)) {
    // The flag is set as soon as the code is accepted. Steps 5 to 7 read no buttons, so nothing
    // can call the opening off after this.
    world.save.set_story_flag(387);
    go_to_step(world, 5);
  } else {
    // A wrong try empties all four places, so keys from before it cannot become part of the next
    // code.
    s.code.fill(NO_KEY);
  }
}

void keypad_closing(world::World& world, StepIo& io) {
  // The picture is drawn on through the fade, otherwise it would vanish before the screen is
  // black.
  events::screen::draw_picture(world, io);
  if (fade_once(world, true)) next_step(world);
}

// Script 3.
void keypad(world::World& world, StepIo& io) {
  State& s = st(world);
  sound::requests::stop_radio(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      fade_out(world);
      s.code.fill(NO_KEY);
      s.cursor = {0, 0};
      // The picture is asked for once in the life of the State. A second visit to the keypad uses
      // the kept ticket, while a fresh State starts at 0 and asks again.
      if (s.keypad_picture_asked == 0) {
        s.keypad_picture_ticket =
            static_cast<std::int32_t>(world.files.request_picture(io.loads, world.data->record_name(CURSOR_PICTURE)));
        s.keypad_picture_asked = 1;
      }
      go_to_step(world, 1);
      [[fallthrough]];
    case 1: events::screen::picture(world, io, 3, KEYPAD_PICTURE, false); break;
    case 2:
      // The keypad is first drawn in step 3, so waiting here for the fade to be held hides the
      // change from the room to the picture.
      if (fade::held(world.fade)) go_to_step(world, 3);
      break;
    case 3:
      events::screen::draw_picture_sprites(world, io);
      if (fade_once(world, false)) go_to_step(world, 4);
      break;
    case 4: at_the_keys(world, io, s); break;
    case 5:
      events::screen::draw_picture(world, io);
      // Time runs at 4096 to the second, so the picture stands for about 0.6 seconds between the
      // accepted code and the opening sound.
      if (count_time(world) > 2457) go_to_step(world, 6);
      break;
    case 6:
      sound::requests::sfx::play_noted(world, OPEN_SOUND, 0, 128);
      go_to_step(world, 7);
      // The step is moved on first, so the sound plays once, and the closing already runs in this
      // call. Its next_step then counts from 7 and not from 6.
      keypad_closing(world, io);
      break;
    case 7: keypad_closing(world, io); break;
    // keypad_closing's next_step leads past the last case, so the ending happens here.
    default: keypad_end(world); break;
  }
}

// ---- the paper map ----

std::int32_t paper_question(world::World& world, StepIo& io) {
  return pickups::paper_map_question(world, io, PAPER_MAP, PAPER_MESSAGE);
}

// Script 4.
void paper_map(world::World& world, StepIo& io) {
  if (pickups::take_paper_map(world, io, PAPER_MAP, PAPER_FLAG, PAPER_MESSAGE) != 1) return;
  if (script::begin_wait(world, io, PAPER_WAIT) != 0) paper_question(world, io);
}

// ---- the dial lock ----

// The lock's loads are in: the player before it, the view fixed on it.
void before_the_lock(world::World& world) {
  // Called from step 0 of the scene or from resume, depending on whether the loads had to be
  // waited for. Both callers then start the one second wait of step 1 themselves.
  world.events.border_status = BORDERS_IN;
  world.corve.x = 212992;
  world.corve.z = -236748;
  world.corve.angles[1] = 1224;
  fix_camera(world, {203980, -6144, -245760}, {215040, -5324, -237158});
  go_to_step(world, 1);
}

// Readied at each showing: the cursor on the top wheel, the pieces turned by
// the seed's digits and placed.
void ready_lock(State& s) {
  // An empty DialStep is the opening mode at call 0, so the glow disc fades in anew at each
  // showing. The digits in dial_seed are left alone and the wheels stand as they were last set.
  s.dial_step = {};
  s.dial_mode = 3;
  s.hook_angles[0] = s.hook_angles[5] = FIXED_PIECE_ANGLE;
  for (std::size_t i = 0; i < 4; ++i) {
    // Pieces 1 to 4 are wheels 0 to 3. Digit 3, for example, gives 0xB00 + 3 * 0x200 = 0x1100, the
    // same angle dial_lock_frame works out for a wheel at rest.
    s.hook_angles[i + 1] = static_cast<std::uint16_t>(DIGIT_0_ANGLE + DIGIT_TURN * (s.dial_seed[i] & 0x7F));
  }
  s.hook_positions = LOCK_PLACES;
}

void lock_end(world::World& world) {
  world.events.border_status = BORDERS_OUT;
  camera_back(world);
  end_event(world);
  forget_room(world);
}

// Script 5.
void dial_lock(world::World& world, StepIo& io) {
  State& s = st(world);
  if (step(world) >= 3) sound::requests::stop_radio(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      // The picture and the meshes are asked for before begin_wait, whose answer decides whether
      // the scene has to wait for them.
      files::queue::request_let_go<engine::assets::Picture>(world.files, io.loads, "pictures3d/FOOK");
      for (const std::string_view mesh : LOCK_MESHES) {
        files::queue::request_let_go<engine::assets::Mesh>(world.files, io.loads, mesh);
      }
      // On 0 the scene stops here, and resume goes on with before_the_lock when the loads have
      // arrived.
      if (script::begin_wait(world, io, LOCK_WAIT) == 0) break;
      before_the_lock(world);
      wait(world, 4096);
      break;
    case 1: wait(world, 4096); break;
    case 2:
      if (fade_once(world, true)) next_step(world);
      break;
    case 3:
      // The screen is already faded out here, so waiting for the chunks does not show.
      if (!map::chunks::chunks_loaded(world, io.loads)) break;
      world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
      ready_lock(s);
      go_to_step(world, 4);
      [[fallthrough]];
    case 4:
      world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
      if (fade_once(world, false)) go_to_step(world, 5);
      break;
    case 5: {
      // Only the time at the wheels is added to the play time; the loading and fading steps of
      // this scene add none.
      world.save.add_play_time(static_cast<std::uint32_t>(world.clock.delta_time_uncapped));
      world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
      const std::int16_t dialled = dial_lock_frame(world, io.canvas);
      // Cancel comes first: pressed in the very call in which the right number settles, it leaves
      // the lock without setting flag 371.
      if (pressed(world, Action::Cancel)) {
        go_to_step(world, 6);
      } else if (dialled == COMBINATION) {
        world.save.set_story_flag(371);
        sound::requests::sfx::play_noted(world, LOCK_SOUND, 0, 128);
        go_to_step(world, 6);
      }
      break;
    }
    case 6:
      world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
      // The lock runs on so that it stays in view during the fade. Its wheels no longer answer the
      // pad, since the step is not 5, but a turn under way is carried to its end.
      dial_lock_frame(world, io.canvas);
      if (fade_once(world, true)) next_step(world);
      break;
    case 7:
      if (started(world) == 0) {
        world.fade.speed = 0;
        world.fade.status = 7;
        started(world) = 1;
      }
      lock_end(world);
      break;
    default: lock_end(world); break;
  }
}

// ---- the light over the water ----

std::int32_t sine(const world::World& world, std::uint32_t i) {
  // The mask wraps the index to one turn of 4096 entries. A negative value cast to unsigned wraps
  // properly too: -1 becomes 4095.
  return maths::sine_entry(world.data->tables.sine, static_cast<std::int32_t>(i & 0xFFF));
}

// The hum: its pitch wobbles on three sines of its phase; it swells while
// the light is seen and dies away after.
void hum(world::World& world, State& s) {
  const std::uint32_t p = s.hum_phase;
  const std::int32_t inner = sine(world, (p / 16 + 1024) & 0xFFF);
  // The third sine takes another sine as its index, which keeps the wobble from sounding regular.
  // With sines of at most 4096 the weighted sum stays within 16384, so the shift by 8 leaves at
  // most 64 either way, which fits the int8 below.
  const std::int32_t wobble =
      (2 * sine(world, p >> 2) + sine(world, p >> 3) + sine(world, static_cast<std::uint32_t>(inner))) >> 8;
  // The phase may overflow freely: it is unsigned, and the periods used, 16384, 32768 and 65536,
  // all divide its range, so the wobble runs on without a jump.
  s.hum_phase = p + static_cast<std::uint32_t>(dt(world));
  maps::hum::follow(world, HUM, s.hum_level, step(world), static_cast<std::int8_t>(wobble));
}

// The point lasts a single step, so every step that shows the light has to call this again.
void light(world::World& world) { draw_light(world, 2048, 204, 0); }

void look_from_bone(world::World& world) {
  auto& bones = world.corve.bones;
  maths::Matrix bone{};
  // Bone 2 is refreshed before its rotation is read. With fewer than three bones the empty matrix
  // is used instead.
  if (bones.list.size() > 2) {
    bones.refresh(2);
    bone = bones.list[2].world_rotation;
  }
  world.camera.look_from_bone(world.data->tables.sine, bone, {}, {-804986, -58368, -39854});
}

void drift(world::World& world, State& s) {
  counter(world) += dt(world);
  // One unit of the timer is 409, about a tenth of a second, so the placement at 25 comes when the
  // counter reaches 10225, some 2.5 seconds in.
  const LightMove m = light_move(counter(world) / 409, s.light_placements);
  if (m.done) {
    go_to_step(world, 10);
    return;
  }
  // Turns a rate per second into this call's share, multiplied in 64 bits so that it cannot
  // overflow. A dt of 136 and a rate of 1200 give 163200 >> 12 = 39.
  const auto by = [&](std::int32_t rate) { return static_cast<std::int32_t>((std::int64_t{dt(world)} * rate) >> 12); };
  s.light_position[1] += by(m.dy);
  s.light_position[2] += by(m.dz);
  // A fixed placement replaces the move just made. Several calls can fall within one timer unit,
  // and the raised count tells light_move that this placement is done.
  if (m.placed) {
    s.light_position[1] = (*m.placed)[0];
    s.light_position[2] = (*m.placed)[1];
    ++s.light_placements;
  }
}

void light_end(world::World& world, State& s) {
  end_event(world);
  world.events.border_status = BORDERS_OUT;
  camera_back(world);
  world.save.set_story_flag(458);
  items::inventory::add_to(world, 88, 1);
  maps::weapon_back(world);
  // light_over_the_water looks at track_time after this returns, so -1 keeps follow_track from
  // moving the player and the camera again in the call that gives them back.
  s.track_time = -1;
  sound::notes::direct::key_off(world, HUM);
}

void light_step(world::World& world, StepIo& io, State& s) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      effects::ask_picture(world, io, "shine");
      script::ask_track(world, io, "cutscenes/UFO3");
      s.track_time = -1;
      world.fade.status = 4;  // black at once
      sound::requests::tasks::request(world, HUM);
      sound::requests::sfx::update_playing(world, HUM, 0, 255, 0);
      s.hum_level = 0;
      s.light_placements = 0;
      s.light_position = {-812032, -58368, -38912};
      go_to_step(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go_to_step(world, 2);
      break;
    case 2:
      if (map::chunks::chunks_loaded(world, io.loads)) go_to_step(world, 3);
      break;
    case 3:
      // From 0 on, follow_track runs at the end of this same call, so take_track has to stay in
      // this step.
      s.track_time = 0;
      world.fade.speed = 0;
      world.events.border_status = BORDERS_IN;
      world.play_flags.set(flag_words::play::BORDERS_KEEP_CAMERA);
      script::take_track(world, io.loads);
      last_area::put_weapon_away(world);
      flashlight::set(world, true);
      s.voice_counter = 0;
      go_to_step(world, 4);
      fade_once(world, false);
      break;
    case 4:
      if (world.fade.status == fade::IDLE) go_to_step(world, 5);
      break;
    case 5:
      script::say_spoken(world, io, 18, LIGHT_VOICES, s.voice_counter);
      break;
    case 6: {
      // 40 keyframes a second up to keyframe 30 (0x1E000), so the track takes about 0.75 seconds.
      // The sum is 64 bits wide and the stored time is capped, so the later steps hold the last
      // keyframe.
      const std::int64_t t = std::int64_t{s.track_time} + 40 * std::int64_t{dt(world)};
      s.track_time = static_cast<std::int32_t>(std::min<std::int64_t>(t, 0x1E000));
      if (t >= 0x1E000) go_to_step(world, 7);
      light(world);
      break;
    }
    case 7:
      if (events::messages::draw_map_message(world, io, 19) >= 1) go_to_step(world, 8);
      light(world);
      break;
    case 8:
      look_from_bone(world);
      draw_light(world, 4096, 409, 1);
      wait(world, 10240);
      break;
    case 9:
      // The drift comes first so that the light is drawn at its new place. The call that ends the
      // drift still draws it; step 10 does not.
      drift(world, s);
      light(world);
      break;
    case 10: wait(world, 10240); break;
    default: light_end(world, s); break;
  }
}

// The player and the camera where the track has them, moved east to the
// sewer exit's water. Without a track the player stands at the moved origin
// and the camera keeps its view, as every track follower leaves it: a fixed
// view from the camera's own place moved by the shift would move it again
// each step, carrying it away from the scene.
void follow_track(world::World& world, std::int32_t time) {
  const auto& track = world.track.track;
  shared::place_corve(world, track, time);
  world.corve.x += TRACK_SHIFT;
  if (!track) return;
  shared::camera_along(world, *track, time);
  world.camera.goal[0] += TRACK_SHIFT;
  world.camera.look[0] += TRACK_SHIFT;
}

// Script 7.
void light_over_the_water(world::World& world, StepIo& io) {
  State& s = st(world);
  hum(world, s);
  light_step(world, io, s);
  if (s.track_time >= 0) follow_track(world, s.track_time);
  // Play counts no time while the player is held: the scene counts its own,
  // up to the call that gives him back (play counts that one).
  if (world.corve.scripted != 0) world.save.add_play_time(static_cast<std::uint32_t>(world.clock.delta_time_uncapped));
}

}  // namespace

// The longer scenes run over many calls and keep their place in world.steps until they call
// end_event.
void event(world::World& world, StepIo& io, std::uint32_t script) {
  switch (script) {
    case 0: events::messages::show_message_with_sound(world, io, 11, 1334, event_place(world)); break;
    case 1: doors::locked(world, io); break;
    case 2: common_pickup(world, io); break;
    case 3: keypad(world, io); break;
    case 4: paper_map(world, io); break;
    case 5: dial_lock(world, io); break;
    case 6:
      items::inventory::remove_from(world, 112, true);
      events::messages::show_message_with_sound(world, io, 17, 1335, event_place(world));
      world.save.set_story_flag(394);
      break;
    case 7: light_over_the_water(world, io); break;
    default: end_event(world); break;  // no scene: the event ends so that play goes on
  }
}

bool resume(world::World& world, StepIo& io) {
  if (world.track.waiting != 1 || !shared::loads_done(world, io)) return false;
  // Cleared before going on, so that one wait is answered only once.
  world.track.waiting = 0;
  switch (world.track.step) {
    case LOCK_WAIT:
      before_the_lock(world);
      // This call's time counts towards step 1's wait, as the wait call does in step 0. If this
      // frame alone lasted more than a second, step 1 is skipped.
      timer(world) = world.clock.delta_time_uncapped;
      if (timer(world) > 4096) go_to_step(world, 2);
      break;
    case PAPER_WAIT: paper_question(world, io); break;
    default: break;
  }
  return true;
}

}  // namespace game::maps::places::map5_s01
