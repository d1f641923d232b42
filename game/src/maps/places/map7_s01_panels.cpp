// The hospital's panels and pictures: the picture squares' cursor and choice,
// the keypad, the pictures with their runs of messages, the picture panels
// with the rolling stone, and the door panel of 27 marks.

#include <algorithm>

#include "game/src/corve/scripts.hpp"
#include "game/src/data.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/map7_s01.hpp"
#include "game/src/maps/places/map7_s01_steps.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s01 {

using namespace steps;

namespace {

using last_area::timer_passes;
using puzzles::Point;

constexpr std::uint32_t CURSOR_PICTURE = 1799;
constexpr std::uint32_t CURSOR_WORD = 0x0048000E, MARK_WORD = 0x0048000F;
constexpr engine::draw2d::Rect MARK_TEXELS_AT{320, 0, 0, 0};

void request(world::World& world, std::uint16_t n) { sound::requests::tasks::request(world, n); }

// A piece of the event picture's texels at (320, 0) laid at `rect` (from the
// canvas centre), while the picture is held.
void event_picture_piece(world::World& world, StepIo& io, std::int32_t x, std::int32_t y, std::int32_t w,
                         std::int32_t h, std::int32_t texels) {
  const auto& p = world.events.picture;
  if (p.requested != 1) return;
  const auto texture = world.files.picture(p.ticket);
  if (!texture) return;
  const auto cx = static_cast<std::int32_t>(io.canvas.width / 2), cy = static_cast<std::int32_t>(io.canvas.height / 2);
  puzzles::draw_piece(io.canvas, *texture, {cx + x, cy + y, w, h}, {MARK_TEXELS_AT.x, MARK_TEXELS_AT.y, texels, texels},
                      MARK_WORD);
}

// ---- script 25: the keypad ----

constexpr Point KEYS[] = {
    {66, 49},   {91, 36},   {118, 31},  {145, 27},  {173, 27},  {200, 31},  {227, 35},  {254, 49},  {105, 93},
    {133, 102}, {159, 106}, {186, 102}, {214, 93},  {105, 146}, {131, 139}, {159, 134}, {186, 138}, {214, 147},
    {64, 191},  {91, 204},  {118, 209}, {146, 214}, {172, 214}, {200, 209}, {226, 205}, {254, 191}};
constexpr std::uint8_t CODE[] = {7, 22, 2, 14, 9};

void press_keys(world::World& world) {
  State& s = st(world);
  const Point at = puzzles::on_picture(s.cursor);
  puzzles::points_within(KEYS, at, 14, [&](std::size_t key) {
    request(world, 1650);
    State& now = st(world);
    puzzles::remember_key(now.keypad_keys, static_cast<std::uint8_t>(key));
    if (puzzles::holds_code(now.keypad_keys, CODE)) {
      world.save.set_story_flag(488);
      go(world, 5);
    }
  });
}

// ---- script 29: a picture and a run of messages ----

constexpr std::int32_t RUN[] = {40, 42, 46, 41, 44, 43, 45, 47};

// ---- script 30: the picture panels and the stone ----

constexpr std::uint32_t PANEL_PICTURES[] = {1861, 1862, 1863, 1859, 1857, 1858, 1860};
constexpr std::int32_t FIRST_PANEL_FLAG = 500;

// The panel whose trigger set its flag: the first set of 500 to 506.
std::optional<std::int32_t> panel_found(const world::World& world) {
  for (std::int32_t m = 0; m < static_cast<std::int32_t>(std::size(PANEL_PICTURES)); ++m) {
    if (world.save.story_flag(FIRST_PANEL_FLAG + m)) return m;
  }
  return std::nullopt;
}

void square_mark(world::World& world, StepIo& io) {
  const std::int32_t n = st(world).chosen_square;
  if (n == 0) return;
  const std::int32_t c = (n - 1) % 3, r = (n - 1) / 3;
  event_picture_piece(world, io, 35 * c - 42, 35 * r - 32, 14, 14, 14);
}

std::int32_t sine(const world::World& world, std::int32_t a) {
  const auto& t = world.data->tables.sine;
  const auto i = static_cast<std::size_t>(a & 0xFFF);
  return i < t.size() ? t[i] : 0;
}

// The stone's turn a little backward: (dt x (2^28 - back)) >> 12, in 32 bits.
std::uint16_t turned_back(std::uint16_t a, std::int32_t dt, std::uint32_t back) {
  return static_cast<std::uint16_t>(a + ((static_cast<std::uint32_t>(dt) * ((1u << 28) - back)) >> 12));
}

// Step 13: the stone rolls out, drops, rocks back and falls into its hollow.
void stone_rolls(world::World& world) {
  State& s = st(world);
  auto& at = s.stone_place.at;
  auto& turn = s.stone_place.angles[2];
  const auto a = static_cast<std::uint16_t>(turn);
  std::int32_t& counter = world.steps[8];
  const std::int32_t dt = world.clock.delta_time, g = world.clock.gravity;
  switch (service(world)) {
    case 0:
      last_area::sound_at(world, 1647, at);
      world.steps[9] = sub_step(world) = 0;
      service(world) = 1;
      [[fallthrough]];
    case 1:
      counter += dt;
      if (counter > 8192) {
        counter = 8192;
        s.objects[STONE_SLOT] = s.objects[STONE3];
        world.steps[9] = sub_step(world) = 0;
        service(world) = 2;
        sound::notes::direct::key_off(world, 1647);
      }
      at[2] = -575897 + counter * 409 / 8192;
      break;
    case 2:
      s.stone_speed = static_cast<std::uint16_t>(s.stone_speed + g / 2);
      if (at[1] < -4300) at[1] += (dt * s.stone_speed) >> 12;
      // Settled from -4300 on: a fall that ends exactly there would wait for ever.
      if (at[1] >= -4300) {
        at[1] = -4300;
        s.stone_speed = 0;
        world.steps[9] = 0;
        service(world) = 3;
        last_area::sound_at(world, 1648, at);
      }
      break;
    case 3: {
      const std::uint16_t b = turned_back(a, dt, 284);
      turn = static_cast<std::int16_t>(b);
      at[1] = ((sine(world, b + 1024) * 614) >> 12) - 4914;
      at[2] = ((-sine(world, b) * 614) >> 12) - 575488;
      counter += dt;
      if (counter > 2048) {
        world.steps[9] = sub_step(world) = 0;
        service(world) = 4;
      }
      break;
    }
    case 4:
      s.stone_speed = static_cast<std::uint16_t>(s.stone_speed + g);
      turn = static_cast<std::int16_t>(turned_back(a, dt, 1365));
      at[1] += (dt * s.stone_speed) >> 12;
      at[2] += (dt * 1228) >> 12;
      if (at[1] > 0) {
        world.steps[9] = sub_step(world) = 0;
        service(world) = 5;
      }
      break;
    default:
      s.stone_place = {{-571392, -204, -573440}, {s.stone_place.angles[0], s.stone_place.angles[1], -1024}};
      last_area::sound_at(world, 1649, s.stone_place.at);
      go(world, 14);
      break;
  }
}

void panel_end(world::World& world) {
  world.save.clear_story_flag(FIRST_PANEL_FLAG + st(world).panel);
}

// ---- script 40: the door panel ----

constexpr Point MARKS[] = {
    {133, 34},  {159, 34},  {185, 34},  {133, 60},  {159, 60},  {185, 60},  {133, 86},  {159, 86},  {185, 86},
    {67, 152},  {93, 152},  {120, 152}, {67, 178},  {93, 178},  {120, 178}, {67, 204},  {93, 204},  {119, 204},
    {198, 152}, {224, 152}, {251, 152}, {198, 178}, {224, 178}, {251, 178}, {198, 204}, {224, 204}, {251, 204}};
// The pattern of each door with the story flag its trigger sets.
struct DoorPattern {
  std::uint32_t marks;
  std::int32_t flag;
};
constexpr DoorPattern DOORS[] = {{0x3A1E6B2, 495}, {0x62B93E4, 493}};

void draw_marks(world::World& world, StepIo& io) {
  const std::uint32_t marks = st(world).door_marks;
  for (std::size_t e = 0; e < std::size(MARKS); ++e) {
    if ((marks >> puzzles::mark_bit(e) & 1) == 0) continue;
    event_picture_piece(world, io, MARKS[e].x - 164, MARKS[e].y - 123, 9, 8, 9);
  }
}

void toggle_marks(world::World& world) {
  const Point at = puzzles::on_picture(square_door_of(world));
  puzzles::points_within(MARKS, at, 9, [&](std::size_t e) {
    State& s = st(world);
    puzzles::toggle_mark(s.door_marks, e);
    request(world, 1652);
    for (const DoorPattern& d : DOORS) {
      if (st(world).door_marks == d.marks && world.save.story_flag(d.flag)) go(world, 5);
    }
  });
}

}  // namespace

