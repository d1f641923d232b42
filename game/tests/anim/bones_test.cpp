/*
 * Checks how bones are set up from an animation, how refresh composes world transforms from parent
 * to child, and how turn rotates a bone. Rotations are fixed point with 4096 as one, and a full
 * turn is 4096 angle units. The tests write parents and local transforms straight into the bone
 * list, then read back the world values; fresh tells whether those count as up to date.
 */
#include "game/src/anim/bones.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/src/anim/playback.hpp"

namespace game_anim_bones_test {
namespace {

using game::anim::bones::Bones;
using game::anim::bones::IDENTITY;
using game::records::anims::Anim;

// One turn in 4096 entries, with 4096 standing for 1: entry 1024 is 4096 and entry 3072 is −4096.
std::vector<std::int16_t> sine_table() {
  std::vector<std::int16_t> t(4096);
  for (std::size_t k = 0; k < t.size(); ++k)
    t[k] = static_cast<std::int16_t>(std::lround(std::sin(2 * 3.14159265358979323846 * static_cast<double>(k) / 4096) * 4096));
  return t;
}

Anim three_bones() {
  Anim a;
  a.bone_count = 3;
  a.scale_log2 = 2;
  a.bones.resize(3);
  // 0x80 as the second and third number has the top bit set, so bone 1 starts from the identity
  // and its offset; the zeros of bone 2 leave its old rotation and translation alone.
  a.bones[1] = {0, static_cast<std::int8_t>(0x80), static_cast<std::int8_t>(0x80), {1, -2, 3}};
  a.bones[2] = {1, 0, 0, {9, 9, 9}};
  return a;
}

TEST(InitBones, RootIsIdentityAndDescribedBonesStart) {
  Bones b;
  b.grow(5);
  b.list[2].rotation[0][0] = 77;
  b.list[2].translation = {5, 6, 7};
  b.list[4].translation = {8, 8, 8};
  b.list[0].fresh = 1;
  game::anim::playback::init_bones(three_bones(), b);
  ASSERT_EQ(b.list.size(), 5u);  // never shortened
  EXPECT_FALSE(b.list[0].parent);
  EXPECT_EQ(b.list[0].rotation, IDENTITY);
  EXPECT_EQ(b.list[0].fresh, 0u);
  EXPECT_EQ(b.list[1].parent, 0u);
  EXPECT_EQ(b.list[1].rotation, IDENTITY);
  // The offset is scaled by two to the power scale_log2: {1, −2, 3} × 4.
  EXPECT_EQ(b.list[1].translation, (std::array<std::int32_t, 3>{4, -8, 12}));
  // Neither top bit: the old transforms stay.
  EXPECT_EQ(b.list[2].rotation[0][0], 77);
  EXPECT_EQ(b.list[2].translation, (std::array<std::int32_t, 3>{5, 6, 7}));
  EXPECT_EQ(b.list[4].translation, (std::array<std::int32_t, 3>{8, 8, 8}));
}

TEST(InitBones, NoBonesLeavesTheRoot) {
  for (std::uint8_t count : {0, 1}) {
    Anim a;
    a.bone_count = count;
    Bones b;
    game::anim::playback::init_bones(a, b);
    ASSERT_EQ(b.list.size(), 1u);
    EXPECT_EQ(b.list[0].rotation, IDENTITY);
  }
}

TEST(InitBones, TopBitOfTheParentMeansNone) {
  Anim a = three_bones();
  // The low bits still say 1, which is a bone in the list, yet the top bit decides.
  a.bones[2].parent = static_cast<std::int8_t>(0x81);
  Bones b;
  game::anim::playback::init_bones(a, b);
  EXPECT_FALSE(b.list[2].parent);
}

Bones chain() {
  Bones b;
  b.grow(3);
  b.list[0].rotation = {{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}};  // a quarter about z
  b.list[0].translation = {100, 200, 300};
  b.list[1].parent = 0;
  b.list[1].rotation = IDENTITY;
  b.list[1].translation = {4096, 0, 0};
  b.list[2].parent = 1;
  b.list[2].rotation = IDENTITY;
  b.list[2].translation = {0, 8192, 0};
  return b;
}

TEST(Refresh, ChildMakesItsStaleParentsFirst) {
  Bones b = chain();
  b.refresh(2);
  for (const auto& bone : b.list) EXPECT_EQ(bone.fresh, 1u);
  // The root's quarter turn sends x to y: (4096, 0, 0) becomes (0, 4096, 0) and is added to (100,
  // 200, 300). The same turn sends bone 2's y offset to −x.
  EXPECT_EQ(b.list[1].world_translation, (std::array<std::int32_t, 3>{100, 4296, 300}));
  EXPECT_EQ(b.list[2].world_translation, (std::array<std::int32_t, 3>{100 - 8192, 4296, 300}));
  EXPECT_EQ(b.list[2].world_rotation, b.list[0].rotation);
}

TEST(Refresh, FreshBonesAreMadeOnce) {
  Bones b = chain();
  b.refresh(1);
  // Neither change shows at the next refresh, because both bones still count as fresh.
  b.list[1].translation = {0, 0, 0};
  b.list[0].translation = {0, 0, 0};
  b.refresh(1);
  EXPECT_EQ(b.list[1].world_translation, (std::array<std::int32_t, 3>{100, 4296, 300}));
  b.list[1].fresh = 0;  // posing marks it stale; the parent stays made
  b.refresh(1);
  EXPECT_EQ(b.list[1].world_translation, (std::array<std::int32_t, 3>{100, 200, 300}));
}

TEST(Refresh, RotationClampsAndTranslationDoesNot) {
  Bones b;
  b.grow(2);
  b.list[0].rotation = {{{30000, 0, 0}, {0, -30000, 0}, {0, 0, 4096}}};
  b.list[0].translation = {0x7FFFFFF0, 0, 0};
  b.list[1].parent = 0;
  b.list[1].rotation = {{{8192, 0, 0}, {0, 8192, 0}, {0, 0, 4096}}};
  b.list[1].translation = {4096, 0, 0};
  b.refresh(1);
  // 30000 × 8192 / 4096 = 60000 is beyond 16 bits and stops at 32767; its negative stops at
  // −32768.
  EXPECT_EQ(b.list[1].world_rotation[0][0], 32767);
  EXPECT_EQ(b.list[1].world_rotation[1][1], -32768);
  // 0x7FFFFFF0 + 30000 wraps in 32 bits rather than stopping at a bound.
  EXPECT_EQ(b.list[1].world_translation[0], static_cast<std::int32_t>(0x7FFFFFF0u + 30000u));
}

TEST(Refresh, BadParentsEnd) {
  Bones b;
  b.grow(3);
  for (auto& bone : b.list) {
    bone.rotation = IDENTITY;
    bone.translation = {1, 0, 0};
  }
  b.list[0].parent = 9;  // outside the list: no parent
  b.list[1].parent = 2;  // 1 and 2 hang from each other
  b.list[2].parent = 1;
  b.refresh(0);
  EXPECT_EQ(b.list[0].world_translation[0], 1);
  b.refresh(1);
  // Following the parents has to end with both bones made; which world values they get is left
  // open here.
  EXPECT_EQ(b.list[1].fresh, 1u);
  EXPECT_EQ(b.list[2].fresh, 1u);
  b.refresh(7);  // outside the list: nothing
}

TEST(Turn, NoAnglesKeepTheRotationAndAQuarterTurns) {
  const auto sines = sine_table();
  Bones b;
  b.grow(1);
  // 2896 is about 4096 × sin 45°, so this is an eighth of a turn about x, which zero angles must
  // give back without rounding.
  b.list[0].rotation = {{{4096, 0, 0}, {0, 2896, -2896}, {0, 2896, 2896}}};
  const auto before = b.list[0].rotation;
  b.turn(sines, 0, 0, 0, 0);
  EXPECT_EQ(b.list[0].rotation, before);
  b.list[0].rotation = IDENTITY;
  b.turn(sines, 0, 0, 1024, 0);
  game::maths::Matrix quarter{};
  game::maths::rotation(quarter, sines, {0, 1024, 0}, 2);
  EXPECT_EQ(b.list[0].rotation, quarter);
  // The turned bone has to read as stale, or the next refresh would keep its old world transform.
  EXPECT_EQ(b.list[0].fresh, 0u);
}

}  // namespace
}  // namespace game_anim_bones_test
