/*
 * Plays the elevator ride as a state machine on steps[5], one step a call, with the cursor, floor
 * and door positions kept in the place's script part. Steps 0 to 4 fade to the panel and move the
 * cursor; an accepted press leaves the choice in story flags and jumps to step 5, while a cancel
 * goes through 6 and 7. Steps 8 to 16 are the ride, and 17 and 18 end it. After a press cursor_x
 * is no longer a position: it tells the ride whether the car moves (1) or only its doors open (0).
 * The shared functions at the end draw the cursor and register the door panels.
 */
#include "game/src/maps/elevator.hpp"

#include <algorithm>
#include <cstdlib>
#include <source_location>

#include "engine/core/src/draw2d.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/src/events/screen.hpp"
#include "game/src/fade.hpp"
#include "game/src/map/objects.hpp"
#include "game/src/maps/flashlight.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/shared.hpp"
#include "game/src/screens/skip_counter.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::maps::elevator {
namespace {

constexpr Button LAST_AREA_BUTTONS[] = {{122, 60}, {150, 170}, {150, 143}, {150, 115}, {178, 60}};
constexpr Button HOSPITAL_FRONT_BUTTONS[] = {{122, 60}, {150, 198}, {150, 170}, {150, 143},
                                             {150, 115}, {150, 88}, {170, 60}};
constexpr Button HOSPITAL_BUTTONS[] = {{122, 60}, {150, 198}, {150, 170}, {150, 143}, {150, 115}, {178, 60}};

constexpr std::uint32_t HUM = 1499, CLICK = 1500, DOOR = 1501, CHIME = 1498, ARRIVED = 1502;
constexpr std::int32_t DOORS_CLOSED = 0x3B199;

using Position = std::array<std::int32_t, 3>;

std::int32_t& step(world::World& w) { return w.steps[5]; }
std::int32_t& mark(world::World& w) { return w.steps[7]; }
std::int32_t& counter(world::World& w) { return w.steps[8]; }
std::int32_t& timer(world::World& w) { return w.steps[9]; }
void go_to(world::World& w, std::int32_t s) { go_to_step(w, s); }
void next(world::World& w) { next_step(w); }

void fade_out(world::World& w, std::int32_t speed) {
  w.fade.speed = speed;
  w.fade.status = fade::GOING_OUT;
}
void fade_in(world::World& w, std::int32_t speed) {
  w.fade.speed = speed;
  w.fade.status = 7;
}
// The white bit is masked off first, so a fade held in either colour counts.
bool black(const world::World& w) { return (w.fade.status & ~fade::WHITE) == fade::HELD; }

bool flag(const world::World& w, std::uint32_t f) { return w.save.story_flag(static_cast<std::int32_t>(f)); }
bool special_flags(const world::World& w) { return flag(w, 1552) && flag(w, 1558); }

bool pad_connected(const world::World& w) { return !w.pads.empty(); }
// The pad test must come first: with no pad there is no pads[0] to read.
bool pressed(const world::World& w, Action a) {
  return pad_connected(w) && (w.pads[0].pressed & w.options.control(a)) != 0;
}

void hum_at(world::World& w, const Position& at, std::int32_t level) {
  sound::requests::update_with_falloff(w, HUM, at, level, 0x10000, 0);
}
void play(world::World& w, std::uint32_t n, const Position& at) {
  sound::requests::sfx::play_at_with_pitch(w, n, at, 128, 0);
}

places::ScriptPart* part(world::World& w) { return shared::script(w); }

// The inner (and outer) door panels slide open.
void move_doors(world::World& w, places::ScriptPart& p, bool outer) {
  const std::int32_t delta = w.clock.delta_time;
  const auto speed_up = [&](std::int16_t& v) {
    // Speed grows by about 0.8 of the frame's time up to 1433, and the way moved is speed times
    // time in Q12. From rest a delta of 136 gives speed 108 and a move of 3.
    v = static_cast<std::int16_t>(std::min<std::int32_t>(v + ((delta * 0xCCC) >> 12), 0x599));
    return (v * delta) >> 12;
  };
  const std::int32_t s = speed_up(p.door_speed_inner);
  p.doors[0] -= s, p.doors[1] += s, p.doors[2] -= s, p.doors[3] += s;
  if (!outer) return;
  const std::int32_t o = speed_up(p.door_speed_outer);
  p.doors[4] -= o, p.doors[5] += o;
}

}  // namespace

