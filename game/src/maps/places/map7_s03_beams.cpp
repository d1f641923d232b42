/*
 * Moves, draws and decorates the pair of light beams in world.fight, driven by a constant table of
 * targets. aim picks an entry and records where the glide begins, step brings brightness, cap,
 * width and both ends nearer to it frame by frame, and draw turns the result into rings of
 * additive quads on the canvas. aim has to come first, because step measures its progress from the
 * beams_from and speeds that aim leaves behind. Positions are in units 16 times finer than the
 * view's, and 4096 stands for one whole, be it a second, a full turn or a finished glide. spark is
 * separate and shares just the fight's random pair.
 */
#include "game/src/maps/places/map7_s03_beams.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/core/src/draw2d.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/maps/places/map7_s03.hpp"
#include "game/src/world.hpp"

namespace game::maps::places::map7_s03::beams {
namespace {

constexpr std::uint32_t STORED = 0, BOSS = 1, SLOT2 = 2;
constexpr Point NONE{0, 0, 0};
// These points have y 0; the heights come from the lifts given in the table.
constexpr Point A{572211, 0, -406323}, B{572211, 0, -408780}, C{572211, 0, -410009}, D{572416, 0, -408780};

// Here each point is followed by its lift, while Half keeps the lifts after both points. Mind the
// tail as well: end_limit comes before start_limit. The closing 1 is the kind, whose low bit makes
// draw scale the beam by depth.
constexpr Half half(std::uint32_t sk, Point s, std::int32_t sl, std::uint32_t ek, Point e, std::int32_t el,
                    std::int16_t width, std::int16_t brightness, std::int16_t cap, std::int16_t rate,
                    std::int16_t width_limit, std::uint16_t end_limit, std::uint16_t start_limit) {
  return Half{sk, s, ek, e, sl, el, width, brightness, cap, rate, width_limit, end_limit, start_limit, 1};
}
constexpr Half fixed(Point s, std::int32_t sl, Point e, std::int32_t el, std::int16_t width, std::int16_t brightness,
                     std::int16_t cap, std::int16_t rate, std::int16_t width_limit, std::uint16_t end_limit,
                     std::uint16_t start_limit) {
  return half(STORED, s, sl, STORED, e, el, width, brightness, cap, rate, width_limit, end_limit, start_limit);
}

// The second half most entries share: a narrow dark beam that fades out.
constexpr Half DIM = fixed(A, -3276, B, -3276, 1080, 0, 170, 1638, 2880, 2048, 2048);

}  // namespace

// The order is fixed, since phase_work names entries by number. Entries 0, 6, 7 and 10 jump and
// the others glide; 5 and 6 hold the same targets and differ just in that. A limit of 0 freezes
// what it governs, which suits entry 0 and the first half of entry 10 because the jump has already
// put them in place.
const std::array<Entry, ENTRIES> TABLE{{
    {true,
     {half(SLOT2, NONE, -1433, SLOT2, NONE, -1433, 0, 1228, 255, 1638, 0, 0, 0),
      half(STORED, A, -4096, SLOT2, NONE, -1433, 0, 1228, 200, 1638, 0, 0, 0)}},
    {false,
     {half(SLOT2, NONE, -1433, SLOT2, NONE, -4096, 6480, 5734, 255, 1638, 912, 1024, 819),
      half(STORED, A, -4096, SLOT2, NONE, -2048, 1188, 4096, 170, 1638, 992, 1024, 819)}},
    {false, {fixed(B, -1433, B, -6963, 6480, 5734, 255, 1638, 960, 819, 819), fixed(A, -4096, B, -2048, 1296, 2048, 170, 1638, 960, 819, 819)}},
    {false, {fixed(B, -1433, B, -6963, 7344, 8192, 255, 7372, 9600, 2048, 2048), fixed(A, -3276, B, -3276, 1188, 0, 170, 6144, 2880, 2048, 2048)}},
    {false, {fixed(B, -2867, B, -4096, 2720, 4505, 150, 1638, 4800, 2048, 2048), DIM}},
    {false, {fixed(B, -2867, B, -4915, 3520, 4915, 180, 1638, 11200, 2048, 2048), DIM}},
    {true, {fixed(B, -2867, B, -4915, 3520, 4915, 180, 1638, 11200, 2048, 2048), DIM}},
    {true,
     {half(BOSS, NONE, 1228, BOSS, NONE, 0, 2720, 4505, 150, 1638, 4800, 2048, 2048),
      half(BOSS, NONE, -1228, BOSS, NONE, 0, 1080, 0, 170, 1638, 2880, 2048, 2048)}},
    {false,
     {half(BOSS, NONE, 1228, BOSS, NONE, 0, 1440, 0, 90, 1146, 480, 2048, 2048),
      half(BOSS, NONE, 1228, BOSS, NONE, 409, 1080, 0, 170, 1638, 2880, 2048, 2048)}},
    {false, {fixed(B, -3686, B, -4096, 1120, 0, 100, 1638, 560, 2048, 2048), DIM}},
    {true, {fixed(C, -2457, C, -2457, 640, 0, 210, 2867, 0, 0, 0), fixed(C, -1638, C, -2457, 4800, 0, 100, 1638, 2880, 2048, 2048)}},
    {false, {fixed(C, -1638, C, -4096, 4320, 6144, 255, 6144, 4800, 12288, 12288), fixed(C, -3276, C, -3276, 0, 4096, 100, 8192, 9600, 12288, 2048)}},
    {false, {fixed(C, -1638, C, -4096, 5120, 6144, 255, 6144, 320, 12288, 12288), fixed(C, -3276, C, -3276, 0, 4096, 100, 8192, 9600, 12288, 2048)}},
    {false, {fixed(D, -1228, D, -819, 1920, 4505, 210, 6144, 4800, 28672, 28672), fixed(D, -3276, D, -3276, 0, 0, 100, 1638, 4800, 28672, 28672)}},
    {false, {fixed(D, 409, D, -1433, 1440, 5324, 180, 1638, 4800, 2048, 2048), fixed(D, -3276, D, -3276, 0, 0, 100, 1638, 3200, 2048, 2048)}},
    {false, {fixed(D, 409, D, -1433, 1760, 4915, 180, 1638, 4800, 2048, 2048), fixed(A, -3276, B, -3276, 0, 0, 120, 1638, 3200, 2048, 2048)}},
    {false, {fixed(D, -819, D, -1433, 3680, 4915, 220, 1638, 480, 2048, 2048), fixed(A, -3276, B, -3276, 0, 0, 100, 1638, 3200, 2048, 2048)}},
    {false, {fixed(D, -819, D, -1433, 1440, 0, 100, 1228, 7200, 2048, 2048), fixed(A, -3276, B, -3276, 0, 0, 100, 1228, 8000, 2048, 2048)}},
}};

namespace {

Point resolve(const world::World& world, std::uint32_t kind, const Point& stored) {
  if (kind == STORED) return stored;
  // This point is renewed in phases 7 and 8 alone, by after_camera. A beam aimed at it in another
  // phase would stand at the last value.
  if (kind == BOSS) return world.fight.boss_point;
  return slot_at(world, 2);
}

std::int16_t w16(std::int32_t v) { return static_cast<std::int16_t>(maths::wrap16(v)); }

// A point of the scene on the screen, with its view depth.
struct OnScreen {
  std::int32_t x = 0, y = 0, depth = 0;
};
// Expects p already shifted down by 4, as draw does it. The depth is the view's z as it comes and
// may be zero or negative for a point behind the viewer, so the caller has to bound it before
// dividing.
OnScreen on_screen(const world::World& world, const Point& p) {
  const auto v = effects::view::of_point(world.view, p);
  const std::int32_t x = static_cast<std::int32_t>(v[0]), y = static_cast<std::int32_t>(v[1]), z = static_cast<std::int32_t>(v[2]);
  const auto s = effects::view::project(x, y, z, world.projection_distance);
  return {s[0], s[1], z};
}

}  // namespace

void aim(world::World& world, std::size_t n) {
  LastFight& f = world.fight;
  const Entry& e = TABLE[std::min(n, ENTRIES - 1)];
  // The speeds also hold the progress of both ends, so this starts a new glide from 0.
  for (auto& s : f.speeds) s.fill(0);
  // n is stored unbounded, which is why step limits it again before it reads the table.
  f.beam = n;
  f.beam_on = 1;
  for (std::size_t b = 0; b < 2; ++b) {
    if (!e.both) {
      // The glide begins where the beam is now, even halfway to an earlier entry, so changing the
      // aim causes no visible jump.
      f.beams_from[b] = f.beams[b];
      continue;
    }
    const Half& h = e.halves[b];
    Beam beam;
    beam.start = resolve(world, h.start_kind, h.start);
    beam.end = resolve(world, h.end_kind, h.end);
    beam.start_lift = h.start_lift;
    beam.end_lift = h.end_lift;
    beam.width = static_cast<std::uint16_t>(h.width);
    beam.brightness = h.brightness;
    beam.cap = h.cap;
    beam.kind = 1;
    f.beams[b] = beam;
    // With start and target equal, a jump leaves step nothing to do, unless the target is a
    // character or the boss and moves on.
    f.beams_from[b] = beam;
  }
}

void move_end(Point& out, std::int32_t& out_lift, std::int16_t& progress, std::int16_t& speed, const Point& target,
              std::int32_t target_lift, const Point& from, std::int32_t from_lift, std::uint16_t limit,
              std::int32_t dt) {
  const std::int32_t t = progress;
  // Speed builds up by 2 * dt a frame. With dt 136 and a limit of 2048 the first frame gives speed
  // 272 and progress 272 * 136 >> 12 = 9, out of 4096. Past 4096 the push turns round and brings
  // the end back.
  const std::int32_t acc = t > 4096 ? -2 * dt : 2 * dt;
  std::int32_t v = std::clamp(speed + acc, -std::int32_t{limit}, std::int32_t{limit});
  // The brake: speed may be at most ten times the way left. With dt 136 that covers about a third
  // of the rest per frame, and the end settles at 4093, where 30 * 136 >> 12 is 0. From a dt of
  // 410 on, one frame can overshoot, which the branches for t above 4096 take up.
  const std::int32_t room = 10 * std::abs(4096 - t);
  v = t <= 4096 ? std::min(v, room) : std::max(v, -room);
  speed = w16(v);
  progress = w16(t + ((speed * dt) >> 12));
  // 64 bits are needed, as a distance of 524288 times 4096 no longer fits in 32.
  const std::int64_t p = progress;
  out_lift = static_cast<std::int32_t>(from_lift + ((std::int64_t{target_lift} - from_lift) * p >> 12));
  for (std::size_t k = 0; k < 3; ++k) {
    out[k] = static_cast<std::int32_t>(from[k] + ((std::int64_t{target[k]} - from[k]) * p >> 12));
  }
}

void step(world::World& world) {
  LastFight& f = world.fight;
  const std::int32_t dt = world.clock.delta_time;
  const Entry& e = TABLE[std::min<std::uint64_t>(f.beam, ENTRIES - 1)];
  for (std::size_t b = 0; b < 2; ++b) {
    const Half& h = e.halves[b];
    Beam& c = f.beams[b];
    const Beam& from = f.beams_from[b];
    auto& v = f.speeds[b];
    const Point start = resolve(world, h.start_kind, h.start), end = resolve(world, h.end_kind, h.end);
    c.kind = h.kind;
    // Brightness changes by rate per second and lands exactly on the target once it is within one
    // step, so it cannot swing around it.
    const std::int32_t step = (std::int32_t{h.rate} * dt) >> 12;
    const std::int32_t gap = c.brightness - h.brightness;
    if (gap > step) {
      c.brightness = w16(c.brightness - step);
    } else if (gap < -step) {
      c.brightness = w16(c.brightness + step);
    } else {
      c.brightness = h.brightness;
    }
    // The cap moves per frame, not per second, and does so even when dt is 0. From 255 to 150 the
    // step is 105 / 15 + 1 = 8 and the target is reached on frame 14. The + 1 keeps the step above
    // zero for caps less than 15 apart.
    const std::int32_t r = std::abs(h.cap - from.cap) / 15 + 1;
    if (h.cap - r > c.cap) {
      c.cap = w16(c.cap + r);
    } else if (h.cap + r < c.cap) {
      c.cap = w16(c.cap - r);
    } else {
      c.cap = h.cap;
    }
    const std::int32_t d = std::int32_t{static_cast<std::uint16_t>(h.width)} - c.width;
    const std::int32_t push = (dt * 2400) >> 12;
    std::int32_t ws = v[WIDTH_SPEED] + (d >= 0 ? push : -push);
    ws = std::clamp(ws, -std::int32_t{h.width_limit}, std::int32_t{h.width_limit});
    // The width brakes like the ends do: its speed is held to about 1.95 times the gap, so a gap
    // of 1000 allows 1953. A speed still pointing the wrong way is not cut here and has to be worn
    // down by push.
    const std::int32_t most = (std::abs(d) * 8000) >> 12;
    ws = d >= 0 ? std::min(ws, most) : std::max(ws, -most);
    v[WIDTH_SPEED] = w16(ws);
    c.width = static_cast<std::uint16_t>(c.width + ((v[WIDTH_SPEED] * dt) >> 12));
    move_end(c.start, c.start_lift, v[START_PROGRESS], v[START_SPEED], start, h.start_lift, from.start,
             from.start_lift, h.start_limit, dt);
    move_end(c.end, c.end_lift, v[END_PROGRESS], v[END_SPEED], end, h.end_lift, from.end, from.end_lift,
             h.end_limit, dt);
  }
}

std::int32_t ring_level(std::size_t j) {
  if (j >= 5) return 0;
  // Reads the nine-point profile at a fifth of its length per ring, blending between neighbours.
  // Ring 1 gives u = 819, which is 307 past point 1: 3686 - 614 * 307 / 512 = 3318.
  const std::int32_t u = static_cast<std::int32_t>(4096 * j / 5);
  const std::size_t i = static_cast<std::size_t>(u / 512);
  const std::int32_t here = PROFILE[i], next = PROFILE[std::min<std::size_t>(i + 1, PROFILE.size() - 1)];
  return here + (next - here) * (u % 512) / 512;
}

std::size_t draw(const world::World& world, engine::draw2d::Canvas& canvas) {
  static const engine::scene::Name halo = engine::scene::Name::fixed("boss-halo");
  const maths::Sines sine = world.data->tables.sine;
  const float cx = static_cast<float>(canvas.width / 2), cy = static_cast<float>(canvas.height / 2);
  std::size_t added = 0;
  for (const Beam& beam : world.fight.beams) {
    // Any one of these at 0 would add nothing visible, so the quads are spared.
    if (beam.width == 0 || beam.brightness == 0 || beam.cap == 0) continue;
    const OnScreen s1 = on_screen(world, {beam.start[0] >> 4, (beam.start[1] + beam.start_lift) >> 4, beam.start[2] >> 4});
    const OnScreen s2 = on_screen(world, {beam.end[0] >> 4, (beam.end[1] + beam.end_lift) >> 4, beam.end[2] >> 4});
    std::int64_t scale = 4096;
    // The size on screen follows the start point's depth alone. At depth 1024 the scale is 4096,
    // so a width of 6480 gives a radius of 405; at 2048 it gives 202. The floor of 384 bounds the
    // size close up and prevents a division by zero.
    if ((beam.kind & 1) != 0) scale = 4194304 / std::max(std::clamp(s1.depth, 0, 65535) & ~3, 384);
    const std::int64_t radius_full = (scale * (beam.width >> 4)) >> 12;
    std::array<std::array<engine::draw2d::Point, 16>, 6> ring{};
    std::array<engine::scene::Rgb, 6> colour{};
    for (std::size_t j = 0; j < 6; ++j) {
      const std::int64_t u = 4096 * static_cast<std::int64_t>(j) / 5;
      const std::int64_t x = s1.x + (((std::int64_t{s2.x} - s1.x) * u) >> 12);
      const std::int64_t y = s1.y + (((std::int64_t{s2.y} - s1.y) * u) >> 12);
      const std::int64_t radius = (u * radius_full) >> 12;
      for (std::size_t k = 0; k < 16; ++k) {
        // Dividing by 15 puts point 15 at 4096, a full turn, so it meets point 0 and fifteen quads
        // close the ring.
        const auto a = static_cast<std::int32_t>(4096 * static_cast<std::int64_t>(k) / 15);
        ring[j][k] = {static_cast<float>(x + ((radius * maths::cos(sine, a)) >> 12)) + cx,
                      static_cast<float>(y + ((radius * maths::sin(sine, a)) >> 12)) + cy};
      }
      const std::int32_t h = ring_level(j);
      const auto part = [&](std::int32_t w) {
        // With brightness 4505 and cap 150, ring 0 reaches the cap in every channel, while ring 4
        // comes to 26, 20 and 15, a warm tint. The cap must not exceed 255, or the cast to a byte
        // would wrap.
        return static_cast<std::uint8_t>(std::min<std::int32_t>(beam.cap, (((h * w) >> 12) * beam.brightness) >> 12));
      };
      colour[j] = {part(250), part(200), part(150)};
    }
    for (std::size_t j = 0; j < 5; ++j) {
      for (std::size_t k = 0; k < 15; ++k) {
        engine::draw2d::Draw d;
        d.kind = engine::draw2d::Kind::Shaded;
        d.quad = true;
        d.corners = {ring[j][k], ring[j][k + 1], ring[j + 1][k], ring[j + 1][k + 1]};
        d.colours = {colour[j], colour[j], colour[j + 1], colour[j + 1]};
        d.blend = engine::draw2d::Blend::Add;
        // The light records the index its quad is about to get, so it has to be pushed before the
        // quad.
        canvas.lights.push_back({static_cast<std::uint32_t>(canvas.draws.size()), halo});
        canvas.draws.push_back(d);
        ++added;
      }
    }
  }
  return added;
}

void spark(world::World& world, std::uint16_t size, std::uint16_t chance, const Point& place) {
  const std::int32_t dt = world.clock.delta_time;
  RandomPair& r = world.fight.random;
  std::uint32_t a = r.a, h = r.a;
  if (dt != 0) {
    // Chance, angle and height each get their own number. A chance of 4096 always passes, because
    // the masked value is at most 4095.
    if ((r.next() & 0xFFF) >= chance) return;
    a = r.next();
    h = r.next();
  } else if ((r.a & 0xFFF) >= chance) {
    return;
  }
  const auto angle = static_cast<std::int32_t>(a & 0xFFF);
  const auto height = static_cast<std::int32_t>(h & 0x7FFF);
  const std::int32_t half = size / 2;
  const maths::Sines sine = world.data->tables.sine;
  const Point boss = world.chars.slots.size() >= 5 ? slot_at(world, 4) : Point{};
  // The target lies on a circle of radius size round slot 4, but its height is centred on y 0, not
  // on the creature: size 12288 gives -3072 to 3071. A size below 2 makes half 0, and the test
  // avoids a remainder by zero.
  const Point target{maths::add(boss[0], (std::int32_t{size} * maths::sin(sine, angle)) >> 12),
                     (half == 0 ? height : height % half) - size / 4,
                     maths::add(boss[2], (std::int32_t{size} * maths::cos(sine, angle)) >> 12)};
  effects::bolts::cutscene_bolt(world, place, target, 2048, 2048);
}

}  // namespace game::maps::places::map7_s03::beams
