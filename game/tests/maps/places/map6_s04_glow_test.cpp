// The park's glow: the cone stamp, discs stamped and cut at the grid's
// edges, sources reused once spent, the bone glows' points, the colour ramp
// (missing record or kind, missing table, a short ramp, the panel's fold),
// the pass by phase with its shimmer and 2D draw, and the handed quads.
#include "game/src/camera/follow.hpp"
#include "game/src/maps/places/map6_s04_glow.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/draw2d.hpp"
#include "game/src/chars/models.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::maps::places::map6_s04::glow {
namespace {

constexpr std::size_t cell(std::size_t c, std::size_t r) { return r * GRID_COLUMNS + c; }

Glow stamped() {
  Glow g = fresh();
  make_falloff(g);
  return g;
}

TEST(Falloff, AConeOf255AtTheCentreAndZeroFromDistance64) {
  Glow g = fresh();
  make_falloff(g);
  ASSERT_EQ(g.falloff.size(), FALLOFF_SIDE * FALLOFF_SIDE);
  const auto at = [&](std::int32_t i, std::int32_t k) { return g.falloff[static_cast<std::size_t>((i + 64) * 129 + k + 64)]; };
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(0, 1), 252);   // 256 less 4 per whole unit
  EXPECT_EQ(at(-4, -10), 216);
  EXPECT_EQ(at(0, 63), 8);   // the root of the top bits falls short: 62
  EXPECT_EQ(at(0, 64), 0);
  EXPECT_EQ(at(64, 0), 0);
  EXPECT_EQ(at(45, 45), 4);   // 63.6 away: still inside
  EXPECT_EQ(at(-64, -64), 0);
  // Built once: a second call leaves it.
  g.falloff[0] = 7;
  make_falloff(g);
  EXPECT_EQ(g.falloff[0], 7);
}

TEST(AddGlow, ADiscAtTheCentreCoversItsRowsAndColumnsOnly) {
  Glow g = stamped();
  add_glow(g, 0, 0, 64, 4096);
  EXPECT_EQ(g.grid[cell(13, 9)], 216);  // the stamp at (-4, -10) from its centre
  EXPECT_EQ(g.grid[cell(14, 9)], 240);  // (-4, 2): the nearest to the disc's centre
  for (std::size_t r = 0; r < GRID_ROWS; ++r) {
    for (std::size_t c = 0; c < GRID_COLUMNS; ++c) {
      if (r < 4 || r > 14 || c < 8 || c > 19) {
        EXPECT_EQ(g.grid[cell(c, r)], 0) << c << "," << r;
      }
    }
  }
  // Strength halves the radius and the brightness with it.
  Glow h = stamped();
  add_glow(h, 0, 0, 64, 2048);
  EXPECT_EQ(h.grid[cell(14, 9)], (2048 * h.falloff[(64 - 8) * 129 + 64 + 4]) >> 12);
  // Stamps add up to 255 at most.
  add_glow(g, 0, 0, 64, 4096);
  EXPECT_EQ(g.grid[cell(14, 9)], 255);
}

TEST(AddGlow, NothingWithoutSizeOrStrengthAndNothingOffTheGrid) {
  const Glow empty = stamped();
  struct Case {
    std::int32_t x, y, size, strength;
  };
  for (const Case& c : {Case{0, 0, 0, 4096}, Case{0, 0, 64, 0}, Case{600, 0, 64, 4096}, Case{-300, 0, 64, 4096},
                        Case{0, 200, 64, 4096}, Case{0, -200, 64, 4096}}) {
    Glow g = stamped();
    add_glow(g, c.x, c.y, c.size, c.strength);
    EXPECT_EQ(g.grid, empty.grid) << c.x << "," << c.y << " " << c.size << " " << c.strength;
  }
}

TEST(AddGlow, ADiscOverTheEdgesIsCut) {
  Glow g = stamped();
  add_glow(g, -LEFT, 0, 64, 4096);  // centred on the left edge
  EXPECT_EQ(g.grid[cell(0, 9)], 240);  // the stamp's middle column at (-4, 0)
  EXPECT_GT(g.grid[cell(4, 9)], 0);
  EXPECT_EQ(g.grid[cell(6, 9)], 0);
  Glow b = stamped();
  add_glow(b, 332 - LEFT, 224 - TOP, 64, 4096);  // the bottom right corner
  EXPECT_GT(b.grid[cell(27, 18)], 0);
  EXPECT_EQ(b.grid[cell(20, 18)], 0);
  // Without a stamp every byte reads 0.
  Glow none = fresh();
  add_glow(none, 0, 0, 64, 4096);
  EXPECT_EQ(none.grid, fresh().grid);
}

