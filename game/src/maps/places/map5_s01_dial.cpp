// The dial lock: four wheels of the digits 0 to 7 chosen by up and down and
// turned by left and right, each turn shown over 16 calls; two markers at the
// chosen wheel and a glow disc behind the lock, marked as the lock's light.
#include <array>
#include <initializer_list>

#include "engine/core/src/draw2d.hpp"
#include "game/src/data.hpp"
#include "game/src/input.hpp"
#include "game/src/maps/places/map5_s01.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map5_s01 {
namespace {

using engine::draw2d::Canvas;
using engine::draw2d::Point;
using engine::scene::Rgb;

constexpr std::uint8_t OPENING = 0, DIALLING = 1, TURNING = 2;
constexpr std::uint8_t OPENING_CALLS = 32, TURN_CALLS = 16;
constexpr std::uint32_t MARKER_ORDER = 0x970009, DISC_ORDER = 0x98000A;
constexpr std::uint16_t ADDED = 257;  // the blend word of every draw of the lock
constexpr std::int32_t DISC_INNER = 90, DISC_OUTER = 180, DISC_SEGMENTS = 16, SEGMENT = 256;

std::int32_t number_of(const std::array<std::uint8_t, 4>& d) { return d[0] + 10 * d[1] + 100 * d[2] + 1000 * d[3]; }

// One shaded shape of three corners (or four, corners of the first edge then
// the opposite edge), named as a light of the lock.
void shaded(Canvas& canvas, std::initializer_list<Point> corners, std::initializer_list<Rgb> colours,
            std::uint32_t order) {
  canvas.lights.push_back({static_cast<std::uint32_t>(canvas.draws.size()), engine::scene::Name::fixed("lock")});
  engine::draw2d::Draw d;
  d.kind = engine::draw2d::Kind::Shaded;
  d.quad = corners.size() == 4;
  std::size_t i = 0;
  for (const Point& p : corners) d.corners[i++] = p;
  i = 0;
  for (const Rgb& c : colours) d.colours[i++] = c;
  d.order = static_cast<std::uint16_t>((order >> 16) & 0xFF);
  d.tag = static_cast<std::int16_t>(order & 0xFFFF);
  d.blend = engine::draw2d::blend_of_word(ADDED).value_or(engine::draw2d::Blend::Opaque);
  canvas.draws.push_back(d);
}

Point at(std::int32_t x, std::int32_t y) { return {static_cast<float>(x), static_cast<float>(y)}; }

void markers(Canvas& canvas, std::int32_t cx, std::int32_t cy, std::int32_t cursor) {
  const Rgb side{192, 128, 0}, tip{255, 64, 0};
  const std::int32_t top = cy - 20 * cursor;
  for (const std::int32_t sign : {-1, 1}) {
    shaded(canvas, {at(cx + sign * 48, top + 29), at(cx + sign * 48, top + 45), at(cx + sign * 64, top + 37)},
           {side, side, tip}, MARKER_ORDER);
  }
}

// The disc's colours: fading in with the opening's calls, then steady.
struct DiscColours {
  std::uint8_t c, e, f, g, h;
};
DiscColours disc_colours(const DialStep& step) {
  if (step.mode != OPENING) return {128, 112, 98, 84, 96};
  const std::int32_t m = step.counter;
  const auto b = [](std::int32_t v) { return static_cast<std::uint8_t>(v); };
  return {b(4 * m), b(112 * m / 32), b(98 * m / 32), b(84 * m / 32), b(3 * m)};
}

void disc(const world::World& world, Canvas& canvas, std::int32_t cx, std::int32_t cy, const DialStep& step) {
  const DiscColours k = disc_colours(step);
  const auto point = [&](std::int32_t angle, std::int32_t r) {
    const std::int32_t s = world.data->sin(angle), c = world.data->cos(angle);
    return at(cx + ((s * r) >> 12), cy + ((c * r) >> 12));
  };
  const Rgb centre{k.c, k.c, k.e}, inner{k.f, k.f, k.g}, ring{k.h, k.h, k.g}, black{0, 0, 0};
  for (std::int32_t n = 0; n < DISC_SEGMENTS; ++n) {
    const std::int32_t a = SEGMENT * n;
    shaded(canvas, {at(cx, cy), point(a, DISC_INNER), point(a + SEGMENT, DISC_INNER)}, {centre, inner, inner},
           DISC_ORDER);
  }
  for (std::int32_t n = 0; n < DISC_SEGMENTS; ++n) {
    const std::int32_t a = SEGMENT * n;
    shaded(canvas,
           {point(a, DISC_INNER), point(a + SEGMENT, DISC_INNER), point(a, DISC_OUTER), point(a + SEGMENT, DISC_OUTER)},
           {ring, ring, black, black}, DISC_ORDER);
  }
}

// Pad 0's choice of wheel and its turn, while dialling at the dialling step.
void take_input(world::World& world, State& s) {
  if (s.dial_step.mode != DIALLING || world.steps[5] != 5 || world.pads.empty()) return;
  const auto& pad = world.pads[0];
  auto cursor = static_cast<std::uint32_t>(s.dial_mode);
  if ((pad.repeat & input::GO_DOWN) != 0) {
    cursor += 3;
    sound::requests::sfx::play(world, CHOOSE_SOUND);
  }
  if ((pad.repeat & input::GO_UP) != 0) {
    cursor += 1;
    sound::requests::sfx::play(world, CHOOSE_SOUND);
  }
  s.dial_mode = static_cast<std::int32_t>(cursor & 3);
  std::uint8_t& digit = s.dial_seed[cursor & 3];
  if ((pad.held & input::GO_LEFT) != 0) {
    digit = digit == 7 ? 0 : static_cast<std::uint8_t>(digit + 1);
    sound::requests::sfx::play(world, TURN_SOUND);
  }
  if ((pad.held & input::GO_RIGHT) != 0) {
    digit = digit == 0 ? 7 : static_cast<std::uint8_t>(digit - 1);
    sound::requests::sfx::play(world, TURN_SOUND);
  }
}

// The turn of the chosen wheel this call: a rise turns forward (7 to 0 too),
// a fall backward (0 to 7 too). 0 outside a turn and in the call it ends.
std::int32_t run_mode(State& s) {
  DialStep& step = s.dial_step;
  switch (step.mode) {
    case OPENING:
      s.hook_light = static_cast<std::uint8_t>(step.counter * 255 / 32);
      if (++step.counter >= OPENING_CALLS) step = {DIALLING, 0};
      return 0;
    case DIALLING:
      s.hook_light = 255;
      if (s.settled_number != s.dial_number) step = {TURNING, 0};
      s.hook_positions = LOCK_PLACES;
      return 0;
    case TURNING: {
      ++step.counter;
      const std::size_t wheel = static_cast<std::uint32_t>(s.dial_mode) & 3;
      const std::int32_t n = s.dial_seed[wheel], o = s.shown_digits[wheel];
      std::int32_t turn = 0;
      if (n > o) {
        turn = o == 0 && n == 7 ? -DIGIT_TURN : DIGIT_TURN;
      } else {
        turn = n == 0 && o == 7 ? DIGIT_TURN : -DIGIT_TURN;
      }
      if (step.counter >= TURN_CALLS) {
        step = {DIALLING, 0};
        s.shown_digits = s.dial_seed;
        s.settled_number = s.dial_number;
        turn = 0;
      }
      return turn;
    }
    default: return 0;
  }
}

}  // namespace

std::int16_t dial_lock_frame(world::World& world, engine::draw2d::Canvas& canvas) {
  State& s = st(world);
  take_input(world, s);
  s.dial_number = number_of(s.dial_seed);
  const auto cx = static_cast<std::int32_t>(canvas.width / 2), cy = static_cast<std::int32_t>(canvas.height / 2);
  markers(canvas, cx, cy, s.dial_mode);
  const std::int32_t turn = run_mode(s);
  const auto t = static_cast<std::int16_t>(turn * s.dial_step.counter / 16);
  s.hook_angles[0] = s.hook_angles[5] = FIXED_PIECE_ANGLE;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::int32_t shown = s.shown_digits[i];
    const std::int32_t moving = shown != s.dial_seed[i] ? t : 0;
    s.hook_angles[i + 1] = static_cast<std::uint16_t>(DIGIT_0_ANGLE + DIGIT_TURN * shown + moving);
  }
  s.hooks_drawn = 1;
  s.hooks_tick = world.clock.ticks;
  disc(world, canvas, cx, cy, s.dial_step);
  return s.dial_step.mode == DIALLING ? static_cast<std::int16_t>(s.dial_number) : std::int16_t{0};
}

}  // namespace game::maps::places::map5_s01
