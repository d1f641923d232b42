// The sewer: its fresh State, the ladder climb call by call, the fire
// sheet (palette, projection, sparks, the grid's pass, the quads and their
// order), the spawns by difficulty and the burning scene's Noosels.
#include "game/src/maps/places/map5_s00.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
// Every allocation of this test program is counted, so that a test can see
// that the fire sheet's warm steps make none.
#include "engine/core/tests/counted_allocations.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/chars.hpp"
#include "game/src/effects.hpp"
#include "game/src/fade.hpp"
#include "game/src/maps/places/map5_s01.hpp"
#include "game/src/world.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map5_s00 {
namespace {

using game::testing::SKIP;

// The first spark of seed 12345, by the sine table of the synthetic data.
constexpr std::int32_t SPARK0_DELAY = 668;
constexpr std::int16_t SPARK0_VX = 4103, SPARK0_VY = -13315, SPARK0_VZ = -2799;

constexpr Climb CLIMB{{1000, -2000, 3000}, {10, 20, 30}, {40, 50, 60}, 87, 4096, -2048};

struct Ladder : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Ladder() { world.play_state = PlayState::EventCall; }
  // One call with the pad as given: "s<step> r<result>".
  std::string call(bool timed = false, input::Buttons pressed = 0) {
    host.pad(pressed);
    const std::int32_t r = climb_ladder(world, timed, true, false, CLIMB);
    return fmt::format("s{} r{}", world.steps[5], r);
  }
};

