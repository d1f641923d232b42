/*
 * Runs the credits screen in three phases kept in World::steps: a wait on the sound, the roll
 * itself, and the return to play. A roll shows only after load_roll has asked for the picture and
 * copied the widths and prepare_roll has set the timing; start_song sets the time it begins from.
 * Vertical positions follow from that time at two pixels per tick, so skipping only has to move
 * the time. Alignment codes write measured widths into the roll's own table, where shift codes
 * later in the text read them.
 */
#include "game/src/screens/credits.hpp"

#include <algorithm>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/data.hpp"
#include "game/src/frame/logos.hpp"
#include "game/src/screens/skip_counter.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/states.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::screens::credits {

namespace {

using world::World;

constexpr std::uint32_t ROLL_PICTURE = 1847;
constexpr std::uint8_t NEWLINE = 10;
// Indices into World::steps: the phase that update picks, and the step inside it. A change of
// phase clears the whole array first, so the new phase starts at step 0.
constexpr std::size_t STATE = 0, SUB_STEP = 1;

bool roll_glyph(std::uint8_t c) { return c >= 33 && c <= 132; }
bool letter(std::uint8_t c) { return c >= 160 && c <= 175; }
bool mark(std::uint8_t c) { return c >= 184 && c <= 190; }
bool alignment(std::uint8_t c) { return c >= 208 && c <= 215; }

// A width as the signed advance it stands for (alignment shifts are negative).
std::optional<std::int32_t> width_of(const std::vector<std::uint16_t>& widths, std::uint8_t c) {
  if (c >= widths.size()) {
    engine::log::line("credits", "glyph code {} has no width; the line is cut there", c);
    return std::nullopt;
  }
  return static_cast<std::int16_t>(widths[c]);
}

// Where a glyph code lies in the roll picture, and its size.
struct Cell {
  std::int32_t u, v, size, drop;
};
std::optional<Cell> cell(std::uint8_t c) {
  // A grid of ten 24-pixel cells per row: code 57 is cell 24, so column 4 and row 2, at u 96, v
  // 48.
  if (roll_glyph(c)) return Cell{((c - 33) % 10) * 24, ((c - 33) / 10) * 24, 24, 0};
  // The small glyphs run down a column at u 240 and, for the marks, along a row at v 240. The drop
  // of 4 centres their 16 pixels in a 24-pixel line.
  if (letter(c)) return Cell{240, (c - 160) * 16, 16, 4};
  if (mark(c)) return Cell{(c - 176) * 16, 240, 16, 4};
  return std::nullopt;
}

// An alignment code's measure of what follows it, written into the shift
// codes a + 16 (half), a + 24 (whole), a + 32 and a + 40 (their negatives).
// `advance` gives a code's width as the line lays it.
template <typename Advance>
bool align(std::vector<std::uint16_t>& widths, std::span<const std::uint8_t> text, std::size_t at, Advance advance) {
  const std::uint8_t a = text[at];
  // The highest code written is a + 40, so the table must reach past it before any of the four
  // writes.
  if (static_cast<std::size_t>(a) + 40 >= widths.size()) {
    engine::log::line("credits", "alignment code {} has no shift codes to write; the line is cut there", a);
    return false;
  }
  std::int32_t s = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const std::uint8_t c = text[i];
    // The measured stretch ends at the same alignment code, at its closing code a + 8, or at the
    // end of the line.
    if (c == a || c == a + 8 || c == NEWLINE) break;
    // Codes from 224 up are the shift codes written below; counting them would feed an earlier
    // measure into this one.
    if (c > 223) continue;
    const auto w = advance(c);
    if (!w) return false;
    s += *w;
  }
  // Negative shifts are stored as 16-bit patterns that width_of reads back as signed. For code 208
  // and a stretch of 101, code 224 gets 50, 240 gets -50, 232 gets 101 and 248 gets -101.
  widths[a + 16] = static_cast<std::uint16_t>(s / 2);
  widths[a + 32] = static_cast<std::uint16_t>(-(s / 2));
  widths[a + 24] = static_cast<std::uint16_t>(s);
  widths[a + 40] = static_cast<std::uint16_t>(-s);
  return true;
}