struct Park : ::testing::Test {
  game::testing::Play host;
  world::World& world = host.world;
  Park() {
    world.map.name = "map6_s04";
    st(world).glow = fresh();
    ::game::camera::follow::publish(world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, world.view.eye}, true);
    world.projection_distance = 256;
    world.sound.requests.recording = true;
  }
  Glow& glow() { return st(world).glow; }
  // The park's record with a "quorvex" kind and, when given, its ramp.
  void park_record(std::optional<std::vector<std::int32_t>> ramp) {
    records::maps::Map m;
    m.name = "map6_s04";
    records::maps::KindTables k;
    k.character = "quorvex";
    if (ramp) k.numbers.push_back({"glow_colours", *ramp});
    m.kind_tables.push_back(k);
    host.data->maps.maps.push_back(m);
  }
};

TEST_F(Park, AStoppedSourceIsReusedAndTheStopsCountPhases) {
  start_quorvex_glow(world);
  start_beam(world);
  ASSERT_EQ(glow().sources.size(), 2u);
  stop_quorvex_glow(world);
  EXPECT_EQ(glow().sources[0].active, 0);
  EXPECT_EQ(glow().phase, 0u);
  start_flash(world);
  ASSERT_EQ(glow().sources.size(), 2u);
  const GlowSource& f = glow().sources[0];
  EXPECT_EQ(f.kind, 4u);
  EXPECT_EQ(f.size, 16384);
  EXPECT_EQ(f.size_full, 0);  // every field afresh
  EXPECT_EQ(f.strength, 1638);
  EXPECT_EQ(f.timer, 4096);
  EXPECT_EQ(f.active, 1);
  EXPECT_EQ(glow().phase, 1u);
  EXPECT_FALSE(glow().falloff.empty());
  stop_flash(world);
  stop_flash(world);  // with no flash left it still counts
  EXPECT_EQ(glow().phase, 3u);
  stop_beam(world);
  start_bone_glows(world);
  stop_bone_glows(world);
  EXPECT_EQ(glow().phase, 5u);
  EXPECT_EQ(glow().sources.size(), 6u);  // the two spent entries taken first
}

TEST_F(Park, BoneGlowsTakeTheirPointsFromTheQuorvexModelAndZerosForALackingBone) {
  start_bone_glows(world);
  ASSERT_EQ(glow().sources.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const GlowSource& s = glow().sources[i];
    EXPECT_EQ(s.kind, 1u);
    EXPECT_EQ(s.timer, 0);
    EXPECT_EQ(s.point, (Point{})) << i;
    EXPECT_EQ(s.size_base, BONE_GLOWS[i].size_base);
    EXPECT_EQ(s.strength, BONE_GLOWS[i].strength);
  }
  glow().sources.clear();
  chars::models::KindModel m;
  m.kind = QUORVEX_KIND;
  m.bones.grow(9);  // bones 9 and 10 lacking
  m.bones.list[6].translation = {100, -200, 20000};
  m.bones.list[8].translation = {1, 2, 3};
  m.bones.list[0].translation = {5, 5, 5};
  for (auto& b : m.bones.list) b.world_rotation = anim::bones::IDENTITY;  // made current once
  world.chars.models.push_back(m);
  start_bone_glows(world);
  for (const GlowSource& s : glow().sources) {  // the rest afresh: nothing but the point from the bone
    EXPECT_EQ(s.matrix, (std::array<std::int32_t, 9>{}));
    EXPECT_EQ(s.offset, (Point{}));
  }
  EXPECT_EQ(glow().sources[0].point, (Point{}));  // the root stays at the model's origin
  EXPECT_EQ(glow().sources[1].point, (Point{300, -600, maths::wrap16(60000)}));
  EXPECT_EQ(glow().sources[3].point, (Point{3, 6, 9}));
  EXPECT_EQ(glow().sources[4].point, (Point{}));
  EXPECT_EQ(glow().sources[5].point, (Point{}));
  EXPECT_EQ(glow().sources[5].size_base, 163840);
}