TEST_F(Ladder, AFreshStateIsAllZeroAndReplacesAnotherPlacesState) {
  map5_s01::st(world).dial_mode = 3;
  State& s = st(world);
  EXPECT_EQ(world.place.variant, 9);
  EXPECT_EQ(s.fire_grid.size(), 3403u);
  EXPECT_EQ(s.sparks.size(), 200u);
  EXPECT_TRUE(std::all_of(s.fire_grid.begin(), s.fire_grid.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(s.sparks[199].delay, 0);
  EXPECT_EQ(&st(world), &s);  // kept while it is the sewer's
}

TEST_F(Ladder, ASkipInStep0IsIgnoredAndInStep1Taken) {
  world.corve.speed = 50;
  EXPECT_EQ(call(false, SKIP), "s1 r0");
  EXPECT_EQ(world.corve.control_state, 52);  // held
  EXPECT_EQ(world.fade.status, 4);  // dark at once without the slow fade
  EXPECT_TRUE(world.frame_flags.has(flag_words::frame::DUCK_WHOLLY));
  EXPECT_EQ(call(false, SKIP), "s-1 r1");
  EXPECT_EQ(world.fade.status, 4);
  EXPECT_EQ(call(false, SKIP), "s-1 r1");  // over, whatever is pressed
}

TEST_F(Ladder, Step1EndsAtOnceWhenThePlayerStandsAndElseAfterTheWait) {
  world.corve.speed = 0;
  EXPECT_EQ(call(), "s2 r0");
  world.steps = {};
  world.corve.speed = 50;
  std::vector<std::string> trace;
  for (int i = 0; i < 31; ++i) trace.push_back(call());
  // 136 a call: 30 calls make 4080, the 31st passes 4096.
  EXPECT_EQ(trace[29], "s1 r0");
  EXPECT_EQ(trace[30], "s2 r0");
}

TEST_F(Ladder, TheClimbFromTheDarkToTheEnd) {
  world.corve.speed = 0;
  call();  // step 2, the screen dark at once
  ASSERT_TRUE(fade::held(world.fade) || world.fade.status == 4);
  world.fade.status = fade::HELD;
  EXPECT_EQ(call(), "s3 r0");
  EXPECT_EQ(call(), "s4 r0");  // step 3 runs into the climb
  EXPECT_EQ(world.corve.x, 1000);
  EXPECT_EQ(world.corve.z, 3000);
  EXPECT_EQ(world.corve.y, -2000 + 136);  // up at 4096: dt a call
  EXPECT_EQ(static_cast<std::uint16_t>(world.corve.angles[1]), 0xFC00);
  EXPECT_EQ(world.corve.control_state, 87);
  EXPECT_EQ(world.camera.goal, CLIMB.eye);
  EXPECT_EQ(world.camera.look, CLIMB.look);
  EXPECT_EQ(world.fade.status, 7);
  EXPECT_EQ(world.fade.speed, 6144);
  EXPECT_EQ(world.map.light_on & 1, 1);
  EXPECT_EQ(world.save.item_toggles & 2u, 0u);
  // 15564 / 136: the 115th call of the climb passes it.
  int calls = 1;
  while (world.steps[5] == 4 && calls < 200) {
    call();
    ++calls;
  }
  EXPECT_EQ(calls, 115);
  EXPECT_EQ(world.steps[5], 5);
  const std::int32_t y = world.corve.y;
  EXPECT_EQ(call(), "s5 r0");  // the fade out asked
  EXPECT_EQ(world.fade.status, fade::GOING_OUT);
  EXPECT_EQ(world.corve.y, y - 68);
  world.fade.status = fade::HELD;
  EXPECT_EQ(call(), "s6 r0");
  EXPECT_EQ(call(), "s6 r1");
}

TEST_F(Ladder, ATimedClimbLeavesTheDarkWaitByTime) {
  world.corve.speed = 0;
  host.pad(0);
  climb_ladder(world, true, false, true, CLIMB);  // the slow fade: never dark here
  EXPECT_EQ(world.fade.status, fade::GOING_OUT);
  EXPECT_FALSE(world.frame_flags.has(flag_words::frame::DUCK_WHOLLY));
  int calls = 0;
  while (world.steps[5] == 2 && calls < 100) {
    climb_ladder(world, true, false, true, CLIMB);
    ++calls;
  }
  EXPECT_EQ(calls, 31);  // 31 x 136 passes 4096
  EXPECT_EQ(world.steps[5], 3);
  world.steps = {};
  climb_ladder(world, false, false, true, CLIMB);
  for (int i = 0; i < 100; ++i) climb_ladder(world, false, false, true, CLIMB);
  EXPECT_EQ(world.steps[5], 2);  // untimed: only the dark moves it on
}


TEST(FirePalette, TwoRampsBendAt223) {
  struct Case {
    std::uint8_t v, red, green;
  };
  constexpr Case CASES[] = {{0, 0, 0},       {2, 1, 1},       {16, 10, 9},     {64, 42, 36},   {128, 84, 72},
                            {192, 127, 109}, {223, 148, 127}, {224, 149, 127}, {255, 184, 152}};
  for (const Case& c : CASES) {
    const auto rgb = fire_colour(c.v);
    EXPECT_EQ(rgb[0], c.red) << int{c.v};
    EXPECT_EQ(rgb[1], c.green) << int{c.v};
    EXPECT_EQ(rgb[2], c.green) << int{c.v};
  }
  EXPECT_EQ(fire_colour(1), (std::array<std::uint8_t, 3>{0, 0, 0}));  // dark: it makes no quad
}

struct Fire : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  engine::scene::Frame frame;
  State& s = st(world);
  Fire() {
    world.map.name = "map5_s00";
    world.clock.ticks = 5;
    look({{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {0, 0, 0});
    world.projection_distance = 256;
    world.random.state = 7;
    for (Spark& k : s.sparks) k.delay = 1 << 20;  // none live
  }
  // The camera's turn and place published as the camera does.
  void look(const maths::Matrix& turn, const std::array<std::int32_t, 3>& eye) {
    camera::follow::publish(world.view, camera::ViewRecord{turn, eye}, true);
  }
  std::size_t cell(std::size_t r, std::size_t c) const { return r * GRID_COLUMNS + c; }
  std::size_t quads() {
    frame.clear();
    hand_over(world, frame);
    return frame.items.size();
  }
};

TEST_F(Fire, TheOriginIsProjectedByTheViewAndItsDepth) {
  struct Case {
    std::array<std::int32_t, 3> origin;
    std::int32_t distance;
    std::int32_t x, y, depth;
  };
  // Depth 100 under a distance of 256 divides exactly; depths 1000 and 8000
  // take the console's reciprocal. Screen places are floored (127.99 is
  // 127), and heights shrink by the pixel aspect, 3822/4096, first.
  const Case CASES[] = {{{50, -30, 100}, 256, 127, -72, 100},
                        {{500, -300, 1000}, 256, 127, -72, 1000},
                        {{-4000, 2000, 8000}, 320, -160, 74, 8000}};
  for (const Case& c : CASES) {
    s.fire_origin = c.origin;
    world.projection_distance = c.distance;
    fire_step(world);
    EXPECT_EQ(s.grid_screen_x, c.x) << c.origin[2];
    EXPECT_EQ(s.grid_screen_y, c.y) << c.origin[2];
    EXPECT_EQ(s.grid_depth, c.depth);
    EXPECT_EQ(s.grid_ready, 1);
    EXPECT_EQ(s.grid_tick, 5);
  }
  // The camera turned a quarter about y to look along +x, the eye moved:
  // screen x comes from the origin's z.
  look({{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}}, {-1000, 0, 0});
  world.projection_distance = 256;
  s.fire_origin = {0, 0, -200};
  fire_step(world);
  EXPECT_EQ(s.grid_depth, 1000);
  EXPECT_EQ(s.grid_screen_x, 51);
}

TEST_F(Fire, TheDelayRunsOutFirstByTheStepsTime) {
  s.fire_origin = {0, 0, 100};
  s.fire_delay = 200;
  fire_step(world);
  EXPECT_EQ(s.fire_delay, 64);
  EXPECT_EQ(s.grid_ready, 0);
  world.clock.delta_time = 272;  // two ticks in the step
  fire_step(world);
  EXPECT_EQ(s.fire_delay, -208);
  EXPECT_EQ(s.grid_ready, 0);
  fire_step(world);
  EXPECT_EQ(s.grid_ready, 1);
}

TEST_F(Fire, LightingThrowsTheSparksByTheSeed) {
  world.random.state = 12345;
  light_fire(world);
  EXPECT_EQ(s.fire_origin, (std::array<std::int32_t, 3>{-23373, 76, 2176}));
  EXPECT_EQ(s.fire_delay, 9830);
  std::uint32_t r = 12345;
  const auto next = [&r] { return r = maths::step_random(r); };
  for (std::size_t i = 0; i < SPARKS; ++i) {
    const Spark& k = s.sparks[i];
    ASSERT_EQ(k.delay, static_cast<std::int32_t>((next() >> 17) % 4915)) << i;
    next();
    next();
    EXPECT_EQ(k.brightness, 255);
    EXPECT_EQ(k.x, 0);
    EXPECT_LE(k.vy, 0);
    EXPECT_GE(k.vy, -18022);
    EXPECT_LE(std::abs(k.vx), 7372);
    EXPECT_LE(std::abs(k.vz), 7372);
  }
  EXPECT_EQ(world.random.state, r);  // three draws a spark
  const Spark& first = s.sparks[0];
  EXPECT_EQ(std::tuple(first.delay, first.vx, first.vy, first.vz), std::tuple(SPARK0_DELAY, SPARK0_VX, SPARK0_VY, SPARK0_VZ));
}

TEST_F(Fire, ALiveSparkIsStampedThenTheGridPassSpreadsIt) {
  s.fire_origin = {0, 0, 1000};
  Spark& k = s.sparks[0];
  k = Spark{0, 0, 0, 255, -1, 10, -20, 30};
  world.random.state = 99;
  fire_step(world);
  // The spark at the centre lands on row 42, column 21; the pass, top to
  // bottom and in place, spreads it.
  EXPECT_EQ(s.fire_grid[cell(41, 21)], 60);
  EXPECT_EQ(s.fire_grid[cell(41, 22)], 12);
  EXPECT_EQ(s.fire_grid[cell(42, 20)], 60);
  EXPECT_EQ(s.fire_grid[cell(42, 21)], 27);
  EXPECT_EQ(s.fire_grid[cell(42, 22)], 6);
  EXPECT_EQ(s.fire_grid[cell(43, 20)], 12);
  EXPECT_EQ(s.fire_grid[cell(43, 21)], 6);
  EXPECT_EQ(std::tuple(k.x, k.y, k.z, k.brightness), std::tuple(10, -20 + 4915, 30, 235));
  // Thrown far to the side it writes nothing but still moves and fades.
  s.fire_grid.fill(0);
  k = Spark{400 << 8, 0, 0, 255, -1, 0, 0, 0};
  fire_step(world);
  EXPECT_TRUE(std::all_of(s.fire_grid.begin(), s.fire_grid.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(k.y, 4915);
  EXPECT_EQ(k.brightness, 235);
  // A waiting spark only counts down.
  k = Spark{0, 0, 0, 255, 100, 5, 5, 5};
  fire_step(world);
  EXPECT_EQ(std::tuple(k.x, k.delay), std::tuple(0, -36));
}

TEST_F(Fire, TheGridPassCoolsByAQuarterLessThree) {
  struct Case {
    std::uint8_t sum;
    std::uint8_t after;
  };
  // One cell's neighbours summing to s: below 16 nothing is left.
  constexpr Case CASES[] = {{15, 0}, {16, 1}, {19, 1}, {20, 2}, {255, 60}};
  for (const Case& c : CASES) {
    s.fire_grid.fill(0);
    s.fire_grid[cell(30, 11)] = c.sum;  // below cell (29, 11)
    world.random.state = 99;
    fire_step(world);
    EXPECT_EQ(s.fire_grid[cell(29, 11)], c.after) << int{c.sum};
  }
  // The edges: column 0 takes its right and lower cells, column 40 only the
  // lower; rows 0 and 82 are never written.
  s.fire_grid.fill(0);
  s.fire_grid[cell(11, 0)] = 40;
  s.fire_grid[cell(10, 1)] = 40;
  s.fire_grid[cell(11, 40)] = 80;
  s.fire_grid[cell(0, 5)] = 200;
  s.fire_grid[cell(82, 5)] = 200;
  world.random.state = 99;
  fire_step(world);
  EXPECT_EQ(s.fire_grid[cell(10, 0)], 17);
  EXPECT_EQ(s.fire_grid[cell(10, 40)], 17);
  EXPECT_EQ(s.fire_grid[cell(0, 5)], 200);
  EXPECT_EQ(s.fire_grid[cell(82, 5)], 200);
  EXPECT_EQ(s.fire_grid[cell(1, 5)], 47);
}

TEST_F(Fire, TheGridPassWritesRows1To81AndNeverRow82) {
  // A hot cell in row r + 1 warms the cell above it when row r is passed:
  // rows 80 and 81 are passed, row 82 is only read.
  struct Case {
    std::size_t hot_row;
    bool warms_above;
  };
  const Case cases[] = {{81, true}, {82, true}};
  for (const Case& c : cases) {
    s.fire_grid.fill(0);
    s.fire_grid[cell(c.hot_row, 5)] = 200;
    world.random.state = 99;
    fire_step(world);
    EXPECT_EQ(s.fire_grid[cell(c.hot_row - 1, 5)] != 0, c.warms_above) << c.hot_row;
  }
  // Row 82 keeps what it holds whatever lies beside and above it.
  s.fire_grid.fill(0);
  for (std::size_t col = 0; col < GRID_COLUMNS; ++col) {
    s.fire_grid[cell(81, col)] = 255;
    s.fire_grid[cell(82, col)] = static_cast<std::uint8_t>(col);
  }
  world.random.state = 99;
  fire_step(world);
  for (std::size_t col = 0; col < GRID_COLUMNS; ++col) EXPECT_EQ(s.fire_grid[cell(82, col)], col) << col;
  EXPECT_NE(s.fire_grid[cell(81, 20)], 255);  // row 81 was passed
}

TEST_F(Fire, ASparkCountsDownWhileItsDelayIsZeroOrMoreAndBurnsOnceBelow) {
  struct Case {
    std::int32_t delay, delay_after;
    bool burns;
  };
  // 136 a step: a delay of 0 is still counted down; only a negative one is live.
  const Case cases[] = {{1, -135, false}, {0, -136, false}, {-1, -1, true}, {-136, -136, true}};
  s.fire_origin = {0, 0, 1000};
  for (const Case& c : cases) {
    s.fire_grid.fill(0);
    Spark& k = s.sparks[0];
    k = Spark{0, 0, 0, 255, c.delay, 10, 0, 0};
    world.random.state = 99;
    fire_step(world);
    EXPECT_EQ(k.delay, c.delay_after) << c.delay;
    EXPECT_EQ(k.x, c.burns ? 10 : 0) << c.delay;  // a live spark moves
    EXPECT_EQ(k.brightness, c.burns ? 235 : 255) << c.delay;
    EXPECT_EQ(std::any_of(s.fire_grid.begin(), s.fire_grid.end(), [](std::uint8_t b) { return b != 0; }), c.burns)
        << c.delay;
  }
}

TEST_F(Fire, QuadsAreHandedOnlyInTheTickOfAFireStep) {
  s.fire_origin = {0, 0, 1000};
  s.fire_grid.fill(255);
  EXPECT_EQ(quads(), 0u);  // no fire step yet
  world.random.state = 0;
  fire_step(world);
  s.fire_grid.fill(255);
  EXPECT_EQ(quads(), 3200u);
  EXPECT_EQ(frame.handed.size(), 3200u);
  EXPECT_EQ(frame.handed[0], engine::scene::Handed::Item);
  ++world.clock.ticks;
  EXPECT_EQ(quads(), 0u);  // the grid still glows, but no step ran
  --world.clock.ticks;
  s.grid_depth = 0;
  EXPECT_EQ(quads(), 0u);  // behind the eye
  s.grid_depth = 1000;
  map5_s01::st(world);
  EXPECT_EQ(quads(), 0u);  // another place's State
}

TEST_F(Fire, AWarmFireStepAndItsHandOverAllocateNothing) {
  // At full load: every spark live over a turned view, the grid kept hot so
  // that all 3200 quads are handed over.
  world.random.state = 1;
  light_fire(world);
  s.fire_delay = 0;
  for (Spark& k : s.sparks) k.delay = -1;
  const auto sparks = s.sparks;
  const maths::Matrix turn{{{1401, 0, -3849}, {0, 4096, 0}, {3849, 0, 1401}}};
  const auto& o = s.fire_origin;
  look(turn, {o[0] + 940, o[1], o[2] - 342});
  const auto one = [&] {
    s.fire_grid.fill(255);
    s.sparks = sparks;
    fire_step(world);
    frame.clear();
    hand_over(world, frame);
    ++world.clock.ticks;
  };
  for (int warm = 0; warm < 3; ++warm) one();
  ASSERT_EQ(frame.items.size(), 3200u);
  EXPECT_EQ(engine::counted::during([&] {
              for (int i = 0; i < 20; ++i) one();
            }),
            0);
  EXPECT_EQ(frame.items.size(), 3200u);
}

TEST_F(Fire, QuadsAlternateTheirDiagonalLikeAChessboard) {
  s.fire_origin = {0, 0, 1000};
  world.random.state = 0;
  fire_step(world);
  s.fire_grid.fill(0);
  // Two lit cells: quads around them, dark ones skipped.
  s.fire_grid[cell(10, 10)] = 255;
  s.fire_grid[cell(10, 11)] = 128;
  EXPECT_EQ(quads(), 6u);
  const auto& items = frame.items;
  const std::vector<std::uint64_t> ids = [&] {
    std::vector<std::uint64_t> out;
    for (const auto& it : items) out.push_back(it.id & 0xFFFF);
    return out;
  }();
  // Quads (9, 9..11) and (10, 9..11), named by their top-right cell.
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{9 * 41 + 10, 9 * 41 + 11, 9 * 41 + 12, 10 * 41 + 10, 10 * 41 + 11,
                                             10 * 41 + 12}));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    EXPECT_EQ(it.id >> 48, 0x4Fu);
    EXPECT_EQ(it.flags, 0x102);
    const auto* q = std::get_if<engine::scene::Shaded>(&it.shape);
    ASSERT_NE(q, nullptr);
    const std::size_t r = i < 3 ? 9 : 10, c = 9 + i % 3;
    const bool right_first = ((r + c) & 1) != 0;
    EXPECT_EQ(q->corners[0][0] > q->corners[1][0], right_first) << i;  // the first corner on the right
    EXPECT_EQ(q->corners[0][1], q->corners[1][1]) << i;  // both at the top
    EXPECT_LT(q->corners[0][1], q->corners[2][1]) << i;
    const auto lit = [&](std::size_t rr, std::size_t cc) { return fire_colour(s.fire_grid[cell(rr, cc)]); };
    const auto tl = lit(r, c), tr = lit(r, c + 1);
    EXPECT_EQ(q->colours[0], right_first ? tr : tl) << i;
    EXPECT_EQ(q->colours[1], right_first ? tl : tr) << i;
  }
}

TEST(SewerEntry, CreaturesByTheDifficulty) {
  struct Case {
    std::int32_t difficulty;
    std::size_t limit;
    std::int32_t noosels;
  };
  constexpr Case CASES[] = {{-1, 3, 3}, {0, 4, 4}, {1, 4, 4}};
  for (const Case& c : CASES) {
    game::testing::Play host;
    world::World& w = host.world;
    w.map.name = "map5_s00";
    w.save.difficulty = c.difficulty;
    init_world_objects(w, host.io);
    EXPECT_EQ(w.chars.limit, c.limit);
    // The burning scene's yes: its spawns.
    w.play_state = PlayState::EventCall;
    w.steps[5] = 10;
    event(w, host.io, 5);
    const auto live = std::count_if(w.chars.slots.begin(), w.chars.slots.end(),
                                    [](const chars::Character& ch) { return ch.kind == NOOSEL; });
    EXPECT_EQ(live, c.noosels) << c.difficulty;
    for (const std::uint64_t slot : st(w).noosel_slots) EXPECT_NE(slot, NO_NOOSEL);
    EXPECT_TRUE(w.save.story_flag(354));
    EXPECT_EQ(w.steps[5], 11);
  }
}

// The spawn entries the sewer overrode, as "group.entry=step" (group 0 the
// Noosels, 1 the Mirlets).
std::string overridden(const world::World& w) {
  std::string out;
  for (std::size_t n = 0; n < w.chars.spawn_steps.size(); ++n) {
    const auto& e = w.chars.spawn_steps[n];
    if (e.set != 0) out += fmt::format("{}{}.{}={}", out.empty() ? "" : " ", n / 16, n % 16, e.step);
  }
  return out;
}

TEST(SewerEntry, SpawnsByTheDifficultyAndTheStory) {
  struct Case {
    std::int32_t difficulty;
    std::vector<std::int32_t> flags;
    const char* entry;  // after map entry
    const char* room;  // after room entry as well
  };
  const Case CASES[] = {
      {0, {}, "", ""},
      {1, {}, "1.5=12 1.6=12 1.7=0 1.8=13 1.9=13", "1.5=12 1.6=12 1.7=0 1.8=13 1.9=13"},
      {-1, {}, "1.0=0 1.1=0 1.4=0 1.7=0 1.12=0", "1.0=0 1.1=0 1.4=0 1.7=0 1.12=0"},
      {0, {354}, "", "0.0=6 0.1=6 0.2=6 0.11=6 0.12=6 0.13=6"},
      {-1, {354}, "1.0=0 1.1=0 1.4=0 1.7=0 1.12=0",
       "0.0=6 0.1=6 0.2=6 0.12=6 0.13=6 1.0=0 1.1=0 1.4=0 1.7=0 1.12=0"},
      {0, {353}, "", "0.6=9"},
      {0, {354, 353}, "", "0.0=6 0.1=6 0.2=6 0.6=9 0.11=6 0.12=6 0.13=6"},
  };
  for (const Case& c : CASES) {
    game::testing::Play host;
    world::World& w = host.world;
    w.map.name = "map5_s00";
    host.map().name = "map5_s00";
    host.map().group_kinds = {NOOSEL, MIRLET};
    w.save.difficulty = c.difficulty;
    for (const std::int32_t f : c.flags) w.save.set_story_flag(f);
    init_world_objects(w, host.io);
    EXPECT_EQ(overridden(w), c.entry) << c.difficulty;
    set_noosel_spawns(w, host.io);
    EXPECT_EQ(overridden(w), c.room) << c.difficulty;
    EXPECT_TRUE(w.chars.moved_spawns.empty());
  }
  // The Noosels' spawn point moves once flag 1391 is set as well.
  game::testing::Play host;
  world::World& w = host.world;
  w.map.name = "map5_s00";
  host.map().name = "map5_s00";
  host.map().group_kinds = {NOOSEL, MIRLET};
  for (const std::int32_t f : {354, 1391}) w.save.set_story_flag(f);
  set_noosel_spawns(w, host.io);
  ASSERT_EQ(w.chars.moved_spawns.size(), 13u);
  EXPECT_EQ(w.chars.moved_spawns[12].x, -369868);
  EXPECT_EQ(w.chars.moved_spawns[12].z, -380518);
}

TEST(SewerEntry, TheWaterShimmersInTwelveSpotsAndOneUnplaced) {
  game::testing::Play host;
  world::World& w = host.world;
  w.map.name = "map5_s00";
  w.effects.slots.clear();
  w.random.state = 3;
  init_world_objects(w, host.io);
  ASSERT_EQ(w.effects.slots.size(), 13u);
  std::uint32_t r = 3;
  const auto next = [&r] { return r = maths::step_random(r); };
  const auto& first = std::get<effects::ShimmerLight>(w.effects.slots[0]);
  EXPECT_EQ(first, (effects::ShimmerLight{.row = static_cast<std::uint8_t>((next() >> 17) % 3), .on = 0}));
  for (std::size_t i = 1; i < 13; ++i) {
    const auto& l = std::get<effects::ShimmerLight>(w.effects.slots[i]);
    EXPECT_EQ(l.x, static_cast<std::int32_t>((next() >> 17) % 6144) - 379904);
    EXPECT_EQ(l.z, static_cast<std::int32_t>((next() >> 17) % 6144) + 30105);
    EXPECT_EQ(l.size, (next() >> 17) & 0xFFF);
    EXPECT_EQ(l.row, (next() >> 17) % 3);
    EXPECT_EQ(l.y, 2048);
    EXPECT_EQ(l.on, 1);
  }
  EXPECT_EQ(w.random.state, r);
}

TEST(SewerEntry, ARefusedNooselSetsNoOneAlightAndMovesNoOne) {
  game::testing::Play host;
  world::World& w = host.world;
  w.map.name = "map5_s00";
  init_world_objects(w, host.io);
  w.chars.limit = 1;
  // Slot 0 already holds another creature: every spawn is refused.
  w.chars.slots.resize(1);
  w.chars.slots[0].kind = MIRLET;
  w.chars.slots[0].position = {100, 0, 200};
  w.play_state = PlayState::EventCall;
  w.steps[5] = 10;
  event(w, host.io, 5);
  for (const std::uint64_t slot : st(w).noosel_slots) EXPECT_EQ(slot, NO_NOOSEL);
  w.steps[5] = 14;
  for (int i = 0; i < 400 && w.steps[5] == 14; ++i) event(w, host.io, 5);
  ASSERT_EQ(w.steps[5], 15);
  event(w, host.io, 5);
  EXPECT_EQ(w.play_state, PlayState::Gameplay);
  EXPECT_TRUE(w.chars.slots[0].extras.holds<chars::extras::None>());
  EXPECT_EQ(w.chars.slots[0].position, (std::array<std::int32_t, 3>{100, 0, 200}));
}

// The burning scene with its three Noosels hung (step 10 run), the scene's
// State at hand and whether Noosel k burns.
struct Burning : ::testing::Test {
  game::testing::Play host;
  world::World& w = host.world;
  bool hung = hang();
  State& s = st(w);  // taken once the entry has made it
  bool hang() {
    w.map.name = "map5_s00";
    init_world_objects(w, host.io);
    w.play_state = PlayState::EventCall;
    w.steps[5] = 10;
    event(w, host.io, 5);
    return true;
  }
  bool burning(std::size_t k) {
    const auto* n = w.chars.slots[static_cast<std::size_t>(s.noosel_slots[k])].extras.get<chars::extras::HangedNoosel>();
    return n != nullptr && (n->flags & 0x80) != 0;
  }
};

TEST_F(Burning, TheBurningSetsEachNooselAlightByTheHeight) {
  w.steps[5] = 14;
  s.burn_height = -2048;
  std::array<std::int32_t, 3> first_at{};
  for (int i = 0; i < 400 && w.steps[5] == 14; ++i) {
    event(w, host.io, 5);
    for (std::size_t k = 0; k < 3; ++k) {
      if (burning(k) && first_at[k] == 0) first_at[k] = s.burn_height;
    }
  }
  // 81 a call from -2048: the first at -408 or above, then past 5120 and 10240.
  EXPECT_EQ(first_at, (std::array<std::int32_t, 3>{-347, 5161, 10264}));
  const auto& first = w.chars.slots[static_cast<std::size_t>(s.noosel_slots[0])];
  const std::array<std::int32_t, 2> before{first.position[0], first.position[2]};
  event(w, host.io, 5);  // step 15: thrown
  EXPECT_EQ(first.position[0], before[0] - 769);
  EXPECT_EQ(first.position[2], before[1] + 1003);
  EXPECT_EQ(first.rotation[1], 1280);
  EXPECT_EQ(first.state_step, 17);
}

TEST_F(Burning, TheBurnHeightsBandsChooseTheNooselSetAlight) {
  struct Case {
    std::int32_t height;
    std::int32_t alight;  // the Noosel set alight, -1 none
    std::int32_t step;
  };
  // At no time the height stays where it is: -408..5120 the first,
  // 5121..10240 the second, 10241..14540 the third; above, step 15.
  const Case cases[] = {{-409, -1, 14},  {-408, 0, 14},  {5120, 0, 14},  {5121, 1, 14}, {10240, 1, 14},
                        {10241, 2, 14}, {14540, 2, 14}, {14541, -1, 15}};
  w.clock.delta_time = 0;
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < 3; ++k) {
      auto& slot = w.chars.slots[static_cast<std::size_t>(s.noosel_slots[k])];
      if (slot.extras.holds<chars::extras::HangedNoosel>()) slot.extras.as<chars::extras::HangedNoosel>().flags &= ~0x80;
    }
    w.steps[5] = 14;
    s.burn_height = c.height;
    event(w, host.io, 5);
    EXPECT_EQ(s.burn_height, c.height);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(burning(k), static_cast<std::int32_t>(k) == c.alight) << c.height << " " << k;
    }
    EXPECT_EQ(w.steps[5], c.step) << c.height;
  }
}