bool sound_idle(const World& w) { return !w.sound.busy_now(); }

// Null for an index outside the record, which callers must check.
const records::credits::Roll* roll_of(const World& w) {
  const auto& rolls = w.data->credits.rolls;
  const auto i = static_cast<std::size_t>(w.credits.index);
  return w.credits.index >= 0 && i < rolls.size() ? &rolls[i] : nullptr;
}

void black(StepIo& io) {
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Rectangle;
  d.colour = {0, 0, 0};
  d.rect = {0, 0, static_cast<std::int32_t>(io.canvas.width), static_cast<std::int32_t>(io.canvas.height)};
  io.canvas.draws.push_back(d);
}

// The roll's lines in view and the closing line, laid and drawn.
void draw_roll(World& w, StepIo& io) {
  Roll& r = w.credits;
  const auto& credits = w.data->credits;
  if (!r.ready) return;
  const std::int64_t t2 = 2 * std::int64_t{r.time};
  const std::int64_t c = r.total - t2;
  const auto lines = static_cast<std::int64_t>(credits.lines.size());
  const std::int64_t first = std::max<std::int64_t>(0, ((t2 - 504) * r.speed) >> 16);
  const std::int64_t last = std::min<std::int64_t>(lines - 1, (t2 * r.speed) >> 16);
  std::vector<Glyph> glyphs;
  const auto lay_three = [&](std::span<const std::uint8_t> text, std::int64_t y) {
    const auto at = static_cast<std::int32_t>(y);
    // Two shadow copies one pixel above and below, then the line itself. A copy that fails keeps
    // the ones after it from being laid.
    lay_flat(r.widths, text, at - 1, 1, glyphs, 48) && lay_flat(r.widths, text, at + 1, 1, glyphs, 48) &&
        lay_flat(r.widths, text, at, 0, glyphs, 64);
  };
  for (std::int64_t j = first; j <= last; ++j)
    lay_three(credits.lines[static_cast<std::size_t>(j)], j * r.line_time - t2 + 240);
  // c goes below 0 once the roll's total height has passed. The closing line then rises from y 240
  // and stops at -24, which it reaches at c = -264.
  if (c < 0) lay_three(credits.bryl_line, std::max<std::int64_t>(c + 240, -24));
  if (!r.picture_asked || !w.files.is_answered(r.picture_ticket)) return;
  const auto texture = w.files.picture(r.picture_ticket);
  if (!texture) return;
  const auto cx = static_cast<std::int32_t>(io.canvas.width / 2), cy = static_cast<std::int32_t>(io.canvas.height / 2);
  // Walking backwards puts each line into the canvas ahead of its two shadow copies.
  for (auto g = glyphs.rbegin(); g != glyphs.rend(); ++g) {
    engine::draw2d::Draw d;
    d.kind = engine::draw2d::Kind::Picture;
    d.texture = *texture;
    d.source = {g->u, g->v, g->width, g->height};
    d.rect = {g->x + cx, g->y + cy, g->width, g->height};
    const float level = static_cast<float>(g->level) / 128.0f;
    d.tint = {level, level, level};
    d.dither = g->shadow;
    io.canvas.draws.push_back(d);
  }
}

void opening(World& w, StepIo& io) {
  Roll& r = w.credits;
  auto& sub = w.steps[SUB_STEP];
  switch (sub) {
    case 0:
      sound::requests::tasks::request(w, 18);
      sound::requests::tasks::request(w, 16);
      sub = 1;
      break;
    case 1:
      sub = 2;
      break;
    case 2:
      frame::logos::set_screen(w, io.canvas, 512, 448);
      frame::logos::clamp_offset(w);
      w.clock.minimum_frames = 1;
      r.counter = 60;
      sub = 3;
      break;
    default:
      --r.counter;
      // After the 60 counted steps the roll still waits until the sound is idle or the voice is
      // already playing.
      if (r.counter <= 0 && (sound_idle(w) || sound::voice::playing(w))) {
        w.steps.fill(0);
        w.steps[STATE] = 1;
      }
      break;
  }
}

