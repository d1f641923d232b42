// The hospital floors' panels and pictures: the picture cursor and the
// squares it chooses, the roll of what falls into the hollow once they are
// solved, the keypad, the switch panel of 27 lamps, and the pictures with
// their runs of messages and items.

#include <algorithm>

#include "game/src/corve/scripts.hpp"
#include "game/src/data.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/maps/places/hospital.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/maps/places/hospital_steps.hpp"
#include "game/src/maps/places/last_area.hpp"
#include "game/src/maps/places/puzzles.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::hospital {

using namespace steps;

namespace {

using last_area::timer_passes;
using puzzles::Point;

// A record number, not a ticket: ask_cursor_picture looks up the record's name with it and keeps
// the ticket that the load request returns.
constexpr std::uint32_t CURSOR_PICTURE = 1799;

void request(world::World& world, std::uint16_t n) { sound::requests::tasks::request(world, n); }

// The screen is given to a picture already while it is asked for and faded
// to: the world and the borders stay hidden.
void covered(world::World& world) { world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D); }

}  // namespace

// ---- the picture cursor and squares ----

void ask_cursor_picture(world::World& world, engine::loads::Loads& loads, const Floor& floor) {
  Scenes& s = of(world, floor);
  // The ticket doubles as the "already asked" mark, so every panel may call this on entry, or on
  // each frame of a load wait, and the picture is requested once for as long as the State keeps
  // the ticket.
  if (s.cursor_picture) return;
  s.cursor_picture = world.files.request_picture(loads, world.data->record_name(CURSOR_PICTURE));
}

void move_and_draw_cursor(world::World& world, StepIo& io, const Floor& floor, std::int32_t range) {
  Scenes& s = of(world, floor);
  // The cursor is kept in Q12 pixels. The 16384 passed here is twice the 8192 that the switch
  // panel passes for its own cursor.
  puzzles::move_cursor(world, s.cursor, 16384, puzzles::square_box(range));
  world.save.add_play_time(static_cast<std::uint32_t>(world.clock.delta_time_uncapped));
  puzzles::draw_cursor(world, io.canvas, of(world, floor).cursor_picture, of(world, floor).cursor, floor.cursor_word);
}

void event_picture_piece(world::World& world, StepIo& io, const Floor& floor, std::int32_t x, std::int32_t y,
                         std::int32_t w, std::int32_t h, std::int32_t texels) {
  const auto& p = world.events.picture;
  // Without a requested picture, or while its texture is not in yet, nothing is drawn, so callers
  // need not check the load themselves.
  if (p.requested != 1) return;
  const auto texture = world.files.picture(p.ticket);
  if (!texture) return;
  const auto cx = static_cast<std::int32_t>(io.canvas.width / 2), cy = static_cast<std::int32_t>(io.canvas.height / 2);
  // The source is a square of `texels` by `texels`, while w and h size the target alone, so a
  // piece can be stretched: the lamps take 9 texels and draw them `lamp_height` high. The floor's
  // `piece_word` orders the piece over the picture.
  puzzles::draw_piece(io.canvas, *texture, {cx + x, cy + y, w, h}, {320, 0, texels, texels}, floor.piece_word);
}

void square_mark(world::World& world, StepIo& io, const Floor& floor) {
  const std::int32_t n = of(world, floor).chosen_square;
  if (n == 0) return;
  // Squares are numbered row by row from 1, 35 pixels apart. Square 6 gives c = 2 and r = 1, so
  // its mark lies at (28, 3) from the canvas centre.
  const std::int32_t c = (n - 1) % 3, r = (n - 1) / 3;
  event_picture_piece(world, io, floor, 35 * c - 42, 35 * r - 32, 14, 14, 14);
}

void choose_square(world::World& world, StepIo&, const Floor& floor, std::uint16_t sound,
                   const std::array<std::int32_t, 3>& solution) {
  Scenes& s = of(world, floor);
  // The shift turns Q12 into whole pixels and rounds down, so -1 becomes pixel -1 and not 0. A
  // confirm outside the squares gives 0 and leaves the earlier choice as it was.
  const std::int32_t n = puzzles::square_at(s.cursor[0] >> 12, s.cursor[1] >> 12);
  if (n == 0) return;
  s.chosen_square = n;
  request(world, sound);
  // The choice goes into the save before the test below, because squares_solved reads the three
  // panels from there; the other way round the last right square would not count until the next
  // confirm.
  puzzles::set_panel_square(world.save, of(world, floor).panel, n);
  if (puzzles::squares_solved(world.save, solution)) go(world, 10);
}

