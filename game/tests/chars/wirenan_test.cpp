#include "game/src/chars/wirenan.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/src/chars/models.hpp"
#include "game/src/chars/queries.hpp"
#include "game/src/world.hpp"
#include "game/tests/chars/creature_bench.hpp"
#include "game/tests/golden.hpp"
#include "testing/src/creatures.hpp"
#include "testing/src/roaming_tables.hpp"

namespace game::chars::wirenan_test {
namespace {

namespace cr = ::testing::creatures;
namespace wn = wirenan;
using cr::Place;
using Fields = extras::Wirenan;

constexpr std::int32_t WIRENAN = 16, WIRENAN_PLAIN = 17, WIRELATH = 19, WIRELATH_HEADED = 18;

const Fields& fields(cr::Bench& b, std::size_t j) { return tracing::fields<Fields>(b, j); }
Fields& fields_of(cr::Bench& b, std::size_t j) { return tracing::fields_of<Fields>(b, j); }
using tracing::heard;
using tracing::slot;

// Its tables, and 3 the damage of the close hold's bite (attack kind 56).
cr::Setup setup(std::int32_t difficulty = 0, std::function<void(data::GameData&)> more = {}) {
  return tracing::setup_with(::testing::roaming::add_wirenan, difficulty, [more](data::GameData& d) {
    d.tables.attack_kinds[56].damage = 3;
    if (more) more(d);
  });
}

using tracing::AWAY;
using tracing::quiet;

// ---- set-up -------------------------------------------------------------------------

TEST(SetUp, BuildHeadAndStateByStartStep) {
  struct Case {
    std::int32_t kind;
    std::uint8_t step;
    std::uint8_t head, stats;
    std::int8_t palette;
    std::uint8_t state;  // the state set up (0: set up again)
  };
  for (const Case c : {Case{WIRENAN, 1, 1, 1, 0, 11}, Case{WIRENAN, 5, 2, 2, 1, 11}, Case{WIRENAN, 9, 3, 3, 2, 11},
                       Case{WIRENAN, 12, 1, 3, 2, 10}, Case{WIRENAN, 20, 1, 2, 1, 9}, Case{WIRENAN, 27, 3, 3, 2, 9},
                       Case{WIRENAN, 28, 1, 1, 0, 0}, Case{WIRELATH, 20, 1, 0, 0, 9}, Case{WIRELATH, 9, 1, 0, 0, 11}}) {
    cr::Bench b(setup());
    const std::size_t j = b.spawn(c.kind, c.step, AWAY);
    b.world().corve.noise = 0;
    wn::init(b.world(), j, c.kind >= 18 ? 1 : 0);
    const auto& s = slot(b, j);
    EXPECT_EQ(fields(b, j).head, c.head) << c.kind << " " << int(c.step);
    EXPECT_EQ(fields(b, j).stats, c.stats) << c.kind << " " << int(c.step);
    EXPECT_EQ(s.palette, c.palette) << c.kind << " " << int(c.step);
    EXPECT_EQ(s.control_state, c.state) << c.kind << " " << int(c.step);
    EXPECT_EQ(s.health, c.stats == 0 ? 0x96000 : 0xC8000);
    EXPECT_EQ(s.anim.status, 34);
    EXPECT_EQ(s.shape.kind, 3);
    EXPECT_EQ(s.shape.values[4], 1228);
    EXPECT_EQ(std::make_pair(fields(b, j).home_x, fields(b, j).home_z), std::make_pair(AWAY.x, AWAY.z));
  }
}

TEST(SetUp, OnlyKinds16And18ShowTheirHeadBuild) {
  for (const std::int32_t kind : {WIRENAN, WIRENAN_PLAIN, WIRELATH_HEADED, WIRELATH}) {
    cr::Bench b(setup());
    quiet(b, kind, 5);  // head build 2 for the Wirenan, 1 for the Wirelath
    auto* model = models::model_of(b.world().chars.models, kind);
    ASSERT_NE(model, nullptr);
    auto& parts = model->skeleton.slots;
    ASSERT_GE(parts.size(), 6u);
    for (auto& p : parts) p.hidden = 1;
    b.step();
    const bool headed = kind == WIRENAN || kind == WIRELATH_HEADED;
    const std::uint8_t head = kind == WIRENAN ? 2 : 1;
    for (std::size_t i = 2; i < parts.size() && i <= 7; ++i) {
      const bool hidden = !headed || i == head + 1u || i == head + 4u;
      EXPECT_EQ(parts[i].hidden, hidden ? 1 : 0) << kind << " part " << i;
    }
  }
}

// ---- hits -------------------------------------------------------------------------------

TEST(Hit, LeftAt120ItFallsAboveItFlinchesByDamage) {
  struct Case {
    std::int32_t health, earlier, blow;
    std::uint8_t state;  // after the step's decisions
  };
  constexpr std::int32_t K = 0x50000;  // "flinch_damage"
  for (const Case c : {Case{0xC8000, 0, 0xC8000 - 0x78000, 4}, Case{0xC8000, 0, 0xC8000 - 0x78001, 9},
                       Case{0x3E8000, 0, K, 9}, Case{0x3E8000, 0, K + 1, 2}, Case{0x3E8000, K - 100, 101, 2},
                       Case{0x3E8000, K - 100, 100, 9}}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, WIRENAN, 20);
    auto& s = slot(b, j);
    s.health = c.health;
    fields_of(b, j).damage_since_flinch = c.earlier;
    b.hit(j, c.blow, {0, 0, 0}, 0);
    b.step();
    const auto& after = slot(b, j);
    EXPECT_EQ(after.health, c.health - c.blow) << c.blow;
    EXPECT_EQ(after.control_state, c.state) << c.health << " " << c.earlier << " " << c.blow;
    if (c.state == 2) {
      EXPECT_EQ(after.anim.status, 4) << c.blow;  // the flinch's status
    }
    EXPECT_EQ(fields(b, j).fall, c.state == 4 ? 1 : 0);
    EXPECT_EQ(after.damage, 0);
  }
}

TEST(Hit, APushFromTheSideFellsItTheOtherWay) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b, WIRENAN, 20);
  b.hit(j, 0xC8000 - 0x70000, {8000, 0, 0}, 0);  // from its right, a push of 2.0
  b.step();
  EXPECT_EQ(slot(b, j).control_state, 3);
  EXPECT_EQ(slot(b, j).anim.status, 30);  // "fall_statuses"[1]
  EXPECT_EQ(slot(b, j).shape.kind, 4);
  EXPECT_NE(slot(b, j).flags & 0x2, 0);
  EXPECT_TRUE(heard(b, 1500 + 2 + 18));  // sound 2 of build 2's set
}

