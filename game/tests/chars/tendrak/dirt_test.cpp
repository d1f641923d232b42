// The Tendrak's broken ground: the reset, clouds and clods, leg crossings,
// the earth sources' stages, the light level, the patches and the frame's
// items against a golden file.
#include "game/src/chars/tendrak/dirt.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/chars/tendrak/mod.hpp"
#include "game/tests/effects/effects_fixture.hpp"
#include "game/tests/golden.hpp"
#include "game/tests/turned_cameras.hpp"
#include "testing/src/frame_items.hpp"

namespace game::chars::tendrak_dirt_test {
namespace {

namespace dirt = tendrak::dirt;
using game::testing::EffectsWorld;

// A world with one Tendrak slot (no model) at (x, z) facing `facing`.
struct Ground : EffectsWorld {
  explicit Ground(std::int32_t x = 300000, std::int32_t z = -300000, std::int16_t facing = 0) {
    world.chars.slots.resize(1);
    auto& c = world.chars.slots[0];
    c.kind = tendrak::KIND;
    c.position = {x, 0, z};
    c.rotation[1] = facing;
    c.extras.as<extras::Tendrak>().legs_below = 0xFFFF;
    dirt::init(world, x, z);
  }
  Dirt& d() { return world.chars.tendraks.dirt; }
};

TEST(Init, OriginTruncatedTowardZeroAndEverythingIdle) {
  struct Case {
    std::int32_t x, z, ox, oz;
  };
  for (const Case c : {Case{300000, -300000, 262144, -262144}, {262143, -262143, 0, 0}, {524288, 0, 524288, 0},
                       {-1, 786431, 0, 524288}}) {
    Ground g;
    g.d().clouds[3].life = 99;
    g.d().marks[2].life = 99;
    g.d().cracks[1].life = 99;
    g.d().rubble[0].life = 99;
    g.d().slots[1].kind = 0;
    dirt::init(g.world, c.x, c.z);
    EXPECT_EQ(g.d().origin, (std::array<std::int32_t, 2>{c.ox, c.oz})) << c.x << " " << c.z;
    EXPECT_EQ(g.d().clouds[3].life, 0);
    EXPECT_EQ(g.d().marks[2].life, 0);
    EXPECT_EQ(g.d().marks[2].fade, 2048);
    EXPECT_EQ(g.d().cracks[1].life, 0);
    EXPECT_EQ(g.d().rubble[0].life, 0);
    EXPECT_EQ(g.d().slots[1].kind, 2);
  }
}

TEST(Clouds, StartCloudTakesTheFirstIdleAndFailsWhenAllSixteenAreBusy) {
  Ground g;
  for (auto& c : g.d().clouds) c.life = 1;
  g.d().clouds[0].life = 0;
  g.d().clouds[9].life = -5;
  g.d().clouds[0].size = 777;
  const auto a = dirt::start_cloud(g.world, {300000 + 1600, -800, -300000 + 3200}, 1);
  ASSERT_TRUE(a.started);
  EXPECT_EQ(a.cloud, 0u);
  const DirtCloud& c = g.d().clouds[0];
  EXPECT_EQ(c.life, 4096);
  EXPECT_EQ(c.kind, 1);
  EXPECT_EQ(c.size, 777);  // kept from its last use
  EXPECT_EQ(c.position, (std::array<std::int16_t, 3>{(300000 + 1600 - 262144) >> 4, -50, (-300000 + 3200 + 262144) >> 4}));
  EXPECT_EQ(dirt::start_cloud(g.world, {0, 0, 0}, 2).cloud, 9u);
  const auto none = dirt::start_cloud(g.world, {0, 0, 0}, 2);
  EXPECT_FALSE(none.started);
}

TEST(Clouds, ThrowClodsWithEveryCloudBusyDrawsOnceAndStartsNothing) {
  Ground g;
  for (auto& c : g.d().clouds) c.life = 1;
  const auto before = g.d();
  const std::uint32_t r = g.world.random.state;
  dirt::throw_clods(g.world);
  EXPECT_EQ(g.world.random.state, maths::step_random(r));
  EXPECT_TRUE(g.d() == before);
}

TEST(Clouds, ThrowClodsAngles) {
  Ground g;
  for (auto& c : g.d().clouds) c.life = 1;
  g.d().clouds[4].life = 0;
  g.d().clouds[11].life = 0;
  std::uint32_t x = g.world.random.state = 12345;
  const auto next = [&] { return x = maths::step_random(x); };
  std::int32_t a = static_cast<std::int32_t>(next() >> 17);
  a += static_cast<std::int32_t>((next() >> 17) & 255) - 128;
  const std::int32_t vy = static_cast<std::int32_t>((next() >> 17) & 31) + 112;
  const std::int32_t wait = static_cast<std::int32_t>((next() >> 17) & 255);
  next();  // the second clod's draw, not used
  const std::int32_t a2 = a + 691;
  dirt::throw_clods(g.world);
  const maths::Sines sines = g.world.data->tables.sine;
  const DirtCloud& first = g.d().clouds[4];
  EXPECT_EQ(first.velocity, (std::array<std::int16_t, 3>{static_cast<std::int16_t>((maths::sin(sines, a) * 153) >> 12),
                                                          static_cast<std::int16_t>(vy),
                                                          static_cast<std::int16_t>((maths::cos(sines, a) * 153) >> 12)}));
  EXPECT_EQ(first.clod_wait, wait);
  EXPECT_EQ(std::make_tuple(first.life, first.size, first.clod_mark, first.clod_phase), std::make_tuple(7782, 1228, 1, 0));
  const DirtCloud& second = g.d().clouds[11];
  EXPECT_EQ(second.velocity[0], static_cast<std::int16_t>((maths::sin(sines, a2) * 153) >> 12));
  EXPECT_EQ(second.velocity[2], static_cast<std::int16_t>((maths::cos(sines, a2) * 153) >> 12));
  EXPECT_EQ(g.world.random.state, maths::step_random(maths::step_random(x)));  // its y and wait draws
}

TEST(Clouds, AWaitingClodNeitherShowsNorAges) {
  Ground g;
  DirtCloud& c = g.d().clouds[2];
  c.life = 7782;
  c.clod_mark = 1;
  c.clod_wait = 100;
  c.size = 1228;
  tendrak::effects(g.world, 0);
  EXPECT_EQ(c.life, 7782);
  EXPECT_EQ(c.clod_wait, 32);
  EXPECT_EQ(c.drawn_mark, 0);
  tendrak::effects(g.world, 0);
  EXPECT_EQ(c.clod_wait, -36);
  EXPECT_EQ(c.life, 7782);
  tendrak::effects(g.world, 0);  // negative at the frame's start: it flies
  EXPECT_EQ(c.clod_phase, 1);
  EXPECT_EQ(c.life, 7782 - 68);
  EXPECT_EQ(c.size, 1228 + ((68 * 1392) >> 12));
}

TEST(Legs, EachCrossingMakesOneCloudAndMarkPerSlot) {
  // Every leg tip of a model-less Tendrak reads (0, 0, 0): all below.
  Ground g(300000, 300000);
  auto& v = g.world.chars.slots[0].extras.as<extras::Tendrak>();
  v.legs_below = 0;
  v.flags = 0;
  tendrak::effects(g.world, 0);
  EXPECT_EQ(v.legs_below, 0xFFFF);
  for (std::size_t m = 0; m < 16; ++m) {
    EXPECT_EQ(g.d().clouds[m].life > 0, m < 5) << m;
    EXPECT_EQ(g.d().marks[m].life, m < 5 ? 12288 - 68 : 0) << m;
  }
  EXPECT_EQ(g.d().clouds[1].kind, 1);
  EXPECT_EQ(g.d().clouds[2].kind, 0);
  // Staying below makes nothing more.
  for (auto& c : g.d().clouds) c.life = 0;
  for (auto& m : g.d().marks) m.life = 0;
  tendrak::effects(g.world, 0);
  for (std::size_t m = 0; m < 16; ++m) EXPECT_EQ(g.d().marks[m].life, 0) << m;
  // Under the ground a crossing makes dust but no mark.
  v.legs_below = 0;
  v.flags = tendrak::UNDERGROUND;
  tendrak::effects(g.world, 0);
  EXPECT_GT(g.d().clouds[0].life, 0);
  EXPECT_EQ(g.d().marks[0].life, 0);
}

TEST(Sources, StagesByTimer) {
  struct Case {
    std::uint8_t kind;
    std::int32_t frees_after;  // the timer it must pass
  };
  for (const Case c : {Case{1, 6143}, Case{0, 5323}}) {
    Ground g;
    dirt::start_dirt(g.world, 0, c.kind);
    ASSERT_EQ(g.d().slots[0].kind, c.kind);
    // A second and third source open; a fourth does not.
    dirt::start_dirt(g.world, 0, c.kind);
    dirt::start_dirt(g.world, 0, c.kind);
    g.d().slots[1].kind = g.d().slots[2].kind = 2;
    int frames = 0;
    while (g.d().slots[0].kind != 2 && frames < 200) {
      tendrak::effects(g.world, 0);
      ++frames;
      if (c.kind == 1 && frames == 1) {
        EXPECT_EQ(g.d().cracks[0].life, 32768 - 68);
        EXPECT_EQ(g.d().rubble[0].life, 18432 - 68);
        EXPECT_EQ(g.d().earth_source, (std::array<std::int32_t, 3>{300000, g.d().slots[0].y, -300000 + 5120}));
      }
    }
    // The timer grows after each frame's work: free on the frame that finds it past the bound.
    EXPECT_EQ(frames, c.frees_after / 68 + 2) << int(c.kind);
    EXPECT_GT(g.d().cracks[0].life, 0);
  }
}

TEST(Sources, AllThreeBusyStartsNothing) {
  Ground g;
  for (auto& s : g.d().slots) s.kind = 0;
  const auto before = g.d().slots;
  dirt::start_dirt(g.world, 0, 1);
  EXPECT_TRUE(g.d().slots == before);
}

TEST(Marks, FadeAndGrowth) {
  Ground g;
  g.d().marks[0] = {4916 + 67, 100, 0, 0, 0};
  g.d().cracks[0] = {11060 + 67, 100, 4090, 0, 0, 0};
  g.d().rubble[0] = {11060, 4090, 4090, 0, 0, 0};
  tendrak::effects(g.world, 0);
  EXPECT_EQ(g.d().marks[0].fade, 4096);
  EXPECT_EQ(g.d().cracks[0].fade, 4096);
  EXPECT_EQ(g.d().cracks[0].size, 4096);
  EXPECT_EQ(g.d().rubble[0].fade, 4096);
  tendrak::effects(g.world, 0);
  EXPECT_EQ(g.d().marks[0].fade, 4096 - ((68 * 1228) >> 12));
  EXPECT_EQ(g.d().cracks[0].fade, 4096 - ((68 * 1638) >> 12));
  EXPECT_EQ(g.d().rubble[0].fade, 4096 - ((68 * 1638) >> 12));
}

// ---- the light level --------------------------------------------------------------------

TEST(ShadeUp, Table) {
  struct Case {
    std::array<std::int32_t, 3> at;  // units of 16 from the light
    std::int32_t strength, bias;
    std::uint8_t limit;
    std::uint8_t want;
  };
  for (const Case c : {Case{{0, 0, 0}, 0x4000, 0, 255, 48},   // the near value, capped at 48
                       {{0, 0, 0}, 0x4000, 320, 255, 58},     // the bias's >> 5 on top
                       {{0, 0, 0}, 0x4000, 320, 40, 40},      // held at the limit
                       {{150, 0, 0}, 0x4000, 0, 255, 48},     // still near (g < 0x9000)
                       {{0, 100, 0}, 0x4000, 0, 255, 255},    // below the light: the vertical term
                       {{1000, 0, 0}, 0x4000, 0, 255, 16},    // far: m = h × q >> 12 = 67
                       {{1000, 0, 0}, 0x10000, 0, 255, 48}}) {
    dirt::Light l;
    l.position = {4096 * 16, -4096 * 16, 8192 * 16};
    l.strength = c.strength;
    l.bias = c.bias;
    l.limit = c.limit;
    const std::array<std::int32_t, 3> p = {4096 + c.at[0], -4096 + c.at[1], 8192 + c.at[2]};
    EXPECT_EQ(dirt::shade_up(l, p), c.want) << c.at[0] << " " << c.at[1] << " " << c.strength;
  }
}

// Nearer to the light than 0x9000 (squared, in units of 16) a point takes
// the light's own near value; from 0x9000 on the reciprocal of its
// distance, a little less here. (The direction term is off and the
// distance term 4: the level is that term's quarter.)
TEST(ShadeUp, TheNearValueHoldsBelow0x9000) {
  dirt::Light l;
  l.position = {4096 * 16, -4096 * 16, 8192 * 16};
  l.strength = 4 << 8;
  l.limit = 255;
  const auto at = [&](std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    return dirt::shade_up(l, {4096 + dx, -4096 + dy, 8192 + dz});
  };
  const std::uint8_t own = at(0, 0, 0);
  EXPECT_EQ(own, (0x1FFFF * 4 >> 12) / 4);
  struct Case {
    std::array<std::int32_t, 3> d;  // squares summing to g
    bool near;
  };
  for (const Case c : {Case{{183, 3, 58}, true},   // 0x9000 - 2
                       Case{{191, 0, 0}, true}, Case{{192, 0, 0}, false},  // 0x9000
                       Case{{192, 0, 1}, false}, Case{{150, 0, 0}, true}}) {
    const std::uint8_t level = at(c.d[0], c.d[1], c.d[2]);
    if (c.near) {
      EXPECT_EQ(level, own) << c.d[0] << " " << c.d[1] << " " << c.d[2];
    } else {
      EXPECT_LT(level, own) << c.d[0] << " " << c.d[1] << " " << c.d[2];
    }
  }
}

// ---- the frame's items --------------------------------------------------------------------

// The Tendrak's map with its 200 cloud colours, entered.
void with_cloud_colours(Ground& g) {
  records::maps::Map m;
  m.name = "map4_s03";
  records::maps::KindTables t;
  t.character = "tendrak";
  records::maps::KindNumbers colours{"cloud_colours", {}};
  for (std::int32_t i = 0; i < 200; ++i) colours.values.push_back(i | ((i / 2) << 8) | ((i / 4) << 16));
  t.numbers.push_back(colours);
  m.kind_tables.push_back(t);
  g.data->maps.maps.push_back(m);
  g.world.map.name = "map4_s03";
}

TEST(Items, TheFrameGetsTheDirtStampedThisFrameAsGolden) {
  Ground g(300000, -300000, 512);
  auto& w = g.world;
  with_cloud_colours(g);
  ::game::camera::follow::publish(w.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, w.view.eye}, true);
  w.view.eye = {300000, -20000, -340000};
  w.effects.context = g.c;
  w.effects.context.view_z = 30000;
  w.scene_light.position = {300000, -30000, -300000};
  w.scene_light.world_light = 64 << 5;
  w.environment.spot_gain = 4096;
  w.environment.final.spotlight = 0x4000 >> 0;
  w.environment.final.light_tint = {200, 160, 120};
  w.random.state = 99;
  // Dust at a leg, a thrown clod, a crack and a heap where it rose.
  dirt::start_dirt(w, 0, 0);
  for (int i = 0; i < 30; ++i) tendrak::effects(w, 0);
  auto& v = w.chars.slots[0].extras.as<extras::Tendrak>();
  v.legs_below = 0x00F0;
  v.flags = 0;
  tendrak::effects(w, 0);
  engine::scene::Frame frame;
  dirt::hand_items(w, frame);
  const auto lines = ::testing::frame_items::lines(frame, {0x4B});
  EXPECT_FALSE(lines.empty());
  game::testing::golden("tendrak_dirt_items.txt", lines);
  // Not stamped this frame: nothing.
  engine::scene::Frame later;
  ++w.clock.ticks;
  dirt::hand_items(w, later);
  EXPECT_TRUE(::testing::frame_items::lines(later, {0x4B}).empty());
}

TEST(Items, ACloudFacesATurnedCameraAlongItsRightAndDownAxes) {
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    Ground g;
    auto& w = g.world;
    with_cloud_colours(g);
    game::testing::look(w, cam.turn, {0, -1000, -2000});
    auto& d = g.d();
    d.clouds[0].life = 4096;
    d.clouds[0].drawn_mark = 1;
    d.clouds[0].corners.fill(100);
    d.active = 1;
    d.stamp = w.clock.ticks;
    engine::scene::Frame frame;
    dirt::hand_items(w, frame);
    bool found = false;
    for (const auto& it : frame.items) {
      const auto* q = std::get_if<engine::scene::Shaded>(&it.shape);
      if (q == nullptr) continue;
      found = true;
      // Corners top-left, top-right, bottom-left: 8 and 12 units of 16 apart.
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR((q->corners[1][k] - q->corners[0][k]) * 256.0f, 8.0f * cam.turn[k][0] / 4096.0f, 1.01f) << cam.name;
        EXPECT_NEAR((q->corners[2][k] - q->corners[0][k]) * 256.0f, 12.0f * cam.turn[k][1] / 4096.0f, 1.01f) << cam.name;
      }
      break;
    }
    EXPECT_TRUE(found) << cam.name;
  }
}

TEST(Items, WithoutCloudColoursNoCloudIsDrawn) {
  Ground g;
  auto& w = g.world;
  records::maps::Map m;
  m.name = "map4_s03";
  g.data->maps.maps.push_back(m);
  w.map.name = "map4_s03";
  auto& d = g.d();
  d.clouds[0].life = 4096;
  d.clouds[0].drawn_mark = 1;
  d.clouds[0].corners.fill(100);
  d.marks[0].life = 100;
  d.active = 1;
  d.stamp = w.clock.ticks;
  engine::scene::Frame frame;
  dirt::hand_items(w, frame);
  const auto lines = ::testing::frame_items::lines(frame, {0x4B});
  ASSERT_EQ(lines.size(), 1u);  // the mark alone
  EXPECT_NE(lines[0].find("dirt_subtract"), std::string::npos);
}

}  // namespace
}  // namespace game::chars::tendrak_dirt_test
