/*
 * Works out fog and light on the processor and packs the numbers of a view into a record of
 * four-float rows. game_corner is where the parts meet: it takes the fog entry for a corner's
 * depth, picks a light rule by the corner's lighting kind, and gives whole colour steps with a fog
 * pair. The rules for point lights share point_shade, which works in floored steps, so the order
 * of rounding and clamping is part of the result. No state is kept between calls.
 */
#include "engine/gpu/src/lighting.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu::lighting {

namespace {

using engine::scene::Blend;
using engine::scene::Environment;
using engine::scene::Light;

// A row is 16 bytes, so row 3 starts at byte 48.
void put(ViewRecord& record, std::size_t row, float x, float y, float z, float w) {
  const float values[4] = {x, y, z, w};
  std::memcpy(record.data() + row * 16, values, sizeof values);
}

double dot(const Vec3& a, const Vec3& b) {
  return static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] + static_cast<double>(a[2]) * b[2];
}

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

bool is_point(const Light& light) { return light.kind == 0; }

// Whether a blend adds or subtracts (the fog's whole share is taken off).
bool adds_or_takes(Blend blend) {
  return blend == Blend::Add || blend == Blend::Subtract || blend == Blend::AddQuarter;
}

// Places the point in the world by the row-major turn and then the move, and measures it along the
// third camera row.
float depth_of(const camera::ViewRows& rows, const engine::scene::Transform& t, const Vec3& p) {
  Vec3 w{};
  for (std::size_t r = 0; r < 3; ++r) {
    w[r] = t.turn[r * 3] * p[0] + t.turn[r * 3 + 1] * p[1] + t.turn[r * 3 + 2] * p[2] + t.move[r];
  }
  return rows[2][0] * w[0] + rows[2][1] * w[1] + rows[2][2] * w[2] + rows[2][3];
}

// Visits the eight corners, the bits of i choosing low or high per axis: i = 5 is high x, low y,
// high z. The first corner seeds the result, so the starting 0 never competes with real depths.
template <typename Pick>
float box_depth(const camera::ViewRows& rows, const engine::scene::Transform& t, const Box& box, Pick pick) {
  float out = 0;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{(i & 1) ? box.high[0] : box.low[0], (i & 2) ? box.high[1] : box.low[1],
                      (i & 4) ? box.high[2] : box.low[2]};
    const float d = depth_of(rows, t, corner);
    out = i == 0 ? d : pick(out, d);
  }
  return out;
}

}  // namespace

// The test on metres_per_entry also guards the division in fog_entry.
bool fog_on(const Environment& environment) {
  return environment.fog != 0 && environment.metres_per_entry > 0.0f;
}

// A direction too short to normalise becomes zero, which makes later dot products 0 instead of
// dividing by almost nothing. The negated test catches NaN as well.
Vec3 unit_direction(const Vec3& direction) {
  const double length = std::sqrt(dot(direction, direction));
  if (!(length > 1e-6)) return {0, 0, 0};
  return {static_cast<float>(direction[0] / length), static_cast<float>(direction[1] / length),
          static_cast<float>(direction[2] / length)};
}

// The row numbers are a fixed layout that the record's reader has to match. The record starts
// zeroed, so rows 8 to 10 stay zero when there is no light.
ViewRecord view_bytes(const camera::ViewRows& rows, const camera::Lens& lens, const Environment& environment,
                      const Light* light, const ViewNumbers& n) {
  ViewRecord record{};
  for (std::size_t r = 0; r < 3; ++r) put(record, r, rows[r][0], rows[r][1], rows[r][2], rows[r][3]);
  put(record, 3, lens.fx, lens.fy, lens.near, 0);
  const bool on = fog_on(environment);
  put(record, 4, environment.fog_colour[0], environment.fog_colour[1], environment.fog_colour[2], on ? 1.0f : 0.0f);
  // The draw limit asks only for fog to be set, not for fog_on, so it holds even when
  // metres_per_entry is 0; a limit of 0 stands for none given.
  const float limit = environment.fog != 0 && environment.draw_limit > 0.0f ? environment.draw_limit : 0.0f;
  put(record, 5, environment.metres_per_entry, static_cast<float>(environment.fog_ramp.size()),
      environment.fog_intensity, limit);
  if (light != nullptr) {
    put(record, 6, environment.ambient, environment.brightest, light->strength,
        is_point(*light) ? LIGHT_POINT : LIGHT_ONE_WAY);
  } else {
    put(record, 6, environment.ambient, environment.brightest, 0, LIGHT_NONE);
  }
  put(record, 7, environment.tint[0], environment.tint[1], environment.tint[2], 0);
  if (light != nullptr) {
    const Vec3 way = unit_direction(light->direction);
    put(record, 8, light->place[0], light->place[1], light->place[2], 0);
    put(record, 9, way[0], way[1], way[2], 0);
    put(record, 10, light->colour[0], light->colour[1], light->colour[2], 0);
  }
  put(record, 11, n.pick[0], n.pick[1], 0, 0);
  put(record, 12, n.jitter[0], n.jitter[1], n.jitter[2], n.jitter[3]);
  put(record, 13, n.jitter_from[0], n.jitter_from[1], n.jitter_from[2], n.jitter_from[3]);
  put(record, 14, n.jitter_dots[0], n.jitter_dots[1], n.jitter_dots[2], n.jitter_dots[3]);
  put(record, 15, n.lit_area[0], n.lit_area[1], n.lit_area[2], 0);
  put(record, 16, n.steady[0], n.steady[1], n.steady[2], n.steady[3]);
  return record;
}