TEST(Hit, AnyHitOnAFallenOneKillsIt) {
  cr::Bench b(setup());
  b.world().save.enemy_states[0] = ~0u;
  const std::size_t j = quiet(b, WIRENAN, 20);
  b.hit(j, 0xC8000 - 0x70000, {0, 0, 1000}, 0);
  b.step();
  for (int i = 0; i < 20; ++i) b.step();
  ASSERT_EQ(slot(b, j).anim.status, 29);  // lying ahead
  ASSERT_GT(slot(b, j).health, 0);
  b.hit(j, 1, {0, 0, 0}, 0);
  b.step();
  EXPECT_TRUE(heard(b, 1500 + 1 + 18));  // its death cry
  EXPECT_EQ(fields(b, j).fall, 2);
  EXPECT_EQ((b.world().save.enemy_states[0] >> slot(b, j).spawn_point) & 1, 0u);
  for (int i = 0; i < 20 && slot(b, j).health == 0; ++i) b.step();
  EXPECT_EQ(slot(b, j).health, -1);
  EXPECT_EQ(slot(b, j).shape.kind, 0);
  EXPECT_NE(fields(b, j).flags & 0x2, 0);  // its pools are laid
}

TEST(Hit, SilentAttackKindsPlayNoHurtSound) {
  for (const std::int32_t kind : {2, 5, 12, 15, 22, 25, 0, 1}) {
    cr::Bench b(setup(0, [](data::GameData& d) {
      d.tables.attack_kinds[0].hurt_kind = 0;
      d.tables.attack_kinds[1].hurt_kind = 1;
    }));
    const std::size_t j = quiet(b, WIRENAN, 20);
    slot(b, j).health = 0x3E8000;
    b.hit(j, 10, {0, 0, 0}, kind);
    b.step();
    const bool silent = kind > 1;
    EXPECT_EQ(heard(b, static_cast<std::uint16_t>(1500 + 18 + (kind == 1 ? 4 : 3))), !silent) << kind;
  }
}

