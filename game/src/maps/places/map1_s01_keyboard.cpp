// The school wing's keyboard: a picture of it, then a close-up played with a
// cursor; the five dull keys in the order of the code let the silver symbol
// sway, fall and land on the floor.

#include <algorithm>
#include <array>

#include "engine/core/src/controller.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/elevator.hpp"
#include "game/src/maps/places/map1_s01.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maths.hpp"
#include "game/src/options.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map1_s01 {
namespace {

namespace ctl = engine::controller;

// `wait` is also the sub-step that play_keys stores after a press, so its value picks the case in
// at_the_keys: 1 for a note, 3 for a dull key.
struct Key {
  std::uint32_t sound;
  std::int32_t wait;  // 1: one wait of 1228; 3: a wait of 819, sound 1421, a wait of 1228
  std::int32_t x;  // where the cursor snaps, in pixels
};
// Indexed by the result of key_at. The keys with wait 3 are 1, 2, 7, 9 and 10, the same five that
// CODE uses, each once.
constexpr std::array<Key, 12> KEYS = {{{1438, 1, -77},
                                       {1445, 3, -64},
                                       {1445, 3, -52},
                                       {1439, 1, -39},
                                       {1440, 1, -27},
                                       {1441, 1, -2},
                                       {1442, 1, 8},
                                       {1445, 3, 23},
                                       {1443, 1, 36},
                                       {1445, 3, 48},
                                       {1445, 3, 64},
                                       {1444, 1, 73}}};
constexpr std::array<std::int32_t, 5> CODE = {9, 1, 7, 2, 10};
constexpr std::uint32_t CLOSE_UP = 1927, KEYBOARD = 1926;
constexpr std::int32_t BLACK_AT_ONCE = 4;
// A skip jumps to the step that takes the borders away, so they are cleared on that path as well.
constexpr std::int32_t SKIP_TO = 17;

std::int32_t& step(world::World& world) { return world.steps[5]; }
std::int32_t& sub(world::World& world) { return world.steps[6]; }
std::int32_t& timer(world::World& world) { return world.steps[9]; }

void fade(world::World& world, std::int32_t status, std::int32_t speed) {
  world.fade.speed = speed;
  world.fade.status = status;
}
void draw(world::World& world, StepIo& io) { events::screen::draw_picture(world, io); }
bool pressed(const world::World& world, Action a) {
  return !world.pads.empty() && (world.pads[0].pressed & world.options.control(a)) != 0;
}
// A sub-step's wait of n: once past it, the sub-step moves to `next`.
void sub_wait(world::World& world, std::int32_t n, std::int32_t next) {
  // The timer has to go past n, not just reach it. It is cleared on leaving so that the next wait
  // starts from zero.
  if (count_time(world) <= n) return;
  sub(world) = next;
  timer(world) = 0;
}

// The symbol sways on its string: the low word of its rotation is the phase.
void sway(world::World& world, State& s) {
  const maths::Sines sines = world.data->tables.sine;
  auto phase = static_cast<std::uint16_t>(s.symbol_rotation);
  phase = static_cast<std::uint16_t>(phase + ((world.clock.delta_time * 227) >> 12));
  s.symbol_rotation = (s.symbol_rotation & 0xFFFF0000u) | phase;
  // At phase 0 the height is -10486 - 491 = -10977 and the depth 97198, exactly where symbol_hangs
  // put it, so the swaying starts without a jump. The heading in the high word is kept.
  s.symbol_position[1] = -10486 + ((maths::sine_entry(sines, phase + 1024) * -491) >> 12);
  s.symbol_position[2] = 97198 + ((maths::sine_entry(sines, phase) * -491) >> 12);
}

void fall(world::World& world, State& s) {
  const std::int32_t dt = world.clock.delta_time;
  // Gravity is added once a call and the speed is then scaled by the time step. Heights grow
  // downward, so the symbol is in the air while its height is negative. It may end a little past
  // 0, and step 15 sets it exactly on the floor.
  s.fall_speed += world.clock.gravity;
  const auto phase = static_cast<std::uint16_t>(static_cast<std::uint16_t>(s.symbol_rotation) + ((dt * 3072) >> 12));
  s.symbol_rotation = (s.symbol_rotation & 0xFFFF0000u) | phase;
  s.symbol_position[1] += static_cast<std::int32_t>((std::int64_t{dt} * s.fall_speed) >> 12);
  // A step of 137 moves it by 137 - 68 = 69 units.
  s.symbol_position[2] -= dt - dt / 2;  // the larger half of an odd step
  if (s.symbol_position[1] < 0) return;
  sound::requests::tasks::request(world, 1417);
  next_step(world);
}

// The player and the camera while the symbol is shown.
void watch_the_symbol(world::World& world) {
  world.corve.x = -409600;
  world.corve.z = 82329;
  world.corve.angles[1] = static_cast<std::int16_t>(0xFF00);
  fix_camera(world, {-398540, -9707, 89989}, {-411115, -9011, 100474});
}

// One call at the keyboard between the keys' waits: the cursor moves, a key
// press sounds its note and counts toward the code.
void play_keys(world::World& world, StepIo& io, State& s) {
  // The waits end in sub-step 2 or 6, which have no case in at_the_keys and so lead here, where
  // the sub-step goes back to 0. The finished code is noticed only now, so the last key's sounds
  // and waits are over before the scene moves on.
  sub(world) = 0;
  if (s.code_progress == 5) {
    world.save.set_story_flag(75);
    go_to_step(world, 9);
    return;
  }
  if (!world.pads.empty() && pressed(world, Action::Cancel)) {
    go_to_step(world, 9);
    return;
  }
  // The limits are in Q12 pixels: -89 to 85 across and -71 to 84 down.
  shared::move_panel_cursor(world, io, s.cursor, -364544, 348160, -290816, 344064);
  if (!pressed(world, Action::Enter)) return;
  // The shift turns Q12 into whole pixels. key_at answers 0 to 11 for any point, so the index
  // below stays inside KEYS.
  const std::int32_t k = key_at(s.cursor[0] >> 12, s.cursor[1] >> 12);
  const Key& key = KEYS[static_cast<std::size_t>(k)];
  sub(world) = key.wait;
  timer(world) = 0;
  world.steps[7] = 0;
  sound::requests::tasks::request(world, static_cast<std::uint16_t>(key.sound));
  // Only the horizontal position snaps to the key; the height stays where the player had it.
  s.cursor[0] = key.x * 4096;
  // A note key clears the progress. Key 9 sets it to 1 at any time, so 9, 1, 7, 9 leaves one key
  // counted. Another dull key has to be the next in the code: after 9 and 1 a 7 makes three, while
  // a 2 drops back to 0.
  if (key.wait == 1) {
    s.code_progress = 0;  // a note key
  } else if (k == CODE[0]) {
    s.code_progress = 1;
  } else {
    const auto at = static_cast<std::size_t>(s.code_progress);
    s.code_progress = at < CODE.size() && CODE[at] == k ? s.code_progress + 1 : 0;
  }
}

void at_the_keys(world::World& world, StepIo& io, State& s) {
  draw(world, io);
  // A note key goes through sub-steps 1 and 2, a dull key through 3, 4, 5 and 6. Sub-step 4 lasts
  // one call, so its sound is asked for once. The cursor and the buttons are not read during the
  // waits.
  switch (sub(world)) {
    case 1: sub_wait(world, 1228, 2); break;
    case 3: sub_wait(world, 819, 4); break;
    case 4:
      sound::requests::tasks::request(world, 1421);
      timer(world) = 0;
      sub(world) = 5;
      break;
    case 5: sub_wait(world, 1228, 6); break;
    default: play_keys(world, io, s); break;
  }
}

}  // namespace

