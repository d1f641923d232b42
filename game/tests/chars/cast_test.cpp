/*
 * Steps one cast member at a time in a small world and checks what the update leaves in the
 * member, the world and the recording sinks. A typical case gives slot 0 a command, updates once
 * to start it, then sets the keyframe by hand and updates again, so no animation has to play
 * through. Many cases set control_state to 1 first, which passes over the first-step set-up. A
 * command starts while state_step is 0; a done mark ends it if its row allows that, putting
 * COMMAND and state_step back to 0. The speed, step level and growth functions are called directly
 * with plain numbers.
 */
#include "game/src/chars/cast.hpp"

#include <gtest/gtest.h>

#include "game/src/chars.hpp"
#include "game/src/chars/brinne.hpp"
#include "game/src/chars/drossler.hpp"
#include "game/src/chars/figures.hpp"
#include "game/src/chars/quarra.hpp"
#include "game/src/chars/teyl.hpp"
#include "game/src/chars/vessa.hpp"
#include "game/src/chars/wyndra.hpp"
#include "game/tests/chars/cast_fixture.hpp"

namespace game_chars_cast_test {
namespace {

using game::chars::cast::Command;
using game::chars::cast::Speed;
using game::testing::CastWorld;
using game::testing::first_keyframe;
namespace cast = game::chars::cast;
namespace vessa = game::chars::vessa;
namespace teyl = game::chars::teyl;
namespace brinne = game::chars::brinne;
namespace drossler = game::chars::drossler;
namespace quarra = game::chars::quarra;
namespace wyndra = game::chars::wyndra;
namespace figures = game::chars::figures;
using Update = void (*)(game::world::World&, cast::Io&, std::size_t);

// A change that would pass the target is cut off at it: walking from 6000 would fall to 3952 but
// stays at 5120, and running from 15000 would reach 18072 but stays at 16384. Stop takes twice the
// slow amount, 3276, so 5000 becomes 1724 and 3000 ends at 0 instead of going negative.
TEST(CastSpeed, RulesReachTheirSpeedsWithoutPassingThem) {
  struct Case {
    Speed rule;
    std::int16_t before, after;
  };
  // At a step of 136: slow 1638, walk's fall 2048, run's rise 3072.
  for (const auto& k : {Case{Speed::Walk, 8000, 5952}, Case{Speed::Walk, 6000, 5120}, Case{Speed::Walk, 5120, 5120},
                        Case{Speed::Walk, 4000, 5120}, Case{Speed::Walk, 3000, 4638}, Case{Speed::Run, 20000, 18362},
                        Case{Speed::Run, 17000, 16384}, Case{Speed::Run, 16384, 16384}, Case{Speed::Run, 15000, 16384},
                        Case{Speed::Run, 1000, 4072}, Case{Speed::Stop, 5000, 1724}, Case{Speed::Stop, 3000, 0},
                        Case{Speed::Stop, 0, 0}, Case{Speed::Keep, 777, 777}}) {
    std::int16_t s = k.before;
    cast::speed_rule(s, k.rule, 136);
    EXPECT_EQ(s, k.after) << static_cast<int>(k.rule) << " from " << k.before;
  }
}

// The speed one step of a rule makes out of the 3000 that every_row puts in: 3000 + 1638 for Walk,
// 3000 + 3072 for Run, and 0 for Stop because 3276 is more than 3000. These sums hold for a step
// of 136 only; another step length or starting speed needs new numbers here.
std::int16_t after_rule(Speed rule) {
  switch (rule) {
    case Speed::Stop: return 0;
    case Speed::Walk: return 4638;
    case Speed::Run: return 6072;
    case Speed::Keep: break;
  }
  return 3000;
}

// Every row of a member's table: its status, jump and speed on the first
// step; and whether the done mark ends it.
void every_row(std::string_view place, std::string_view table, std::int32_t kind, std::span<const Command> rows,
               Update update, std::string_view who) {
  for (const auto& row : rows) {
    // Both runs must give the same status, jump and speed: a done mark present from the start does
    // not keep the command from taking effect, it only decides whether the command is still there
    // afterwards.
    for (const bool marked : {false, true}) {
      CastWorld t(place, table, kind);
      // Past the set-up step, so that the values checked below come from the command alone.
      t.member().control_state = 1;
      cast::walk_speed(t.member()) = 3000;
      cast::wanted_speed(t.member()) = 3000;  // what the ghost child's walks take
      t.command(row.command);
      t.member().npc.words[cast::DONE] = marked ? 1 : 0;
      update(t.world, t.io, 0);
      const auto& m = t.member();
      EXPECT_EQ(m.anim.status, row.status) << who << " " << row.command;
      // A row that jumps puts the keyframe at the start of its status's table row, so status 6
      // would give 106. Without a jump the keyframe stays at the 0 of a fresh slot, which no row
      // starts at, so the two cases cannot be confused.
      EXPECT_EQ(m.anim.keyframe, row.jump ? first_keyframe(row.status) : 0) << who << " " << row.command;
      EXPECT_EQ(m.move_speed, after_rule(row.speed)) << who << " " << row.command;
      // A mark on a row that does not end by it must leave the command running, with state_step at
      // 1 like an unmarked one.
      const bool ended = marked && row.ends;
      EXPECT_EQ(m.state_step, ended ? 0 : 1) << who << " " << row.command << " " << marked;
      EXPECT_EQ(m.npc.words[cast::COMMAND], ended ? 0 : row.command) << who << " " << row.command << " " << marked;
    }
  }
}

TEST(Cast, EveryCommandSetsItsStatusJumpAndSpeed) {
  std::vector<Command> walks(vessa::commands().begin(), vessa::commands().end());
  // Command 1 depends on the place, so its row is added by hand for map3_s00. WalkingByPlace
  // covers the other place, where the status is 7 and the keyframe jumps.
  walks.push_back({1, 6, false, Speed::Walk});  // away from map0_s01
  every_row("map3_s00", "vessa", 26, walks, vessa::update, "vessa");
  every_row("map3_s04", "teyl", 32, teyl::commands(), teyl::update, "teyl");
  every_row("map3_s02", "brinne", 34, brinne::commands(), brinne::update, "brinne");
  every_row("map7_s01", "ghost_child_brinne", 35, brinne::ghost_child_commands(), brinne::update_ghost_child,
            "ghost child");
  every_row("map3_s00", "drossler", 38, drossler::commands(), drossler::update, "drossler");
  every_row("map7_s03", "quarra", 30, quarra::commands(), quarra::update, "quarra");
  // The bloody form answers to this one command; the next test gives it 5 and expects nothing to
  // happen.
  const Command bloody[] = {{6, 2}};
  every_row("map7_s01", "bloody_teyl", 33, bloody, teyl::update_bloody, "bloody teyl");
}

// Takes numbers beside or between the known ones. The done mark is set as well, since an unknown
// command must not be ended by it either: the number stays in COMMAND.
TEST(Cast, CommandsOutsideTheTablesChangeNothing) {
  struct Case {
    std::string_view table;
    std::int32_t kind, command;
    Update update;
  };
  for (const auto& k : {Case{"teyl", 32, 0, teyl::update}, Case{"teyl", 32, 22, teyl::update},
                        Case{"brinne", 34, 0, brinne::update}, Case{"brinne", 34, 11, brinne::update},
                        Case{"drossler", 38, 3, drossler::update}, Case{"drossler", 38, 26, drossler::update},
                        Case{"vessa", 26, 31, vessa::update}, Case{"bloody_teyl", 33, 5, teyl::update_bloody},
                        Case{"ghost_child_brinne", 35, 3, brinne::update_ghost_child}}) {
    CastWorld t("map7_s03", k.table, k.kind);
    t.member().control_state = 1;
    // Status 9 and speed 3000 are put in beforehand so that a reset to 0 would show up as well as
    // a wrongly chosen row.
    t.member().anim.status = 9;
    cast::walk_speed(t.member()) = 3000;
    t.command(k.command);
    t.member().npc.words[cast::DONE] = 1;
    k.update(t.world, t.io, 0);
    EXPECT_EQ(t.member().anim.status, 9) << k.table << " " << k.command;
    EXPECT_EQ(t.member().move_speed, 3000) << k.table << " " << k.command;
    EXPECT_EQ(t.member().npc.words[cast::COMMAND], k.command) << k.table;
  }
}

TEST(Vessa, TheFirstStepSetsHerUp) {
  CastWorld t("map3_s00", "vessa", 26);
  auto& m = t.member();
  // Ten different non-zero values show which ones the first step clears: only the 3 at index 2
  // comes through.
  m.shape.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The words are filled too, so leftovers from an earlier user of the slot are covered. The 10 in
  // the last word must survive as MARKS, while the done mark is used up in the same step.
  m.npc.words = {5, 6, 7, 8, 9, 10};
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(m.control_state, 1);
  EXPECT_EQ(m.shape.values, (std::array<std::int16_t, 10>{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(m.shape.kind, 3);
  EXPECT_EQ(m.extras.tag(), 4);
  EXPECT_EQ(m.npc.words[cast::DONE], 0);  // the done mark left by spawning ended command 0
  EXPECT_EQ(m.npc.words[cast::MARKS], 10);
}

TEST(Vessa, AMissingRowSetsTheStatusOnly) {
  // Only rows 0 to 9 exist, which puts status 3 inside the table and status 25 outside it.
  CastWorld t("map3_s00", "vessa", 26, 10);
  t.member().control_state = 1;
  // Time counts 4096 to a keyframe, so this is keyframe 77. It differs from the start of row 3,
  // which is 103, and so proves that the jump really happened.
  t.member().anim.time = 77 << 12;
  t.member().anim.keyframe = 77;
  t.command(5);
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().anim.status, 3);  // row 3 is there: the jump
  EXPECT_EQ(t.member().anim.keyframe, first_keyframe(3));
  // The status is set even though its row is absent, and the keyframe stays at the 103 left by the
  // command before. The lookup must check the table's length before it reads a row.
  t.command(11);
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().anim.status, 25);  // row 25 is not: the time stays
  EXPECT_EQ(t.member().anim.keyframe, first_keyframe(3));
}

TEST(Vessa, TheDoneMarkEndsTheCommandThatStep) {
  CastWorld t("map3_s00", "vessa", 26);
  t.member().control_state = 1;
  t.command(3);
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().npc.words[cast::COMMAND], 3);
  // Read after the first update, so the turn made by that step is already in it and only later
  // turns are counted.
  const std::int16_t before = t.member().rotation[1];
  t.member().npc.words[cast::DONE] = 1;
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().npc.words[cast::COMMAND], 0);
  EXPECT_EQ(t.member().npc.words[cast::DONE], 0);
  EXPECT_EQ(t.member().state_step, 0);
  // The turn of command 3 ran once more, and keeps turning her after it.
  EXPECT_EQ(t.member().rotation[1], (before + 7 * 136 / 16) & 0xFFF);
  // With no command left she still turns by 59 a step (7 * 136 / 16, rounded down), 118 in total.
  // The turn therefore outlives the command that set it, and ending a command must not clear it.
  // The mask wraps angles at 4096 to a full turn.
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().rotation[1], (before + 2 * (7 * 136 / 16)) & 0xFFF);
  EXPECT_EQ(t.member().anim.status, 2);
}