// ---- decisions ---------------------------------------------------------------------------

// A Wirenan in state 12 (closing in) 3300 from the player, facing him, that
// hears him.
std::size_t closing(cr::Bench& b, std::int32_t kind, std::int32_t gap) {
  b.put_corve({96000, 0, 120000, 0});
  const std::size_t j = quiet(b, kind, 20, {96000, 0, 120000 + gap, 2048});
  auto& s = slot(b, j);
  s.control_state = 12;
  s.state_step = 2;
  s.anim.status = 18;
  s.rotation[1] = 2048;
  fields_of(b, j).heard_timer = 4096;
  return j;
}

TEST(Decisions, ANearHeadedOneStopsTheSwingAPlainOneDoesNot) {
  struct Case {
    std::int32_t other;  // 0: none
    std::int32_t gap;
    std::uint8_t state;
  };
  for (const Case c : {Case{0, 3300, 1}, Case{WIRENAN_PLAIN, 3300, 1}, Case{WIRELATH, 3300, 1},
                       Case{WIRENAN, 3300, 5}, Case{WIRELATH_HEADED, 3300, 5}, Case{WIRENAN, 3600, 12}}) {
    cr::Bench b(setup());
    std::optional<std::size_t> k;
    if (c.other != 0) k = b.spawn(c.other, 10, {96000 + 8000, 0, 120000 + c.gap + 4000, 0});
    const std::size_t j = closing(b, WIRENAN, c.gap);
    if (k) slot(b, *k).control_state = 30;  // stands
    b.step();
    const std::uint8_t st = slot(b, j).control_state;
    EXPECT_EQ(st, c.state) << c.other << " " << c.gap;
  }
}

// Closing in, it swings once within 3725 of the player; with a headed one
// of its kind near it and the player free, it holds close instead within
// 3521 (the creatures' distance comes in steps of 64).
TEST(Decisions, ItSwingsWithin3725OrHoldsCloseWithin3521BesideAnother) {
  struct Case {
    bool other;
    std::int32_t distance;
    std::uint8_t state;
  };
  for (const Case c : {Case{false, 3712, 1}, Case{false, 3776, 12}, Case{false, 3648, 1}, Case{true, 3520, 5},
                       Case{true, 3584, 12}, Case{true, 3456, 5}}) {
    cr::Bench b(setup());
    const auto gap = tracing::offset_of(c.distance);
    ASSERT_TRUE(gap) << c.distance;
    std::optional<std::size_t> k;
    if (c.other) k = b.spawn(WIRENAN, 10, {96000 + 8000, 0, 120000 + (*gap)[1] + 4000, 0});
    const std::size_t j = closing(b, WIRENAN, (*gap)[1]);
    b.put_corve({96000 - (*gap)[0], 0, 120000, 0});
    slot(b, j).position = {96000, 0, 120000 + (*gap)[1]};
    if (k) slot(b, *k).control_state = 30;  // stands
    b.step();
    EXPECT_EQ(slot(b, j).control_state, c.state) << c.other << " " << c.distance;
  }
}

TEST(Decisions, ASwingFindingThePlayerHeldRemembersAndGoesTo8WhenHeIsFree) {
  cr::Bench b(setup());
  auto& w = b.world();
  const std::size_t j = closing(b, WIRENAN, 3300);
  w.corve.holders[0] = 7;
  w.corve.hold_id = 7;
  w.corve.held = 1;
  b.step();
  EXPECT_EQ(slot(b, j).control_state, 1);
  EXPECT_EQ(fields(b, j).swing, 1);
  EXPECT_EQ(slot(b, j).anim.status, 42);  // the swing at a held player
  w.corve.holders[0] = -1;
  w.corve.hold_id = -1;
  w.corve.held = 0;
  b.step();
  EXPECT_EQ(slot(b, j).control_state, 8);
}