// In each record floor_base + 1 is the flag of button 1's floor, and it must agree with the base
// step 0 picks by option_b: 213 here, 212 in the other two. chosen_base is floor_base + 4 in all
// three.
const ElevatorPanel LAST_AREA{0,     0,          LAST_AREA_BUTTONS, 1842, 4,
                              212,   216,        -417382,           -1024, -246988,
                              {-412057, -8192, -249446}, {-413286, -8192, -249446}, {-413286, -8192, -249446},
                              -249446, 0,        1};
const ElevatorPanel HOSPITAL_FRONT{1,   1841,    HOSPITAL_FRONT_BUTTONS, 1840, 5,
                                   211, 215,     240025,                 -1280, 79462,
                                   {242073, -8192, 78233}, {234291, -4096, 78233}, {234291, -8192, 78233},
                                   0,   1,       0};
const ElevatorPanel HOSPITAL{0,   0,     HOSPITAL_BUTTONS, 1843, 5,
                             211, 215,   74547,            -1536, 244531,
                             {78233, -8192, 242073}, {70451, -4096, 242073}, {70451, -4096, 242073},
                             0,   0,     0};

void press_buttons(world::World& world, StepIo&, const ElevatorPanel& r) {
  places::ScriptPart* p = part(world);
  if (!p) return;
  const std::int32_t cx = p->cursor_x >> 12, cy = p->cursor_y >> 12;
  const bool option_a = (r.option_a & 1) != 0;
  for (std::uint32_t i = 0; i < r.buttons.size(); ++i) {
    const std::int32_t bx = r.buttons[i].x, by = r.buttons[i].y;
    const std::int32_t right = i == 0 ? bx - 140 : bx - 141;
    // Button corners count from the picture's top left, the cursor from its centre, hence the 160
    // and 120. A button at (150, 170) is hit with x from -10 to 9 and y from 50 to 70.
    if (cx < bx - 160 || cx > right || cy < by - 120 || cy > by - 100) continue;
    const auto ride = [&] {
      if (i >= 1) {
        if (flag(world, r.floor_base + i)) return;  // the car is there
        world.save.set_story_flag(static_cast<std::int32_t>(r.chosen_base + i));
        p->cursor_x = 1;
        // Until here floor is the floor the car stands at; from here on it is the number of floors
        // to ride. From floor 2, button 4 (floor 3) gives |2 + 1 - 4| = 1.
        p->floor = static_cast<std::int8_t>(std::abs(p->floor + 1 - static_cast<std::int32_t>(i)));
      } else {
        // The door button chooses the floor the car is at: the first floor flag found set is
        // carried over to the chosen flags, 213 to 217 for example.
        for (std::int32_t f = 212; f <= 215; ++f) {
          if (!world.save.story_flag(f)) continue;
          world.save.set_story_flag(f + 4);
          break;
        }
        p->cursor_x = 0;
      }
      go_to(world, 5);
    };
    if (option_a) {
      if (i == r.special) {
        // Without both flags the button stays silent, as the click is requested further down. In
        // the other branch the special button clicks but never rides.
        if (!special_flags(world)) continue;
        world.save.set_story_flag(224);
        go_to(world, 5);
        sound::requests::tasks::request(world, CLICK);
        p->cursor_x = 1;
      } else if (i == 6) {
        sound::requests::tasks::request(world, CLICK);
      } else {
        ride();
        sound::requests::tasks::request(world, CLICK);
      }
    } else {
      sound::requests::tasks::request(world, CLICK);
      if (i != r.special) ride();
    }
  }
}

