// The flare's place on the screen, its brightness target and question, and
// the flashlight's water test.
#include "game/src/effects/flare.hpp"

#include <algorithm>
#include <bit>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/matrix3.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/world.hpp"
#include "game/src/frame/units.hpp"

namespace game::effects::flare {

namespace {

using V3 = std::array<std::int32_t, 3>;

// Keeps the low 16 bits and reads them as signed, so 40000 wraps to -25536 instead of being
// clamped.
std::int32_t cut16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Scales a vector of 16-bit components to length 4096 as the console does:
// the squared length normalised to an even shift, a root of 2^30 over it.
V3 to_unit(const V3& v) {
  const std::int32_t x = cut16(v[0]), y = cut16(v[1]), z = cut16(v[2]);
  // Each square is at most 2^30, so the sum of three fits in 32 unsigned bits, though not in
  // signed ones.
  const auto q = static_cast<std::uint32_t>(x * x) + static_cast<std::uint32_t>(y * y) + static_cast<std::uint32_t>(z * z);
  if (q == 0) return {0, 0, 0};
  // The shift must be even, because its half is undone after the root. For (3, 4, 0) q is 25, e is
  // 26 and m is 100; the root is about 3276 and the final shift 2, giving about (2457, 3276, 0).
  const int e = std::countl_zero(q) & ~1;
  const std::uint32_t m = e <= 24 ? q >> (24 - e) : q << (e - 24);
  if (m == 0) return {0, 0, 0};
  const std::uint32_t s = maths::isqrt((std::uint32_t{1} << 30) / m);
  const int shift = (30 - e) / 2;
  const auto scale = [&](std::int32_t c) { return static_cast<std::int32_t>((std::int64_t{c} * s) >> shift); };
  return {scale(x), scale(y), scale(z)};
}

// The shift by 12 keeps 4096 as the unit length: two perpendicular unit vectors give a unit vector
// back.
V3 cross(const V3& a, const V3& b) {
  return {cut16((std::int64_t{a[1]} * b[2] - std::int64_t{a[2]} * b[1]) >> 12),
          cut16((std::int64_t{a[2]} * b[0] - std::int64_t{a[0]} * b[2]) >> 12),
          cut16((std::int64_t{a[0]} * b[1] - std::int64_t{a[1]} * b[0]) >> 12)};
}

// Each product is shifted down before the sum, so the rounding differs slightly from shifting the
// total once.
std::int32_t dot(const V3& a, const V3& b) {
  return cut16(((std::int64_t{a[0]} * b[0]) >> 12) + ((std::int64_t{a[1]} * b[1]) >> 12) +
               ((std::int64_t{a[2]} * b[2]) >> 12));
}

// Linear between table points 174 or 520 apart.
std::int32_t between(const std::array<std::int32_t, 7>& table, std::int32_t t, std::int32_t step) {
  // t must lie from 0 to below six steps, because entry i + 1 is read from a table of seven. Both
  // callers deal with the ends of their range first.
  const std::int32_t i = t / step, r = t % step;
  return (table[static_cast<std::size_t>(i)] * (step - r) + table[static_cast<std::size_t>(i) + 1] * r) / step;
}

// The nearer the light, the larger the factor. At d = 464 the offset is 260, halfway through the
// first step, which gives (16384 + 5324) / 2 = 10854.
std::int32_t depth_factor(std::int32_t d) {
  static constexpr std::array<std::int32_t, 7> TABLE{16384, 5324, 3686, 2867, 2048, 1433, 819};
  if (d < 204) return 16384;
  if (d >= 3324) return 819;
  return between(TABLE, d - 204, 520);
}

// Grows as the beam turns towards the eye. At 940 the offset is 87, half a step, giving 716
// between 614 and 819.
std::int32_t facing_factor(std::int32_t facing) {
  static constexpr std::array<std::int32_t, 7> TABLE{614, 819, 1024, 1228, 1433, 2048, 5324};
  if (facing <= 852) return 614;
  if (facing >= 1897) return 5324;
  return between(TABLE, facing - 853, 174);
}

// The flashlight over water: the shine word, the surface and the wave counter.
void water_test(world::World& world) {
  auto& water = world.effects.water;
  const auto* record = world.data->map(world.map.name);
  if (!record) return;
  const auto& kinds = world.data->maps.kinds;
  if (record->kind < 0 || static_cast<std::size_t>(record->kind) >= kinds.size()) return;
  const auto& zones = kinds[static_cast<std::size_t>(record->kind)].water_zones;
  const std::int32_t x = world.scene_light.position[0] >> 8, z = world.scene_light.position[2] >> 8;
  for (const auto& zone : zones) {
    // The upper limits are excluded, so a light on the edge between two adjoining zones belongs to
    // one of them. A zone of kind 0 is passed over.
    if (zone.kind == 0 || x < zone.min_x || x >= zone.max_x || z < zone.min_z || z >= zone.max_z) continue;
    water.shine = 0;
    // The counter stands still while no time passes. Its low seven bits choose the wave picture's
    // layer when the effects are handed over.
    if (world.clock.delta_time != 0) ++water.wave_counter;
    // Other non-zero kinds advance the waves without a shine or a new surface height.
    if (zone.kind == 1) {
      water.shine = 1;
      water.surface = zone.surface * 256;
    }
    // The first matching zone decides, so the order of the zones matters where they overlap.
    return;
  }
}

}  // namespace

void place(world::World& world) {
  auto& water = world.effects.water;
  auto& f = world.flare;
  // Cleared ahead of the early returns, so that no shine is left over from the previous pass.
  water.shine = 0;
  const auto& env = world.environment;
  const auto& light = world.scene_light;
  const std::int32_t strength = static_cast<std::int16_t>(env.flashlight_weight);
  if ((world.map.light_on & 1u) == 0 || strength == 0) return;
  // Hiding the flare skips only the projection and the question; the water test still runs.
  if (!world.effects.flare_hidden) {
    const auto& m = world.view.console;
    const auto held = [&](std::size_t r, std::size_t k) { return std::int64_t{m[r][k]}; };
    V3 l{}, v{};
    for (std::size_t r = 0; r < 3; ++r) {
      std::int64_t sl = 0, sv = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        // The light's position is brought to the eye's unit and taken relative to it. The
        // direction below is only rotated, as it has no place.
        sl += held(r, k) * ((light.position[k] >> 4) - std::int64_t{world.view.eye[k]});
        sv += held(r, k) * light.direction[k];
      }
      l[r] = static_cast<std::int32_t>(sl >> 12);
      v[r] = static_cast<std::int32_t>(sv >> 12);
    }
    std::int32_t bx = l[0], cy = l[1], d = l[2];
    const V3 lu = to_unit(l), vu = to_unit(v);
    const V3 c = to_unit(cross(lu, vu));
    const auto roll = static_cast<std::uint32_t>((maths::atan2(c[1], c[0]) + 3072) & 4095);
    // The angle from the eye-to-light line to the beam: near 0 the light shines away from the eye,
    // near 2048 straight back at it.
    const auto facing = static_cast<std::uint32_t>(maths::atan2(dot(vu, cross(c, lu)), dot(lu, vu)) & 4095);
    const std::int32_t p = world.projection_distance, half = p / 2;
    const auto store = [&] {
      // Only the divisor is replaced when the depth is zero; the stored depth stays as it is.
      const std::int32_t dd = d == 0 ? 1 : d;
      f.x = static_cast<std::int32_t>(std::int64_t{bx} * p / dd);
      f.y = static_cast<std::int32_t>(std::int64_t{cy} * p / dd);
      f.a = d;
      f.b = static_cast<std::int32_t>(roll);
      f.g = static_cast<std::int32_t>(facing);
    };
    // A light this close, or behind the eye, is slid along its beam to half the projection
    // distance. With p = 320, d = 100 and v = (1024, 0, 4096), x moves by 60 * 1024 / 4096 = 15.
    // The return then leaves placed, target and asked untouched and skips the water test.
    if (d <= half) {
      const std::int32_t vz = v[2] == 0 ? 1 : v[2];
      bx += static_cast<std::int32_t>(std::int64_t{half - d} * v[0] / vz);
      cy += static_cast<std::int32_t>(std::int64_t{half - d} * v[1] / vz);
      d = half;
      store();
      return;
    }
    store();
    f.placed = 1;
    const std::int32_t df = depth_factor(d), ff = facing_factor(static_cast<std::int32_t>(facing));
    const std::int32_t s = std::clamp(strength, 0, 4096);
    // Factors and strength count 4096 as one. At full strength, d = 464 and facing 1723 give 10854
    // * 2048 / 4096 = 5427; the cap holds nearer or more direct light to 6144.
    f.target = static_cast<std::int16_t>(std::min<std::int64_t>((ff * ((std::int64_t{df} * s) >> 12)) >> 12, 6144));
    const std::int32_t w = world.screen_width, h = world.screen_height;
    // An odd width puts the extra column on the left: 321 allows -161 to 160.
    const bool on_screen = f.x >= -((w + 1) / 2) && f.x <= w / 2 && f.y >= -((h + 1) / 2) && f.y <= h / 2;
    f.asked = facing > 852 && d >= 0 && on_screen ? 1 : 0;
    // Stamps the question with its step, which is what hand_over_question compares before sending
    // it.
    f.id = static_cast<std::uint32_t>(world.clock.ticks);
  }
  water_test(world);
}