void squares_step(world::World& world, StepIo& io, const Floor& floor, std::uint16_t sound,
                  const std::array<std::int32_t, 3>& solution) {
  draw(world, io);
  move_and_draw_cursor(world, io, floor, 80);
  // Cancel is tested first, so when both buttons are pressed in one frame the panel is left and no
  // square is chosen.
  if (pressed(world, Action::Cancel)) {
    go(world, 15);
  } else if (pressed(world, Action::Enter)) {
    choose_square(world, io, floor, sound, solution);
  }
}

namespace {

// Indexed by panel number, in step with the story flags from 500: panel 3 has flag 503 and picture
// 1859. The length of this list also sets how many flags panel_found tests.
constexpr std::uint32_t PANEL_PICTURES[] = {1861, 1862, 1863, 1859, 1857, 1858, 1860};
constexpr std::int32_t FIRST_PANEL_FLAG = 500;

void clear_panel_flag(world::World& world, const Floor& floor) {
  // Relies on `panel` still holding the number the scene was started with; a flag left set would
  // make panel_found report this panel again.
  world.save.clear_story_flag(FIRST_PANEL_FLAG + of(world, floor).panel);
}

}  // namespace

std::optional<std::int32_t> panel_found(const world::World& world) {
  for (std::int32_t m = 0; m < static_cast<std::int32_t>(std::size(PANEL_PICTURES)); ++m) {
    // The lowest set flag wins, so a trigger flag that was not cleared hides the panels with
    // higher numbers.
    if (world.save.story_flag(FIRST_PANEL_FLAG + m)) return m;
  }
  return std::nullopt;
}

// There is no range check: m must be 0 to 6, as panel_found returns it.
std::uint32_t panel_picture(std::int32_t m) { return PANEL_PICTURES[static_cast<std::size_t>(m)]; }

void rolled_in(world::World& world, const Floor& floor) {
  end_event(world);
  maps::camera_back(world);
  world.corve.shown = 1;
  clear_panel_flag(world, floor);
  world.save.set_story_flag(487);
  world.events.border_status = 22;
}

void panel_left(world::World& world, const Floor& floor) {
  end_fading_in(world);
  clear_panel_flag(world, floor);
}

// ---- the roll into the hollow ----

namespace {

std::int32_t sine(const world::World& world, std::int32_t a) {
  const auto& t = world.data->tables.sine;
  // The mask makes 4096 units one period and also wraps negative angles: -1 reads entry 4095. An
  // index beyond the table gives 0.
  const auto i = static_cast<std::size_t>(a & 0xFFF);
  return i < t.size() ? t[i] : 0;
}

// A turn a little backward: (dt x (2^28 - back)) >> 12 in 32 bits, which is
// floor(-back x dt / 4096) in its low 16 bits.
std::uint16_t turned_back(std::uint16_t a, std::int32_t dt, std::uint32_t back) {
  // With dt 4096 and back 284 the product wraps to 2^32 - 4096 x 284; shifted down, its low 16
  // bits are 65252, which is -284. The unsigned types keep this wrap well defined.
  return static_cast<std::uint16_t>(a + ((static_cast<std::uint32_t>(dt) * ((1u << 28) - back)) >> 12));
}

// The next stage of the roll, its clocks started again.
void next_stage(world::World& world, const Roll& roll, std::int32_t stage) {
  world.steps[9] = sub_step(world) = 0;
  // Without `counts_again` the counter keeps the 8192 it reached in stage 1, so the rocking of
  // stage 3, which ends above 2048, lasts a single frame.
  if (roll.counts_again) world.steps[8] = 0;
  service(world) = stage;
}

}  // namespace