TEST(Vessa, WalkingByPlace) {
  for (const std::string_view place : {"map0_s01", "map3_s00"}) {
    CastWorld t(place, "vessa", 26);
    t.member().control_state = 1;
    t.command(1);
    vessa::update(t.world, t.io, 0);
    const bool own = place == "map0_s01";
    EXPECT_EQ(t.member().anim.status, own ? 7 : 6) << place;
    EXPECT_EQ(t.member().anim.keyframe, own ? first_keyframe(7) : 0) << place;
    // Drops whatever the starting step sent out, so that only the footsteps of the next two
    // updates are counted.
    t.sinks.pitched.clear();
    // An update at keyframe 0 comes first, so that the move to 40 passes the mark at 32 and not
    // the one at 45. In the other place she walks in status 6 and the same keyframes make no
    // sound.
    t.member().anim.keyframe = 0;
    vessa::update(t.world, t.io, 0);
    t.member().anim.keyframe = 40;  // past the step at 32, before the one at 45
    vessa::update(t.world, t.io, 0);
    EXPECT_EQ(t.sinks.pitched.size(), own ? 1u : 0u) << place;
  }
}

// The change needs no done mark, only the keyframe: 294 is still too early and 295 is enough. It
// also zeroes state_step, which lets the following update start command 30 and set status 62;
// without that the new command would never start.
TEST(Vessa, CommandTwentyOneBecomesThirtyAtItsKeyframe) {
  CastWorld t("map7_s03", "vessa", 27);
  t.member().control_state = 1;
  t.command(21);
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().anim.status, 52);
  t.member().anim.keyframe = 294;
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().npc.words[cast::COMMAND], 21);
  t.member().anim.keyframe = 295;
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().npc.words[cast::COMMAND], 30);
  EXPECT_EQ(t.member().state_step, 0);
  vessa::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().anim.status, 62);
}