void rolling(World& w, StepIo& io) {
  Roll& r = w.credits;
  const auto* roll = roll_of(w);
  // Rolls 1 to 8 can be skipped once their bit is set, roll 1 using bit 0. The range check also
  // keeps the shift count from going negative.
  if (roll && r.index >= 1 && r.index <= 8 && (w.options.extras_unlocked >> (r.index - 1) & 1) != 0) {
    skip_counter::raise();
    const auto skip = w.options.control(Action::Skip);
    if (!w.pads.empty() && (w.pads[0].pressed & skip) != 0) {
      // Puts the time past the end of the scroll: with length 1000 and an even total, c becomes
      // -2000, so the closing line is already at rest. c is worked out after this, so the skip
      // takes effect in the same step.
      r.time = roll->length + r.total / 2;
      sound::requests::tasks::request(w, 19);
    }
  }
  draw_roll(w, io);
  const std::int64_t c = std::int64_t{r.total} - 2 * std::int64_t{r.time};
  auto& sub = w.steps[SUB_STEP];
  switch (sub) {
    case 0:
      if (w.fade.status == 5) w.fade.status = 6;
      else if (w.fade.status == 13) w.fade.status = 14;
      w.fade.progress = 4096;
      r.counter = 180;
      sub = 1;
      break;
    case 1:
      // True from c = -264 on, when the closing line has come to rest. The counter already runs
      // while the sound is awaited, so that wait uses up part of the 180 steps.
      if (c < -263) {
        --r.counter;
        if (sound_idle(w)) sub = 2;
      }
      break;
    case 2:
      if (--r.counter <= 0) {
        w.fade.status = fade::OUT;
        sub = 3;
      }
      break;
    default:
      // The phase changes only when the fade has fully covered the screen, so closing can switch
      // the screen size unseen.
      if (w.fade.status == fade::HELD) {
        w.steps.fill(0);
        w.steps[STATE] = 2;
      }
      break;
  }
}

void closing(World& w, StepIo& io) {
  // Entered from any other state, the screen stays black here and goes nowhere by itself.
  if (w.previous != GameState::InGame) return;
  auto& sub = w.steps[SUB_STEP];
  if (sub == 0) {
    frame::logos::set_screen(w, io.canvas, 320, 224);
    w.offset_x = w.options.screen_x;
    w.offset_y = w.options.screen_y;
    w.fade.status = 0;
    sub = 1;
  } else if (sub < 10) {
    // Holds for nine steps after the screen is set up; the next one goes back to play.
    ++sub;
  } else {
    states::go_to(w, GameState::InGame);
  }
}

}  // namespace

void load_roll(World& world, StepIo& io) {
  Roll& r = world.credits;
  r.picture_ticket = world.files.request_picture(io.loads, world.data->record_name(ROLL_PICTURE));
  r.picture_asked = true;
  // Until this copy is made the table is empty and the first code of any line fails for want of a
  // width.
  r.widths = world.data->credits.widths;
}

bool prepare_roll(World& world, std::int32_t n) {
  const auto& credits = world.data->credits;
  Roll& r = world.credits;
  if (n < 0 || static_cast<std::size_t>(n) >= credits.rolls.size()) {
    engine::log::line("credits", "roll {} is not among the {} rolls; nothing rolls", n, credits.rolls.size());
    r.ready = false;
    return false;
  }
  const auto& roll = credits.rolls[static_cast<std::size_t>(n)];
  const auto lines = static_cast<std::int32_t>(credits.lines.size());
  // The scroll's length in pixels, less 504, is shared out over the lines. 100 lines and length
  // 1452 give (2904 - 504) / 100 = 24; an empty record gives 0 and avoids the division.
  const std::int32_t d = lines == 0 ? 0 : (roll.length * 2 - 504) / lines;
  if (d == 0) {
    engine::log::line("credits", "roll {} has {} lines and length {}: no time per line; nothing rolls", n, lines,
                      roll.length);
    r.ready = false;
    return false;
  }
  sound::voice::seek_line(world, roll.song);
  r.index = n;
  r.song_step = 1;
  r.line_time = d;
  // The extra 480 lets the last line leave the top before the closing line enters. In the example
  // above the total is 2880, so at time 1452 the closing line is at y 216.
  r.total = lines * d + 480;
  r.speed = 65536 / d;
  r.ready = true;
  return true;
}