TEST(Decisions, HoldingCloseItBitesEvery6144) {
  cr::Bench b(setup());
  auto& w = b.world();
  const std::size_t j = closing(b, WIRENAN, 3300);
  auto& s = slot(b, j);
  s.control_state = 5;
  s.state_step = 2;
  s.anim.status = 12;
  fields_of(b, j).timer = 0;
  w.play_state = PlayState::OptionsMenu;  // no swing: the bites alone hurt him
  w.corve.hold_id = 4;
  w.corve.holders[0] = 4;
  std::vector<int> bites;
  for (int i = 0; i < 100; ++i) {
    const std::int32_t before = w.corve.damage;
    b.step();
    if (w.corve.damage != before) bites.push_back(i);
    ASSERT_EQ(slot(b, j).control_state, 5) << i;
  }
  // 136 a step: past 6143 after 46 steps, then again 46 steps on from 136.
  ASSERT_EQ(bites.size(), 2u);
  EXPECT_EQ(bites[0], 46);
  EXPECT_EQ(bites[1] - bites[0], 46);
  EXPECT_EQ(w.corve.damage, 2 * 3 * 4096);
  w.corve.hold_id = -1;
  b.step();
  EXPECT_EQ(slot(b, j).control_state, 8);
}

// A companion holds it back from swinging when it stands within 16384 on
// both axes and within the circle of that radius.
TEST(Decisions, ACompanionHoldsItBackWithin16384) {
  struct Case {
    std::int32_t dx, dz;
    std::uint8_t state;  // 5: holds close beside it; 1: swings alone
  };
  for (const Case c : {Case{16384, 0, 5}, Case{16385, 0, 1}, Case{0, -16384, 5}, Case{0, -16385, 1},
                       Case{11585, 11585, 5}, Case{11600, 11600, 1}}) {
    cr::Bench b(setup());
    const std::size_t j = closing(b, WIRENAN, 3300);
    const auto& me = slot(b, j).position;
    const std::size_t k = b.spawn(WIRENAN, 10, {me[0] + c.dx, 0, me[2] + c.dz, 0});
    slot(b, k).control_state = 30;  // stands
    slot(b, k).health = 0x96000;
    ASSERT_NE(slot(b, k).spawn_point, slot(b, j).spawn_point);
    wn::control(b.world(), nullptr, j);
    EXPECT_EQ(slot(b, j).control_state, c.state) << c.dx << " " << c.dz;
  }
}

// Closing in on a player whose health is below zero it gives up and hunts;
// at zero it goes on.
TEST(Decisions, ClosingInItGivesUpOnAPlayerBelowZeroHealth) {
  for (const std::int32_t health : {-1, 0}) {
    cr::Bench b(setup());
    const std::size_t j = closing(b, WIRENAN, 5000);
    b.world().corve.health = health;
    wn::control(b.world(), nullptr, j);
    EXPECT_EQ(slot(b, j).control_state, health < 0 ? 9 : 12) << health;
    EXPECT_EQ(slot(b, j).anim.status, health < 0 ? 36 : 18) << health;
  }
}

// Closing in from afar in status 40 it slows by 3 x dt; in status 18 it
// speeds up toward its size's pace by 8 x dt.
TEST(Decisions, ClosingInInStatus40ItSlows) {
  for (const std::uint8_t status : {std::uint8_t{40}, std::uint8_t{18}}) {
    cr::Bench b(setup());
    const std::size_t j = closing(b, WIRENAN, 5000);
    slot(b, j).anim.status = status;
    slot(b, j).move_speed = 2000;
    const std::int32_t dt = b.world().clock.delta_time;
    ASSERT_GT(dt, 0);
    wn::control(b.world(), nullptr, j);
    EXPECT_EQ(slot(b, j).move_speed, status == 40 ? 2000 - 3 * dt : 2000 + 8 * dt) << int(status);
  }
}