TEST(Vessa, TheShotFiresOnceThenTheHitSoundsAtSlotOne) {
  CastWorld t("map7_s03", "vessa", 27);
  // Slot 1 needs a character in it because the second sound belongs to the one who is hit there.
  auto& other = game::chars::spawn::fresh(t.world.chars, 1);
  other.position = {500, 0, 600};
  t.member().control_state = 1;
  t.command(22);
  vessa::update(t.world, t.io, 0);
  t.member().anim.keyframe = 299;
  // Four updates at an unchanged keyframe must give one shot and one hit sound. The extras' shot
  // value moves on to 2 and keeps both from repeating.
  for (int i = 0; i < 4; ++i) vessa::update(t.world, t.io, 0);
  ASSERT_EQ(t.world.effects.shots.size(), 1u);
  // The last value is the kind of the member who fires, 27 here and 38 in Drossler's test.
  EXPECT_EQ(t.world.effects.shots[0], (game::effects::gunfire::Shot{63, 1024, 0, 1, 27}));
  ASSERT_EQ(t.sinks.placed.size(), 2u);
  EXPECT_EQ(t.sinks.placed[0].sound, 1622u);
  EXPECT_EQ(t.sinks.placed[1].sound, 1673u);
  EXPECT_EQ(t.sinks.placed[1].a, 192);
  EXPECT_EQ(t.member().extras.as<game::chars::extras::Vessa>().shot, 2);
}

