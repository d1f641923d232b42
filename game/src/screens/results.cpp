/*
 * Grades a finished save into a Record, shows it as a results page, asks whether to save, and then
 * goes to the save screen or restarts. update runs this as a state machine on steps[0], from 21 to
 * 25, redrawing the current page into the canvas on its passes. score only reads the save, while
 * next_game overwrites it with the follow-on game, so score has to run first and the later pages
 * read the Record and not the save. The drawing helpers share the cursor, colour and height in
 * world.text, so the order of their calls decides where and how each piece of text appears.
 */
#include "game/src/screens/results.hpp"

#include <algorithm>
#include <bit>
#include <string>

#include "engine/core/src/log.hpp"
#include "game/src/frame.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/items/inventory.hpp"
#include "game/src/map.hpp"
#include "game/src/map/chunks.hpp"
#include "game/src/screens/inventory/draw.hpp"
#include "game/src/screens/options/draw.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "game/src/text.hpp"
#include "game/src/world.hpp"

namespace game::screens::results {

namespace {

using world::World;

constexpr std::uint16_t SOUND_MOVE = 1305, SOUND_CHOOSE = 1307;
constexpr std::uint32_t SAVE_BACKGROUND = 1939;
constexpr std::uint32_t LAYER = 6;
// Painting slots (greater first): the background behind everything, the
// frames and boxes over it, the text (slot 2) over them.
constexpr std::uint16_t BACK_ORDER = 2047, BOX_ORDER = 7;

// Whole per cent, rounded down: 2 of 3 shots give 66. The 64-bit part keeps the multiplication by
// 100 from overflowing, and no shots at all answer 0 without dividing.
std::int32_t clamp_share(std::int64_t part, std::int64_t shots) {
  return shots == 0 ? 0 : static_cast<std::int32_t>(part * 100 / shots);
}

// Counts decimal digits without the sign, so 0 has one and −25 has two. Widening to 64 bits before
// negating keeps the lowest 32-bit value valid.
std::int32_t digits(std::int32_t n) {
  std::int32_t d = 1;
  for (std::int64_t v = n < 0 ? -std::int64_t{n} : n; v >= 10; v /= 10) ++d;
  return d;
}

// A number whose first digit stands 10 × digits left of x, on row y.
void right_aligned(World& w, engine::draw2d::Canvas& canvas, std::int32_t n, std::int32_t x, std::int32_t y) {
  // Ten units are allowed for each digit: 204 with x = 136 starts at 106. Only the cursor's x and
  // y are moved here; line_start is left alone, unlike in glyphs_at and write.
  w.text.x = x - 10 * digits(n);
  w.text.y = y;
  w.text.layer = LAYER;
  text::draw_number(w, canvas, n);
}

void glyphs_at(World& w, engine::draw2d::Canvas& canvas, std::string_view s, std::int32_t x, std::int32_t y,
               std::size_t limit) {
  w.text.x = x;
  w.text.line_start = x;
  w.text.y = y;
  w.text.layer = LAYER;
  text::draw_glyphs(w, canvas, s, limit);
}

void colour(World& w, std::uint32_t c) { w.text.colour = c; }

// Moves a point measured from the canvas centre to top-left coordinates. The half sizes are made
// signed before the addition, so negative offsets work.
engine::draw2d::Point centred(const engine::draw2d::Canvas& canvas, std::int32_t x, std::int32_t y) {
  return {static_cast<float>(x + static_cast<std::int32_t>(canvas.width / 2)),
          static_cast<float>(y + static_cast<std::int32_t>(canvas.height / 2))};
}

// A shaded frame (left, top, right, bottom, centred) three units wide, over
// the background and under the text.
void shaded_frame(engine::draw2d::Canvas& canvas, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                  engine::scene::Rgb c) {
  const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
  // Each band is copied by value because its order is changed before it is moved into place.
  for (engine::draw2d::Draw band : options::shaded_frame(l, t, r, b, c, 3)) {
    band.order = BOX_ORDER;
    canvas.draws.push_back(options::moved(band, cx, cy));
  }
}

// The page's background and its two frames in the difficulty's colours.
void decoration(World& w, engine::draw2d::Canvas& canvas) {
  engine::draw2d::Draw back;
  back.kind = engine::draw2d::Kind::Rectangle;
  back.colour = {16, 16, 24};
  back.rect = {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)};
  back.order = BACK_ORDER;
  canvas.draws.push_back(back);
  const engine::scene::Rgb c = inventory::draw::difficulty_colour(w.results.difficulty);
  shaded_frame(canvas, -150, -206, 150, 160, c);  // the scored lines
  shaded_frame(canvas, -150, 170, 150, 206, c);   // the rank
}

// The results page's rows.
void draw_page(World& w, engine::draw2d::Canvas& canvas) {
  decoration(w, canvas);
  const Record& r = w.results;
  const auto& c = r.colours;
  // Colour stays in force until the next call, so a label needs 7 set again after a graded value
  // was drawn in its line's own colour.
  colour(w, 7);
  write(w, canvas, 100, -84, 0, 99);
  write(w, canvas, 24, -56, 1, 99);
  if (r.difficulty < 0) write(w, canvas, 252, -56, 2, 99);
  else if (r.difficulty == 0) write(w, canvas, 222, -56, 3, 99);
  else write(w, canvas, 247, -56, 4, 99);
  write(w, canvas, 24, -35, 18, 99);
  colour(w, c[GAMES]);
  // write subtracts 112 from its row by itself, but right_aligned takes a row that is already
  // centred. The − 112 here keeps the number on its label's row.
  right_aligned(w, canvas, r.games, 136, -35 - 112);
  colour(w, 7);
  write(w, canvas, 24, -14, 19, 99);
  // An ending is named only when exactly one of the five low bits is set. The mask also keeps the
  // bit index within 0 to 4, the range of AT: a value of 4 gives bit 2, label 22 at x 249.
  const std::uint32_t low = static_cast<std::uint32_t>(r.ending_reached) & 31;
  if (std::popcount(low) == 1) {
    const auto b = static_cast<std::size_t>(std::countr_zero(low));
    constexpr std::int32_t AT[] = {234, 244, 249, 258, 256};
    colour(w, c[ENDING]);
    write(w, canvas, AT[b], -14, 20 + b, 99);
  }
  // One label in colour 7 with its value on the same row in the graded colour, the number ending
  // at x 136.
  const auto row = [&](std::size_t label, std::int32_t y, std::int32_t value, Line line) {
    colour(w, 7);
    write(w, canvas, 24, y, label, 99);
    colour(w, c[line]);
    right_aligned(w, canvas, value, 136, y - 112);
  };
  row(5, 7, r.saves, SAVES);
  row(6, 28, r.continues, CONTINUES);
  colour(w, 7);
  write(w, canvas, 24, 49, 7, 99);
  // Set once for the whole time, so the numbers and the labels 8, 9 and 10 between them share the
  // graded colour.
  colour(w, c[TIME]);
  right_aligned(w, canvas, r.hours, 60, 49 - 112);
  write(w, canvas, 220, 49, 8, 99);
  right_aligned(w, canvas, r.minutes, 94, 49 - 112);
  write(w, canvas, 254, 49, 9, 99);
  right_aligned(w, canvas, r.seconds, 128, 49 - 112);
  write(w, canvas, 288, 49, 10, 99);
  colour(w, 7);
  distance_line(w, canvas, 70, 13, r.walk_km, r.walk_m);
  distance_line(w, canvas, 91, 14, r.run_km, r.run_m);
  write(w, canvas, 24, 112, 15, 99);
  colour(w, c[ITEMS]);
  right_aligned(w, canvas, r.items, 68, 112 - 112);
  // Continues from where the item count ended, as do the number and glyph after it. Anything drawn
  // in between that moves the cursor would break the row.
  more(w, canvas, 16);
  text::draw_number(w, canvas, 204);
  const auto& labels = w.data->credits.results;
  colour(w, c[SPECIAL]);
  text::draw_glyphs(w, canvas, labels.open.substr(0, 1), 1);
  if (r.special_items != 0) {
    more(w, canvas, 17);
    text::draw_number(w, canvas, r.special_items);
  }
  // Placed at a fixed x, so it stands in the same spot whether or not a special item count was
  // drawn. Row 0 is the item line's 112 − 112.
  glyphs_at(w, canvas, labels.close.substr(0, 1), 132, 0, 1);
  row(28, 133, r.fight_kills, KILLS);
  row(27, 154, r.shot_kills, KILLS);
  // With no shots the shares mean nothing, so the heading and its four rows are left out.
  if (r.shots_fired) {
    colour(w, 7);
    write(w, canvas, 24, 175, 29, 99);
    const std::int32_t shares[] = {r.close, r.middle, r.far, r.missed};
    for (std::size_t i = 0; i < 4; ++i) {
      const std::int32_t y = 196 + 21 * static_cast<std::int32_t>(i);
      colour(w, 7);
      write(w, canvas, 72, y, 30 + i, 99);
      colour(w, c[SHOOTING]);
      const std::int32_t s = shares[i];
      // Writes a percentage as a fraction with two decimals: 47 becomes 0.47 and 100 becomes 1.00.
      const std::string four{static_cast<char>('0' + s / 100 % 10), '.', static_cast<char>('0' + s / 10 % 10),
                             static_cast<char>('0' + s % 10)};
      glyphs_at(w, canvas, four, 102, y - 112, 4);
    }
  }
  colour(w, r.rank == 100 ? 0 : 7);
  write(w, canvas, 24, 292, 25, 99);
  // The rank is shown as tall marks for the tens and normal ones for the units: 73 gives seven
  // tall marks at row 82 and three small at 188. A rank of 100 gives ten tall marks alone, and 0
  // gives none.
  const std::int32_t tens = r.rank / 10, units = r.rank % 10;
  // Every mark with a limit of 20 glyphs, each after the one before.
  const auto marks = [&](std::int32_t count, std::int32_t y, bool tall) {
    w.text.double_height = tall ? 1 : 0;
    // Draws the first mark and sets the cursor; the loop adds the other count − 1. Adding 112
    // cancels what write subtracts, so the rows given to marks are centred ones.
    write(w, canvas, 160, y + 112, 26, 20);
    const auto& labels = w.data->credits.results.labels;
    // labels[26] is indexed directly here, past the check inside write, so the loop tests the size
    // itself.
    for (std::int32_t i = 1; i < count && labels.size() > 26; ++i) text::draw_glyphs(w, canvas, labels[26], 20);
    // Double height is shared text state, so it is put back or later text would come out tall too.
    w.text.double_height = 0;
  };
  if (r.rank >= 10 && units != 0) {
    marks(tens, 82, true);
    marks(units, 188, false);
  } else if (r.rank >= 10) {
    marks(tens, 86, true);
  } else if (r.rank >= 1) {
    marks(units, 180, false);
  }
}

// The save question's page.
void draw_question(World& w, engine::draw2d::Canvas& canvas) {
  const auto& labels = w.data->credits.results;
  colour(w, 7);
  w.text.double_height = 1;
  glyphs_at(w, canvas, labels.save_question, -70, -20, 99);
  glyphs_at(w, canvas, labels.yes_no, -66, 10, 99);
  w.text.double_height = 0;
  glyphs_at(w, canvas, labels.next_game_mode, -78, 88, 15);
  if (w.results.difficulty < 0) write(w, canvas, 123, 240, 3, 10);
  else write(w, canvas, 136, 240, 4, 10);
  // Two boxes of three outlines each (24 lines), brightening inward: one
  // round both answers, one round the chosen answer.
  const std::int32_t x = w.results.choice * 102 - 76;
  for (const auto [left, top, right, bottom] : {std::array{-84, -2, 94, 42}, std::array{x, 6, x + 60, 34}}) {
    for (std::int32_t ring = 0; ring < 3; ++ring) {
      // The rings are 152, 203 and 255, each one unit inside the last.
      const auto grey = static_cast<std::uint8_t>(152 + (255 - 152) * ring / 2);
      const std::int32_t l = left + ring, t = top + ring, r = right - ring, b = bottom - ring;
      const std::array<std::array<std::int32_t, 4>, 4> sides = {
          {{l, t, r, t}, {r, t, r, b}, {r, b, l, b}, {l, b, l, t}}};
      for (const auto& [x0, y0, x1, y1] : sides) {
        engine::draw2d::Draw line;
        line.kind = engine::draw2d::Kind::Line;
        line.colour = {grey, grey, grey};
        line.corners[0] = centred(canvas, x0, y0);
        line.corners[1] = centred(canvas, x1, y1);
        line.order = BOX_ORDER;
        canvas.draws.push_back(line);
      }
    }
  }
}

void black(engine::draw2d::Canvas& canvas) {
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Rectangle;
  d.rect = {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)};
  canvas.draws.push_back(d);
}

}  // namespace