void roll(world::World& world, const Roll& roll) {
  Placed& thing = roll.thing(world);
  auto& at = thing.at;
  auto& turn = thing.angles[2];
  std::uint16_t& speed = roll.speed(world);
  // The turn is read as unsigned so that turning back past 0 wraps; stages 3 and 4 both start from
  // this value and write the result back as signed.
  const auto a = static_cast<std::uint16_t>(turn);
  // A reference into the scene's step words, so the count lasts between frames. Stage 0 does not
  // clear it: the rolling out starts from the count found here, and 0 gives the whole way.
  std::int32_t& counter = world.steps[8];
  const std::int32_t dt = world.clock.delta_time, g = world.clock.gravity;
  switch (service(world)) {
    case 0:
      roll.sound(world, roll.sounds[0], at);
      world.steps[9] = sub_step(world) = 0;
      service(world) = 1;
      [[fallthrough]];
    case 1:
      counter += dt;
      if (counter > 8192) {
        // Clamped before the place is worked out below, so the way out ends exactly at -575897 +
        // 409 = -575488, the centre of the circle used in stage 3, whatever the last time step
        // was.
        counter = 8192;
        if (roll.rolled_out) roll.rolled_out(world);
        world.steps[9] = sub_step(world) = 0;
        service(world) = 2;
      }
      at[2] = -575897 + counter * 409 / 8192;
      break;
    case 2:
      // Height grows downward here. The speed gains half of gravity in this stage and all of it in
      // stage 4, and the move uses the speed already raised in this frame.
      speed = static_cast<std::uint16_t>(speed + g / 2);
      if (at[1] < -4300) at[1] += (dt * speed) >> 12;
      // Settled from -4300 on: a fall that ends exactly there would wait for ever.
      if (at[1] >= -4300) {
        // Put exactly on -4300 because stage 3 starts there: at turn 0 and a full Q12 sine its
        // height is 614 - 4914 = -4300, so there is no jump. The speed is cleared so that stage 4
        // falls from rest.
        at[1] = -4300;
        speed = 0;
        next_stage(world, roll, 3);
        roll.sound(world, roll.sounds[1], at);
      }
      break;
    case 3: {
      const std::uint16_t b = turned_back(a, dt, 284);
      turn = static_cast<std::int16_t>(b);
      // Both coordinates come from the turn alone, on a circle of radius 614 round height -4914
      // and depth -575488; adding 1024, a quarter turn, makes a cosine of the sine.
      at[1] = ((sine(world, b + 1024) * 614) >> 12) - 4914;
      at[2] = ((-sine(world, b) * 614) >> 12) - 575488;
      counter += dt;
      if (counter > 2048) next_stage(world, roll, 4);
      break;
    }
    case 4:
      // The last fall keeps turning, now by 1365 for each 4096 of dt, and drifts by 1228 in depth
      // over the same time, until the height passes 0.
      speed = static_cast<std::uint16_t>(speed + g);
      turn = static_cast<std::int16_t>(turned_back(a, dt, 1365));
      at[1] += (dt * speed) >> 12;
      at[2] += (dt * 1228) >> 12;
      if (at[1] > 0) next_stage(world, roll, 5);
      break;
    default:
      // The final place is set outright, so the thing lies the same however the time steps fell;
      // the first two angles are kept. This comes before the sound, which is played at the new
      // place.
      thing = {{-571392, -204, -573440}, {thing.angles[0], thing.angles[1], -1024}};
      roll.sound(world, roll.sounds[2], thing.at);
      go(world, 14);
      break;
  }
}

// ---- the keypad ----

namespace {

constexpr Point KEYS[] = {
    {66, 49},   {91, 36},   {118, 31},  {145, 27},  {173, 27},  {200, 31},  {227, 35},  {254, 49},  {105, 93},
    {133, 102}, {159, 106}, {186, 102}, {214, 93},  {105, 146}, {131, 139}, {159, 134}, {186, 138}, {214, 147},
    {64, 191},  {91, 204},  {118, 209}, {146, 214}, {172, 214}, {200, 209}, {226, 205}, {254, 191}};
// The numbers are indexes into KEYS, so 7 is the key at (254, 49). Reordering KEYS changes the
// code.
constexpr std::uint8_t CODE[] = {7, 22, 2, 14, 9};

void press_keys(world::World& world, const Floor& floor) {
  const Point at = puzzles::on_picture(of(world, floor).cursor);
  puzzles::points_within(KEYS, at, 14, [&](std::size_t key) {
    request(world, 1650);
    Scenes& now = of(world, floor);
    // The key joins the history before the comparison, so the press that completes the code opens
    // the lock at once. The history holds just the last five keys, and wrong ones need no reset.
    puzzles::remember_key(now.keypad_keys, static_cast<std::uint8_t>(key));
    if (puzzles::holds_code(now.keypad_keys, CODE)) {
      // The flag is set at the moment the code holds; steps 5 to 8 then only play out the opening.
      world.save.set_story_flag(488);
      go(world, 5);
    }
  });
}

}  // namespace

