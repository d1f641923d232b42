#include "testing/src/road/plan.hpp"

#include <algorithm>
#include <cmath>

#include "testing/src/road/plan_layers.hpp"
#include "testing/src/road/roster.hpp"

namespace testing::road::plan {
namespace {

// The rooms of a kind stand on a 3 x 3 grid of spots 14 m apart in the
// cell, each drawn only from within 7 m of its middle.
constexpr std::int32_t PITCH = 3584, FIRST = 1536, REACH = 1792;

}  // namespace

Music music_of(std::size_t m, std::string_view name) {
  using music = roster::Music;
  Music out;
  out.song = static_cast<std::int8_t>(2 + m % 38);
  // The routine the place runs, by the road's own table.
  const music routine = roster::of(name).music;
  if (routine == music::town_road || routine == music::boat) {
    // Rooms 1 to 13, 17 and 18 ask flags or the light; the others sound
    // every layer.
    out.room = 14;
  } else if (routine == music::hospital_other) {
    // Room 4 asks an item held; room 1's layers are the song's first.
    out.room = 1;
  } else if (routine == music::hospital_fog) {
    // Only its own two songs sound before the story moves on.
    out.song = m % 2 ? 25 : 16;
  } else if (routine == music::park && (out.song == 36 || out.song == 39)) {
    out.song = 38;
  } else if (routine == music::lighthouse && (out.song == 5 || out.song == 21)) {
    out.song = 6;
  } else if (routine == music::last_place) {
    // The last place names no song (1): its own routine chooses 35 when
    // the Vexarch was not seen (story flag 391 clear), which sounds from
    // the fight on (flag 577, set by the scene before it or its skip).
    out.song = 1;
    out.plays = 35;
  } else if (routine == music::last_area) {
    // The last area's songs that sound with no flag: 4 in most rooms, 14
    // and 22 by the record's room layers (room 3's: layer 1).
    static constexpr std::int8_t SONGS[] = {4, 14, 22};
    out.song = SONGS[m % 3];
    if (out.song != 4) {
      out.room = 3;
      out.room_layers = {0, 0, 0, 2};
    }
    // The layered song's place: entered in a room whose word sounds one
    // of its layers, walked into one whose word sounds the other.
    if (name == LAYERED_PLACE) {
      out.room = SOUTH_ROOM;
      out.room_layers = layered_room_layers();
    }
  }
  // No music routine; the cafe's, which waits for its creature scene's
  // flags; the Gorvane fight's, for the Gorvane; the school's after it, for
  // story flag 133.
  if (out.song != 1) out.plays = out.song;
  out.silent = routine == music::none || routine == music::cafe || routine == music::gorvane_fight ||
               routine == music::school_after;
  return out;
}

Rooms rooms_of(std::size_t m, std::string_view name) {
  if (name == LAYERED_PLACE) return layered_rooms();
  return Rooms{.bounds = {-40, 40, -40, 40}, .cells = {1, 2, 3, music_of(m, name).room}};
}

std::uint8_t room_at(const Rooms& rooms, std::int32_t x, std::int32_t z) {
  constexpr std::int64_t CELL = 40 * 4096;
  const auto& b = rooms.bounds;
  const std::int64_t rows = (b[3] - b[2]) / 40;
  const std::int64_t west = std::int64_t{b[0]} * 4096, south = std::int64_t{b[2]} * 4096;
  if (x < west || x >= std::int64_t{b[1]} * 4096 || z < south || z >= std::int64_t{b[3]} * 4096) return 0;
  const std::int64_t at = rows * ((x - west) / CELL) + (z - south) / CELL;
  return at < static_cast<std::int64_t>(rooms.cells.size()) ? rooms.cells[static_cast<std::size_t>(at)] : 0;
}

std::size_t Layout::slot(std::size_t m) const {
  std::size_t before = 0;
  for (std::size_t i = 0; i < m && i < kinds.size(); ++i) before += kinds[i] == kinds[m] ? 1 : 0;
  return before;
}

Room Layout::room(std::size_t m) const {
  const std::size_t s = slot(m) % 9;
  const std::int32_t cx = FIRST + PITCH * static_cast<std::int32_t>(s % 3);
  const std::int32_t cz = FIRST + PITCH * static_cast<std::int32_t>(s / 3);
  // The opening place is walked furthest by a new game, which begins at
  // the world's origin (its record names no start place): its room is 5 m
  // square with the origin just inside its south-west corner. Every other
  // room is 2.5 to 3 m wide and 3 to 3.75 m deep, by its number; the
  // last place's holds its fight's whole cast, its bosses far from where
  // the player takes the fight up: 12 m by 4.5 m.
  const auto n = static_cast<std::int32_t>(m);
  const bool last = m + 1 == kinds.size();
  const std::int32_t width = m == 0 ? 1280 : last ? 3072 : 640 + 64 * (n % 3);
  const std::int32_t depth = m == 0 ? 1280 : last ? 1152 : 768 + 64 * (n % 4);
  Room r;
  r.x0 = m == 0 ? -32 : cx - width / 2;
  r.x1 = r.x0 + width;
  r.z0 = m == 0 ? -32 : cz - depth / 2;
  r.z1 = r.z0 + depth;
  const std::int32_t mx = (r.x0 + r.x1) / 2, mz = (r.z0 + r.z1) / 2;
  r.area = {static_cast<std::int16_t>(mx - REACH), static_cast<std::int16_t>(mx + REACH),
            static_cast<std::int16_t>(mz - REACH), static_cast<std::int16_t>(mz + REACH)};
  return r;
}

std::array<std::int32_t, 2> Layout::entry(std::size_t m) const {
  const Room r = room(m);
  // The last place's fight is taken up 3 m in from its east wall, its
  // bosses 8 m west of that.
  const std::int32_t across = m + 1 == kinds.size() ? (r.x1 - r.x0) - 768 : (r.x1 - r.x0) / 3;
  return {16 * (r.x0 + across), 16 * (r.z0 + 128)};
}

Code code_of(std::size_t m) {
  // The pairs of different hues in order, taken 17 apart (17 and 45 share
  // no factor): places next to each other differ in both hues.
  std::vector<Code> pairs;
  for (std::uint8_t a = 0; a < HUES; ++a)
    for (std::uint8_t b = static_cast<std::uint8_t>(a + 1); b < HUES; ++b) pairs.push_back({a, b});
  return pairs[(m * 17) % pairs.size()];
}

std::array<std::uint8_t, 3> colour_of(std::uint8_t hue) {
  // Full saturation and value at 36 * hue degrees.
  const double h = 36.0 * hue / 60.0;
  const double x = 1 - std::abs(std::fmod(h, 2.0) - 1);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
  }
  const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return {byte(r), byte(g), byte(b)};
}