TEST_F(Park, TheRampIsTheParksRecordWhateverMapRuns) {
  EXPECT_EQ(*colours(world.data->maps, "glow_colours"), nullptr);  // no park record
  EXPECT_EQ(colours(world, "glow_colours"), nullptr);
  EXPECT_FALSE(world.stopped);
  records::maps::Map other;
  other.name = "map6_s04";
  host.data->maps.maps.push_back(other);  // a record without the kind
  EXPECT_EQ(colours(world, "glow_colours"), nullptr);
  EXPECT_FALSE(world.stopped);
  host.data->maps.maps.pop_back();
  park_record(std::vector<std::int32_t>{0, 0x112233});
  world.map.name = "map0_s00";
  const auto* ramp = colours(world, "glow_colours");
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(colour_of(ramp, 1), 0x112233u);
}

TEST_F(Park, AKindWithoutTheTableStopsTheGame) {
  park_record(std::nullopt);
  const auto found = colours(world.data->maps, "glow_colours");
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "no glow_colours table for quorvex");
  EXPECT_EQ(colours(world, "glow_colours"), nullptr);
  ASSERT_TRUE(world.stopped);
  EXPECT_EQ(*world.stopped, "no glow_colours table for quorvex");
}

TEST(Colours, AShortRampGivesBlackAndThePanelFoldsBackFrom100) {
  const std::vector<std::int32_t> ramp = {0, 0x7F010203, 3, 4, 5};
  EXPECT_EQ(colour_of(&ramp, 1), 0x010203u);  // the top byte is left out
  EXPECT_EQ(colour_of(&ramp, 5), 0u);
  EXPECT_EQ(colour_of(nullptr, 1), 0u);
  struct Case {
    std::uint32_t v, folded;
  };
  for (const Case& c : {Case{0, 0}, Case{50, 50}, Case{100, 100}, Case{101, 99}, Case{150, 50}, Case{200, 0},
                        Case{201, 0}, Case{255, 0}}) {
    EXPECT_EQ(folded(c.v), c.folded) << c.v;
  }
  EXPECT_EQ(rgb(0x010203), (engine::scene::Rgb{3, 2, 1}));
}

TEST(Colours, QuadsAreDrawnOnlyWhereACornerHasColour) {
  std::vector<std::int32_t> full(256);
  for (std::size_t v = 0; v < full.size(); ++v) full[v] = static_cast<std::int32_t>(v);
  const std::vector<std::int32_t> short_ramp(10, 0x40);
  std::vector<std::int32_t> dark_start = short_ramp;
  dark_start[0] = 0;
  Glow g = fresh();
  g.grid[cell(5, 5)] = 200;
  engine::draw2d::Canvas canvas;
  EXPECT_EQ(draw(g, full, canvas), 4u);
  EXPECT_EQ(draw(g, dark_start, canvas), 0u);  // 200 is past the short ramp: black
  g.grid[cell(5, 5)] = 3;
  EXPECT_EQ(draw(g, dark_start, canvas), 4u);
  ASSERT_EQ(canvas.draws.size(), 8u);
  ASSERT_EQ(canvas.lights.size(), 8u);
  const engine::draw2d::Draw& d = canvas.draws[0];  // the quad over cells (4, 4) to (5, 5)
  EXPECT_EQ(d.kind, engine::draw2d::Kind::Shaded);
  EXPECT_TRUE(d.quad);
  EXPECT_EQ(d.order, 17);
  EXPECT_EQ(d.blend, engine::draw2d::Blend::Add);
  const float x0 = 160 - 166 + 12 * 4, y0 = 112 - 112 + 12 * 4;
  EXPECT_EQ(d.corners[0], (engine::draw2d::Point{x0, y0}));
  EXPECT_EQ(d.corners[3], (engine::draw2d::Point{x0 + 12, y0 + 12}));
  EXPECT_EQ(d.colours[3], (engine::scene::Rgb{200, 0, 0}));
  EXPECT_EQ(d.colours[0], (engine::scene::Rgb{0, 0, 0}));
  EXPECT_EQ(canvas.lights[0].draw, 0u);
  EXPECT_EQ(canvas.lights[0].kind, engine::scene::Name::fixed("quorvex"));
  // The last row and column have no quads of their own.
  Glow e = fresh();
  e.grid[cell(27, 18)] = 9;
  engine::draw2d::Canvas last;
  EXPECT_EQ(draw(e, full, last), 1u);
}