TEST(Vessa, CommandTwentyEightRumblesOnceWhenItsSoundPlays) {
  CastWorld t("map3_s00", "vessa", 26);
  t.member().control_state = 1;
  t.command(28);
  vessa::update(t.world, t.io, 0);
  ASSERT_EQ(t.member().anim.status, 51);
  t.member().anim.keyframe = 227;  // before the sound's keyframe: nothing
  vessa::update(t.world, t.io, 0);
  EXPECT_TRUE(t.sinks.rumbles.empty());
  EXPECT_EQ(t.world.vibration.tagged_starts, 0u);
  t.member().anim.keyframe = 228;
  vessa::update(t.world, t.io, 0);
  t.member().anim.keyframe = 229;
  vessa::update(t.world, t.io, 0);  // the sound played once: no second start
  // The rumble is checked in two places, the request sent to the sink and the world's own count of
  // tagged starts. Both must stay at one although the keyframe has moved past 228.
  ASSERT_EQ(t.sinks.rumbles.size(), 1u);
  EXPECT_EQ(t.sinks.rumbles[0], (std::array<std::int32_t, 2>{6, 128}));
  EXPECT_EQ(t.world.vibration.tagged_starts, 1u);
  EXPECT_EQ(t.world.vibration.tagged_number, 1540);
}

TEST(Teyl, CommandSevenRunsToItsKeyframeThenSlowsToAStop) {
  CastWorld t("map3_s04", "teyl", 32);
  t.member().control_state = 1;
  cast::walk_speed(t.member()) = 5000;
  t.command(7);
  teyl::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().anim.status, 8);
  t.member().anim.keyframe = 72;
  teyl::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().npc.words[cast::COMMAND], 20);
  // The step that changes 7 into 20 does not touch the speed. Slowing begins one update later,
  // when 20 starts with its stop rule and takes 3276 off.
  EXPECT_EQ(t.member().move_speed, 5000);
  teyl::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().anim.status, 3);
  EXPECT_EQ(t.member().move_speed, 5000 - 3276);
}

TEST(Teyl, TheBloodyFormStepsOnlyInStatusThree) {
  CastWorld t("map7_s01", "bloody_teyl", 33);
  t.member().control_state = 1;
  t.command(6);
  teyl::update_bloody(t.world, t.io, 0);
  // Command 6 leaves him in status 2, where even a keyframe past the marks makes no footstep.
  t.member().anim.keyframe = 30;  // past both steps of the first stage
  teyl::update_bloody(t.world, t.io, 0);
  EXPECT_TRUE(t.sinks.pitched.empty());
  t.member().anim.status = 3;
  // Now both marks lie behind keyframe 30, yet one step sounds, and the second update at the same
  // keyframe adds none.
  teyl::update_bloody(t.world, t.io, 0);
  teyl::update_bloody(t.world, t.io, 0);
  EXPECT_EQ(t.sinks.pitched.size(), 1u);  // the step at 27, once
}