void keypad(world::World& world, StepIo& io, const Floor& floor, const Keypad& keypad) {
  switch (step(world)) {
    case 0: {
      corve::scripts::freeze(world);
      world.fade.speed = 0;
      world.fade.status = 3;
      Scenes& s = of(world, floor);
      s.cursor = {0, 0};
      puzzles::clear_keys(s.keypad_keys);
      if (floor.asks_cursor) ask_cursor_picture(world, io.loads, floor);
      go(world, 1);
      // With `asks_at_once` the same call runs on into step 1, so the picture is asked for one
      // frame earlier.
      if (!keypad.asks_at_once) break;
      [[fallthrough]];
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
      move_and_draw_cursor(world, io, floor, 120);
      if (pressed(world, Action::Cancel)) {
        // Goes straight to the fading out, past the opening sound and its two waits.
        go(world, 8);
      } else if (pressed(world, Action::Enter)) {
        press_keys(world, floor);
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
      if (keypad.drawn_throughout) draw(world, io);
      if (timer_passes(world, 2457)) go(world, 8);
      break;
    case 8: picture_goes_out(world, io, 9); break;
    default:
      end_fading_in(world);
      break;
  }
}

// ---- the switch panel ----

namespace {

// Three blocks of nine, each row by row: 0 to 8 at the top, 9 to 17 at the lower left, 18 to 26 at
// the lower right. The index is what mark_bit and toggle_mark take.
constexpr Point SWITCHES[] = {
    {133, 34},  {159, 34},  {185, 34},  {133, 60},  {159, 60},  {185, 60},  {133, 86},  {159, 86},  {185, 86},
    {67, 152},  {93, 152},  {120, 152}, {67, 178},  {93, 178},  {120, 178}, {67, 204},  {93, 204},  {119, 204},
    {198, 152}, {224, 152}, {251, 152}, {198, 178}, {224, 178}, {251, 178}, {198, 204}, {224, 204}, {251, 204}};
// The pattern each door asks for, with the story flag its trigger sets.
struct DoorPattern {
  std::uint32_t marks;
  std::int32_t flag;
};
constexpr DoorPattern DOORS[] = {{0x3A1E6B2, 495}, {0x62B93E4, 493}};

void draw_lamps(world::World& world, StepIo& io, const Floor& floor, const Switches& switches) {
  const std::uint32_t marks = of(world, floor).door_marks;
  for (std::size_t e = 0; e < std::size(SWITCHES); ++e) {
    if ((marks >> puzzles::mark_bit(e) & 1) == 0) continue;
    // The offset moves a picture position to one from the canvas centre: the first switch, at x
    // 133, has its lamp's left edge at -31.
    event_picture_piece(world, io, floor, SWITCHES[e].x - 164, SWITCHES[e].y + switches.lamp_top, 9,
                        switches.lamp_height, 9);
  }
}

void toggle_switches(world::World& world, const Floor& floor) {
  const Point at = puzzles::on_picture(of(world, floor).door_cursor);
  puzzles::points_within(SWITCHES, at, 9, [&](std::size_t e) {
    puzzles::toggle_mark(of(world, floor).door_marks, e);
    request(world, 1652);
    for (const DoorPattern& d : DOORS) {
      // The whole word must match, so one extra lit lamp spoils the pattern, and a pattern counts
      // only while its own door's trigger flag is set.
      if (of(world, floor).door_marks == d.marks && world.save.story_flag(d.flag)) go(world, 5);
    }
  });
}

}  // namespace

void switches_in(world::World& world, StepIo& io, const Floor& floor) {
  Scenes& s = of(world, floor);
  s.door_cursor = {0, 0};
  // The lamps start dark at each visit; a half-made pattern is not kept.
  s.door_marks = 0;
  next_step(world);
  start_fade(world, 7);
  draw(world, io);
}

void switch_panel(world::World& world, StepIo& io, const Floor& floor, const Switches& switches) {
  // Read once, so the lamps and the switch below use the same step even when this frame moves the
  // scene on. Step 3 needs no lamps, as all are dark then.
  const std::int32_t at = step(world);
  if (at >= 4 && at <= 8) draw_lamps(world, io, floor, switches);
  switch (at) {
    case 0:
      corve::scripts::freeze(world);
      go(world, 1);
      start_fade(world, 3);
      break;
    case 1:
      if (faded_out(world)) go(world, 2);
      break;
    case 2:
      covered(world);
      ask_picture(world, io, 1788);
      if (floor.asks_cursor) ask_cursor_picture(world, io.loads, floor);
      // Until the loads are in, the scene stays at step 2 and `marker` tells the resume step;
      // switches_in must not run before that, as it draws the picture and starts the fade.
      if (!wait_for_loads(world, io, floor, switches.marker)) return;
      switches_in(world, io, floor);
      break;
    case 3:
      draw(world, io);
      if (faded_in(world)) go(world, 4);
      break;
    case 4: {
      draw(world, io);
      Scenes& s = of(world, floor);
      // The limits are Q12 pixels: 471040 is 115 x 4096 and 430080 is 105 x 4096.
      puzzles::move_cursor(world, s.door_cursor, 8192, {-471040, 471040, -430080, 430080});
      world.save.add_play_time(static_cast<std::uint32_t>(world.clock.delta_time_uncapped));
      puzzles::draw_cursor(world, io.canvas, s.cursor_picture, s.door_cursor, floor.cursor_word);
      if (pressed(world, Action::Cancel)) {
        // Taken before the lamps are cleared, as it decides both the sound and the branch: a
        // cancel with lamps lit only darkens them, and a further one leaves the panel.
        const bool lit = of(world, floor).door_marks != 0;
        if (lit || switches.leaving_sounds) request(world, 1652);
        if (lit) {
          of(world, floor).door_marks = 0;
        } else {
          go(world, 8);
        }
      } else if (pressed(world, Action::Enter)) {
        toggle_switches(world, floor);
      }
      break;
    }
    case 5:
      draw(world, io);
      if (timer_passes(world, 2457)) go(world, 6);
      break;
    case 6:
      request(world, 1343);
      // Flag 493 leads to 492, and otherwise the door of 495 gets 494. This must come before the
      // last step, which clears both trigger flags.
      world.save.set_story_flag(world.save.story_flag(493) ? 492 : 494);
      go(world, 7);
      [[fallthrough]];
    case 7:
      draw(world, io);
      if (timer_passes(world, 2048)) go(world, 8);
      break;
    case 8: picture_goes_out(world, io, 9); break;
    default:
      end_fading_in(world);
      // Both trigger flags go on every way out, a cancel included, so the next visit is matched
      // against the door that its own trigger names.
      world.save.clear_story_flag(493);
      world.save.clear_story_flag(495);
      break;
  }
}

// ---- the pictures ----

void message_run(world::World& world, StepIo& io, const Floor& floor, std::int32_t first,
                 std::span<const std::int32_t> run) {
  dim(world, 72);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      ask_picture(world, io, 1884);
      of(world, floor).message_index = 0;
      go(world, 1);
      [[fallthrough]];
    case 1:
      if (corve_stopped(world)) go(world, 2);
      break;
    case 2:
      if (corve_moved(world, 59)) go(world, 3);
      break;
    case 3:
      if (answered(world, io, first)) go(world, 4);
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
    case 9: {
      draw(world, io);
      // `run` must not be empty: size() - 1 would wrap to the largest number and the clamp would
      // no longer hold the index in range.
      const std::uint64_t i = std::min<std::uint64_t>(of(world, floor).message_index, run.size() - 1);
      if (answered(world, io, run[i])) go(world, 10);
      break;
    }
    case 10:
      draw(world, io);
      // Counted in a step of its own, because step 9 repeats each frame until the message is
      // answered. With three messages the index goes 1, 2, 3, and at 3 the scene leaves for step
      // 11 instead of returning to 7.
      ++of(world, floor).message_index;
      go(world, of(world, floor).message_index < run.size() ? 7 : 11);
      break;
    case 11: picture_goes_out(world, io, 12); break;
    case 12:
      if (faded_in(world)) go(world, 13);
      break;
    case 13:
      if (corve_moved(world, 60)) go(world, 14);
      break;
    default: end_event(world); break;
  }
}

void four_messages(world::World& world, StepIo& io, const Floor& floor, const std::array<std::int32_t, 4>& texts) {
  // The last three messages stand over the picture dimmed.
  const auto over = [&](std::int32_t text, std::int32_t next) {
    dim(world, 48);
    draw(world, io);
    if (answered(world, io, text)) go(world, next);
  };
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      of(world, floor).voice_count = 0;
      // Sounded from a point in the world here; step 6 repeats the same sound as a plain request
      // without a place.
      last_area::sound_at(world, 1654, {412876, -4096, -81920});
      picture_asked(world, io, 1918, 1);
      break;
    case 1:
    case 2:
    // The three steps share one helper, which also moves the scene on; nothing here does.
    case 3: picture_comes_in(world, io, 1); break;
    case 4:
      draw(world, io);
      if (answered(world, io, texts[0])) go(world, 5);
      break;
    case 5: over(texts[1], 6); break;
    case 6:
      request(world, 1654);
      go(world, 7);
      [[fallthrough]];
    case 7: over(texts[2], 8); break;
    case 8: over(texts[3], 9); break;
    case 9:
      dim(world, 48);
      picture_goes_out(world, io, 10);
      break;
    default:
      end_fading_in(world);
      break;
  }
}