// ---- the panel pieces ----

void ask_cursor_picture(world::World& world, engine::loads::Loads& loads) {
  State& s = st(world);
  if (s.cursor_picture) return;
  s.cursor_picture = world.files.request_picture(loads, world.data->record_name(CURSOR_PICTURE));
}

bool begin_wait(world::World& world, StepIo& io) { return wait_for_loads(world, io, 8); }

void move_and_draw_cursor(world::World& world, StepIo& io, std::int32_t range) {
  State& s = st(world);
  puzzles::move_cursor(world, s.cursor, 16384, puzzles::square_box(range));
  world.save.add_play_time(static_cast<std::uint32_t>(world.clock.delta_time_uncapped));
  puzzles::draw_cursor(world, io.canvas, st(world).cursor_picture, st(world).cursor, CURSOR_WORD);
}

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

void choose_square(world::World& world, StepIo&) {
  State& s = st(world);
  const std::int32_t n = puzzles::square_at(s.cursor[0] >> 12, s.cursor[1] >> 12);
  if (n == 0) return;
  s.chosen_square = n;
  request(world, 1644);
  puzzles::set_panel_square(world.save, st(world).panel, n);
  if (puzzles::squares_solved(world.save, SOLUTION)) go(world, 10);
}

std::array<std::int32_t, 2>& square_door_of(world::World& world) { return st(world).door_cursor; }

