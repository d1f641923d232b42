// The hospital's picture panels with the rolling stone: the panel pictures
// shown and faded in, the squares chosen with the cursor, and the stone that
// rolls into its hollow once the three panels hold the solution.

#include "game/src/corve/scripts.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s01.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s01 {

using namespace hospital::steps;

namespace {

// The stone rolls with its sounds at its place; once out of the wall it is
// the rolling stone's model, and its rolling sound stops.
void stone_sound(world::World& world, std::uint32_t n, const hospital::Point& at) { last_area::sound_at(world, n, at); }
void stone_out(world::World& world) {
  State& s = st(world);
  s.objects[STONE_SLOT] = s.objects[STONE3];
  sound::notes::direct::key_off(world, 1647);
}
const hospital::Roll STONE{[](world::World& w) -> Placed& { return st(w).stone_place; },
                           [](world::World& w) -> std::uint16_t& { return st(w).stone_speed; },
                           stone_sound,
                           {1647, 1648, 1649},
                           stone_out,
                           false};

}  // namespace

bool begin_wait(world::World& world, StepIo& io) { return hospital::wait_for_loads(world, io, FLOOR, 8); }

void panel_picture_rest(world::World& world, StepIo& io, std::int32_t at) {
  if (at < 8) {
    State& s = st(world);
    s.chosen_square += puzzles::panel_square(world.save, s.panel);
    s.cursor = {0, 0};
    next_step(world);
  }
  draw(world, io);
  if (sub_step(world) == 0) {
    start_fade(world, 7);
  } else if (sub_step(world) == 1 && world.fade.status == fade::IDLE) {
    next_step(world);
  }
}

std::array<std::int32_t, 2>& square_door_of(world::World& world) { return st(world).door_cursor; }

void picture_panel(world::World& world, StepIo& io) {
  const std::int32_t at = step(world);
  if (at == 8 || at == 9 || at == 10 || at == 15) hospital::square_mark(world, io, FLOOR);
  switch (at) {
    case 0: {
      // Only the seven panels' flags are looked at: without one the panel
      // is unknown and the event ends.
      const auto m = hospital::panel_found(world);
      if (!m) {
        end_event(world);
        return;
      }
      corve::scripts::freeze(world);
      State& s = st(world);
      s.chosen_square = 0;
      s.panel = *m;
      picture_asked(world, io, hospital::panel_picture(*m), 1);
      break;
    }
    case 1:
    case 2:
    case 3: picture_comes_in(world, io, 1); break;
    case 4: {
      draw(world, io);
      const std::int32_t m = st(world).panel;
      const bool squares = (m == 1 || m == 5 || m == 6) && !world.save.story_flag(487);
      if (pressed(world, Action::Enter)) {
        go(world, squares ? 5 : 15);
      } else if (pressed(world, Action::Cancel)) {
        go(world, 15);
      }
      break;
    }
    case 5:
    case 10:
    case 15: picture_goes_out(world, io, at + 1); break;
    case 6:
      events::screen::read_picture(world, io);
      hospital::ask_cursor_picture(world, io.loads, FLOOR);
      if (!begin_wait(world, io)) return;
      go(world, 7);
      [[fallthrough]];
    case 7:
    case 8: panel_picture_rest(world, io, step(world)); break;
    case 9: hospital::squares_step(world, io, FLOOR, 1644, SOLUTION); break;
    case 11: {
      world.events.border_status = 20;
      State& s = st(world);
      s.stone_speed = 0;
      world.corve.shown = 0;
      fix_camera(world, {-565862, -7004, -568401}, {-575733, -4218, -581140});
      s.objects[STONE_SLOT] = s.objects[STONE2];
      go(world, 12);
      start_fade(world, 7);
      break;
    }
    case 12:
      if (world.fade.status == fade::IDLE) go(world, 13);
      break;
    case 13: hospital::roll(world, STONE); break;
    case 14: hospital::rolled_in(world, FLOOR); break;
    default: hospital::panel_left(world, FLOOR); break;
  }
}

}  // namespace game::maps::places::map7_s01
