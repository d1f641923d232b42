/*
 * Puts the creatures' questions about walls, bodies, ground, sight, headings and named tables to a
 * small test world and checks the answers. Most tests place askers and obstacles with body(), then
 * run a table of cases; where several creatures have their own version of a question, each is
 * asked the same case and must agree. Failures show in the world's stopped text, which outlives a
 * question, so tests that expect a stop reset it before asking again. Bodies outlive a case too,
 * so a shared bench is cleared before the next layout. Random draws are counted from the world's
 * generator state before and after a question.
 */
#include "game/src/chars/queries.hpp"

#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "game/src/chars/dimmet.hpp"
#include "game/src/chars/hanged_noosel.hpp"
#include "game/src/chars/hollek.hpp"
#include "game/src/chars/larval_dimmet.hpp"
#include "game/src/chars/mirlet.hpp"
#include "game/src/chars/varrow.hpp"
#include "game/src/world.hpp"
#include "testing/src/creatures.hpp"

namespace game::chars::queries_test {
namespace {

namespace cr = ::testing::creatures;
using cr::Place;

constexpr std::int32_t NOOSEL = 10, MIRLET = 11, HOLLEK = 12, DIMMET = 7;

// A creature standing as a body: a cylinder and a box of 600, 3000 high.
std::size_t body(cr::Bench& b, std::int32_t kind, Place at) {
  const std::size_t j = b.spawn(kind, 0, at);
  auto& s = b.world().chars.slots.at(j);
  // Heights run negative upwards: -3000 is the top, 0 the foot and -1500 the middle.
  s.shape.values = {-3000, 0, 0, -1500, 600, 600, 0, 0, 0, 0};
  s.shape.kind = 3;
  s.health = 4096;
  return j;
}

// The draws one question makes.
template <class Ask>
std::uint32_t draws_of(cr::Bench& b, Ask ask) {
  const std::uint32_t before = b.world().random.state;
  ask();
  // When no count can be found between the two states the result is 0xFFFFFFFF, which fails
  // against the expected 12 or 15 instead of passing as no draws.
  return cr::Bench::draws_between(before, b.world().random.state).value_or(0xFFFFFFFF);
}

TEST(QuerySpace, EverySlotFreeOrNotHasABodyAndThePlayersIndexIsTheSlotCount) {
  cr::Bench b;
  ASSERT_EQ(b.failed(), "");
  auto& w = b.world();
  body(b, DIMMET, {90000, 0, 100000, 0});
  const std::size_t gone = body(b, DIMMET, {91000, 0, 100000, 0});
  body(b, DIMMET, {92000, 0, 100000, 0});
  w.chars.slots[gone].kind = 0;  // freed
  w.chars.slots.resize(5);  // and two never used
  // Asked only after the resize: the bodies point at the shapes inside the slots, and growing the
  // list could move those slots and leave the pointers stale.
  const auto q = query_space(w, 2);
  ASSERT_TRUE(q.has_value());
  // Five slots and the player make six bodies, so the player's index is 5. Freed and unused slots
  // are kept as bodies of kind 0; leaving them out would shift the later ones, and a body's index
  // would no longer be its slot's.
  ASSERT_EQ(q->bodies.size(), 6u);
  EXPECT_EQ(q->asker, 2u);
  EXPECT_EQ(q->corve, 5u);
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_EQ(q->bodies[j].kind, w.chars.slots[j].kind) << j;
    EXPECT_EQ(q->bodies[j].shape, &w.chars.slots[j].shape) << j;
    EXPECT_EQ(q->bodies[j].group, 0) << j;
  }
  EXPECT_EQ(q->bodies[1].kind, 0);
  const physics::Body& corve = q->bodies.back();
  EXPECT_EQ(corve.kind, 1);
  EXPECT_EQ(corve.group, 1);
  EXPECT_EQ(corve.shape, &w.corve.shape);
  EXPECT_EQ(std::make_tuple(corve.x, corve.z, corve.health, corve.facing),
            std::make_tuple(w.corve.x, w.corve.z, w.corve.health, w.corve.angles[1]));
  EXPECT_FALSE(w.stopped.has_value());
}

// Striking a spawn's mark clears its bit in the running place's row of the
// save; a place or a spawn outside the rows (0 to 44, 0 to 31) changes
// nothing of the save.
TEST(SpawnMarks, StrikingClearsOneBitOfThePlacesRow) {
  struct Case {
    std::int32_t map, spawn;
    bool struck;
  };
  // Spawns 0 and 31 are the end bits of a row and map 44 is the last row; 32, -1, 45 and map -1
  // are the first values outside.
  for (const Case c : {Case{0, 0, true}, Case{0, 31, true}, Case{0, 32, false}, Case{0, -1, false},
                       Case{44, 5, true}, Case{45, 5, false}, Case{-1, 5, false}}) {
    cr::Bench b;
    auto& w = b.world();
    w.save.map = c.map;
    // Every bit of the field after the rows set: a row past the end would
    // be struck there.
    w.save.paper_map = 0xFF;
    // Copied after the map and paper_map are set, so the comparison covers the whole save and a
    // stray write to any compared field shows up.
    auto want = w.save;
    // The guard also keeps the test itself in range: a shift by 32 or -1, or an index of 45 or -1,
    // would be undefined here.
    if (c.struck) want.enemy_states[static_cast<std::size_t>(c.map)] &= ~(1u << c.spawn);
    strike_spawn_mark(w, c.spawn);
    EXPECT_EQ(w.save, want) << c.map << " " << c.spawn;
    EXPECT_EQ(w.save.enemy_states[0], c.struck && c.map == 0 ? ~(1u << c.spawn) : ~0u) << c.map << " " << c.spawn;
  }
}

// A shape row at or just past a list's end reads the last row as far as
// the overrun allows; any other stops the game and reads a zero row.
TEST(ShapeRows, PastTheEndOnlyAsFarAsTheOverrunAllows) {
  using queries::Overrun;
  struct Case {
    std::size_t count;
    std::int32_t row;
    Overrun overrun;
    std::int16_t top;  // the row read (its top is its index + 1; 0 the zero row)
  };
  // With 3 rows, row 4 under Overrun::Two falls back to index 2, whose top is 3, while row 5 is
  // one too far and stops. The allowance works only past the end, so -1 stops even under Two, and
  // an empty list stops because it has no last row to fall back on.
  for (const Case c : {Case{3, 2, Overrun::None, 3}, Case{3, 3, Overrun::None, 0}, Case{3, 3, Overrun::One, 3},
                       Case{3, 4, Overrun::One, 0}, Case{3, 4, Overrun::Two, 3}, Case{3, 5, Overrun::Two, 0},
                       Case{3, -1, Overrun::Two, 0}, Case{1, 1, Overrun::One, 1}, Case{1, 2, Overrun::Two, 1},
                       Case{0, 0, Overrun::Two, 0}}) {
    cr::Bench b;
    std::vector<records::maps::ShapeKeyframe> rows(c.count);
    // Tops start at 1 so that no real row can be mistaken for the zero row.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].top = static_cast<std::int16_t>(i + 1);
    const auto& got = queries::shape_row(b.world(), rows, "list", c.row, 9, c.overrun, "status {} row {} of {} ({})");
    SCOPED_TRACE(::testing::Message() << c.count << " " << c.row << " " << int(c.overrun));
    EXPECT_EQ(got.top, c.top);
    EXPECT_EQ(b.world().stopped.has_value(), c.top == 0);
  }
}

TEST(QuerySpace, ASlotPastTheListStopsTheGameAndAnswersNone) {
  cr::Bench b;
  auto& w = b.world();
  body(b, DIMMET, {90000, 0, 100000, 0});
  // The list holds one slot, so index 1 equals its size: the smallest index that is out of range.
  EXPECT_FALSE(dimmet::wall_between(w, 1));
  ASSERT_TRUE(w.stopped.has_value());
  // Searching backwards from position 0 can match only at the start, so this compares the
  // message's beginning and leaves the rest open.
  EXPECT_EQ(w.stopped->rfind("character slot 1 is past the list of 1 (", 0), 0u) << *w.stopped;
  w.stopped.reset();
  // 4096 is a full turn and serves as the answer for no clear heading. The blocked searches
  // further down give the same value, so a caller can't tell a bad slot from a closed ring by the
  // answer alone; only the stop differs.
  EXPECT_EQ(varrow::clear_heading(w, 7, 4096, 0, 0, true), 4096);
  EXPECT_TRUE(w.stopped.has_value());
  w.stopped.reset();
  EXPECT_EQ(queries::clear_heading_near(w, 7, 4096, 100), 4096);
  EXPECT_TRUE(w.stopped.has_value());
  w.stopped.reset();
  mirlet::ask_for_answers(w, 3);
  EXPECT_TRUE(w.stopped.has_value());
  w.stopped.reset();
  // The null pointer requires the slot to be checked before that argument is used.
  varrow::update(w, nullptr, 1);
  EXPECT_TRUE(w.stopped.has_value());
}

TEST(Queries, AWallStandsBetweenOnlyWhenItIsTheFirstThingMet) {
  struct Case {
    std::int32_t z;  // the asker's; the player stands at z 120000
    std::optional<std::int32_t> between;  // a body's z
    bool wall;
  };
  cr::Bench b;
  auto& w = b.world();
  // From z 60000 a wall stands on the way to the player. A body at 70000 is met before it, so the
  // answer turns false; a body at 100000 is behind it, so the answer stays true. From 100000
  // nothing stands in the way.
  for (const Case c : {Case{60000, std::nullopt, true}, Case{100000, std::nullopt, false},
                       Case{60000, 70000, false}, Case{60000, 100000, true}}) {
    b.clear();
    const std::size_t j = body(b, MIRLET, {96000, 0, c.z, 0});
    if (c.between) body(b, MIRLET, {96000, 0, *c.between, 0});
    EXPECT_EQ(dimmet::wall_between(w, j), c.wall) << c.z;
    EXPECT_EQ(mirlet::wall_between(w, j), c.wall) << c.z;
    EXPECT_EQ(hanged_noosel::wall_between(w, j), c.wall) << c.z;
  }
}

TEST(Queries, BlockedAlongMeetsWallsAndBodiesAndWallAlongOnlyWalls) {
  struct Case {
    std::int32_t z, length;
    bool body;  // one 3000 ahead along -z
    bool blocked, wall;
  };
  cr::Bench b;
  auto& w = b.world();
  // Heading 2048 is half a turn, towards -z. From 84000 a length of 8000 ends at 76000, past the
  // wall, while 2000 ends at 82000, short of it. From 100000 the body stands at 97000 with its
  // near side at 97600: 5000 reaches it, but 2000 ends at 98000, still 400 short.
  for (const Case c : {Case{84000, 8000, false, true, true}, Case{84000, 2000, false, false, false},
                       Case{100000, 5000, true, true, false}, Case{100000, 2000, true, false, false},
                       Case{86000, 8000, true, true, false}}) {
    b.clear();
    const std::size_t j = body(b, HOLLEK, {96000, 0, c.z, 2048});
    if (c.body) body(b, HOLLEK, {96000, 0, c.z - 3000, 0});
    EXPECT_EQ(hollek::blocked_along(w, j, c.length, 2048), c.blocked) << c.z << " " << c.length;
    EXPECT_EQ(varrow::is_blocked_along(w, j, c.length, 2048), c.blocked) << c.z << " " << c.length;
    EXPECT_EQ(mirlet::wall_along(w, j, c.length, 2048), c.wall) << c.z << " " << c.length;
  }
}

TEST(Queries, TheGroundKindUnderAPoint) {
  cr::Bench b;
  auto& w = b.world();
  // Near the centre chunk's east edge the chunk of ground 7 is held too.
  b.put_corve({160000, 0, 20000, 0});
  // The step has to come before the questions, since the chunks held follow the player's new
  // place.
  b.step();
  // The asker stays put while the points vary, so the answers must come from the point passed in
  // and not from where the slot stands.
  const std::size_t j = body(b, NOOSEL, {150000, 0, 20000, 0});
  struct Case {
    std::int32_t x, z;
    std::int8_t kind;
  };
  for (const Case c : {Case{96000, 100000, 1}, Case{20000, 140000, 12}, Case{140000, 20000, 2},
                       Case{cr::SOFT_X0 + 100, 20000, 7}, Case{cr::SOFT_X1 + 100, 20000, 1},
                       Case{400000, 20000, 0}}) {
    EXPECT_EQ(hanged_noosel::ground_kind(w, j, c.x, c.z), c.kind) << c.x << "," << c.z;
  }
}

TEST(Queries, SightFallsOffAwayFromTheFacingAndStopsAtWalls) {
  struct Case {
    std::int32_t x, corve_x;  // the asker at z 100000, the player at z 120000
    std::int16_t facing;
    std::int32_t curve, near, far;
    bool seen;
  };
  // 20000 away: facing him the reach is near + far; side on, far is weighted
  // by 1/2 to the power curve + 1. The one-sided edge along x 128000 stops
  // sight from x 136000 (the wall along x stops walks, not sight).
  cr::Bench b;
  auto& w = b.world();
  // Facing him, 8192 + 16384 = 24576 covers the 20000, but 8192 + 8192 = 16384 does not. Facing
  // away, far counts for nothing, so even 65536 fails. Side on with curve 0, 44000 / 2 = 22000
  // sees and 36000 / 2 = 18000 does not; with curve 1 the divisor is 4, so 88000 and 72000 give
  // the same two reaches.
  for (const Case c : {Case{96000, 96000, 0, 1, 8192, 16384, true}, Case{96000, 96000, 0, 1, 8192, 8192, false},
                       Case{96000, 96000, 2048, 1, 8192, 65536, false}, Case{96000, 96000, 1024, 0, 0, 44000, true},
                       Case{96000, 96000, 1024, 0, 0, 36000, false}, Case{96000, 96000, 1024, 1, 0, 88000, true},
                       Case{96000, 96000, 1024, 1, 0, 72000, false}, Case{136000, 116000, 0, 1, 65536, 0, false},
                       Case{124000, 116000, 0, 1, 65536, 0, true}}) {
    b.clear();
    b.put_corve({c.corve_x, 0, 120000, 0});
    const std::size_t j = body(b, DIMMET, {c.x, 0, 100000, c.facing});
    EXPECT_EQ(dimmet::sees_corve(w, j, c.curve, c.near, c.far), c.seen) << c.x << " " << c.facing << " " << c.far;
    EXPECT_EQ(mirlet::sees_corve(w, j, c.curve, c.near, c.far), c.seen) << c.x << " " << c.facing << " " << c.far;
    // This version takes no curve and answers as the others do with curve 1, so the curve 0 cases
    // can't be put to it.
    if (c.curve == 1) {
      EXPECT_EQ(hanged_noosel::sees_corve_in_light(w, j, c.near, c.far, 0), c.seen) << c.x << " " << c.far;
    }
  }
}

TEST(Queries, TheHolleksReachIsChosenByTheLightMode) {
  cr::Bench b;
  auto& w = b.world();
  const std::size_t j = body(b, HOLLEK, {96000, 0, 100000, 0});
  constexpr std::size_t CHOSEN[] = {0, 2, 1, 2};  // by light mode 0 … 3
  for (std::uint8_t mode = 0; mode < 4; ++mode) {
    b.light(mode);
    for (std::size_t p = 0; p < 3; ++p) {
      std::array<hollek::Reach, 3> reaches{};
      // Only one of the three reaches covers the 20000 to the player, and the zero ones cover
      // nothing. A true answer therefore tells which entry the light mode picked.
      reaches[p] = {30000, 0};
      EXPECT_EQ(hollek::sees_by_light(w, j, 1, reaches), CHOSEN[mode] == p) << int(mode) << " " << p;
    }
  }
}

TEST(Queries, TheHeadingSearchesDrawTwelveAndFifteenTimesWhateverTheyFind) {
  cr::Bench b;
  auto& w = b.world();
  for (const bool ringed : {false, true}) {
    b.clear();
    const Place at{96000, 0, 100000, 0};
    const std::size_t j = body(b, MIRLET, at);
    if (ringed) {
      // Twelve bodies 2000 about it: every way is blocked within 4000.
      const auto& sine = w.data->tables.sine;
      // The steps are 30 degrees, so neighbours on the ring stand about 1035 apart. Each body is
      // 600 in radius, so they overlap (1035 is under 1200) and leave no gap to slip through.
      for (std::int32_t k = 0; k < 12; ++k) {
        const std::int32_t a = k * 4096 / 12;
        body(b, MIRLET, {at.x + ((2000 * maths::sin(sine, a)) >> 12), 0, at.z + ((2000 * maths::cos(sine, a)) >> 12), 0});
      }
    }
    std::int16_t h = 0;
    // The generator is one state shared by the whole world. A search that stopped drawing once it
    // found a way would shift every later draw, so the count must be the same in the open and in
    // the ring.
    EXPECT_EQ(draws_of(b, [&] { h = varrow::clear_heading(w, j, 4000, 96000, 120000, true); }), 12u);
    EXPECT_EQ(h == 4096, ringed) << h;
    EXPECT_EQ(draws_of(b, [&] { h = mirlet::clear_heading(w, j, 4000, 96000, 60000, false); }), 12u);
    EXPECT_EQ(draws_of(b, [&] { h = hollek::clear_heading(w, j, 4000, 96000, 60000, true); }), 12u);
    EXPECT_EQ(h == 4096, ringed) << h;
    EXPECT_EQ(draws_of(b, [&] { h = varrow::clear_heading_near(w, j, 4000, 0); }), 15u);
    EXPECT_EQ(h == 4096, ringed) << h;
    if (!ringed) {
      EXPECT_LE(std::abs(h), 32) << h;  // straight ahead is open
    }
  }
}

TEST(AskForAnswers, WaitingMirletsOfOtherSpawnPointsWithinReachAnswer) {
  struct Case {
    std::int32_t dx, dz;
    bool answers;
    // The defaults describe a Mirlet that answers if it is near enough, so each refusal within
    // reach comes from the one value its case changes.
    bool same_point = false, waiting = true, mirlet = true;
    std::uint8_t state = 1;
    std::int32_t kind = MIRLET;
  };
  // Reach is the straight distance, 65536 included: 40000 on both axes is about 56569 and answers,
  // while 50000 on both is about 70711 and does not, though each axis alone is within reach.
  const std::vector<Case> cases{
      {65536, 0, true},        {0, -65536, true},        {65537, 0, false},        {0, 65537, false},
      {40000, 40000, true},    {50000, 50000, false},    {1000, 0, false, true},   {1000, 0, false, false, false},
      {1000, 0, false, false, true, false}, {1000, 0, false, false, true, true, 2},
      {1000, 0, false, false, true, true, 1, NOOSEL}};
  cr::Bench b;
  auto& w = b.world();
  const Place at{50000, 0, 100000, 0};
  const std::size_t caller = body(b, MIRLET, at);
  std::vector<std::size_t> slots;
  for (const Case& c : cases) {
    const std::size_t j = body(b, c.kind, {at.x - c.dx, 0, at.z - c.dz, 0});
    auto& s = w.chars.slots[j];
    if (c.same_point) s.spawn_point = w.chars.slots[caller].spawn_point;
    // Without this step the slot has the right kind but no Mirlet fields, and it must be passed
    // over without being given any.
    if (c.mirlet) {
      auto& m = s.extras.as<extras::Mirlet>();
      // Any value but 0 would do: an answer sets the time to 0, so an untouched 5000 shows that
      // the slot was left alone.
      m.chirp_time = 5000;
      if (c.waiting) m.flags = mirlet::WAITING;
    }
    s.control_state = c.state;
    // Indices are kept instead of references because later spawns may move the slots.
    slots.push_back(j);
  }
  w.chars.mirlets.unanswered = static_cast<std::int8_t>(255);  // one more wraps to 0 … and on
  mirlet::ask_for_answers(w, caller);
  std::int32_t answered = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto* m = w.chars.slots[slots[i]].extras.get<extras::Mirlet>();
    const bool marked = m && (m->flags & mirlet::ANSWERING) != 0;
    EXPECT_EQ(marked, cases[i].answers) << i;
    if (m) {
      EXPECT_EQ(m->chirp_time, cases[i].answers ? 0 : 5000) << i;
    }
    answered += cases[i].answers ? 1 : 0;
  }
  // Counts the table and not the world: the wrapped total checked next holds only while exactly
  // three cases answer.
  EXPECT_EQ(answered, 3);
  EXPECT_EQ(static_cast<std::uint8_t>(w.chars.mirlets.unanswered), 2);  // 255 + 3, wrapped
  EXPECT_EQ(w.chars.slots[caller].extras.get<extras::Mirlet>(), nullptr);  // the caller is not touched
}