// The added turn is script_turn shifted right by four, then wrapped: 952 gives 59, so 4090 becomes
// 4149 and wraps to 53. For -952 the low 16 bits are 64584, which shift to 4036, the same as
// turning back by 60 and not 59. The cases also show that the turn does not depend on the command,
// and that heading is kept equal to the rotation.
TEST(Brinne, TheGhostChildTurnsWithThePlayersScriptedTurn) {
  struct Case {
    std::int32_t command, script_turn;
    std::int16_t facing, after;
  };
  for (const auto& k : {Case{0, 7 * 136, 100, 100 + (7 * 136 >> 4)}, Case{8, 7 * 136, 4090, (4090 + 59) & 0xFFF},
                        Case{2, -7 * 136, 0, ((0xFFFF & -952) >> 4) & 0xFFF}, Case{5, 0, 300, 300}}) {
    CastWorld t("map7_s01", "ghost_child_brinne", 35);
    t.command(k.command);
    t.member().rotation[1] = k.facing;
    t.world.corve.script_turn = k.script_turn;
    brinne::update_ghost_child(t.world, t.io, 0);
    EXPECT_EQ(t.member().rotation[1], k.after) << k.command;
    EXPECT_EQ(t.member().heading, k.after) << k.command;
  }
}

TEST(Brinne, TheGhostChildsSixBecomesSevenAndItsWalksTakeTheWantedSpeed) {
  CastWorld t("map7_s01", "ghost_child_brinne", 35);
  t.command(6);
  // The mark is set from the start, but 6 does not end by it and does not use it up. It is still
  // there when 7 starts, so 7 sets status 8 and ends in that same step.
  t.member().npc.words[cast::DONE] = 1;
  brinne::update_ghost_child(t.world, t.io, 0);
  EXPECT_EQ(t.member().npc.words[cast::COMMAND], 6);
  t.member().anim.keyframe = 63;
  brinne::update_ghost_child(t.world, t.io, 0);
  EXPECT_EQ(t.member().npc.words[cast::COMMAND], 7);
  brinne::update_ghost_child(t.world, t.io, 0);
  EXPECT_EQ(t.member().anim.status, 8);
  EXPECT_EQ(t.member().npc.words[cast::COMMAND], 0);  // 7 is ended by the done mark
  t.command(2);
  // Her walk takes the wanted speed at once, 2500, with no gradual change as in speed_rule.
  cast::wanted_speed(t.member()) = 2500;
  brinne::update_ghost_child(t.world, t.io, 0);
  EXPECT_EQ(t.member().move_speed, 2500);
  EXPECT_EQ(t.member().anim.status, 4);
}

TEST(Drossler, TheShotFiresOncePerMark) {
  CastWorld t("map3_s00", "drossler", 38);
  drossler::update(t.world, t.io, 0);  // the first step clears the mark
  // The second round starts command 7 afresh and passes the same keyframes, yet the count stays at
  // one: drossler_shot belongs to the world's characters and starting the command does not clear
  // it. Only his set-up step is shown to do so.
  for (int round = 0; round < 2; ++round) {
    t.command(7);
    drossler::update(t.world, t.io, 0);
    for (const std::int16_t k : {94, 95, 96, 130}) {
      t.member().anim.keyframe = k;
      drossler::update(t.world, t.io, 0);
    }
  }
  ASSERT_EQ(t.world.effects.shots.size(), 1u);
  EXPECT_EQ(t.world.effects.shots[0], (game::effects::gunfire::Shot{70, 0, 0, 1, 38}));
  EXPECT_EQ(t.world.chars.drossler_shot, 1);
}

