// The weather pool handed to the scene: flake sprites in eight distance
// bands, rain streaks and splashes. Reads the World only; the items reuse
// one kept item's memory so that handing allocates nothing once warm.
#include <algorithm>
#include <string>
#include <vector>

#include "game/src/effects/items.hpp"
#include "game/src/effects/particles.hpp"
#include "game/src/effects/snow_maps.hpp"
#include "game/src/effects/view_depth.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects::particles {

namespace {

using engine::scene::Blend;
using engine::scene::Decal;
using engine::scene::Item;
using engine::scene::List;
using engine::scene::Look;
using engine::scene::PictureName;
using engine::scene::Sprite;
using engine::scene::Streak;

constexpr std::uint16_t SNOW_KIND = 0x32, RAIN_KIND = 0x33;

// The snow's and the rain's looks by distance, and the pictures by band
// number that the items themselves show.
struct Bands {
  List<Look> snow, rain;
  // Slot 1 stays unset: the first band reaches from 0 to 2 metres, where band 2 takes over.
  std::array<PictureName, 9> snow_pictures, rain_pictures;  // by band number: 0 near, 2-7, 8 far
};

// Built on the first call and kept for the whole run, so the returned reference stays valid and
// later frames build no strings.
const Bands& bands() {
  static const Bands b = [] {
    Bands out;
    // These corners are repeated where the flake sprite is made, and the last number of each snow
    // band is the width factor used there. Change them together, or the item and its looks will
    // disagree.
    const auto corners = [](bool near) {
      return near ? items::places(3, 112, 7, 112, 3, 116, 7, 116) : items::places(0, 112, 3, 112, 0, 115, 3, 115);
    };
    out.snow_pictures[0] = items::picture("snow_near");
    out.snow_pictures[8] = items::picture("snow_far");
    out.rain_pictures[0] = items::picture("rain_band_1");
    out.rain_pictures[8] = items::picture("rain_far");
    for (int n = 2; n <= 7; ++n) {
      out.snow_pictures[static_cast<std::size_t>(n)] = items::picture("snow_band_" + std::to_string(n));
      out.rain_pictures[static_cast<std::size_t>(n)] = items::picture("rain_band_" + std::to_string(n));
    }
    // Each band serves from its number's view depth in metres; snow bands
    // carry their texel corners, rain bands keep the streak's own.
    std::vector<items::Band> snow, rain;
    snow.push_back({out.snow_pictures[0], corners(true), 0, 4});
    rain.push_back({out.rain_pictures[0], std::nullopt, 0, 1});
    for (int n = 2; n <= 7; ++n) {
      snow.push_back({out.snow_pictures[static_cast<std::size_t>(n)], corners(false), float(n), 3});
      rain.push_back({out.rain_pictures[static_cast<std::size_t>(n)], std::nullopt, float(n), 1});
    }
    snow.push_back({out.snow_pictures[8], corners(false), 8, 1});
    rain.push_back({out.rain_pictures[8], std::nullopt, 8, 1});
    items::looks_of(snow, out.snow);
    items::looks_of(rain, out.rain);
    return out;
  }();
  return b;
}

// Looks up the fog's darkening at depth d, scaling the range 0 to 2^k (in steps of 64) onto table
// places 0 to 127. With k = 6 and d = 2048, d >> 6 is 32 and the place is 64. Past that range the
// caller's fixed value is returned.
std::int32_t fog_off(const world::World& world, std::int32_t d, std::int32_t shift, std::int32_t beyond) {
  const auto& fog = world.fog;
  const std::int32_t k = fog.shift;
  if (k < 31 && (d >> 6) < (std::int32_t{1} << k)) {
    const std::int32_t at = std::min(((d >> 6) << 7) >> k, 127);
    return fog.table[static_cast<std::size_t>(at)] >> shift;
  }
  return beyond;
}

// Holds the value at the ends instead of wrapping, so a colour taken below zero by fog or fading
// turns black, not bright.
std::uint8_t byte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Depth counts in whole metres (256 units of 16), so width moves in steps: factor 3 at d = 1000
// gives 3 * 3 / projection. Dividing by the projection keeps the size on screen near the factor.
float width_of(std::int32_t factor, std::int32_t d, std::int32_t projection) {
  return static_cast<float>(factor * (d / 256)) / static_cast<float>(std::max(projection, 1));
}

}  // namespace

// Refills the kept item for one particle. The optional fields are reset because they would
// otherwise carry over from the particle before, so a caller that wants its own value for one must
// set it after this call.
void hand_over(Item& out, const std::vector<std::uint8_t>& marks, std::size_t index, std::uint16_t kind,
               const engine::scene::Shape& shape, const PictureName& picture, std::array<std::uint8_t, 3> colour,
               const List<Look>& looks, Blend blend) {
  out.looks = looks;
  out.ordered_at.reset();
  out.nearer.reset();
  out.shape = shape;
  out.picture = picture;
  out.id = engine::scene::id_of(kind, index);
  out.light.reset();
  out.colour = {colour[0] / 128.0f, colour[1] / 128.0f, colour[2] / 128.0f, 0};
  out.layer = 0;
  out.dithered = 1;
  out.lit = 0;
  out.flags = marks[index] == 1 ? 1 : 0;
  out.mode = 2;
  out.blend = blend;
  out.burning = false;
}

