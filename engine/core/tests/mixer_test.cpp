/*
 * Checks the envelope arithmetic, the command queue and the model that decides whether a voice is
 * still playing. Commands wait in the Mixer until end_step hands them back sorted and numbered by
 * step; the same call moves the model on by one step. A started voice therefore counts as playing
 * at once, while a stop, a finished release or the end of a sample shows only after a later
 * end_step. The last part sends the settings structs through the record format and back.
 */
#include "engine/core/src/mixer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine::mixer {
namespace {

// As a segment's time this means the level is held without end.
constexpr float INF = std::numeric_limits<float>::infinity();

// The first flag chooses the exponential shape, so false gives a straight line; the last number is
// the exponential fall's floor and plays no part here.
EnvelopeSegment linear(bool rising, float time, float to) { return {false, rising, time, to, 0.0f}; }

// Attack to full in `attack` s, then hold at full; release linear to 0 in `release` s.
Envelope organ(float attack, float release) {
  Envelope e;
  e.attack = linear(true, attack, 1.0f);
  // A decay of no time to the level already reached passes straight on to the sustain.
  e.decay = linear(false, 0.0f, 1.0f);
  // The infinite time keeps the level at full, so the target of 0 is never approached.
  e.sustain = linear(false, INF, 0.0f);
  e.release = linear(false, release, 0.0f);
  return e;
}

TEST(Walk, SegmentsFromATable) {
  struct Case {
    const char* name;
    EnvelopeSegment segment;
    double level;
    double seconds;
    double expected;
  };
  // A segment's time sets a rate for the full range from 0 to 1, not for the distance left. A fall
  // of 1 s from 0.5 therefore loses 0.25 in 0.25 s and ends at 0.25. Zero or negative times jump
  // to the target; infinite or NaN times hold the level.
  const Case cases[] = {
      {"linear rise halfway", linear(true, 2.0f, 1.0f), 0.0, 1.0, 0.5},
      {"linear rise done", linear(true, 2.0f, 1.0f), 0.0, 3.0, 1.0},
      {"linear fall from the middle", linear(false, 1.0f, 0.0f), 0.5, 0.25, 0.25},
      {"zero time jumps", linear(true, 0.0f, 0.8f), 0.1, 0.0, 0.8},
      {"negative time jumps", linear(false, -1.0f, 0.2f), 0.9, 0.0, 0.2},
      {"infinite time holds", linear(false, INF, 0.0f), 0.7, 100.0, 0.7},
      {"NaN time holds", linear(true, std::nanf(""), 1.0f), 0.3, 5.0, 0.3},
      {"not moving: already past target", linear(true, 1.0f, 0.5f), 0.8, 0.5, 0.8},
      {"exponential rise, early part", {true, true, 1.75f, 1.0f, 0.0f}, 0.0, 0.5, 0.5},
      {"exponential rise, slow part", {true, true, 1.75f, 1.0f, 0.0f}, 0.0, 1.75, 1.0},
      {"exponential rise, infinite, above 0.75", {true, true, INF, 1.0f, 0.0f}, 0.8, 1.0, 0.8},
      // floor r = 0.25, 2r = 0.5: below 2r the fall is straight.
      {"exponential fall below 2r", {true, false, 1.0f, 0.0f, 0.25f}, 0.5, 0.0, 0.5},
      {"exponential fall, floor outside (0, 0.5) is linear", {true, false, 2.0f, 0.0f, 0.5f}, 1.0, 1.0, 0.5},
  };
  for (const Case& c : cases) {
    // The targets are floats and the expected values doubles, so 0.8f against 0.8 already differs
    // by about 1e-8; the tolerance has to leave room for that.
    EXPECT_NEAR(walk(std::span(&c.segment, 1), c.level, c.seconds), c.expected, 1e-7) << c.name;
  }
}

TEST(Walk, ExponentialRiseTakesExactlyItsTimeWithThreeQuartersInThreeSevenths) {
  const EnvelopeSegment rise{true, true, 0.7f, 1.0f, 0.0f};
  // Read back from the float, because the double 0.7 is a slightly different time and the exact
  // comparison with 1.0 at the end depends on it.
  const double time = rise.time;
  EXPECT_NEAR(walk(std::span(&rise, 1), 0.0, time * 3.0 / 7.0), 0.75, 1e-12);
  EXPECT_LT(walk(std::span(&rise, 1), 0.0, time * 0.999), 1.0);
  EXPECT_EQ(walk(std::span(&rise, 1), 0.0, time), 1.0);
}

TEST(Walk, ExponentialFallFollowsItsCurveThenAStraightLine) {
  const float r = 0.1f;
  const EnvelopeSegment fall{true, false, 1.0f, 0.0f, r};
  // This u makes the curve and the straight part together last the segment's 1 s. With r = 0.1 the
  // logarithm is about 1.299, so u is about 0.435 s and the curve takes the other 0.565 s.
  const double u = 1.0 / (std::log((1.0 + r) / (3.0 * r)) + 1.0);
  // From 1.0 the curve reaches 2r after ln((1 + r) / 3r) u, then falls 2r in u.
  const double curve = std::log((1.0 + r) / (3.0 * r)) * u;
  // The curve heads for -r rather than 0, which is why r is added to the start and taken off
  // again; it reaches 2r in finite time.
  EXPECT_NEAR(walk(std::span(&fall, 1), 1.0, curve / 2), (1.0 + r) * std::exp(-curve / 2 / u) - r, 1e-12);
  EXPECT_NEAR(walk(std::span(&fall, 1), 1.0, curve), 2.0 * r, 1e-9);
  EXPECT_NEAR(walk(std::span(&fall, 1), 1.0, curve + u / 2), r, 1e-9);
  // The tiny extra time covers rounding in the sum of the two parts, so the level can be compared
  // with exactly 0.
  EXPECT_EQ(walk(std::span(&fall, 1), 1.0, 1.0 + 1e-9), 0.0);
}

TEST(Walk, RunsOnIntoTheNextSegments) {
  // The rise ends at 1 s and the fall at 1.5 s, since it loses 1 per second and needs only half a
  // second to reach 0.5. Time left over from one segment is spent in the next, so 1.25 s gives
  // 0.75.
  const EnvelopeSegment ads[] = {linear(true, 1.0f, 1.0f), linear(false, 1.0f, 0.5f), linear(false, INF, 0.0f)};
  EXPECT_NEAR(walk(ads, 0.0, 0.5), 0.5, 1e-12);
  EXPECT_NEAR(walk(ads, 0.0, 1.25), 0.75, 1e-12);
  EXPECT_NEAR(walk(ads, 0.0, 1.5), 0.5, 1e-12);
  EXPECT_NEAR(walk(ads, 0.0, 10.0), 0.5, 1e-12);
}

TEST(Walk, ReleaseDuringTheAttackStartsFromTheLevelReached) {
  const Envelope e = organ(1.0f, 1.0f);
  // Released at 0.25 s (level 0.25), falling 1.0 per second.
  EXPECT_NEAR(level_at(e, true, 0.25, 0.25), 0.25, 1e-12);
  EXPECT_NEAR(level_at(e, true, 0.25, 0.35), 0.15, 1e-12);
  // A quarter second of release already reaches 0 at 0.5 s; later times must stay there and not go
  // negative.
  EXPECT_EQ(level_at(e, true, 0.25, 0.6), 0.0);
}

TEST(Mixer, EqualWhenKeepsSendingOrderAndSmallerWhenComesFirst) {
  Mixer mixer;
  mixer.send(MasterLevel{0.1f}, 100);
  mixer.send(MasterLevel{0.2f}, 100);
  // Sent third but due first, so it must move ahead, while the three commands at 100 keep the
  // order they were sent in even though they are of different types.
  mixer.send(MasterLevel{0.3f}, 5);
  mixer.send(SetMono{true}, 100);
  const StepCommands step = mixer.end_step();
  ASSERT_EQ(step.commands.size(), 4u);
  EXPECT_EQ(std::get<MasterLevel>(step.commands[0].command).level, 0.3f);
  EXPECT_EQ(std::get<MasterLevel>(step.commands[1].command).level, 0.1f);
  EXPECT_EQ(std::get<MasterLevel>(step.commands[2].command).level, 0.2f);
  EXPECT_TRUE(std::holds_alternative<SetMono>(step.commands[3].command));
  EXPECT_EQ(step.step, 0u);
  EXPECT_EQ(mixer.end_step().step, 1u);
}

TEST(Mixer, KindNumbersAreTheContract) {
  // The numbers are fixed per command type and no command here has 6. Reordering or adding types
  // must not shift them.
  const std::pair<Command, int> table[] = {
      {StartVoice{}, 0},       {SetPitch{}, 1},          {SetLevels{}, 2},  {SetReverb{}, 3},
      {Release{}, 4},          {Stop{}, 5},              {Unfaded{}, 7},    {FeedController{}, 8},
      {ControllerTone{}, 9},   {ControllerMotors{}, 10}, {SetReverbSettings{}, 11},
      {MasterLevel{}, 12},     {SetMono{}, 13},          {StartStream{}, 14}, {SetStreamLevels{}, 15},
      {StopStream{}, 16},
  };
  for (const auto& [command, kind] : table) EXPECT_EQ(kind_of(command), kind);
}

TEST(Mixer, LoopingVoicePlaysUntilStopped) {
  Mixer mixer;
  // A loop start of 0 makes the sample repeat. Its 100 frames last only about 2.3 ms, so without
  // the loop the voice would be gone after the first step.
  const auto sample = mixer.samples.add(Pcm{0, std::vector<std::int16_t>(100), 44100});
  const VoiceId id = mixer.start_voice(StartVoice{0, Sound{1, 0, sample}, organ(0.01f, 0.1f), 1.0f, 1, 1, false}, 0);
  EXPECT_TRUE(mixer.playing(id));
  for (int i = 0; i < 100; ++i) mixer.end_step();
  EXPECT_TRUE(mixer.playing(id));
  mixer.send(Stop{id}, 0);
  // The Stop is only queued here; the model has not seen it before end_step.
  EXPECT_TRUE(mixer.playing(id));
  mixer.end_step();
  EXPECT_FALSE(mixer.playing(id));
}

TEST(Mixer, ReleasedLoopingVoiceStopsPlayingWhenItsReleaseReachesZero) {
  Mixer mixer;
  const auto sample = mixer.samples.add(Pcm{0, std::vector<std::int16_t>(100), 44100});
  // Release of 0.1 s from full: 6 steps of 16.7 ms at least.
  const VoiceId id = mixer.start_voice(StartVoice{0, Sound{1, 0, sample}, organ(0.0f, 0.1f), 1.0f, 1, 1, false}, 0);
  mixer.end_step();
  mixer.send(Release{id}, 0);
  int steps = 0;
  // The cap on steps turns a voice that never ends into a failed count instead of a test that
  // hangs.
  while (mixer.playing(id) && steps < 100) {
    mixer.end_step();
    ++steps;
  }
  // Released at 0.0167 s; silent at 0.1167 s, inside step 6 (t_end = 0.1170 s).
  EXPECT_EQ(steps, 6);
}

TEST(Mixer, OneShotEndsAtTheFirstStepEndingASecondAfterItsStart) {
  Mixer mixer;
  // No loop start, and 22050 frames at 22050 Hz: exactly one second of sound.
  const auto sample = mixer.samples.add(Pcm{std::nullopt, std::vector<std::int16_t>(22050), 22050});
  const VoiceId id = mixer.start_voice(StartVoice{0, Sound{0, 0, sample}, organ(0.0f, 0.1f), 1.0f, 1, 1, false}, 0);
  std::uint64_t steps = 0;
  while (mixer.playing(id)) {
    mixer.end_step();
    ++steps;
  }
  // The first step whose end is at least 1 s after the start (t = 0).
  EXPECT_EQ(steps, static_cast<std::uint64_t>(std::ceil(1.0 / STEP_SECONDS)));
  EXPECT_GE(steps * STEP_SECONDS, 1.0);
  EXPECT_LT((steps - 1) * STEP_SECONDS, 1.0);
}

TEST(Mixer, PitchChangesHowFastTheModelRunsThroughTheSample) {
  Mixer mixer;
  const auto sample = mixer.samples.add(Pcm{std::nullopt, std::vector<std::int16_t>(44100), 44100});
  // A pitch of 2 runs through the one second of frames in half a second.
  const VoiceId id = mixer.start_voice(StartVoice{0, Sound{0, 0, sample}, organ(0.0f, 0.1f), 2.0f, 1, 1, false}, 0);
  // Half a second at double speed; then a pitch of 1 from When 0 of step 31.
  int steps = 0;
  while (mixer.playing(id)) {
    mixer.end_step();
    ++steps;
  }
  EXPECT_EQ(steps, static_cast<int>(std::ceil(0.5 / STEP_SECONDS)));
}

TEST(Mixer, VoiceWithoutASampleIsModelledAndOneShotEndsAtTheNextStep) {
  Mixer mixer;
  // No sample 99 was added, so the model has no length to run through; the voice still gets an id
  // and ends with the next step.
  const VoiceId id = mixer.start_voice(StartVoice{0, Sound{0, 0, 99}, organ(0.0f, 0.1f), 1.0f, 1, 1, false}, 0);
  EXPECT_TRUE(mixer.playing(id));
  mixer.end_step();
  EXPECT_FALSE(mixer.playing(id));
}

TEST(Mixer, EmptyEndStepStillAdvancesTheStepsAndTheModels) {
  Mixer mixer;
  const auto sample = mixer.samples.add(Pcm{std::nullopt, std::vector<std::int16_t>(1000), 44100});
  const VoiceId id = mixer.start_voice(StartVoice{0, Sound{0, 0, sample}, organ(0.0f, 0.1f), 1.0f, 1, 1, false}, 0);
  EXPECT_EQ(mixer.end_step().step, 0u);
  // 1000 frames at 44100 Hz last 22.7 ms: gone after the second step.
  EXPECT_TRUE(mixer.playing(id));
  const StepCommands empty = mixer.end_step();
  EXPECT_TRUE(empty.commands.empty());
  EXPECT_EQ(empty.step, 1u);
  EXPECT_FALSE(mixer.playing(id));
}

TEST(Mixer, VoiceAndStreamIdsCountSeparatelyAndStreamsAreNeverPlaying) {
  Mixer mixer;
  EXPECT_EQ(mixer.start_voice(StartVoice{}, 0), 0u);
  EXPECT_EQ(mixer.start_voice(StartVoice{}, 0), 1u);
  const VoiceId stream = mixer.start_stream(3, 77, 0.5f, 0.25f);
  // Two voices were started already, yet the stream gets 0: the counters are apart, so the same
  // number can name both a voice and a stream.
  EXPECT_EQ(stream, 0u);
  EXPECT_EQ(mixer.start_stream(3, 0, 0.5f, 0.25f), 1u);
  const StepCommands step = mixer.end_step();
  ASSERT_EQ(step.commands.size(), 4u);
  // The two voice starts were sent first and share the same when, which puts the streams at places
  // 2 and 3.
  const auto& start = std::get<StartStream>(step.commands[2].command);
  EXPECT_EQ(start.stream, 3u);
  EXPECT_EQ(start.start, 77u);
  EXPECT_EQ(start.left, 0.5f);
  EXPECT_EQ(start.right, 0.25f);
  EXPECT_EQ(step.commands[2].when, 0u);
}

TEST(Tables, StreamsCountFromZeroAndSamplesPastTheEndAreNone) {
  Streams streams;
  EXPECT_EQ(streams.add(Stream{}), 0u);
  EXPECT_EQ(streams.add(Stream{}), 1u);
  EXPECT_EQ(streams.add(Stream{{1, 2}, 8000, true}), 2u);
  // Two samples in stereo make one frame.
  EXPECT_EQ(streams.get(2)->frames(), 1u);
  EXPECT_EQ(streams.get(3), nullptr);
  Samples samples;
  EXPECT_EQ(samples.get(0), nullptr);
  EXPECT_EQ(samples.add(Pcm{}), 0u);
  EXPECT_NE(samples.get(0), nullptr);
  EXPECT_EQ(samples.get(1), nullptr);
}

TEST(ReverbSettings, EqualityIsFieldByFieldAndNaNNeverMatches) {
  ReverbSettings a;
  a.memory = 100;
  ReverbSettings b = a;
  EXPECT_EQ(a, b);
  // A change deep inside a nested struct must be enough to make the settings differ.
  b.diffusers[1].gain = 0.5f;
  EXPECT_NE(a, b);
  // NaN is unequal to itself, so settings that hold one look changed on every comparison, even
  // against themselves.
  a.reflection = std::nanf("");
  EXPECT_NE(a, a);
}

}  // namespace
}  // namespace engine::mixer

