/*
 * Checks which sound a footstep makes, how high and loud it is, and at which keyframes it plays.
 * footstep_sound picks the sound from the ground kind, map, room and place and draws two pitches;
 * step_rule decides whether a foot lands now, by mark bits that last from call to call.
 * play_footsteps and npc_footsteps bring a landing foot to the sound sinks, for the player and for
 * other characters. Walking pitches stay below 32 and running ones start there, which is also the
 * limit where the player's step turns loud.
 */
#include "game/src/chars/footsteps.hpp"

#include <gtest/gtest.h>

#include "game/tests/corve/corve_fixture.hpp"

namespace game_chars_footsteps_test {
namespace {

using game::testing::CorveWorld;
namespace fs = game::chars::footsteps;

TEST(Footsteps, SoundByGroundMapRoomAndSpot) {
  struct Case {
    std::uint8_t kind;
    std::int32_t map, room, x, y, z;
    std::uint32_t sound;
  };
  // Near pairs show what decides. Kind 8 on map 10 gives 1389 at x 0x5F000 but 1330 one unit
  // lower. Kind 3 on map 35 gives 1346 at height 0 in room 21, while in room 20 it gives 1312 at
  // height 0 and 1346 at height 1.
  for (const auto& c : {Case{12, 1, 0, 0, 0, 0, 1311}, Case{2, 1, 0, 0, 0, 0, 1389}, Case{3, 1, 0, 0, 0, 0, 1312},
                        Case{5, 24, 0, 0, 0, 0, 1543}, Case{5, 1, 0, 0, 0, 0, 1557}, Case{11, 1, 0, 0, 0, 0, 1332},
                        Case{8, 10, 0, 0x5F000, 0, -0x21000, 1389}, Case{8, 10, 0, 0x5EFFF, 0, -0x21000, 1330},
                        Case{9, 2, 0, 0, 0, 0, 1388}, Case{9, 3, 0, 0, 0, 0, 1331},
                        Case{3, 25, 0, 0xA5000, 0, 0x3A800, 1565}, Case{3, 25, 0, -0xA0199, 0, 0x1ACCC, 1600},
                        Case{3, 33, 0, -0xA0199, 0, 0x1ACCC, 1600}, Case{3, 34, 18, 0, 0, 0, 1608},
                        Case{1, 35, 21, 0, 0, 0, 1311}, Case{3, 35, 21, 0, 0, 0, 1346}, Case{3, 35, 20, 0, 1, 0, 1346},
                        Case{3, 35, 20, 0, 0, 0, 1312}, Case{4, 37, 0, 0, 0, 0, 1332}}) {
    CorveWorld t;
    t.world.save.map = c.map;
    t.world.save.room = c.room;
    t.c().x = c.x;
    t.c().y = c.y;
    t.c().z = c.z;
    // Two random states for each case, since the sound must not depend on the draws.
    for (const std::uint32_t seed : {1234u, 0x9E3779B9u}) {
      t.world.random.state = seed;
      const auto s = fs::footstep_sound(t.world, c.kind);
      EXPECT_EQ(s.sound, c.sound) << int{c.kind} << " on map " << c.map;
      // Two draws, whatever the kind and map.
      std::uint32_t r = seed;
      // The first draw makes the walking pitch and the second the running one, so their order
      // counts.
      r = game::maths::step_random(r);
      const std::uint32_t r1 = r;
      r = game::maths::step_random(r);
      EXPECT_EQ(t.world.random.state, r);
      const bool narrow = c.kind == 5 || c.kind == 6 || c.kind == 10 || c.kind == 11;
      // The narrow range is -4 to 3 and the wide one -16 to 15; for running they are 56 to 71 and
      // 32 to 95.
      EXPECT_EQ(s.walk_pitch, narrow ? static_cast<int>((r1 >> 17) & 7) - 4 : static_cast<int>((r1 >> 17) & 31) - 16);
      EXPECT_EQ(s.run_pitch, narrow ? 56 + ((r >> 17) & 15) : 32 + ((r >> 17) & 63));
    }
  }
}

// Every spot's box holds its edges and nothing beyond: each corner is in,
// one unit past each side is out.
TEST(Footsteps, EachSpotsBoxEdgeByEdge) {
  struct Spot {
    std::uint8_t kind;
    std::int32_t map, x0, x1, z0, z1;
    std::uint32_t in, out;
  };
  constexpr std::int32_t OPEN = 0x7FFFFF00;  // a side without a bound
  const Spot spots[] = {
      {8, 10, 0x5F000, 0x69000, -0x21000, -0x1C000, 1389, 1330},
      {3, 25, 0xA5000, OPEN, 0x3A800, 0x3D800, 1565, 1312},
      {3, 25, -OPEN, 0x70199, -0x65733, -0x62800, 1565, 1312},
      {3, 33, -0xA0199, -0x9E800, 0x1ACCC, 0x1B666, 1600, 1312},
      {3, 25, -0xA0199, -0x9E800, 0x10CCC, 0x11800, 1600, 1312},
      {3, 33, -0xAA000, -0xA5CCC, -0x10666, -0xE599, 1600, 1312},
      {3, 33, -0xACB33, -0xAAE66, -0x18E66, -0x15400, 1600, 1312},
      {3, 33, -0xAA47A, -0xA5D99, -0x23666, -0x22599, 1600, 1312},
  };
  for (const Spot& b : spots) {
    struct Point {
      std::int32_t x, z;
      bool in;
    };
    // An open side has no edge to stand on, so the opposite bound serves for both x values. With x
    // from -OPEN to 0x70199, both corners stand at 0x70199, and no point is made beyond the open
    // side.
    const std::int32_t lo_x = b.x0 == -OPEN ? b.x1 : b.x0, hi_x = b.x1 == OPEN ? b.x0 : b.x1;
    std::vector<Point> points = {{lo_x, b.z0, true}, {hi_x, b.z1, true}, {lo_x, b.z0 - 1, false}, {hi_x, b.z1 + 1, false}};
    if (b.x0 != -OPEN) points.push_back({b.x0 - 1, b.z0, false});
    if (b.x1 != OPEN) points.push_back({b.x1 + 1, b.z1, false});
    for (const Point& p : points) {
      CorveWorld t;
      t.world.save.map = b.map;
      t.c().x = p.x;
      t.c().z = p.z;
      EXPECT_EQ(fs::footstep_sound(t.world, b.kind).sound, p.in ? b.in : b.out)
          << "map " << b.map << " at " << p.x << ", " << p.z;
    }
  }
}

// The keyframes at which the rule plays while an animation runs through `keys`.
std::vector<std::pair<int, std::uint32_t>> walk(std::initializer_list<int> keys, int a, int b) {
  // The marks outlive each call, which keeps a foot from sounding again at every keyframe after
  // its own.
  std::uint32_t marks = 0;
  std::vector<std::pair<int, std::uint32_t>> out;
  for (int k : keys) {
    const std::uint32_t before = marks;
    // Clearing the earlier bits leaves the one this call set, which tells the foot that sounded.
    if (fs::step_rule(marks, 13, k, 13, a, b)) out.emplace_back(k, marks & ~before);
  }
  return out;
}

TEST(Footsteps, EachFootOnceAPass) {
  using Played = std::vector<std::pair<int, std::uint32_t>>;
  // A sounds at 6 and then stays silent through 9 to 15, its mark being set. Each mark must be
  // free again when the second pass reaches its foot, or that pass would make no sound.
  EXPECT_EQ(walk({0, 3, 6, 9, 12, 15, 18, 21, 24, 0, 6, 18}, 6, 18),
            (Played{{6, fs::MARK_A}, {18, fs::MARK_B}, {6, fs::MARK_A}, {18, fs::MARK_B}}));
  // B may come before A: the rule goes by the keyframes given, not by the order of the feet.
  EXPECT_EQ(walk({150, 161, 163, 164, 170}, 164, 161), (Played{{161, fs::MARK_B}, {164, fs::MARK_A}}));
  // A jump from 5 to 20 passes both feet: one now, the other next step.
  EXPECT_EQ(walk({5, 20, 21}, 6, 18), (Played{{20, fs::MARK_B}, {21, fs::MARK_A}}));
  std::uint32_t marks = fs::MARK_A;
  EXPECT_FALSE(fs::step_rule(marks, 12, 6, 13, 6, 18));  // another status: nothing, marks kept
  EXPECT_EQ(marks, fs::MARK_A);
}

TEST(Footsteps, ThePlayersLoudnessAndNoise) {
  struct Case {
    std::int32_t status;
    std::int8_t pitch;
    std::int32_t volume;
    std::uint8_t noise;
  };
  // Below pitch 32 the status sets the loudness: the odd statuses 11 to 27
  // are soft at their two ends (11, 13 and 25, 27).
  for (const auto& c : {Case{13, 40, 0x80 ^ 0xFF, 0x68}, Case{13, -3, 24 ^ 0xFF, 0xFD}, Case{15, 0, 64 ^ 0xFF, 16},
                        Case{27, 1, 24 ^ 0xFF, 1}, Case{30, 0, 64 ^ 0xFF, 16}, Case{13, 32, 0x80 ^ 0xFF, 0x60},
                        Case{13, 31, 24 ^ 0xFF, 31}, Case{11, 0, 24 ^ 0xFF, 0}, Case{9, 0, 64 ^ 0xFF, 16},
                        Case{23, 0, 64 ^ 0xFF, 16}, Case{25, 0, 24 ^ 0xFF, 0}, Case{29, 0, 64 ^ 0xFF, 16},
                        Case{12, 0, 64 ^ 0xFF, 16}}) {
    CorveWorld t;
    const auto [played, noise] =
        fs::play_footsteps(t.world, t.sinks, c.status, 20, {0, 0, 0}, c.status, 6, 18, 1311, c.pitch);
    EXPECT_TRUE(played);
    EXPECT_EQ(noise, c.noise) << c.status << " " << int{c.pitch};
    ASSERT_EQ(t.sinks.pitched.size(), 1u);
    EXPECT_EQ(t.sinks.pitched[0].b, c.volume);
    EXPECT_EQ(t.sinks.pitched[0].c, c.pitch);
  }
}

TEST(Footsteps, ACharactersStepUsesItsOwnMarks) {
  CorveWorld t;
  auto& s = t.slot(1);
  s.anim.status = 9;
  s.anim.keyframe = 10;  // past A, before B
  fs::npc_footsteps(t.world, t.sinks, 1, 9, 6, 18, 1312, 3);
  // The same keyframe again must be silent, as the first call left mark A in the slot.
  fs::npc_footsteps(t.world, t.sinks, 1, 9, 6, 18, 1312, 3);
  ASSERT_EQ(t.sinks.pitched.size(), 1u);
  // Pitch 3 is below 32, yet the step has the full 0x80: the softening by status is the player's
  // alone.
  EXPECT_EQ(t.sinks.pitched[0].b, 0x80 ^ 0xFF);
  EXPECT_EQ(t.world.chars.slots[1].npc.words[5], static_cast<std::int32_t>(fs::MARK_A));
  // The player's flags must stay untouched by another character's step.
  EXPECT_EQ(t.c().flags, 0u);
}

TEST(Footsteps, TheGroundUnderACharacter) {
  CorveWorld t;
  t.slot(0);
  t.world.random.state = 7;
  const auto s = game::chars::npc::ground_footsteps(t.world, 0);
  EXPECT_EQ(s.sound, 1311u);  // no floor known
  // The random state moves on even when there is no floor to read.
  EXPECT_NE(t.world.random.state, 7u);
}

}  // namespace
}  // namespace game_chars_footsteps_test
