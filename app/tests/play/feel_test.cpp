/*
 * Drives send() one step at a time with made-up sounds and tones and looks at the controller
 * commands that reach the mixer. The State passed to step() lives across calls, and that memory is
 * what decides whether a motor command is due. slot_tones stands in for the tone making in these
 * runs and records the slots it was given; the last test calls the real tones() directly.
 */
#include "app/src/play/feel.hpp"

#include <gtest/gtest.h>

namespace quellmoor_vantorel::play::feel {
namespace {

// The names cross the engine's types: `feels` holds the ControllerTone commands sent for sounds,
// `tones` the ControllerMotors commands that set both motors.
struct Sent {
  std::vector<engine::mixer::ControllerTone> feels;
  std::vector<engine::mixer::ControllerMotors> tones;
};

// The mixer is new on each call, so the result holds this step's commands alone, while `state`
// carries over what was sent before. The fixed 200 reaches slot_tones as its level.
Sent step(State& state, std::vector<std::uint16_t> started, Moment moment, Tones tones) {
  engine::mixer::Mixer mixer;
  send(state, started, moment, true, 200, tones, mixer);
  Sent sent;
  for (auto& timed : mixer.end_step().commands) {
    EXPECT_EQ(timed.when, 0u);
    if (auto* f = std::get_if<engine::mixer::ControllerTone>(&timed.command)) sent.feels.push_back(*f);
    if (auto* t = std::get_if<engine::mixer::ControllerMotors>(&timed.command)) sent.tones.push_back(*t);
  }
  return sent;
}

// Overwritten by each slot_tones call, so read them right after the step they belong to.
Slot seen_a, seen_b;
// A tone on for each slot that has an effect, its id the slot's.
std::pair<Tone, Tone> slot_tones(bool, std::uint8_t level, const Slot& a, const Slot& b) {
  seen_a = a;
  seen_b = b;
  Tone first, second;
  if (a.effect) first = Tone{true, a.effect->first, 0.5f, 0.5f, 100.0f, 2.0f};
  if (b.effect) second = Tone{true, b.effect->first, level / 255.0f, 0.25f, 50.0f, 1.0f};
  return {first, second};
}

// The first byte is only a marker that tells the records apart.
engine::mixer::ControllerTone record(std::uint8_t first) {
  engine::mixer::ControllerTone r;
  r.entry[0] = first;
  return r;
}

// Sound 1300 is listed twice, with records 1 and 3, so a test can see that the first match wins.
State with_feels() {
  State state;
  state.sound_feels = {{1300, record(1)}, {1310, record(2)}, {1300, record(3)}};
  state.effects.emplace();
  return state;
}

TEST(Feel, StartedSoundsSendTheirFirstRecord) {
  State state = with_feels();
  // 1400 has no record and sends nothing; the others go out in the order started, giving 1, 2, 1.
  auto sent = step(state, {1300, 1400, 1310, 1300}, Moment{std::nullopt, std::nullopt, true}, slot_tones);
  ASSERT_EQ(sent.feels.size(), 3u);
  EXPECT_EQ(sent.feels[0].entry[0], 1);
  EXPECT_EQ(sent.feels[1].entry[0], 2);
  EXPECT_EQ(sent.feels[2].entry[0], 1) << "a sound started twice sends twice";
  EXPECT_TRUE(sent.tones.empty()) << "both tones off, as last sent";
  EXPECT_TRUE(step(state, {}, Moment{std::nullopt, std::nullopt, true}, slot_tones).feels.empty());
}

TEST(Feel, FeelOffStillSendsSoundFeels) {
  State state = with_feels();
  state.effects.reset();
  // The moment names indexes for both motors, but without the effects table no motor command
  // follows.
  auto sent = step(state, {1310}, Moment{3, 4, true}, slot_tones);
  EXPECT_EQ(sent.feels.size(), 1u);
  EXPECT_TRUE(sent.tones.empty());
}

TEST(Feel, TonesGoOutOnlyWhenTheyChange) {
  State state = with_feels();
  const Moment on{std::nullopt, 7, true};
  auto first = step(state, {}, on, slot_tones);
  EXPECT_FALSE(seen_a.effect) << "motor 0 has no feel index";
  ASSERT_TRUE(seen_b.effect);
  EXPECT_EQ(seen_b.effect->first, 7);
  // One command carries both motors, so the silent one is stated as not present.
  ASSERT_EQ(first.tones.size(), 1u);
  EXPECT_EQ(first.tones[0].motors[0].present, 0);
  EXPECT_EQ(first.tones[0].motors[1].present, 1);
  EXPECT_FLOAT_EQ(first.tones[0].motors[1].strengths[0], 200 / 255.0f);
  EXPECT_EQ(first.tones[0].motors[1].timing[0], 7) << "the tone's id leads its timing bytes";
  EXPECT_TRUE(step(state, {}, on, slot_tones).tones.empty()) << "same tones: nothing";

  // Vibration switched off: one stop, then nothing.
  const Moment off{std::nullopt, 7, false};
  auto stop = step(state, {1300}, off, slot_tones);
  // Sound 1300 has a record, yet with vibration off its feel is held back too.
  EXPECT_TRUE(stop.feels.empty());
  ASSERT_EQ(stop.tones.size(), 1u);
  EXPECT_EQ(stop.tones[0].motors[0].present, 0);
  EXPECT_EQ(stop.tones[0].motors[1].present, 0);
  EXPECT_TRUE(step(state, {1300}, off, slot_tones).tones.empty());
}

// Two tones that are off match whatever their other fields hold; two that are on differ by the id
// or even by the last field alone.
TEST(Feel, ToneEquality) {
  EXPECT_TRUE(same(Tone{false, 1, 1}, Tone{false, 2, 3}));
  EXPECT_TRUE(same(Tone{true, 1, 0.5f}, Tone{true, 1, 0.5f}));
  EXPECT_FALSE(same(Tone{true, 1, 0.5f}, Tone{true, 2, 0.5f}));
  EXPECT_FALSE(same(Tone{true, 1, 0.5f}, Tone{false, 1, 0.5f}));
  EXPECT_FALSE(same(Tone{true, 1, 0, 0, 0, 1}, Tone{true, 1, 0, 0, 0, 2}));
}

TEST(Feel, TheControllersToneMaking) {
  Effect haptic{false, {}, 50, 100, 40, 100, 200, 60, 1};
  const Slot a{std::make_pair(std::uint8_t{2}, haptic)};
  auto [first, second] = tones(true, 0, a, Slot{});
  EXPECT_TRUE(first.on);
  EXPECT_EQ(first.id, 2u) << "the feel index is the id";
  EXPECT_FLOAT_EQ(first.left, 0.5f);
  EXPECT_FLOAT_EQ(first.right, 0.2f);
  EXPECT_FLOAT_EQ(first.frequency, 300.0f);
  EXPECT_FLOAT_EQ(first.decay, 0.2f);
  EXPECT_FALSE(second.on);
  // Slot `a` holds its own copy of the effect, so this change does not reach it. The last check
  // can therefore blame the first argument alone.
  haptic.style = 0;
  EXPECT_FALSE(tones(true, 0, Slot{std::make_pair(std::uint8_t{2}, haptic)}, Slot{}).first.on) << "a plain rumble";
  EXPECT_FALSE(tones(false, 0, a, Slot{}).first.on) << "the console's motor is off";
}

}  // namespace
}  // namespace quellmoor_vantorel::play::feel