// Builds the whole record from the save without changing it. Each graded line adds its points to
// the total and sets its own colour, 0 for a best result and 7 otherwise.
Record score(const game::saves::record::Save& save, std::uint8_t extras, bool carries_163) {
  const auto& st = save.stats;
  Record r;
  const std::int64_t n = st.shots;
  r.shots_fired = n != 0;
  r.close = clamp_share(st.close_shots, n);
  r.middle = clamp_share(std::int64_t{st.middle_shots} + st.dark_shots, n);
  r.far = clamp_share(st.far_shots, n);
  // Taken as the remainder so that the four shares add up to 100. What rounding drops lands here:
  // one close, one middle and one far shot give 33 each and 1 missed.
  r.missed = 100 - r.close - r.middle - r.far;
  // Held to three digits for the page; the grade below uses the unclamped count.
  r.saves = std::clamp<std::int32_t>(st.saves_made, 0, 999);
  // Play time counts 4096 to the second, so 245760 is a minute and 14745600 an hour. A value of
  // 15007744 is 1 hour, 1 minute and 4 seconds.
  const std::int64_t t = save.play_time;
  // A lap of the play time is 290 hours.
  r.hours = static_cast<std::int32_t>(std::int64_t{save.play_time_laps} * 290 + t / 14745600);
  r.minutes = static_cast<std::int32_t>((t / 245760) % 60);
  r.seconds = static_cast<std::int32_t>(t / 4096 - (t / 245760) * 60);
  r.walk_km = static_cast<std::int32_t>(save.walk_distance / 4096000);
  // What is left after the whole kilometres, 0 to 999, with 4096 units to the metre.
  r.walk_m = static_cast<std::int32_t>(save.walk_distance / 4096 - std::uint64_t{save.walk_distance / 4096000} * 1000);
  r.run_km = static_cast<std::int32_t>(save.run_distance / 4096000);
  r.run_m = static_cast<std::int32_t>(save.run_distance / 4096 - std::uint64_t{save.run_distance / 4096000} * 1000);
  r.items = st.items_picked_up;
  // Only the low three bits count as special items. The 8 or 16 that next_game stores as a reward
  // stays out of the count.
  r.special_items = save.special_items & 7;
  r.shot_kills = st.shot_kills;
  r.fight_kills = st.fight_kills;
  r.difficulty = save.difficulty;
  r.continues = st.continues;
  r.games = std::max<std::int32_t>(st.games_cleared, 1);
  r.endings = st.endings_cleared;
  r.ending_reached = st.ending_reached;
  r.location = save.location;
  // Kept in the record because next_game sets these flags again on the new save.
  r.flag_61 = save.story_flag(61);
  r.flag_183 = save.story_flag(183);
  r.flags = ((extras & 3) != 0 && (extras & 12) != 0 ? 15 : 7) + ((extras & 1) != 0 ? 16 : 0) +
            (carries_163 || (st.ending_reached & 16) != 0 ? 32 : 0);

  const auto grade = [&](Line line, std::int32_t points, bool best) {
    r.colours[line] = best ? 0 : 7;
    return points;
  };
  std::int32_t total = 0;
  const std::uint32_t ending = st.ending_reached;
  std::int32_t ending_points = 0;
  // Points are given only when a single bit is set, and bits from 4 up earn none.
  if (std::popcount(ending) == 1) {
    constexpr std::int32_t BY_BIT[] = {10, 5, 3, 1};
    const int b = std::countr_zero(ending);
    ending_points = b < 4 ? BY_BIT[b] : 0;
  }
  total += grade(ENDING, ending_points, ending == 1);
  // Points start at top and drop by one for every limit reached; at or past the last limit they
  // are 0. Seven saves pass 3 and 6 but stay below 11, which gives 3 points.
  const auto steps = [](std::int32_t v, std::initializer_list<std::int32_t> below, std::int32_t top) {
    std::int32_t points = top;
    for (const std::int32_t limit : below) {
      if (v < limit) return points;
      --points;
    }
    return 0;
  };
  total += grade(SAVES, steps(st.saves_made, {3, 6, 11, 21, 31}, 5), st.saves_made < 3);
  total += grade(CONTINUES, steps(st.continues, {2, 4, 6, 8, 10}, 5), st.continues < 2);
  const auto minutes = static_cast<std::int16_t>(r.hours * 60 + r.minutes);
  std::int32_t time_points = 0;
  if (minutes < 90) time_points = 10;
  else if (minutes < 180) time_points = 5;
  else if (minutes < 240) time_points = 3;
  else if (minutes < 360) time_points = 2;
  else if (minutes < 720) time_points = 1;
  total += grade(TIME, time_points, minutes < 90);
  // One point for every 15 items, full at 150.
  total += grade(ITEMS, std::min(r.items / 15, 10), r.items >= 150);
  total += grade(GAMES, std::min(r.games, 5) * 2, st.games_cleared >= 5);
  total += grade(SPECIAL, r.special_items < 5 ? r.special_items * 2 : 10, r.special_items >= 5);
  if (n == 0) {
    total += grade(SHOOTING, 10, true);
  } else {
    // Farther hits weigh more and misses cost the most. Shares of 40, 30, 10 and 20 give 40 + 60 +
    // 30 − 80 = 50, which is 5 points; 100 or more earns all 10.
    const std::int32_t v = r.close + 2 * r.middle + 3 * r.far - 4 * r.missed;
    total += grade(SHOOTING, std::clamp(v / 10, 0, 10), v >= 100);
  }
  // Strong attacks are free up to 5 a game plus 15, and each one beyond raises the divisor. It is
  // never below 5, so the divisions that follow are sound. With 30 attacks in one game it is 15.
  const std::int32_t d = std::max(0, st.strong_attacks - 5 * r.games - 15) + 5;
  // A save without any shots is credited with 100 shot kills here, so not shooting doesn't cost
  // this line.
  const std::int32_t a = (n == 0 ? 100 : st.shot_kills) / d, b = st.fight_kills / d;
  // The larger quotient is halved and the smaller counts in full, which favours a balance of both
  // kinds: 10 and 4 give 5 + 4 = 9.
  const std::int32_t kills = a <= b ? a + b / 2 : a / 2 + b;
  total += grade(KILLS, std::min(kills, 30), kills >= 30);
  // The nine lines add up to at most 100, so with this deduction a save of difficulty −1 ends at
  // 95 or less and can't earn the reward next_game gives for 100.
  if (save.difficulty == -1) total -= 5;
  // The score keeps the raw total, which can fall below 0; the rank is the same total held to 0 to
  // 100.
  r.score = total;
  r.rank = std::clamp(total, 0, 100);
  return r;
}