float nearest_depth(const camera::ViewRows& rows, const engine::scene::Transform& transform, const Box& box) {
  return box_depth(rows, transform, box, [](float a, float b) { return std::min(a, b); });
}

float farthest_depth(const camera::ViewRows& rows, const engine::scene::Transform& transform, const Box& box) {
  return box_depth(rows, transform, box, [](float a, float b) { return std::max(a, b); });
}

// With 2 metres per entry, depth 5 reads entry 2. Depths behind the camera read entry 0, and
// depths past the ramp's end, or an empty ramp, give full fog.
float fog_entry(const Environment& environment, float depth) {
  if (!fog_on(environment)) return 0.0f;
  const double i = std::floor(std::max(static_cast<double>(depth), 0.0) / environment.metres_per_entry);
  if (!(i < static_cast<double>(environment.fog_ramp.size()))) return 1.0f;
  return environment.fog_ramp[static_cast<std::size_t>(i)];
}

// Falls with the squared distance in steps of 4096: 65536 is step 16 and gives 1. Up to step 8 it
// is held just under 2, which also avoids dividing by step 0.
double light_reach(double r2) {
  const double depth = std::min(std::floor(r2 / 4096.0), 65535.0);
  return depth <= 8.0 ? 131071.0 / 65536.0 : 16.0 / depth;
}

// `o` runs from the light to the lit place and is scaled by 256 first. One unit straight along the
// direction, with strength and facing 1, gives r2 65536, k 1, x and y 256 and cue 256; first is
// 2160, second 48, and the result 17.25. Callers therefore have to cap it.
double point_shade(const Vec3& o, const Vec3& direction, float strength, double facing) {
  const Vec3 p{o[0] * 256.0f, o[1] * 256.0f, o[2] * 256.0f};
  // At least 1, so a place right at the light still gives a finite result.
  const double r2 = std::max(dot(p, p), 1.0);
  const double k = light_reach(r2);
  const double x = std::floor(std::clamp(k * strength * dot(direction, p), 0.0, 2047.0));
  const double y = std::floor(std::clamp(k * facing * std::sqrt(r2), 0.0, 2047.0));
  const double cue = std::floor(std::clamp(16.0 * k * std::floor(16.0 * strength), 0.0, 4096.0));
  const double first = std::max(std::floor((x * y + y * std::floor(cue / 16.0)) / 32.0) - 16.0, 0.0);
  // Does not depend on facing, so a surface turned away can still get up to 48 / 128 = 0.375.
  const double second = std::min(std::floor(x / 2.0) + std::floor(cue / 4.0), 48.0);
  return (first + second) / 128.0;
}

// The result is in 128ths, so ambient 0.25 alone gives 32. The two light kinds are capped
// differently: a point light at the environment's brightest, a one-way light at 255. Strength 1,
// half facing, with ambient 0.25 gives 96.
double game_shade(const Environment& environment, const Light* light, const Vec3& place, const Vec3& normal) {
  const double a = std::floor(environment.ambient * 128.0);
  if (light == nullptr) return a;
  if (is_point(*light)) {
    const Vec3 to_light = minus(light->place, place);
    const double distance = std::sqrt(dot(to_light, to_light));
    // A place exactly at the light has no direction to it and counts as not facing.
    const double facing = distance > 0.0 ? dot(normal, to_light) / distance : 0.0;
    const double shade = point_shade(minus(place, light->place), unit_direction(light->direction),
                                     light->strength, facing);
    return std::min(std::round(shade * 128.0) + a, std::floor(environment.brightest * 128.0));
  }
  const Vec3 way = unit_direction(light->direction);
  const double toward = std::max(-dot(normal, way), 0.0);
  return std::min(std::floor((light->strength * toward + environment.ambient) * 128.0), 255.0);
}

// Unlike game_shade, this leaves out the ambient light and is not in 128ths. A corner without a
// normal counts as fully facing the light.
double game_light_at(const Light* light, const Vec3& place, const std::optional<Vec3>& normal) {
  if (light == nullptr) return 0.0;
  const Vec3 way = unit_direction(light->direction);
  if (is_point(*light)) {
    const Vec3 o = minus(place, light->place);
    const double distance = std::sqrt(dot(o, o));
    const double facing = normal && distance > 0.0 ? -dot(*normal, o) / distance : 1.0;
    return point_shade(o, way, light->strength, facing);
  }
  if (!normal) return light->strength;
  return light->strength * std::max(-dot(*normal, way), 0.0);
}