void picture_and_item(world::World& world, StepIo& io, const std::array<std::int32_t, 2>& texts) {
  // Read again on every call, so flag 496 must stay as it is until the last step: the message in
  // step 4 is still chosen by it.
  const bool second = world.save.story_flag(496);
  switch (step(world)) {
    case 0:
      corve::scripts::freeze(world);
      ask_picture(world, io, second ? 1790 : 1789);
      // Kept for later looks: `pictures` reads 498 and 499 and then shows 1790 or 1789, the
      // pictures shown in this scene.
      world.save.set_story_flag(second ? 498 : 499);
      world.fade.status = 0;
      covered(world);
      request(world, 1657);
      go(world, 1);
      break;
    case 1:
      covered(world);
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
      if (answered(world, io, second ? texts[0] : texts[1])) go(world, 5);
      break;
    case 5: picture_goes_out(world, io, 6); break;
    default:
      end_event(world);
      world.save.clear_story_flag(496);
      world.save.clear_story_flag(497);
      world.fade.speed = 0;
      world.fade.status = 7;
      sub_step(world) = 0;
      // The item is given in the last step, after the message has been answered and the picture
      // has gone, though flag 498 or 499 is set from step 0 on.
      items::inventory::add_to(world, 120, 1);
      break;
  }
}

