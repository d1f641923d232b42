/*
 * Checks the way of a step's commands from the mixer to the audio side. Command times become
 * device frames, Prepare turns commands into events that carry the objects they need, and Backlog
 * passes finished steps into a ring, holding back what doesn't fit. A Prepare keeps its reverb
 * programs between steps, and a Backlog keeps its waiting steps, so the order of calls matters in
 * those tests.
 */
#include "engine/sound/src/steps.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"

namespace engine_sound::steps {
namespace {

using engine::mixer::Pcm;
using engine::mixer::ReverbSettings;
using engine::mixer::Samples;
using engine::mixer::Sound;
using engine::mixer::STEP_NANOSECONDS;
using engine::mixer::StepCommands;
using engine::mixer::Stream;
using engine::mixer::Streams;
using engine::mixer::When;

// Times within a step count in 1/44100 s, and a step lasts about 802.443 frames at 48 kHz. Each
// end is rounded from the whole product, not added up from rounded steps: 802.44 gives 802 and
// 1604.89 gives 1605, so no drift builds up. At step 10^9 the nanoseconds times the rate come to
// about 8 * 10^20, more than 64 bits hold. A command may lie beyond the end of its own step.
TEST(Frames, StepEndsAndCommandTimesFromATable) {
  struct Case {
    const char* name;
    std::uint64_t step;
    When when;
    std::uint32_t rate;
    std::uint64_t offset;
    std::uint64_t at;
    std::uint64_t end;
  };
  const Case cases[] = {
      {"first step at 48 kHz", 0, 0, 48000, 0, 0, 802},
      {"second step at 48 kHz", 1, 0, 48000, 0, 802, 1605},
      {"a second later", 0, 44100, 48000, 0, 48000, 802},
      {"a second later, device offset", 0, 44100, 48000, 2400, 50400, 3202},
      {"half a frame rounds up", 0, 1, 22050, 0, 1, 369},
      {"just under half rounds down", 0, 1, 22049, 0, 0, 369},
      {"step 10^9 keeps its precision", 1'000'000'000, 0, 48000, 0, 802'442'976'000, 802'442'976'802},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_of(c.step, c.when, STEP_NANOSECONDS, c.rate, c.offset), c.at) << c.name;
    EXPECT_EQ(end_of(c.step, STEP_NANOSECONDS, c.rate, c.offset), c.end) << c.name;
  }
}

TEST(Prepare, DeviceOffsetIsFiftyMilliseconds) {
  EXPECT_EQ(Prepare::for_device(48000).offset, 2400u);
  EXPECT_EQ(Prepare::for_device(44100).offset, 2205u);
  // 50 ms at this rate are 1102.5 frames, and the half rounds up.
  EXPECT_EQ(Prepare::for_device(22050).offset, 1103u);
  EXPECT_EQ(Prepare::offline(48000).offset, 0u);
}

TEST(Prepare, ResolvesSharedObjectsDropsMissingOnesAndStoresLatestFirst) {
  Samples samples;
  Streams streams;
  const auto sample = samples.add(Pcm{std::nullopt, {1, 2, 3}, 44100});
  const auto stream = streams.add(Stream{{4, 5}, 37800, false});
  StepCommands commands;
  commands.step = 0;
  // The second and third commands name a sample and a stream that were never added, so five
  // commands leave three events.
  commands.commands = {
      {mixer::StartVoice{1, Sound{0, 0, sample}, {}, 1.0f, 0.5f, 0.5f, true}, 0},
      {mixer::StartVoice{2, Sound{0, 0, sample + 1}, {}, 1.0f, 0.5f, 0.5f, true}, 10},
      {mixer::StartStream{stream + 1, 1, 1, 0, 0}, 20},
      {mixer::StartStream{stream, 0.25f, 0.75f, 5, 9}, 30},
      {mixer::MasterLevel{0.5f}, 44100},
  };
  Prepare prepare = Prepare::offline(48000);
  const Step step = prepare.step(std::move(commands), samples, streams);
  ASSERT_EQ(step.events.size(), 3u);
  EXPECT_EQ(step.end, 802u);
  // Latest first.
  EXPECT_EQ(step.events[0].at, 48000u);
  EXPECT_EQ(std::get<mixer::MasterLevel>(step.events[0].body).level, 0.5f);
  const auto& s = std::get<StartStream>(step.events[1].body);
  EXPECT_EQ(step.events[1].at, 33u);  // 30 / 44100 s at 48 kHz: 32.65
  EXPECT_EQ(s.stream, streams.get(stream));
  EXPECT_EQ(s.id, 5u);
  EXPECT_EQ(s.start, 9u);
  EXPECT_EQ(s.left, 0.25f);
  const auto& v = std::get<StartVoice>(step.events[2].body);
  EXPECT_EQ(v.sample, samples.get(sample));
  // The event carries the sample itself and also keeps the id it was found by.
  EXPECT_EQ(v.sound.sample, sample);
  EXPECT_EQ(v.id, 1u);
}

TEST(Prepare, EqualReverbSettingsShareOneProgram) {
  Samples samples;
  Streams streams;
  ReverbSettings a;
  a.memory = 1000;
  ReverbSettings b = a;
  b.reflection = 0.5f;
  Prepare prepare = Prepare::offline(48000);
  // Sends one settings command through the shared Prepare as step k and returns the event made
  // from it.
  auto one = [&](std::uint64_t k, const ReverbSettings& settings) {
    StepCommands c;
    c.step = k;
    c.commands = {{mixer::SetReverbSettings{settings, 0.5f, 0.25f}, 0}};
    Step step = prepare.step(std::move(c), samples, streams);
    return std::get<SetReverbSettings>(step.events.at(0).body);
  };
  const auto first = one(0, a);
  const auto second = one(1, a);
  const auto third = one(2, b);
  // Equality here means the very same program, not one with equal contents.
  EXPECT_EQ(first.ready, second.ready);
  EXPECT_NE(first.ready, third.ready);
  EXPECT_EQ(first.depth_left, 0.5f);
  EXPECT_EQ(first.depth_right, 0.25f);
  EXPECT_EQ(prepare.reverb_programs.size(), 2u);
  // A NaN never matches, so each such value is prepared again.
  ReverbSettings odd = a;
  odd.smoothing = std::nanf("");
  one(3, odd);
  one(4, odd);
  // Two programs from before plus one for each of the two NaN settings.
  EXPECT_EQ(prepare.reverb_programs.size(), 4u);
}

TEST(Backlog, FillsTheRingThenWaitsThenDropsTheOldestOnceSaid) {
  engine::log::Capture capture;
  ring::Shared<Step> ring(ring::STEPS_CAPACITY);
  Backlog backlog;
  // Steps 0 to 1023 fill the ring and 1024 to 2047 wait, about 34 seconds of sound. Both are now
  // exactly full, and nothing has been dropped or logged.
  for (std::uint64_t k = 0; k < 2048; ++k) backlog.hand_over(Step{{}, k, 0}, ring);
  EXPECT_EQ(ring.size(), 1024u);
  EXPECT_EQ(backlog.waiting.size(), 1024u);
  EXPECT_TRUE(capture.lines().empty());
  backlog.hand_over(Step{{}, 2048, 0}, ring);
  EXPECT_EQ(backlog.waiting.size(), 1024u);
  // Step 2048 pushes out 1024, the oldest waiting one; the steps already in the ring stay.
  EXPECT_EQ(backlog.waiting.front().step, 1025u);
  backlog.hand_over(Step{{}, 2049, 0}, ring);
  EXPECT_EQ(backlog.waiting.front().step, 1026u);
  // Two steps are gone by now, but the line is written only once.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0], "[sound] nothing took the sound's steps for half a minute: the oldest are let go");
  // Once the ring is read again, the waiting steps follow in order.
  for (std::uint64_t k = 0; k < 1024; ++k) EXPECT_EQ(ring.pop()->step, k);
  backlog.hand_over(Step{{}, 2050, 0}, ring);
  // The waiting steps 1026 to 2049 refill the empty ring before the limit is applied, so 2050 is
  // the only one left waiting. Applying the limit first would have dropped 1026.
  EXPECT_EQ(ring.pop()->step, 1026u);
  EXPECT_EQ(backlog.waiting.size(), 1u);
}

}  // namespace
}  // namespace engine_sound::steps
