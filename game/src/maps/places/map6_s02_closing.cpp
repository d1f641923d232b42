// The lighthouse's closing: a sequence of still pictures with a hum, two
// voice lines and a message, then the credits roll laid on a tilted plane
// over the last picture, its closing text coming to rest and drawing away,
// and play given back once the roll, the sound and four more seconds are
// over.
#include <algorithm>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/log.hpp"
#include "game/src/chars.hpp"
#include "game/src/chars/models.hpp"
#include "game/src/chars/spawn.hpp"
#include "game/src/data.hpp"
#include "game/src/events/messages.hpp"
#include "game/src/input.hpp"
#include "game/src/maps/places/map6_s02.hpp"
#include "game/src/maps/places/map6_s02_ufo.hpp"
#include "game/src/maps/scene.hpp"
#include "game/src/screens/credits.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/changes.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::maps::places::map6_s02 {
namespace {

namespace ufo = map6_s02_ufo;

constexpr std::int32_t ROLL = 5;  // the Credits record's roll of this ending
// In the order on_plane reads them: eye distance, the x, y and z offsets, the scale, then how far
// a step down the plane goes in y and in z, with 4096 as one. 899 and -3996 are about the cosine
// and minus the sine of 879/4096 of a turn, so the plane starts tilted some 77 degrees, which is
// also where plane_after picks it up.
constexpr std::array<std::int32_t, 7> PLANE_START = {240, 0, 139264, 983040, 2867, 899, -3996};
// The glyphs' draw word: layer 0x1D, tag 6; drawn as they are.
constexpr std::uint16_t GLYPH_LAYER = 0x1D;
constexpr std::int16_t GLYPH_TAG = 6;
constexpr float GLYPH_TINT = 255.0f / 128.0f;

std::int32_t& step(world::World& world) { return world.steps[5]; }
// Has to be zero again before each later fade-out: faded_out starts a fade only on finding zero
// here, and a leftover 1 would make it wait for a fade that was not begun.
std::int32_t& started(world::World& world) { return world.steps[7]; }
std::int32_t dt(const world::World& world) { return world.clock.delta_time; }

void fade_in(world::World& world, std::int32_t speed) {
  world.fade.speed = speed;
  world.fade.status = 7;
}

// The fade-out begun once; true once it has reached black.
bool faded_out(world::World& world, std::int32_t speed) {
  if (started(world) == 0) {
    world.fade.speed = speed;
    world.fade.status = 3;
    started(world) = 1;
  }
  // The low three bits hold the stage. The statuses of the fade's second blend carry bit 3 as well
  // (15 = 8 + 7), so the mask lets black be recognised in either blend.
  return (world.fade.status & 7) == 5;
}

// The change is applied per call, not per unit of time: from 255, steps of -3 need 85 calls to
// reach 0. Clamping comes before the narrowing, since a byte would otherwise wrap from 0 to 253.
void hum_to(world::World& world, std::int32_t change) {
  auto& hum = world.closing.hum;
  hum = static_cast<std::uint8_t>(std::clamp(hum + change, 0, 255));
  sound::requests::sfx::update_playing(world, CLOSING_HUM, 0, hum, 0);
}

// Step 14's work: the third picture, its sheet's two frames in turn, the rumble.
void shaking_picture(world::World& world, StepIo& io) {
  auto& c = world.closing;
  ufo::draw_whole(world, io.canvas, 3);
  c.timer = maths::add(c.timer, dt(world));
  // 819 time units are about a fifth of a second at 4096 a second: frame 1 shows for the first 410
  // of them, frame 0 for the other 409. Steps 14 and 15 share the timer, so the flicker runs on
  // through the fade-out.
  ufo::picture_part(world, io.canvas, c.timer % 819 < 410 ? 1 : 0);
  world.vibration.tag = 5;
  input::start_pattern(world, 10);
}

// Step 24: the last picture, the sheet's halves sliding apart, its two small
// parts, and at 14 s the credits roll.
void last_picture(world::World& world, StepIo& io) {
  auto& c = world.closing;
  c.timer = maths::add(c.timer, dt(world));
  ufo::shake(world);
  // Whole seconds since step 23 zeroed the timer; the branches below are chosen by them.
  const std::int32_t s = c.timer >> 12;
  ufo::draw_whole(world, io.canvas, 1);
  if (s < 4) {
    // Over four seconds timer / 4 runs from 0 to 4095, so the offsets grow to 166 and 134. At two
    // seconds (8192) they are 2048 * 167 / 4096 = 83 and 67.
    ufo::draw_halves(world, io.canvas, (c.timer / 4) * 167 / 4096, (c.timer / 4) * 135 / 4096);
  } else if (s <= 6) {
    ufo::picture_part(world, io.canvas, 2);
    if (s == 6) world.save.set_story_flag(419);
  } else if (s <= 13) {
    ufo::picture_part(world, io.canvas, 3);
  } else {
    // The result can be ignored: a roll that is left out has a line step of 0, which roll_finished
    // takes as finished, so the closing still reaches its end.
    start_roll(world, ROLL);
    clear_counters(world);
    // credits_roll counts its last four seconds on this same timer, so it must not inherit the
    // fourteen seconds counted here.
    c.timer = 0;
    next_step(world);
  }
}

// The last picture's eyes: shut for a short while, open for a longer one.
void blink(world::World& world, StepIo& io) {
  auto& c = world.closing;
  // The sign holds the state: below zero the eyes are shut and the count climbs towards zero,
  // otherwise they are open and it falls. The call that changes the state draws neither part.
  if (c.blink < 0) {
    const std::int32_t b = c.blink + dt(world);
    if (b >= 0) {
      // Open for 4096 to 13925 units, about 1 to 3.4 seconds, which still fits the 16-bit field.
      c.blink = static_cast<std::int16_t>((world.random.next() >> 17) % 9830 + 4096);
    } else {
      c.blink = static_cast<std::int16_t>(b);
      ufo::picture_part(world, io.canvas, 2);
    }
    return;
  }
  const std::int32_t b = c.blink - dt(world);
  if (b < 0) {
    // Shut for at most 1637 units, 0.4 seconds. If 0 is drawn, the next call takes the eyes as
    // open, and once time has passed it draws a new shut time.
    c.blink = static_cast<std::int16_t>(-static_cast<std::int32_t>((world.random.next() >> 17) % 1638));
  } else {
    c.blink = static_cast<std::int16_t>(b);
    ufo::picture_part(world, io.canvas, 3);
  }
}

void sequence(world::World& world, StepIo& io) {
  auto& c = world.closing;
  switch (step(world)) {
    case 0:
      // credits_roll runs in this step too; a 1 left from an earlier run would let it lay out
      // lines or call the roll finished before any roll has begun.
      c.credits_on = 0;
      sound::requests::crossfade_to(world, 41);
      break;
    case 1:
      sound::requests::stop(world, LIGHTS_HUM);
      // Counted down from the end, so a slot not yet visited keeps its index should a despawn
      // shorten the list.
      for (std::size_t k = world.chars.slots.size(); k-- > 0;) chars::spawn::despawn(world, k);
      chars::models::free_models(world);
      ufo::ask_picture(world, io.loads, 1986, 2);
      ufo::ask_picture(world, io.loads, 1987, 3);
      ufo::ask_picture(world, io.loads, 1991, 4);
      world.fade.speed = 2048;
      world.fade.status = 15;  // in, in the fade's second blend
      c.timer = 0;
      c.shake_x = c.shake_y = 0;
      c.blink = 0;
      c.credits_on = c.picture_asked = 0;
      c.hum = 255;
      sound::requests::tasks::request(world, CLOSING_HUM);
      next_step(world);
      [[fallthrough]];
    case 2:
      wait(world, 20480);
      ufo::draw_blinking(world, io.canvas);
      hum_to(world, -3);
      break;
    case 3:
      if (faded_out(world, 2048)) next_step(world);
      ufo::draw_blinking(world, io.canvas);
      hum_to(world, 3);
      break;
    case 4:
      // Asked for while the screen is black after step 3; number 0 is drawn from step 20 on.
      ufo::ask_picture(world, io.loads, 1988, 0);
      sound::requests::stop(world, CLOSING_HUM);
      sound::requests::tasks::request(world, 1612);
      sound::voice::seek_line(world, 4661);
      next_step(world);
      [[fallthrough]];
    case 5: wait(world, 10240); break;
    case 6:
      sound::requests::tasks::request(world, 4661);
      next_step(world);
      [[fallthrough]];
    case 7:
      // The picture is held back until the voice has begun, so a slow start of the line delays
      // both together.
      if (sound::voice::begun(world)) next_step(world);
      break;
    case 8: wait(world, 4096); break;
    case 9:
      fade_in(world, 8192);
      world.save.set_story_flag(418);
      next_step(world);
      [[fallthrough]];
    case 10:
      wait(world, 26624);
      events::messages::draw_map_message(world, io, 18);
      ufo::draw_whole(world, io.canvas, 2);
      break;
    case 11:
      if (faded_out(world, 8192)) next_step(world);
      events::messages::draw_map_message(world, io, 18);
      ufo::draw_whole(world, io.canvas, 2);
      break;
    case 12: wait(world, 7372); break;
    case 13:
      fade_in(world, 8192);
      c.timer = 0;
      go_to_step(world, 14);
      [[fallthrough]];
    case 14:
      wait(world, 17203);
      shaking_picture(world, io);
      break;
    case 15:
      if (faded_out(world, 8192)) next_step(world);
      shaking_picture(world, io);
      break;
    case 16:
      if (world.sound.busy_now()) break;
      next_step(world);
      [[fallthrough]];
    case 17:
      // The flag makes the loads be asked for once, although this step is entered on every frame
      // until no file is outstanding. It is cleared again on the way out.
      if (c.picture_asked == 0) {
        c.picture_asked = 1;
        ufo::read_picture(world, io.loads);
        screens::credits::load_roll(world, io);
      }
      if (!world.files.empty()) break;
      c.picture_asked = 0;
      sound::requests::tasks::request(world, 4658);
      next_step(world);
      [[fallthrough]];
    case 18:
      // There is no next_step between 18 and 19: the step stays 18 until the voice has begun, and
      // then go_to_step(20) leaves both behind.
      if (!sound::voice::begun(world)) break;
      [[fallthrough]];
    case 19:
      fade_in(world, 8192);
      go_to_step(world, 20);
      [[fallthrough]];
    case 20:
      wait(world, 16384);
      ufo::draw_whole(world, io.canvas, 0);
      break;
    case 21:
      if (faded_out(world, 8192)) next_step(world);
      ufo::draw_whole(world, io.canvas, 0);
      break;
    case 22: wait(world, 15564); break;
    case 23:
      fade_in(world, 8192);
      c.timer = 0;
      go_to_step(world, 24);
      [[fallthrough]];
    case 24: last_picture(world, io); break;
    default:
      // Every step past 24 lands here, keeping the last picture alive under the roll until
      // credits_roll sets the step back to 0.
      ufo::draw_whole(world, io.canvas, 1);
      blink(world, io);
      ufo::shake(world);
      break;
  }
}

// The roll's plane for the frames `o` since its last line left the top:
// tilting up to face the screen, coming nearer, resting, then drawing away.
void plane_after(world::World& world, std::int32_t o) {
  auto& p = world.closing.plane;
  const maths::Sines table = world.data->tables.sine;
  if (o < 120) {
    // f falls from 4096 to 0 and scales the tilt: at o = 60 it is 2048, and the angle is 2048 *
    // 879 >> 12 = 439, half the starting tilt. Adding 1024, a quarter turn, makes the sine a
    // cosine.
    const std::int32_t f = 4096 - o * 4096 / 120;
    const std::int32_t a = (f * 879) >> 12;
    p = PLANE_START;
    p[5] = maths::sin(table, a + 1024);
    p[6] = -maths::sin(table, a);
  } else if (o < 180) {
    const std::int32_t f = 4096 - (o - 120) * 4096 / 60;
    // Starts at 860160 + 30 * 4096 = 983040, the depth in PLANE_START, and ends near 860160, so
    // the approach joins the tilt without a jump.
    p[3] = 860160 + 30 * f;
    p[5] = 4096;
    p[6] = 0;
  } else if (o >= 360 && o < 480) {
    const std::int32_t f = 4096 - (o - 360) * 4096 / 120;
    // At o = 360 this gives 15728640 - 3630 * 4096 = 860160, the resting depth; from there the
    // depth grows evenly to about eighteen times as much.
    p[3] = 15728640 - 3630 * f;
    p[5] = 4096;
    p[6] = 0;
  }
}

void draw_glyphs(world::World& world, StepIo& io, const std::vector<screens::credits::PlaneGlyph>& glyphs) {
  const auto& r = world.credits;
  // Until the glyph picture has been answered nothing is drawn, yet the roll's position keeps
  // moving in credits_roll.
  if (!r.picture_asked || !world.files.is_answered(r.picture_ticket)) return;
  const auto texture = world.files.picture(r.picture_ticket);
  if (!texture) return;
  const auto& plane = world.closing.plane;
  const std::uint32_t w = io.canvas.width, h = io.canvas.height;
  for (auto g = glyphs.rbegin(); g != glyphs.rend(); ++g) {
    engine::draw2d::Draw d;
    d.kind = engine::draw2d::Kind::FreePicture;
    d.texture = *texture;
    d.tint = {GLYPH_TINT, GLYPH_TINT, GLYPH_TINT};
    // Sizes are in 24ths of the picture's own width: a glyph 12 wide at size 48 becomes 24 wide.
    // The bottom edge stays at y + 24 and the glyph grows upwards, so at y = 100 that size covers
    // 76 to 124.
    const float x0 = static_cast<float>(g->x), x1 = x0 + static_cast<float>(g->width * g->size) / 24.0f;
    const float y1 = static_cast<float>(g->y + 24), y0 = y1 - static_cast<float>(g->size);
    // Corners go top left, top right, bottom left, bottom right, the same order as the picture
    // places below; changing one list alone would twist the glyph.
    const std::array<std::array<float, 2>, 4> at = {on_plane(plane, x0, y0, w, h), on_plane(plane, x1, y0, w, h),
                                                    on_plane(plane, x0, y1, w, h), on_plane(plane, x1, y1, w, h)};
    const auto u0 = static_cast<float>(g->u), v0 = static_cast<float>(g->v);
    const auto u1 = u0 + static_cast<float>(g->width), v1 = v0 + static_cast<float>(g->height);
    const std::array<engine::draw2d::Point, 4> places = {{{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}}};
    for (std::size_t k = 0; k < 4; ++k) {
      d.corners[k] = {at[k][0], at[k][1]};
      d.places[k] = places[k];
    }
    d.quad = true;
    d.order = GLYPH_LAYER;
    d.tag = GLYPH_TAG;
    io.canvas.draws.push_back(d);
  }
}

}  // namespace