// Replaces world.save with the next game's. What carries over comes from the record and the
// options, and it is written after new_save so that these values are the ones that stand.
void next_game(World& world, const Record& r) {
  const std::int32_t d = r.difficulty;
  const std::uint8_t old_reached = static_cast<std::uint8_t>(r.ending_reached);
  const std::uint8_t extras = world.options.extras_unlocked;
  // Difficulty −1 passes 1, while 0 and 1 both pass 2.
  map::enter::new_save(world, (d < 1 ? d + 1 : d) + 1);
  auto& s = world.save;
  s.location = static_cast<std::int8_t>(r.location);
  s.stats.games_cleared = static_cast<std::uint8_t>(r.games);
  s.stats.endings_cleared = static_cast<std::uint8_t>(r.endings);
  // The earlier ending bits are dropped: 64 is always set, and 128 marks that bit 16 was set
  // before.
  s.stats.ending_reached = static_cast<std::uint8_t>(64 + ((old_reached & 16) != 0 ? 128 : 0));
  s.renfold = 1;
  s.map = 1;
  if (r.flag_61) s.set_story_flag(61);
  s.set_story_flag(62);
  if (r.flag_183) s.set_story_flag(183);
  if ((extras & 3) != 0 && (extras & 12) != 0) s.set_story_flag(57);
  if ((extras & 1) != 0) s.set_story_flag(58);
  if (r.score >= 100) {
    s.special_items = 16;
    // Fits beside the 64 and 128 already stored, so it is added and not assigned.
    s.stats.ending_reached |= 32;
  } else if (r.score >= 80) {
    s.special_items = 8;
  }
}