TEST(SewerEntry, ThePlayerFallsBackAsTheBurnHeightPasses6144) {
  game::testing::Play host;
  world::World& w = host.world;
  w.map.name = "map5_s00";
  init_world_objects(w, host.io);
  w.play_state = PlayState::EventCall;
  State& s = st(w);
  struct Case {
    std::int32_t height, dt;
    bool falls;
  };
  // From 6143 or less, when the height plus the step's time passes 6144.
  const Case cases[] = {{6076, 68, false}, {6077, 68, true}, {6143, 68, true}, {6144, 68, false}, {6143, 1, false},
                        {6143, 2, true}};
  for (const Case& c : cases) {
    w.corve.control_state = 0;
    w.steps[5] = 14;
    w.clock.delta_time = c.dt;
    s.burn_height = c.height;
    event(w, host.io, 5);
    EXPECT_EQ(w.corve.control_state == 114, c.falls) << c.height << " " << c.dt;
    EXPECT_EQ(s.burn_height, c.height + ((c.dt * 2457) >> 12)) << c.height;
  }
}

TEST_F(Fire, ASparkIsStampedNoLowerThanRow81) {
  // A live spark straight below the origin, lower and lower: the lowest row
  // it stamps is 81 (which the pass then spreads into row 80); row 82 is
  // never stamped.
  s.fire_origin = {0, 0, 1000};
  bool reached_81 = false;
  for (std::int32_t y = 0; y < (400 << 8); y += 64) {
    s.fire_grid.fill(0);
    Spark& k = s.sparks[0];
    k = Spark{0, y, 0, 255, -1, 0, 0, 0};
    world.random.state = 99;
    fire_step(world);
    for (std::size_t col = 0; col < GRID_COLUMNS; ++col) ASSERT_EQ(s.fire_grid[cell(82, col)], 0) << y;
    reached_81 = reached_81 || s.fire_grid[cell(80, 21)] != 0;
  }
  EXPECT_TRUE(reached_81);
}

}  // namespace
}  // namespace game::maps::places::map5_s00