// Lights a character from one middle point, so distance and fog are the same for its corners and
// only the normal varies.
double character_light(const Environment& environment, const Light* light, const Vec3& middle, float middle_depth,
                       const Vec3& normal) {
  double fade = 1.0;
  if (fog_on(environment)) {
    // The fog entry is taken to 255ths before it dims the light: 0.2 becomes 51 and a fade of
    // about 0.8. Full fog still leaves 16 / 4096.
    const double e = std::round(fog_entry(environment, middle_depth) * 255.0);
    fade = (4096.0 - 16.0 * e) / 4096.0;
  }
  const double ambient = environment.ambient * fade;
  if (light == nullptr) return ambient;
  if (is_point(*light)) {
    const Vec3 o = minus(middle, light->place);
    const double shade = std::round(point_shade(o, unit_direction(light->direction), light->strength, 1.0) * 128.0);
    const double strength =
        std::floor(std::min(std::floor(shade / 2.0), std::floor(environment.brightest * 128.0)) * fade);
    // A quarter of the strength, at most 40, is spread evenly and the rest comes from the light's
    // side. Strength 128 splits into 32 around and 96 directed.
    const double around = std::min(std::floor(strength / 4.0), 40.0);
    const Vec3 way = unit_direction(minus(light->place, middle));
    double lit = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      // Each axis is held to 1.4 before the normal weighs it, which bounds a strong light per axis
      // and not as a whole.
      lit += normal[i] * std::clamp(way[i] * (strength - around) / 128.0, -1.4, 1.4);
    }
    return (ambient + around / 128.0 * fade) + 2.0 * std::max(lit, 0.0);
  }
  const Vec3 way = unit_direction(light->direction);
  double lit = 0;
  // The 0.5 here and the 2.0 below cancel out, leaving strength times facing times fade.
  for (std::size_t i = 0; i < 3; ++i) lit += normal[i] * (-way[i] * light->strength * fade * 0.5);
  return ambient + 2.0 * std::max(lit, 0.0);
}

// Colour is first scaled by the corner's shade in 255ths, so the sums below are in the 0 to 255
// range that the result is clamped to.
CornerOut game_corner(const Environment& environment, const Light* light, const CornerIn& corner) {
  CornerOut out;
  const double shade = std::round(corner.shade * 255.0);
  double base[3], lit[3];
  for (std::size_t i = 0; i < 3; ++i) base[i] = corner.colour[i] * shade;
  const bool on = fog_on(environment);
  const double f = fog_entry(environment, corner.depth);
  // Ramp share plus intensity, at most 1, and 0 with fog off whatever the intensity says.
  const double over = std::min(f + environment.fog_intensity, 1.0) * (on ? 1.0 : 0.0);
  const bool takes = adds_or_takes(corner.blend);
  switch (corner.lighting) {
    case Lighting::Surface: {
      const double s = game_shade(environment, light, corner.place, corner.normal);
      // With a light and no fog, a shade under 8 of 128 drops to plain black.
      const bool black = light != nullptr && !on && s < 8.0;
      // An adding or subtracting blend is dimmed by the whole fog share and gets 0 as its second
      // fog number; mixing fog colour into it would add that colour to the picture behind, or take
      // it away.
      const double faded = takes ? 1.0 - over : 1.0 - f;
      for (std::size_t i = 0; i < 3; ++i) lit[i] = black ? 0.0 : base[i] * environment.tint[i] * s / 128.0 * faded;
      out.fog = {static_cast<float>(f), static_cast<float>(takes ? 0.0 : over)};
      break;
    }
    case Lighting::Character: {
      // character_light has already dimmed by fog, so out.fog is left as it starts.
      const double l = character_light(environment, light, corner.middle, corner.middle_depth, corner.normal);
      for (std::size_t i = 0; i < 3; ++i) lit[i] = base[i] * environment.tint[i] * l;
      break;
    }
    case Lighting::LitItem: {
      const double handed =
          game_light_at(light, corner.place, corner.has_normal ? std::optional<Vec3>(corner.normal) : std::nullopt);
      // The light's colour is added to the corner's own colour, and only that added part fades
      // with fog. Neither tint nor ambient enters here.
      for (std::size_t i = 0; i < 3; ++i) {
        const double colour = light != nullptr ? light->colour[i] : 0.0;
        lit[i] = shade * (corner.colour[i] + colour * handed * (1.0 - f));
      }
      out.fog = {static_cast<float>(f), static_cast<float>(takes ? 0.0 : over)};
      break;
    }
    case Lighting::AsHanded:
    case Lighting::Flat:
      for (std::size_t i = 0; i < 3; ++i) lit[i] = base[i];
      break;
  }
  // Floored before clamping, so 254.9 gives 254, and sums outside the range stop at 0 or 255.
  for (std::size_t i = 0; i < 3; ++i) out.lit[i] = static_cast<int>(std::clamp(std::floor(lit[i]), 0.0, 255.0));
  return out;
}

}  // namespace gpu::lighting
