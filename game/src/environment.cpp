/*
 * Runs one step of the scene's light. The place's light value drives the change of presets, the
 * flashlight's weight mixes the flashlight-off light with the flashlight-on one, and the resulting
 * `final` record is spread over `world.scene_light` and `world.fog`. The order matters: the blend
 * reads the new weight and fog reach, and the reach measurement reads the finished fog table.
 * Points taken from bones are in world units >> 4 and are multiplied by 16 before they are stored
 * in the scene.
 */
#include "game/src/environment.hpp"

#include <algorithm>

#include "game/src/camera/motion.hpp"
#include "game/src/frame/describe.hpp"
#include "game/src/maps/places.hpp"
#include "game/src/world.hpp"

namespace game::environment {

namespace {

using presets::Light;

constexpr std::size_t REFRESH_PRESET = 8;
constexpr std::size_t FLARE_BONE = 10;

// The matrix is Q12, so the sum is shifted by 12 to keep the units of `d`; the products are 64-bit
// because a distant point would overflow 32 bits.
std::int32_t dot_column(const maths::Matrix& m, int column, const Point& d) {
  return static_cast<std::int32_t>(
      (std::int64_t{m[0][column]} * d[0] + std::int64_t{m[1][column]} * d[1] + std::int64_t{m[2][column]} * d[2]) >> 12);
}

Point times(const maths::Matrix& m, const Point& v) { return camera::motion::rotate_point(m, v); }

// Depth of a world point along the published view (world units >> 4).
std::int32_t depth_of(const world::World& world, const Point& grid_point) {
  const auto& v = world.view;
  const Point d{grid_point[0] - v.eye[0], grid_point[1] - v.eye[1], grid_point[2] - v.eye[2]};
  return dot_column(v.matrix, 2, d);
}

// The light's origin in world units >> 4 (bone units).
Point origin_of(world::World& world, const presets::Environment& env) {
  if (!env.origin_on_bone) return {env.offset[0] >> 4, env.offset[1] >> 4, env.offset[2] >> 4};
  BoneWorld b;
  bone_world(b, world.corve.bones, true, static_cast<std::size_t>(env.origin_bone));
  const Point turned = times(b.rotation, {env.offset[0] >> 4, env.offset[1] >> 4, env.offset[2] >> 4});
  return {b.position[0] + turned[0], b.position[1] + turned[1], b.position[2] + turned[2]};
}

// The lens-flare value of the road in force turns the daylight's direction.
struct Sun {
  std::int32_t pitch, yaw;
};
constexpr std::array<Sun, 6> SUNS = {Sun{0, -1024}, {0, 0}, {-227, 2218}, {-227, -853}, {-227, 170}, {-227, 1194}};

}  // namespace

// The bone is refreshed before its world matrix is copied, as a stale matrix would put the light
// where the bone was earlier.
void bone_world(BoneWorld& out, anim::bones::Bones& bones, bool use, std::size_t index) {
  if (!use) {
    out = BoneWorld{};
    return;
  }
  bones.grow(index + 1);
  bones.refresh(index);
  const auto& b = bones.list[index];
  out.rotation = b.world_rotation;
  out.position = b.world_translation;
}

// An empty Range has kind 0, so the update's blend copies the targets straight into the current
// pair. The update is a whole step: it also moves the flashlight's weight by the clock's delta and
// may draw random numbers.
void set_presets(world::World& world, std::size_t off, std::size_t on) {
  world.environment.change_presets(world.data->tables3d.light.presets, off, on, presets::Range{});
  environment_update(world);
}

bool dark(const world::World& world) { return world.environment.dark(); }

void environment_update(world::World& world) {
  auto& env = world.environment;
  const auto& light_tables = world.data->tables3d.light;
  const maths::Sines sines = world.data->tables.sine;
  const std::int32_t dt = world.clock.delta_time;

  // 1. The place's light value.
  const auto& place = maps::places::current(world);
  const std::int32_t v = place.light_value ? place.light_value(world) : 0;

  // 2. The flashlight fades in and out; its switch is the carried light's.
  const bool on = (world.map.light_on & 1u) != 0;
  // A full fade takes 1024 units of delta time. The sum stays signed until it is clamped, since a
  // negative weight would wrap in 16 bits: 100 with a delta of 50 and the light off gives -100,
  // stored as 0.
  const std::int32_t weight = env.flashlight_weight + (on ? 4 * dt : -4 * dt);
  env.flashlight_weight = static_cast<std::uint16_t>(std::clamp(weight, 0, 4096));

  // 3. A fog that reaches as far as the light's origin.
  Light& in_use = env.flashlight_weight > 0 ? env.target_b : env.target_a;
  // Written into the target before the blend, so this step's final light already carries it. The
  // depth is in world units >> 4, hence the 16.
  if (in_use.fog_mode == 3) in_use.fog_reach = depth_of(world, origin_of(world, env)) * 16;

  // 4, 5.
  env.blend_step(v);
  env.refreshed = 0;
  // The request is used up here and alters `final` for this step only, because the next blend
  // builds `final` anew. A dark light is replaced whole by one preset; otherwise a boosted one
  // gains 1228, about 0.3 in Q12.
  if (env.refresh_request) {
    env.refresh_request = 0;
    if (env.final.flags & presets::DARK) {
      env.final = light_tables.presets.size() > REFRESH_PRESET ? presets::record_of(light_tables.presets[REFRESH_PRESET])
                                                               : Light{};
      env.refreshed = 1;
    } else if (env.final.flags & presets::SPOT_BOOST) {
      env.final.spotlight = static_cast<std::int16_t>(env.final.spotlight + 1228);
    }
  }
  const Light& f = env.final;
  // Taken from the two blended lights rather than `final`, so neither the flashlight's weight nor
  // a refresh changes them.
  world.map.dark[0] = (env.current_a.flags & presets::DARK) != 0;
  world.map.dark[1] = (env.current_b.flags & presets::DARK) != 0;

  // 6. The scene values.
  Scene& s = world.scene_light;
  s.world_light = f.world_light;
  s.darkness = f.darkness;
  s.dimming = static_cast<std::uint8_t>(frame::describe::dimming(world.options.brightness, f.fade_b));
  s.world_tint = f.world_tint;
  s.fog_colour = f.fog_colour;
  s.fog_on = f.fog_mode != 0;
  s.particle_colours = f.particle_colours;
  s.light_kind = f.light_kind;

  // 7. The fog table.
  auto& fog = world.fog;
  fog.make(f.fog_distance, light_tables.fog_curve);
  fog.colour = f.fog_colour;

  // 8. The light's direction.
  std::int32_t pitch = static_cast<std::int16_t>(env.pitch), yaw = static_cast<std::int16_t>(env.yaw);
  bool follows_bone = (env.direction_flags & 1) != 0;
  std::int32_t spotlight = f.spotlight;
  if (f.light_kind == 2 && world.camera.current.listed != 2) {
    const std::uint8_t flare = world.camera.current_road().lens_flare;
    // Values 1 and above 5 keep the direction set in the environment, which also keeps the index
    // inside SUNS. Value 0 turns the light but zeroes the spotlight, so the second and third
    // falloff values become 0 below.
    if (flare != 1 && flare <= 5) {
      pitch = SUNS[flare].pitch;
      yaw = SUNS[flare].yaw;
      follows_bone = false;
      if (flare == 0) spotlight = 0;
    }
  }
  // The cosine is raised from Q12 to Q16 so that its product with a Q12 sine, shifted by 16, is
  // Q12 again. With pitch 0 the direction is (sin yaw, 0, cos yaw).
  const std::int32_t cp = maths::cos(sines, pitch) * 16;
  Point direction{static_cast<std::int32_t>((std::int64_t{cp} * maths::sin(sines, yaw)) >> 16), -maths::sin(sines, pitch),
                  static_cast<std::int32_t>((std::int64_t{cp} * maths::cos(sines, yaw)) >> 16)};
  if (follows_bone) {
    BoneWorld b;
    bone_world(b, world.corve.bones, true, static_cast<std::size_t>(env.direction_bone));
    direction = times(b.rotation, direction);
  }
  s.direction = direction;

  // 9. The light's place.
  if (env.origin_on_bone) {
    // A bone's origin comes back in multiples of 16, while a fixed offset is stored below with its
    // low four bits intact.
    const Point o = origin_of(world, env);
    s.position = {o[0] * 16, o[1] * 16, o[2] * 16};
  } else {
    s.position = env.offset;
  }

  // 10. The spotlight's falloff on the six faces.
  const std::int32_t q = static_cast<std::int32_t>((std::int64_t{env.spot_gain} * spotlight) >> 12);
  const auto& shape = light_tables.falloff_shape;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    for (std::size_t side = 0; side < 2; ++side) {
      const std::int64_t c = side == 0 ? direction[axis] : -std::int64_t{direction[axis]};
      // Maps the direction's component to a Q12 factor, (c + 5324) / 9420: 4096 gives 4096, 0
      // gives 2314 and -4096 gives 533. It reaches 0 only for components near -5324, beyond a unit
      // vector.
      const std::int64_t k = (c * 4096 + 21807104) / 9420;
      Face& face = s.faces[axis * 2 + side];
      face[0] = static_cast<std::int32_t>((shape[0] * k) >> 12);
      face[1] = static_cast<std::int32_t>((std::int64_t{shape[1]} * q) >> 12);
      // 4194304 / k is 1/k in Q10, so k = 4096 leaves the shape value as it is and k = 533 makes
      // it about 7.7 times larger. The test on k prevents a division by zero.
      const std::int64_t fall = k > 0 ? ((4194304 / k) * shape[2]) >> 10 : 0;
      face[2] = static_cast<std::int32_t>((fall * q) >> 12);
    }
  }
  s.direction_angles = maths::vector::to_angles(direction[0], direction[1], direction[2]);

