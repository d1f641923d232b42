// The endings' spark bursts, whose heat grid is drawn as coloured screen
// bands, and the flash star with its corona over one of three fixed points.
#include <algorithm>

#include "game/src/effects/bolts.hpp"
#include "game/src/effects/ending.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/world.hpp"

namespace game::effects::ending {

namespace {

constexpr std::int32_t BURST_SOUND = 1694;
constexpr std::uint16_t HEAT_BAND = 339, FLASH_BAND = 340;
constexpr std::int32_t FLASH_DEPTH = 300;
// This caps one call of spark_burst. When fewer idle sparks remain in the pool, the burst starts
// only those.
constexpr std::size_t STARTED_PER_BURST = 30;

// The fire ramp by heat: straight lines between the given rows.
constexpr std::array<std::uint32_t, 256> PALETTE = [] {
  struct Row {
    int heat, r, g, b;
  };
  // The rows must rise strictly in heat, since equal neighbours would give a span of 0 and a
  // division by zero. They must also run from 0 to 255, so that each entry is written.
  constexpr Row ROWS[] = {{0, 0, 0, 0},       {1, 1, 0, 0},       {16, 23, 6, 1},     {32, 47, 12, 3},
                          {48, 71, 19, 5},    {64, 79, 36, 4},    {96, 97, 72, 2},    {128, 128, 95, 2},
                          {160, 160, 118, 2}, {192, 192, 141, 1}, {224, 224, 164, 1}, {255, 255, 187, 0}};
  std::array<std::uint32_t, 256> p{};
  for (std::size_t i = 0; i + 1 < std::size(ROWS); ++i) {
    const Row a = ROWS[i], b = ROWS[i + 1];
    // The upper row is included, so a heat shared by two spans is written twice, with the same
    // colour both times.
    for (int h = a.heat; h <= b.heat; ++h) {
      const int span = b.heat - a.heat, at = h - a.heat;
      // Heat 24 lies halfway between the rows for 16 and 32, so red is 23 + 24 * 8 / 16 = 35,
      // green 9 and blue 2.
      const auto lerp = [&](int x, int y) { return static_cast<std::uint32_t>(x + (y - x) * at / span); };
      p[static_cast<std::size_t>(h)] = lerp(a.r, b.r) | (lerp(a.g, b.g) << 8) | (lerp(a.b, b.b) << 16);
    }
  }
  return p;
}();

constexpr std::array<std::array<std::int32_t, 3>, 3> FLASH_POINTS = {
    {{40960, -256, -17920}, {35840, -256, -14080}, {25600, -307, -25600}}};
// Nine colours bound the eight rings in draw_flash: ring j runs from entry j to entry j + 1. The
// closing 0 lets the outermost ring fade to black. Red is in the low byte, as in PALETTE.
constexpr std::array<std::uint32_t, 9> CORONA = {
    178 | (163 << 8) | (159 << 16), 144 | (130 << 8) | (136 << 16), 113 | (100 << 8) | (116 << 16),
    90 | (76 << 8) | (101 << 16),  67 | (52 << 8) | (86 << 16),    45 | (28 << 8) | (71 << 16),
    26 | (13 << 8) | (50 << 16),   13 | (6 << 8) | (25 << 16),     0};

std::uint32_t draw(world::World& world) { return world.random.next(); }

// Starts this step's band list on its first use in the step.
void start_bands(world::World& world) {
  auto& e = world.effects.ending;
  const auto now = static_cast<std::uint32_t>(world.clock.ticks);
  // update_sparks and draw_flash both come through here. Whichever runs first in a step empties
  // the list, and the other then appends to it. The valid flag forces the first clearing even if
  // the stored stamp happens to match.
  if (e.bands_valid == 1 && e.bands_frame == now) return;
  e.bands.clear();
  // Group numbers restart with the list, so the same drawing order gives the same band ids from
  // step to step.
  e.spark_groups = e.flash_groups = 0;
  e.bands_valid = 1;
  e.bands_frame = now;
}

// Pushes a coordinate 4 further from zero; zero itself goes to -4. So 1 becomes 5, and nothing
// from -3 to 4 comes out.
std::int32_t away(std::int32_t a) { return a > 0 ? a + 4 : a - 4; }

}  // namespace

// Gives both arrays their full size. Until this has run, update_sparks returns at once and
// spark_burst finds no spark to start.
void clear_sparks(world::World& world) {
  auto& e = world.effects.ending;
  e.spark_heat.assign(SPARK_COLUMNS * SPARK_ROWS, 0);
  e.sparks.assign(SPARK_COUNT, EndingSpark{});
  e.burst_level = 255;
}

// Picks a random centre, asks for the sound there and wakes idle sparks around it. Movement and
// drawing are left to update_sparks. A full burst makes 3 + 30 * 6 = 183 draws of its own.
void spark_burst(world::World& world) {
  auto& e = world.effects.ending;
  if (e.sparks_off != 0) return;
  const maths::Sines table = world.data->tables.sine;
  // Separate variables fix the order of the three draws. They give x from -16383 to 16384, y from
  // 18433 to 26624 and z from -32767 to 32767.
  const std::uint32_t r1 = draw(world), r2 = draw(world), r3 = draw(world);
  const std::array<std::int32_t, 3> centre{static_cast<std::int32_t>(r1 >> 17) - 16383,
                                           static_cast<std::int32_t>(r2 >> 19) + 18433,
                                           static_cast<std::int32_t>(r3 >> 17) * 2 - 32767};
  // Only the sound depends on this test; the sparks start either way.
  if (voice_free(world)) {
    // The centre is in sixteenths of spark_base's unit, hence the shift by 4 before adding.
    // update_sparks goes the other way and shifts the spark's offset down by 4.
    sound::requests::sfx::play_at_with_pitch(world, BURST_SOUND,
                                             {maths::add(maths::shl(e.spark_base[0], 4), centre[0]),
                                              maths::add(maths::shl(e.spark_base[1], 4), centre[1]),
                                              maths::add(maths::shl(e.spark_base[2], 4), centre[2])},
                                             e.burst_level, 0);
  }
  std::size_t started = 0;
  for (auto& s : e.sparks) {
    if (started == STARTED_PER_BURST) break;
    if (s.active != 0) continue;
    std::int32_t angles[4];
    // Angles count 4096 to the full turn. The first two aim the outward direction p, the last two
    // the scatter q.
    for (auto& a : angles) a = static_cast<std::int32_t>((draw(world) >> 17) & 4095);
    const auto sn = [&](std::int32_t t) { return maths::sin(table, t); };
    const auto cs = [&](std::int32_t t) { return maths::cos(table, t); };
    const std::array<std::int32_t, 3> p{(cs(angles[0]) * sn(angles[1])) >> 12, sn(angles[0]),
                                        (cs(angles[0]) * cs(angles[1])) >> 12};
    // The scatter is a second direction of its own, scaled by 2457 / 4096, about 0.6 of p's
    // length.
    const std::array<std::int32_t, 3> q{(((cs(angles[2]) * sn(angles[3])) >> 12) * 2457) >> 12,
                                        (sn(angles[2]) * 2457) >> 12,
                                        (((cs(angles[2]) * cs(angles[3])) >> 12) * 2457) >> 12};
    // The spark starts about 4096 from the centre, already on its way out: four times p carries it
    // outward and q bends its path.
    s.x = centre[0] + p[0];
    s.y = centre[1] + p[1];
    s.z = centre[2] + p[2];
    s.speed_x = 4 * p[0] + q[0];
    s.speed_y = 4 * p[1] + q[1];
    s.speed_z = 4 * p[2] + q[2];
    // Shifted down by 4, this is 255, the hottest palette entry. Life is one higher and must fall
    // below zero, so a spark is cold before it is freed.
    s.heat = 4095;
    s.life = 4096;
    // A delay of 0 still counts as waiting in update_sparks, so the first update only takes the
    // delay below zero and movement begins with the next.
    s.delay = 0;
    s.active = 1;
    // The results are dropped, but the calls still advance the world's shared generator. Removing
    // them would change what later draws return.
    draw(world);
    draw(world);
    ++started;
  }
}

// Stamps the moving sparks onto the heat grid, spreads the heat, then turns warm cells into bands.
// With sparks_off set the sparks stand still, but heat already on the grid is still spread and
// drawn.
void update_sparks(world::World& world) {
  auto& e = world.effects.ending;
  if (e.sparks.empty() || e.spark_heat.size() < SPARK_COLUMNS * SPARK_ROWS) return;
  const std::int32_t dt = world.clock.delta_time;
  const std::array<std::int64_t, 3> base{e.spark_base[0], e.spark_base[1], e.spark_base[2]};
  const std::int64_t dz = view::of_point(world.view, base)[2];
  // A view depth of 4000 gives 1000 + 320 = 1320. The clamp keeps the result between 320 and
  // 16703.
  e.spark_depth = static_cast<std::int32_t>(std::clamp<std::int64_t>(dz, 0, 65535) >> 2) + 320;
  if (e.sparks_off == 0) {
    const std::int64_t h = world.projection_distance;
    for (auto& s : e.sparks) {
      if (s.active == 0) continue;
      if (s.delay >= 0) {
        s.delay = maths::sub(s.delay, dt);
        continue;
      }
      const auto at = view::of_point(world.view, std::array<std::int64_t, 3>{base[0] + (s.x >> 4), base[1] + (s.y >> 4), base[2] + (s.z >> 4)});
      // Depth is held to at least 1, so a spark at or behind the eye cannot divide by zero or flip
      // the sign of the scale.
      const std::int64_t q = maths::screen_scale(std::clamp<std::int64_t>(at[2], 1, 65535), h);
      const std::int32_t sx = away(maths::wrap16(static_cast<std::int32_t>(((q * at[0]) >> 16) + 164)));
      const std::int32_t sy = away(maths::wrap16(static_cast<std::int32_t>(((q * at[1]) >> 16) + 100)));
      // The window limits the cell to columns 1 to 40 and rows 1 to 24, which the added 41 moves
      // down to rows 2 to 25. At (168, 104) the index is 21 + 13 * 41 + 41 = 595. Without the test
      // a spark off the screen would write outside its row or the array.
      if (sx >= 8 && sx <= 327 && sy >= 8 && sy <= 199) {
        e.spark_heat[static_cast<std::size_t>((sx >> 3) + (sy >> 3) * 41 + 41)] =
            static_cast<std::uint8_t>(std::min(255, s.heat >> 4));
      }
      // The place was stamped before this move. A delta of 4096 covers the full speed, and the
      // 64-bit product keeps a fast spark from overflowing.
      s.x = maths::add(s.x, static_cast<std::int32_t>((std::int64_t{s.speed_x} * dt) >> 12));
      s.y = maths::add(s.y, static_cast<std::int32_t>((std::int64_t{s.speed_y} * dt) >> 12));
      s.z = maths::add(s.z, static_cast<std::int32_t>((std::int64_t{s.speed_z} * dt) >> 12));
      s.heat = std::max(0, maths::sub(s.heat, dt));
      s.life = maths::sub(s.life, dt);
      if (s.life < 0) s.active = 0;
    }
  }
  bolts::spread_heat(e.spark_heat, 1, 25);
  start_bands(world);
  const std::uint64_t g = e.spark_groups++;
  // For a depth of 4000 this is 1320 / 2 + 250 = 910; from 13104 on it stays at 2036.
  const std::int32_t first = dz < 13104 ? e.spark_depth / 2 + 250 : 2036;
  const auto heat = [&e](std::size_t i, std::size_t k) { return PALETTE[e.spark_heat[i * SPARK_COLUMNS + k]]; };
  // Each cell also reads the row below and the column to the right, so the last ones used are row
  // 25 and column 40.
  for (std::size_t i = 1; i <= 24; ++i) {
    for (std::size_t k = 0; k <= 39; ++k) {
      const std::uint32_t tl = heat(i, k), tr = heat(i, k + 1), bl = heat(i + 1, k), br = heat(i + 1, k + 1);
      // Only heat 0 maps to colour 0, so a cell is skipped just when all four of its corners are
      // cold.
      if ((tl | tr | bl | br) == 0) continue;
      const auto x = static_cast<std::int32_t>(k), y = static_cast<std::int32_t>(i);
      const std::array<std::int32_t, 2> ptl{8 * x - 156, 8 * y - 100}, ptr{8 * x - 148, 8 * y - 100},
          pbl{8 * x - 156, 8 * y - 92}, pbr{8 * x - 148, 8 * y - 92};
      ScreenBand b;
      // Neighbouring cells list their corners in mirrored order. Corners and colours must be
      // swapped together, or a colour would land on the wrong side.
      if (((i + k) & 1) != 0) {
        b.corners = {ptr, ptl, pbr, pbl};
        b.colours = {tr, tl, br, bl};
      } else {
        b.corners = {ptl, ptr, pbl, pbr};
        b.colours = {tl, tr, bl, br};
      }
      // The cell part reaches at most 41 * 24 + 39 + 1 = 1024, so groups spaced 2048 apart cannot
      // share an id.
      b.id = engine::scene::id_of(HEAT_BAND, g * 2048 + 41 * i + k + 1);
      b.depth = first - 10 * (y - 1);
      e.bands.push_back(b);
    }
  }
}

// Appends n four-cornered points around (cx, cy), lit only at the centre. Ids and depth are left
// for the caller to fill in.
void star(std::vector<ScreenBand>& bands, std::int32_t n, std::int32_t start, std::int32_t spike, std::int32_t valley,
          std::int32_t cx, std::int32_t cy, std::uint32_t colour, maths::Sines table) {
  if (n <= 0) return;
  // Half the angle of one point: 16 points give t = 128, so each spans 256 with its spike in the
  // middle.
  const std::int32_t t = (4096 / n) / 2;
  const auto at = [&](std::int32_t radius, std::int32_t angle) {
    return std::array<std::int32_t, 2>{cx + ((radius * maths::sin(table, angle)) >> 12),
                                       cy + ((radius * maths::cos(table, angle)) >> 12)};
  };
  std::int32_t g = start;
  for (std::int32_t i = 0; i < n; ++i) {
    ScreenBand b;
    b.corners = {at(valley, g), std::array<std::int32_t, 2>{cx, cy}, at(spike, g + t), at(valley, g + 2 * t)};
    b.colours = {0, colour, 0, 0};
    bands.push_back(b);
    g += 2 * t;
  }
}

void draw_flash(world::World& world, std::int32_t point) {
  if (point < 0 || point > 2) return;
  auto& e = world.effects.ending;
  const auto& f = FLASH_POINTS[static_cast<std::size_t>(point)];
  const auto at = view::of_point(world.view, std::array<std::int64_t, 3>{f[0], f[1], f[2]});
  const std::int64_t h = world.projection_distance;
  const std::int64_t q = maths::screen_scale(std::clamp<std::int64_t>(at[2], 1, 65535), h);
  const auto cx = static_cast<std::int32_t>((q * at[0]) >> 16), cy = static_cast<std::int32_t>((q * at[1]) >> 16);
  const std::int64_t below = at[2] + 1;
  const std::int64_t b = below == 0 ? -1 : 200 * h / below;
  // Size grows as the point comes nearer, and above 100 nothing is drawn. The return comes before
  // the turn and the band list are touched.
  if (b > 100) return;
  const auto size = static_cast<std::int32_t>(b);
  // Only the first star uses the turn. At 4 per drawn flash it comes round after 1024 of them.
  const std::int32_t m = e.flash_turn;
  e.flash_turn = maths::add(e.flash_turn, 4);
  start_bands(world);
  const std::uint64_t g = e.flash_groups++;
  // Spark bands may already be in the list; this index keeps the closing loop to the flash's own
  // bands.
  const std::size_t from = e.bands.size();
  const maths::Sines table = world.data->tables.sine;
  const std::uint32_t grey = 20 | (20 << 8) | (20 << 16), warm = 32 | (32 << 8) | (16 << 16);
  // With size 50 the spikes reach 61 and the valleys 36, while the four long spikes below reach
  // 183 and their valleys 18.
  star(e.bands, 16, m, (size * 5000) >> 12, (size * 3000) >> 12, cx, cy, grey, table);
  star(e.bands, 12, 0, (size * 5000) >> 12, (size * 3000) >> 12, cx, cy, grey, table);
  star(e.bands, 4, -512, (size * 15000) >> 12, (size * 1500) >> 12, cx, cy, warm, table);
  const std::int32_t c = 3 * size / 2;
  for (std::int32_t i = 0; i < 4096; i += 128) {
    // Steps along the wedge's two edges, in 4096ths of a pixel.
    const std::int32_t ax = c * maths::sin(table, i) / 8, ay = c * maths::cos(table, i) / 8;
    const std::int32_t bx = c * maths::sin(table, i + 128) / 8, by = c * maths::cos(table, i + 128) / 8;
    for (std::int32_t j = 0; j < 8; ++j) {
      ScreenBand band;
      // At j = 0 both inner corners fall on the centre, so the first ring closes to a point.
      band.corners = {std::array<std::int32_t, 2>{cx + ((ax * j) >> 12), cy + ((ay * j) >> 12)},
                      std::array<std::int32_t, 2>{cx + ((ax * (j + 1)) >> 12), cy + ((ay * (j + 1)) >> 12)},
                      std::array<std::int32_t, 2>{cx + ((bx * j) >> 12), cy + ((by * j) >> 12)},
                      std::array<std::int32_t, 2>{cx + ((bx * (j + 1)) >> 12), cy + ((by * (j + 1)) >> 12)}};
      const auto inner = CORONA[static_cast<std::size_t>(j)], outer = CORONA[static_cast<std::size_t>(j + 1)];
      band.colours = {inner, outer, inner, outer};
      e.bands.push_back(band);
    }
  }
  for (std::size_t k = from; k < e.bands.size(); ++k) {
    // A flash has 16 + 12 + 4 star points and 32 * 8 corona pieces, 288 in all, which fits the 512
    // ids set aside for each group.
    e.bands[k].id = engine::scene::id_of(FLASH_BAND, g * 512 + (k - from));
    e.bands[k].depth = FLASH_DEPTH;
  }
}

}  // namespace game::effects::ending