std::array<float, 2> on_plane(const std::array<std::int32_t, 7>& plane, float x, float y, std::uint32_t width,
                              std::uint32_t height) {
  const auto q = [&](std::size_t i) { return frame::units::factor(plane[i]); };
  const float scale = q(4);
  const float px = x * scale + q(1);
  const float py = y * scale * q(5) + q(2);
  // With the starting plane a larger y gives a smaller depth, so lower lines are nearer and
  // larger. The floor of 1 also keeps the divisions below from meeting zero.
  const float pz = std::max(y * scale * q(6) + q(3), 1.0f);  // never behind the eye
  const auto distance = static_cast<float>(plane[0]);
  return {static_cast<float>(width / 2) + distance * px / pz, static_cast<float>(height / 2) + distance * py / pz};
}

bool start_roll(world::World& world, std::int32_t n) {
  auto& c = world.closing;
  const auto& credits = world.data->credits;
  c.roll = n;
  // Set before the checks, so that a roll left out counts as finished in roll_finished instead of
  // as never started.
  c.credits_on = 1;
  c.line_step = 0;  // left out until it proves rollable
  const auto lines = static_cast<std::int64_t>(credits.lines.size());
  if (n < 0 || static_cast<std::size_t>(n) >= credits.rolls.size() || lines == 0) {
    engine::log::line("credits", "roll {} is not among the {} rolls or there are no lines ({}); the roll is left out",
                      n, credits.rolls.size(), lines);
    return false;
  }
  const auto& roll = credits.rolls[static_cast<std::size_t>(n)];
  // With length 10264 and 100 lines the distance is 100, the end 100 * 100 + 240 = 10240 and the
  // rate 65536 / 100 = 655. The rate spares a division per frame, and the zero check below
  // protects its own division.
  const std::int64_t step_lines = (std::int64_t{roll.length} - 264) / lines;
  if (step_lines == 0) {
    engine::log::line("credits", "roll {} has {} lines and length {}: no distance between lines; the roll is left out",
                      n, lines, roll.length);
    return false;
  }
  c.position = roll.start_time;
  c.line_step = static_cast<std::int32_t>(step_lines);
  c.end = static_cast<std::int32_t>(std::clamp<std::int64_t>(step_lines * lines + 240, INT32_MIN, INT32_MAX));
  c.line_rate = 0x10000 / c.line_step;
  c.plane = PLANE_START;
  return true;
}

