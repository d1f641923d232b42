/*
 * Drives the reverb with small hand-made networks and checks latency, silence, limits and buffer
 * handling. Settings go through Ready::make, which fixes wrapped offsets and filter sizes for one
 * device rate. A State is then reset with that result before it runs, and it keeps its histories
 * and memory from one run to the next. Sends and outputs are interleaved stereo, so frame i sits
 * at 2 * i and 2 * i + 1.
 */
#include "engine/sound/src/reverb.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine_sound::reverb {
namespace {

using engine::mixer::ReverbSettings;

// A network whose output is its input at once: the own reflection written
// at 5 is read back by the first comb tap in the same pass, and the two
// all-pass stages at gain 1 pass the comb straight through while the memory
// behind them is still zero.
ReverbSettings through() {
  ReverbSettings s;
  s.memory = 4000;
  s.input = {1.0f, 1.0f};
  s.smoothing = 1.0f;
  s.own_to = {5, 6};
  s.echoes = {{{5, 0, 0, 0}, {6, 0, 0, 0}}};
  s.echo_gains = {1.0f, 0.0f, 0.0f, 0.0f};
  s.diffusers = {{{{1000, 1100}, 0, 1.0f}, {{2000, 2100}, 0, 1.0f}}};
  return s;
}

// A network that feeds back on itself for a long tail: every comb and
// reflection reads cells written a few hundred to two thousand frames before,
// long before the all-pass stages write over them.
ReverbSettings hall() {
  ReverbSettings s;
  s.memory = 9000;
  s.input = {0.8f, 0.8f};
  s.reflection = 0.9f;
  s.smoothing = 0.7f;
  s.own_from = {2000, 2100};
  s.own_to = {4000, 4100};
  s.cross_from = {2050, 2150};
  s.cross_to = {4200, 4300};
  s.echoes = {{{3000, 2500, 3100, 2600}, {3050, 2550, 3150, 2650}}};
  s.echo_gains = {0.5f, 0.4f, 0.3f, 0.2f};
  s.diffusers = {{{{6000, 6500}, 300, 0.6f}, {{7500, 8000}, 200, 0.5f}}};
  return s;
}

// The output starts at zero, so whatever is in it afterwards came from the reverb. The frame count
// is half the send's length, and both sides get the same depth. The state must have been reset
// with the same ready before.
std::vector<float> run(State& state, const Ready& ready, const std::vector<float>& send, float depth) {
  std::vector<float> out(send.size(), 0.0f);
  state.run(ready, send.data(), out.data(), send.size() / 2, depth, depth);
  return out;
}

// Offsets wrap as true remainders, also below zero: with 1000 cells, 10 - 30 = -20 becomes 980 and
// 0 - 1 becomes 999. Doing the subtraction in unsigned 32 bits first would give 4294967295 % 1000
// = 295 for the latter, which is the right answer only for the fourth comb, where that number is
// the setting itself.
TEST(Ready, OffsetsWrapIntoTheMemoryAndLatencyIsThirtyEightFramesAt48k) {
  ReverbSettings s;
  s.memory = 1000;
  s.own_to = {0, 2500};
  s.diffusers[0].to = {10, 20};
  s.diffusers[0].span = 30;
  s.echoes[1] = {999, 1000, 1001, 4294967295u};
  const auto ready = Ready::make(s, 48000);
  EXPECT_EQ(ready->in.half, 18u);
  EXPECT_EQ(ready->out.half, 8u);
  EXPECT_EQ(ready->latency, 38u);
  EXPECT_EQ(ready->offsets[0][OWN_PREVIOUS], 999u);
  EXPECT_EQ(ready->offsets[1][OWN_WRITE], 500u);
  EXPECT_EQ(ready->offsets[1][OWN_PREVIOUS], 499u);
  EXPECT_EQ(ready->offsets[0][ALL_PASS_1_READ], 980u);
  EXPECT_EQ(ready->offsets[1][ALL_PASS_1_READ], 990u);
  EXPECT_EQ(ready->offsets[1][COMB_1], 999u);
  EXPECT_EQ(ready->offsets[1][COMB_2], 0u);
  EXPECT_EQ(ready->offsets[1][COMB_3], 1u);
  EXPECT_EQ(ready->offsets[1][COMB_4], 295u);
  // A memory of zero cells has no remainder to take, so every offset has to come out as 0 instead
  // of dividing by zero.
  s.memory = 0;
  const auto none = Ready::make(s, 48000);
  for (const auto& side : none->offsets) {
    for (auto o : side) EXPECT_EQ(o, 0u);
  }
  EXPECT_EQ(Ready::make(s, 44100)->latency, 16u + 18u);
}

TEST(Reverb, FirstAudibleFrameIsTheThirtyNinth) {
  const auto ready = Ready::make(through(), 48000);
  State state;
  state.reserve();
  std::vector<float> retired;
  state.reset(*ready, retired);
  const auto out = run(state, *ready, std::vector<float>(2 * 100, 0.5f), 1.0f);
  // Frames 0 to 37 must be exactly zero, not merely quiet: the latency of 38 is a promise about
  // the first frame that can carry sound.
  for (int i = 0; i < 38; ++i) EXPECT_EQ(out[2 * i], 0.0f) << i;
  EXPECT_NE(out[2 * 38], 0.0f);
  // Later the constant send comes back whole.
  EXPECT_NEAR(out[2 * 99], 0.5f, 1e-3f);
  EXPECT_NEAR(out[2 * 99 + 1], 0.5f, 1e-3f);
}

TEST(Reverb, DepthZeroRunsTheNetworkButAddsNothing) {
  const auto ready = Ready::make(hall(), 48000);
  State state;
  std::vector<float> retired;
  state.reset(*ready, retired);
  const auto out = run(state, *ready, std::vector<float>(2 * 2000, 0.5f), 0.0f);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  // Depth zero must not become a shortcut past the network. The output count and the touched cells
  // show that the tail kept building up, so raising the depth later finds it there.
  EXPECT_GT(state.outputs, 900u);
  bool touched = false;
  for (float c : state.memory) touched = touched || c != 0.0f;
  EXPECT_TRUE(touched);
}

// The gains of the hall stay in place here, so the silence comes from the missing memory alone.
TEST(Reverb, MemoryZeroIsSilent) {
  ReverbSettings s = hall();
  s.memory = 0;
  const auto ready = Ready::make(s, 48000);
  State state;
  std::vector<float> retired;
  state.reset(*ready, retired);
  const auto out = run(state, *ready, std::vector<float>(2 * 500, 0.9f), 1.0f);
  for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST(Reverb, FullScaleSendsCannotDriveCellsBeyondOne) {
  const auto ready = Ready::make(hall(), 48000);
  State state;
  std::vector<float> retired;
  state.reset(*ready, retired);
  std::vector<float> send(2 * 20000);
  // Eight times full scale, flipping sign every 7 interleaved values. As 7 is odd, each run gives
  // one side four values and the other three.
  for (std::size_t i = 0; i < send.size(); ++i) send[i] = (i / 7) % 2 ? 8.0f : -8.0f;
  const auto out = run(state, *ready, send, 1.0f);
  for (float c : state.memory) ASSERT_LE(std::fabs(c), 1.0f);
  // Without this check a network that stayed silent would also pass the limit above.
  float loudest = 0.0f;
  for (float v : out) loudest = std::max(loudest, std::fabs(v));
  EXPECT_GT(loudest, 0.1f);
}

TEST(Reverb, HistoriesAreTrimmedInWholeBlocks) {
  const auto ready = Ready::make(hall(), 48000);
  State state;
  state.reserve();
  std::vector<float> retired;
  state.reset(*ready, retired);
  // Taken after reserve and reset, so that the last check can show that 48 runs never made the
  // history grow its storage.
  const std::size_t capacity = state.in_left.values.capacity();
  for (int chunk = 0; chunk < 48; ++chunk) run(state, *ready, std::vector<float>(2 * 1000, 0.1f), 1.0f);
  EXPECT_EQ(state.inputs, 48000u);
  EXPECT_GT(state.in_left.first, 40000u);
  // The bound is 5160 values against 48000 frames sent, so old input has to be let go while
  // running.
  EXPECT_LT(state.in_left.values.size(), 4096u + 1000u + 64u);
  EXPECT_LT(state.out_left.values.size(), 4096u + 1000u + 64u);
  EXPECT_EQ(state.in_left.values.capacity(), capacity);
}

TEST(Reverb, ResetGrowsTheMemoryOnlyPastItsCapacityAndHandsTheOldBack) {
  ReverbSettings small = hall();
  small.memory = 100;
  ReverbSettings big = hall();
  State state;
  std::vector<float> retired;
  state.reset(*Ready::make(big, 48000), retired);
  EXPECT_EQ(state.memory.size(), 9000u);
  // Dirties one cell, so that the next reset has something to clear even though it keeps the
  // storage.
  state.memory[5] = 1.0f;
  retired = {};
  state.reset(*Ready::make(small, 48000), retired);
  // 100 cells fit into the storage of 9000, so nothing is handed back.
  EXPECT_EQ(retired.capacity(), 0u);
  EXPECT_EQ(state.memory.size(), 100u);
  EXPECT_EQ(state.memory[5], 0.0f);
  ReverbSettings bigger = hall();
  bigger.memory = 20000;
  state.reset(*Ready::make(bigger, 48000), retired);
  // The old buffer held only 100 cells by now but still had room for 9000, which is why capacity
  // is checked and not size. Handing it to the caller means that reset itself doesn't free it.
  EXPECT_GE(retired.capacity(), 9000u);
  EXPECT_EQ(state.memory.size(), 20000u);
}

}  // namespace
}  // namespace engine_sound::reverb
