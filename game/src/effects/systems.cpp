// The place-driven effect systems (a fire, a steam vent, running water):
// their starters, their controllers, and the stepping of their slots and of
// the place lights.
#include <algorithm>
#include <cstdlib>

#include "game/src/effects/slots.hpp"
#include "game/src/effects/starters.hpp"
#include "game/src/world.hpp"

namespace game::effects {
namespace {

// A number from 0 to 32767. Each call advances the world's one random stream, so adding, dropping
// or reordering draws changes everything that draws afterwards.
std::int32_t draw15(world::World& world) { return static_cast<std::int32_t>(world.random.next() >> 17); }
maths::Sines sines_of(const world::World& world) { return world.data->tables.sine; }
// Angles run 4096 to a turn and the result is scaled so that 4096 is one, which is why products
// with it are shifted down by 12.
std::int32_t sine(const world::World& world, std::int32_t a) { return maths::sin(sines_of(world), a); }
std::int32_t cosine(const world::World& world, std::int32_t a) { return maths::cos(sines_of(world), a); }

// Parks a fire bit without giving up its slot. The slot stepping leaves kind 12 alone; only the
// controller's modes 0 and 3 bring such a bit back through respawn.
void go_idle(FireBit& b) {
  b.kind = 12;
  b.frame = 255;
}

// The u8 a shade or colour byte keeps.
std::uint8_t byte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace
}  // namespace game::effects

namespace game::effects::fire {

// Claims up to f.bits free slots and fills them with burning or parked bits, depending on the
// mode. If fewer slots are free, the fire simply has fewer bits.
void start(world::World& world) {
  auto& fx = world.effects;
  auto& f = fx.fire;
  // A round fire derives its half sides from the radius, any other fire its radius from the half
  // sides. Both are needed because respawn uses the radius for the starting progress in either
  // shape.
  if ((f.shape & 1) != 0) {
    f.half_x = f.half_z = static_cast<std::int16_t>(2 * f.radius);
  } else {
    f.radius = static_cast<std::int16_t>((f.half_x + f.half_z) / 2);
  }
  f.span = static_cast<std::int16_t>(f.top_y - f.base_y);
  // Strength works against the flames: respawn adds it to the starting progress, so 4096 leaves a
  // new bit next to no life and 0 leaves the most.
  f.strength = f.mode != 0 ? 4096 : 0;
  std::uint32_t made = 0;
  // The search runs from the end of the list towards the front.
  for (std::size_t i = fx.slots.size(); i-- > 0 && made < f.bits;) {
    if (!is_free(fx.slots[i])) continue;
    ++made;
    FireBit b;
    if (f.mode != 0) {
      go_idle(b);
      fx.slots[i] = b;
    } else {
      b.kind = 8;
      // The bit must be in its slot before respawn, which reads it back from there and returns at
      // once if the slot holds anything else.
      fx.slots[i] = b;
      respawn(world, i, false);
    }
  }
  fx.systems |= FIRE_RUNS;
}

// Gives a fire bit a new place, height, course and starting progress, or parks it. With short_life
// it starts close to the base; without, anywhere up the full height, so a fresh fire looks as if
// it had been burning.
void respawn(world::World& world, std::size_t i, bool short_life) {
  auto& fx = world.effects;
  if (i >= fx.slots.size() || !std::holds_alternative<FireBit>(fx.slots[i])) return;
  const auto& f = fx.fire;
  FireBit b = std::get<FireBit>(fx.slots[i]);
  // In mode 1 more and more bits are parked as strength climbs, up to one in eight per respawn.
  // The controller wakes none in that mode, so the fire dies down.
  if (f.mode == 1 && (draw15(world) & 4095) < f.strength && (draw15(world) & 7) == 0) {
    go_idle(b);
    fx.slots[i] = b;
    return;
  }
  // This shape bit parks a quarter of the respawns, which makes the fire flicker in mode 0, where
  // the controller tries parked bits again at its next step.
  if ((f.shape & 16) != 0 && (draw15(world) & 3) == 0) {
    go_idle(b);
    fx.slots[i] = b;
    return;
  }
  // A distance from the centre, used for the progress in both shapes but for the position only in
  // the round one.
  const std::int32_t m = maths::rem(draw15(world), f.radius);
  const std::int32_t a = draw15(world);
  std::uint8_t kind = 8;
  if ((f.shape & 4) != 0) kind = (draw15(world) & 63) == 0 ? 10 : 8;
  // w sets the starting height and the timer as well as the progress: 2048 starts the bit halfway
  // up the span.
  const std::int32_t w = draw15(world) & (short_life ? 15 : 4095);
  // Bits further out start further along and so end lower down. With a reach of 64, a bit at half
  // the radius starts 512 ahead.
  const std::int32_t start = f.strength + w + maths::div(f.reach * m * 16, f.radius);
  std::int32_t progress = 0;
  if ((f.shape & 16) != 0) {
    // One draw decides whether there is room for extra progress and a second supplies it; without
    // room the second draw isn't made.
    const std::int32_t r1 = draw15(world);
    progress = start + (r1 & 1023) < 4095 ? start + (draw15(world) & 1023) : 4095;
  } else {
    progress = std::min(start, 4095);
  }
  b.drift = static_cast<std::uint8_t>(128 + (draw15(world) & 127));
  b.reach = static_cast<std::uint8_t>(128 + (draw15(world) & 127));
  b.heading = static_cast<std::uint16_t>(draw15(world) & 4095);
  if ((f.shape & 1) != 0) {
    b.offset_x = (m * cosine(world, a)) >> 12;
    b.offset_z = (m * sine(world, a)) >> 12;
  } else {
    // Spreads evenly over the rectangle, from minus the half side up to one less than the half
    // side.
    b.offset_x = maths::rem(draw15(world), 2 * f.half_x) - f.half_x;
    b.offset_z = maths::rem(draw15(world), 2 * f.half_z) - f.half_z;
  }
  const std::int32_t t1 = draw15(world), t2 = draw15(world);
  // The value is 0 to 5. Its lowest bit later chooses the direction of turning, and the whole of
  // it serves as the flame's cell.
  b.turn = static_cast<std::uint8_t>((t2 % 3) * 2 + (t1 & 1));
  b.frame = 255;
  b.y_offset = static_cast<std::int16_t>(f.base_y + ((f.span * w) >> 12));
  b.progress = static_cast<std::uint16_t>(progress);
  b.timer = static_cast<std::uint16_t>(w);
  b.kind = kind;
  fx.slots[i] = b;
}

// Works out the step sizes that every fire bit shares, then applies the mode. The values must be
// set before the slots are stepped, as step_fire_bit only reads them.
void control(world::World& world, const StepContext& c) {
  auto& fx = world.effects;
  auto& f = fx.fire;
  f.centre_x_now = f.centre_x;
  f.centre_z_now = f.centre_z;
  f.flame_size = 2u * f.brightness;
  f.rise_step = static_cast<std::int16_t>((c.dt * f.rise) >> 12);
  f.turn_step = static_cast<std::uint16_t>(f.turn_speed >> 2);
  // narrow_time is how long a new bit is drawn in towards the centre. narrow_base and narrow_depth
  // add up to 4096, so the factor made from them can climb back to full width.
  f.narrow_time = static_cast<std::uint16_t>(f.narrow << 4);
  f.narrow_depth = static_cast<std::int16_t>(f.narrow_share << 4);
  f.narrow_base = static_cast<std::int16_t>(4096 - (f.narrow_share << 4));
  // Progress reaches 4096 just as the bit has risen the whole span. With dt 4096, rise -512 and
  // span -2048 a step moves it by -512 and adds 1024, so four steps cover it.
  f.progress_step = static_cast<std::int16_t>(maths::div(c.dt * f.rise, f.span));
  switch (f.mode) {
    // Steady burning: each parked bit is tried again at every step.
    case 0:
      for (std::size_t i = 0; i < fx.slots.size(); ++i) {
        const auto* b = std::get_if<FireBit>(&fx.slots[i]);
        if (b != nullptr && b->kind == 12) respawn(world, i, false);
      }
      break;
    // Dying down: only strength rises here, and respawn does the parking as each bit comes to its
    // end.
    case 1: f.strength = static_cast<std::int16_t>(std::min(f.strength + ((c.dt * f.rate) >> 5), 4096)); break;
    // Put out at once: flames and what they turned into are all parked in one step.
    case 2:
      for (auto& s : fx.slots) {
        if (auto* b = std::get_if<FireBit>(&s); b != nullptr && b->kind >= 8 && b->kind <= 11) b->kind = 12;
      }
      break;
    // Flaring up again: as strength falls, a parked bit is more likely to pass the first test. The
    // second still holds back one in sixteen, so they don't all return together.
    case 3:
      f.strength = static_cast<std::int16_t>(std::max(f.strength - ((c.dt * f.rate) >> 5), 0));
      for (std::size_t i = 0; i < fx.slots.size(); ++i) {
        const auto* b = std::get_if<FireBit>(&fx.slots[i]);
        if (b == nullptr || b->kind != 12) continue;
        if ((draw15(world) & 4095) > f.strength && (draw15(world) & 15) != 0) respawn(world, i, true);
      }
      break;
    default: break;
  }
}

}  // namespace game::effects::fire

namespace game::effects::steam {

// Fills free slots with waiting puffs whose times are staggered, so that they come out one after
// another and not in a burst.
void start(world::World& world) {
  auto& fx = world.effects;
  auto& s = fx.steam;
  // The time a puff takes to climb from base to top, with 4096 as one unit. step_puff repeats this
  // sum as the waiting limit, so the two must agree.
  const std::int32_t spacing = maths::div(maths::shl(s.top_y - s.base_y, 12), s.rise);
  std::int32_t k = s.puffs;
  for (std::size_t i = 0; i < fx.slots.size() && k > 0; ++i) {
    if (!is_free(fx.slots[i])) continue;
    SteamPuff p;
    p.mode = 13;
    // With a spacing of 8192 and four puffs the times are 8192, 6144, 4096 and 2048. The first is
    // due almost at once and the last after most of the spacing.
    p.time = maths::div(maths::mul(spacing, k), s.puffs);
    fx.slots[i] = p;
    --k;
  }
  s.thickness = 0;
  fx.systems |= STEAM_RUNS;
}

// Sends a puff back to the base at a new spot. It changes only the caller's copy, which the caller
// must store in the slot itself.
void respawn(world::World& world, SteamPuff& puff) {
  const auto& s = world.effects.steam;
  // While the hold bit is set the mode isn't changed: a waiting puff has its time cleared and
  // waits again without being shown.
  if ((s.hold & 1) == 0) puff.mode = 14;
  if ((s.square & 1) != 0) {
    puff.offset_x = maths::rem(draw15(world), 2 * s.spread) - s.spread;
    puff.offset_z = maths::rem(draw15(world), 2 * s.spread) - s.spread;
  } else {
    const std::int32_t m = maths::rem(draw15(world), s.spread);
    const std::int32_t a = draw15(world);
    puff.offset_x = (m * cosine(world, a)) >> 12;
    puff.offset_z = (m * sine(world, a)) >> 12;
  }
  puff.time = 0;
  puff.y_now = s.base_y;
  puff.row = static_cast<std::uint8_t>(draw15(world) % 3);
}

// Once the delay has run out, thickness climbs to 1024. That is a quarter turn, and step_puff
// takes its cosine, so the steam sinks and goes out as the value grows.
void control(world::World& world, const StepContext& c) {
  auto& s = world.effects.steam;
  if (s.delay > 0) {
    s.delay = std::max(s.delay - c.dt, 0);
  } else {
    s.thickness = static_cast<std::int16_t>(std::min(s.thickness + ((c.dt * s.thin_rate) >> 12), 1024));
  }
}

}  // namespace game::effects::steam

namespace game::effects::water {

namespace {
// An index past the path gives an all-default point, so callers can ask for a neighbour without a
// check of their own.
WaterPoint point_at(const WaterSettings& w, std::size_t i) { return i < w.path.size() ? w.path[i] : WaterPoint{}; }

std::int32_t lane_of(std::int32_t r) {
  // Lane 1 is left out because its part of the picture, u 64 to 95 and v 64 to 127, is what the
  // water sheet is drawn with.
  static constexpr std::array<std::int32_t, 3> LANES{0, 2, 3};
  return LANES[static_cast<std::size_t>(r % 3)];
}

// The camera's yaw, for the falling runs' camera-facing sides.
std::int32_t camera_yaw(const world::World& world) { return maths::matrix::to_angles_yxz(world.view.matrix)[1]; }

// Two opposite x and z offsets at right angles to the camera's yaw, so a fall always shows its
// broad side. At yaw 0 they are (-half, 0) and (half, 0).
std::array<std::int16_t, 4> facing_sides(const world::World& world, std::int32_t half) {
  const std::int32_t t = camera_yaw(world);
  const auto at = [&](std::int32_t a) { return static_cast<std::int16_t>((half * sine(world, a & 4095)) >> 12); };
  return {at(t + 3072), at(t), at(t + 1024), at(t + 2048)};
}
}  // namespace

// Drops each run at a random distance along a random point of the path, so the water is already
// flowing everywhere when it first appears.
void start(world::World& world) {
  auto& fx = world.effects;
  auto& w = fx.water;
  for (std::int32_t lane = 0; lane < w.lanes; ++lane) {
    const std::size_t k = take_effect_slot(world);
    world.effects.slots[k] = WaterRun{};
    const std::int32_t r1 = draw15(world), r2 = draw15(world), r3 = draw15(world), r4 = draw15(world);
    const std::int32_t g = maths::rem(r1, w.flow);
    WaterRun run;
    if (g >= 0 && static_cast<std::size_t>(g) < w.path.size()) {
      const WaterPoint& p = w.path[static_cast<std::size_t>(g)];
      const std::int32_t h = maths::rem(r2, p.length);
      run.x = p.x;
      run.z = p.z;
      run.y = p.y;
      if ((p.falls & 1) != 0) {
        run.y = static_cast<std::int16_t>(run.y + h);
        // For a fall this is a share of gravity in 128ths, 112 to 143. For flat water the same
        // field is a speed, the point's own scaled by 0.75 to about 1.24.
        run.step_speed = static_cast<std::int16_t>((r3 & 31) + 112);
      } else {
        run.x += (h * sine(world, p.angle)) >> 12;
        run.z += (h * cosine(world, p.angle)) >> 12;
        run.step_speed = static_cast<std::int16_t>((((r3 & 63) + 96) * p.speed) >> 7);
      }
      run.travelled = static_cast<std::int16_t>(h);
    } else {
      run.travelled = static_cast<std::int16_t>(maths::rem(r2, 0));
    }
    // Point and lane share one byte, the lane in the two low bits, so point numbers above 63 don't
    // fit. step_run takes them apart the same way.
    run.point = static_cast<std::uint8_t>(g * 4 + lane_of(r4));
    world.effects.slots[k] = run;
  }
  const std::size_t used = std::min<std::size_t>(w.flow, w.path.size());
  for (std::size_t i = 0; i < used; ++i) w.path[i].scroll = 0;
  fx.systems |= WATER_RUNS;
}

// Picks a spot within the place's shape and resets the splash's time and looks. A place number out
// of range falls back to a default place.
void place_splash(world::World& world, WaterSplash& s, std::int32_t p, bool again) {
  const auto& places = world.effects.water.splash_places;
  const SplashPlace at =
      p >= 0 && static_cast<std::size_t>(p) < places.size() ? places[static_cast<std::size_t>(p)] : SplashPlace{};
  std::int32_t x = at.x, z = at.z;
  const std::int32_t radius = at.radius;
  switch (at.shape) {
    case 1: {
      // A line through the centre along the angle, with radius as its whole length and not half of
      // it.
      const std::int32_t t = maths::rem(draw15(world), radius) - radius / 2;
      x += (t * sine(world, at.angle)) >> 12;
      z += (t * cosine(world, at.angle)) >> 12;
      break;
    }
    case 2:
      // Draws from the square until a point falls inside the circle, which succeeds about 78 times
      // in 100. The limit of eight matters for a radius of 0, which can't pass the strict test;
      // the splash then stays at the centre.
      for (int tries = 0; tries < 8; ++tries) {
        const std::int32_t dx = maths::rem(draw15(world), 2 * radius) - radius;
        const std::int32_t dz = maths::rem(draw15(world), 2 * radius) - radius;
        if (std::int64_t{dx} * dx + std::int64_t{dz} * dz < std::int64_t{radius} * radius) {
          x += dx;
          z += dz;
          break;
        }
      }
      break;
    case 3: case 4: {
      const std::int32_t r = draw15(world);
      // Shape 3 uses the whole rim, shape 4 only the half of it centred on the angle.
      const std::int32_t a = at.shape == 3 ? (r & 4095) : (r & 2047) + at.angle - 1024;
      x += (radius * sine(world, a)) >> 12;
      z += (radius * cosine(world, a)) >> 12;
      break;
    }
    default: break;
  }
  s.x = x;
  s.z = z;
  s.y = at.y;
  if (again) {
    // Carries the overshoot into the next round, so the rhythm doesn't drift with the step length:
    // 8500 against a duration of 8192 goes on from 308.
    s.time = static_cast<std::uint16_t>(s.time - at.duration);
  } else {
    s.time = static_cast<std::uint16_t>(maths::rem(draw15(world), at.duration));
  }
  s.row = static_cast<std::uint8_t>(draw15(world) & 3);
  s.scale = static_cast<std::uint8_t>((draw15(world) & 63) + 96);
  s.place = static_cast<std::uint8_t>(p);
}

// Adds the splashes of one place, each at a random point of its duration so that they don't pulse
// together. A place number out of range adds nothing.
void start_splashes(world::World& world, std::int32_t p) {
  const auto& places = world.effects.water.splash_places;
  if (p < 0 || static_cast<std::size_t>(p) >= places.size()) return;
  const std::int32_t count = places[static_cast<std::size_t>(p)].count;
  for (std::int32_t n = 0; n < count; ++n) {
    const std::size_t k = take_effect_slot(world);
    WaterSplash s;
    place_splash(world, s, p, false);
    world.effects.slots[k] = s;
  }
}

// Frees every slot that belongs to the water and clears the running flag, leaving other effects
// where they are.
void stop(world::World& world) {
  auto& fx = world.effects;
  const auto water_code = [](std::uint8_t c) { return c == 27 || c == 28; };
  for (auto& s : fx.slots) {
    bool drop = std::holds_alternative<WaterRun>(s) || std::holds_alternative<WaterSplash>(s);
    // Where a slot has a type code, the code alone decides, whatever the variant check found.
    if (const auto code = type_code(s)) drop = water_code(*code);
    if (drop) s = Free{};
  }
  fx.systems = static_cast<std::uint8_t>(fx.systems & ~WATER_RUNS);
}

// Rebuilds the cross vectors, which step_run needs for each run, and the sheet, which is the
// water's surface as a list of shaded quads. It must run before the water slots are stepped.
void control(world::World& world, const StepContext& c) {
  auto& w = world.effects.water;
  const std::size_t flow = w.flow;
  // 1. the cross vectors
  w.cross.resize(flow);
  for (std::size_t i = 0; i < flow; ++i) {
    const WaterPoint p = point_at(w, i);
    CrossVector v;
    const std::int32_t half = p.lane_width / 2;
    if ((p.falls & 1) != 0) {
      // Recomputed at every step because these sides follow the camera, unlike those of flat
      // water, which depend only on the point.
      v.sides = facing_sides(world, half);
    } else {
      const std::int32_t s = sine(world, p.angle), co = cosine(world, p.angle);
      // The first four products keep their 12 fraction bits; the plain sine and cosine are what
      // step_run moves along.
      v = CrossVector{s * half, co * half, s * p.fade, co * p.fade, {}, static_cast<std::int16_t>(s),
                      static_cast<std::int16_t>(co)};
    }
    w.cross[i] = v;
  }
  // 2. the sheet
  w.sheet.clear();
  std::array<std::int32_t, 3> row_d{};
  for (std::size_t i = 0; i < flow; ++i) {
    const WaterPoint p = point_at(w, i);
    const WaterPoint n = point_at(w, i + 1);
    const bool falls = (p.falls & 1) != 0;
    const bool last = i + 1 == flow;
    const std::int32_t a = p.angle;
    const std::int32_t sa = sine(world, a), ca = cosine(world, a);
    const std::int32_t h = p.width / 2, hn = n.width / 2;
    const auto sides_of = [&](std::int32_t half) {
      if (falls) {
        const auto f = facing_sides(world, half);
        return std::array<std::int32_t, 4>{f[0], f[1], f[2], f[3]};
      }
      // Flow runs along (sin, cos), so (cos, -sin) points across it. The second pair is the
      // opposite bank.
      const std::int32_t ax = (half * ca) >> 12, az = (-(half * sa)) >> 12;
      return std::array<std::int32_t, 4>{ax, az, -ax, -az};
    };
    const std::int32_t blend_len = i + 1 < w.path.size() ? w.path[i + 1].length : 0;
    // The path may hold one point beyond the flow. Its length is then the distance over which the
    // last flat stretch changes to that point's width and fades out.
    const bool end_blend = last && !falls && flow < w.path.size() && w.path[flow].length > 0;
    const std::int32_t end_l = end_blend ? w.path[flow].length : 0;
    (void)blend_len;
    struct Row {
      std::int32_t d = 0;
      std::array<std::array<std::int32_t, 3>, 2> corners{};
      std::array<std::int32_t, 2> shades{};
    };
    // The rows: 0 at the start, 1 at the scroll, then a period apart to the length.
    std::vector<Row> rows;
    rows.push_back(Row{0});
    std::int32_t shortened = -1;
    // A length of 0 leaves a single row, and so no quads. With length 900, period 300 and scroll
    // 100 the rows lie at 0, 100, 400, 700 and 900.
    if (p.length != 0) {
      rows.push_back(Row{p.scroll});
      while (rows.back().d != p.length) {
        const std::int32_t prev = rows.back().d;
        std::int32_t next = std::min(prev + p.period, static_cast<std::int32_t>(p.length));
        // A period of 0 (or a scroll past the length) would never reach the end.
        if (next <= prev) next = p.length;
        // Set anew on each pass, so what remains belongs to the last interval: its length if the
        // end cut it short, otherwise -1. In the example it is 200.
        shortened = prev + p.period > p.length ? next - prev : -1;
        rows.push_back(Row{next});
      }
    }
    (void)row_d;
    const WaterPoint q = i > 0 ? point_at(w, i - 1) : WaterPoint{};
    for (auto& row : rows) {
      const std::int32_t d = row.d;
      std::array<std::int32_t, 3> centre{};
      if (falls) {
        centre = {p.x, p.y + d, p.z};
      } else {
        // Both ends take the points' exact heights, so neighbouring stretches meet without a
        // rounding gap.
        const std::int32_t yd = d == 0 ? p.y : d == p.length ? n.y : p.y + maths::div(d * (n.y - p.y), p.length);
        centre = {p.x + ((d * sa) >> 12), yd, p.z + ((d * ca) >> 12)};
      }
      std::int32_t g = 0;
      std::int32_t half = h;
      if (end_blend && d > p.length - end_l) {
        // g runs from 0 to 4096 over the blend. With length 1000 and a blend of 400, d = 800 gives
        // 2048, and the width is halfway between the two.
        g = maths::div((d - (p.length - end_l)) << 12, end_l);
        half = ((h * (4096 - g)) >> 12) + ((hn * g) >> 12);
      }
      const auto s = sides_of(half);
      row.corners[0] = {centre[0] + s[0], centre[1], centre[2] + s[1]};
      row.corners[1] = {centre[0] + s[2], centre[1], centre[2] + s[3]};
      // Starts at a quarter turn, so g = 0 gives full brightness and g = 4096 gives none.
      const std::int32_t f = sine(world, ((g >> 2) + 1024) & 4095);
      for (std::size_t side = 0; side < 2; ++side) {
        const auto& k = row.corners[side];
        row.shades[side] = (f * view::lit_level(world, k[0] >> 4, k[1] >> 4, k[2] >> 4)) >> 12;
      }
      // At a bend two sheets overlap on the inner bank, so that corner fades towards the join. The
      // sign of t tells which bank it is: with t = 200 and 50 left to go, corner 1 keeps a quarter
      // of its shade.
      if (!falls && (n.falls & 1) == 0 && !last) {
        const std::int32_t t = (n.lane_width * sine(world, (p.angle - n.angle) & 4095)) >> 12;
        const std::int32_t r = p.length - d;
        if (r < -t) row.shades[0] = (row.shades[0] * maths::div(r << 12, -t)) >> 12;
        if (r < t) row.shades[1] = (row.shades[1] * maths::div(r << 12, t)) >> 12;
      }
      // The same fade at the start of the stretch, measured from the join with the previous point.
      if (!falls && i > 0 && (q.falls & 1) == 0) {
        const std::int32_t s2 = (q.lane_width * sine(world, (q.angle - p.angle) & 4095)) >> 12;
        if (d < -s2) row.shades[0] = (row.shades[0] * maths::div(d << 12, -s2)) >> 12;
        if (d < s2) row.shades[1] = (row.shades[1] * maths::div(d << 12, s2)) >> 12;
      }
    }
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
      SheetQuad quad;
      quad.corners = {rows[k].corners[0], rows[k].corners[1], rows[k + 1].corners[0], rows[k + 1].corners[1]};
      quad.shades = {byte(rows[k].shades[0]), byte(rows[k].shades[1]), byte(rows[k + 1].shades[0]),
                     byte(rows[k + 1].shades[1])};
      std::uint32_t near_v = 64, far_v = 127;
      if (k == 0) {
        // The first interval shows only the tail of the pattern, so the texture seems to flow as
        // scroll grows. With scroll 100 and period 300 it starts at 127 - 21 = 106.
        near_v = p.period == 0 ? 128 : 127 - ((static_cast<std::uint32_t>(p.scroll) << 6) / p.period);
        far_v = 127;
      } else {
        std::int32_t e = 63;
        // A last interval that was cut short shows only its share of the pattern, so the texture
        // isn't squeezed: 200 of 300 gives 42 and ends at 106.
        if (k + 2 == rows.size() && rows.size() >= 3 && shortened >= 0) e = maths::div(shortened * 64, p.period);
        far_v = static_cast<std::uint32_t>(64 + e);
      }
      quad.texels = {{{64, near_v}, {95, near_v}, {64, far_v}, {95, far_v}}};
      quad.run = static_cast<std::uint32_t>(i);
      quad.index = static_cast<std::uint32_t>(k);
      w.sheet.push_back(quad);
    }
    // 3. the sheet's texture moves on
    if (i < w.path.size()) {
      auto& pp = w.path[i];
      // Moved on only after the quads are built, so this step's sheet uses the old scroll. The
      // remainder keeps it below one period, and a period of 0 skips the division.
      const auto sum = static_cast<std::uint16_t>(pp.scroll + ((pp.scroll_speed * c.dt) >> 12));
      pp.scroll = pp.period == 0 ? sum : static_cast<std::uint16_t>(sum % pp.period);
    }
  }
}

}  // namespace game::effects::water

