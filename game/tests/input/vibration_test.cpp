#include "game/src/input/vibration.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "game/src/input/motors.hpp"

namespace game_input_vibration_test {
namespace {

using game::data::VibrationStep;
using game::input::vibration::Tables;
using game::input::vibration::Vibration;
namespace vib = game::input::vibration;

VibrationStep control(std::uint8_t code) {
  VibrationStep s;
  s.kind = 3;
  s.control = code;
  return s;
}

// A header step that leads into a curve on a motor.
VibrationStep header(std::int32_t next, std::int32_t group = 1) {
  VibrationStep s;
  s.kind = 0;
  s.group = group;
  s.mask = 1;
  s.next = next;
  return s;
}

VibrationStep curve(std::uint8_t motor, std::int32_t start, std::uint32_t width, bool blend, std::int32_t next) {
  VibrationStep s;
  s.kind = 2;
  s.curve = start;
  s.length = 30;
  s.per_point = 10;
  s.width = width;
  s.blend = blend;
  s.actuator = motor;
  s.mask = 1;
  s.next = next;
  return s;
}

struct Rig {
  std::vector<VibrationStep> steps;
  std::vector<std::uint8_t> curves;
  Vibration state;
  Tables tables() const { return {steps, curves}; }

  Rig() {
    // 0: release the hold. 1 → 2: the large motor along curve bytes 0 … 2.
    // 3 → 4: the small motor along bit curve byte 3. 5: a curve with no next.
    steps = {control(3), header(2), curve(1, 0, 1, false, -1), header(4, 2), curve(0, 3, 0, false, -1),
             curve(1, 0, 1, false, -1), curve(1, 0, 1, true, -1)};
    steps[2].next = 6;  // on to a blended copy after the first 30 units
    steps[6].next = -1;
    curves = {0x40, 0x80, 0xFF, 0b101};
  }
  void update(std::int32_t frames = 1, std::uint8_t option = 1) { vib::update(state, tables(), frames, option); }
  void start(std::int32_t n, std::uint8_t strength = 128) { vib::start(state, tables(), n, strength); }
};

TEST(Vibration, NothingStartsBeforeTheFirstUpdateAndTheHoldKeepsMotorsAtRest) {
  Rig r;
  r.start(1);
  EXPECT_TRUE(r.state.runs.empty());
  r.update();
  EXPECT_TRUE(r.state.initialised);
  EXPECT_TRUE(r.state.hold);
  r.start(1);
  ASSERT_EQ(r.state.runs.size(), 1u);
  r.update();
  EXPECT_EQ(r.state.motor1_level, 0);  // held
  r.start(0);  // control 3 releases
  EXPECT_FALSE(r.state.hold);
  r.update();
  EXPECT_GT(r.state.motor1_level, 0);
}

TEST(Vibration, TheLevelIsStrengthTimesTheCurveOver128) {
  struct Case {
    std::uint8_t strength;
    std::int32_t frames;  // 5 time units a frame
    std::uint8_t level;  // motor 1
  };
  const Case cases[] = {
      {128, 1, 0x40},  // point 0 (the header goes on at once to the curve)
      {128, 2, 0x80},  // 10 units: point 1
      {64, 2, 0x40},
      {255, 4, 0xFF},  // point 2 at 255/128 overflows 32 bits: all ones
  };
  for (const auto& c : cases) {
    Rig r;
    r.update();
    r.start(0);
    r.start(1, c.strength);
    r.update(c.frames);
    EXPECT_EQ(r.state.motor1_level, c.level) << int(c.strength) << " " << c.frames;
  }
}

TEST(Vibration, OverflowingThirtyTwoBitsGivesAllOnes) {
  Rig r;
  r.update();
  r.start(0);
  r.start(1, 255);
  r.update(4);  // 20 units: point 2 = 0xFF000000 × 255 / 128 overflows
  EXPECT_EQ(r.state.runs.front().level, 0xFFFFFFFFu);
}

TEST(Vibration, TheTimeLeftOverGoesOnToTheNextStep) {
  Rig r;
  r.update();
  r.start(0);
  r.start(1);
  r.update(7);  // 35 units: the curve's 30, then 5 into the blended copy
  ASSERT_EQ(r.state.runs.size(), 1u);
  EXPECT_EQ(r.state.runs[0].step, 6);
  EXPECT_EQ(r.state.runs[0].timer, 5);
  // Half way from 0x40 to 0x80.
  EXPECT_EQ(r.state.runs[0].level, 0x60000000u);
}

TEST(Vibration, AStepWithNoNextStaysInPlace) {
  Rig r;
  r.update();
  r.start(0);
  r.start(5);
  for (int i = 0; i < 20; ++i) r.update(3);
  ASSERT_EQ(r.state.runs.size(), 1u);
  EXPECT_EQ(r.state.runs[0].step, 5);
  EXPECT_EQ(r.state.runs[0].timer, 0);
}

TEST(Vibration, SwitchedOffLeavesTheMotorsAtRestWithRunsListed) {
  Rig r;
  r.update();
  r.start(0);
  r.start(1);
  r.start(3);
  r.update(1, 0);
  EXPECT_EQ(r.state.runs.size(), 2u);
  EXPECT_FALSE(r.state.motor0_on);
  EXPECT_EQ(r.state.motor1_level, 0);
  r.update(1, 1);
  EXPECT_TRUE(r.state.motor0_on);  // bit 0 of the bit curve
}

TEST(Vibration, TwoStartsInOneStepGiveConsecutiveTaggedRuns) {
  Rig r;
  r.update();
  r.start(0);
  r.state.tag = 9;
  r.start(1);
  r.state.tag = 9;
  r.start(1);
  ASSERT_EQ(r.state.runs.size(), 2u);
  // Equal strengths: the newer run goes before the older one.
  EXPECT_EQ(r.state.runs[0].number, r.state.runs[1].number + 1);
  EXPECT_EQ(r.state.runs[0].tag, 9);
  EXPECT_EQ(r.state.runs[1].tag, 9);
  EXPECT_EQ(r.state.starts, 2u);
  EXPECT_EQ(r.state.last_tag, 9);
  EXPECT_EQ(r.state.last_pattern, 1);
  EXPECT_EQ(r.state.tag, 0);  // each start takes the tag
  r.update();
  EXPECT_EQ(r.state.lead_tag[1], 9);
  EXPECT_EQ(r.state.lead_pattern[1], 1);
  EXPECT_EQ(r.state.lead_tag[0], 255);  // no run on the small motor
}

TEST(Vibration, OnlyOneAndStopOthersWithinAGroup) {
  Rig r;
  r.steps[1].only_one = true;
  r.update();
  r.start(0);
  r.start(1);
  r.start(1);
  EXPECT_EQ(r.state.runs.size(), 1u);
  r.steps[1].only_one = false;
  r.steps[3].stop_others = true;
  r.steps[3].group = 1;
  r.start(3);
  ASSERT_EQ(r.state.runs.size(), 1u);
  EXPECT_EQ(r.state.runs[0].pattern, 3);
}

TEST(Vibration, RunsAreOrderedByStrength) {
  Vibration s;
  s.initialised = true;
  std::uint32_t n = 0;
  for (std::int32_t strength : {100, 50, 200, 10, 150}) game::input::motors::insert(s, strength, n);
  std::vector<std::int32_t> keys;
  for (const auto& run : s.runs) keys.push_back(run.key);
  // Strong runs go before the first run they reach; weak ones (below the
  // average of the first and last) go last.
  EXPECT_EQ(keys, (std::vector<std::int32_t>{200, 150, 100, 50, 10}));
}

TEST(Vibration, ANewRunBelowTheExactAverageGoesLast) {
  // The average of the first and last keys, halves included.
  struct Case {
    std::int32_t first, last, key;
    std::size_t at;
  };
  const Case cases[] = {
      {101, 50, 75, 2},  // below 75.5
      {101, 50, 76, 1},  // above it: before the first run it reaches
      {100, 50, 74, 2},  // below 75
      {100, 50, 75, 1},  // at 75
  };
  for (const auto& c : cases) {
    Vibration s;
    s.initialised = true;
    std::uint32_t n = 0;
    game::input::motors::insert(s, c.first, n);
    game::input::motors::insert(s, c.last, n);
    game::input::motors::insert(s, c.key, n);
    ASSERT_EQ(s.runs.size(), 3u);
    EXPECT_EQ(s.runs[c.at].key, c.key) << c.first << " " << c.last << " " << c.key;
  }
}

TEST(Vibration, CurvePointsByWidth) {
  const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0b10};
  EXPECT_EQ(vib::curve_point(bytes, 0, 1, 1), 0x34000000u);
  EXPECT_EQ(vib::curve_point(bytes, 0, 2, 1), 0x56780000u);
  EXPECT_EQ(vib::curve_point(bytes, 0, 4, 0), 0x12345678u);
  EXPECT_EQ(vib::curve_point(bytes, 4, 0, 0), 0u);
  EXPECT_EQ(vib::curve_point(bytes, 4, 0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(vib::curve_point(bytes, 0, 1, 99), 0u);  // past the bytes
}

TEST(Vibration, APatternPastTheListEndsAtOnce) {
  Rig r;
  r.update();
  r.start(99);
  EXPECT_TRUE(r.state.runs.empty());
  EXPECT_EQ(r.state.starts, 0u);
}

}  // namespace
}  // namespace game_input_vibration_test