std::int32_t key_at(std::int32_t x, std::int32_t y) {
  // From 34 pixels down only seven of the keys reach, so they are wider there. At x = -60 a point
  // at y = 40 is key 2, while the same x at y = 0 is key 1. Points right of the last bound give
  // key 11 in both rows.
  if (y >= 34) {
    constexpr std::array<std::pair<std::int32_t, std::int32_t>, 6> LOWER = {
        {{-64, 0}, {-39, 2}, {-14, 4}, {11, 5}, {36, 7}, {61, 9}}};
    for (const auto& [below, key] : LOWER) {
      if (x < below) return key;
    }
    return 11;
  }
  constexpr std::array<std::int32_t, 11> UPPER = {-72, -57, -46, -31, -14, 1, 16, 29, 44, 58, 73};
  for (std::size_t k = 0; k < UPPER.size(); ++k) {
    if (x < UPPER[k]) return static_cast<std::int32_t>(k);
  }
  return 11;
}

void keyboard(world::World& world, StepIo& io) {
  State& s = st(world);
  world.frame_flags.set(flag_words::frame::DUCK_WHOLLY);
  // Steps 10 to 18 are reached only with the code finished. The symbol is put on the floor here
  // because the jump passes over the fall and step 15, which would have done it.
  if (step(world) >= 10 && step(world) <= 18 && skip_pressed(world)) {
    world.fade.status = BLACK_AT_ONCE;
    go_to_step(world, SKIP_TO);
    symbol_on_floor(s);
    return;
  }
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      fade(world, fade::GOING_OUT, 10240);
      timer(world) = 0;
      sub(world) = 1;
      events::screen::picture(world, io, 3, KEYBOARD, true);
      step(world) = 1;  // the sub-step goes on in step 1
      break;
    case 1:
      if (sub(world) == 0) {
        fade(world, fade::GOING_OUT, 10240);
        sub(world) = 1;
      } else if (sub(world) == 1) {
        events::screen::picture(world, io, 3, KEYBOARD, true);
      } else if (fade::held(world.fade)) {
        go_to_step(world, 2);
      }
      break;
    case 2:
      fade(world, 7, 8192);
      go_to_step(world, 3);
      [[fallthrough]];
    case 3:
      draw(world, io);
      if (events::messages::draw_map_message(world, io, 27) >= 1) next_step(world);
      break;
    case 4: {
      draw(world, io);
      const std::int32_t answer = events::messages::draw_map_message(world, io, 29);
      // Answer 1 goes on to the close-up, 2 fades the picture out and ends, and 3 starts the scene
      // again from the first load.
      if (answer == 1) go_to_step(world, 5);
      if (answer == 2) go_to_step(world, 21);
      if (answer == 3) go_to_step(world, 0);
      break;
    }
    case 5:
      draw(world, io);
      // The screen has to be black before step 6 replaces the picture with the close-up.
      if (fade_once(world, true, 6144)) next_step(world);
      break;
    case 6: events::screen::picture(world, io, 3, CLOSE_UP, false); break;
    case 7:
      fade(world, 7, 6144);
      s.code_progress = 0;
      s.cursor = {0, 0};
      go_to_step(world, 8);
      [[fallthrough]];
    case 8: at_the_keys(world, io, s); break;
    case 9:
      draw(world, io);
      // Both ways out of the keys come here. Flag 75 tells them apart: set, the falling symbol is
      // shown; clear, the close-up just fades out.
      go_to_step(world, world.save.story_flag(75) ? 10 : 19);
      break;
    case 10:
      world.events.border_status = events::screen::BORDERS_IN;
      go_to_step(world, 11);
      [[fallthrough]];
    case 11:
      watch_the_symbol(world);
      wait(world, 6144);
      break;
    case 12:
      sway(world, s);
      wait(world, 2048);
      break;
    case 13: fall(world, s); break;
    case 14:
      wait(world, 4096);
      break;
    case 15:
      symbol_on_floor(s);
      fix_camera(world, {-415293, -10690, 90644}, {-403046, -573, 94617});
      wait(world, 8192);
      break;
    case 16:
      if (fade_once(world, true, 8192)) next_step(world);
      break;
    case 17:
      // Asks for the borders to leave once, then waits until they report 1. This runs behind the
      // black of step 16 or of a skip.
      if (world.steps[7] == 0) {
        world.events.border_status = events::screen::BORDERS_OUT;
        world.steps[7] = 1;
      } else if (world.events.border_status == 1) {
        go_to_step(world, 18);
      }
      break;
    case 18:
    case 20: go_to_step(world, -1); break;
    case 19:
    case 21:  // the close-up or, when the player said no, the keyboard's picture
      draw(world, io);
      if (fade_once(world, true, 8192)) next_step(world);
      break;
    default:
      // Each way out ends here, with play fading back in and the camera returned. Step 21 arrives
      // through step 22, which has no case of its own.
      fade(world, 7, 10240);
      end_event(world);
      camera_back(world);
      break;
  }
}

}  // namespace game::maps::places::map1_s01