// Watching starts in status 38 and waits while it notices nothing.
TEST(Decisions, WatchingStartsInStatus38) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b, WIRENAN, 20);
  auto& s = slot(b, j);
  s.control_state = 10;
  s.state_step = 0;
  s.anim.status = 34;
  fields_of(b, j).timer = 99;
  fields_of(b, j).heard_timer = 0;
  wn::control(b.world(), nullptr, j);
  EXPECT_EQ(slot(b, j).control_state, 10);
  EXPECT_EQ(slot(b, j).state_step, 1);
  EXPECT_EQ(slot(b, j).anim.status, 38);
  EXPECT_EQ(fields(b, j).timer, 0);
}

// Pacing, one draw in 64 sends it toward a new goal about its home: bits 17
// on of the next two draws, modulo 12288, less 6144, from home x and z. The
// goal's heading is the clear heading toward that point, as from where it
// stood with the draws that followed.
TEST(Decisions, PacingItsGoalLiesWithin6144OfHome) {
  using maths::Random;
  const auto before_draw = [](std::uint32_t r) { return (r - Random::ADDEND) * 0xFEE058C5u; };
  const auto after_draw = [](std::uint32_t r) { return r * Random::MULTIPLIER + Random::ADDEND; };
  struct Case {
    bool on_z;  // whose draw the row sets: the second (x) or the third (z)
    std::uint32_t bits;  // that draw's bits 17 on
  };
  std::vector<Case> cases;
  for (const bool on_z : {false, true}) {
    for (const std::uint32_t bits : {0u, 6143u, 12287u, 12288u, 12289u, 24575u, 24576u, 32767u}) cases.push_back({on_z, bits});
  }
  for (const Case c : cases) {
    // The first draw one in 64, the row's draw with those bits.
    std::uint32_t r1 = 0x7E0000, r2 = 0, r3 = 0;
    for (std::uint32_t low = 0; low < (1u << 17) && (r1 & 0x7E0000) != 0; ++low) {
      const std::uint32_t set = (c.bits << 17) | low;
      r2 = c.on_z ? before_draw(set) : set;
      r3 = after_draw(r2);
      r1 = before_draw(r2);
    }
    ASSERT_EQ(r1 & 0x7E0000, 0u) << c.bits;
    const std::int32_t dx = static_cast<std::int32_t>((r2 >> 17) % 12288) - 6144;
    const std::int32_t dz = static_cast<std::int32_t>((r3 >> 17) % 12288) - 6144;
    cr::Bench b(setup());
    auto& w = b.world();
    const std::size_t j = quiet(b, WIRENAN, 20);
    auto& s = slot(b, j);
    s.control_state = 11;
    s.state_step = 1;
    s.anim.status = 40;  // no stance draws
    fields_of(b, j).heard_timer = 0;
    b.force_next(r1);
    const std::uint32_t from = w.random.state;
    const Character before = slot(b, j);
    const Fields home = fields(b, j);
    wn::control(w, nullptr, j);
    const std::int16_t got = fields(b, j).target_heading;
    ASSERT_EQ(slot(b, j).control_state, 11);
    slot(b, j) = before;
    w.random.state = from;
    for (int i = 0; i < 3; ++i) w.random.next();
    const std::int16_t want = wn::heading_toward(w, j, home.home_x + dx, home.home_z + dz);
    EXPECT_EQ(got, want) << c.on_z << " " << c.bits << ": " << dx << " " << dz;
  }
}

// Holding close with nobody held, it backs off (state 13) once its timer is
// past 6144.
TEST(Decisions, HoldingCloseUnheldItBacksOffPast6144) {
  struct Case {
    std::int32_t timer;
    std::uint8_t state;
  };
  for (const Case c : {Case{6143, 5}, Case{6144, 5}, Case{6145, 13}}) {
    cr::Bench b(setup());
    const std::size_t j = closing(b, WIRENAN, 3300);
    auto& s = slot(b, j);
    s.control_state = 5;
    s.state_step = 1;
    s.anim.status = 12;
    fields_of(b, j).timer = c.timer;
    wn::control(b.world(), nullptr, j);
    EXPECT_EQ(slot(b, j).control_state, c.state) << c.timer;
  }
}