// One pass of the results screen. The presses come from the first pad, and without a pad nothing
// counts as pressed.
void update(World& world, StepIo& io) {
  auto& step = world.steps[0];
  Record& r = world.results;
  const auto pressed = world.pads.empty() ? 0u : world.pads[0].pressed;
  const auto is = [&](Action a) { return (pressed & world.options.control(a)) != 0; };
  switch (step) {
    case 21: {
      frame::logos::set_screen(world, io.canvas, 320, 448);
      frame::logos::clamp_offset(world);
      world.clock.minimum_frames = 1;
      world.fade.status = fade::IN;
      world.fade.speed = 12288;
      // Item 163 is taken out before scoring, and the answer is passed on because score can no
      // longer find it in the save.
      const bool carries = items::inventory::remove_from(world, 163, false);
      r = score(world.save, world.options.extras_unlocked, carries);
      next_game(world, r);
      step = 22;
      draw_page(world, io.canvas);
      break;
    }
    case 22:
      draw_page(world, io.canvas);
      if (is(Action::Enter) || is(Action::Skip)) step = 23;
      break;
    case 23:
      draw_question(world, io.canvas);
      // With two answers either direction flips the choice. This runs before the test for Enter,
      // so pressing both in one pass confirms the new answer.
      if (pressed & (input::GO_LEFT | input::GO_RIGHT)) {
        r.choice ^= 1;
        sound::requests::sfx::play(world, SOUND_MOVE);
      }
      if (is(Action::Enter)) {
        world.fade.status = fade::OUT;
        sound::requests::sfx::play(world, SOUND_CHOOSE);
        step = r.choice == 0 ? 24 : 25;
      }
      break;
    case 24:
      // The question stays on screen until the fade is held, so it doesn't vanish while still
      // visible.
      if (!fade::held(world.fade)) {
        draw_question(world, io.canvas);
        break;
      }
      // steps[1] makes the screen change and the picture request happen once, although this case
      // runs on every pass until no file is pending.
      if (world.steps[1] == 0) {
        frame::logos::set_screen(world, io.canvas, 320, 224);
        world.offset_x = world.options.screen_x;
        world.offset_y = world.options.screen_y;
        world.save_picture.ticket =
            world.files.request_picture(io.loads, world.data->record_name(SAVE_BACKGROUND));
        world.save_picture.requested = true;
        world.steps[1] = 1;
      }
      black(io.canvas);
      if (world.files.empty()) states::go_to(world, GameState::SaveScreen);
      break;
    default:
      if (!fade::held(world.fade)) {
        draw_question(world, io.canvas);
        break;
      }
      // Asked again on each pass; the restart waits until it answers true.
      if (!map::chunks::chunks_loaded(world, io.loads)) break;
      world.title.attract = 0;
      world.title_movie = 1;
      states::warm_boot(world, io);
      break;
  }
  r.frame += 8;
}

