/*
 * Tests the combat step: aiming, blades and shots, the effects of a single hit, the weapon and
 * motor loops, and the combat values given by name. The tests go through Fight, which fills a
 * table of attack kinds, places creatures and arms the player's attack. From there check_attack
 * takes the attack through its window by animation time, while apply_hit is called alone where
 * only one hit matters. Sounds go to RecordingSound, so their order and numbers can be compared
 * exactly. Random damage is worked out again from the same random state as the world's.
 */
#include "game/src/combat.hpp"

#include <gtest/gtest.h>

#include "game/src/data.hpp"
#include "game/src/effects.hpp"
#include "game/tests/corve/corve_fixture.hpp"

namespace game_combat_test {
namespace {

namespace cb = game::combat;
using game::data::AttackKind;

// Records every sound the combat code asks for.
struct Heard {
  // Names the call: at, start, update or off. The three numbers below hold that call's own figures
  // in order, and those it does not have stay 0.
  std::string what;
  std::uint32_t sound = 0;
  std::int32_t a = 0, b = 0, c = 0;
  bool operator==(const Heard&) const = default;
};
// Lets a failed comparison print the calls in words.
std::ostream& operator<<(std::ostream& o, const Heard& h) {
  return o << h.what << " " << h.sound << " " << h.a << " " << h.b << " " << h.c;
}

// Answers every balance question with 5 and hands levels back unchanged, so the expected lists do
// not depend on where a sound is played. The 5 in those lists comes from here.
struct RecordingSound final : cb::Sound {
  std::vector<Heard> heard;
  void play_at(std::uint32_t n, const cb::Point&, std::int32_t volume, std::uint32_t options) override {
    heard.push_back({"at", n, volume, static_cast<std::int32_t>(options), 0});
  }
  void play_with_pitch(std::uint32_t n, std::int32_t balance, std::int32_t attenuation, std::int32_t pitch) override {
    heard.push_back({"start", n, balance, attenuation, pitch});
  }
  void update_playing(std::uint32_t n, std::int32_t balance, std::int32_t attenuation, std::int32_t pitch) override {
    heard.push_back({"update", n, balance, attenuation, pitch});
  }
  void key_off(std::uint32_t n) override { heard.push_back({"off", n, 0, 0, 0}); }
  std::int32_t stereo_balance(const cb::Point&) override { return 5; }
  std::int32_t volume_at_distance(const cb::Point&, std::int32_t level) override { return level; }
};

// The player at the origin facing +z, a creature 3000 ahead, and attack
// kinds the test sets; every rumble pattern can start.
struct Fight : game::testing::CorveWorld {
  RecordingSound sound;
  Fight() {
    auto& t = game_data().tables;
    // Forty zeroed kinds, 0 to 39. A test sets only the numbers it is about, and a kind such as
    // 200 lies past the end.
    t.attack_kinds.assign(40, AttackKind{});
    game::data::VibrationStep step;
    step.next = -1;
    step.kind = 0;
    step.mask = 1;
    t.vibration_steps.assign(24, step);
    world.options.vibration = 1;
    world.vibration.initialised = true;
    world.corve.shape.values[5] = 600;
    world.corve.shape.values[2] = 0;
  }
  AttackKind& kind(std::size_t k) { return game_data().tables.attack_kinds[k]; }
  // A blade reaching 4000 from 500 along the aim, margins of 1000.
  AttackKind& blade(std::size_t k, std::uint8_t hurt_kind = 2) {
    // The window runs from keyframe 2 for four keyframes. Tests that set hit_start to 0 open it at
    // once.
    AttackKind& a = kind(k);
    a.reach = 4000;
    a.near_reach = 500;
    a.damage = 10;
    a.least_size = {1000, 1000, 1000};
    a.hit_start = 2;
    a.hit_length = 4;
    // This chooses how the blade ends: 1 goes on cutting through the window, while 2 is finished
    // at its first hit. The gun tests use 3.
    a.hurt_kind = hurt_kind;
    return a;
  }
  game::chars::Character& creature(std::size_t i = 0, std::int32_t kind = 10, std::int32_t z = 3000) {
    auto& s = slot(i, 0, kind);
    s.position = {0, 0, z};
    s.health = 4096;
    s.shape.values[0] = -8000;
    s.shape.values[2] = 0;
    s.shape.values[4] = s.shape.values[5] = 600;
    s.shape.kind = 2;
    return s;
  }
  // Arms the player's attack at level aim along +z from his chest.
  cb::Attack& arm(std::uint8_t k, std::int16_t phase = 1) {
    // Angles have 4096 to a full turn, so 1024 from the vertical is level, and a yaw of 0 faces
    // +z. Phase 1 is a fresh attack, 0 is none, and -1 is one that has finished.
    auto& a = world.combat.attack;
    a.kind = k;
    a.phase = phase;
    a.origin = {0, -5000, 0};
    a.yaw = 0;
    a.from_vertical = 1024;
    a.shots_left = 100;
    return a;
  }
  // The argument is animation time with 4096 to a keyframe, so check(4096 * 3) stands at keyframe
  // 3. The result is a mask with one bit for each low slot struck.
  std::uint32_t check(std::int32_t keyframes) {
    world.corve.upper_anim.time = keyframes;
    return cb::check_attack(world, &sound, false, 0, true, 0);
  }
  // The damage one hit does: the draw's random factor, x4 against an unalerted target, then the share.
  std::int32_t damage(std::uint32_t& random, std::int32_t base, std::int32_t scale, bool unalerted) {
    // Moves the caller's random state on by one draw, so it must start from the world's state
    // before the check and be called once for each hit, in order. The factor runs from 3584/4096
    // to 4608/4096, that is 7/8 to 9/8. A base of 10 with r at 0 gives 40960 * 9/8 = 46080, four
    // times that if unalerted, and then the share is taken.
    random = game::maths::step_random(random);
    const std::int32_t r = static_cast<std::int32_t>(((random >> 19) ^ (random >> 20)) & 4095);
    std::int64_t d = (std::int64_t{base} * 4096 * ((18432 - r) >> 2)) >> 12;
    if (unalerted) d *= 4;
    return static_cast<std::int32_t>((std::int64_t{scale} * d) >> 12);
  }
};

TEST(AimReach, NearPointAndBladeAlongTheAim) {
  Fight f;
  f.blade(3);
  auto& a = f.arm(3);
  // Odd starting values, to show that the old point and blade move to the previous fields before
  // new ones are worked out.
  a.near_point = {1, 2, 3};
  a.reach = {4, 5, 6};
  cb::aim_reach(f.world, false, 0, 1024, 1024);  // level, facing +x
  EXPECT_EQ(a.previous_near_point, (cb::Point{1, 2, 3}));
  EXPECT_EQ(a.previous_reach, (cb::Point{4, 5, 6}));
  EXPECT_EQ(a.near_point, (cb::Point{500, -5000, 0}));
  // The stored reach starts at the near point and not at the chest: 4000 - 500 = 3500.
  EXPECT_EQ(a.reach, (cb::Point{3500, 0, 0}));
  // A kind past the table reads as zeros.
  a.kind = 200;
  cb::aim_reach(f.world, false, 0, 1024, 1024);
  EXPECT_EQ(a.near_point, (cb::Point{0, -5000, 0}));
  EXPECT_EQ(a.reach, (cb::Point{0, 0, 0}));
}

TEST(CheckAttack, IdleAndFinishedRecordsAreCleared) {
  Fight f;
  // Both phases clear the ids and the progress, but only the idle one clears the count of shots. A
  // finished gun keeps its 3 so that it can still be read.
  for (std::int16_t phase : {0, -1}) {
    auto& a = f.arm(3, phase);
    a.hit_ids = {7};
    a.hit_mask = 9;
    a.progress = 5000;
    a.shots_fired = 3;
    EXPECT_EQ(f.check(4096 * 3), 0u);
    EXPECT_TRUE(a.hit_ids.empty());
    EXPECT_EQ(a.progress, 0);
    EXPECT_EQ(a.shots_fired, phase == 0 ? 0 : 3);
    EXPECT_EQ(f.world.combat.attacking, 1);
  }
}

TEST(CheckAttack, ARestartBeforeTheWindowRearms) {
  Fight f;
  f.blade(3);
  f.creature();
  // Phase 3 is a blade in the midst of its window. Seeing it at keyframe 1, before the window
  // opens, is what tells the check that the attack has started over.
  auto& a = f.arm(3, 3);
  a.progress = 5 * 4096;
  a.shots_fired = 2;
  EXPECT_EQ(f.check(4096), 0u);  // keyframe 1, before the window at 2
  EXPECT_EQ(a.phase, 1);
  EXPECT_EQ(a.shots_fired, 0);
  EXPECT_EQ(a.progress, 5 * 4096);  // held within the window, not rewound
  // Inside the window the re-armed blade strikes as a first step.
  EXPECT_EQ(f.check(4096 * 3), 1u);
  EXPECT_EQ(a.phase, -1);
}

TEST(CheckAttack, ARunningMotorOpensTheWindowAtKeyframeZero) {
  for (bool motor : {false, true}) {
    Fight f;
    f.blade(2).hit_start = 10;
    f.creature();
    // A motor counts as running only above 0x100000, so the two levels lie on either side of that
    // edge. The window starts at keyframe 10, and a hit at keyframe 1 is possible only if the
    // motor has opened it early.
    f.world.combat.loop_level_1 = motor ? 0x100001 : 0x100000;
    f.arm(2);
    EXPECT_EQ(f.check(4096), motor ? 1u : 0u) << motor;
  }
}

TEST(CheckAttack, AContinuousBladeHitsThroughTheWindowByShares) {
  Fight f;
  f.blade(3, 1).hit_start = 0;
  auto& target = f.creature();
  auto& a = f.arm(3);
  // Taken before the first check, so the copy goes through the same draws as the world.
  std::uint32_t random = f.world.random.state;
  std::int32_t want = 0;
  for (std::int32_t step = 1; step <= 4; ++step) {
    EXPECT_EQ(f.check(step * 4096), 1u);
    // Each step's share of the window, a quarter of it for each of the four samples.
    for (int sample = 0; sample < 4; ++sample) want += f.damage(random, 10, 4096 / (4 * 4), true);
    EXPECT_EQ(target.damage, want) << step;
    EXPECT_EQ(a.phase, step == 4 ? -1 : 3);
  }
  // Sixteen samples struck the same creature, and its id is still listed once.
  EXPECT_EQ(a.hit_ids, std::vector<std::int32_t>{target.id});
  // Another blade stops at its first hit.
  Fight g;
  g.blade(3, 2).hit_start = 0;
  auto& other = g.creature();
  g.arm(3);
  std::uint32_t r = g.world.random.state;
  EXPECT_EQ(g.check(4096), 1u);
  EXPECT_EQ(other.damage, g.damage(r, 10, 4096, true));
  EXPECT_EQ(g.world.combat.attack.phase, -1);
}

TEST(CheckAttack, BladeTargetsOutOfReachBehindOrOverAreMissed) {
  struct Case {
    const char* what;
    std::int32_t x, y, z;
    bool hit;
  };
  // The near point is 500 ahead and the radius is 600. A target at 0 is 500 behind that point and
  // is struck; at -200 it is 700 behind and is missed. The blade ends at 4000, so 5200 is 1200
  // past it.
  const Case cases[] = {
      {"ahead", 0, 0, 3000, true},
      {"beyond the box", 0, 0, 5200, false},
      {"across, within the margin and radius", 1000, 0, 3000, true},
      {"across, past them", 1200, 0, 3000, false},
      {"behind the near point within the radius", 0, 0, 0, true},
      {"behind it past the radius", 0, 0, -200, false},
      {"behind", 0, 0, -1200, false},
      {"below the blade", 0, 12000, 3000, false},
  };
  for (const Case& k : cases) {
    Fight f;
    f.blade(3).hit_start = 0;
    f.creature().position = {k.x, k.y, k.z};
    f.arm(3);
    EXPECT_EQ(f.check(4096) != 0, k.hit) << k.what;
  }
  // Nothing is struck once the game is over.
  Fight f;
  f.blade(3).hit_start = 0;
  f.creature();
  f.arm(3);
  f.world.play_state = game::PlayState::GameOver;
  EXPECT_EQ(f.check(4096), 0u);
}

// A long blade strikes a target whose centre lies within 12288 of its near
// point (500 along the aim) as the root reads the distance: 12330 reads
// 12288, 12331 reads 12330.
TEST(CheckAttack, ABladeReachesNoFartherThan12288FromItsNearPoint) {
  for (const auto& [z, hit] : {std::pair{500 + 12330, true}, std::pair{500 + 12331, false}}) {
    Fight f;
    auto& a = f.blade(3);
    a.hit_start = 0;
    // Long enough to pass both targets, so only the limit on distance can part them.
    a.reach = 20000;
    f.creature().position = {0, 0, z};
    f.arm(3);
    EXPECT_EQ(f.check(4096) != 0, hit) << z;
  }
}

TEST(CheckAttack, AShotWithoutIntervalFiresOnce) {
  Fight f;
  AttackKind& gun = f.kind(32);
  gun.reach = 20000;
  gun.damage = 40;
  gun.shots = 3;
  gun.rays_per_shot = 1;
  gun.hurt_kind = 3;
  gun.hit_length = 8;
  auto& target = f.creature();
  auto& a = f.arm(32);
  // The kind allows three shots, but its interval is 0, so the first shot also finishes the
  // attack.
  EXPECT_EQ(f.check(4096), 1u);
  EXPECT_EQ(a.shots_fired, 1);
  EXPECT_EQ(a.shots_left, 99);
  EXPECT_EQ(a.phase, -1);
  EXPECT_GT(target.damage, 0);
  EXPECT_EQ(a.reach, (cb::Point{0, 0, 20000}));  // no spread: the ray straight along the aim
  EXPECT_EQ(f.world.save.stats.shots, 1);
  EXPECT_EQ(f.world.vibration.last_pattern, 5);
  // Finished: the next step only clears it.
  EXPECT_EQ(f.check(8192), 0u);
  EXPECT_EQ(a.shots_fired, 1);

  // With an interval, one shot per interval of the window, up to `shots`.
  Fight g;
  AttackKind& burst = g.kind(33);
  burst = gun;
  // One shot to a keyframe: at keyframe 2 two have been fired and phase 2 marks the burst as still
  // going. By keyframe 8 there would be time for more, but the count ends at the kind's 3.
  burst.shot_interval = 4096;
  g.creature();
  auto& b = g.arm(33);
  g.check(4096 * 2);
  EXPECT_EQ(b.shots_fired, 2);
  EXPECT_EQ(b.phase, 2);
  g.check(4096 * 8);
  EXPECT_EQ(b.shots_fired, 3);
  EXPECT_EQ(b.phase, -1);
}

TEST(CheckAttack, StatisticsStopAt50000) {
  struct Case {
    std::uint16_t before, after;
  };
  // The counters are 16 bits wide and would wrap after 65535; they stay at 50000 instead. One
  // strike of kind 2 raises all three.
  for (const Case k : {Case{49998, 49999}, Case{49999, 50000}, Case{50000, 50000}}) {
    Fight f;
    f.blade(2).hit_start = 0;
    f.creature();
    f.arm(2);
    f.world.save.stats.blows = k.before;
    f.world.save.stats.blow_hits = k.before;
    f.world.save.stats.strong_attacks = k.before;
    f.check(4096);
    EXPECT_EQ(f.world.save.stats.blows, k.after);
    EXPECT_EQ(f.world.save.stats.blow_hits, k.after);
    EXPECT_EQ(f.world.save.stats.strong_attacks, k.after);
  }
}

// In apply_hit the first flag and slot give the attacker, with true for a creature, and the second
// pair gives the target, with true for a character. The last number is the share of the damage,
// where 4096 is the whole.
TEST(ApplyHit, ASecondHitOnOneCharacterDamagesSilently) {
  Fight f;
  f.blade(0);
  auto& target = f.creature();
  f.arm(0);
  const std::uint32_t starts = f.world.vibration.starts;
  EXPECT_EQ(cb::apply_hit(f.world, &f.sound, false, 0, true, 0, {1, 2, 3}, 4096), 1u);
  EXPECT_EQ(f.sound.heard, (std::vector<Heard>{{"at", 1297, 192, 0, 0}}));
  EXPECT_EQ(f.world.vibration.starts, starts + 1);
  EXPECT_EQ(f.world.vibration.last_pattern, 6);
  const std::int32_t first = target.damage;
  EXPECT_GT(first, 0);
  // The first hit marked slot 0 as struck, so this one only adds damage. Without the mark a blade
  // that samples several times would repeat the sound and the rumble.
  EXPECT_EQ(cb::apply_hit(f.world, &f.sound, false, 0, true, 0, {1, 2, 3}, 4096), 1u);
  EXPECT_EQ(f.sound.heard.size(), 1u);
  EXPECT_EQ(f.world.vibration.starts, starts + 1);
  EXPECT_GT(target.damage, first);
  EXPECT_EQ(target.attack_received, 0);
  // Slots from 31 up share bit 31.
  f.creature(33);
  // The sound may be null, which makes the hit silent. 33 is past the last bit, so the result
  // names only the shared one.
  EXPECT_EQ(cb::apply_hit(f.world, nullptr, false, 0, true, 33, {1, 2, 3}, 4096), 1u << 31);
}

TEST(ApplyHit, ARunningMotorCutsInsteadOfAHitSound) {
  for (bool motor : {false, true}) {
    Fight f;
    f.blade(2);
    f.creature();
    f.arm(2);
    // 0x120000 is above 0x100000, so the motor is running; 0 is a motor at rest.
    f.world.combat.loop_level_1 = motor ? 0x120000 : 0;
    cb::apply_hit(f.world, &f.sound, false, 0, true, 0, {1, 2, 3}, 4096);
    if (motor) {
      // The cut starts loop 1300 at level 128 in place of hit sound 1316. Attenuation is 255 less
      // the level, here 127.
      EXPECT_EQ(f.sound.heard, (std::vector<Heard>{{"start", 1300, 5, 255 - 128, 0}}));
      EXPECT_EQ(f.world.combat.loop_level_0, 0x100000 + 128 * 4096);
      // The motor adds 200 points.
      EXPECT_GT(f.world.chars.slots[0].damage, 200 * 4096 * 4 * 7 / 8);
    } else {
      EXPECT_EQ(f.sound.heard, (std::vector<Heard>{{"at", 1316, 192, 0, 0}}));
    }
  }
}

TEST(ApplyHit, ThePlayerHitByACreature) {
  Fight f;
  f.blade(1).push = 1000;
  auto& c = f.creature(2);
  c.attack.kind = 1;
  c.attack.near_point = {0, 0, 1000};
  c.attack.reach = {0, 0, 3000};
  // The player has no slot, so he is reported as all 32 bits, and the creature's own hit mask is
  // filled the same way.
  EXPECT_EQ(cb::apply_hit(f.world, nullptr, true, 2, false, 0, {0, 0, 0}, 4096), 0xFFFFFFFFu);
  // The attacker's slot index.
  EXPECT_EQ(f.world.corve.hold_id, 2);
  EXPECT_EQ(f.world.corve.attack_received, 1);
  EXPECT_GT(f.world.corve.damage, 0);
  EXPECT_LT(f.world.corve.damage, 10 * 4096 * 9 / 8 + 1);  // not x4: he is no character
  // The push of 1000 goes along the blade, which here points straight down +z.
  EXPECT_EQ(f.world.corve.hit_vector, (std::array<std::int32_t, 3>{0, 0, 1000}));
  EXPECT_EQ(c.attack.hit_mask, 0xFFFFFFFFu);
}

TEST(ApplyHit, BloodNeedsDamageOrPushAndAnAmount) {
  struct Case {
    std::uint16_t damage, push;
    std::uint8_t group;
    bool blood;
  };
  // The sound group also serves as the amount of blood: 1 and 7 spill, 0 and 8 do not. Either
  // damage or push is enough, but with both at 0 even group 3 spills nothing.
  const Case cases[] = {{0, 0, 3, false}, {5, 0, 0, false}, {5, 0, 8, false},
                        {5, 0, 7, true},  {0, 5, 1, true}};
  for (const Case& k : cases) {
    Fight f;
    AttackKind& a = f.blade(0);
    a.damage = k.damage;
    a.push = k.push;
    a.sound_group = k.group;
    f.creature();
    f.arm(0);
    cb::apply_hit(f.world, nullptr, false, 0, true, 0, {1, 2, 3}, 4096);
    // The braces turn the 8-bit group into an int, as it would otherwise print as a character.
    EXPECT_EQ(f.world.effects.spills.size(), k.blood ? 1u : 0u) << k.damage << " " << k.push << " " << int{k.group};
  }
}

TEST(ApplyHit, BloodKindsByTargetKind) {
  struct Case {
    std::int32_t target;
    std::uint8_t attack;
    std::uint16_t flags;
    std::int32_t kind, amount;  // kind 0: no blood
  };
  // The group is 3 throughout, so an amount of 3 is the group passed on. Target 21 gives 1, target
  // 22 gives 7, and attack 34 on target 36 gives 4 instead. Target 44 does not bleed at all.
  const Case cases[] = {
      {2, 0, 0, 2, 3},   {3, 0, 0, 2, 3},    {4, 0, 0, 6, 3},   {5, 0, 0, 6, 3},   {6, 0, 0, 3, 3},
      {8, 0, 0, 3, 3},   {9, 0, 0, 3, 3},    {7, 0, 0, 4, 3},   {10, 0, 0, 8, 3},  {11, 0, 0, 5, 3},
      {12, 0, 0, 9, 3},  {14, 0, 0, 7, 3},   {15, 0, 0, 10, 3}, {20, 0, 0, 10, 3}, {16, 0, 0, 11, 3},
      {18, 0, 0, 11, 3}, {21, 0, 0, 12, 1},  {22, 0, 0, 16, 7}, {23, 0, 4, 16, 3}, {36, 34, 0, 16, 4},
      {44, 0, 0, 0, 0},  {30, 0, 0, 16, 3},  {13, 0, 0, 16, 3},
  };
  for (const Case& k : cases) {
    Fight f;
    f.blade(k.attack).sound_group = 3;
    f.creature(0, k.target).flags = k.flags;
    f.arm(k.attack);
    cb::apply_hit(f.world, nullptr, false, 0, true, 0, {1, 2, 3}, 4096);
    if (k.kind == 0) {
      EXPECT_TRUE(f.world.effects.spills.empty()) << k.target;
      continue;
    }
    ASSERT_EQ(f.world.effects.spills.size(), 1u) << k.target;
    EXPECT_EQ(f.world.effects.spills[0].kind, k.kind) << k.target;
    EXPECT_EQ(f.world.effects.spills[0].amount, k.amount) << k.target;
  }
  // The player while his health is not negative.
  Fight f;
  f.blade(0).sound_group = 2;
  auto& c = f.creature(1);
  c.attack.kind = 0;
  cb::apply_hit(f.world, nullptr, true, 1, false, 0, {1, 2, 3}, 4096);
  ASSERT_EQ(f.world.effects.spills.size(), 1u);
  EXPECT_EQ(f.world.effects.spills[0].kind, 1);
}

TEST(WeaponLoops, LevelsStartsUpdatesAndStops) {
  Fight f;
  namespace w = cb::weapons;
  // A loop's level is 0x100000 plus 4096 for each step of loudness, and 0 when it is off. Its
  // sound number is 1300 plus the channel.
  EXPECT_TRUE(w::set_weapon_loop(f.world, &f.sound, 1, 100, -3));
  EXPECT_EQ(f.world.combat.loop_level_1, 0x100000 + 100 * 4096);
  // 300 is held to 255, and 0x100000 + 255 * 4096 = 0x1FF000, which gives the attenuation of 0 in
  // the first update below.
  EXPECT_TRUE(w::set_weapon_loop(f.world, &f.sound, 1, 300, -3));
  EXPECT_EQ(f.world.combat.loop_level_1, 0x1FF000);
  // Decay: 512 a unit of step time.
  EXPECT_TRUE(w::set_weapon_loop(f.world, &f.sound, 1, -1, -3));
  EXPECT_EQ(f.world.combat.loop_level_1, 0x1FF000 - 136 * 512);
  EXPECT_EQ(f.sound.heard, (std::vector<Heard>{{"start", 1301, 5, 255 - 100, -3},
                                               {"update", 1301, 5, 0, -3},
                                               {"update", 1301, 5, 255 - ((0x1FF000 - 136 * 512 - 0x100000) >> 12), -3}}));
  // A step time of 0 stops every loop touched.
  f.world.combat.loop_level_0 = f.world.combat.loop_level_2 = 0x180000;
  // Sets the two other levels by hand so that the zeros below mean something.
  f.world.clock.delta_time = 0;
  f.sound.heard.clear();
  EXPECT_FALSE(w::set_weapon_loop(f.world, &f.sound, 3, 200, 0));
  w::stop_weapon_sounds(f.world, &f.sound);
  EXPECT_EQ(f.world.combat.loop_level_0, 0);
  EXPECT_EQ(f.world.combat.loop_level_1, 0);
  EXPECT_EQ(f.world.combat.loop_level_2, 0);
  // The first entry comes from the call on channel 3. The four after it are stop_weapon_sounds,
  // which keys off 1300, 1302, 1301 and 1303 in that order, whether or not the loop is already
  // off.
  EXPECT_EQ(f.sound.heard, (std::vector<Heard>{{"off", 1303, 0, 0, 0},
                                               {"off", 1300, 0, 0, 0},
                                               {"off", 1302, 0, 0, 0},
                                               {"off", 1301, 0, 0, 0},
                                               {"off", 1303, 0, 0, 0}}));
  // Channel 0 keeps its own pitch.
  f.world.clock.delta_time = 68;
  f.sound.heard.clear();
  // The -9 is passed in, yet the sound starts with a pitch of 0.
  w::set_weapon_loop(f.world, &f.sound, 0, 10, -9);
  EXPECT_EQ(f.sound.heard, (std::vector<Heard>{{"start", 1300, 5, 255 - 10, 0}}));
}

TEST(MotorSounds, ByClass) {
  namespace w = cb::weapons;
  Fight f;
  auto& c = f.world.combat;
  f.world.save.map = 7;
  w::step_motor_sounds(f.world, &f.sound, 5, 0);  // start
  EXPECT_EQ(c.motor_level, 32);
  EXPECT_EQ(c.motor_map, 7);
  EXPECT_EQ(c.motor_flags, 1);
  EXPECT_EQ(c.loop_level_1, 0x100000 + 32 * 4096);
  EXPECT_EQ(c.loop_level_0, 0);

  Fight d;
  auto& m = d.world.combat;
  d.world.save.map = 3;
  w::step_motor_sounds(d.world, &d.sound, 2, 4);  // running, first in this map
  // 6 is the running bit 2 together with the idle bit 4, and both loops start at the motor's
  // level. The idle call below finds bit 4 already set and changes no flag.
  EXPECT_EQ(m.motor_flags, 6);
  EXPECT_EQ(m.motor_map, 3);
  EXPECT_EQ(m.loop_level_1, 0x100000 + 32 * 4096);
  EXPECT_EQ(m.loop_level_2, 0x100000 + 32 * 4096);
  w::step_motor_sounds(d.world, &d.sound, 2, 1);  // idle
  EXPECT_EQ(m.motor_flags, 6 | 4);
  w::step_motor_sounds(d.world, &d.sound, 2, 2);  // run down by the step's ticks: 136 is two
  // 32 less two ticks is 30, and the pitch falls by the same 2. Only the idle loop follows it
  // down; the running loop is off.
  EXPECT_EQ(m.motor_level, 30);
  EXPECT_EQ(m.motor_pitch, -2);
  EXPECT_EQ(m.loop_level_1, 0);
  EXPECT_EQ(m.loop_level_2, 0x100000 + 30 * 4096);
  d.world.corve.motor_timer = 100;
  d.world.combat.attack.phase = 3;
  // Fifteen more steps of two ticks take the last 30 off the level. Reaching 0 also ends the motor
  // timer and the attack, which are set just above so that their clearing can be seen.
  for (int k = 0; k < 15; ++k) w::step_motor_sounds(d.world, &d.sound, 2, 2);
  EXPECT_EQ(m.motor_level, 0);
  EXPECT_EQ(m.motor_flags, 0);
  EXPECT_EQ(m.loop_level_2, 0);
  EXPECT_EQ(d.world.corve.motor_timer, 0);
  EXPECT_EQ(d.world.combat.attack.phase, 0);

  Fight s;
  auto& n = s.world.combat;
  // Running without the idle bit, which is the state that a stop acts on. With bit 4 also set, as
  // in the second half, the same call leaves everything as it was.
  n.motor_flags = 2;
  n.loop_level_1 = 0x150000;
  s.world.corve.motor_timer = 50;
  w::step_motor_sounds(s.world, &s.sound, 2, 3);  // stop
  EXPECT_EQ(n.motor_flags, 0);
  EXPECT_EQ(n.loop_level_1, 0);
  EXPECT_EQ(s.world.corve.motor_timer, 0);
  n.motor_flags = 6;
  n.loop_level_1 = 0x150000;
  w::step_motor_sounds(s.world, &s.sound, 2, 3);  // the idle loop runs: nothing
  EXPECT_EQ(n.motor_flags, 6);
  EXPECT_EQ(n.loop_level_1, 0x150000);
}

TEST(Named, TheCombatValuesFollowTheRecords) {
  Fight f;
  // The held weapon is an index into the attack kinds, so the two settings below are the record
  // that the values describe.
  f.world.held.weapon = 32;
  f.kind(32).reach = 20000;
  f.kind(32).hurt_kind = 3;
  auto& a = f.arm(32);
  a.hit_mask = 3;
  a.hit_ids = {11, 12};
  f.world.combat.loop_level_0 = 0x120000;
  const auto values = cb::named(f.world);
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[0].first, "combat.held.info");
  EXPECT_EQ(values[1].second, engine::named::Value("gun"));
  // The mask comes first and the ids of those struck follow it, in the order in which they were
  // added.
  EXPECT_EQ(values[3].second, engine::named::Value(std::vector<engine::named::Value>{
                                  engine::named::Value(std::int64_t{3}), engine::named::Value(std::int64_t{11}),
                                  engine::named::Value(std::int64_t{12})}));
  // -1 is no weapon, and it must give a plain answer without reading the table.
  f.world.held.weapon = -1;
  EXPECT_EQ(cb::named(f.world)[1].second, engine::named::Value("none"));
}

}  // namespace
}  // namespace game_combat_test