// The envelope and reverb settings are stored in record files by the
// conversion; nested arrays and structs must come back as they went.
#include "engine/core/src/named.hpp"

namespace engine::mixer {
namespace {

TEST(mixer_records, envelope_and_reverb_settings_round_trip_through_record_files) {
  ReverbSettings settings;
  // Each field gets a value of its own, so two fields that swapped places in the record would show
  // up in the comparison.
  settings.memory = 0x7E00;
  settings.input = {0.5f, -0.25f};
  settings.reflection = 0.75f;
  settings.smoothing = 0.125f;
  settings.own_from = {1, 2};
  settings.own_to = {3, 4};
  settings.cross_from = {5, 6};
  settings.cross_to = {7, 8};
  settings.echoes = {{{9, 10, 11, 12}, {13, 14, 15, 16}}};
  settings.echo_gains = {0.1f, 0.2f, 0.3f, 0.4f};
  settings.diffusers = {{{{17, 18}, 19, 0.5f}, {{20, 21}, 22, -0.5f}}};
  auto back = named::decode<ReverbSettings>(*named::encode(settings));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, settings);

  Envelope envelope;
  envelope.attack = {false, true, 0.01f, 1.0f, 0.0f};
  // An infinite time is an ordinary value for a sustain and must survive being stored.
  envelope.sustain = {true, false, std::numeric_limits<float>::infinity(), 0.5f, 0.25f};
  auto env = named::decode<Envelope>(*named::encode(envelope));
  ASSERT_TRUE(env) << env.error();
  EXPECT_EQ(*env, envelope);
}

}  // namespace
}  // namespace engine::mixer
