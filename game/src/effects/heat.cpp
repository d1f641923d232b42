/*
 * Simulates and draws a screen-space heat grid fed by flying sparks. Starting an effect gives its
 * sparks velocities and clears the grid. Each update then projects the sparks, writes their heat
 * into cells, moves them and blurs the grid in place. Drawing turns neighbouring cells into
 * additive quads placed around the screen point which that update stored, so it must follow the
 * update within the same clock tick, or nothing is handed over. Blasts and bursts share this path
 * and differ in their constants, colours and whether sparks wait.
 */
#include "game/src/effects/heat.hpp"

#include <algorithm>

#include "engine/core/src/scene.hpp"
#include "game/src/effects/items.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/world.hpp"

namespace game::effects::heat {
namespace {

using maths::Matrix;

// Sums of four bytes reach at most 1020, so with a cooling of zero or more the result stays within
// 0 to 255 and fits a cell.
std::int32_t spread_of(std::int32_t s, std::int32_t cooling) { return std::max(0, (s >> 2) - cooling); }

// Row r of m dotted with v, shifted back to Q12 (floor).
std::int32_t row_dot(const Matrix& m, std::size_t r, const Point& v) {
  // Summed in 64 bits because three products of 16-bit values can pass the 32-bit range before the
  // shift.
  const std::int64_t sum =
      std::int64_t{m[r][0]} * v[0] + std::int64_t{m[r][1]} * v[1] + std::int64_t{m[r][2]} * v[2];
  return static_cast<std::int32_t>(sum >> 12);
}

// Moved away from zero by n.
std::int32_t away(std::int32_t v, std::int32_t n) { return v > 0 ? v + n : v - n; }

std::int16_t w16(std::int32_t v) { return static_cast<std::int16_t>(maths::wrap16(v)); }

// The part of a frame that both kinds of grid share: the sparks projected
// and stamped, then moved.
struct Stamping {
  // Filled by position in update and update_burst, so reordering these fields silently changes
  // both effects.
  std::int32_t offset_x, offset_y;
  std::int32_t away_by;
  std::int32_t cell;
  std::int32_t low, high_y;  // gx >= low, low <= gy <= high_y
  std::size_t width;
  bool waits;  // a blast's sparks wait and slow down; a burst's do not
  std::int32_t cooling;
};

void stamp_and_move(Blast& blast, const world::World& world, const Stamping& s) {
  const std::int32_t dt = world.clock.delta_time;
  const std::int32_t h = world.projection_distance;
  const Turned turned = turned_view(world, blast);
  blast.screen = view::project(turned.t[0], turned.t[1], turned.t[2], h);
  for (Spark& spark : blast.sparks) {
    // Time runs down the wait, but movement below is a fixed step per call. A waiting spark
    // neither stamps, moves nor cools.
    if (s.waits && spark.wait >= 0) {
      spark.wait = maths::sub(spark.wait, dt);
      continue;
    }
    const Point p{maths::wrap16(spark.place[0] >> 8), maths::wrap16(spark.place[1] >> 8),
                  maths::wrap16(spark.place[2] >> 8)};
    const std::int32_t d = maths::add(turned.t[2], row_dot(turned.m, 2, p));
    const std::int32_t vx = maths::add(turned.t[0], row_dot(turned.m, 0, p));
    const std::int32_t vy = maths::add(turned.t[1], row_dot(turned.m, 1, p));
    const auto on = view::project(vx, vy, d, h);
    // Zero moves to the negative side. For a blast (low 4, away 2) an offset of 1 becomes 3 and is
    // rejected, while 2 becomes 4 and lands in column 1, so column 0 is never stamped.
    const std::int32_t gx = away(maths::wrap16(on[0] - blast.screen[0] + s.offset_x), s.away_by);
    const std::int32_t gy = away(maths::wrap16(on[1] - blast.screen[1] + s.offset_y), s.away_by);
    if (gx >= s.low && gy >= s.low && gy <= s.high_y) {
      const std::size_t column = static_cast<std::size_t>(gx / s.cell);
      const std::size_t cell = static_cast<std::size_t>(gy / s.cell + 1) * s.width + column;
      // The column test keeps a spark beyond the right edge from landing in the next row. Heat
      // replaces the cell instead of adding to it, so the last spark in the list wins, even one
      // cooled to 0.
      if (column < s.width && cell < blast.grid.size()) blast.grid[cell] = static_cast<std::uint8_t>(spark.heat);
    }
    for (std::size_t k = 0; k < 3; ++k) spark.place[k] = maths::add(spark.place[k], spark.velocity[k]);
    // A blast's spark starts at -6552, so its first move uses that; then -6961 is raised to -4096,
    // where it stays.
    if (s.waits) spark.velocity[2] = static_cast<std::int16_t>(std::max(spark.velocity[2] - 409, -4096));
    spark.heat = std::max(0, spark.heat - s.cooling);
  }
  // hand_over_grid compares this stamp with the clock to tell a fresh grid from a stale one.
  blast.updated = 1;
  blast.stamp = static_cast<std::uint32_t>(world.clock.ticks);
}

}  // namespace

void Grid::spread(std::span<std::uint8_t> cells, std::size_t n, std::size_t count, maths::Random* random,
                  std::int32_t cooling) {
  // Rows 0 and count + 1 are read as borders but never written, hence the two extra rows. A grid
  // that is too small is left untouched.
  if (n == 0 || cells.size() < n * (count + 2)) return;
  for (std::size_t r = 1; r <= count; ++r) {
    std::uint8_t* row = cells.data() + r * n;
    const std::uint8_t* above = row - n;
    const std::uint8_t* below = row + n;
    for (std::size_t c = 0; c < n; ++c) {
      std::int32_t s = 0;
      if (c == 0) {
        s = (n > 1 ? row[1] : 0) + below[0];
      } else if (c + 1 < n) {
        // The left and upper cells already hold this pass's values, the right and lower ones the
        // previous values, so the scan order shapes the result.
        s = row[c - 1] + above[c] + row[c + 1] + below[c];
      } else {
        // Edge columns still divide by four: with neighbours of 100 and no cooling, this side gets
        // 25 and the left side 50.
        s = below[c];
      }
      row[c] = static_cast<std::uint8_t>(spread_of(s, cooling));
      // One draw per cell whatever its heat, with 1 chance in 4096 of going cold. Skipping draws
      // would shift the random sequence for later users.
      if (random && ((random->next() >> 17) & 0xFFF) == 0) row[c] = 0;
    }
  }
}

std::uint32_t blast_colour(std::uint8_t v) {
  // Scales by about 0.82 in fixed point: 255 gives 209, so full heat is 0xD1D1FF with red in the
  // low byte.
  const std::uint32_t gb = (std::uint32_t{v} * 6875473u) >> 23;
  return v | (gb << 8) | (gb << 16);
}

// Red only, at about half strength: 255 gives 130, and a heat of 1 already rounds down to black.
std::uint32_t burst_colour(std::uint8_t v) { return (std::uint32_t{v} * 4276610u) >> 23; }

Turned turned_view(const world::World& world, const Blast& blast) {
  Matrix r{};
  maths::rotation(r, world.data->tables.sine, {0, blast.angle, 0}, 2);
  const camera::View& camera = world.view;
  Turned out;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      // Passes column j of the blast's rotation through the camera, so out.m takes a spark's
      // offset straight to view axes.
      const std::int64_t sum = view::turn(camera, i, std::array<std::int64_t, 3>{r[0][j], r[1][j], r[2][j]});
      out.m[i][j] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, -32768, 32767));
    }
  }
  const Point eye = camera.eye;
  const Point back{-eye[0], -eye[1], -eye[2]};
  for (std::size_t i = 0; i < 3; ++i) {
    out.t[i] = maths::add(static_cast<std::int32_t>(view::turn(camera, i, blast.origin)),
                          static_cast<std::int32_t>(view::turn(camera, i, back)));
  }
  return out;
}