TEST(NamedTables, EachFindsItsTableOrStopsTheGameNamingTheMap) {
  using Lookup = std::optional<std::size_t> (*)(world::World&);
  struct Case {
    Lookup lookup;
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {dimmet::table, "dimmet", "the running map {} holds no ashlings"},
      {hollek::table, "hollek", "the running map {} has no Hollek's anim table"},
      {mirlet::table, "mirlet", "the running place {} holds no Mirlets"},
      {hanged_noosel::table, "hanged_noosel", "the running map {} has no Hanged Noosel's anim table"},
      {larval_dimmet::table, "larval_dimmet", "the running place {} holds no Larval Dimmets"},
  };
  cr::Bench b;
  auto& w = b.world();
  const auto* record = w.data->map(w.map.name);
  ASSERT_NE(record, nullptr);
  for (const Case& c : cases) {
    // The expected index is looked up in the map's own record, so the test does not depend on the
    // order of its tables.
    const auto want = record->anim_table(c.name);
    ASSERT_TRUE(want.has_value()) << c.name;
    EXPECT_EQ(c.lookup(w), want) << c.name;
    EXPECT_FALSE(w.stopped.has_value());
  }
  // A table the map lacks, and a map with no record.
  cr::Setup lacking;
  // The list is cut down to one name that none of the five lookups wants, so each must fail on a
  // map that does have a record.
  lacking.data = [](data::GameData& d) { d.maps.maps[0].anim_characters = {"varrow"}; };
  cr::Bench bare(lacking);
  for (const std::string map : {"map0_s00", "map9_s09"}) {
    bare.world().map.name = map;
    for (const Case& c : cases) {
      bare.world().stopped.reset();
      EXPECT_EQ(c.lookup(bare.world()), std::nullopt) << c.name;
      EXPECT_EQ(bare.world().stopped, fmt::format(fmt::runtime(c.message), map)) << c.name;
    }
  }
}

