/*
 * Works out, from a frame and a look, the numbers the looks programs read and the choices the host
 * makes before drawing shadows. numbers_of gathers the uniform, taking the beam rows from
 * beam_rows and the face rows from CUBE_FACES. The culling tests work on the same rows and table,
 * so a change to either moves the picture and its culling together. No function here keeps state
 * between calls.
 */
#include "engine/gpu/src/looks/numbers.hpp"

#include <algorithm>
#include <cmath>

#include "engine/gpu/src/lighting.hpp"

namespace gpu::looks {

namespace {

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float length(const Vec3& v) { return std::sqrt(dot(v, v)); }
Vec3 scaled(const Vec3& v, float k) { return {v[0] * k, v[1] * k, v[2] * k}; }
Row row(const Vec3& v, float w) { return {v[0], v[1], v[2], w}; }

// Whether every corner lies outside one side: `part` beyond `limit` times `ahead`, either way.
bool all_outside(const std::array<Vec3, 8>& corners, const Vec3& eye, const Vec3& ahead, const Vec3& right,
                 const Vec3& up, float tangent) {
  // Each side is a plane through the eye: with a tangent of 1, a corner 10 ahead and 12 to the
  // right is outside the right side, one 8 to the right is not. One side must hold all eight
  // corners outside, so a box split between two sides is kept even if it misses the pyramid.
  for (const Vec3* axis : {&right, &up}) {
    for (const float sign : {1.0f, -1.0f}) {
      bool all = true;
      for (const Vec3& c : corners) {
        const Vec3 p = minus(c, eye);
        // The negated comparison makes a NaN count as not outside, so such a caster is drawn and
        // not skipped.
        if (!(sign * dot(p, *axis) > tangent * dot(p, ahead))) {
          all = false;
          break;
        }
      }
      if (all) return true;
    }
  }
  return false;
}

}  // namespace

// The forward rows run +x, -x, +y, -y, +z, -z, the layer order of a cube texture. numbers_of and
// face_culled both index this table, so its rows can't be reordered for one alone.
const std::array<std::array<Vec3, 3>, 6> CUBE_FACES = {{
    {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
    {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
    {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
    {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
}};

std::array<std::uint32_t, 4> character_look(const engine::scene::Frame& frame, std::size_t c) {
  const bool carried = !frame.lights.empty() && frame.lights[0].bearer.has_value();
  if (!carried || c != 0 || c >= frame.characters.size()) return {NO_PLACES, CASTS, 0, 0};
  std::array<std::uint32_t, 4> look{NO_PLACES, CASTS | BEARER | FRONT_ONLY | BY_BONES, 0, 0};
  // The look has two 32-bit words for bones, so those from 64 on get no bit. With 40 bones and the
  // lamp on bone 35, z is 0xFFFFFFFF and w is 0xF7.
  const std::size_t bones = std::min<std::size_t>(frame.characters[c].bones.size(), 64);
  for (std::size_t b = 0; b < bones; ++b)
    if (b != *frame.lights[0].bearer) look[b < 32 ? 2 : 3] |= 1u << (b % 32);
  return look;
}

bool flashlight(const engine::scene::Frame& frame) {
  return !frame.lights.empty() && frame.lights[0].kind == 0 &&
         frame.lights[0].kind_name.text().find("flashlight") != std::string_view::npos;
}

float lighting_way(const engine::looks::Look& look, const engine::scene::Frame& frame) {
  if (look.light_way == engine::looks::LightWay::Soft) return -1.0f;
  if (look.light_way == engine::looks::LightWay::Lamp && flashlight(frame)) return 3.0f;
  return 0.0f;
}

std::array<BeamRows, 2> beam_rows(const engine::scene::Light& light, float back) {
  Vec3 way = light.direction;
  const float n = length(way);
  // A direction that is near zero, infinite or NaN falls back to +y, because dividing by its
  // length would spoil every row.
  way = n > 0.000001f && std::isfinite(n) ? scaled(way, 1.0f / n) : Vec3{0, 1, 0};
  // The helper axis changes when the way is nearly vertical, where a cross product with y would
  // shrink towards zero and its length could not be divided by.
  const Vec3 axis = std::abs(way[1]) > 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  const Vec3 right = scaled(cross(axis, way), 1.0f / length(cross(axis, way)));
  const Vec3 up = cross(way, right);
  std::array<BeamRows, 2> out{};
  const auto rows_from = [&](const Vec3& eye, float near) {
    BeamRows b;
    b.eye = row(eye, near);
    b.ahead = row(way, BEAM_TANGENT);
    b.right = row(right, 1024.0f);
    b.up = row(up, 0.0f);
    return b;
  };
  out[0] = rows_from(light.place, BEAM_NEAR);
  const Vec3& p = light.place;
  if (light.kind == 0 && light.bearer) {
    const float h = std::sqrt(way[0] * way[0] + way[2] * way[2]);
    // The eye goes back the full distance on the level and half of it towards -y. With back 2, a
    // light at the origin and way (0.6, 0, 0.8), it lands at (-1.2, -1, -1.6). A vertical way has
    // no level part, so -z is used.
    const Vec3 eye = h > 0.000001f && std::isfinite(h)
                         ? Vec3{p[0] - back * way[0] / h, p[1] - back / 2.0f, p[2] - back * way[2] / h}
                         : Vec3{p[0], p[1] - back / 2.0f, p[2] - back};
    out[1] = rows_from(eye, BEAM_NEAR);
  } else {
    out[1] = rows_from(p, 0.0f);
  }
  return out;
}

Numbers numbers_of(const engine::looks::Look& look, const engine::scene::Frame& frame, std::uint32_t occluder_rows) {
  Numbers n;
  const engine::scene::Light* light = frame.lights.empty() ? nullptr : &frame.lights[0];
  n.shadow = {look.shadow_size, look.shadow_strength, 1.0f / 1024.0f, light && light->shadows ? 1.0f : 0.0f};
  n.ground = {look.ground_strength, look.ground_reach, look.sky.value_or(1.0f), look.ground_characters};
  n.counts = {occluder_rows, 0, look.shadow_beam && flashlight(frame) ? 1u : 0u,
              look.shadow_edge == engine::looks::ShadowEdge::Even ? 1u : 0u};
  n.shadow_from = row(light ? light->place : Vec3{0, 0, 0}, CUBE_NEAR);
  for (std::size_t f = 0; f < 6; ++f)
    for (std::size_t k = 0; k < 3; ++k) n.faces[3 * f + k] = row(CUBE_FACES[f][k], 0.0f);
  n.ground_light = {look.ground_light, look.ground_way == engine::looks::GroundWay::Contact ? 1.0f : 0.0f, 0, 0};
  // The bearer falls back to -1 because 0 is a real bone index.
  n.lighting = {look.beam, look.rim, light && light->bearer ? static_cast<float>(*light->bearer) : -1.0f,
                lighting_way(look, frame)};
  if (light) n.beams = beam_rows(*light, look.corve_back);
  if (frame.lights.size() >= 2) {
    const auto& second = frame.lights[1];
    n.second = row(second.place, second.strength);
    n.second_way = row(second.direction, 0.0f);
  }
  return n;
}

System system_of(std::uint8_t looks, const engine::scene::Frame& frame) {
  if (frame.lights.empty() || !(looks & SHADOWS) || !frame.lights[0].shadows) return System::none;
  const auto& light = frame.lights[0];
  // The BEAM bit acts only past the SHADOWS check above; a light nobody carries gets the cube even
  // with the bit set.
  if ((looks & BEAM) && light.kind == 0 && light.bearer) return System::beam;
  return System::cube;
}

float beam_far(const engine::scene::Frame& frame) {
  const Vec3 light = frame.lights.empty() ? frame.camera.place : frame.lights[0].place;
  float far = length(minus(light, frame.camera.place)) + 40.0f;
  const auto& e = frame.environment;
  // With the light 2 m from the camera and a draw limit of 20, the result is 2 + 40 + 21 = 63 m.
  if (gpu::lighting::fog_on(e) && e.draw_limit > 0.0f) far += std::min(e.draw_limit + 1.0f, 40.0f);
  return far;
}

bool beam_culled(const std::array<Vec3, 8>& corners, const BeamRows& rows, float far) {
  const Vec3 eye{rows.eye[0], rows.eye[1], rows.eye[2]};
  const Vec3 ahead{rows.ahead[0], rows.ahead[1], rows.ahead[2]};
  bool behind = true, beyond = true;
  // The way in the rows has unit length, so z is in metres and can be compared with far.
  for (const Vec3& c : corners) {
    const float z = dot(minus(c, eye), ahead);
    behind = behind && z <= 0.0f;
    beyond = beyond && z > far;
  }
  if (behind || beyond) return true;
  return all_outside(corners, eye, ahead, {rows.right[0], rows.right[1], rows.right[2]},
                     {rows.up[0], rows.up[1], rows.up[2]}, rows.ahead[3]);
}

bool face_culled(const std::array<Vec3, 8>& corners, const Vec3& light, std::uint32_t face) {
  const auto& [right, up, forward] = CUBE_FACES[face];
  bool behind = true;
  for (const Vec3& c : corners) behind = behind && dot(minus(c, light), forward) <= 0.0f;
  // The tangent of 1 gives a quarter-turn face. There is no far test here, unlike the beam's.
  return behind || all_outside(corners, light, forward, right, up, 1.0f);
}

std::vector<std::array<std::uint32_t, 2>> bands(std::uint32_t height) {
  std::vector<std::array<std::uint32_t, 2>> out;
  // A height of 70 gives {0, 32}, {32, 32} and {64, 6}; a height of 0 gives no bands.
  for (std::uint32_t first = 0; first < height; first += 32) out.push_back({first, std::min(32u, height - first)});
  return out;
}

}  // namespace gpu::looks