TEST_F(Park, ThePhasesOfThePass) {
  park_record(std::vector<std::int32_t>(256, 0x202020));
  // Phase 0 waits for the file queue, then builds the stamp and does no more.
  pass(world, host.canvas);
  EXPECT_EQ(glow().phase, 1u);
  EXPECT_FALSE(glow().falloff.empty());
  start_flash(world);  // phase 2
  st(world).track_time = FLASH_TIME;
  pass(world, host.canvas);
  EXPECT_EQ(glow().sources[0].fading, 0u);  // not yet past its time
  st(world).track_time = FLASH_TIME + 1;
  pass(world, host.canvas);
  EXPECT_EQ(glow().sources[0].fading, 1u);
  EXPECT_EQ(world.sound.requests.recorded_effects.size(), 1u);
  EXPECT_EQ(glow().flash_size, 10);
  // In phase 2 the flash fills the grid, but the pass draws nothing.
  const std::uint32_t before = world.random.state;
  pass(world, host.canvas);
  const auto lit = static_cast<std::size_t>(std::count_if(glow().grid.begin(), glow().grid.end(), [](std::uint8_t v) { return v != 0; }));
  EXPECT_GT(lit, 0u);
  EXPECT_TRUE(host.canvas.draws.empty());
  EXPECT_EQ(glow().flash_size, 13);
  EXPECT_EQ(glow().flash_growth, 0x3000 + 6144);
  // The shimmer drew once for each lit cell and moved each by -2 .. +1.
  Glow plain = fresh();
  plain.falloff = glow().falloff;
  add_glow(plain, -108, -20, 10, 4096);
  maths::Random check{before};
  for (std::size_t i = 0; i < GRID_CELLS; ++i) {
    if (plain.grid[i] == 0) continue;
    check.next();
    EXPECT_GE(glow().grid[i] + 2, plain.grid[i]) << i;
    EXPECT_LE(glow().grid[i], plain.grid[i] + 1) << i;
  }
  EXPECT_EQ(world.random.state, check.state);
  // Phase 3 draws it.
  glow().phase = 3;
  pass(world, host.canvas);
  EXPECT_FALSE(host.canvas.draws.empty());
  EXPECT_EQ(host.canvas.lights.size(), host.canvas.draws.size());
  // Phase 6 stamps nothing more and draws nothing.
  host.canvas.draws.clear();
  glow().phase = 6;
  const auto grid = glow().grid;
  pass(world, host.canvas);
  EXPECT_EQ(glow().grid, grid);
  EXPECT_TRUE(host.canvas.draws.empty());
}

TEST_F(Park, WithoutTheParksRecordThePassDrawsNothing) {
  glow().phase = 3;
  make_falloff(glow());
  start_quorvex_glow(world);
  glow().sources[0].size = 450560;
  st(world).artefact_place = {0, 0, 16 * 200};
  pass(world, host.canvas);
  EXPECT_GT(std::count_if(glow().grid.begin(), glow().grid.end(), [](std::uint8_t v) { return v != 0; }), 0);
  EXPECT_TRUE(host.canvas.draws.empty());
  EXPECT_FALSE(world.stopped);
}

TEST_F(Park, TheArtefactGlowGrowsAndProjectsFromItsPlace) {
  glow().phase = 2;
  make_falloff(glow());
  start_quorvex_glow(world);
  world.view.eye = {0, 0, 0};
  st(world).artefact_place = {16 * 40, 0, 16 * 256};  // 40 to the right at the projection distance
  pass(world, host.canvas);
  GlowSource& s = glow().sources[0];
  EXPECT_EQ(s.size, 16384 + 4096);
  EXPECT_EQ(s.offset, (Point{40, 0, 256}));
  // Grown full: a disc of radius ((4096 - 256) x 1760 >> 12 >> 4) x 2048 >> 12 = 51 round x 40.
  s.size = s.size_full;
  pass(world, host.canvas);
  EXPECT_GT(glow().grid[cell((40 + LEFT) / 12, TOP / 12)], 0);
  EXPECT_GT(glow().grid[cell((40 + 40 + LEFT) / 12, TOP / 12)], 0);
  EXPECT_EQ(glow().grid[cell((40 - 60 + LEFT) / 12, TOP / 12)], 0);
}

