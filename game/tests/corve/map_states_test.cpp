/*
 * Checks the player's scripted states: the tables that give each place its states and keyframes,
 * one step of `script_states` for a held state and animation, and the sound points that step works
 * through. `Scripted` freezes the player under a place script, a test sets status, keyframe and
 * requests, and `run` takes a single scripted step whose results are read from the world and the
 * recording sinks. Sounds and effects repeat across steps unless a mark stops them, so several
 * tests step the same keyframe twice and count what came out.
 */
#include "game/src/corve/map_states.hpp"

#include <gtest/gtest.h>

#include "game/src/corve.hpp"
#include "game/src/corve/scripts.hpp"
#include "game/tests/corve/corve_fixture.hpp"

namespace game_corve_map_states_test {
namespace {

using game::testing::CorveWorld;
namespace ms = game::corve::map_states;

// A player under a place script in a place, standing still in a state.
struct Scripted : CorveWorld {
  // The place name is set first so that it already stands when the freeze and the state entry
  // happen. The state is entered last, so it is the one a test starts in whatever the freeze
  // leaves behind.
  explicit Scripted(std::string_view place, std::int32_t state = 52) {
    world.map.name = std::string(place);
    game::corve::scripts::freeze(world);
    game::corve::enter(c(), state);
  }
  // The halves keep the statuses the test gives them.
  void hold(std::uint8_t status, std::int16_t keyframe) {
    c().upper_started = c().lower_started = 1;
    c().lower_anim.status = c().upper_anim.status = status;
    // The upper half gets no keyframe here; the expectations below turn on the lower half's.
    c().lower_anim.keyframe = keyframe;
  }
  // Takes the scripted step alone. Tests that need movement or the rest of the player's step call
  // `update` instead.
  void run() { ms::script_states(world, sinks); }
};

TEST(ScriptTables, SizesAndLookups) {
  // Pins the table sizes, so a row lost or added shows up even when none of the lookups below
  // touches it.
  EXPECT_EQ(ms::place_lists().size(), 43u);
  EXPECT_EQ(ms::start_keyframes().size(), 41u);
  EXPECT_EQ(ms::generic_rows().size(), 79u);
  struct Case {
    std::string_view place;
    std::int32_t state, keyframe;
  };
  // State 122 answers 1093 in map1_s03 but 961 in map0_s00, so a place can have its own start
  // keyframe. The name must match whole: map1_s03x gets 961 again. A place in no list, such as
  // nowhere, still gets an answer for state 167.
  for (const auto& k : {Case{"map1_s03", 122, 1093}, Case{"map0_s00", 122, 961}, Case{"map0_s00", 70, 0},
                        Case{"map7_s03", 162, 837}, Case{"map7_s02", 162, 1237}, Case{"map1_s03x", 122, 961},
                        Case{"map1_s0", 59, 927}, Case{"map5_s03", 69, 828}, Case{"nowhere", 167, 1070}}) {
    EXPECT_EQ(ms::keyframe_of(k.place, k.state), k.keyframe) << k.place << " " << k.state;
  }
  // A name that is merely the beginning of real place names enables nothing, just like an unknown
  // one.
  EXPECT_TRUE(ms::enabled_states("map1_s0").empty());
  EXPECT_TRUE(ms::enabled_states("nowhere").empty());
  EXPECT_EQ(ms::enabled_states("map6_s04").size(), 21u);
  EXPECT_EQ(ms::enabled_states("map6_s03").size(), 3u);
}

// A code of -1 means no held mesh. Weapon 255 is what the unarmed value -1 becomes as an unsigned
// byte, so it has to land on -1 as well.
TEST(ScriptTables, HeldMeshCodes) {
  struct Case {
    std::uint8_t weapon;
    std::int32_t code;
  };
  for (const auto& k : {Case{0, 18}, Case{2, 18}, Case{3, -1}, Case{4, 18}, Case{8, -1}, Case{13, -1}, Case{27, 18},
                        Case{28, -1}, Case{32, 19}, Case{33, 20}, Case{35, 19}, Case{36, -1}, Case{255, -1}}) {
    EXPECT_EQ(ms::held_mesh_code(k.weapon), k.code) << int{k.weapon};
  }
}

// In map0_s00 a move of 1 turns state 54 into 53, and a run adds 3072 to the speed. Here neither
// happens: the state and `step_speed` 3000 stay, while `speed` drops to 0, the timers clear and
// the noise halves from 200 to 100.
TEST(ScriptStates, APlaceOutsideTheTableOnlyResetsAndStands) {
  Scripted t("nowhere", 54);
  t.c().step_speed = 3000;
  t.c().script_move = 1;
  t.c().noise = 200;
  t.c().motor_timer = 99;
  t.c().state_timer = 7;
  t.c().angles[1] = 100;
  t.run();
  EXPECT_EQ(t.c().control_state, 54);
  EXPECT_EQ(t.c().step_speed, 3000);
  EXPECT_EQ(t.c().speed, 0);
  EXPECT_EQ(t.c().angles[1], 100);
  EXPECT_EQ(t.c().noise, 100);
  EXPECT_EQ(t.c().motor_timer, 0);
  EXPECT_EQ(t.c().state_timer, 0);
  EXPECT_EQ(t.world.combat.motor_level, 32);
  EXPECT_TRUE(t.sinks.pitched.empty());
}

// State 59 is not enabled in map0_s00, so the stop request must stay pending at 1 and the prepared
// special row must not be started. The held status 3 proves that the halves were left alone.
TEST(ScriptStates, AStateOutsideThePlacesListTakesNoStep) {
  Scripted t("map0_s00", 59);
  t.special(20, 300, 900, 950);
  t.hold(3, 0);
  // Arms the first sound point, so that the silence checked below comes from the skipped step and
  // not from a mark left set by the freeze.
  t.c().flags &= ~ms::FIRST_POINT;
  t.c().script_stop = 1;
  t.run();
  EXPECT_EQ(t.c().control_state, 59);
  EXPECT_EQ(t.c().script_stop, 1);
  EXPECT_EQ(t.c().special_row, 0u);
  EXPECT_EQ(t.c().lower_anim.status, 3);
  EXPECT_TRUE(t.sinks.pitched.empty());
}

// `special_row` is 0 before a pose is found, so a pose placed in row 0 would look the same as one
// never looked up. The filler row pushes the wanted one to row 1.
TEST(ScriptedUpdate, ThePosesThePlacesScenesHandThePlayerPlay) {
  struct Case {
    std::string_view place;
    std::int32_t state, special;
  };
  for (const Case& k : {Case{"map3_s03", 51, 400}, Case{"map7_s00", 51, 400}, Case{"map7_s03", 70, 342}}) {
    Scripted t(k.place, k.state);
    t.special(10, 999, 0, 10);  // another row first: the pose's is row 1
    t.special(20, static_cast<std::int16_t>(k.special), 900, 950);
    t.update();
    EXPECT_EQ(t.c().control_state, k.state) << k.place;
    EXPECT_EQ(t.c().special_row, 1u) << k.place << " " << k.state;
    EXPECT_EQ(t.c().upper_step, 1) << k.place << " " << k.state;
  }
}

TEST(ScriptStates, StateOneHundredFivePlaysTheSpecialOfSixtyNine) {
  Scripted t("map4_s01", 105);
  t.special(40, 331, 678, 700);
  t.run();
  // The special row names status 40 and the lower half takes the next one, 41.
  EXPECT_EQ(t.c().lower_anim.status, 41);
  // Animation time is the keyframe with twelve fraction bits, so a start at keyframe 678 reads 678
  // << 12.
  EXPECT_EQ(t.c().lower_anim.time, 678 << 12);
  EXPECT_EQ(t.world.shown_item, 1);
}

// A move of 0 asks for state 54, 1 for 53, 3 for 56 and 4 for 57, while 2 keeps the current state.
// The stand, 52, ignores 0 and 1 but takes the side step of 3, and 55 does not react to 0.
TEST(ScriptStates, MovementCommands) {
  struct Case {
    std::int32_t state;
    std::uint8_t move;
    std::int32_t after;
  };
  for (const auto& k : {Case{53, 2, 53}, Case{53, 0, 54}, Case{53, 1, 53}, Case{53, 4, 57}, Case{52, 0, 52},
                        Case{52, 1, 52}, Case{52, 3, 56}, Case{54, 1, 53}, Case{54, 0, 54}, Case{56, 3, 56},
                        Case{56, 4, 57}, Case{57, 3, 56}, Case{57, 4, 57}, Case{56, 0, 54}, Case{55, 0, 55}}) {
    Scripted t("map0_s00", k.state);
    t.c().script_move = k.move;
    t.run();
    EXPECT_EQ(t.c().control_state, k.after) << k.state << " with " << int{k.move};
  }
}

// A stop that is taken enters 52 and clears the request. State 84 leaves the request at 1, so it
// is still waiting after the step.
TEST(ScriptStates, TheStopIsTakenExceptInEightyFour) {
  for (const std::int32_t state : {53, 84}) {
    Scripted t("map0_s00", state);
    t.c().script_stop = 1;
    t.run();
    EXPECT_EQ(t.c().control_state, state == 84 ? 84 : 52) << state;
    EXPECT_EQ(t.c().script_stop, state == 84 ? 1 : 0) << state;
  }
}

// Braking takes twice acc, 3276 a step. A walk at keyframe 2 goes from 1000 to 2638 and is capped
// at 0x1666 (5734), while at keyframe 1 it keeps its speed. From 0x3000 it brakes to 9012, but
// from 0x2000 it would reach 4916 and is held at 5734. A run gains 3072 up to 0x4000, the stand
// brakes to 0 and never past it, and 55 leaves even a negative speed alone.
TEST(ScriptStates, WalkAndRunSpeeds) {
  // acc = 1638 and fast = 3072 at a step of 136.
  struct Case {
    std::int32_t state;
    std::int16_t keyframe, before, after;
  };
  for (const auto& k : {Case{53, 1, 1000, 1000}, Case{53, 2, 1000, 2638}, Case{53, 2, 5000, 0x1666},
                        Case{53, 0, 0x2000, 0x1666}, Case{53, 0, 0x3000, 0x3000 - 3276}, Case{53, 0, 0x1700, 0x1666}, Case{54, 0, 0x3000, 0x3C00},
                        Case{54, 0, 0x3F00, 0x4000}, Case{54, 0, 0x4100, 0x4000}, Case{52, 0, 3000, 0},
                        Case{52, 0, 4000, 724}, Case{52, 0, -100, 0}, Case{55, 0, -900, -900}}) {
    Scripted t("map0_s00", k.state);
    t.hold(0, k.keyframe);
    t.c().step_speed = k.before;
    t.c().script_move = 2;
    t.run();
    EXPECT_EQ(t.c().step_speed, k.after) << k.state << " at " << k.keyframe << " from " << k.before;
    EXPECT_EQ(t.c().speed, k.after);
  }
}

// A side step turns the player by 7 * 136 = 952 sixteenths of an angle unit, which is 59 whole
// units. A full circle is 0x1000 units, so walking back from facing 0x100 heads half a circle
// further, to 0x900.
TEST(ScriptStates, SideStepsTurnAndTwistWalksBack) {
  Scripted t("map0_s00", 56);
  t.c().script_move = 2;
  t.c().angles[1] = 0;
  t.run();
  EXPECT_EQ(t.c().aim_yaw, -320);
  EXPECT_EQ(t.c().angles[1], (7 * 136) >> 4);
  EXPECT_EQ(t.c().lower_anim.status, 26);
  Scripted back("map0_s00", 55);
  back.c().angles[1] = 0x100;
  back.run();
  EXPECT_EQ(back.c().move_heading, 0x900);
  Scripted left("map0_s00", 57);
  left.c().script_move = 2;
  left.c().angles[1] = 0;
  left.run();
  // The left turn drops its fraction after the sign change, so it rounds away from zero: -952
  // becomes -60 units, which wraps to 4036, where the right turn gives 59.
  EXPECT_EQ(left.c().angles[1], (-(7 * 136) & 0xFFF0) >> 4 & 0xFFF);
}

// From keyframe 1001 to 1022 the speed is set to 1177 whatever it was. At 1000 it is left as it
// was, and at 1023 it brakes by 3276 without going below 0, so 5000 becomes 1724 and 3000 becomes
// 0.
TEST(ScriptStates, EightyOneSteersOnlyInsideItsKeyframes) {
  struct Case {
    std::int16_t keyframe, before, after;
  };
  for (const auto& k : {Case{1000, 500, 500}, Case{1001, 500, 1177}, Case{1022, 3000, 1177}, Case{1010, 0, 1177},
                        Case{1023, 3000, 0}, Case{1023, 5000, 1724}, Case{1200, 0, 0}}) {
    Scripted t("map3_s05", 81);
    t.hold(0, k.keyframe);
    t.c().step_speed = k.before;
    t.run();
    EXPECT_EQ(t.c().step_speed, k.after) << k.keyframe << " from " << k.before;
  }
}

TEST(ScriptStates, TheMeshesRuleInTheStand) {
  // Weapon 3 has no mesh code and weapon 0 has code 18, so one pass must leave the slots hidden
  // and the other must show at least one.
  for (const std::uint8_t weapon : {3, 0}) {
    Scripted t("map1_s00", 87);
    t.world.held.weapon = static_cast<std::int8_t>(weapon);
    t.world.shown_item = 1;
    t.world.chars.models.resize(2);
    t.world.chars.models[1].kind = 1;
    auto& s = t.world.chars.models[1].skeleton;
    s.slots.assign(23, {});
    s.count = 23;
    // Slots 17 to 22 start hidden, so a visible one after the run was opened by the step itself.
    for (std::size_t i = 17; i <= 22; ++i) s.slots[i].hidden = 1;
    t.c().script_stop = 1;
    t.run();
    EXPECT_EQ(t.c().control_state, 52);
    EXPECT_EQ(t.world.shown_item, 0) << int{weapon};
    std::uint32_t shown_slots = 0;
    for (std::size_t i = 17; i <= 22; ++i) shown_slots += s.slots[i].hidden == 0 ? 1 : 0;
    EXPECT_EQ(shown_slots == 0, weapon == 3) << int{weapon};
  }
}

TEST(ScriptStates, SmallEventsOfTheScenes) {
  {  // 97: the flag from keyframe 1065, the item shown until 1090
    Scripted t("map1_s02", 97);
    t.hold(0, 1064);
    t.run();
    EXPECT_FALSE(t.world.save.story_flag(99));
    EXPECT_EQ(t.world.shown_item, 1);
    // The keyframe jumps from 1064 to 1090 without ever being 1065, so the flag has to be set for
    // having passed its keyframe, not for meeting it.
    t.c().lower_anim.keyframe = 1090;
    t.run();
    EXPECT_TRUE(t.world.save.story_flag(99));
    EXPECT_EQ(t.world.shown_item, 0);
    // State 98 begins with the flag that 97 set and must keep it through 1146, then clear it at
    // 1147.
    game::corve::enter(t.c(), 98);
    t.hold(0, 1146);
    t.run();
    EXPECT_TRUE(t.world.save.story_flag(99));
    t.c().lower_anim.keyframe = 1147;
    t.run();
    EXPECT_FALSE(t.world.save.story_flag(99));
  }
  {  // 151: blood once at 1113 and 1117, re-armed at 1114
    Scripted t("map6_s04", 151);
    // The repeats stand for steps in which the animation has not advanced. 1113 spills, its repeat
    // does not, 1114 clears the mark, 1117 spills and its repeat does not, which makes two.
    for (const std::int16_t k : {1113, 1113, 1114, 1117, 1117}) {
      t.hold(0, k);
      t.run();
    }
    EXPECT_EQ(t.world.effects.spills.size(), 2u);
  }
  {  // 165: one shot and one spill at 958 until 975 re-arms it
    Scripted t("map5_s02", 165);
    // Without the 975 in between, the last 958 would stay silent, and there would be one shot and
    // one spill instead of two of each.
    for (const std::int16_t k : {958, 958, 975, 958}) {
      t.hold(0, k);
      t.run();
    }
    ASSERT_EQ(t.world.effects.shots.size(), 2u);
    EXPECT_EQ(t.world.effects.shots[0].weapon, 32);
    EXPECT_EQ(t.world.effects.spills.size(), 2u);
  }
  {  // 161 goes on to 189 at its keyframe
    Scripted t("map6_s04", 161);
    t.hold(0, 1236);
    t.run();
    EXPECT_EQ(t.c().control_state, 189);
  }
}

// The row ends at keyframe 900, where both halves are held, so the animation is at its end in both
// runs. The sound must still be placed once.
TEST(ScriptStates, EightyFoursHandSound) {
  Scripted t("map0_s00", 84);
  t.hold(10, 900);
  t.c().status_rows[0].assign(11, {});
  t.c().status_rows[0][10].playback = 0;
  t.c().status_rows[0][10].duration = 4096;
  t.c().status_rows[0][10].end_keyframe = 900;
  t.run();
  t.run();
  ASSERT_EQ(t.sinks.placed.size(), 1u);
  EXPECT_EQ(t.sinks.placed[0].sound, 1356u);
  EXPECT_EQ(t.sinks.placed[0].a, 128);
  EXPECT_EQ(t.c().left_hand, 1);
}

// The answer is 1 when a once row stands on its end keyframe, 0 before that, -1 for a loop or
// where no row answers, and -2 for a blend.
TEST(MapAnimationState, ByTheLowerStatusRow) {
  using Row = game::anim::playback::StatusRow;
  struct Case {
    std::uint8_t status;
    Row row;
    std::int16_t keyframe;
    std::int32_t answer;
  };
  // The third and fourth numbers are the first and last keyframe, and the fifth is the playback: 0
  // once, 1 loop, 2 blend. A 1 in front makes the row end at its first keyframe, as does a speed
  // of 0.
  const Row once{0, 4096, 5, 9, 0, 0, 0}, backward{1, 4096, 5, 9, 0, 0, 0}, still{0, 0, 5, 9, 0, 0, 0};
  const Row loop{0, 4096, 5, 9, 1, 0, 0}, blend{0, 4096, 5, 9, 2, 0, 0}, second{2, 4096, 5, 9, 0, 0, 0};
  for (const auto& k : {Case{3, once, 9, 1}, Case{3, once, 8, 0}, Case{3, backward, 5, 1}, Case{3, still, 5, 1},
                        Case{3, still, 9, 0}, Case{3, loop, 9, -1}, Case{3, blend, 9, -2}, Case{57, second, 9, -1},
                        Case{80, second, 9, 1}, Case{61, once, 9, -1}}) {
    CorveWorld t;
    for (auto& list : t.c().status_rows) list.assign(5, {});
    // Statuses up to 55 index the first list directly, 56 to 75 the second and higher ones the
    // third. So 80 is row 4 of the third list, and 57 is row 1 of the second, which answers -1
    // even with a filled row at its end.
    const std::size_t list = k.status <= 55 ? 0 : k.status <= 75 ? 1 : 2;
    const std::size_t i = k.status - (list == 0 ? 0u : list == 1 ? 56u : 76u);
    // Status 61 would be row 5 of a list of five, so nothing is written and the case covers a
    // status past the end of its list.
    if (i < 5) t.c().status_rows[list][i] = k.row;
    t.c().lower_anim.status = k.status;
    t.c().lower_anim.keyframe = k.keyframe;
    EXPECT_EQ(game::corve::scripts::map_animation_state(t.world), k.answer) << int{k.status} << " " << k.keyframe;
  }
}

// A script waiting for the player's animation moves on at the keyframe the
// row really ends on: a backward or still once row ends at its first
// keyframe. The wait and the state test agree on every row.
TEST(EndKeyframe, ForwardRowsEndAtTheirLastKeyframeBackwardOnesAtTheirFirst) {
  using Row = game::anim::playback::StatusRow;
  struct Case {
    const char* what;
    Row row;
    std::optional<std::int32_t> end;
  };
  // For a once row a speed of 1 still counts as forward, while 0 and below end at the first
  // keyframe. When the first number is set its bit 0 decides instead: 1 ends at 5, 2 at 9. A blend
  // ends at its last keyframe even at a negative speed, and a loop has no end.
  const Case cases[] = {
      {"forward", {0, 4096, 5, 9, 0, 0, 0}, 9},
      {"forward at the least speed", {0, 1, 5, 9, 0, 0, 0}, 9},
      {"still", {0, 0, 5, 9, 0, 0, 0}, 5},
      {"backward", {0, -4096, 5, 9, 0, 0, 0}, 5},
      {"speed from the caller", {1, 4096, 5, 9, 0, 0, 0}, 5},
      {"speed from the caller, bit 0 clear", {2, 4096, 5, 9, 0, 0, 0}, 9},
      {"blend, backward", {0, -4096, 5, 9, 2, 0, 0}, 9},
      {"loop", {0, -4096, 5, 9, 1, 0, 0}, std::nullopt},
  };
  for (const Case& k : cases) {
    CorveWorld t;
    t.c().status_rows[0].assign(5, {});
    t.c().status_rows[0][3] = k.row;
    t.c().lower_anim.status = 3;
    EXPECT_EQ(game::corve::end_keyframe(t.world), k.end) << k.what;
    // The state test answers 1 for once rows alone, so loops and blends have nothing to agree on
    // here.
    if (!k.end || k.row.playback != game::anim::playback::ONCE) continue;
    t.c().lower_anim.keyframe = static_cast<std::int16_t>(*k.end);
    EXPECT_EQ(game::corve::scripts::map_animation_state(t.world), 1) << k.what;
  }
}

// State 76 is the place's row 0, so 78 reads row 2 and its 640. State 75 lies before the rows and
// 79 past the three of them; both give 0, as does a place that is not known.
TEST(MapAnimStart, TheRunningPlacesRows) {
  CorveWorld t;
  t.world.map.name = "map0_s00";
  auto& rows = t.game_data().maps.maps[0].corve_anims;
  rows.resize(3);
  rows[2].start_keyframe = 640;
  EXPECT_EQ(ms::map_anim_start(t.world, 75), 0);
  EXPECT_EQ(ms::map_anim_start(t.world, 78), 640);
  EXPECT_EQ(ms::map_anim_start(t.world, 79), 0);
  t.world.map.name = "nowhere";
  EXPECT_EQ(ms::map_anim_start(t.world, 78), 0);
}

// The sound points.

ms::SoundPoint point(std::int32_t status, std::int32_t keyframe) { return {status, keyframe, {1, 2, 3}, 1400}; }

// Both points lie at keyframe 5, and one step sounds at most one of them. Keyframe 3 is before
// them, the first two steps at 10 sound one each, the third has none left, the return to 3 re-arms
// them, and 12 sounds again.
TEST(ScriptSounds, APointSoundsOncePerPassAndTwoPointsOnConsecutiveSteps) {
  CorveWorld t;
  t.c().flags = 0;
  std::vector<std::int32_t> played;
  for (const std::int32_t k : {3, 10, 10, 10, 3, 12}) {
    played.push_back(ms::script_states.step(t.world, t.sinks, point(4, k), 4, 5, 5, 0));
  }
  EXPECT_EQ(played, (std::vector<std::int32_t>{0, 1, 1, 0, 0, 1}));
  // After the single step at 12 the second point is still owed, so this 0 comes from status 7 not
  // being the point's 4.
  EXPECT_EQ(ms::script_states.step(t.world, t.sinks, point(4, 50), 7, 5, 5, 0), 0);  // another status
}

// No keyframe lies before 0, so an animation cannot step back past this point to arm it, and the
// flags alone decide. The other point, at 900, is out of reach.
TEST(ScriptSounds, APointAtKeyframeZero) {
  for (const bool armed : {true, false}) {
    CorveWorld t;
    t.c().flags = armed ? 0 : ms::FIRST_POINT;
    EXPECT_EQ(ms::script_states.step(t.world, t.sinks, point(4, 0), 4, 900, 0, 0), armed ? 1 : 0);
  }
}

TEST(ScriptSounds, LoudnessBalanceAndNoise) {
  struct Case {
    std::int32_t status;
    std::int8_t byte;
    bool mono;
    std::int32_t level, noise, balance;
  };
  // The sink receives the level inverted within a byte, so 128 arrives as 127. The noise is the
  // byte plus 64, 16 or 0 for levels 128, 64 and 24, wrapped to a byte: 0 + -5 gives 251. Status
  // 13 is quiet with byte 31 and loud with 40, and mono replaces the balance of 50 with 0.
  for (const auto& k : {Case{4, 32, false, 128, 96, 50}, Case{13, 31, false, 24, 31, 50}, Case{15, 31, true, 64, 47, 0},
                        Case{27, -5, false, 24, 251, 50}, Case{13, 40, false, 128, 104, 50}}) {
    CorveWorld t;
    t.c().flags = 0;
    t.sinks.balance = 50;
    t.world.options.mono = k.mono;
    ASSERT_EQ(ms::script_states.step(t.world, t.sinks, point(k.status, 9), k.status, 9, 9, k.byte), 1);
    ASSERT_EQ(t.sinks.pitched.size(), 1u);
    EXPECT_EQ(t.sinks.pitched[0].sound, 1400u);
    EXPECT_EQ(t.sinks.pitched[0].a, k.balance) << k.status;
    EXPECT_EQ(t.sinks.pitched[0].b, k.level ^ 0xFF) << k.status;
    EXPECT_EQ(t.sinks.pitched[0].c, k.byte);
    EXPECT_EQ(t.c().noise, k.noise) << k.status;
  }
}

TEST(ScriptSounds, AStoppedWalkSettlesOnceAndASideStepDoesNot) {
  for (const std::int32_t state : {53, 56}) {
    Scripted t("map0_s00", state);
    t.c().script_move = 2;
    t.run();  // a walk or side step with its status set
    const auto before = t.sinks.pitched.size();
    t.c().script_stop = 1;
    t.run();  // stopped: the stand is entered this step
    EXPECT_EQ(t.c().control_state, 52);
    // Three more steps in the stand make sure that the settling sound of the walk does not come
    // back on each step.
    for (int i = 0; i < 3; ++i) t.run();
    EXPECT_EQ(t.sinks.pitched.size() - before, state == 53 ? 1u : 0u) << state;
  }
}

TEST(ScriptSounds, NinetyOnesTwoPointsSoundOnConsecutiveSteps) {
  Scripted t("map0_s01", 91);
  t.hold(9, 1033);  // v = 1027 from the state's row
  t.c().flags &= ~(ms::FIRST_POINT | ms::SECOND_POINT);  // armed, unlike just after the freeze
  std::vector<std::size_t> counts;
  for (int i = 0; i < 3; ++i) {
    t.run();
    counts.push_back(t.sinks.pitched.size());
  }
  // The keyframe never moves, so each count is one more step on the same spot: one point, then the
  // other, then silence.
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 2}));
}