  // 11. The fog's strength at the light's reach, for the effects.
  fog.measure_reach(f.fog_reach);

  // 12. The flashlight's flare.
  s.flare_on = false;
  if (f.flags & presets::FLARE) {
    // With no time passed the old words stay, so the flare holds still. The extra draw is thrown
    // away but still advances the shared generator; without it, later users of `world.random`
    // would get different numbers.
    if (dt != 0) {
      s.flicker += 8;
      for (auto& word : s.flicker_words) word = world.random.next();
      world.random.next();
    }
    BoneWorld b;
    bone_world(b, world.corve.bones, true, FLARE_BONE);
    // Sign-extends the low 12 bits to -2048..2047 and scales them to a jitter of -3..2.
    const auto small = [](std::uint32_t word) {
      const std::int32_t low = static_cast<std::int32_t>(word << 20) >> 20;
      return (low * 5) >> 12;
    };
    const Point turned = times(b.rotation, {1 + small(s.flicker_words[0]), -7, 33 + small(s.flicker_words[1])});
    const Point at{b.position[0] + turned[0], b.position[1] + turned[1], b.position[2] + turned[2]};
    const std::int32_t depth = depth_of(world, at);
    if (depth >= 132 && depth <= 16391) {
      const std::uint32_t r = s.flicker_words[2];
      // About 15% of the words pass this test and pull the flicker down by 16 to 31. Without such
      // a dip it climbs by 8 a step through 8, 16, 24 and 32, then wraps from 40 to 0.
      if ((r & 0xFFE) > 3481) s.flicker -= static_cast<std::int32_t>((r & 15) + 16);
      if (s.flicker < 0 || s.flicker > 32) s.flicker = 0;
      s.flare_on = true;
      s.flare_point = {at[0] * 16, at[1] * 16, at[2] * 16};
    }
  }

  world.map.light_changed = true;
  world.map.light_stamp = static_cast<std::uint32_t>(world.clock.ticks);
}

}  // namespace game::environment