// The artefact's offset: each view row through its place (>> 4) and through
// the eye's negation, each product >> 12, the eye's three axes their own.
TEST_F(Park, TheArtefactsOffsetTakesEachAxisOfThePlaceAndTheEye) {
  glow().phase = 2;
  make_falloff(glow());
  start_quorvex_glow(world);
  world.view.eye = {10, 20, 30};
  st(world).artefact_place = {16 * 50, 16 * 60, 16 * 300};
  pass(world, host.canvas);
  // x: 50 - 10; y, by the view's down row of 3822: (60 x 3822 >> 12) +
  // (-20 x 3822 >> 12) = 55 - 19; z: 300 - 30.
  EXPECT_EQ(glow().sources[0].offset, (Point{40, 55 - 19, 270}));
}

// A bone glow's frame entries: the view through the bone's turn grown by
// the timer (t x 2^20 x B >> 32), >> 12, held to -32768 .. 32767; its offset
// the view through the bone's place less the eye, each axis its own.
TEST_F(Park, BoneGlowsHoldTheirFrameTo16BitsAndPlaceEachAxis) {
  glow().phase = 2;
  make_falloff(glow());
  chars::models::KindModel m;
  m.kind = QUORVEX_KIND;
  m.bones.grow(2);
  m.bones.list[1].parent = 0;
  m.bones.list[0].rotation = anim::bones::IDENTITY;
  m.bones.list[1].rotation = {{{-4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}}};  // half a turn about y
  m.bones.list[1].translation = {50, 70, 300};
  world.chars.models.push_back(m);
  start_bone_glows(world);
  world.view.eye = {0, 0, 100};
  struct Case {
    std::int32_t timer, first;  // the timer, and the frame's first entry
  };
  for (const Case c : {Case{32767, -32767}, Case{32768, -32768}, Case{32769, -32768}, Case{32832, -32768},
                       Case{40000, -32768}}) {
    for (GlowSource& s : glow().sources) {
      s.timer = c.timer;
      s.fading = 0;
    }
    world.chars.models[0].bones.list[1].fresh = 0;
    pass(world, host.canvas);
    const GlowSource& b = glow().sources[1];
    EXPECT_EQ(b.matrix[0], c.first) << c.timer;
    EXPECT_EQ(b.matrix[8], c.first) << c.timer;
    EXPECT_EQ(b.offset, (Point{50, (70 * 3822) >> 12, 200})) << c.timer;
  }
}

// The beam: from its origin x0 (its size, which then grows by 30 a frame),
// fifty sparks of four draws each: x0 + ((r1 >> 17) mod 332 >> 2) - 302,
// ((r2 >> 17) mod 224 >> 1) - 56, size ((r3 >> 17) AND 63) + 10, strength
// (r4 >> 17) AND 2047; then the grid's shimmer.
TEST_F(Park, TheBeamStampsFiftySparksAndMovesOn30) {
  glow().phase = 2;
  make_falloff(glow());
  start_beam(world);
  glow().sources[0].size = 100;
  world.random.state = 12345;
  maths::Random r{12345};
  Glow want = stamped();
  for (int i = 0; i < 50; ++i) {
    const std::uint32_t r1 = r.next(), r2 = r.next(), r3 = r.next(), r4 = r.next();
    add_glow(want, 100 + static_cast<std::int32_t>(((r1 >> 17) % 332) >> 2) - 302,
             static_cast<std::int32_t>(((r2 >> 17) % 224) >> 1) - 56, static_cast<std::int32_t>((r3 >> 17) & 63) + 10,
             static_cast<std::int32_t>((r4 >> 17) & 2047));
  }
  for (auto& v : want.grid) {
    if (v != 0) v = static_cast<std::uint8_t>(std::clamp<std::int32_t>(v + static_cast<std::int32_t>((r.next() >> 21) & 3) - 2, 0, 255));
  }
  pass(world, host.canvas);
  EXPECT_EQ(glow().sources[0].size, 130);
  EXPECT_EQ(glow().grid, want.grid);
  EXPECT_EQ(world.random.state, r.state);
  pass(world, host.canvas);
  EXPECT_EQ(glow().sources[0].size, 160);
}

