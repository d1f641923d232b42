/*
 * Checks how keyframes are blended into bones and how a status row moves an animation's time from
 * step to step. set_pose is tried directly with two keyframe numbers and a weight out of 4096;
 * play works out those numbers from the state and the row, then poses the bones. Times are
 * keyframe numbers with 12 fraction bits, so 0x1800 is 1.5. Keyframe k puts bone 1 at x = 10k, so
 * x1 shows which keyframes were blended.
 */
#include "game/src/anim/playback.hpp"

#include <gtest/gtest.h>

namespace game_anim_playback_test {
namespace {

namespace pb = game::anim::playback;
using game::anim::bones::Bones;
using game::anim::playback::AnimState;
using game::records::anims::Anim;
using game::records::anims::CorveKeyframes;
using game::records::anims::Keyframe;

// Keyframe k: bone 1 (translation 0) at x = 10k, y = k, z = -k; bone 2
// (translation 1) at 100 + k; bone 1's rotation (number 0) has every
// element k, bone 2's (number 1) every element -k.
Keyframe key(std::int32_t k) {
  // Translations are stored as bytes and read back as signed, so k must stay at 12 or below for
  // 10k to fit under 128.
  Keyframe f;
  for (std::int32_t v : {10 * k, k, -k, 100 + k, 100 + k, 100 + k}) f.translations.push_back(static_cast<std::uint8_t>(v));
  for (int e = 0; e < 9; ++e) f.rotations.push_back(static_cast<std::uint8_t>(k));
  for (int e = 0; e < 9; ++e) f.rotations.push_back(static_cast<std::uint8_t>(-k));
  return f;
}

std::shared_ptr<Anim> anim(std::int32_t keyframes = 6) {
  auto a = std::make_shared<Anim>();
  a->bone_count = 3;
  a->active_bones = 0xFFFFFFFF;
  a->bones.resize(3);
  a->bones[1] = {0, 0, 0, {}};
  a->bones[2] = {1, 1, 1, {}};
  for (std::int32_t k = 0; k < keyframes; ++k) a->keyframes.push_back(key(k));
  return a;
}

pb::PoseSource source(std::shared_ptr<const Anim> a) {
  pb::PoseSource s;
  s.anim = std::move(a);
  return s;
}

std::int32_t x1(const Bones& b) { return b.list[1].translation[0]; }

TEST(SetPose, BlendsTranslationsAndRotations) {
  Bones b;
  pb::set_pose(source(anim()), b, 2, 3, 2048);
  ASSERT_EQ(b.list.size(), 3u);
  EXPECT_EQ(b.list[1].translation, (std::array<std::int32_t, 3>{25, 2, -3}));  // shifts round down
  EXPECT_EQ(b.list[2].translation, (std::array<std::int32_t, 3>{102, 102, 102}));
  // ((3 − 2)·(2048 << 9) + (2 << 21)) >> 16 = 80
  EXPECT_EQ(b.list[1].rotation[1][2], 80);
  EXPECT_EQ(b.list[2].rotation[0][0], -80);
}

TEST(SetPose, RotationBytesScaleToQ12AndTheRootYOffsetApplies) {
  auto a = anim();
  a->keyframes[0].rotations[0] = 127;
  a->keyframes[0].rotations[1] = 0x80;
  a->root_y_offset = 7;
  a->scale_log2 = 2;
  Bones b;
  pb::set_pose(source(a), b, 0, -1, 0);
  // A rotation byte is read as signed and multiplied by 32: 127 gives 4064 and −128 gives −4096.
  EXPECT_EQ(b.list[1].rotation[0][0], 4064);
  EXPECT_EQ(b.list[1].rotation[0][1], -4096);
  // The offset is subtracted as it stands, without the factor of 4 from scale_log2.
  EXPECT_EQ(b.list[1].translation[1], -7);
  b.list[0].translation = {1, 1, 1};
  pb::set_pose(source(a), b, 1, 2, 1024);
  // The scale goes in before the blend is rounded, so the fraction survives: 12.5 × 4 = 50, where
  // rounding first would give 48.
  EXPECT_EQ(x1(b), (10 << 2) + ((10 * 1024) >> 10));
  EXPECT_EQ(b.list[0].translation, (std::array<std::int32_t, 3>{1, 1, 1}));  // the root is never posed
}

TEST(SetPose, KeyframesOutsideEveryRecord) {
  // Keyframes 0 … 3 are the animation's own, and 10 and 11 come from the extra record; other
  // numbers belong to neither.
  auto a = anim(4);
  auto extra = std::make_shared<CorveKeyframes>();
  extra->first = 10;
  extra->keyframes = {key(5), key(6)};
  auto s = source(a);
  s.extra = {extra};
  Bones b;
  pb::set_pose(s, b, 11, 40, 2048);  // m beyond every record: n alone
  EXPECT_EQ(x1(b), 60);
  pb::set_pose(s, b, 10, 11, 2048);
  EXPECT_EQ(x1(b), 55);
  pb::set_pose(s, b, 20, 1, 0);  // n nowhere: nothing
  EXPECT_EQ(x1(b), 55);
  pb::set_pose(s, b, -1, 1, 0);
  EXPECT_EQ(x1(b), 55);
}

TEST(SetPose, MasksChooseTheBones) {
  auto a = anim();
  a->active_bones = 0b010;
  Bones b;
  pb::set_pose(source(a), b, 3, -1, 0);
  EXPECT_EQ(x1(b), 30);
  EXPECT_EQ(b.list[2].translation[0], 0);
  auto s = source(a);
  // With flags at 1 the source's own mask replaces the animation's: bone 1 is passed over and
  // keeps the 30 of the pose before.
  s.flags = 1;
  s.active = 0b100;
  pb::set_pose(s, b, 4, -1, 0);
  EXPECT_EQ(x1(b), 30);
  EXPECT_EQ(b.list[2].translation[0], 104);
}

TEST(SetPose, BonesFromThirtyTwoUseTheBitOfTheirNumberLessThirtyTwo) {
  auto a = anim();
  a->bone_count = 34;
  // −1 has the top bit set, so the bones added here have no translation; bone 33 is then given
  // number 0.
  a->bones.resize(34, {0, 0, static_cast<std::int8_t>(-1), {}});
  a->bones[33] = {0, static_cast<std::int8_t>(0x80), 0, {}};
  a->active_bones = 0b10;  // bit 1: bones 1 and 33
  Bones b;
  pb::set_pose(source(a), b, 2, -1, 0);
  EXPECT_EQ(b.list[33].translation[0], 20);
  EXPECT_EQ(b.list[32].translation[0], 0);
}

TEST(SetPose, PartOfTheBodyCopiesBoneElevenToBoneOne) {
  auto a = anim();
  auto s = source(a);
  s.mode = 1;
  s.excluded = 0;
  Bones b;  // shorter than 12 bones: grown with zeroed bones first
  pb::set_pose(s, b, 3, -1, 0);
  ASSERT_EQ(b.list.size(), 12u);
  // Bone 1 takes the zeros of bone 11, not the x of 30 that keyframe 3 holds for it.
  EXPECT_EQ(b.list[1].translation, (std::array<std::int32_t, 3>{0, 0, 0}));
  b.list[11].translation = {5, 6, 7};
  pb::set_pose(s, b, 3, -1, 0);
  EXPECT_EQ(b.list[1].translation, (std::array<std::int32_t, 3>{5, 6, 7}));
}

struct Played {
  AnimState state;
  Bones bones;
};

// Takes the state by value, so a test can start several rows from one state. It hands over no
// callback, so the row needs a fixed speed, with 0 as its first number.
Played play(pb::StatusRow row, AnimState state, std::int32_t step, std::int32_t keyframes = 6) {
  Played p{state, {}};
  pb::play(p.state, row, source(anim(keyframes)), p.bones, step, nullptr, nullptr);
  return p;
}

// Status 9 differs from the links of the rows below (3, 4 and 6), so a 9 afterwards shows that the
// row has not linked.
AnimState at(std::int32_t time, std::uint8_t unlocked = 1) {
  AnimState s;
  s.time = time;
  s.unlocked = unlocked;
  s.status = 9;
  return s;
}

TEST(Play, OnceRows) {
  // Plays once from keyframe 1 to 3 at speed 4096, one keyframe for a step of 4096, then links to
  // status 4.
  const pb::StatusRow forward{0, 4096, 1, 3, 0, 9, 4};
  // overshoot: holds at the end, fraction 0, link status in the same step
  auto p = play(forward, at(0x2800), 4096);
  EXPECT_EQ(p.state.time, 3 << 12);
  EXPECT_EQ(p.state.keyframe, 3);
  EXPECT_EQ(p.state.status, 4);
  EXPECT_EQ(x1(p.bones), 30);
  p = play(forward, at(0x1000), 2048);
  EXPECT_EQ(p.state.time, 0x1800);
  EXPECT_EQ(p.state.status, 9);
  EXPECT_EQ(x1(p.bones), 15);
  // backward stops at the start and links when it reaches it
  const pb::StatusRow backward{0, -4096, 1, 3, 0, 9, 4};
  p = play(backward, at(0x2000), 4096);
  EXPECT_EQ(p.state.time, 0x1000);
  EXPECT_EQ(p.state.status, 4);
  p = play(backward, at(0x2000), 2048);
  EXPECT_EQ(p.state.status, 9);
  p = play(backward, at(0x1800), 8192);
  EXPECT_EQ(p.state.time, 0x1000);
  EXPECT_EQ(x1(p.bones), 10);
  // speed 0 poses at the current time without moving
  p = play({0, 0, 1, 3, 0, 9, 4}, at(0x2400), 4096);
  // The time 2.25 poses x at 22.5, rounded down to 22.
  EXPECT_EQ(p.state.time, 0x2400);
  EXPECT_EQ(p.state.keyframe, 2);
  EXPECT_EQ(x1(p.bones), 22);
}

TEST(Play, LockedStates) {
  const pb::StatusRow forward{0, 4096, 1, 3, 0, 9, 4};
  auto p = play(forward, at(0x1800, 0), 4096);
  // The time holds at 1.5, yet the keyframe number is still set from it.
  EXPECT_EQ(p.state.time, 0x1800);
  EXPECT_EQ(p.state.keyframe, 1);
  EXPECT_TRUE(p.bones.list.empty());  // neither unlocked nor visible: untouched
  auto visible = at(0x1800, 0);
  visible.visible = 1;
  p = play(forward, visible, 4096);
  EXPECT_EQ(x1(p.bones), 15);
}

TEST(Play, VariableSpeedComesFromTheCallback) {
  std::int32_t speed = 8192;
  Played p{at(0x1000), {}};
  // The callback's speed counts, not the row's 0: 8192 × 2048 / 4096 = 4096, one keyframe on from
  // 1.
  pb::play(p.state, {1, 0, 0, 5, 0, 9, 4}, source(anim()), p.bones, 2048, &speed,
           [](void* c) { return *static_cast<std::int32_t*>(c); });
  EXPECT_EQ(p.state.time, 0x2000);
}

TEST(Play, LoopRowsWrap) {
  const pb::StatusRow loop{0, 4096, 2, 5, 1, 9, 4};
  // The way from keyframe 5 back to 2 is part of the loop, which is therefore four keyframes long;
  // half way along it x is between 50 and 20, at 35.
  auto p = play(loop, at(0x5000), 2048);  // 5.5: keyframes 5 and 2 at 2048
  EXPECT_EQ(p.state.time, 0x5800);
  EXPECT_EQ(x1(p.bones), 35);
  EXPECT_EQ(p.state.status, 9);
  // 5.5 + 1 = 6.5, less the loop's length of 4.
  p = play(loop, at(0x5800), 4096);  // past the end: back to 2.5
  EXPECT_EQ(p.state.time, 0x2800);
  p = play({0, -4096, 2, 5, 1, 9, 4}, at(0x2000), 2048);  // below the start: to the end
  EXPECT_EQ(p.state.time, 0x5800);
  EXPECT_EQ(p.state.keyframe, 5);
  // Forty keyframes are ten whole loops, which leaves a quarter of a keyframe past the start.
  p = play(loop, at(0x2000), 4096 * 40 + 1024);  // many spans at once
  EXPECT_EQ(p.state.time, 0x2400);
}

TEST(Play, LoopWithItsEndBeforeItsStartPlaysOnce) {
  // The start of 4 plays no part: the time goes from 1 to the end at 2 and links there.
  auto p = play({0, 4096, 4, 2, 1, 9, 3}, at(0x1000), 4096);
  EXPECT_EQ(p.state.time, 0x2000);
  EXPECT_EQ(p.state.status, 3);
}

TEST(Play, BlendRows) {
  // 0xFFFF is −1 as a signed start: the blend sets off from the state's current keyframe, here 1,
  // towards 4.
  const pb::StatusRow blend{0, 4096, static_cast<std::int16_t>(0xFFFF), 4, 2, 9, 6};
  AnimState s = at(0);
  s.keyframe = 1;
  auto p = play(blend, s, 2048);  // w = 2048: the time reads the target
  EXPECT_EQ(p.state.time, 4 << 12);
  EXPECT_EQ(p.state.alpha, 2048);
  EXPECT_EQ(p.state.keyframe, 1);
  EXPECT_EQ(x1(p.bones), 25);
  EXPECT_EQ(p.state.status, 9);
  // One below half way the time still reads the starting keyframe, while at 2048 it already read
  // the target.
  s.alpha = 2047;
  s.keyframe = 1;
  p = play(blend, s, 0);
  EXPECT_EQ(p.state.time, 1 << 12);
  // The weight carries on from the state's alpha: 2047 + 4096 is past 4096, so the blend ends,
  // alpha returns to 0 and the row links.
  p = play(blend, p.state, 4096);  // w ≥ 4096: exactly the target
  EXPECT_EQ(p.state.keyframe, 4);
  EXPECT_EQ(p.state.alpha, 0);
  EXPECT_EQ(p.state.status, 6);
  EXPECT_EQ(x1(p.bones), 40);
  // a fixed start
  s = at(0);
  s.keyframe = 5;
  // The row's start of 0 takes the place of the state's keyframe 5: a quarter of the way from 0 to
  // 40 is 10.
  p = play({0, 4096, 0, 4, 2, 9, 6}, s, 1024);
  EXPECT_EQ(x1(p.bones), 10);
}

}  // namespace
}  // namespace game_anim_playback_test