TEST(Drossler, CommandNineSetsTheFlagOnlyOnItsOddRow) {
  struct Case {
    std::uint8_t status;
    std::int16_t keyframe;
    bool flag;
  };
  // Both conditions are needed: status 15 at keyframe 138 is too early, and status 14 at 200 is
  // late enough but the wrong row.
  for (const auto& k : {Case{15, 139, true}, Case{15, 138, false}, Case{14, 200, false}}) {
    CastWorld t("map3_s00", "drossler", 38);
    t.member().control_state = 1;
    t.command(9);
    // Marks the command as already started; otherwise the update would start it and replace the
    // status chosen by the case.
    t.member().state_step = 1;
    t.member().anim.status = k.status;
    t.member().anim.keyframe = k.keyframe;
    drossler::update(t.world, t.io, 0);
    EXPECT_EQ(t.world.save.story_flag(198), k.flag) << int{k.status} << " " << k.keyframe;
    // Flag 198 needs 199 entries, so setting it must lengthen a list that is too short.
    if (k.flag) { EXPECT_GE(t.world.save.story_flags.size(), 199u); }
  }
}

// The same command picks its status by the running place. At map6_s04 command 10 has no choice to
// make and leaves the 9 put in before; at map3_s06 it sets 13 and jumps to keyframe 113.
TEST(Quarra, CommandsTenAndElevenByPlace) {
  struct Case {
    std::string_view place;
    std::int32_t command, status;
    bool jump;
  };
  for (const auto& k : {Case{"map2_s01", 10, 12, false}, Case{"map3_s06", 10, 13, true}, Case{"map6_s04", 10, 9, false},
                        Case{"map2_s01", 11, 14, false}, Case{"map7_s02", 11, 15, true}}) {
    CastWorld t(k.place, "quarra", 30);
    t.member().control_state = 1;
    t.member().anim.status = 9;
    t.command(k.command);
    quarra::update(t.world, t.io, 0);
    EXPECT_EQ(t.member().anim.status, k.status) << k.place << " " << k.command;
    EXPECT_EQ(t.member().anim.keyframe, k.jump ? first_keyframe(k.status) : 0) << k.place << " " << k.command;
  }
}

TEST(Quarra, HerBloodOncePerCommandNineteen) {
  CastWorld t("map6_s04", "quarra", 30);
  quarra::update(t.world, t.io, 0);
  for (int round = 0; round < 2; ++round) {
    t.command(19);
    quarra::update(t.world, t.io, 0);
    for (const std::int16_t k : {39, 40, 41, 60}) {
      t.member().anim.keyframe = k;
      quarra::update(t.world, t.io, 0);
    }
    EXPECT_EQ(t.world.effects.spills.size(), 1u + round);
    // Ending the command is what clears quarra_blood_spilt. Without that the second round would
    // spill nothing and the count would stay at one, as with Drossler's shot.
    t.member().npc.words[cast::DONE] = 1;
    quarra::update(t.world, t.io, 0);
    EXPECT_EQ(t.world.chars.quarra_blood_spilt, 0);
  }
  EXPECT_EQ(t.world.effects.spills[0].at, (std::array<std::int32_t, 3>{566476, -4505, -412876}));
}

TEST(Quarra, CommandsThatEndThemselves) {
  struct Case {
    std::int32_t command;
    std::int16_t keyframe;
    std::int32_t after;
  };
  // Pairs on either side of the limit: 16 turns into 5 from keyframe 103, and 25 turns into 26
  // from 349. One keyframe earlier the command is unchanged.
  for (const auto& k : {Case{16, 102, 16}, Case{16, 103, 5}, Case{25, 348, 25}, Case{25, 349, 26}}) {
    CastWorld t("map6_s04", "quarra", 30);
    t.member().control_state = 1;
    t.command(k.command);
    quarra::update(t.world, t.io, 0);
    t.member().anim.keyframe = k.keyframe;
    quarra::update(t.world, t.io, 0);
    EXPECT_EQ(t.member().npc.words[cast::COMMAND], k.after) << k.command << " at " << k.keyframe;
  }
  CastWorld t("map6_s04", "quarra", 30);
  t.member().control_state = 1;
  t.command(25);
  t.member().npc.words[cast::DONE] = 1;
  quarra::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().npc.words[cast::COMMAND], 25);  // the done mark does not end it
}

// The level is 122 up to a squared distance of 4000000, then falls evenly to 0 at 12000000.
// Halfway, 8000000 gives 61, and 11999999 already rounds down to 0. The last case does not fit in
// 32 bits, so the squared distance must stay 64 bits wide.
TEST(Wyndra, StepLevelByDistance) {
  struct Case {
    std::int64_t d2;
    std::int32_t level;
  };
  for (const auto& k : {Case{0, 122}, Case{3999999, 122}, Case{4000000, 122}, Case{8000000, 61},
                        Case{11999999, 0}, Case{12000000, 0}, Case{12000001, 0}, Case{1LL << 40, 0}}) {
    EXPECT_EQ(wyndra::step_level(k.d2), k.level) << k.d2;
  }
}

