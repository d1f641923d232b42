#include "engine/gpu/src/lighting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace engine_gpu_lighting_test {
namespace {

using namespace gpu::lighting;
using engine::scene::Blend;
using engine::scene::Environment;
using engine::scene::Light;

float at(const ViewRecord& record, std::size_t offset) {
  float v;
  std::memcpy(&v, record.data() + offset, sizeof v);
  return v;
}

Environment fogged(std::vector<float> ramp, float metres) {
  Environment environment;
  environment.fog = 1;
  environment.fog_ramp = std::move(ramp);
  environment.metres_per_entry = metres;
  return environment;
}

Light point_at(engine::scene::Vec3 place, engine::scene::Vec3 direction, float strength) {
  Light light;
  light.kind = 0;
  light.place = place;
  light.direction = direction;
  light.strength = strength;
  return light;
}

Light one_way(engine::scene::Vec3 direction, float strength) {
  Light light = point_at({0, 0, 0}, direction, strength);
  light.kind = 1;
  return light;
}

TEST(Lighting, ReachAtItsThresholds) {
  const double held = 131071.0 / 65536.0;
  const std::pair<double, double> rows[] = {
      {16384, held},  // 0.5 m
      {32768, held}, {36863, held}, {36864, 16.0 / 9},  // 0.75 m
      {65536, 1.0},  {1e12, 16.0 / 65535},  {1, held},
  };
  for (const auto& [r2, k] : rows) EXPECT_DOUBLE_EQ(light_reach(r2), k) << r2;
}

TEST(Lighting, PointShadeInWholeNumbers) {
  // Worked by hand from the console's sums: at 0.5 m the held factor, at 1 m 16 / 16.
  EXPECT_DOUBLE_EQ(point_shade({0, 0, 0.5f}, {0, 0, 1}, 1.0f, 1.0), 2311.0 / 128);
  EXPECT_DOUBLE_EQ(point_shade({0, 0, 1}, {0, 0, 1}, 1.0f, 1.0), 2208.0 / 128);
  // Behind the light's way and facing away, only the cue's share remains, held at 48.
  EXPECT_DOUBLE_EQ(point_shade({0, 0, 1}, {0, 0, -1}, 1.0f, -1.0), 48.0 / 128);
  EXPECT_DOUBLE_EQ(point_shade({0, 0, 1}, {0, 0, -1}, 1.0f, 0.5), (std::floor(128.0 * 16 / 32) - 16 + 48) / 128);
}

TEST(Lighting, FogEntryPerRampEntry) {
  const Environment environment = fogged({0.1f, 0.2f, 0.3f, 0.4f}, 10);
  const std::pair<float, float> rows[] = {{25, 0.3f}, {40, 1.0f}, {39.99f, 0.4f}, {0, 0.1f},
                                          {-5, 0.1f}, {9.99f, 0.1f}, {10, 0.2f}};
  for (const auto& [depth, want] : rows) EXPECT_FLOAT_EQ(fog_entry(environment, depth), want) << depth;
  Environment off = environment;
  off.fog = 0;
  EXPECT_FLOAT_EQ(fog_entry(off, 25), 0.0f);
  Environment flat = environment;
  flat.metres_per_entry = 0;
  EXPECT_FLOAT_EQ(fog_entry(flat, 25), 0.0f);
}

TEST(Lighting, SurfaceShadeUnderEightIsBlackOnlyWithoutFog) {
  const Light light = one_way({0, 0, 1}, 0.0f);
  CornerIn corner;
  corner.normal = {0, 0, -1};
  corner.depth = 5;
  struct Row {
    float ambient;
    bool fog;
    bool lit;
    int want;
  };
  const Row rows[] = {
      {7.0f / 128, false, true, 0}, {8.0f / 128, false, true, 8}, {7.0f / 128, true, true, 7},
      {7.0f / 128, false, false, 7},
  };
  for (const auto& r : rows) {
    Environment environment = r.fog ? fogged({0.0f, 0.5f}, 10) : Environment{};
    environment.ambient = r.ambient;
    const CornerOut out = game_corner(environment, r.lit ? &light : nullptr, corner);
    EXPECT_EQ(out.lit[0], r.want) << r.ambient * 128 << " fog " << r.fog << " light " << r.lit;
  }
}

TEST(Lighting, SurfaceFogAndBlends) {
  Environment environment = fogged({0.25f, 0.5f}, 10);
  environment.fog_intensity = 0.25f;
  CornerIn corner;
  struct Row {
    float depth;
    Blend blend;
    int lit;
    float f, over;
  };
  const Row rows[] = {
      {15, Blend::Opaque, 64, 0.5f, 0.75f},  {15, Blend::Add, 32, 0.5f, 0},
      {15, Blend::Subtract, 32, 0.5f, 0},    {15, Blend::AddQuarter, 32, 0.5f, 0},
      {15, Blend::Average, 64, 0.5f, 0.75f}, {25, Blend::Opaque, 0, 1, 1},
      {5, Blend::Opaque, 96, 0.25f, 0.5f},
  };
  for (const auto& r : rows) {
    corner.depth = r.depth;
    corner.blend = r.blend;
    const CornerOut out = game_corner(environment, nullptr, corner);
    EXPECT_EQ(out.lit[1], r.lit) << r.depth << " " << static_cast<int>(r.blend);
    EXPECT_FLOAT_EQ(out.fog[0], r.f);
    EXPECT_FLOAT_EQ(out.fog[1], r.over);
  }
}

TEST(Lighting, PointLitSurfaceHeldAtTheBrightest) {
  Environment environment;
  environment.ambient = 0.25f;
  environment.brightest = 4;
  const Light light = point_at({0, 0, 0}, {0, 0, 1}, 1.0f);
  // The corner 0.5 m along the light's way, facing back at it.
  EXPECT_DOUBLE_EQ(game_shade(environment, &light, {0, 0, 0.5f}, {0, 0, -1}), std::min(2311.0 + 32, 512.0));
  environment.brightest = 20;
  EXPECT_DOUBLE_EQ(game_shade(environment, &light, {0, 0, 0.5f}, {0, 0, -1}), 2311.0 + 32);
  // At the light itself the facing is 0.
  EXPECT_DOUBLE_EQ(game_shade(environment, &light, {0, 0, 0}, {0, 0, -1}), 32 + std::round(point_shade({0, 0, 0}, {0, 0, 1}, 1, 0) * 128));
  // From one way, held at 255.
  const Light sun = one_way({0, 0, 1}, 3.0f);
  EXPECT_DOUBLE_EQ(game_shade(environment, &sun, {0, 0, 0}, {0, 0, -1}), 255.0);
  const Light low = one_way({0, 0, 2}, 0.5f);
  EXPECT_DOUBLE_EQ(game_shade(environment, &low, {0, 0, 0}, {0, 0, -1}), 96.0);
  EXPECT_DOUBLE_EQ(game_shade(environment, &low, {0, 0, 0}, {0, 0, 1}), 32.0);
}

TEST(Lighting, CharacterLight) {
  Environment environment;
  environment.ambient = 0.5f;
  EXPECT_DOUBLE_EQ(character_light(environment, nullptr, {0, 0, 0}, 5, {0, 0, 1}), 0.5);
  // Past the ramp the fog takes all but 16 / 4096 of the light.
  Environment far = fogged({0.0f}, 10);
  far.ambient = 0.5f;
  EXPECT_DOUBLE_EQ(character_light(far, nullptr, {0, 0, 0}, 50, {0, 0, 1}), 0.5 * 16 / 4096);
  EXPECT_DOUBLE_EQ(character_light(far, nullptr, {0, 0, 0}, 5, {0, 0, 1}), 0.5);
  // A point light 1 m behind the middle: shade 2208, strength held at 128, around 32.
  const Light light = point_at({0, 0, 0}, {0, 0, 1}, 1.0f);
  EXPECT_DOUBLE_EQ(character_light(environment, &light, {0, 0, 1}, 5, {0, 0, -1}), 0.5 + 0.25 + 1.5);
  EXPECT_DOUBLE_EQ(character_light(environment, &light, {0, 0, 1}, 5, {0, 0, 1}), 0.5 + 0.25);
  // From one way: half the strength along the normal, twice.
  const Light sun = one_way({0, 0, 1}, 1.0f);
  EXPECT_DOUBLE_EQ(character_light(environment, &sun, {0, 0, 0}, 5, {0, 0, -1}), 1.5);
  CornerIn corner;
  corner.lighting = Lighting::Character;
  corner.normal = {0, 0, -1};
  corner.middle = {0, 0, 1};
  EXPECT_EQ(game_corner(environment, &light, corner).lit[2], 255);  // 128 × 2.25 held
  corner.normal = {0, 0, 1};
  EXPECT_EQ(game_corner(environment, &light, corner).lit[2], 96);
}

// A point light's strength S (held by the brightest at S / 128): around is
// S / 4 held at 40, and the row toward the light (S - around) / 128 held at
// 1.4; facing the light, and side on to it (no row).
TEST(Lighting, CharacterLightsAroundAndRowHolds) {
  const Light light = point_at({0, 0, 0}, {0, 0, 1}, 1.0f);  // 1 m from the middle: shade 2208
  struct Row {
    int strength;
    double around;
    double row;
  };
  const Row rows[] = {
      {156, 39, 117.0 / 128}, {160, 40, 120.0 / 128}, {164, 40, 124.0 / 128},
      {219, 40, 179.0 / 128}, {220, 40, 1.4},         {255, 40, 1.4},
  };
  for (const Row& r : rows) {
    Environment environment;
    environment.ambient = 0.5f;
    environment.brightest = static_cast<float>(r.strength) / 128.0f;
    EXPECT_DOUBLE_EQ(character_light(environment, &light, {0, 0, 1}, 5, {0, 0, -1}), 0.5 + r.around / 128 + 2 * r.row)
        << r.strength;
    EXPECT_DOUBLE_EQ(character_light(environment, &light, {0, 0, 1}, 5, {1, 0, 0}), 0.5 + r.around / 128) << r.strength;
  }
}

// A lit item's handed light is faded by the fog entry at its depth (not by
// the entry with the fog's intensity); its own colour is not.
TEST(Lighting, ALitItemsLightIsFadedByTheFog) {
  Environment environment = fogged({0.25f, 0.5f}, 10);
  environment.fog_intensity = 0.25f;
  Light sun = one_way({0, 0, 1}, 0.5f);
  sun.colour = {1, 0.5f, 0};
  CornerIn corner;
  corner.lighting = Lighting::LitItem;
  corner.normal = {0, 0, -1};
  struct Row {
    float depth;
    std::array<int, 3> lit;
  };
  const Row rows[] = {
      {5, {176, 152, 128}},   // f 0.25: 128 × (1 + 0.5 × 0.75), 128 × (1 + 0.25 × 0.75)
      {15, {160, 144, 128}},  // f 0.5
      {25, {128, 128, 128}},  // past the ramp: all of it
  };
  for (const Row& r : rows) {
    corner.depth = r.depth;
    EXPECT_EQ(game_corner(environment, &sun, corner).lit, r.lit) << r.depth;
  }
}

TEST(Lighting, LitItemsAndPlainCorners) {
  Environment environment;
  Light sun = one_way({0, 0, 1}, 0.5f);
  sun.colour = {1, 0.5f, 0};
  CornerIn corner;
  corner.lighting = Lighting::LitItem;
  corner.normal = {0, 0, -1};
  CornerOut out = game_corner(environment, &sun, corner);
  EXPECT_EQ(out.lit, (std::array<int, 3>{192, 160, 128}));
  corner.has_normal = false;
  EXPECT_EQ(game_corner(environment, &sun, corner).lit, (std::array<int, 3>{192, 160, 128}));
  EXPECT_EQ(game_corner(environment, nullptr, corner).lit, (std::array<int, 3>{128, 128, 128}));
  corner.lighting = Lighting::Flat;
  corner.shade = 1;
  corner.colour = {2, 0.5f, 0.25f};
  environment.tint = {0.5f, 0.5f, 0.5f};
  EXPECT_EQ(game_corner(environment, &sun, corner).lit, (std::array<int, 3>{255, 127, 63}));
  EXPECT_EQ(game_corner(environment, &sun, corner).fog, (std::array<float, 2>{0, 0}));
}

TEST(Lighting, HowFarAThingReaches) {
  engine::scene::Camera camera;
  camera.projection = 256;
  camera.screen_width = 320;
  camera.screen_height = 240;
  const auto rows = gpu::camera::world_to_view(camera);
  ASSERT_TRUE(rows);
  engine::scene::Transform t;
  t.move = {0, 0, 10};
  const Box box{{-1, -1, -1}, {1, 1, 1}};
  EXPECT_FLOAT_EQ(nearest_depth(*rows, t, box), 9);
  EXPECT_FLOAT_EQ(farthest_depth(*rows, t, box), 11);
  // Turned a quarter about y, the box's long x side lies along the depth.
  t.turn = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  const Box long_box{{-3, 0, 0}, {2, 1, 1}};
  EXPECT_FLOAT_EQ(nearest_depth(*rows, t, long_box), 8);
  EXPECT_FLOAT_EQ(farthest_depth(*rows, t, long_box), 13);
}

TEST(Lighting, ViewRecordFields) {
  gpu::camera::ViewRows rows{};
  rows[2] = {0, 0, 1, -2};
  gpu::camera::Lens lens{3, 4, 0.05f};
  Environment environment = fogged({0.5f, 1.0f, 1.0f}, 8);
  environment.fog_colour = {0.25f, 0.5f, 0.75f};
  environment.fog_intensity = 0.125f;
  environment.draw_limit = 30;
  environment.ambient = 0.75f;
  environment.brightest = 1.5f;
  Light light = one_way({0, 3, 4}, 0.5f);
  light.place = {1, 2, 3};
  light.colour = {1, 0.5f, 0.25f};
  ViewNumbers numbers;
  numbers.pick = {0.125f, -0.25f};
  numbers.steady = {160, 112, 3, 1};
  ViewRecord record = view_bytes(rows, lens, environment, &light, numbers);
  EXPECT_FLOAT_EQ(at(record, 32 + 12), -2);
  EXPECT_FLOAT_EQ(at(record, 48), 3);
  EXPECT_FLOAT_EQ(at(record, 56), 0.05f);
  EXPECT_FLOAT_EQ(at(record, 64 + 12), 1);
  EXPECT_FLOAT_EQ(at(record, 80), 8);
  EXPECT_FLOAT_EQ(at(record, 84), 3);
  EXPECT_FLOAT_EQ(at(record, 88), 0.125f);
  EXPECT_FLOAT_EQ(at(record, 92), 30);
  EXPECT_FLOAT_EQ(at(record, 96), 0.75f);
  EXPECT_FLOAT_EQ(at(record, 104), 0.5f);
  EXPECT_FLOAT_EQ(at(record, 108), LIGHT_ONE_WAY);
  EXPECT_FLOAT_EQ(at(record, 128 + 8), 3);
  EXPECT_FLOAT_EQ(at(record, 144 + 4), 0.6f);
  EXPECT_FLOAT_EQ(at(record, 144 + 8), 0.8f);
  EXPECT_FLOAT_EQ(at(record, 160 + 4), 0.5f);
  EXPECT_FLOAT_EQ(at(record, 176 + 4), -0.25f);
  EXPECT_FLOAT_EQ(at(record, 256 + 12), 1);
  // The fog flag off: no fog and no draw limit; no light: kind and strength 0.
  environment.fog = 0;
  record = view_bytes(rows, lens, environment, nullptr, numbers);
  EXPECT_FLOAT_EQ(at(record, 76), 0);
  EXPECT_FLOAT_EQ(at(record, 92), 0);
  EXPECT_FLOAT_EQ(at(record, 104), 0);
  EXPECT_FLOAT_EQ(at(record, 108), LIGHT_NONE);
  EXPECT_FLOAT_EQ(at(record, 128), 0);
  // The fog on with no metres per entry is off; a limit not above 0 is 0.
  environment = fogged({0.5f}, 0);
  environment.draw_limit = -1;
  record = view_bytes(rows, lens, environment, &light, numbers);
  EXPECT_FLOAT_EQ(at(record, 76), 0);
  EXPECT_FLOAT_EQ(at(record, 92), 0);
  // A point light; a direction too short is no direction.
  light = point_at({0, 0, 0}, {0, 0, 1e-7f}, 1);
  record = view_bytes(rows, lens, environment, &light, numbers);
  EXPECT_FLOAT_EQ(at(record, 108), LIGHT_POINT);
  EXPECT_FLOAT_EQ(at(record, 152), 0);
}

}  // namespace
}  // namespace engine_gpu_lighting_test