void run(world::World& world, StepIo& io, const ElevatorPanel& r) {
  places::ScriptPart* p = part(world);
  if (!p) return;
  const std::int32_t delta = world.clock.delta_time;
  // Worked out in every step but read only from step 8 on, when cursor_x holds the marker left by
  // the press.
  const bool moving = p->cursor_x == 1;
  const auto draw = [&] { events::screen::draw_picture(world, io); };
  // A skip joins the ordinary ending at step 17, so the cleanup in the last step still runs. The
  // return keeps the abandoned step from running once more in this call.
  if (step(world) >= 9 && step(world) <= 16) {
    screens::skip_counter::raise();
    if (pressed(world, Action::Skip)) {
      go_to(world, 17);
      fade_out(world, 0);
      mark(world) = 1;
      return;
    }
  }
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      fade_out(world, 0);
      p->cursor_x = p->cursor_y = 0;
      // Choices of an earlier ride go first, so that after a cancel none of these flags is set.
      for (std::int32_t f = 216; f <= 223; ++f) world.save.clear_story_flag(f);
      const std::int32_t base = (r.option_b & 1) ? 213 : 212;
      for (std::uint32_t k = 0; k < 4; ++k) {
        if (!world.save.story_flag(base + static_cast<std::int32_t>(k))) continue;
        p->floor = static_cast<std::int8_t>(k);
        // The cursor starts in the middle of the current floor's button: one with y 170 gives 60
        // pixels below the centre, inside its range of 50 to 70. With no floor flag set it stays
        // at the centre.
        p->cursor_y = r.buttons.size() >= k + 2 ? (r.buttons[k + 1].y - 110) * 4096 : -110 * 4096;
      }
      next(world);
      break;
    }
    case 1: {
      const bool alternative = (r.alternative_enabled & 1) && special_flags(world);
      // Nothing here moves the step on; that is left to the picture call.
      events::screen::picture(world, io, 3, alternative ? r.alternative_picture : r.picture, false);
      break;
    }
    case 2:
      if (black(world)) go_to(world, 3);
      break;
    case 3:
      draw();
      if (fade_once(world, false)) next(world);
      break;
    case 4: {
      draw();
      std::array<std::int32_t, 2> cursor{p->cursor_x, p->cursor_y};
      shared::move_panel_cursor(world, io, cursor, -286720, 278528, -450560, 450560);
      // The moved cursor is written back before Enter is looked at. Done afterwards, it would
      // overwrite the 0 or 1 that press_buttons leaves in cursor_x.
      p->cursor_x = cursor[0];
      p->cursor_y = cursor[1];
      if (pressed(world, Action::Cancel)) {
        go_to(world, 6);
      } else if (pressed(world, Action::Enter)) {
        press_buttons(world, io, r);
      }
      break;
    }
    case 5:
      draw();
      // The floor flags can go only now, since press_buttons compares with them and derives the
      // door button's choice from them. The door speeds restart from rest, and the player is moved
      // while the panel still covers the view.
      for (std::int32_t f = 212; f <= 215; ++f) world.save.clear_story_flag(f);
      p->door_speed_inner = p->door_speed_outer = 0;
      world.corve.x = r.arrival_x;
      world.corve.z = r.arrival_z;
      world.corve.angles[1] = r.arrival_heading;
      go_to(world, 8);
      break;
    case 6:
      draw();
      if (fade_once(world, true)) next(world);
      break;
    case 7:
      end_event(world);
      fade_in(world, 0);
      break;
    case 8:
      if (moving) sound::requests::tasks::request(world, HUM);
      go_to(world, 9);
      break;
    case 9:
      draw();
      if (moving) {
        // The cap of 0x1000 makes the hum end its rise at 128, the level step 10 holds; halfway,
        // 2048 gives 64.
        counter(world) = std::min(counter(world) + delta, 0x1000);
        hum_at(world, r.hum, counter(world) >> 5);
      }
      if (fade_once(world, true, moving ? 0x1000 : 0x2000)) next(world);
      break;
    case 10:
      if (fade_once(world, false, moving ? 0x1000 : 0x2000)) {
        if (moving) {
          go_to(world, 11);
        } else {
          // With the car standing still the doors open at once, and steps 11 to 13 with their
          // travel, chime and arrival are passed over.
          play(world, DOOR, r.chime);
          go_to(world, 14);
        }
      }
      if (moving) hum_at(world, r.hum, 128);
      break;
    case 11:
      // Each floor beyond the first adds 0xC00 of travel time: a ride of one floor has the limit
      // 0, a ride of three 6144.
      if (counter(world) <= (p->floor - 1) * 0xC00) {
        counter(world) += delta;
      } else {
        go_to(world, 12);
      }
      break;
    case 12:
      // For a counter running from 0 to 0x800 the hum falls from 128 to 64 here and from 64 to 0
      // in step 13, so the two halves join without a jump.
      hum_at(world, r.hum, 128 - (counter(world) >> 5));
      counter(world) += delta;
      if (counter(world) > 0x800) {
        play(world, CHIME, (r.option_b & 1) ? r.chime : r.hum);
        next(world);
      }
      break;
    case 13:
      hum_at(world, r.hum, 64 - (counter(world) >> 5));
      counter(world) += delta;
      if (counter(world) > 0x800) {
        sound::requests::tasks::request(world, ARRIVED);
        play(world, DOOR, r.door);
        sound::requests::stop(world, HUM);
        next(world);
      }
      break;
    case 14:
      // The inner panels start alone and the outer ones join in step 15. The timer runs on
      // uncapped time while the panels move by delta_time, so the step's length does not depend on
      // how far they got.
      move_doors(world, *p, false);
      timer(world) += world.clock.delta_time_uncapped;
      if (timer(world) >= 0x4CD) next(world);
      break;
    case 15:
      move_doors(world, *p, true);
      timer(world) += world.clock.delta_time_uncapped;
      if (timer(world) >= 0x4CD) go_to(world, 16);
      break;
    case 16:
      move_doors(world, *p, true);
      if (fade_once(world, true, 0x1800)) next(world);
      break;
    case 17:
      if (black(world)) go_to(world, 18);
      break;
    default:
      // Reached after a full ride and after a skip alike. A skip can come while the hum or the
      // doors are still sounding, so the sounds are stopped here in either case.
      end_event(world);
      if (r.option_a & 1) flashlight::on_player(world);
      for (const std::uint32_t n : {HUM, DOOR, CHIME}) sound::requests::stop(world, n);
      if (r.option_b & 1) p->doors.fill(r.closed_door);
      break;
  }
}

}  // namespace game::maps::elevator