void start(Blast& blast, const data::GameData& data, maths::Random& random, std::int32_t x0, std::int32_t z0,
           std::int32_t x1, std::int32_t z1) {
  const maths::Sines sine = data.tables.sine;
  const std::int32_t dx = maths::sub(x1, x0), dz = maths::sub(z1, z0);
  // The origin lies a quarter of the way from the first point to the second.
  const std::int32_t gx = maths::add(x0, dx / 4), gz = maths::add(z0, dz / 4);
  blast.sparks.assign(BLAST_SPARKS, Spark{});
  for (Spark& s : blast.sparks) {
    const std::int32_t a = static_cast<std::int32_t>((random.next() >> 17) & 0xFFF);
    const std::int32_t sn = maths::sin(sine, a), cs = maths::cos(sine, a);
    const std::int32_t speed = static_cast<std::int32_t>((random.next() >> 17) & 0xFFF) * 6 + 12288;
    s.velocity = {w16((cs * speed) >> 12), w16((sn * speed) >> 12), -6552};
  }
  blast.angle = maths::atan2(dx, dz);
  blast.origin = {gx >> 4, -256, gz >> 4};
  blast.delay = 0;
  blast.grid.assign(BLAST_CELLS, 0);
}

void update(Blast& blast, const world::World& world, maths::Random* random) {
  // The call that uses up the delay still returns, so stamping begins on the next one and no grid
  // is drawn meanwhile.
  if (blast.delay > 0) {
    blast.delay = maths::sub(blast.delay, world.clock.delta_time);
    return;
  }
  // The highest accepted y, 243, gives row 243 / 4 + 1 = 61, the last row spread writes. Change
  // these limits together.
  stamp_and_move(blast, world, {82, 122, 2, 4, 4, 243, BLAST_WIDTH, true, 20});
  Grid::spread(blast.grid, BLAST_WIDTH, 61, random);
}

