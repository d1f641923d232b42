/*
 * Checks where the player's blows and shots start, which way they point and on which keyframes
 * they count. A test places bones, sets weapon and state, runs one attack step, then reads the aim
 * fields and the attack record in world.combat. Bone positions are in whole units while the aim's
 * hand is in sixteenths, so a bone at x 100 shows up as 1600. The last test runs the player's
 * whole update against a creature's blade instead.
 */
#include "game/src/corve/attack.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/scene.hpp"
#include "game/src/camera/follow.hpp"
#include "game/src/combat.hpp"
#include "game/src/effects.hpp"
#include "game/src/corve/upper_weapon.hpp"
#include "game/src/moments.hpp"
#include "game/tests/corve/corve_fixture.hpp"

namespace game_corve_attack_test {
namespace {

namespace attack = game::corve::attack;
using game::data::AttackKind;
using Point = attack::Point;

// The player standing in play, his bones at rest: every bone at the model's
// origin turned by nothing, the hand (10) and the foot (17) placed.
struct Attacking : game::testing::CorveWorld {
  // The kinds are blank, so a test fills in just the reach it needs; indices stop at 39. The bones
  // must be grown to 18 before bone() writes index 17, and they need the identity rotation because
  // an offset is turned by it before the translation is added.
  Attacking() {
    auto& t = game_data().tables;
    t.attack_kinds.assign(40, AttackKind{});
    c().bones.grow(18);
    for (auto& b : c().bones.list) b.rotation = game::anim::bones::IDENTITY;
    bone(10, {100, -900, 50});
    bone(17, {100, 200, 300});
    bone(6, {100, -900, 400});
    world.play_state = game::PlayState::Gameplay;
  }
  // Clears the fresh mark on each bone along with the move, so that the next step works from the
  // new translation and not from an earlier result.
  void bone(std::size_t i, Point at) {
    c().bones.list[i].translation = at;
    for (auto& b : c().bones.list) b.fresh = 0;
  }
  void weapon(std::int32_t w) { world.held.weapon = static_cast<std::int8_t>(w); }
  void step() { attack::update_attack(world, static_cast<game::combat::Sound*>(nullptr)); }
};

TEST(Place, TurnsAndMovesByTheBone) {
  Attacking t;
  EXPECT_EQ(attack::place(t.world, 17, {0, 60, 134}), (Point{100, 260, 434}));
  // A bone turned a quarter about y.
  game::maths::rotation(t.c().bones.list[17].rotation, t.world.data->tables.sine, {0, 1024, 0}, 2);
  t.c().bones.list[17].fresh = 0;
  EXPECT_EQ(attack::place(t.world, 17, {0, 60, 134}), (Point{100 + 134, 260, 300}));
  // A short list grows to 18 zeroed bones first.
  Attacking s;
  // The added bones have all-zero rotations, not the identity, so the offset (5, 6, 7) is
  // multiplied away and the place is (0, 0, 0).
  s.c().bones.list.resize(3);
  EXPECT_EQ(attack::place(s.world, 12, {5, 6, 7}), (Point{0, 0, 0}));
  EXPECT_EQ(s.c().bones.list.size(), 18u);
}

// The blow starts at the foot whether or not he aims: (100, 200, 300) times 16. Its pitch follows
// the offset (0, 60, 134), measured from the vertical. Weapon -1 is recorded as kind 255.
TEST(UpdateAttack, ABlowWithoutAWeaponComesFromTheFoot) {
  for (bool aiming : {false, true}) {
    Attacking t;
    t.weapon(-1);
    t.c().aiming = aiming;
    t.c().lower_state = 20;
    t.step();
    EXPECT_EQ(t.c().aim.hand, (Point{1600, 3200, 4800}));
    EXPECT_EQ(t.c().aim.attack_heading, 0);
    EXPECT_EQ(t.c().aim.attack_pitch, game::maths::atan2(game::maths::flat_length(0, 134), 60));
    EXPECT_EQ(t.world.combat.attack.kind, 255);
    EXPECT_EQ(t.world.combat.attack.shots_left, 100);
    EXPECT_EQ(t.world.combat.attacking, 1);
    EXPECT_EQ(t.c().aim.shot_kind, 2u);
    EXPECT_EQ(t.c().aim.last_hand, t.c().aim.hand);
  }
}

TEST(UpdateAttack, AnAimedHandWeaponPointsAtItsTip) {
  struct Case {
    std::int32_t weapon;
    std::int16_t heading, pitch;
  };
  // Reach 4096: class 3 has no tip, class 2's lies (0, -45, 180) from the hand.
  const Case cases[] = {{3, 0, 0}, {2, 0, static_cast<std::int16_t>(game::maths::atan2(game::maths::flat_length(0, 180), -45))}};
  // The hand is bone 10 times 16, without the tip's offset. Pitch 1024 is level, so a tip 45 to
  // the negative y side over a length of 180 gives a little more than 1024.
  for (const Case& k : cases) {
    Attacking t;
    t.game_data().tables.attack_kinds[static_cast<std::size_t>(k.weapon)].reach = 4096;
    t.weapon(k.weapon);
    t.c().aiming = 1;
    t.c().lower_state = 20;
    t.step();
    EXPECT_EQ(t.c().aim.hand, (Point{1600, -14400, 800})) << k.weapon;
    EXPECT_EQ(t.c().aim.attack_heading, k.heading) << k.weapon;
    EXPECT_EQ(t.c().aim.attack_pitch, k.pitch) << k.weapon;
  }
}

// The beam starts off the hand bone: 2192 / 16 is depth 137, which is 87 beyond the bone's 50.
// With heading 0 and the level pitch 1024, the whole reach 0xF000 falls on z. On map0_s00 no line
// is left and the shot kind is 2.
TEST(UpdateAttack, TheBeamIsNotCastOnTheFirstMap) {
  for (const char* map : {"map0_s00", "map1_s02"}) {
    Attacking t;
    t.game_data().tables.attack_kinds[35].reach = 0xF000;
    t.world.map.name = map;
    t.weapon(35);
    t.c().aiming = 1;
    t.c().control_state = 1;
    t.c().upper_anim.keyframe = 580;
    t.c().upper_anim.status = 57;
    t.c().aim.pitch = 1024;
    t.world.clock.ticks = 77;
    t.step();
    // Made a std::string so that the text is compared and not the two pointers.
    const bool cast = std::string(map) != "map0_s00";
    EXPECT_EQ(t.c().aim.shot_kind, cast ? 0u : 2u) << map;
    EXPECT_EQ(t.world.combat.attacking, 1) << map;  // the attack test still runs
    if (cast) {
      EXPECT_EQ(t.c().aim.shot_frame, 77u);
      EXPECT_EQ(t.c().aim.shot_length, 16);
      EXPECT_EQ(t.c().aim.shot_from, (Point{1600, -15024, 2192}));
      EXPECT_EQ(t.c().aim.shot_to, (Point{0, 0, 0xF000}));
    }
  }
}

// The line the beam's cast leaves is what the effects draw in that step: an
// arclance chain in front of a camera at the origin looking down +z.
TEST(UpdateAttack, TheCastBeamIsDrawnAsTheArclanceChain) {
  Attacking t;
  t.game_data().tables.attack_kinds[35].reach = 0xF000;
  t.world.map.name = "map1_s02";
  t.weapon(35);
  t.c().aiming = 1;
  t.c().control_state = 1;
  t.c().upper_anim.keyframe = 580;
  t.c().upper_anim.status = 57;
  t.c().aim.pitch = 1024;
  t.world.clock.ticks = 77;
  game::camera::follow::publish(t.world.view, {{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {0, 0, 0}}, true);
  t.world.projection_distance = 256;
  t.step();
  engine::scene::Frame frame;
  game::effects::hand_over_before_characters(t.world, frame);
  // The reach is 0xF000 / 16 = 3840 units, or 240 for each of 16 segments. The seventh ends at 137
  // + 7 * 240 = 1817; the eighth would end at 2057, past 2039.
  std::size_t arclance = 0;
  for (const auto& it : frame.items) arclance += it.light && *it.light == "arclance" ? 1 : 0;
  // From depth 137 by 240 a segment: the first seven lie within 2039.
  EXPECT_EQ(arclance, 7u);
}

TEST(UpdateAttack, AGunFiresFromLastStepsHand) {
  Attacking t;
  t.weapon(32);
  t.c().aiming = 1;
  t.c().lower_state = 20;
  t.c().aim.last_hand = {7, 8, 9};
  t.step();
  EXPECT_EQ(t.world.combat.attack.origin, (Point{7, 8, 9}));
  EXPECT_EQ(t.c().aim.last_hand, (Point{1600, -14400, 800}));
  // Moved between the steps so that the old and new hands differ: the second shot must still start
  // at the place the first step stored in last_hand.
  t.bone(10, {0, 0, 0});
  t.step();
  EXPECT_EQ(t.world.combat.attack.origin, (Point{1600, -14400, 800}));
  // The line toward a nearer target takes the place of his own.
  t.c().aim.closer_heading = 300;
  t.c().aim.closer_pitch = 1000;
  t.step();
  EXPECT_EQ(t.world.combat.attack.yaw, 300);
  EXPECT_EQ(t.world.combat.attack.from_vertical, 1000);
  EXPECT_EQ(t.c().aim.attack_heading, 300);
}

// The heading 55 is planted to show that it is left alone. last_hand still follows the foot, so it
// is up to date when control returns.
TEST(UpdateAttack, OutsideControlOnlyTheHandMoves) {
  Attacking t;
  t.c().control_state = 7;
  t.c().aim.attack_heading = 55;
  t.step();
  EXPECT_EQ(t.world.combat.attacking, 0);
  EXPECT_EQ(t.c().aim.attack_heading, 55);
  EXPECT_EQ(t.c().aim.last_hand, (Point{1600, 3200, 4800}));
}

TEST(AtAttackKeyframe, ByStatusAndWeapon) {
  struct Case {
    std::int32_t status, keyframe, weapon;
    bool at;
  };
  const Case cases[] = {
      {57, 11, 1, true},  {57, 12, 1, false}, {59, 21, 1, true},  {61, 31, 1, true},  {63, 41, 1, true},
      {65, 51, 32, true}, {65, 51, 1, false}, {73, 91, 33, true}, {73, 91, 2, false}, {69, 70, 32, true},
      {69, 71, 32, false}, {69, 70, 2, true}, {69, 72, 5, true},  {69, 73, 5, false}, {69, 71, 1, false},
      {67, 61, 2, true},  {67, 61, 32, false}, {58, 11, 1, false},
  };
  // Pair i belongs to status 57 + 2 * i, and outside status 69 the second number of the pair is
  // the one that counts: status 61 is pair 2, hence keyframe 31. Some statuses also depend on the
  // weapon, as 65 does at keyframe 51.
  for (const Case& k : cases) {
    Attacking t;
    for (std::size_t i = 0; i < 10; ++i) {
      t.c().weapon.keyframes[i] = {static_cast<std::int16_t>(10 * i + 10), static_cast<std::int16_t>(10 * i + 11)};
    }
    // Widened from {70, 71} so that 71 lies strictly between the two numbers and can be told from
    // both.
    t.c().weapon.keyframes[6] = {70, 72};
    t.c().upper_anim.status = static_cast<std::uint8_t>(k.status);
    t.c().upper_anim.keyframe = static_cast<std::int16_t>(k.keyframe);
    EXPECT_EQ(game::corve::upper_weapon::at_attack_keyframe(t.world, k.weapon), k.at)
        << k.status << " " << k.keyframe << " " << k.weapon;
  }
}

// In play: a creature's blade, armed by the test each step, knocks the standing player down.
TEST(InPlay, ACreaturesBladeKnocksThePlayerDown) {
  game::testing::CorveWorld t;
  // The knock-downs' special rows (a wait on a row the table lacks ends at once).
  for (const std::int16_t id : {210, 211, 212, 213}) t.special(20, id, 100, 160);
  auto& kinds = t.game_data().tables.attack_kinds;
  kinds.assign(41, AttackKind{});
  AttackKind& blade = kinds[40];
  blade.reach = 4000;
  blade.near_reach = 500;
  blade.damage = 10;
  blade.push = 800;
  blade.least_size = {1000, 1000, 1000};
  blade.hit_length = 4;
  blade.hurt_kind = 2;
  auto& s = t.slot(0, 2048, 10);
  // From z 3000 with a half turn (2048) and a level pitch, the reach of 4000 runs to z -1000,
  // through the player at the origin.
  s.position = {0, 0, 3000};
  s.health = 4096;
  s.shape.kind = 2;
  // The attack is armed again on each pass and checked before the update, so that the player's
  // step can react to the hit.
  for (int step = 0; step < 3; ++step) {
    auto& a = t.world.chars.slots[0].attack;
    a.kind = 40;
    a.phase = 1;
    a.origin = {0, -5000, 3000};
    a.yaw = 2048;
    a.from_vertical = 1024;
    t.world.chars.slots[0].anim.time = 4096;
    game::combat::check_attack(t.world, nullptr, true, 0, false, 0);
    t.update();
  }
  EXPECT_GE(t.c().control_state, 23);
  EXPECT_LE(t.c().control_state, 26);
  EXPECT_LT(t.c().health, game::corve::FULL_HEALTH);
  EXPECT_EQ(t.world.chars.slots[0].flags & game::chars::ATTACKING, game::chars::ATTACKING);
  const auto values = game::moments::values(t.world);
  std::vector<std::string> names;
  for (const auto& v : values) {
    // rfind with position 0 matches only at the start of the name. The comparison below is
    // ordered, so the sequence of the names is pinned as well.
    if (v.first.rfind("combat.", 0) == 0 || v.first == "corve.aim") names.push_back(v.first);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"corve.aim", "combat.held.info", "combat.held.loaded",
                                             "combat.corve.attack", "combat.corve.struck", "combat.corve.checked",
                                             "combat.motor"}));
}

}  // namespace
}  // namespace game_corve_attack_test