namespace game::maps::shared {

void move_panel_cursor(world::World& world, StepIo& io, std::array<std::int32_t, 2>& cursor, std::int32_t left,
                       std::int32_t right, std::int32_t top, std::int32_t bottom) {
  places::puzzles::move_cursor(world, cursor, 16384, {left, right, top, bottom});
  // The panel keeps the play clock running as play does.
  world.save.add_play_time(static_cast<std::uint32_t>(std::max(world.clock.delta_time_uncapped, 0)));
  // The added 8 cancels the 8 the drawing takes off to centre the picture, so the cursor's
  // position is the top left corner of its 16 pixel picture.
  draw_panel_cursor(world, io.loads, io.canvas, (cursor[0] >> 12) + 8, (cursor[1] >> 12) + 8);
}

void draw_panel_cursor(world::World& world, engine::loads::Loads& loads, engine::draw2d::Canvas& canvas,
                       std::int32_t x, std::int32_t y) {
  places::ScriptPart* p = script(world);
  if (!p) return;
  // The ticket is kept in the script part, so the picture is requested once, and frames before its
  // texture is ready draw no cursor.
  if (!p->cursor_picture) p->cursor_picture = world.files.request_picture(loads, world.data->record_name(1799));
  const auto texture = world.files.picture(*p->cursor_picture);
  if (!texture) return;
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Picture;
  d.texture = *texture;
  const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
  d.rect = {cx + x - 8, cy + y - 8, 16, 16};
  d.source = {0, 64, 32, 32};
  d.blend = engine::draw2d::blend_of_word(0x000F).value_or(engine::draw2d::Blend::Opaque);
  d.order = 0x48;
  canvas.draws.push_back(d);
}

void draw_elevator_doors(world::World& world, std::span<const std::uint64_t, 6> objects) {
  places::ScriptPart* p = script(world);
  if (!p) return;
  // One panel stands for all six in the test. 0x3B199 is 242073, the z at which HOSPITAL's chime
  // plays; the door values are z coordinates, as the position below shows.
  if (world.play_state == PlayState::Gameplay && p->doors[0] != 0x3B199) p->doors.fill(0x3B199);
  for (std::size_t k = 0; k < 6; ++k) {
    map::objects::add(world, objects[k], static_cast<std::uint16_t>(k), std::source_location::current(),
                      {78233, 0, p->doors[k]}, 0);
  }
}

}  // namespace game::maps::shared