void start_burst(Blast& b, const data::GameData& data, maths::Random& random, const Point& place) {
  const maths::Sines sine = data.tables.sine;
  b.sparks.assign(BURST_SPARKS, Spark{});
  for (Spark& s : b.sparks) {
    const std::int32_t a = static_cast<std::int32_t>((random.next() >> 17) & 0xFFF);
    // Two angles give a direction on a sphere, so every spark leaves at about the same speed,
    // 2457.
    const std::int32_t vy = (maths::sin(sine, a) * 2457) >> 12, h = (maths::cos(sine, a) * 2457) >> 12;
    const std::int32_t c = static_cast<std::int32_t>((random.next() >> 17) & 0xFFF);
    s.velocity = {w16((h * maths::sin(sine, c)) >> 12), w16(vy), w16((h * maths::cos(sine, c)) >> 12)};
  }
  b.angle = 0;
  b.origin = {place[0] >> 4, place[1] >> 4, place[2] >> 4};
  b.grid.assign(BURST_CELLS, 0);
}

void update_burst(Blast& b, const world::World& world) {
  stamp_and_move(b, world, {49, 49, 1, 2, 2, 97, BURST_WIDTH, false, 8});
  Grid::spread(b.grid, BURST_WIDTH, 49, nullptr);
}

void hand_over_grid(const world::World& world, engine::scene::Frame& frame, const Blast& blast, const Look& look) {
  if (blast.updated != 1 || blast.stamp != static_cast<std::uint32_t>(world.clock.ticks) || blast.grid.empty() ||
      look.width < 2 || look.rows < 2) {
    return;
  }
  const auto z = static_cast<std::int32_t>(view::of_point(world.view, blast.origin)[2]);
  if (z < 1) return;
  static const items::Name halo = items::light("boss-halo");
  const auto width = static_cast<std::size_t>(look.width);
  const auto colour_at = [&](std::size_t r, std::size_t c) -> std::uint32_t {
    const std::size_t i = r * width + c;
    // The last pass reads one row past look.rows - 1; cells outside the grid count as cold.
    return i < blast.grid.size() ? look.colour(blast.grid[i]) : look.colour(0);
  };
  const auto rgb = [](std::uint32_t c) {
    return engine::scene::Rgb{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                              static_cast<std::uint8_t>(c >> 16)};
  };
  for (std::size_t r = 1; r < static_cast<std::size_t>(look.rows); ++r) {
    for (std::size_t i = 0; i + 1 < width; ++i) {
      const std::uint32_t c00 = colour_at(r, i), c01 = colour_at(r, i + 1), c10 = colour_at(r + 1, i),
                          c11 = colour_at(r + 1, i + 1);
      // Black corners add nothing under additive blending, so the quad is dropped.
      if (((c00 | c01 | c10 | c11) & 0xFFFFFF) == 0) continue;
      const std::int32_t xl = blast.screen[0] - look.left + look.cell * static_cast<std::int32_t>(i + 1);
      const std::int32_t xr = xl + look.cell;
      const std::int32_t yt = blast.screen[1] - look.top + look.cell * static_cast<std::int32_t>(r);
      const std::int32_t yb = yt + look.cell;
      const auto tl = view::at_screen(world, xl, yt, z), tr = view::at_screen(world, xr, yt, z),
                 bl = view::at_screen(world, xl, yb, z), br = view::at_screen(world, xr, yb, z);
      engine::scene::Shaded s;
      // Mirrors the corner order on alternate cells in a checkerboard. Colours must be swapped the
      // same way to stay on their corners.
      if (((r + 1 + i) & 1) == 0) {
        s.corners = {tr, tl, br, bl};
        s.colours = {rgb(c01), rgb(c00), rgb(c11), rgb(c10)};
      } else {
        s.corners = {tl, tr, bl, br};
        s.colours = {rgb(c00), rgb(c01), rgb(c10), rgb(c11)};
      }
      engine::scene::Item it = items::base();
      it.shape = s;
      it.light = halo;
      // The cell number keeps ids distinct within a grid; grids sharing a tag would produce the
      // same ids.
      it.id = (std::uint64_t{look.tag} << 48) | (r * width + i + 1);
      it.blend = engine::scene::Blend::Add;
      frame.hand_item(it);
    }
  }
}

}  // namespace game::effects::heat