void hand_over_pieces(const world::World& world, engine::draw2d::Canvas& canvas) {
  const auto& f = world.flare;
  if (!f.fresh || f.step != world.clock.ticks || f.pieces.empty()) return;
  using engine::draw2d::Blend;
  // Screen places have (0, 0) at the centre; the canvas's origin is its top left.
  const float cx = static_cast<float>(canvas.width / 2), cy = static_cast<float>(canvas.height / 2);
  for (const Piece& p : f.pieces) {
    engine::draw2d::Draw d;
    d.kind = engine::draw2d::Kind::FreePicture;
    d.texture = engine::draw2d::page_texture(p.page);
    d.quad = true;
    for (std::size_t k = 0; k < 4; ++k) {
      d.corners[k] = {cx + static_cast<float>(p.corners[k][0]), cy + static_cast<float>(p.corners[k][1])};
      d.places[k] = {static_cast<float>(p.texture[k][0]), static_cast<float>(p.texture[k][1])};
    }
    // A colour byte of 128 leaves the texel unchanged.
    for (std::size_t k = 0; k < 3; ++k) d.tint[k] = static_cast<float>(p.colour[k]) / 128.0f;
    // A mode beyond the last blend is drawn opaque instead of being cast to a value the enum does
    // not name.
    d.blend = p.mode <= static_cast<std::uint8_t>(Blend::HoldWhite) ? static_cast<Blend>(p.mode) : Blend::Opaque;
    // Drawn before the screen fade (layer 3) so that the fade covers it.
    d.order = 6;
    canvas.draws.push_back(d);
  }
}