// After a hold it waits out its timer, then backs away at full speed.
TEST(Decisions, AfterAHoldItBacksAwayOnceItsTimerIsBelowZero) {
  for (const std::int32_t timer : {-1, 0}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, WIRENAN, 20);
    auto& s = slot(b, j);
    s.control_state = 8;
    s.state_step = 1;
    s.move_speed = 1000;
    s.anim.status = 36;
    fields_of(b, j).timer = timer;
    b.world().clock.delta_time = 0;  // no slowing yet in the same call
    wn::control(b.world(), nullptr, j);
    const bool away = timer < 0;
    EXPECT_EQ(slot(b, j).move_speed, away ? -4096 : 1000) << timer;
    EXPECT_EQ(slot(b, j).anim.status, away ? 20 : 36) << timer;
    EXPECT_EQ(slot(b, j).state_step, away ? 2 : 1) << timer;
  }
}

// Felled, it falls forward (state 4) when the blow's push came within 114 of
// its facing or was weak (its squares, each >> 12, summing below 4097), else
// backward (state 3).
TEST(Hit, TheFallsDirectionByThePushsAngleAndStrength) {
  struct Case {
    std::int16_t facing;
    std::array<std::int32_t, 3> push;
    std::uint8_t state;
  };
  for (const Case c : {Case{113, {0, 0, 8000}, 4}, Case{114, {0, 0, 8000}, 3}, Case{-113, {0, 0, 8000}, 4},
                       Case{-114, {0, 0, 8000}, 3}, Case{0, {0, 0, 8000}, 4}, Case{1024, {0, 0, 4096}, 4},
                       Case{1024, {0, 0, 4097}, 3}, Case{1024, {0, 64, 4096}, 3}, Case{1024, {0, 63, 4096}, 4},
                       Case{2048, {0, 0, -8000}, 4}, Case{2048 + 114, {0, 0, -8000}, 3}}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, WIRENAN, 20);
    slot(b, j).rotation[1] = c.facing;
    slot(b, j).health = 0xC8000;
    b.hit(j, 0xC8000 - 0x70000, c.push, 0);
    b.step();
    EXPECT_EQ(slot(b, j).control_state, c.state) << c.facing << " " << c.push[1] << " " << c.push[2];
  }
}

// Holding close, it keeps its gap to the player (3194 when he faces its
// way, else 3481): past it by more than 819 it comes on at 819, by 205 to
// 819 at 2457; within 204 it stands; short of it by 205 to 819 it backs off
// at 2457, by more at 819 forward again; more than 2048 away it keeps its
// speed. The speed moves 2 × dt a step toward the band's.
TEST(Decisions, HoldingCloseItsSpeedByItsGapInBands) {
  struct Case {
    std::int32_t distance;
    bool facing_its_way;
    std::int32_t start, speed;
  };
  for (const Case c : {Case{2368, true, 719, 819}, Case{2432, true, -2357, -2457}, Case{2944, true, -2357, -2457},
                       Case{3008, true, 100, 0}, Case{3392, true, -100, 0}, Case{3456, true, 2357, 2457},
                       Case{3968, true, 2357, 2457}, Case{4032, true, 719, 819}, Case{5184, true, 719, 819},
                       Case{5248, true, 1234, 1234}, Case{3456, false, 100, 0}, Case{3712, false, 2357, 2457}}) {
    cr::Bench b(setup());
    const auto gap = tracing::offset_of(c.distance);
    ASSERT_TRUE(gap) << c.distance;
    const std::size_t j = closing(b, WIRENAN, (*gap)[1]);
    b.put_corve({96000 - (*gap)[0], 0, 120000, 0});
    b.world().corve.angles[1] = c.facing_its_way ? 2048 : 0;
    auto& sl = slot(b, j);
    sl.position = {96000, 0, 120000 + (*gap)[1]};
    sl.control_state = 5;
    sl.state_step = 1;
    sl.anim.status = 12;
    sl.move_speed = c.start;
    fields_of(b, j).timer = 0;
    fields_of(b, j).flags &= ~0x1;
    b.step();
    EXPECT_EQ(slot(b, j).control_state, 5) << c.distance;
    EXPECT_EQ(slot(b, j).move_speed, c.speed) << c.distance << " " << c.facing_its_way;
  }
}