std::uint16_t texel_of(std::uint8_t hue) {
  const auto c = colour_of(hue);
  const auto five = [](std::uint8_t v) { return static_cast<std::uint16_t>((v * 31 + 127) / 255); };
  return static_cast<std::uint16_t>(five(c[0]) | five(c[1]) << 5 | five(c[2]) << 10);
}

bool grey(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int most = std::max({r, g, b}), least = std::min({r, g, b});
  return (most - least) * 100 < 40 * most;
}

std::optional<std::uint8_t> hue_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int most = std::max({r, g, b}), least = std::min({r, g, b});
  // Too dark or too grey to tell.
  if (most < 40 || grey(r, g, b)) return std::nullopt;
  const double d = most - least;
  double h;
  if (most == r) {
    h = std::fmod((g - b) / d + 6.0, 6.0);
  } else if (most == g) {
    h = (b - r) / d + 2.0;
  } else {
    h = (r - g) / d + 4.0;
  }
  const double degrees = h * 60.0;
  const double step = degrees / 36.0;
  const long nearest = std::lround(step);
  if (std::abs(step - static_cast<double>(nearest)) > 0.5) return std::nullopt;
  return static_cast<std::uint8_t>(nearest % static_cast<long>(HUES));
}

std::array<std::size_t, HUES> hue_counts(std::span<const std::uint8_t> pixels, std::size_t channels) {
  std::array<std::size_t, HUES> counts{};
  if (channels < 3) return counts;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += channels) {
    if (const auto h = hue_of(pixels[i], pixels[i + 1], pixels[i + 2])) ++counts[*h];
  }
  return counts;
}

}  // namespace testing::road::plan