TEST_F(Park, BoneGlowsFollowBoneOneAndReadZerosWithoutIt) {
  glow().phase = 2;
  make_falloff(glow());
  chars::models::KindModel m;
  m.kind = QUORVEX_KIND;
  m.bones.grow(1);  // the root alone: bone 1 is lacking
  world.chars.models.push_back(m);
  start_bone_glows(world);
  for (GlowSource& s : glow().sources) {
    s.matrix.fill(99);
    s.offset = {9, 9, 9};
  }
  pass(world, host.canvas);
  for (const GlowSource& s : glow().sources) {
    EXPECT_EQ(s.matrix, (std::array<std::int32_t, 9>{}));
    EXPECT_EQ(s.offset, (Point{}));
    EXPECT_EQ(s.timer, 80);  // rising
    EXPECT_EQ(s.size, s.size_base + ((s.size_full * 80) >> 12));
  }
  EXPECT_EQ(glow().sources[0].strength, 2048 + 30);
  // With bone 1 the frame follows it: at full timer the bone's own turn
  // through the view, and its place from the eye.
  auto& bones = world.chars.models[0].bones;
  bones.grow(2);
  bones.list[1].parent = 0;
  bones.list[0].rotation = anim::bones::IDENTITY;
  bones.list[1].rotation = anim::bones::IDENTITY;
  bones.list[1].translation = {0, 0, 300};
  world.view.eye = {0, 0, 100};
  for (GlowSource& s : glow().sources) s.timer = 4096;
  pass(world, host.canvas);
  const GlowSource& b = glow().sources[1];
  EXPECT_EQ(b.matrix[0], 4096);
  EXPECT_EQ(b.matrix[4], 3822);  // the view's down row carries the console's pixel aspect
  EXPECT_EQ(b.matrix[1], 0);
  EXPECT_EQ(b.offset, (Point{0, 0, 200}));
  // Past its time the glow fades: its timer falls by 200 a frame.
  st(world).track_time = BONES_FADE_TIME + 1;
  pass(world, host.canvas);
  EXPECT_EQ(glow().sources[1].fading, 1u);
  const GlowSource before = glow().sources[1];
  pass(world, host.canvas);
  EXPECT_EQ(glow().sources[1].timer, before.timer - 200);
  EXPECT_EQ(glow().sources[1].strength, before.strength - 30);
  // The product is taken whole: 4056 x 737280 would wrap 32 bits into a negative size.
  EXPECT_EQ(glow().sources[1].size, before.size_base + ((std::int64_t{before.timer - 200} * before.size_full) >> 12));
}

TEST(Quad, TheLightKindIsNamedAndTheNearRowsDrawInFront) {
  engine::scene::Frame frame;
  const std::array<engine::scene::Vec3, 4> corners{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}};
  const std::array<engine::scene::Rgb, 4> colours{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
  quad(frame, 0xFF00'0000'0000'0029u, corners, colours, 1, true);
  quad(frame, 30, corners, colours, 2, false);
  ASSERT_EQ(frame.items.size(), 2u);
  ASSERT_EQ(frame.light_entries.size(), 1u);
  EXPECT_EQ(frame.light_entries[0].name, engine::scene::Name::fixed("quorvex"));
  const engine::scene::Item& near = frame.items[0];
  EXPECT_EQ(near.id, (std::uint64_t{0x5B} << 48) | 0x29);
  EXPECT_FALSE(near.ordered_at);
  EXPECT_EQ(near.colour, (std::array<float, 4>{1, 1, 1, 1000000}));
  EXPECT_EQ(near.blend, engine::scene::Blend::Add);
  const auto* shape = std::get_if<engine::scene::Shaded>(&near.shape);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->colours, colours);
  EXPECT_EQ(shape->corners, corners);
  const engine::scene::Item& far = frame.items[1];
  ASSERT_TRUE(far.ordered_at);
  EXPECT_EQ(*far.ordered_at, 9.375f);
  EXPECT_EQ(far.colour[3], 0.0f);
  EXPECT_EQ(far.blend, engine::scene::Blend::Subtract);
}

}  // namespace
}  // namespace game::maps::places::map6_s04::glow