// After a hold it goes, by three bits of a draw, to the state of the list
// 9, 9, 9, 6, 6, 9, 7, 7; on hard always to 9, with no draw.
TEST(Decisions, AfterAHoldTheNextStateByItsList) {
  constexpr std::uint8_t NEXT[] = {9, 9, 9, 6, 6, 9, 7, 7};
  for (const std::int32_t difficulty : {0, -1, 1}) {
    cr::Bench b(setup(difficulty));
    auto& w = b.world();
    const std::size_t j = quiet(b, WIRENAN, 20);
    for (std::uint32_t i = 0; i < 8; ++i) {
      auto& sl = slot(b, j);
      sl.control_state = 8;
      sl.state_step = 2;
      sl.anim.status = 36;
      b.force({[i](std::uint32_t r) { return ((r >> 21) & 7) == i; }});
      const std::uint32_t before = w.random.state;
      wn::control(w, nullptr, j);
      EXPECT_EQ(slot(b, j).control_state, difficulty == 1 ? 9 : NEXT[i]) << difficulty << " " << i;
      EXPECT_EQ(slot(b, j).state_step, 0);
      EXPECT_EQ(w.random.state == before, difficulty == 1) << difficulty << " " << i;
    }
  }
}

// Watching, once it notices the player it hunts, first twitching in status
// 16 or 14 by bit 24 of a draw.
TEST(Decisions, WatchingItHuntsOnNoticingTwitchingBy16Or14) {
  for (const bool bit : {false, true}) {
    cr::Bench b(setup());
    b.put_corve({96000, 0, 120000, 0});
    const std::size_t j = quiet(b, WIRENAN, 12, {96000, 0, 150000, 2048});
    auto& sl = slot(b, j);
    sl.control_state = 10;
    sl.state_step = 1;
    sl.anim.status = 38;
    fields_of(b, j).heard_timer = 4096;
    b.force({[bit](std::uint32_t r) { return ((r & 0x1000000) != 0) == bit; }});
    wn::control(b.world(), nullptr, j);
    EXPECT_EQ(slot(b, j).control_state, 9);
    EXPECT_EQ(slot(b, j).anim.status, bit ? 14 : 16) << bit;
  }
}

// Hunting, it marks a player it notices by step 2, from step 1 or 2 alike,
// while he stands beyond three times its reach.
TEST(Decisions, HuntingItMarksANoticedPlayerByStep2) {
  for (const std::uint8_t step : {std::uint8_t{1}, std::uint8_t{2}}) {
    cr::Bench b(setup());
    b.put_corve({96000, 0, 120000, 0});
    const std::size_t j = quiet(b, WIRENAN, 12, {96000, 0, 150000, 2048});
    auto& sl = slot(b, j);
    sl.control_state = 9;
    sl.state_step = step;
    fields_of(b, j).heard_timer = 4096;
    wn::control(b.world(), nullptr, j);
    EXPECT_EQ(slot(b, j).control_state, 9) << int(step);
    EXPECT_EQ(slot(b, j).state_step, 2) << int(step);
  }
}

// ---- the named lists ----------------------------------------------------------------------

TEST(Tables, MissingTablesStopTheGameWithTheirMessages) {
  struct Case {
    std::function<void(records::maps::Map&)> change;
    std::string message;
  };
  const auto drop_list = [](std::string name) {
    return [name](records::maps::Map& m) {
      for (auto& k : m.kind_tables) {
        if (k.character != "wirenan") continue;
        std::erase_if(k.numbers, [&](const auto& n) { return n.name == name; });
      }
    };
  };
  const auto shorten = [](std::string name, std::size_t n) {
    return [name, n](records::maps::Map& m) {
      for (auto& k : m.kind_tables) {
        for (auto& l : k.numbers) {
          if (k.character == "wirenan" && l.name == name) l.values.resize(n);
        }
      }
    };
  };
  for (const Case& c : {Case{[](records::maps::Map& m) {
                               std::erase_if(m.kind_tables, [](const auto& k) { return k.character == "wirenan"; });
                             },
                             "the running place map0_s00 holds no wirekin's code"},
                        Case{[](records::maps::Map& m) {
                               for (auto& n : m.anim_characters) {
                                 if (n == "wirelath") n = "other";
                               }
                             },
                             "the running place map0_s00 has no wirelath table"},
                        Case{drop_list("health"), "no health table for wirenan"},
                        Case{shorten("health", 0), "the health list of map0_s00 has no entry 0"}}) {
    cr::Bench b(setup(0, [&](data::GameData& d) { c.change(d.maps.maps[0]); }));
    b.spawn(WIRELATH, 20, AWAY);
    b.step();
    EXPECT_EQ(b.world().stopped.value_or(""), c.message);
  }
}