void put_corve_at_door(world::World& world, engine::loads::Loads& loads) {
  world.corve.x = 737280;
  world.corve.z = -409600;
  map::chunks::choose_chunks(world, loads);
}

// ---- the scenes ----

void keypad(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      world.fade.speed = 0;
      world.fade.status = 3;
      State& s = st(world);
      s.cursor = {0, 0};
      puzzles::clear_keys(s.keypad_keys);
      ask_cursor_picture(world, io.loads);
      go(world, 1);
      break;
    }
    case 1: events::screen::picture(world, io, 3, 1794, false); break;
    case 2:
      if (fade::held(world.fade)) go(world, 3);
      break;
    case 3:
      if (faded_in(world)) go(world, 4);
      break;
    case 4:
      draw(world, io);
      move_and_draw_cursor(world, io, 120);
      if (pressed(world, Action::Cancel)) {
        go(world, 8);
      } else if (pressed(world, Action::Enter)) {
        press_keys(world);
      }
      break;
    case 5:
      draw(world, io);
      if (timer_passes(world, 2457)) go(world, 6);
      break;
    case 6:
      request(world, 1343);
      world.steps[9] = 0;
      go(world, 7);
      [[fallthrough]];
    case 7:
      if (timer_passes(world, 2457)) go(world, 8);
      break;
    case 8:
      draw(world, io);
      if (faded_out(world)) go(world, 9);
      break;
    default:
      end_fading_in(world);
      break;
  }
}

