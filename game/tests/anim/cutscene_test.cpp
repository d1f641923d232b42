/*
 * Checks where a cutscene puts its camera and characters at a time counted in frames with 12
 * fraction bits. Positions come out as (origin + keyframe) × 16 and are blended between keyframes,
 * subject to the shots in segments and the frozen stretches in holds. scene() gives keyframe k an
 * x of 10k, so an answer shows which keyframes it came from.
 */
#include "game/src/anim/cutscene.hpp"

#include <gtest/gtest.h>

namespace game_anim_cutscene_test {
namespace {

namespace cs = game::anim::cutscene;
using game::records::anims::Cutscene;

Cutscene scene() {
  Cutscene c;
  c.origin = {1, 2, 3};
  for (std::int16_t k = 0; k < 40; ++k) {
    game::records::anims::CameraKey key;
    key.position = {static_cast<std::int16_t>(10 * k), 0, 0};
    key.look_at = {0, static_cast<std::int16_t>(-k), 0};
    key.projection = static_cast<std::int16_t>(100 + k);
    c.camera.keyframes.push_back(key);
  }
  // Each shot is its first frame and its length: frames 0 … 9, 10 … 13 and the single frame 14.
  c.segments = {{0, 10}, {10, 4}, {14, 1}};
  return c;
}

TEST(CameraAt, OnAKeyframeAndBetween) {
  const auto c = scene();
  auto at = cs::camera_at(c, 3 << 12);
  EXPECT_EQ(at.position, (std::array<std::int32_t, 3>{(1 + 30) * 16, 32, 48}));
  EXPECT_EQ(at.look_at, (std::array<std::int32_t, 3>{16, (2 - 3) * 16, 48}));
  EXPECT_EQ(at.projection, 103);
  at = cs::camera_at(c, (3 << 12) + 0x800);
  EXPECT_EQ(at.position[0], (1 + 35) * 16);
}

TEST(CameraAt, AShotsLastFrameGoesOnPastIt) {
  const auto c = scene();
  // shot 10..13: frame 13 at 0x800 continues 12 → 13 half a step past 13
  auto at = cs::camera_at(c, (13 << 12) + 0x800);
  EXPECT_EQ(at.position[0], (1 + 135) * 16);
  // a one-frame shot (14) holds its keyframe
  at = cs::camera_at(c, (14 << 12) + 0x800);
  // Blending towards frame 15 would give 145; the end of the shot keeps it at 140.
  EXPECT_EQ(at.position[0], (1 + 140) * 16);
  // not a shot's end: blends towards the next frame
  at = cs::camera_at(c, (12 << 12) + 0x800);
  EXPECT_EQ(at.position[0], (1 + 125) * 16);
}

TEST(CameraAt, HoldsAndTheLastKeyframe) {
  auto c = scene();
  c.segments.clear();
  c.holds = {{20, 29, 20}};
  for (std::int32_t frame : {20, 25, 28}) EXPECT_EQ(cs::camera_at(c, frame << 12).position[0], (1 + 200) * 16) << frame;
  // After the hold the keyframes run nine behind the frames: frame 30 reads keyframe 21.
  EXPECT_EQ(cs::camera_at(c, 30 << 12).position[0], (1 + 210) * 16);
  EXPECT_EQ(cs::camera_at(c, 19 << 12).position[0], (1 + 190) * 16);
  // A time past the last keyframe, number 39, stays at that keyframe.
  EXPECT_EQ(cs::camera_at(c, 500 << 12).position[0], (1 + 390) * 16);
}

TEST(CharacterAt, AnglesTakeTheShorterWay) {
  Cutscene c;
  game::records::anims::CharacterTrack t;
  t.keyframes.resize(2);
  t.keyframes[0].rotation = {4000, 0, -100};
  t.keyframes[1].rotation = {100, 2000, 100};
  t.keyframes[1].position = {16, 0, 0};
  auto at = cs::character_at(c, t, 0x800);
  // From 4000 to 100 the angle goes up by 196 through 4096, not down by 3900: half way is 4098,
  // which wraps to 2.
  EXPECT_EQ(at.rotation, (std::array<std::int16_t, 3>{2, 1000, 0}));
  EXPECT_EQ(at.position[0], 8 * 16);
  at = cs::character_at(c, t, 0x400);
  EXPECT_EQ(at.rotation[0], -47);  // 4000 + 49 read as a signed 12-bit angle
}

TEST(Tracks, WithoutKeyframesAnswerTheOrigin) {
  Cutscene c;
  c.origin = {1, -2, 3};
  const auto cam = cs::camera_at(c, 5 << 12);
  EXPECT_EQ(cam.position, (std::array<std::int32_t, 3>{16, -32, 48}));
  EXPECT_EQ(cam.look_at, cam.position);
  EXPECT_EQ(cam.projection, 0);
  const auto who = cs::character_at(c, {}, 5 << 12);
  EXPECT_EQ(who.position, cam.position);
  EXPECT_EQ(who.rotation, (std::array<std::int16_t, 3>{}));
}

}  // namespace
}  // namespace game_anim_cutscene_test