TEST(Wyndra, HerFootstepsByWhetherThePlayerIsScripted) {
  struct Case {
    bool scripted;
    std::int32_t x;  // her distance from the player
    std::int32_t attenuation;
  };
  // Scripted: the shared routine at level 128; else 122 near, 0 beyond 12000000 sixteenths squared.
  for (const auto& k : {Case{true, 0, 128 ^ 0xFF}, Case{false, 0, 122 ^ 0xFF}, Case{false, 16 * 3500, 0xFF},
                        Case{true, 16 * 3500, 128 ^ 0xFF}}) {
    CastWorld t("map0_s00", "wyndra", 28);
    t.world.corve.scripted = k.scripted ? 1 : 0;
    t.member().position = {k.x, 0, 0};
    t.command(1);
    wyndra::update(t.world, t.io, 0);
    // Set after the first update, because starting command 1 puts her in status 4 and would
    // overwrite it.
    t.member().anim.status = 5;
    t.member().anim.keyframe = 20;  // past the step at 16
    wyndra::update(t.world, t.io, 0);
    ASSERT_EQ(t.sinks.pitched.size(), 1u) << k.scripted << " " << k.x;
    EXPECT_EQ(t.sinks.pitched[0].sound, 1353u);
    EXPECT_EQ(t.sinks.pitched[0].b, k.attenuation) << k.scripted << " " << k.x;
  }
}

TEST(Wyndra, SheMovesAtTheWantedSpeedAndTheTableFollowsIt) {
  CastWorld t("map0_s00", "wyndra", 28);
  // The durations are written into the first table, not into her own at index 1. The fixture
  // leaves that first table empty, so it needs rows up to 7 here.
  t.world.chars.map_anims[0].assign(8, {});
  t.command(1);
  cast::wanted_speed(t.member()) = 2000;
  // A different walk speed shows that the wanted one wins and is copied over it.
  cast::walk_speed(t.member()) = 9000;
  wyndra::update(t.world, t.io, 0);
  EXPECT_EQ(t.member().move_speed, 2000);
  EXPECT_EQ(cast::walk_speed(t.member()), 2000);
  EXPECT_EQ(t.member().anim.status, 4);
  EXPECT_EQ(t.world.chars.map_anims[0][5].duration, 2000 * 123699 / 4096);
  // The duration grows with the speed only up to a limit. In proportion, 8000 would give 148798,
  // but the result is 114277, one and a half times the value for 4096.
  for (const auto& [wanted, duration] : {std::pair{4096, 76185}, std::pair{8000, 114277}}) {
    t.command(2);
    cast::wanted_speed(t.member()) = static_cast<std::int16_t>(wanted);
    wyndra::update(t.world, t.io, 0);
    EXPECT_EQ(t.world.chars.map_anims[0][7].duration, duration) << wanted;
  }
  t.command(3);
  const std::int16_t facing = t.member().rotation[1];
  wyndra::update(t.world, t.io, 0);
  // Command 3 clears the wanted speed and stores the whole turn of 952, while her rotation moves
  // by a sixteenth of it, 59, in the same step.
  EXPECT_EQ(cast::wanted_speed(t.member()), 0);
  EXPECT_EQ(t.world.chars.wyndra_turn, 7 * 136);
  EXPECT_EQ(t.member().rotation[1], facing + 7 * 136 / 16);
}

TEST(LockerBody, ByTheStoryFlags) {
  struct Case {
    bool seen, opened;
    std::uint8_t visible, status;
    std::int8_t shape;
  };
  // Flag 105 decides whether the body is visible at all; 106 alone changes nothing. With both set
  // the body takes status 7, shape 3 and a fixed keyframe.
  for (const auto& k : {Case{false, false, 0, 5, 0}, Case{false, true, 0, 5, 0}, Case{true, false, 1, 3, 0},
                        Case{true, true, 1, 7, 3}}) {
    CastWorld t("map1_s03", "locker_dead_body", 25);
    if (k.seen) t.world.save.set_story_flag(105);
    if (k.opened) t.world.save.set_story_flag(106);
    figures::locker_body(t.world, t.io, 0);
    EXPECT_EQ(t.member().anim.visible, k.visible) << k.seen << k.opened;
    EXPECT_EQ(t.member().anim.status, k.status) << k.seen << k.opened;
    EXPECT_EQ(t.member().shape.kind, k.shape) << k.seen << k.opened;
    if (k.opened && k.seen) {
      EXPECT_EQ(t.member().anim.keyframe, 16);
      EXPECT_EQ(t.member().shape.values[4], 1351);
      EXPECT_EQ(t.member().shape.values[9], 3809 * 4096 / 4096);
    }
    EXPECT_FALSE(t.world.stopped.has_value());
  }
}