TEST(Paused, AStepOfNoTimeOnlyAnimates) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b, WIRENAN, 20);
  tracing::expect_paused_step_keeps_all(b, j);
}

TEST(Motion, WithoutAPushItMovesAlongItsFacingAtItsSpeed) {
  cr::Bench b(setup());
  const std::size_t j = quiet(b, WIRENAN, 20);
  auto& s = slot(b, j);
  s.control_state = 30;
  s.rotation[1] = 1024;
  s.move_speed = 4096;
  const auto x = s.position[0], z = s.position[2];
  b.step();
  EXPECT_NEAR(slot(b, j).position[0] - x, 136, 2);
  EXPECT_EQ(slot(b, j).position[2], z);
  EXPECT_EQ(slot(b, j).move_speed, 4096);
  EXPECT_EQ(slot(b, j).heading, 1024);
}

TEST(Shape, UnseenItHangsItsShapeFromItsFeet) {
  cr::Bench b(setup());
  // Out of the camera's sight (100000 away) but near enough to be updated.
  const std::size_t j = quiet(b, WIRENAN, 20, {96000, 0, 220000, 0});
  slot(b, j).control_state = 30;
  b.step();
  ASSERT_EQ(slot(b, j).anim.visible & 1, 0);
  const auto& s = slot(b, j);
  const std::int32_t y = s.position[1];
  EXPECT_EQ(s.shape.values[0], y - 6963);
  EXPECT_EQ(s.shape.values[1], y);
  EXPECT_EQ(s.shape.values[2], y);
  EXPECT_EQ(s.shape.values[3], y - 4096);
  EXPECT_EQ(s.shape.values[4], 1228);  // the radius stays
}

// Seen, the foot of its shape follows its height each step, whatever it held.
TEST(Shape, SeenItsShapesFootIsItsHeight) {
  for (const std::int32_t y : {-2048, 0, 3072}) {
    cr::Bench b(setup());
    const std::size_t j = quiet(b, WIRENAN, 20);
    slot(b, j).control_state = 30;
    slot(b, j).position[1] = y;
    slot(b, j).shape.values[1] = 777;
    b.step();
    ASSERT_EQ(slot(b, j).anim.visible & 1, 1);
    EXPECT_EQ(slot(b, j).shape.values[1], slot(b, j).position[1]) << y;
  }
}

// ---- traces against the golden file ---------------------------------------------------------

TEST(Traces, AgainstTheGoldenFile) {
  std::vector<std::string> out;
  {
    // A hunter notices the player ahead, closes in and swings through the
    // attack test; shot, it falls, and the next hit kills it.
    cr::Bench b(setup());
    b.world().save.enemy_states[0] = ~0u;
    const std::size_t j = b.spawn(WIRENAN, 20, {96000, 0, 132000, 2048});
    tracing::trace(out, "hunt", b, 150, [&](int i) {
      if (i == 90) b.hit(j, 0xA0000, {0, 0, -3000}, 33);
      if (i == 130) b.hit(j, 1000, {0, 0, -1000}, 33);
      return 2;
    });
  }
  {
    // A Wirelath pacing about its home.
    cr::Bench b(setup());
    b.world().corve.noise = 0;
    b.spawn(WIRELATH, 1, AWAY);
    tracing::trace(out, "pace", b, 60, tracing::EVERY_STEP);
  }
  game::testing::golden("wirenan.jsonl", out);
}

}  // namespace
}  // namespace game::chars::wirenan_test
