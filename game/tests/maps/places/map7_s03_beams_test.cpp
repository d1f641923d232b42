// The beams: an end's easing from progress 0, the ring colours, the jump of
// an entry with its both bit against the glide of one without, the 75 quads
// of a drawn beam, and the spark's chance.
#include "game/src/maps/places/map7_s03_beams.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/draw2d.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/effects/bolts.hpp"
#include "game/src/world.hpp"
#include "game/tests/play_fixture.hpp"
#include "game/tests/turned_cameras.hpp"

namespace game::maps::places::map7_s03::beams {
namespace {

// Progress t runs to 4096 for the whole way from `from` to `target`, and the lift is eased by the
// same t. The speed v grows by twice the time step, 136, until the limit: seven frames reach 952,
// and the eighth would be 1088 but is held at 1024.
TEST(Beams, AnEndEasesFromProgressZero) {
  Point out{}, from{0, 0, 0}, target{4096, -4096, 8192};
  std::int32_t lift = 0;
  std::int16_t t = 0, v = 0;
  std::vector<std::int16_t> speeds;
  for (int i = 0; i < 12; ++i) {
    move_end(out, lift, t, v, target, 100, from, 0, 1024, 68);
    speeds.push_back(v);
  }
  // 136 a frame until the limit.
  EXPECT_EQ(std::vector<std::int16_t>(speeds.begin(), speeds.begin() + 8),
            (std::vector<std::int16_t>{136, 272, 408, 544, 680, 816, 952, 1024}));
  EXPECT_EQ(speeds[8], 1024);
  // Near the target the speed is held to ten times what is left.
  t = 4000;
  v = 1024;
  move_end(out, lift, t, v, target, 100, from, 0, 1024, 68);
  // At 4000 there are 96 left, so the speed drops from 1024 to 960. The step is then 960 * 68 >>
  // 12 = 15, which puts t at 4015, the first coordinate at 4015 and the lift at 98.
  EXPECT_EQ(v, 960);
  EXPECT_EQ(t, 4000 + ((960 * 68) >> 12));
  EXPECT_EQ(out[0], (4096 * t) >> 12);
  EXPECT_EQ(lift, (100 * t) >> 12);
  // With no limit nothing moves.
  t = 0, v = 0;
  move_end(out, lift, t, v, target, 100, from, 0, 0, 68);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(out, from);
}

TEST(Beams, RingColoursFallAlongTheProfile) {
  const std::int32_t levels[] = {5324, 3318, 2007, 992, 402, 0};
  const std::int32_t reds[] = {255, 202, 122, 60, 24, 0};
  for (std::size_t j = 0; j < 6; ++j) {
    EXPECT_EQ(ring_level(j), levels[j]) << j;
    // Levels are in 4096ths and may pass 1, hence the clip. The first ring gives 5324 * 250 >> 12
    // = 324, held to 255; the second gives 202.
    EXPECT_EQ(std::min(255, (((ring_level(j) * 250) >> 12) * 4096) >> 12), reds[j]) << j;
  }
}

// Sets up an unturned camera and the two character slots the beams are tested with. The eye is in
// units 16 times larger than character positions: its x 35763 is 572208 in theirs, close to slot
// 2.
struct Fight : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Fight() {
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    world.view.eye = {35763, -100, -25800};
    world.projection_distance = 256;
    world.chars.slots.resize(5);
    world.chars.slots[2].position = {573440, 0, -409600};
    world.chars.slots[4].position = {560000, 0, -400000};
  }
};

TEST_F(Fight, AnEntryWithItsBothBitJumpsAndOneWithoutGlidesFromWhereTheBeamsWere) {
  LastFight& f = world.fight;
  aim(world, 6);
  EXPECT_EQ(f.beam_on, 1u);
  EXPECT_EQ(f.beams[0].width, 3520);
  EXPECT_EQ(f.beams[0].start, (Point{572211, 0, -408780}));
  // Equal current and starting beams mark a jump: nothing is left to glide.
  EXPECT_EQ(f.beams[0], f.beams_from[0]);
  aim(world, 0);  // slot 2's place at once, width 0
  EXPECT_EQ(f.beams[0].start, world.chars.slots[2].position);
  EXPECT_EQ(f.beams[0].width, 0);
  // Kept to show that aiming at entry 1 moves nothing by itself. It stores the present beams as
  // the starting point and zeroes the speeds; step() does the moving.
  const auto before = f.beams;
  aim(world, 1);
  EXPECT_EQ(f.beams, before);
  EXPECT_EQ(f.beams_from, before);
  for (const auto& s : f.speeds) EXPECT_EQ(s, (std::array<std::int16_t, 5>{}));
  step(world);
  EXPECT_GT(f.beams[0].width, 0);
  EXPECT_GT(f.beams[0].brightness, before[0].brightness);
}

TEST_F(Fight, ADrawnBeamIsSeventyFiveHaloQuadsAndAnEmptyOneNone) {
  aim(world, 0);
  // Entry 0 leaves beam 0 with width 0, so there is nothing to draw.
  EXPECT_EQ(draw(world, host.canvas), 0u);
  aim(world, 6);  // beam 0 shown, beam 1 dark
  const std::size_t n = draw(world, host.canvas);
  EXPECT_EQ(n, QUADS);
  ASSERT_EQ(host.canvas.draws.size(), QUADS);
  ASSERT_EQ(host.canvas.lights.size(), QUADS);
  // Each light refers to its quad by index, so the two lists have to grow together.
  EXPECT_EQ(host.canvas.lights[7].draw, 7u);
  EXPECT_EQ(host.canvas.lights[7].kind, engine::scene::Name::fixed("boss-halo"));
  const auto& d = host.canvas.draws.front();
  EXPECT_EQ(d.kind, engine::draw2d::Kind::Shaded);
  EXPECT_TRUE(d.quad);
  EXPECT_EQ(d.blend, engine::draw2d::Blend::Add);
  // Brightness 4915 and cap 180: the first ring is held at the cap.
  EXPECT_EQ(d.colours[0][0], 180);
  // The outermost ring has level 0, so under additive blending the beam's edge fades into the
  // picture without a visible border.
  EXPECT_EQ(host.canvas.draws.back().colours[3], (engine::scene::Rgb{0, 0, 0}));
}

TEST_F(Fight, ABeamAheadOfATurnedCameraIsDrawnFromItsStartOnTheRightToItsEndOnTheLeft) {
  const camera::Point eye{35763, -100, -25800};
  for (const auto& cam : game::testing::TURNED_CAMERAS) {
    game::testing::look(world, cam.turn, eye);
    LastFight& f = world.fight;
    // Clearing both beams keeps the other one dark, so the quad count and the extents below come
    // from beam 0 alone.
    f.beams = {};
    Beam& b = f.beams[0];
    // The helper works in camera units; beam points are in world units, 16 to one, hence the
    // scaling.
    const auto world_point = [&](std::int32_t x) {
      const auto p = game::testing::along(cam.turn, eye, x, 0, 1000);
      return Point{p[0] * 16, p[1] * 16, p[2] * 16};
    };
    b.start = world_point(200);  // 51 pixels right of the centre at depth 1000
    b.end = world_point(-200);
    b.width = 16;  // a radius of one pixel at the end
    b.brightness = 4096;
    b.cap = 255;
    // Without this the quads of the previous camera would stay in the list and widen the measured
    // extents.
    host.canvas.clear_step();
    ASSERT_EQ(draw(world, host.canvas), QUADS) << cam.name;
    float low = 1e9f, high = -1e9f;
    for (const auto& d : host.canvas.draws) {
      for (const auto& c : d.corners) low = std::min(low, c.x), high = std::max(high, c.x);
    }
    const float centre = static_cast<float>(host.canvas.width / 2);
    const auto screen_x = [&](std::int32_t x) {
      // Projects the same point independently of draw(): 256 is the fixture's projection distance,
      // so x 200 at depth 1000 lands 51 pixels from the centre.
      const auto v = game::testing::view_of(cam.turn, eye, game::testing::along(cam.turn, eye, x, 0, 1000));
      return static_cast<float>(256 * v[0] / v[2]) + centre;
    };
    // Guards the helper itself: the start must really lie to the right before the drawn extents
    // are compared with it.
    EXPECT_GT(screen_x(200), centre + 45) << cam.name;
    EXPECT_NEAR(high, screen_x(200), 2) << cam.name;
    EXPECT_NEAR(low, screen_x(-200) - 1, 2) << cam.name;
    // The first ring (no radius yet) sits on the start.
    EXPECT_NEAR(host.canvas.draws.front().corners[0].x, screen_x(200), 2) << cam.name;
  }
}

TEST_F(Fight, ASparkFiresAlwaysAtChance4096AndNeverAt0) {
  effects::bolts::start_bolts(world);
  // Counts active bolts, not list entries, since an entry can be inactive.
  const auto live = [&] {
    return std::count_if(world.effects.bolts.list.begin(), world.effects.bolts.list.end(),
                         [](const effects::bolts::Bolt& b) { return b.active != 0; });
  };
  const RandomPair before = world.fight.random;
  spark(world, 14336, 0, {0, 0, 0});
  EXPECT_EQ(live(), 0);
  // A spark that does not fire still uses one draw. Skipping it at chance 0 would shift each later
  // random result of the fight.
  RandomPair once = before;
  once.next();
  EXPECT_EQ(world.fight.random, once);
  // The chance is in 4096ths, so at 4096 each of the three calls must add a bolt.
  for (int i = 0; i < 3; ++i) spark(world, 14336, 4096, {0, 0, 0});
  EXPECT_EQ(live(), 3);
}

}  // namespace
}  // namespace game::maps::places::map7_s03::beams