namespace game::effects::slots {

namespace {

// Moves one fire bit. Kinds 8 and 10 rise as flames, 9 and 11 are what may follow them, and 12
// passes through untouched. It works on a copy, so each way out has to store it, and before
// respawn in particular, which reads the slot again.
void step_fire_bit(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  const auto& f = fx.fire;
  FireBit b = std::get<FireBit>(fx.slots[i]);
  const std::int32_t turn_sign = (b.turn & 1) != 0 ? 1 : -1;
  if (b.kind == 8 || b.kind == 10) {
    const std::int32_t p = b.progress;
    if (b.kind == 10) {
      b.colour = {120, 128, 128};
      b.frame = 1;
      b.cell = 0;
    } else {
      b.frame = 0;
      b.cell = b.turn;
      // The two colour ramps meet here: 3583 gives 153, 85, 0 and 3584 gives 152, 84, 0. From
      // there the colour falls quickly towards black.
      if (p >= 3584) {
        b.colour = {byte(1048 - p / 4), byte(980 - p / 4), 0};
      } else {
        b.colour = {byte(180 - (p >> 7)), byte(196 - ((p >> 5) & 127)), byte(196 - (p >> 4))};
      }
    }
    // The bit circles its own offset at a distance of half to nearly all of drift_scale, depending
    // on its reach.
    const std::int32_t d = (b.reach * f.drift_scale) >> 8;
    std::int32_t dx = ((d * sine(world, b.heading)) >> 12) + b.offset_x;
    std::int32_t dz = ((d * cosine(world, b.heading)) >> 12) + b.offset_z;
    if (b.timer < f.narrow_time) {
      // The table index runs from 32 for a new bit down to 0 when the narrowing ends. The clamp
      // keeps it inside the table, and an empty table leaves the angle at 0.
      const std::int32_t cc = f.narrow == 0 ? 32 : (1024 - maths::div(b.timer * 64, f.narrow)) >> 5;
      const auto& arc = world.data->tables.arc_cos;
      const std::int32_t angle =
          arc.empty() ? 0 : arc[static_cast<std::size_t>(std::clamp<std::int32_t>(cc, 0, static_cast<std::int32_t>(arc.size()) - 1))];
      const std::int32_t factor = f.narrow_base + ((f.narrow_depth * sine(world, angle)) >> 12);
      dx = (dx * factor) >> 12;
      dz = (dz * factor) >> 12;
    }
    std::int32_t progress = b.progress + f.progress_step;
    // The timer advances in step with progress but starts from w alone, so narrowing depends on
    // the height and not on the head start a bit was given.
    b.timer = static_cast<std::uint16_t>(b.timer + f.progress_step);
    b.heading = static_cast<std::uint16_t>(b.heading + turn_sign * ((((b.drift * f.turn_speed) >> 8) * c.dt) >> 12));
    b.y_offset = static_cast<std::int16_t>(b.y_offset + f.rise_step);
    if (progress < 4096) {
      b.size = b.kind == 8 ? static_cast<std::int32_t>(f.flame_size) : 4;
    } else if ((f.shape & 2) == 0 || b.kind == 10) {
      b.progress = static_cast<std::uint16_t>(progress);
      if ((f.shape & 8) != 0 && (draw15(world) & 15) == 0) {
        b.kind = 11;
        b.progress = static_cast<std::uint16_t>((draw15(world) & 2047) + f.strength / 2 + 2048);
        b.frame = 255;
        fx.slots[i] = b;
        return;
      }
      fx.slots[i] = b;
      fire::respawn(world, i, true);
      return;
    } else {
      // Otherwise the flame turns into kind 9, or now and then 11, and goes on from where it is. A
      // high strength starts it further along, so it is gone sooner.
      progress = (draw15(world) & 4095) + f.strength;
      b.kind = (f.shape & 8) != 0 && (draw15(world) & 15) == 0 ? 11 : 9;
      b.size = 4;
    }
    b.progress = static_cast<std::uint16_t>(progress);
    b.x = dx + f.centre_x_now;
    b.y = b.y_offset;
    b.z = dz + f.centre_z_now;
    b.min_size = 2;
    fx.slots[i] = b;
    return;
  }
  if (b.kind == 9 || b.kind == 11) {
    const std::int32_t p = b.progress;
    const std::int32_t d = (f.drift_scale * b.reach) >> 8;
    const std::int32_t dx = (d * sine(world, b.heading)) >> 12, dz = (d * cosine(world, b.heading)) >> 12;
    const std::int32_t progress = b.progress + f.progress_step;
    b.progress = static_cast<std::uint16_t>(progress);
    b.y_offset = static_cast<std::int16_t>(b.y_offset + f.rise_step);
    // The later kinds turn with turn_step, a quarter of the flames' turning speed.
    b.heading = static_cast<std::uint16_t>(b.heading + turn_sign * ((((b.drift * f.turn_step) >> 8) * c.dt) >> 12));
    if (progress > 4096) {
      b.frame = 255;
      fx.slots[i] = b;
      fire::respawn(world, i, true);
      return;
    }
    b.x = dx + b.offset_x + f.centre_x;
    b.z = dz + b.offset_z + f.centre_z;
    b.y = b.y_offset;
    b.min_size = 1;
    // Kind 9 grows while it fades: at progress 0 it has size 72 and shade 64, at 2048 size 136 and
    // shade 32.
    const std::int32_t fade = std::max(0, 64 - p / 64);
    if (b.kind == 9) {
      b.size = (p / 64) * 2 + 72;
      b.colour = {byte(fade), byte(fade), byte(fade)};
      b.frame = 2;
    } else {
      b.size = 4;
      b.colour = {255, byte(192 - p / 64), 128};
      b.frame = 3;
    }
    fx.slots[i] = b;
  }
}

// Steps one puff, which either waits unseen in mode 13 or rises, ages and drifts. It ends by
// coming back at the base or by freeing its slot.
void step_puff(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  const auto& s = fx.steam;
  SteamPuff p = std::get<SteamPuff>(fx.slots[i]);
  if (p.mode == 13) {
    // Waiting time passes at 0.8 to 1.2 times the normal rate, which keeps the puffs from settling
    // into an even beat.
    p.time = maths::add(p.time, (((draw15(world) % 1638) + 3276) * c.dt) >> 12);
    p.shown = 0;
    if (p.time > maths::div(maths::shl(s.top_y - s.base_y, 12), s.rise)) steam::respawn(world, p);
    fx.slots[i] = p;
    return;
  }
  const std::int32_t t = p.time;
  // The shade falls with age and with thickness: at time 2048 it is 32 with thickness 0, 16 with
  // 256, and 0 from 512 on.
  const std::int32_t fade =
      (t >> 6) > 64 ? 0 : ((64 - (t >> 6)) * (4096 - 4 * std::min(2 * s.thickness, 1024))) >> 12;
  p.y_now = static_cast<std::uint16_t>(p.y_now + ((s.rise * c.dt) >> 12));
  const std::int32_t reach = 1024 * static_cast<std::int32_t>(maths::isqrt(static_cast<std::uint32_t>(
                                        (p.offset_x >> 6) * (p.offset_x >> 6) + (p.offset_z >> 6) * (p.offset_z >> 6))));
  const std::int32_t sp = (s.spread * reach) >> 12;
  const std::int32_t r = maths::rem(draw15(world), sp);
  // The step runs from minus a quarter to three quarters of sp before scaling, so it is positive
  // more often than not.
  const std::int32_t m = ((c.dt * (r - sp / 4)) >> 12) >> 1;
  const std::int32_t theta = maths::atan2(p.offset_x, p.offset_z);
  p.offset_x += (m * cosine(world, theta)) >> 12;
  p.offset_z += (m * sine(world, theta)) >> 12;
  const std::int32_t cos_thick = cosine(world, s.thickness);
  // The share of the climb made in this step. As thickness grows, the cosine pulls the top in, so
  // puffs age faster and end lower.
  const std::int32_t q = maths::div(((s.rise * c.dt) >> 12) << 12, ((s.top_y * cos_thick) >> 12) - s.base_y);
  // Negative parts are dropped so that a puff can't grow younger.
  p.time = maths::add(p.time, std::max(m, 0) + std::max(q, 0));
  if (s.thickness == 1024 || p.time > 4096) {
    // While the delay lasts, every puff comes back. After that the chance of freeing the slot
    // rises from nothing at thickness 0 to almost certain at 1024, so the steam dies out puff by
    // puff.
    if (s.delay == 0 && cos_thick < (draw15(world) & 4095)) {
      fx.slots[i] = Free{};
      return;
    }
    steam::respawn(world, p);
    p.shown = 0;
    fx.slots[i] = p;
    return;
  }
  p.shown = 1;
  p.x = s.centre_x + p.offset_x;
  p.y = maths::wrap16(p.y_now);
  p.z = s.centre_z + p.offset_z;
  // A new puff starts at half size and is full at time 512, where 4 * 512 + 2048 equals the 4096
  // of the other branch.
  p.size = p.time < 512 ? (4 * p.time + 2048) * s.size : s.size << 12;
  p.shade = byte(fade);
  fx.slots[i] = p;
}

// Moves one strip of water along its point, hands it to the next point at the end and builds its
// four corners, texture and shade. It relies on the cross vectors that water::control has made for
// this step.
void step_run(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  const auto& w = fx.water;
  WaterRun run = std::get<WaterRun>(fx.slots[i]);
  const std::size_t idx = run.point >> 2;
  const std::int32_t lane = run.point & 3;
  const water::WaterPoint p = idx < w.path.size() ? w.path[idx] : water::WaterPoint{};
  const water::WaterPoint n = idx + 1 < w.path.size() ? w.path[idx + 1] : water::WaterPoint{};
  const water::WaterPoint q = idx > 0 && idx - 1 < w.path.size() ? w.path[idx - 1] : water::WaterPoint{};
  const water::CrossVector cv = idx < w.cross.size() ? w.cross[idx] : water::CrossVector{};
  const std::int32_t end_l = w.flow < w.path.size() ? w.path[w.flow].length : 0;
  const bool falls = (p.falls & 1) != 0;
  bool next = false;
  std::int32_t travelled = run.travelled;
  if (falls) {
    // Falling water gathers speed, with gravity scaled by the run's own share, up to a fixed
    // limit.
    run.speed = static_cast<std::int16_t>(std::min(run.speed + ((c.gravity * run.step_speed) >> 7), 0x6000));
    const std::int32_t a = (run.speed * c.dt) >> 12;
    // The run goes on for p.fade past the end, which gives the strip time to shrink away before it
    // moves to the next point.
    if (travelled + a >= p.length + p.fade) {
      next = true;
    } else {
      run.y = static_cast<std::int16_t>(run.y + a);
      travelled += a;
    }
  } else {
    const std::int32_t a = (c.dt * run.step_speed) >> 12;
    if (travelled + a < p.length) {
      run.x += (cv.sin * a) >> 12;
      run.z += (cv.cos * a) >> 12;
      travelled += a;
    } else if (travelled + a >= p.length + p.fade) {
      next = true;
    } else {
      // The head stops exactly at the end of the stretch. travelled still counts on, so in later
      // steps nothing is left to move and only the tail closes up.
      const std::int32_t left = p.length - travelled;
      if (left > 0) {
        run.x += (cv.sin * left) >> 12;
        run.z += (cv.cos * left) >> 12;
      }
      travelled += a;
    }
  }
  if (next) {
    std::size_t ni = idx + 1;
    // The last point leads back to the first, so runs circulate and their number stays the same.
    if (w.flow != 0 && ni >= w.flow) ni = 0;
    const water::WaterPoint np = ni < w.path.size() ? w.path[ni] : water::WaterPoint{};
    run.x = np.x;
    run.z = np.z;
    run.y = np.y;
    const std::int32_t r = draw15(world);
    if ((np.falls & 1) != 0) {
      run.step_speed = static_cast<std::int16_t>((r & 31) + 112);
      run.speed = 0;
    } else {
      run.step_speed = static_cast<std::int16_t>((((r & 63) + 96) * np.speed) >> 7);
    }
    const std::int32_t r2 = draw15(world);
    run.point = static_cast<std::uint8_t>(ni * 4 + static_cast<std::size_t>(std::array<std::int32_t, 3>{0, 2, 3}[static_cast<std::size_t>(r2 % 3)]));
    run.travelled = 0;
    // The run is hidden for the step in which it jumps, since its corners still belong to the old
    // place.
    run.shown = 0;
    fx.slots[i] = run;
    return;
  }
  run.travelled = static_cast<std::int16_t>(travelled);
  // Read back after narrowing to 16 bits, so the drawing uses the same value that the next step
  // will start from.
  travelled = run.travelled;
  std::int32_t f = 4096, vs = 0, ve = 63;
  if (travelled < p.fade) {
    // f is the visible share of the strip, and the texture is cut to match. With a fade of 400,
    // 100 travelled gives f = 1024 and ve = 16.
    f = maths::div(travelled * 4096, p.fade);
    ve = f >> 6;
  } else if (travelled > p.length) {
    f = maths::div((p.fade + p.length - travelled) << 12, p.fade);
    // At the far end the strip loses its other side: with 100 of 400 left, vs is 47.
    vs = 63 - (f >> 6);
  }
  // From here 128 means full brightness, which the shift by 7 at the end takes out again.
  std::int32_t e = f >> 5;
  const std::int32_t x = run.x, y = run.y, z = run.z;
  if (falls) {
    const auto& sd = cv.sides;
    const std::int32_t low = y + ((p.fade * f) >> 12);
    run.corners = {{{x + sd[0], y, z + sd[1]}, {x + sd[2], y, z + sd[3]}, {x + sd[0], low, z + sd[1]},
                    {x + sd[2], low, z + sd[3]}}};
  } else {
    // yh is the height at the head, held at the next point's once the end is reached. yt is the
    // height one fade length behind it, held at p.y until the tail has left the start.
    const std::int32_t yh = travelled <= p.length ? p.y + maths::div((n.y - p.y) * travelled, p.length) : n.y;
    const std::int32_t yt = travelled < p.fade ? p.y : p.y + maths::div((n.y - p.y) * (travelled - p.fade), p.length);
    std::int32_t h = p.lane_width / 2, b = p.fade;
    // The same change of width and brightness as the sheet makes on its last stretch, so the
    // strips stay on the water.
    if (idx + 1 == w.flow && travelled > p.length - end_l) {
      const std::int32_t g = maths::div((std::min<std::int32_t>(travelled, p.length) + end_l - p.length) << 12, end_l);
      h = maths::wrap16(((h * (4096 - g)) >> 12) + (((n.lane_width / 2) * g) >> 12));
      b = maths::wrap16(((b * (4096 - g)) >> 12) + ((n.fade * g) >> 12));
      e = (e * sine(world, ((g >> 2) + 1024) & 4095)) >> 12;
    }
    const std::int32_t sa = sine(world, p.angle), ca = cosine(world, p.angle);
    const std::int64_t sx = std::int64_t{h} * ca, sz = -(std::int64_t{h} * sa);
    // Needs 64 bits: sine and f can both reach 4096, so a b of 128 already passes the 32-bit
    // limit.
    const std::int64_t kx = (std::int64_t{sa} * b * f) >> 12, kz = (std::int64_t{ca} * b * f) >> 12;
    const auto o = [](std::int64_t v) { return static_cast<std::int32_t>(v >> 12); };
    // The first two corners are at the head, the last two lie behind it by the visible share of b.
    run.corners = {{{x + o(sx), yh, z + o(sz)}, {x + o(-sx), yh, z + o(-sz)}, {x + o(sx - kx), yt, z + o(sz - kz)},
                    {x + o(-sx - kx), yt, z + o(-sz - kz)}}};
    if (idx + 1 != w.flow && (n.falls & 1) == 0) {
      // A strip has one shade for all its corners, so at a bend it fades as a whole, whichever way
      // the path turns.
      const std::int32_t t = std::abs((n.lane_width * sine(world, (p.angle - n.angle) & 4095)) >> 12);
      const std::int32_t left = p.length - travelled;
      if (left < t) e = (e * maths::div(left << 12, t)) >> 12;
      if (left < 0) e = 0;
    }
    if (idx != 0 && (q.falls & 1) == 0) {
      // p.fade is added because the tail trails the head by that much and must clear the join as
      // well.
      const std::int32_t u = std::abs((q.lane_width * sine(world, (q.angle - p.angle) & 4095)) >> 12) + p.fade;
      if (travelled < u) e = (e * maths::div(travelled << 12, u)) >> 12;
    }
  }
  // Bit 1 of the lane picks the column of the picture and bit 0 the row.
  const std::uint32_t u0 = 64 + ((lane & 2) != 0 ? 32 : 0), u1 = 95 + ((lane & 2) != 0 ? 32 : 0);
  const std::uint32_t wv = (lane & 1) != 0 ? 64 : 0;
  run.texels = {{{u0, wv + static_cast<std::uint32_t>(vs)}, {u1, wv + static_cast<std::uint32_t>(vs)},
                 {u0, wv + static_cast<std::uint32_t>(ve)}, {u1, wv + static_cast<std::uint32_t>(ve)}}};
  run.shade = byte((view::lit_level(world, x >> 4, y >> 4, z >> 4) * e) >> 7);
  run.shown = 1;
  fx.slots[i] = run;
}

// Ages one splash and derives its size, tilt and shade. When its time is up, or its place no
// longer exists, it is placed anew and hidden for this step.
void step_splash(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  WaterSplash s = std::get<WaterSplash>(fx.slots[i]);
  s.time = static_cast<std::uint16_t>(s.time + c.dt);
  const auto& places = fx.water.splash_places;
  if (s.place >= places.size() || s.time > places[s.place].duration) {
    water::place_splash(world, s, s.place, true);
    s.shown = 0;
    fx.slots[i] = s;
    return;
  }
  const auto& at = places[s.place];
  const std::int32_t f = maths::div(s.time * 4096, at.duration);
  // f >> 2 covers a quarter turn, so the splash grows quickly at first and is largest at the end.
  // With height 1024 and scale 128 it ends at 32.
  s.size = maths::wrap16((at.height * s.scale * sine(world, (f >> 2) & 4095)) >> 24);
  const std::int32_t pitch = maths::wrap_angle(maths::matrix::to_angles_yxz(world.view.matrix)[0]);
  // A level camera gives twice the size, and a pitch of a quarter turn either way gives just the
  // size.
  s.tilt = ((2048 - std::abs(pitch)) * s.size) >> 10;
  // Brightness climbs to its peak halfway through and falls back to 0, so a splash neither pops in
  // nor out.
  s.shade = byte((view::lit_level(world, s.x >> 4, s.y >> 4, s.z >> 4) * (f > 2047 ? 256 - (f >> 4) : f >> 4)) >> 7);
  s.shown = 1;
  fx.slots[i] = s;
}

// Turns one request into up to four light points for this step only. The slot is freed first, so
// the request is copied out beforehand.
void step_light_points(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  const LightPoints l = std::get<LightPoints>(fx.slots[i]);
  fx.slots[i] = Free{};
  if ((l.flags & 1) != 0) {
    fx.scene_flash = true;
    fx.scene_flash_frame = static_cast<std::uint32_t>(world.clock.ticks);
  }
  for (int k = 0; k < 4; ++k) {
    std::int32_t x = l.x, y = l.y, z = l.z;
    std::uint8_t dim = 0;
    // The first point lies exactly at the light; the others are scattered by up to half the spread
    // and are dimmed by 64 or not at all.
    if (k > 0) {
      const std::int32_t r1 = draw15(world), r2 = draw15(world), r3 = draw15(world);
      const std::uint32_t r4 = world.random.next();
      x += maths::rem(r1, l.spread) - l.spread / 2;
      y += maths::rem(r2, l.spread) - l.spread / 2;
      z += maths::rem(r3, l.spread) - l.spread / 2;
      dim = (r4 & (1u << 17)) == 0 ? 64 : 0;
    }
    const std::int32_t dx = maths::wrap16(x - c.ref_x), dy = maths::wrap16(y - c.ref_y), dz = maths::wrap16(z - c.ref_z);
    const std::int32_t depth = maths::add(c.view_z, (c.matrix[6] * dx + c.matrix[7] * dy + c.matrix[8] * dz) >> 12);
    // The first point out of view ends the loop, so a light whose own place is out of view adds
    // nothing and makes no draws.
    if (depth < 1 || depth > 16383 || !view::on_screen(c, dx, dy, dz, depth)) break;
    fx.light_points.push_back(LightPoint{x, y, z, l.size, dim});
  }
}

// Lets the light's size wander by -32 to 31 a step, changing it in the slot itself. Outside the
// area tested, with the light off or for one value of look, it stays still and draws nothing.
void step_shimmer(world::World& world, std::size_t i) {
  auto& fx = world.effects;
  auto& s = std::get<ShimmerLight>(fx.slots[i]);
  if (world.corve.x > -0x50000 || world.corve.z < 0 || (s.on & 1) == 0 || (fx.look & 3) == 3) return;
  const std::int32_t r = draw15(world);
  const auto v = static_cast<std::uint16_t>((r & 63) + s.size - 32);
  s.size = std::min<std::uint16_t>(v, 4095);
}

}  // namespace

// Chooses the step routine by what the slot holds. Each routine fetches its own type from the
// slot, so a case must match its variant exactly; kinds not listed are left untouched.
void step_systems_slot(world::World& world, const StepContext& c, std::size_t i) {
  auto& fx = world.effects;
  switch (variant_of(fx.slots[i])) {
    case EffectVariant::FireBit: step_fire_bit(world, c, i); break;
    case EffectVariant::SteamPuff: step_puff(world, c, i); break;
    case EffectVariant::WaterRun: step_run(world, c, i); break;
    case EffectVariant::WaterSplash: step_splash(world, c, i); break;
    case EffectVariant::LightPoints: step_light_points(world, c, i); break;
    case EffectVariant::ShimmerLight: step_shimmer(world, i); break;
    case EffectVariant::SwitchGlow:
      // A switch glow lasts one step: it is moved to the list of glows and its slot is freed, so
      // whoever wants it lit must add it again.
      fx.switch_glows.push_back(std::get<SwitchGlow>(fx.slots[i]));
      fx.slots[i] = Free{};
      break;
    default: break;
  }
}

}  // namespace game::effects::slots
