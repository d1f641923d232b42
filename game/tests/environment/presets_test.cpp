/*
 * Turns presets into light records and checks how two records blend. change_presets stores a pair
 * as targets, and the current and final lights are read after the following blend_step, so the
 * tests keep that order; others call record_of or blend directly. Weights are Q12, from 0 for the
 * first light to 4096 for the second.
 */
#include "game/src/environment/presets.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace game_environment_presets_test {
namespace {

namespace pr = game::environment::presets;
using pr::Light;
using pr::LightPreset;

// Fog, spotlight and darkness stay non-zero, so a preset's record can be told from the zero Light
// of a missing entry.
LightPreset preset(std::int16_t world_light, std::uint8_t flags = 0, std::uint8_t kind = 0) {
  LightPreset p;
  p.world_light = world_light;
  p.flags = flags;
  p.light_kind = kind;
  p.fog_distance = 40960;
  p.fog_mode = 1;
  p.spotlight = 1000;
  p.darkness = 100;
  return p;
}

TEST(environment_presets, a_preset_past_the_list_gives_a_zero_light) {
  const std::vector<LightPreset> list = {preset(100), preset(200)};
  pr::Environment env;
  // Index 5 lies past the two entries; side b is still filled from entry 1. The empty last
  // argument means no range.
  env.change_presets(list, 5, 1, {});
  EXPECT_EQ(env.target_a, Light{});
  EXPECT_EQ(env.target_b, pr::record_of(list[1]));
  EXPECT_EQ(env.same_preset, 0);
  env.change_presets(list, 1, 1, {});
  EXPECT_EQ(env.same_preset, 1);
}

TEST(environment_presets, a_light_record_takes_its_reach_and_fades_from_the_preset) {
  struct Case {
    std::uint8_t fog_mode, flags;
    std::int32_t reach;
    std::int16_t fade_a, fade_b;
  };
  // Fog modes 0, 1 and 3 keep the preset's distance as reach, while 2 and 4 drop it to 0. A set
  // fade flag gives 4096, which is full strength in Q12.
  const Case cases[] = {{0, 0, 40960, 0, 0}, {1, pr::FADE_A, 40960, 4096, 0}, {2, pr::FADE_B, 0, 0, 4096},
                        {3, pr::FADE_A | pr::FADE_B, 40960, 4096, 4096}, {4, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    LightPreset p = preset(0, c.flags);
    p.fog_mode = c.fog_mode;
    const Light l = pr::record_of(p);
    EXPECT_EQ(l.fog_reach, c.reach) << int(c.fog_mode);
    EXPECT_EQ(l.fade_a, c.fade_a);
    EXPECT_EQ(l.fade_b, c.fade_b);
  }
}

TEST(environment_presets, a_change_at_once_takes_effect_at_the_next_blend_step) {
  const std::vector<LightPreset> list = {preset(100), preset(200), preset(300)};
  pr::Environment env;
  env.change_presets(list, 0, 1, {});
  env.blend_step(0);
  env.change_presets(list, 2, 2, {});
  // Without a range the value has no say, so 12345 still lands on 300.
  env.blend_step(12345);
  EXPECT_EQ(env.current_a.world_light, 300);
  EXPECT_EQ(env.final.world_light, 300);
}

TEST(environment_presets, a_ranged_change_fades_by_the_light_value_and_stops_at_its_far_end) {
  struct Case {
    std::int32_t from, to, value, light;
    bool still_ranged;
  };
  // The value's place between from and to sets the weight. At 1999 it is 999 * 4096 / 1000 = 4091,
  // and (4091 * 300 + 5 * 100) >> 12 = 299. Before the near end the light holds at 100, and a
  // range may run downwards. The empty range 7 to 7 has no length to divide by and ends at once.
  // The widest ranges overflow 32 bits once scaled by 4096.
  const Case cases[] = {
      {1000, 2000, 1000, 100, true},   {1000, 2000, 500, 100, true},  {1000, 2000, 1500, 200, true},
      {1000, 2000, 1999, 299, true},   {1000, 2000, 2000, 300, false}, {1000, 2000, 9000, 300, false},
      {2000, 1000, 1500, 200, true},   {2000, 1000, 1000, 300, false}, {0, 1 << 20, 1 << 19, 200, true},
      {0, -(1 << 22), -(1 << 21), 200, true}, {7, 7, 0, 300, false},
  };
  for (const Case& c : cases) {
    const std::vector<LightPreset> list = {preset(100), preset(300)};
    pr::Environment env;
    env.change_presets(list, 0, 0, {});
    env.blend_step(0);
    env.change_presets(list, 1, 1, {1, c.from, c.to});
    env.blend_step(c.value);
    EXPECT_EQ(env.current_a.world_light, c.light) << c.from << " " << c.to << " " << c.value;
    EXPECT_EQ(env.ranged != 0, c.still_ranged) << c.from << " " << c.to << " " << c.value;
  }
  // Once ended, the light stays at the far end whatever the value does.
  const std::vector<LightPreset> list = {preset(100), preset(300)};
  pr::Environment env;
  env.change_presets(list, 0, 0, {});
  env.blend_step(0);
  env.change_presets(list, 1, 1, {1, 0, 100});
  env.blend_step(100);
  // A range still in force would bring back 100 here.
  env.blend_step(0);
  EXPECT_EQ(env.current_a.world_light, 300);
}

TEST(environment_presets, the_final_light_blends_by_the_flashlight_weight) {
  const std::vector<LightPreset> list = {preset(1000), preset(3000)};
  pr::Environment env;
  env.change_presets(list, 0, 1, {});
  env.flashlight_weight = 1024;
  env.blend_step(0);
  // A quarter weight: (1024 * 3000 + 3072 * 1000) >> 12.
  EXPECT_EQ(env.final.world_light, 1500);
}

TEST(environment_presets, the_spotlight_dims_out_before_the_other_kind_rises) {
  struct Case {
    std::uint8_t x_kind, y_kind;
    std::int32_t w;
    std::uint8_t kind;
    std::int16_t spotlight;
  };
  // Between kinds 1 and 2 the kind switches only where the old spotlight has run out. Kind 1 has
  // about five sixths of the weight and kind 2 the rest: 1 to 2 switches at 3413, 2 to 1 at 682,
  // just after 4096 - 681 * 6 = 10. If one kind is 0, the spotlight blends by plain w and the
  // other kind holds partway.
  const Case cases[] = {
      {1, 2, 0, 1, 4096},    {1, 2, 2048, 1, 4096 - ((2048 * 4915) >> 12)},
      {1, 2, 3412, 1, 2},    {1, 2, 3413, 2, 0},
      {1, 2, 3414, 2, (2000 * 6) >> 12}, {1, 2, 4096, 2, 2000},
      {2, 1, 0, 2, 4096},    {2, 1, 681, 2, 10},
      {2, 1, 682, 1, 0},     {2, 1, 4096, 1, 2000},
      {1, 0, 4095, 1, static_cast<std::int16_t>((4095 * 2000 + 4096) >> 12)},
      {1, 0, 4096, 0, 2000}, {0, 2, 2048, 2, 3048},
  };
  for (const Case& c : cases) {
    Light x, y;
    x.light_kind = c.x_kind;
    x.spotlight = 4096;
    y.light_kind = c.y_kind;
    y.spotlight = 2000;
    Light out;
    pr::blend(out, x, y, c.w);
    EXPECT_EQ(out.light_kind, c.kind) << int(c.x_kind) << "->" << int(c.y_kind) << " at " << c.w;
    EXPECT_EQ(out.spotlight, c.spotlight) << int(c.x_kind) << "->" << int(c.y_kind) << " at " << c.w;
  }
}

TEST(environment_presets, flags_darkness_fades_and_fog_follow_their_own_weights) {
  Light x, y;
  x.flags = pr::DARK | pr::FADE_A;
  x.fade_a = 4096;
  x.darkness = 200;
  x.fog_mode = 1;
  x.fog_distance = 10000;
  x.fog_colour = {200, 0, 0};
  y.flags = 0;
  y.fade_a = 0;
  y.darkness = 0;
  y.fog_mode = 0;
  y.fog_distance = 30000;
  y.fog_colour = {0, 0, 200};
  struct Case {
    std::int32_t w;
    std::uint8_t flags;
    std::uint8_t darkness;
    std::uint8_t fog_mode;
    std::int32_t fog_distance;
    std::uint8_t red;
    std::int16_t fade_a;
  };
  // Only x is dark and fogged: darkness and fog distance go slowly (twice w
  // past half), the fog colour fast (twice w).
  const Case cases[] = {
      {0, pr::DARK | pr::FADE_A, 200, 1, 10000, 200, 4096},
      {1024, pr::DARK | pr::FADE_A, 200, 1, 10000, 100, 2048},
      {2047, pr::DARK | pr::FADE_A, 200, 1, 10000, 0, 2},
      {2048, 0, 200, 1, 10000, 0, 0},
      {3072, 0, 100, 1, 20000, 0, 0},
      {4096, 0, 0, 0, 30000, 0, 0},
  };
  // At 1024 the fast weight is 2048, which halves red and fade_a. At 3072 the slow weight is 2 *
  // (3072 - 2048) = 2048, which halves darkness. Flags switch at 2048, but fog_mode holds until
  // 4096.
  for (const Case& c : cases) {
    Light out;
    pr::blend(out, x, y, c.w);
    EXPECT_EQ(out.flags, c.flags) << c.w;
    EXPECT_EQ(out.darkness, c.darkness) << c.w;
    EXPECT_EQ(out.fog_mode, c.fog_mode) << c.w;
    EXPECT_EQ(out.fog_distance, c.fog_distance) << c.w;
    EXPECT_EQ(out.fog_colour[0], c.red) << c.w;
    EXPECT_EQ(out.fade_a, c.fade_a) << c.w;
  }
}

TEST(environment_presets, a_new_tint_comes_in_slowly_and_marks_the_record) {
  Light x, y;
  y.tint_overlap = 1;
  y.tint = {255, 0, 0};
  Light out;
  // With a tint on y alone, 2048 is still slow weight 0; at 3072 it is 2048, and 255 * 2048 >> 12
  // = 127.
  pr::blend(out, x, y, 2048);
  EXPECT_EQ(out.tint[0], 0);
  EXPECT_EQ(out.tint_overlap, 0);
  pr::blend(out, x, y, 3072);
  EXPECT_EQ(out.tint[0], 127);
  EXPECT_EQ(out.tint_overlap, 1);
  // Both with a tint: plain w.
  x.tint_overlap = 1;
  // The slow weight would leave 0 here.
  pr::blend(out, x, y, 2048);
  EXPECT_EQ(out.tint[0], 127);
}

}  // namespace
}  // namespace game_environment_presets_test