TEST(ShapeRows, TheVarrowReadsTwoPastTheEndTheDimmetOneWhenAllowed) {
  cr::Bench b;
  auto& w = b.world();
  const auto rows = cr::shape_list(3, 3);
  struct Case {
    std::int32_t row;
    std::optional<std::int32_t> varrow, dimmet_end, dimmet;  // the row read, or a stop
  };
  // With 3 rows, row 3 reads row 2 for the Varrow and for the ashling when its overrun is allowed;
  // row 4 does so only for the Varrow; row 5 stops them all.
  for (const Case c : {Case{0, 0, 0, 0}, Case{2, 2, 2, 2}, Case{3, 2, 2, std::nullopt},
                       Case{4, 2, std::nullopt, std::nullopt}, Case{5, std::nullopt, std::nullopt, std::nullopt},
                       Case{-1, std::nullopt, std::nullopt, std::nullopt}}) {
    const auto check = [&](const records::maps::ShapeKeyframe& got, std::optional<std::int32_t> want,
                           const std::string& stop) {
      if (want) {
        EXPECT_EQ(got, rows[static_cast<std::size_t>(*want)]) << c.row;
        EXPECT_FALSE(w.stopped.has_value()) << c.row;
      } else {
        EXPECT_EQ(got, records::maps::ShapeKeyframe{}) << c.row;
        EXPECT_EQ(w.stopped, stop) << c.row;
      }
      // Cleared after each check, or a stop from one reader would be taken for the next one's.
      w.stopped.reset();
    };
    check(varrow::row(w, rows, "run", c.row, 33), c.varrow,
          fmt::format("the Varrow's shape: status 33 reads row {} of run, which has 3 rows", c.row));
    check(dimmet::row(w, rows, "base", c.row, 7, true), c.dimmet_end,
          fmt::format("the ashling's shape: status 7 reads row {} of base, which has 3 rows", c.row));
    check(dimmet::row(w, rows, "base", c.row, 7, false), c.dimmet,
          fmt::format("the ashling's shape: status 7 reads row {} of base, which has 3 rows", c.row));
  }
  // An empty list has no last row to read.
  EXPECT_EQ(varrow::row(w, {}, "leap", 0, 21), records::maps::ShapeKeyframe{});
  EXPECT_EQ(w.stopped, "the Varrow's shape: status 21 reads row 0 of leap, which has 0 rows");
}

}  // namespace
}  // namespace game::chars::queries_test