// Walks the pool in two runs: flakes fill the first n0 slots, and rain, as streaks or splashes,
// fills the slots from n0 up to n1.
void hand_over_weather(const world::World& world, engine::scene::Frame& frame) {
  const auto& pool = world.effects.particles;
  // A pool that was not stepped on this tick is not shown.
  if (pool.look == 2 || pool.stepped_frame != world.clock.ticks) return;
  const Bands& b = bands();
  const view::Camera cam = view::camera_of(world);
  const std::int32_t i = pool.snow_map;
  thread_local Item item;
  const std::size_t size = pool.particles.size();
  // Negative counts become 0 and both ends stop at the pool's size: with 100 particles and counts
  // of 80 and 40, n0 is 80 and n1 is 100.
  const std::size_t n0 = std::min(static_cast<std::size_t>(std::max(pool.layer_count[0], 0)), size);
  const std::size_t n1 = std::min(n0 + static_cast<std::size_t>(std::max(pool.layer_count[1], 0)), size);
  const bool fogged = pool.weather_look == 1 || pool.weather_look == 4;
  // Particle x and z are offsets from the pool's centre but y is absolute, so the centre's depth
  // is taken at y = 0 and depth_at adds the whole of y.
  const std::int32_t centre_depth = cam.depth(pool.centre_x >> 4, 0, pool.centre_z >> 4);
  const auto depth_at = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
    // Each offset is cut to 16 bits after the division, so it must stay within about 524,000 world
    // units to keep its value.
    const std::int64_t s = std::int64_t{cam.row[0]} * std::int16_t(x / 16) + std::int64_t{cam.row[1]} * std::int16_t(y / 16) +
                           std::int64_t{cam.row[2]} * std::int16_t(z / 16);
    return centre_depth + static_cast<std::int32_t>(s >> 12);
  };

  for (std::size_t k = 0; k < n0; ++k) {
    const auto& p = pool.particles[k];
    if (pool.marks[k] == 2 || p.state == 0) continue;
    std::int32_t x = p.x, z = p.z;
    // Works on copies, as the pool is read only here. Depth is measured afterwards so that it
    // matches the place where the flake is drawn.
    snow_maps::SnowMap::keep_flake_out(pool, world.corve.x, p.y, x, z);
    const std::int32_t d = depth_at(x, p.y, z);
    // Drops flakes nearer than about one metre or behind the camera. It also keeps d / 256 at 1 or
    // more, so no width comes out as zero.
    if (d <= 263) continue;
    std::array<std::int32_t, 3> c{pool.colour[0], pool.colour[1], pool.colour[2]};
    if (fogged) {
      const std::int32_t g = pool.colour[0] - fog_off(world, d, 2, 63);
      c = {g, g, g};
    }
    if (p.state > 1) {
      // Fades with the state: at 16 a value of 64 falls to 32. State 1 is left at full colour.
      for (auto& v : c) v -= v * p.state / 32;
    }
    // Dividing by 8 and then by 32 gives whole metres: d = 1000 makes band 125 and picture 3.
    // Depths under 512 take slot 0, and those from 2048 take slot 8.
    const std::int32_t band = d / 8;
    std::size_t n = 0;
    std::int32_t factor = 3;
    if (band < 64) {
      n = 0;
      factor = 4;
    } else if (band > 255) {
      n = 8;
      factor = 1;
    } else {
      n = static_cast<std::size_t>(band / 32);
    }
    Sprite sprite;
    sprite.centre = frame::units::world_place(pool.centre_x + x, p.y, pool.centre_z + z);
    sprite.width = sprite.height = width_of(factor, std::min(d, 65535), cam.projection);
    sprite.places = d <= 511 ? items::places(3, 112, 7, 112, 3, 116, 7, 116) : items::places(0, 112, 3, 112, 0, 115, 3, 115);
    hand_over(item, pool.marks, k, SNOW_KIND, sprite, b.snow_pictures[n], {byte(c[0]), byte(c[1]), byte(c[2])}, b.snow,
              Blend::Add);
    // Must follow hand_over, which clears this field. The 520 limit keeps the first value from
    // going below zero; d = 1000 gives 1.
    if (i == 21) {
      if (d >= 520 && pool.far_time > 0x7000) item.nearer = static_cast<float>(d / 256 - 2);
    } else if (i != 3 && i != 19 && pool.keep_out_kind == 2) {
      item.nearer = -8.0f;
    }
    frame.hand_item(item);
  }

  for (std::size_t k = n0; k < n1; ++k) {
    const auto& p = pool.particles[k];
    if (pool.marks[k] == 2 || p.state == 0) continue;
    std::array<std::int32_t, 3> c{pool.colour[3], pool.colour[4], pool.colour[5]};
    if (fogged) {
      const std::int32_t g = pool.colour[3] - fog_off(world, depth_at(p.tail_x, p.tail_y, p.tail_z), 5, 7);
      c = {g, g, g};
    } else {
      if (i == 16 || i == 20) {
        for (auto& v : c) v += v / 2;
      }
      // The scripted colour replaces the brightening above, but fogged rain never reaches it.
      if (pool.scripted) {
        c = {18, 8, 8};
      } else if (i == 12 && p.wobble_x == 5) {
        // 43692 / 65536 is two thirds, so 90 becomes 60. Blue is left alone, which shifts the drop
        // towards blue.
        c[0] = (c[0] * 43692) >> 16;
        c[1] = (c[1] * 43692) >> 16;
      }
    }
    const std::int32_t d_tail = depth_at(p.tail_x, p.tail_y, p.tail_z);
    const std::int32_t band = d_tail / 8;
    const PictureName& picture = band >= 64 && band <= 255 ? b.rain_pictures[static_cast<std::size_t>(band / 32)]
                                                           : b.rain_pictures[8];
    // The sum wraps in 8 bits, so 240 to 255 become 0 to 15; a stored 243 therefore counts as kind
    // 3 below.
    const std::uint8_t kind = static_cast<std::uint8_t>(p.kind >= 240 ? p.kind + 16 : p.kind);
    if (p.state == 1 || kind == 3) {
      if (d_tail <= 263) continue;
      Streak st;
      st.colours = {engine::scene::Rgb{128, 128, 128}, engine::scene::Rgb{128, 128, 128}};
      st.near_end = frame::units::world_place(pool.centre_x + p.tail_x, p.tail_y, pool.centre_z + p.tail_z);
      st.far_end = frame::units::world_place(pool.centre_x + p.x, p.y, pool.centre_z + p.z);
      st.width = width_of(1, std::min(d_tail, 65535), cam.projection);
      st.places = items::places(10, 112, 13, 112, 10, 128, 13, 128);
      // Only kind 3 gets here with another state. Its colour then follows the state alone, with
      // extra blue: state 10 gives 10, 10, 34.
      if (p.state != 1) {
        const std::int32_t l = p.state < 31 ? p.state : 32;
        c = {l, l, l + 24};
      }
      hand_over(item, pool.marks, k, RAIN_KIND, st, picture, {byte(c[0]), byte(c[1]), byte(c[2])}, b.rain, Blend::Add);
      frame.hand_item(item);
      continue;
    }
    const std::int32_t d = depth_at(p.x, p.y, p.z);
    if (d <= 263) continue;
    Decal decal;
    // The half side grows with the state and doubles for each step of wetness: state 5 at wetness
    // 2 gives 20 world units.
    std::int32_t half = p.state << pool.wetness;
    Blend blend = Blend::Add;
    if (i == 12 && p.wobble_x == 5) {
      half = 163;
      // Grey holds at 64 through state 8, then drops by 4 a step from 60 at state 9 to nothing at
      // 24.
      const std::int32_t g = p.state >= 9 ? 96 - 4 * p.state : 64;
      c = {g, g, g};
      decal.places = items::places(32, 112, 32, 127, 47, 112, 47, 127);
      blend = Blend::Subtract;
    } else {
      // Replaces any colour chosen above, fog included. The state dims it twice: at 4, l is 96 and
      // the loop below takes off another quarter, leaving 72.
      const std::int32_t l = 128 - 8 * p.state;
      const bool red_twice = (pool.weather_look == 2 || pool.weather_look == 6) && (pool.look & 1);
      c = {red_twice ? 2 * l : l, l, l};
      for (auto& v : c) v -= ((v & 255) * p.state) >> 4;
      if (pool.scripted) c[0] += 10;
      decal.places = items::places(16, 112, 16, 127, 31, 112, 31, 127);
    }
    const std::int32_t cx = pool.centre_x + p.x, cz = pool.centre_z + p.z;
    // A square lying flat at the particle's height. The corners must keep the same order as the
    // texel places, or the picture twists.
    decal.corners = {frame::units::world_place(cx - half, p.y, cz - half), frame::units::world_place(cx - half, p.y, cz + half),
                     frame::units::world_place(cx + half, p.y, cz - half), frame::units::world_place(cx + half, p.y, cz + half)};
    hand_over(item, pool.marks, k, RAIN_KIND, decal, picture, {byte(c[0]), byte(c[1]), byte(c[2])}, b.rain, blend);
    frame.hand_item(item);
  }
}

}  // namespace game::effects::particles