void message_run(world::World& world, StepIo& io) {
  dim(world, 72);
  State& s = st(world);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      ask_picture(world, io, 1884);
      st(world).message_index = 0;
      go(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go(world, 2);
      break;
    case 2:
      if (corve_moved(world, 59)) go(world, 3);
      break;
    case 3:
      if (answered(world, io, 92)) go(world, 4);
      break;
    case 4:
      if (files_in(world, io)) go(world, 5);
      break;
    case 5:
      if (faded_out(world)) go(world, 6);
      break;
    case 6:
      draw(world, io);
      if (faded_in(world)) go(world, 7);
      break;
    case 7:
      request(world, 1308);
      go(world, 8);
      [[fallthrough]];
    case 8:
      draw(world, io);
      if (timer_passes(world, 1228)) go(world, 9);
      break;
    case 9:
      draw(world, io);
      if (answered(world, io, RUN[std::min<std::uint64_t>(s.message_index, std::size(RUN) - 1)])) go(world, 10);
      break;
    case 10:
      draw(world, io);
      ++st(world).message_index;
      go(world, st(world).message_index < std::size(RUN) ? 7 : 11);
      break;
    case 11:
      draw(world, io);
      if (faded_out(world)) go(world, 12);
      break;
    case 12:
      if (faded_in(world)) go(world, 13);
      break;
    case 13:
      if (corve_moved(world, 60)) go(world, 14);
      break;
    default: end_event(world); break;
  }
}

void picture_and_item(world::World& world, StepIo& io) {
  const bool second = world.save.story_flag(496);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      ask_picture(world, io, second ? 1790 : 1789);
      world.save.set_story_flag(second ? 498 : 499);
      world.fade.status = 0;
      request(world, 1657);
      go(world, 1);
      break;
    case 1:
      if (fade_wait(world, 11, 10240)) go(world, 2);
      break;
    case 2:
      if (files_in(world, io)) go(world, 3);
      break;
    case 3:
      draw(world, io);
      if (fade_wait(world, 15, 1638)) go(world, 4);
      break;
    case 4:
      draw(world, io);
      if (answered(world, io, second ? 77 : 76)) go(world, 5);
      break;
    case 5:
      draw(world, io);
      if (faded_out(world)) go(world, 6);
      break;
    default:
      end_event(world);
      world.save.clear_story_flag(496);
      world.save.clear_story_flag(497);
      world.fade.speed = 0;
      world.fade.status = 7;
      sub_step(world) = 0;
      items::inventory::add_to(world, 120, 1);
      break;
  }
}

void four_messages(world::World& world, StepIo& io) {
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      st(world).voice_count = 0;
      ask_picture(world, io, 1918);
      last_area::sound_at(world, 1654, {412876, -4096, -81920});
      go(world, 1);
      start_fade(world, 3);
      break;
    case 1:
      if (fade::held(world.fade)) go(world, 2);
      break;
    case 2:
      if (files_in(world, io)) go(world, 3);
      break;
    case 3:
      draw(world, io);
      if (faded_in(world)) go(world, 4);
      break;
    case 4:
      draw(world, io);
      if (answered(world, io, 30)) go(world, 5);
      break;
    case 5:
      dim(world, 48);
      draw(world, io);
      if (answered(world, io, 31)) go(world, 6);
      break;
    case 6:
      request(world, 1654);
      go(world, 7);
      [[fallthrough]];
    case 7:
      dim(world, 48);
      draw(world, io);
      if (answered(world, io, 32)) go(world, 8);
      break;
    case 8:
      dim(world, 48);
      draw(world, io);
      if (answered(world, io, 35)) go(world, 9);
      break;
    case 9:
      dim(world, 48);
      draw(world, io);
      if (faded_out(world)) go(world, 10);
      break;
    default:
      end_fading_in(world);
      break;
  }
}