void pictures(world::World& world, StepIo& io, const std::array<std::int32_t, 2>& texts) {
  if (world.save.story_flag(496)) {
    inspect(world, io, world.save.story_flag(498) ? 1790 : 1792, texts[0]);
  } else {
    inspect(world, io, world.save.story_flag(499) ? 1789 : 1791, texts[1]);
  }
  world.save.clear_story_flag(496);
  world.save.clear_story_flag(497);
}

void lid(world::World& world, StepIo& io, const Floor& floor, const std::array<std::int32_t, 2>& texts) {
  if (!world.save.story_flag(486)) {
    dim(world, 112);
    inspect(world, io, 1837, texts[1]);
    return;
  }
  inspect(world, io, 1838, texts[0]);
  // Tested after `inspect`, so a service step that it changed in this frame already counts. The
  // sound repeats only in steps 3 to 5.
  if (service(world) < 3 || service(world) > 5) return;
  auto& c = of(world, floor).sound_1653_countdown;
  if (c == 0) {
    request(world, 1653);
    // Thirteen random bits give 0 to 8191, so the next wait is 819 to 9010, which fits the 16-bit
    // field.
    of(world, floor).sound_1653_countdown = static_cast<std::uint16_t>(819 + ((world.random.next() >> 17) & 0x1FFF));
  } else {
    // The difference is taken in 32 bits and held at 0 before it is narrowed: 100 - 136 becomes 0,
    // where a bare cast would wrap to 65500 and silence the sound for long.
    c = static_cast<std::uint16_t>(std::max(c - world.clock.delta_time, 0));
  }
}

}  // namespace game::maps::places::hospital
