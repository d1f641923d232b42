/*
 * Sets up beams, snow, rain and the lighter in front of a fixed camera and checks what reaches the
 * frame. Scene::beam fills the player's aim record, and Scene::hand runs the hand-over and turns
 * the frame's items into text lines. The tests count or search those lines, or compare them with a
 * golden file. The world stands at step 7, and a beam or particle pool stamped with another step
 * is not drawn.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>

#include "engine/core/src/scene.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/effects.hpp"
#include "game/src/effects/particles.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/frame_items.hpp"

namespace game_effects_beams_test {
namespace {

namespace fx = game::effects;
using game::testing::EffectsWorld;

// A fixed camera at the origin looking down +z (depth = z / 16), the
// projection 256, the step stamped 7.
struct Scene : EffectsWorld {
  engine::scene::Frame frame;
  explicit Scene(std::int8_t light_kind = 1) {
    // The map record is changed in a copy, which leaves the fixture's own data as it was. The
    // change counts only once world.data points at that copy.
    auto copy = std::make_shared<game::data::GameData>(*data);
    auto& maps = copy->maps.maps;
    // Makes sure that maps[0] exists even when the fixture's list is empty.
    maps.resize(std::max<std::size_t>(maps.size(), 1));
    maps[0].light_kind = light_kind;
    world.data = copy;
    world.map.name = maps[0].name;
    world.places = {};
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    world.view.eye = {0, 0, 0};
    world.projection_distance = 256;
  }
  // The line the player's attack leaves in his aim record: kind 1 a streak,
  // 0 a chain, 2 none.
  using P = std::array<std::int32_t, 3>;
  // The look is kept with the effects and not in the aim record, so it is set here as well.
  // Otherwise the look of an earlier beam would carry over to the next one on the same scene.
  void beam(std::uint32_t frame, std::uint32_t kind, P from, P to, std::int32_t length = 0, P hit = {},
            std::uint8_t look = 0) {
    auto& a = world.corve.aim;
    a.shot_frame = frame;
    a.shot_kind = kind;
    a.shot_from = from;
    a.shot_to = to;
    a.shot_length = length;
    a.shot_hit = hit;
    world.effects.beam_look = look;
  }
  std::vector<std::string> hand() {
    // Some tests call this several times on one scene, so the items of the call before must go
    // first.
    frame.clear();
    fx::hand_over_before_characters(world, frame);
    std::vector<std::string> out;
    for (const auto& it : frame.items) {
      std::string l = ::testing::frame_items::line(it);
      if (it.ordered_at) l += fmt::format(" at={:g}", *it.ordered_at);
      // A run of looks is shortened to its count and its first and last pictures.
      if (!it.looks.empty()) {
        l += fmt::format(" looks={}:{}..{}", it.looks.size(), it.looks[0].picture.text(),
                         it.looks[it.looks.size() - 1].picture.text());
      }
      out.push_back(l);
    }
    return out;
  }
};

TEST(beams, a_single_streak_is_handed_up_to_depth_1271_with_its_band_picture) {
  struct Case {
    std::int32_t depth;
    bool handed;
  };
  // Positions are in sixteenths of a depth unit: depth 1271 is z 20336. The four cases sit on both
  // sides of the near limit (7 and 8) and of the far limit (1271 and 1272).
  for (const auto& c : {Case{7, false}, Case{8, true}, Case{1271, true}, Case{1272, false}}) {
    Scene s;
    s.beam(7, 1, {0, 0, c.depth * 16}, {4096, 0, c.depth * 16});
    const auto lines = s.hand();
    ASSERT_EQ(lines.size(), c.handed ? 1u : 0u) << c.depth;
    if (c.depth == 1271) { EXPECT_NE(lines[0].find("pictures3d/rain_band_4"), std::string::npos); }
  }
}

TEST(beams, state_2_a_stale_stamp_a_dark_kind_or_look_3_hand_nothing) {
  Scene s;
  s.beam(7, 2, {0, 0, 4096}, {0, 0, 8192}, 3);
  EXPECT_TRUE(s.hand().empty());
  // The same scene with a drawable kind, but stamped one step behind the world.
  s.beam(6, 1, {0, 0, 4096}, {0, 0, 8192}, 3);
  EXPECT_TRUE(s.hand().empty());
  // A light kind of 0 in the map record is enough to keep back a beam that is otherwise drawable.
  Scene unlit(0);
  unlit.beam(7, 1, {0, 0, 4096}, {0, 0, 8192});
  EXPECT_TRUE(unlit.hand().empty());
  s.beam(7, 0, {0, 0, 4096}, {0, 0, 4096}, 3, {}, 3);
  EXPECT_TRUE(s.hand().empty());
}

TEST(beams, a_chain_whose_last_near_end_is_outside_gets_no_end_sprite) {
  Scene s;
  // Segments step 1000 units of 16 deeper: 64 to 1064, then 1064 to 2064 (past 2039), then from 2064.
  s.beam(7, 0, {0, 0, 1024}, {0, 0, 1000 * 16 * 16}, 3, {0, 0, 6000 * 16}, 1);
  const auto lines = s.hand();
  // One item, and it is a streak: the last near end lies at 2064, past the limit of 2039, so no
  // sprite closes the chain.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("streak", 0), 0u);
}

// Snow and rain round the fixed camera at the depth edges, a beam of each
// kind and the lighter, as the scene gets them.
TEST(beams, weather_beams_and_the_lighter_golden) {
  Scene s;
  auto& pool = s.world.effects.particles;
  pool.look = 0;
  // The pool must carry the current step to be handed over. The later sections set it to 6 to
  // silence the weather.
  pool.stepped_frame = 7;
  pool.snow_map = 9;  // snow and no rain-only class
  pool.colour = {200, 210, 220, 90, 100, 110};
  pool.wetness = 4;
  pool.layer_count = {6, 5};
  pool.centre_x = 0;
  pool.centre_z = 0;
  auto flake = [](std::int32_t depth, std::uint8_t state) {
    return fx::particles::Particle{.x = 256, .y = -4096, .z = depth * 16, .speed = 100, .state = state, .kind = 1};
  };
  auto& p = pool.particles;
  // The depths sit on both sides of a limit, as with 263 and 264 here and 1271 and 1272 for the
  // drops below. The golden file records how each one is drawn or left out.
  p[0] = flake(263, 1);
  p[1] = flake(264, 1);
  p[2] = flake(511, 1);
  p[3] = flake(512, 4);  // landed: fades
  p[4] = flake(2100, 1);
  p[5] = flake(600, 1);
  pool.marks[5] = 2;  // hidden
  auto drop = [](std::int32_t depth, std::uint8_t state, std::uint8_t kind) {
    // The tail has the same x and z and lies 512 above the head, as y grows downwards, so the drop
    // is a vertical line.
    return fx::particles::Particle{.x = -512, .y = -2048, .z = depth * 16, .tail_x = -512, .tail_y = -2560,
                                   .tail_z = depth * 16, .speed = 150, .state = state, .kind = kind};
  };
  p[6] = drop(263, 1, 2);
  p[7] = drop(264, 1, 2);
  p[8] = drop(1271, 1, 2);
  p[9] = drop(1272, 3, 3);
  p[10] = drop(700, 5, 2);
  pool.marks[7] = 1;
  // The lighter, lit this step.
  auto& light = s.world.scene_light;
  light.flare_on = true;
  light.flare_point = {0, -16384, 40960};
  light.flicker_words = {0x13, 0x2A, 0x35, 0x4F};
  light.flicker = 20;
  // The lighter's light needs the current step as its stamp, like the beams and the pool.
  s.world.map.light_stamp = 7;
  // Marker lines split the golden file, so a difference can be placed in its section.
  std::vector<std::string> lines{"-- lighter, snow, rain"};
  for (const auto& l : s.hand()) lines.push_back(l);
  // A single beam at depth 1271 and a red and green chain of three.
  s.world.scene_light.flare_on = false;
  pool.stepped_frame = 6;
  s.beam(7, 1, {0, 0, 1271 * 16}, {8192, 0, 1300 * 16});
  lines.push_back("-- single beam");
  for (const auto& l : s.hand()) lines.push_back(l);
  s.beam(7, 0, {0, 0, 4096}, {0, 0, 300 * 16 * 16}, 3, {4096, 0, 1000 * 16}, 1);
  lines.push_back("-- chain");
  for (const auto& l : s.hand()) lines.push_back(l);
  game::testing::golden("weather_boss_items.txt", lines);
}

}  // namespace
}  // namespace game_effects_beams_test