void picture_panel(world::World& world, StepIo& io) {
  const std::int32_t at = step(world);
  if (at == 8 || at == 9 || at == 10 || at == 15) square_mark(world, io);
  switch (at) {
    case 0: {
      // Only the seven panels' flags are looked at: without one the panel
      // is unknown and the event ends.
      const auto m = panel_found(world);
      if (!m) {
        end_event(world);
        return;
      }
      corve::scripts::freeze(world);
      State& s = st(world);
      s.chosen_square = 0;
      s.panel = *m;
      ask_picture(world, io, PANEL_PICTURES[static_cast<std::size_t>(*m)]);
      go(world, 1);
      start_fade(world, 3);
      break;
    }
    case 1:
      if (faded_out(world)) go(world, 2);
      break;
    case 2:
      if (files_in(world, io)) go(world, 3);
      break;
    case 3:
      draw(world, io);
      if (faded_in(world)) go(world, 4);
      break;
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
    case 15:
      draw(world, io);
      if (faded_out(world)) go(world, at + 1);
      break;
    case 6:
      events::screen::read_picture(world, io);
      ask_cursor_picture(world, io.loads);
      if (!begin_wait(world, io)) return;
      go(world, 7);
      [[fallthrough]];
    case 7:
    case 8: panel_picture_rest(world, io, step(world)); break;
    case 9:
      draw(world, io);
      move_and_draw_cursor(world, io, 80);
      if (pressed(world, Action::Cancel)) {
        go(world, 15);
      } else if (pressed(world, Action::Enter)) {
        choose_square(world, io);
      }
      break;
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
    case 13: stone_rolls(world); break;
    case 14:
      end_event(world);
      last_area::camera_follows(world);
      world.corve.shown = 1;
      panel_end(world);
      world.save.set_story_flag(487);
      world.events.border_status = 22;
      break;
    default:
      end_fading_in(world);
      panel_end(world);
      break;
  }
}

void door_panel(world::World& world, StepIo& io) {
  const std::int32_t at = step(world);
  if (at >= 4 && at <= 8) draw_marks(world, io);
  switch (at) {
    case 0:
      corve::scripts::freeze(world);
      go(world, 1);
      start_fade(world, 3);
      break;
    case 1:
      if (faded_out(world)) go(world, 2);
      break;
    case 2: {
      ask_picture(world, io, 1788);
      ask_cursor_picture(world, io.loads);
      if (!wait_for_loads(world, io, 9)) return;
      State& s = st(world);
      s.door_cursor = {0, 0};
      s.door_marks = 0;
      go(world, 3);
      start_fade(world, 7);
      draw(world, io);
      break;
    }
    case 3:
      draw(world, io);
      if (faded_in(world)) go(world, 4);
      break;
    case 4: {
      draw(world, io);
      State& s = st(world);
      puzzles::move_cursor(world, s.door_cursor, 8192, {-471040, 471040, -430080, 430080});
      world.save.add_play_time(static_cast<std::uint32_t>(world.clock.delta_time_uncapped));
      puzzles::draw_cursor(world, io.canvas, s.cursor_picture, s.door_cursor, CURSOR_WORD);
      if (pressed(world, Action::Cancel)) {
        request(world, 1652);
        if (st(world).door_marks != 0) {
          st(world).door_marks = 0;
        } else {
          go(world, 8);
        }
      } else if (pressed(world, Action::Enter)) {
        toggle_marks(world);
      }
      break;
    }
    case 5:
      draw(world, io);
      if (timer_passes(world, 2457)) go(world, 6);
      break;
    case 6:
      request(world, 1343);
      world.save.set_story_flag(world.save.story_flag(493) ? 492 : 494);
      go(world, 7);
      [[fallthrough]];
    case 7:
      draw(world, io);
      if (timer_passes(world, 2048)) go(world, 8);
      break;
    case 8:
      draw(world, io);
      if (faded_out(world)) go(world, 9);
      break;
    default:
      end_fading_in(world);
      world.save.clear_story_flag(493);
      world.save.clear_story_flag(495);
      break;
  }
}

}  // namespace game::maps::places::map7_s01