TEST(ScriptSounds, TheLandingSoundOnlyWhenTheBangWasSkipped) {
  // v = 728; 1626 at v, 1638 at v+6 with a rumble, 1627 at v+3 from v+8 on;
  // one mark serves them all, re-armed while the keyframe is before a sound's.
  struct Case {
    std::vector<std::int16_t> keyframes;
    std::vector<std::uint32_t> sounds;
    std::size_t rumbles;
  };
  // With 734 in the list the bang sounds there and sets the mark, so 1627 stays silent at 738.
  // Without it, 732 has re-armed the mark for being before 734, and 738, past v+8 = 736, finds it
  // clear and plays 1627.
  for (const auto& k : {Case{{729, 732, 734, 738}, {1626, 1638}, 1}, Case{{729, 732, 738}, {1626, 1627}, 0}}) {
    Scripted t("map6_s04", 149);
    for (const std::int16_t kf : k.keyframes) {
      t.hold(9, kf);
      t.run();
    }
    std::vector<std::uint32_t> sounds;
    for (const auto& s : t.sinks.placed) sounds.push_back(s.sound);
    EXPECT_EQ(sounds, k.sounds);
    ASSERT_EQ(t.sinks.rumbles.size(), k.rumbles);
    if (k.rumbles) {
      EXPECT_EQ(t.sinks.rumbles[0], (std::array<std::int32_t, 2>{8, 48}));
    }
  }
}

TEST(ScriptedUpdate, TheScriptedRunMovesThePlayer) {
  Scripted t("map0_s00", 54);
  t.c().script_move = 2;
  t.c().angles[1] = 0;
  t.update();
  EXPECT_EQ(t.c().control_state, 54);
  // One step of running from rest gives exactly the 3072 a run gains each step.
  EXPECT_EQ(t.c().step_speed, 3072);
  EXPECT_EQ(t.c().speed, 3072);
  EXPECT_NE(t.c().z, 0);
}

}  // namespace
}  // namespace game_corve_map_states_test