TEST(Figures, TheLockerBodyAndTheCatStopTheGameWithoutTheirTables) {
  {
    // No table bears the character's name here, so the update must stop the game with a message
    // naming the place instead of reading another character's rows.
    CastWorld t("map1_s03", "hollek", 25);
    t.world.save.set_story_flag(105);
    figures::locker_body(t.world, t.io, 0);
    EXPECT_EQ(t.world.stopped, "the running map map1_s03 holds no locker body");
  }
  {
    CastWorld t("map1_s01", "hollek", 29);
    figures::cat(t.world, t.io, 0);
    EXPECT_EQ(t.world.stopped, "the running map map1_s01 holds no cat");
  }
}

TEST(Figures, TheCatMeowsTwiceAPlay) {
  // Covers the state the first step leaves and control state 2, which is put in by hand with
  // state_step 0 so that it starts status 3.
  for (const std::uint8_t control : {1, 2}) {
    CastWorld t("map1_s01", "cat", 29);
    figures::cat(t.world, t.io, 0);
    if (control == 2) {
      t.member().control_state = 2;
      t.member().state_step = 0;
      figures::cat(t.world, t.io, 0);
      EXPECT_EQ(t.member().anim.status, 3);
    }
    t.sinks.pitched.clear();
    // The second play drops the keyframe from 49 back to 0, which must let both meows sound again:
    // two plays of two make four. The pitch may differ from one meow to the next, so only its
    // range, -7 to 8, is checked.
    for (int play = 0; play < 2; ++play) {
      for (std::int16_t k = 0; k < 50; ++k) {
        t.member().anim.keyframe = k;
        figures::cat(t.world, t.io, 0);
      }
    }
    ASSERT_EQ(t.sinks.pitched.size(), 4u) << int{control};
    for (const auto& p : t.sinks.pitched) {
      EXPECT_EQ(p.sound, 1447u);
      EXPECT_EQ(p.b, 128 ^ 0xFF);
      EXPECT_GE(p.c, -7);
      EXPECT_LE(p.c, 8);
    }
  }
}

// Growth is the time past keyframe 13 divided by 8, held between 0 and 4096. Eight keyframes of
// 4096 make 32768, so keyframe 17 gives 16384 / 8 = 2048, and 8 units of time are the least that
// show, as 1.
TEST(Figures, TheQuorvexGrowsBetweenKeyframesThirteenAndTwentyOne) {
  struct Case {
    std::int32_t time, growth;
  };
  for (const auto& k : {Case{0, 0}, Case{13 << 12, 0}, Case{(13 << 12) + 8, 1}, Case{17 << 12, 2048},
                        Case{(21 << 12) - 8, 4095}, Case{21 << 12, 4096}, Case{30 << 12, 4096}}) {
    EXPECT_EQ(figures::quorvex_growth(k.time), k.growth) << k.time;
  }
}

TEST(Figures, TheGhostDoctorAndTheParasiteStart) {
  CastWorld t("map7_s02", "ghost_doctor", 42);
  t.member().npc.words[cast::DONE] = 1;
  figures::ghost_doctor(t.world, t.io, 0);
  EXPECT_EQ(t.member().anim.status, 2);
  EXPECT_EQ(t.member().state_step, 0);  // ended by the done mark: it starts again next step
  EXPECT_EQ(t.member().npc.words[cast::DONE], 0);
  CastWorld p("map6_s04", "parasite", 43);
  // A time other than 0 is put in so that the reset by the first step can be seen.
  p.member().anim.time = 5 << 12;
  figures::parasite(p.world, p.io, 0);
  EXPECT_EQ(p.member().control_state, 1);
  EXPECT_EQ(p.member().anim.status, 3);
  EXPECT_EQ(p.member().anim.time, 0);
}

}  // namespace
}  // namespace game_chars_cast_test