// Starts a label at a position offset by 160 and 112 from the centred one, so (24, −56) lands at
// (−136, −168). A y of −1 keeps the current row. The cursor is moved even when the label is past
// the table and only logged.
void write(World& world, engine::draw2d::Canvas& canvas, std::int32_t x, std::int32_t y, std::size_t label,
           std::size_t limit) {
  const auto& labels = world.data->credits.results.labels;
  auto& t = world.text;
  t.x = x - 160;
  t.line_start = x - 160;
  if (y != -1) t.y = y - 112;
  t.layer = LAYER;
  if (label >= labels.size()) {
    engine::log::line("results", "label {} is past the {} results labels; not drawn", label, labels.size());
    return;
  }
  text::draw_glyphs(world, canvas, labels[label], limit);
}

// Draws at most five glyphs of a label from the current cursor, so it must follow the text it
// continues.
void more(World& world, engine::draw2d::Canvas& canvas, std::size_t label) {
  const auto& labels = world.data->credits.results.labels;
  if (label >= labels.size()) {
    engine::log::line("results", "label {} is past the {} results labels; not drawn", label, labels.size());
    return;
  }
  text::draw_glyphs(world, canvas, labels[label], 5);
}

void distance_line(World& world, engine::draw2d::Canvas& canvas, std::int32_t y, std::size_t label, std::int32_t km,
                   std::int32_t m) {
  write(world, canvas, 24, y, label, 20);
  right_aligned(world, canvas, km, 79, y - 112);
  more(world, canvas, 11);
  // Pads the metres to three digits after the separator: 7 passes both tests and shows as 007, 42
  // passes one and shows as 042.
  if (m <= 99) text::draw_glyphs(world, canvas, "0", 1);
  if (m < 10) text::draw_glyphs(world, canvas, "0", 1);
  text::draw_number(world, canvas, m);
  more(world, canvas, 12);
}

}  // namespace game::screens::results