bool roll_finished(const world::World& world) {
  const auto& c = world.closing;
  if (c.credits_on != 1) return false;
  if (c.line_step == 0) return true;
  const std::int64_t d = std::int64_t{c.end} - c.position;
  // True from 648 frames past the end: 168 for the closing text to settle and 480 for the plane's
  // movement. The 64-bit difference cannot overflow.
  return -168 - d >= 480;
}

void credits_roll(world::World& world, StepIo& io) {
  auto& c = world.closing;
  c.position = maths::add(c.position, world.clock.frames);
  if (c.credits_on == 1 && c.line_step != 0) {
    const auto& data = *world.data;
    const auto& credits = data.credits;
    const std::int64_t p = c.position, s = c.line_step, r = c.line_rate, d = std::int64_t{c.end} - p;
    const auto n = static_cast<std::int64_t>(credits.lines.size());
    std::vector<screens::credits::PlaneGlyph> glyphs;
    // The bounds keep to lines near the plane. With distance 100, rate 655 and position 1000,
    // first is 592 * 655 >> 16 = 5 and last 655000 >> 16 = 9, laid at heights -380 to 20. A
    // negative position gives a negative last, and no line is laid.
    const std::int64_t first = std::max<std::int64_t>(0, ((p - 408) * r) >> 16);
    const std::int64_t last = std::min<std::int64_t>(n - 1, (p * r) >> 16);
    for (std::int64_t i = first; i <= last; ++i) {
      screens::credits::lay_plane(data, world.credits.widths, credits.lines[static_cast<std::size_t>(i)],
                                  static_cast<std::int32_t>(i * s - p + 120), glyphs);
    }
    if (d >= -167) {
      // Roll n is skippable when bit n - 1 is set, so roll 5 looks at bit 4. The range check comes
      // first because it keeps the shift within 0 to 31.
      if (c.roll >= 1 && c.roll <= 32 && ((world.options.extras_unlocked >> (c.roll - 1)) & 1u) != 0 &&
          skip_pressed(world)) {
        // Lands where the plane starts to tilt, so a skip still shows the closing text's last
        // movement.
        c.position = maths::add(c.end, 168);
        sound::requests::tasks::request(world, 19);
      }
      // The closing text climbs from -1 at d = -121 to -47 at d = -167, then stays at -48 while
      // the plane moves instead.
      if (d <= -121) {
        screens::credits::lay_plane(data, world.credits.widths, credits.bryl_line,
                                    static_cast<std::int32_t>(std::max<std::int64_t>(d + 120, -48)), glyphs);
      }
    } else if (const std::int64_t o = -168 - d; o < 480) {
      plane_after(world, static_cast<std::int32_t>(o));
      screens::credits::lay_plane(data, world.credits.widths, credits.bryl_line, -48, glyphs);
    }
    draw_glyphs(world, io, glyphs);
  }
  const bool finished = roll_finished(world);
  if (finished) {
    ufo::picture_part(world, io.canvas, 4);
    ufo::shake(world);
  }
  // Up to step 24 the timer belongs to the pictures. Without this return the reset below would
  // zero it every frame, and last_picture would never reach its fourteenth second.
  if (step(world) <= 24) return;
  // The four seconds must pass without a break: any sound still busy starts them afresh.
  if (!finished || world.sound.busy_now()) {
    c.timer = 0;
    return;
  }
  // Counting stops once the fade has been started, so it is not restarted on the frames before
  // black.
  if (world.fade.status < 2) {
    c.timer = maths::add(c.timer, dt(world));
    if (c.timer >= 0x4000) world.fade.status = 2;  // to black
  }
  if (world.fade.status == 5) {
    world.save.set_story_flag(588);
    world.play_state = PlayState::Gameplay;
    step(world) = 0;
    clear_counters(world);
  }
}

void closing_scene(world::World& world, StepIo& io) {
  world.frame_flags.set(flag_words::frame::FULL_SCREEN_2D);
  // Goes first so that step 0 can switch the roll off, or step 24 start it, before credits_roll
  // reads that state in the same frame.
  sequence(world, io);
  credits_roll(world, io);
}

}  // namespace game::maps::places::map6_s02