bool start_song(World& world, StepIo&) {
  Roll& r = world.credits;
  const auto* roll = roll_of(world);
  if (!r.ready || !roll) return false;
  // Meant to be called repeatedly: the first call makes the request and answers false, later ones
  // wait for the voice. Calling again after true, while the voice still counts as begun, would set
  // the time back to the start.
  if (r.song_step == 1) {
    sound::requests::tasks::request(world, roll->song);
    r.song_step = 2;
    return false;
  }
  if (r.song_step == 2 && sound::voice::begun(world)) {
    r.time = roll->start_time;
    return true;
  }
  return false;
}

void update(World& world, StepIo& io) {
  // The time advances in every phase, the opening included, and before anything is drawn from it.
  world.credits.time += world.clock.frames;
  black(io);
  switch (world.steps[STATE]) {
    case 0: opening(world, io); break;
    case 1: rolling(world, io); break;
    default: closing(world, io); break;
  }
}

bool lay_flat(std::vector<std::uint16_t>& widths, std::span<const std::uint8_t> text, std::int32_t y,
              std::uint8_t shadow, std::vector<Glyph>& glyphs, std::uint8_t level) {
  std::int32_t x = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t c = text[i];
    const auto w = width_of(widths, c);
    if (!w) return false;
    if (const auto at = cell(c)) {
      glyphs.push_back({x, y + at->drop, at->u, at->v, at->size, at->size, level, shadow});
    } else if (alignment(c)) {
      if (!align(widths, text, i, [&](std::uint8_t k) { return width_of(widths, k); })) return false;
    } else if (c == NEWLINE) {
      y += 24;
      x = 0;
    }
    // Control codes advance x as well: a shift code by what align wrote for it, and a newline by
    // its own width, which becomes the next line's starting x.
    x += *w;
  }
  return true;
}

bool lay_plane(const data::GameData& data, std::vector<std::uint16_t>& widths, std::span<const std::uint8_t> text,
               std::int32_t y, std::vector<PlaneGlyph>& glyphs) {
  const auto& credits = data.credits;
  // A letter or mark stands for its ordinary code; nothing when it has none.
  const auto stand_in = [&](std::uint8_t c) -> std::optional<std::uint8_t> {
    const auto& table = letter(c) ? credits.letters : credits.marks;
    const std::size_t i = letter(c) ? c - 160u : c - 184u;
    if (i >= table.size()) {
      engine::log::line("credits", "glyph code {} has no code of its own on a plane; the line is cut there", c);
      return std::nullopt;
    }
    return table[i];
  };
  // The code laid and its advance.
  const auto laid = [&](std::uint8_t c) -> std::optional<std::pair<std::uint8_t, std::int32_t>> {
    if (!letter(c) && !mark(c)) {
      const auto w = width_of(widths, c);
      if (!w) return std::nullopt;
      return std::pair{c, *w};
    }
    const auto k = stand_in(c);
    if (!k) return std::nullopt;
    const auto w = width_of(widths, *k);
    if (!w) return std::nullopt;
    return std::pair{*k, *w * 2 / 3};
  };
  std::int32_t x = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t c = text[i];
    const auto l = laid(c);
    if (!l) return false;
    const auto [code, advance] = *l;
    if (const auto at = cell(code)) {
      // The source width is the ordinary glyph's full width; only the advance and the size carry
      // the reduction.
      const auto w = width_of(widths, code);
      glyphs.push_back({at->u, at->v, w.value_or(0), 24, x, y, advance, (letter(c) || mark(c)) ? 16 : 24});
    } else if (alignment(c)) {
      // Measures with the reduced advances, so a line with letters or marks is aligned by the
      // width it is really laid at.
      const auto measure = [&](std::uint8_t k) -> std::optional<std::int32_t> {
        const auto m = laid(k);
        if (!m) return std::nullopt;
        return m->second;
      };
      if (!align(widths, text, i, measure)) return false;
    } else if (c == NEWLINE) {
      y += 24;
      x = 0;
    }
    x += advance;
  }
  return true;
}

}  // namespace game::screens::credits