void hand_over_question(const world::World& world, engine::scene::Frame& frame) {
  const auto& f = world.flare;
  if (f.previous_asked != 1 || f.previous_id != static_cast<std::uint32_t>(world.clock.ticks)) return;
  // Without a projection distance no screen place has a ray; the renderer
  // then answers the frame that asks nothing as not seen.
  const std::int32_t p = world.projection_distance;
  if (p <= 0) return;
  // The point in view space, in units of 16: the screen place at depth D + 2.
  const double depth = static_cast<double>(f.a) + 2;
  // This reverses the division in place: with p = 320, x = 40 and a depth of 320 the view-space x
  // is 40 again.
  const double v[3] = {f.x * depth / p, f.y * depth / p, depth};
  // Undoing the view the flare was placed with: its rows, then the eye.
  engine::matrix3::Matrix3 m{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) m[r][c] = frame::units::factor(world.view.console[r][c]);
  }
  // A view matrix that cannot be inverted leads to no question, as with a missing projection
  // distance.
  const std::optional<engine::matrix3::Matrix3> inv = engine::matrix3::inverse(m);
  if (!inv) return;
  engine::scene::Vec3 point{};
  for (std::size_t r = 0; r < 3; ++r) {
    const double q = (*inv)[r][0] * v[0] + (*inv)[r][1] * v[1] + (*inv)[r][2] * v[2];
    // The eye is added before scaling, because it is in the same unit as the unrotated point.
    point[r] = frame::units::grid_size(q + world.view.eye[r]);
  }
  frame.sight_question = point;
}

}  // namespace game::effects::flare
