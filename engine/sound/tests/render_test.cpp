/*
 * Tests the renderer frame by frame, then the exchange of steps and trash between two threads, and
 * last the offline path from mixer commands to finished samples. The renderer tests queue
 * hand-made steps, render a number of frames and compare the interleaved output and the renderer's
 * state with values worked out from constant samples. The global allocation functions are replaced
 * for the whole program, with one pair of counters switched by a flag and another by a
 * thread-local mark. The offline tests run a mixer's step commands through the full road and end
 * with a digest of a scripted scene.
 */
#include "engine/sound/src/render.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>

#include "engine/core/src/threads.hpp"
#include "engine/sound/src/ring.hpp"

namespace {
// Counts allocations and frees while a test asks (or on a thread that plays
// the audio side), to show that rendering in ordinary use does neither.
std::atomic<bool> counting{false};
// Counted on whichever thread allocates while the flag is up, so the flag is raised just around
// the calls under test.
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> frees{0};
// Set by the thread that plays the audio side. Being thread-local, it keeps the game thread's
// allocations at the same moment out of the audio counts.
thread_local bool audio_side = false;
std::atomic<std::uint64_t> audio_allocations{0};
std::atomic<std::uint64_t> audio_frees{0};
}  // namespace

// Every form of the global allocation functions is replaced, so that each
// allocation and its free meet in the same pair (malloc and free) whichever
// form the library or a sanitizer's runtime calls.
namespace {
void* counted_alloc(std::size_t size, std::size_t alignment) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (audio_side) audio_allocations.fetch_add(1);
  // malloc(0) may return null, which or_throw would take for a failure, so an empty request
  // becomes one byte.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at alignment 64
  // become 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void counted_free(void* p) noexcept {
  // Deleting a null pointer gives nothing back, so it is not counted.
  if (p && counting.load(std::memory_order_relaxed)) frees.fetch_add(1);
  if (p && audio_side) audio_frees.fetch_add(1);
  std::free(p);
}
// Splits the throwing forms of new from the nothrow ones, which pass the null on to the caller.
void* or_throw(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}
// The strongest alignment plain malloc guarantees; up to this value counted_alloc does not need
// aligned_alloc.
constexpr std::size_t PLAIN = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) { return or_throw(counted_alloc(size, PLAIN)); }
void* operator new[](std::size_t size) { return or_throw(counted_alloc(size, PLAIN)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size, PLAIN); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size, PLAIN); }
void* operator new(std::size_t size, std::align_val_t a) { return or_throw(counted_alloc(size, static_cast<std::size_t>(a))); }
void* operator new[](std::size_t size, std::align_val_t a) { return or_throw(counted_alloc(size, static_cast<std::size_t>(a))); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted_alloc(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted_alloc(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { counted_free(p); }

namespace engine_sound::render {
namespace {

using engine::mixer::Envelope;
using engine::mixer::EnvelopeSegment;
using engine::mixer::Pcm;
using engine::mixer::Sound;
using engine::mixer::Stream;
using engine::mixer::VoiceId;
using steps::Event;
using steps::Step;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr std::uint32_t RATE = 48000;

// An envelope that leaves the sample's level alone: the attack takes no time, the sustain has no
// end, and a release of zero length silences the voice at once. Expected outputs can then be read
// straight from sample value and gains.
Envelope flat() {
  Envelope e;
  e.attack = {false, true, 0.0f, 1.0f, 0.0f};
  e.decay = {false, false, 0.0f, 1.0f, 0.0f};
  e.sustain = {false, false, INF, 0.0f, 0.0f};
  e.release = {false, false, 0.0f, 0.0f, 0.0f};
  return e;
}

// A sample of one repeated value, where 16384 is 0.5 of full scale. Without a loop start it plays
// once.
std::shared_ptr<const Pcm> constant(std::size_t frames, std::int16_t value, std::optional<std::uint64_t> loop = {},
                                    std::uint32_t rate = RATE) {
  return std::make_shared<const Pcm>(Pcm{loop, std::vector<std::int16_t>(frames, value), rate});
}

steps::StartVoice start_voice(VoiceId id, std::shared_ptr<const Pcm> sample, float left = 1.0f,
                  float right = 1.0f, float pitch = 1.0f, Envelope envelope = flat(), bool reverb = false) {
  // The loop flag and start are read here, before the return statement moves the sample away. The
  // sample id in Sound stays 0, as the step carries the sample itself.
  const std::uint8_t loop = sample->loop ? 1 : 0;
  const std::uint64_t loop_start = sample->loop.value_or(0);
  return steps::StartVoice{id, Sound{loop, loop_start, 0}, std::move(sample), envelope, pitch, left, right, reverb};
}

// A step from events given in time order.
Step step_of(std::uint64_t k, std::uint64_t end, std::vector<Event> events) {
  // A step keeps its events with the earliest at the back, where they can be taken off one by one
  // without shifting the rest. Events for the same frame thus still apply in the order given here.
  std::reverse(events.begin(), events.end());
  return Step{std::move(events), k, end};
}

// Raises latest_end along with the push, as the audio thread in the ring test does, so that it
// covers the furthest step queued.
void queue(Renderer& r, Step step) {
  r.latest_end = std::max(r.latest_end, step.end);
  r.steps.push_back(std::move(step));
}

// Renders the next frames into a fresh buffer of left and right pairs: frame i is at 2 * i and 2 *
// i + 1. The renderer's clock carries on from call to call.
std::vector<float> render(Renderer& r, std::size_t frames) {
  std::vector<float> out(2 * frames);
  r.render(out);
  return out;
}

TEST(Renderer, EqualFramesApplyInSendingOrderAndTheOlderStepWinsATie) {
  Renderer r(RATE);
  queue(r, step_of(0, 200, {{100, engine::mixer::MasterLevel{0.1f}}, {100, engine::mixer::MasterLevel{0.2f}}}));
  queue(r, step_of(1, 400, {{100, engine::mixer::MasterLevel{0.3f}}, {150, engine::mixer::SetMono{true}}}));
  render(r, 120);
  // At frame 100 the older step sets 0.1 and then 0.2, and the newer step sets 0.3 after them, so
  // 0.3 is what remains. The mono switch at 150 lies beyond the 120 frames rendered, although its
  // step has already been reached.
  EXPECT_EQ(r.master, 0.3f);
  EXPECT_FALSE(r.mono);
  EXPECT_EQ(r.late_events, 0u);
  render(r, 100);
  EXPECT_TRUE(r.mono);
}

TEST(Renderer, ALateEventIsAppliedAtTheChunkStartAndCounted) {
  Renderer r(RATE);
  render(r, 100);
  EXPECT_EQ(r.starved_calls, 1u);
  queue(r, step_of(0, 300, {{10, start_voice(1, constant(1000, 16384))}}));
  const auto out = render(r, 100);
  EXPECT_EQ(r.late_events, 1u);
  // The event was due at frame 10 and the chunk starts at 100, hence 90 frames late. The voice is
  // heard from the chunk's first frame but keeps 10 as its start.
  EXPECT_EQ(r.most_late, 90u);
  EXPECT_NEAR(out[0], 0.5f, 1e-6f);
  EXPECT_EQ(r.voices.at(0).start, 10u);
}

TEST(Renderer, EventsSplitTheBufferAtTheirExactFrames) {
  Renderer r(RATE);
  queue(r, step_of(0, 1000, {{0, start_voice(1, constant(1000, 16384))},
                             {37, engine::mixer::SetLevels{1, 0.5f, 0.25f}}}));
  const auto out = render(r, 64);
  // Frame 36 still has the first gains. From frame 37 on the left is 0.5 x 0.5 and the right 0.5 x
  // 0.25.
  EXPECT_NEAR(out[2 * 36], 0.5f, 1e-6f);
  EXPECT_NEAR(out[2 * 37], 0.25f, 1e-6f);
  EXPECT_NEAR(out[2 * 37 + 1], 0.125f, 1e-6f);
}

TEST(Renderer, OneShotEndsWhenItsPositionReachesItsLengthPlusTheKernelsHalf) {
  Renderer r(RATE);
  queue(r, step_of(0, 10000, {{0, start_voice(1, constant(100, 16384))}}));
  // The end is at 100 + 8 = 108, since the kernel's window still touches the sample's last frames
  // until then. After 107 frames the voice lives, and one more ends it.
  render(r, 107);
  EXPECT_EQ(r.voices.size(), 1u);
  render(r, 1);
  EXPECT_TRUE(r.voices.empty());
  // Its sample comes back as trash, never freed here.
  ASSERT_FALSE(r.trash.empty());
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const Pcm>>(r.trash.back()));
}

TEST(Renderer, LoopWithStartZeroReadsBeforeFrameZeroFromTheEndOnceWrapped) {
  Renderer r(RATE);
  // A constant loop at three quarters speed: before the first wrap the window
  // reaches before frame 0 and reads zeros; once wrapped it reads the loop's
  // end there, so the level stays whole.
  queue(r, step_of(0, 100000, {{0, start_voice(1, constant(32, 16384, 0), 1, 1, 0.75f)}}));
  const auto out = render(r, 200);
  // Output frame 1 reads position 0.75, where part of the window lies before frame 0.
  EXPECT_GT(std::fabs(out[2 * 1] - 0.5f), 0.01f);
  EXPECT_TRUE(r.voices.at(0).wrapped);
  // At 0.75 frames per output frame, the 32-frame loop wraps at output frame 43, so 60 is well
  // past it.
  for (std::size_t i = 60; i < 200; ++i) EXPECT_NEAR(out[2 * i], 0.5f, 2e-5f) << i;
}

TEST(Renderer, LoopFromTheMiddleRepeatsOnlyTheLoop) {
  Renderer r(RATE);
  // Frames 0..15 at 0.5 of full scale, the loop 16..47 at 0.25.
  std::vector<std::int16_t> pcm(48, 8192);
  for (int i = 0; i < 16; ++i) pcm[i] = 16384;
  auto sample = std::make_shared<const Pcm>(Pcm{16, pcm, RATE});
  queue(r, step_of(0, 100000, {{0, start_voice(1, sample)}}));
  const auto out = render(r, 400);
  EXPECT_NEAR(out[2 * 5], 0.5f, 1e-6f);
  // At pitch 1 output frame 48 is the first after the wrap and reads sample frame 16. Had the
  // voice gone back to frame 0, output frame 60 would read sample frame 12 and give 0.5.
  for (std::size_t i = 60; i < 400; ++i) EXPECT_NEAR(out[2 * i], 0.25f, 2e-5f) << i;
}

TEST(Renderer, ReleaseDuringTheAttackFallsFromTheLevelReached) {
  Renderer r(RATE);
  Envelope e = flat();
  e.attack = {false, true, 0.01f, 1.0f, 0.0f};    // 480 frames to full
  e.release = {false, false, 0.01f, 0.0f, 0.0f};  // full to silence in 480 frames
  queue(r, step_of(0, 100000, {{0, start_voice(1, constant(64, 16384, 0), 1, 1, 1, e)},
                               {240, engine::mixer::Release{1}}}));
  const auto out = render(r, 600);
  // Half of the 480-frame attack has passed, so the envelope is at 0.5, on a sample of 0.5.
  EXPECT_NEAR(out[2 * 240], 0.5f * 0.5f, 1e-4f);
  // 112 frames into the release: 0.5 - 112 / 480.
  EXPECT_NEAR(out[2 * 352], 0.5f * (0.5f - 112.0f / 480.0f), 1e-4f);
  // The release falls at the rate of full scale in 480 frames, so from 0.5 it needs 240 and
  // reaches silence at frame 480, within the 600 rendered.
  EXPECT_TRUE(r.voices.empty());
}

TEST(Renderer, MonoAveragesVoicesButTheReverbReturnStaysStereo) {
  Renderer r(RATE);
  engine::mixer::ReverbSettings s;
  s.memory = 4000;
  s.input = {1.0f, 0.0f};  // only the left side feeds the network
  s.smoothing = 1.0f;
  s.own_to = {5, 5};
  s.echoes = {{{5, 0, 0, 0}, {5, 0, 0, 0}}};
  s.echo_gains = {1.0f, 0.0f, 0.0f, 0.0f};
  s.diffusers = {{{{100, 200}, 0, 1.0f}, {{300, 400}, 0, 1.0f}}};
  queue(r, step_of(0, 100000, {{0, engine::mixer::SetMono{true}},
                               {0, steps::SetReverbSettings{reverb::Ready::make(s, RATE), 1.0f, 1.0f}},
                               {0, start_voice(1, constant(1000, 16384), 1.0f, 0.0f, 1, flat(), true)}}));
  const auto out = render(r, 100);
  // The voice plays 0.5 on the left and nothing on the right; mono makes that 0.25 on both sides.
  EXPECT_NEAR(out[0], 0.25f, 1e-6f);
  EXPECT_NEAR(out[1], 0.25f, 1e-6f);
  // The return is heard from frame 38 on, on the left only.
  EXPECT_GT(out[2 * 60], 0.26f);
  EXPECT_NEAR(out[2 * 60 + 1], 0.25f, 1e-6f);
}

TEST(Renderer, MasterZeroSilencesStreamsButNotUnfadedVoices) {
  Renderer r(RATE);
  auto stream = std::make_shared<const Stream>(Stream{std::vector<std::int16_t>(2000, 16384), RATE, false});
  // Unfaded has to follow the start of voice 1, because an event for an id that is not playing is
  // ignored. What is heard is voice 1 alone, 8192 / 32768 = 0.25.
  queue(r, step_of(0, 100000, {{0, engine::mixer::MasterLevel{0.0f}},
                               {0, start_voice(1, constant(1000, 8192))},
                               {0, engine::mixer::Unfaded{1}},
                               {0, start_voice(2, constant(1000, 16384))},
                               {0, steps::StartStream{stream, 1, 1, 7, 0}}}));
  const auto out = render(r, 50);
  EXPECT_NEAR(out[2 * 20], 0.25f, 1e-6f);
  EXPECT_NEAR(out[2 * 20 + 1], 0.25f, 1e-6f);
}

TEST(Renderer, StreamsPlayStereoAndMonoAtTheirOwnRate) {
  Renderer r(RATE);
  std::vector<std::int16_t> stereo(2 * 1000);
  for (std::size_t i = 0; i < 1000; ++i) {
    stereo[2 * i] = 16384;
    stereo[2 * i + 1] = -8192;
  }
  auto two = std::make_shared<const Stream>(Stream{stereo, 24000, true});
  auto one = std::make_shared<const Stream>(Stream{std::vector<std::int16_t>(1000, 4096), RATE, false});
  queue(r, step_of(0, 100000, {{0, steps::StartStream{two, 1.0f, 0.5f, 0, 0}},
                               {0, steps::StartStream{one, 1.0f, 1.0f, 1, 0}}}));
  const auto out = render(r, 100);
  // The stereo stream gives 0.5 on the left and -0.25 x 0.5 = -0.125 on the right; the mono stream
  // adds 0.125 to both, so the right side cancels out.
  EXPECT_NEAR(out[2 * 50], 0.5f + 0.125f, 1e-5f);
  EXPECT_NEAR(out[2 * 50 + 1], -0.125f + 0.125f, 1e-5f);
  // A 24000 Hz stream moves half a frame per output frame at 48000, which makes 50 after 100
  // frames. A half is exact in binary, so equality holds.
  EXPECT_EQ(r.streams.at(0).position, 50.0);
}

TEST(Renderer, StreamStartingPastItsEndEndsSilentlyAtItsFirstFrame) {
  Renderer r(RATE);
  auto stream = std::make_shared<const Stream>(Stream{std::vector<std::int16_t>(100, 16384), RATE, false});
  // The start position, 500, is beyond the stream's 100 frames.
  queue(r, step_of(0, 100000, {{0, steps::StartStream{stream, 1, 1, 3, 500}}}));
  const auto out = render(r, 10);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(r.streams.empty());
}

TEST(Renderer, StopAndStopStreamEndAtOnceAndEventsForMissingIdsAreIgnored) {
  Renderer r(RATE);
  auto stream = std::make_shared<const Stream>(Stream{std::vector<std::int16_t>(10000, 16384), RATE, false});
  queue(r, step_of(0, 100000, {{0, start_voice(1, constant(10000, 16384))},
                               {0, steps::StartStream{stream, 1, 1, 1, 0}},
                               {5, engine::mixer::SetLevels{99, 1, 1}},
                               {5, engine::mixer::Release{99}},
                               {5, engine::mixer::SetStreamLevels{42, 1, 1}},
                               {20, engine::mixer::Stop{1}},
                               {30, engine::mixer::StopStream{1}}}));
  const auto out = render(r, 40);
  // Voice and stream add 0.5 each. The voice is gone from frame 20 and the stream from frame 30,
  // with no fade; the three events for unknown ids at frame 5 leave no trace.
  EXPECT_NEAR(out[2 * 19], 1.0f, 1e-6f);
  EXPECT_NEAR(out[2 * 20], 0.5f, 1e-6f);
  EXPECT_EQ(out[2 * 30], 0.0f);
  EXPECT_TRUE(r.voices.empty());
  EXPECT_TRUE(r.streams.empty());
}

TEST(Renderer, TapCarriesFedVoicesAndMarksHoldItOpen) {
  Renderer r(RATE);
  engine::mixer::ControllerTone tone;
  tone.entry[2] = 100;  // 100 ms
  tone.entry[10] = 3;   // with 25 ms more
  // The feed comes after the voice's start in the same frame, since it addresses the voice by id.
  queue(r, step_of(0, 100000, {{0, start_voice(1, constant(100000, 16384), 1.0f, 0.5f)},
                               {0, engine::mixer::FeedController{1, 0.5f, 2.0f}},
                               {0, engine::mixer::MasterLevel{0.5f}},
                               {10, tone}}));
  render(r, 64);
  EXPECT_TRUE(r.tap_written);
  ASSERT_EQ(r.tap_frames.size(), 64u);
  // (0.5 + 0.25) / 2 x 0.5, 0.5 x 2, 0.25 x 2; all times the master.
  EXPECT_NEAR(r.tap_frames[20].mono, 0.1875f * 0.5f, 1e-6f);
  EXPECT_NEAR(r.tap_frames[20].left, 1.0f * 0.5f, 1e-6f);
  EXPECT_NEAR(r.tap_frames[20].right, 0.5f * 0.5f, 1e-6f);
  ASSERT_EQ(r.marks.size(), 1u);
  EXPECT_EQ(r.marks[0].first, 10u);
  // 0.125 s after frame 10.
  EXPECT_EQ(r.tap_hold, 10u + 6000u);
}

TEST(Renderer, MotorsMarkKeepsTheTapLiveWhileAMotorRuns) {
  Renderer r(RATE);
  engine::mixer::ControllerMotors on;
  on.motors[1].present = 1;
  on.motors[1].strengths = {0.0f, 0.3f};
  queue(r, step_of(0, 100000, {{5, on}}));
  render(r, 32);
  EXPECT_TRUE(r.motors_on);
  // 32 frames of two samples make 64.
  EXPECT_EQ(r.tap_hold, 64u);  // a mark holds for the call's length in samples
  render(r, 32);
  // This second call covers frames 32 to 64 and has no event of its own, yet the tap is still
  // written. The mark of the first call is gone from the list.
  EXPECT_TRUE(r.tap_written);
  EXPECT_TRUE(r.marks.empty());
}

TEST(Renderer, FinishedStepsAndRetiredObjectsComeBackAsTrash) {
  Renderer r(RATE);
  auto sample = constant(50, 100);
  queue(r, step_of(0, 30, {{0, start_voice(1, sample)}}));
  queue(r, step_of(1, 60, {{30, engine::mixer::MasterLevel{1.0f}}}));
  // 100 frames go past both steps and past the voice's end at 50 + 8 = 58.
  render(r, 100);
  std::size_t lists = 0;
  std::size_t samples = 0;
  for (const Trash& t : r.trash) {
    lists += std::holds_alternative<std::vector<Event>>(t);
    samples += std::holds_alternative<std::shared_ptr<const Pcm>>(t);
  }
  EXPECT_EQ(lists, 2u);
  EXPECT_EQ(samples, 1u);
  EXPECT_TRUE(r.steps.empty());
  // The sample is still alive in the trash: the renderer freed nothing.
  EXPECT_EQ(sample.use_count(), 2);
}

TEST(Renderer, SameReverbProgramKeepsItsStateAnotherResetsIt) {
  Renderer r(RATE);
  engine::mixer::ReverbSettings s;
  s.memory = 100;
  auto a = reverb::Ready::make(s, RATE);
  s.memory = 200;
  auto b = reverb::Ready::make(s, RATE);
  // The first two events name the same shared program with other depths, and the third names
  // another program.
  queue(r, step_of(0, 100000, {{0, steps::SetReverbSettings{a, 0.5f, 0.5f}},
                               {50, steps::SetReverbSettings{a, 0.25f, 0.75f}},
                               {100, steps::SetReverbSettings{b, 1.0f, 1.0f}}}));
  render(r, 60);
  // The count of inputs runs on through the event at frame 50. Program b comes in at 100, so after
  // 120 frames the count is 20.
  EXPECT_EQ(r.reverb.inputs, 60u);
  EXPECT_EQ(r.depth_right, 0.75f);
  EXPECT_EQ(r.reverb_program, a);
  // The second reference to the same program, from the event at frame 50, is neither kept nor put
  // in the trash.
  EXPECT_EQ(a.use_count(), 2);  // the test's and the one in force
  render(r, 60);
  EXPECT_EQ(r.reverb_program, b);
  EXPECT_EQ(r.reverb.inputs, 20u);
  EXPECT_EQ(r.reverb.memory.size(), 200u);
}

TEST(Renderer, OrdinaryRenderingNeitherAllocatesNorFrees) {
  Renderer r(RATE);
  engine::mixer::ReverbSettings s;
  s.memory = 5000;
  s.input = {0.5f, 0.5f};
  s.reflection = 0.5f;
  s.smoothing = 0.5f;
  s.echo_gains = {0.25f, 0.25f, 0.25f, 0.25f};
  s.echoes = {{{1000, 2000, 3000, 4000}, {1100, 2100, 3100, 4100}}};
  auto ready = reverb::Ready::make(s, RATE);
  auto sample = constant(3000, 12000, 100);
  auto stream = std::make_shared<const Stream>(Stream{std::vector<std::int16_t>(20000, 300), 37800, true});
  queue(r, step_of(0, 1000, {{0, steps::SetReverbSettings{ready, 0.5f, 0.5f}}}));
  // Brings the reverb program into force before counting starts, so the set-up of its work memory
  // stays out of the result.
  render(r, 1024);
  r.trash.clear();
  // Prepared ahead, as the game thread would.
  std::vector<Step> prepared;
  for (std::uint64_t k = 1; k < 40; ++k) {
    // A step is 800 frames long but each call below renders 1024, so the clock gains 224 frames
    // per step. From step 3 on it is 672 ahead, and even the event at + 500 is applied late; the
    // test thus covers late events too.
    const std::uint64_t at = k * 800;
    prepared.push_back(step_of(k, at + 800, {{at, start_voice(k, sample, 0.3f, 0.3f, 0.8f, flat(), true)},
                                             {at + 10, engine::mixer::FeedController{k, 1, 1}},
                                             {at + 100, engine::mixer::Release{k - 1}},
                                             {at + 200, steps::StartStream{stream, 0.5f, 0.5f, k, 0}},
                                             {at + 300, engine::mixer::StopStream{k - 1}},
                                             {at + 400, steps::SetReverbSettings{ready, 0.25f, 0.5f}},
                                             {at + 500, engine::mixer::Stop{k - 2}}}));
  }
  std::vector<float> out(2 * 1024);
  allocations = 0;
  frees = 0;
  std::size_t trashed = 0;
  for (Step& step : prepared) {
    // The owner queues the step and renders on the audio side...
    counting = true;
    // Queuing is inside the counted stretch as well, so adding a step to the renderer must not
    // allocate either.
    queue(r, std::move(step));
    r.render(out);
    counting = false;
    // ...and the game thread frees the trash.
    trashed += r.trash.size();
    // Runs with the flag down, as destroying the trash is where the frees belong.
    r.trash.clear();
  }
  EXPECT_EQ(allocations.load(), 0u);
  EXPECT_EQ(frees.load(), 0u);
  // The 39 steps give back 39 event lists, so passing 70 needs retired objects among the trash
  // too.
  EXPECT_GT(trashed, 70u);
}

// The game thread prepares steps and hands them over through the step ring;
// another thread, as the audio side, takes them, renders and gives back
// through the trash ring everything it lets go of. The audio side neither
// allocates nor frees, and every shared sample and stream comes home.
TEST(Rings, StepsAndTrashCrossBetweenTwoThreadsAndOnlyTheGameThreadFrees) {
  engine::mixer::Mixer mixer;
  const auto tone = mixer.samples.add(Pcm{10, std::vector<std::int16_t>(400, 3000), 44100});
  const auto hit = mixer.samples.add(Pcm{std::nullopt, std::vector<std::int16_t>(300, -2000), 22050});
  const auto line = mixer.streams.add(Stream{std::vector<std::int16_t>(2000, 1000), 37800, true});
  engine::mixer::ReverbSettings room;
  room.memory = 3000;
  room.input = {0.5f, 0.5f};
  room.echo_gains = {0.3f, 0.3f, 0.3f, 0.3f};

  ring::Shared<Step> steps_ring(ring::STEPS_CAPACITY);
  ring::Shared<Trash> trash_ring(ring::TRASH_CAPACITY);
  steps::Prepare prepare = steps::Prepare::for_device(RATE);
  // Keeps the steps that find no room in the ring, so that the game thread need not wait in the
  // middle of its work.
  steps::Backlog backlog;
  Renderer renderer(RATE);
  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> rendered{0};
  std::atomic<bool> finished{false};

  std::thread audio = engine::threads::start("audio side", [&] {
    // Allocated before audio_side is set and destroyed after it is cleared, so the buffer does not
    // enter the audio counts.
    std::vector<float> out(2 * 256);
    audio_side = true;
    for (;;) {
      // Must be read before the ring is emptied. If it is true, the last step was already in the
      // ring, so an empty ring further down really means the end. Read afterwards, a step pushed
      // in between could be missed.
      const bool finishing = done.load(std::memory_order_acquire);
      // Takes at most 48 steps at a time; what is left stays in the ring, and behind that in the
      // game thread's backlog.
      while (renderer.steps.size() < 48) {
        auto step = steps_ring.pop();
        if (!step) break;
        renderer.latest_end = std::max(renderer.latest_end, step->end);
        renderer.steps.push_back(std::move(*step));
      }
      if (finishing && steps_ring.size() == 0 && renderer.steps.empty() && renderer.voices.empty() &&
          renderer.streams.empty()) {
        break;
      }
      // Ahead of every step there is nothing to hear until the end.
      if (!finishing && renderer.now >= renderer.latest_end) {
        std::this_thread::yield();
        continue;
      }
      renderer.render(out);
      rendered.fetch_add(1, std::memory_order_relaxed);
      for (Trash& item : renderer.trash) {
        // A push that succeeds has to take the contents out of the item, because clear() then
        // destroys what is left on this thread, where a free would be counted. A full ring is
        // counted as a drop, and the test expects none.
        if (!trash_ring.push(item)) dropped.fetch_add(1);
      }
      renderer.trash.clear();
      std::this_thread::yield();
    }
    // What is still in force goes home too.
    if (renderer.reverb_program) {
      renderer.trash.emplace_back(std::move(renderer.reverb_program));
      for (Trash& last : renderer.trash) {
        while (!trash_ring.push(last)) std::this_thread::yield();
      }
      renderer.trash.clear();
    }
    audio_side = false;
    // Set after the last push, so the game thread does not stop draining while this thread could
    // still be waiting for room.
    finished.store(true, std::memory_order_release);
  });

  std::uint64_t drained = 0;
  std::vector<engine::mixer::VoiceId> live;
  for (std::uint64_t k = 0; k < 600; ++k) {
    // The settings stay equal and just the right depth changes between 0.4 and 0.3, so the twelve
    // sends lead to a single prepared program.
    if (k % 50 == 0) mixer.send(engine::mixer::SetReverbSettings{room, 0.3f, 0.3f + (k % 100 == 0 ? 0.1f : 0.0f)}, 0);
    live.push_back(mixer.start_voice({0, Sound{1, 10, tone}, flat(), 1.0f, 0.2f, 0.2f, true}, 0));
    mixer.start_voice({0, Sound{0, 0, hit}, flat(), 1.5f, 0.2f, 0.2f, false}, 300);
    // Looped voices under an endless sustain do not end by themselves, so the oldest is stopped
    // once more than eight are live.
    if (live.size() > 8) {
      mixer.send(engine::mixer::Stop{live.front()}, 100);
      live.erase(live.begin());
    }
    if (k % 40 == 0) mixer.start_stream(line, 0, 0.5f, 0.5f);
    // Stops the loops still playing. Without this the audio thread would never see its voices
    // empty and would not leave its loop.
    if (k == 599) {
      for (auto id : live) mixer.send(engine::mixer::Stop{id}, 700);
    }
    drained += ring::drain(trash_ring);
    // The preparation looks up the ids in the mixer's tables here, on the game thread, so the
    // audio thread gets steps that carry their shared data.
    backlog.hand_over(prepare.step(mixer.end_step(), mixer.samples, mixer.streams), steps_ring);
  }
  // The backlog has to be empty before done is set, as the audio thread takes done to mean that no
  // further step will come. Draining goes on meanwhile so the trash ring does not fill up.
  while (!backlog.waiting.empty()) {
    backlog.move_waiting(steps_ring);
    drained += ring::drain(trash_ring);
    std::this_thread::yield();
  }
  done.store(true, std::memory_order_release);
  while (!finished.load(std::memory_order_acquire)) {
    drained += ring::drain(trash_ring);
    std::this_thread::yield();
  }
  audio.join();
  // Collects what was pushed between the last drain in the loop and the end of the thread.
  drained += ring::drain(trash_ring);
  // The one allocation: the reverb's work memory when the first program
  // comes into force (it only grows, and what it outgrows is trash).
  EXPECT_EQ(audio_allocations.load(), 1u);
  EXPECT_EQ(audio_frees.load(), 0u);
  EXPECT_EQ(dropped.load(), 0u);
  // 600 steps with two voices each should come to 600 event lists and 1200 samples, besides 15
  // streams, so this is a loose floor.
  EXPECT_GT(drained, 1200u);
  // Only the tables and the preparation's cache still hold the shared data.
  EXPECT_EQ(mixer.samples.get(tone).use_count(), 2);
  EXPECT_EQ(mixer.samples.get(hit).use_count(), 2);
  EXPECT_EQ(mixer.streams.get(line).use_count(), 2);
  ASSERT_EQ(prepare.reverb_programs.size(), 1u);
  // The cache is the last owner, which shows that the program in force came back and was released.
  EXPECT_EQ(prepare.reverb_programs[0].second.use_count(), 1);
}

TEST(Offline, AnEmptyListGivesExactlyHalfASecondOfSilence) {
  engine::mixer::Samples samples;
  engine::mixer::Streams streams;
  const auto out = render_offline({}, samples, streams);
  // 24000 frames of two samples each.
  ASSERT_EQ(out.size(), 48000u);
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(Offline, LengthIsTheLastStepsEndPlusTheTail) {
  engine::mixer::Samples samples;
  engine::mixer::Streams streams;
  struct Case {
    std::uint64_t steps;
    std::uint64_t frames;
  };
  // The tail is 24000 frames and the rest is the end of the last step. A step lasts slightly over
  // 802 frames and its end is taken from the running total, not from a rounded length: two steps
  // end at 1605, not 1604, and sixty at 48147, not 48120.
  for (const Case c : {Case{1, 24802}, Case{2, 25605}, Case{60, 24000 + 48147}}) {
    engine::mixer::Mixer mixer;
    std::vector<engine::mixer::StepCommands> list;
    for (std::uint64_t k = 0; k < c.steps; ++k) list.push_back(mixer.end_step());
    EXPECT_EQ(render_offline(std::move(list), samples, streams).size(), 2 * c.frames) << c.steps;
  }
}

TEST(Offline, ASoundStillRingingIsCutHalfASecondAfterTheLastStep) {
  engine::mixer::Mixer mixer;
  const auto sample = mixer.samples.add(Pcm{0, std::vector<std::int16_t>(441, 16384), 44100});
  mixer.start_voice({0, Sound{1, 0, sample}, flat(), 1.0f, 0.5f, 0.5f, false}, 0);
  std::vector<engine::mixer::StepCommands> list{mixer.end_step()};
  const auto out = render_offline(std::move(list), mixer.samples, mixer.streams);
  ASSERT_EQ(out.size(), 2u * 24802u);
  // The last frame's left sample: 0.5 of full scale times the voice's 0.5. The loop is cut at full
  // level, with no fade.
  EXPECT_NEAR(out[out.size() - 2], 0.25f, 1e-4f);
}

// A looped cycle of 100 frames at 44,100 Hz is a 441 Hz tone whatever the
// output rate: a second of it crosses zero 882 times, and its level is the
// sample's.
TEST(Offline, PitchAndRateGiveTheRightToneAtFortyEightKilohertz) {
  std::vector<std::int16_t> sine(100);
  for (int i = 0; i < 100; ++i) sine[i] = static_cast<std::int16_t>(std::lround(16384 * std::sin(2 * M_PI * i / 100)));
  struct Case {
    float pitch;
    int crossings;
  };
  for (const Case c : {Case{1.0f, 882}, Case{0.5f, 441}, Case{2.0f, 1764}}) {
    engine::mixer::Mixer m;
    const auto id = m.samples.add(Pcm{0, sine, 44100});
    m.start_voice({0, Sound{1, 0, id}, flat(), c.pitch, 1.0f, 1.0f, false}, 0);
    std::vector<engine::mixer::StepCommands> list;
    // 80 steps are about 64,000 frames, enough for the stretch measured below.
    for (int k = 0; k < 80; ++k) list.push_back(m.end_step());
    const auto out = render_offline(std::move(list), m.samples, m.streams);
    int crossings = 0;
    float peak = 0.0f;
    // Skips the start of the tone and then covers 48000 frames, one second at the output rate.
    for (std::size_t i = 1000; i < 49000; ++i) {
      // Zero counts as positive, so a sample that lands exactly on zero does not make two
      // crossings out of one.
      crossings += (out[2 * i] >= 0.0f) != (out[2 * (i + 1)] >= 0.0f);
      peak = std::max(peak, std::fabs(out[2 * i]));
    }
    EXPECT_NEAR(crossings, c.crossings, 2) << c.pitch;
    EXPECT_NEAR(peak, 0.5f, 0.01f) << c.pitch;
  }
}

// A scripted scene through the whole road: mixer commands over 40 steps with
// a looped tone under an envelope, a pitched one-shot, a stereo stream, the
// reverb, levels, release, stop, mono and master changes.
std::vector<float> scene() {
  engine::mixer::Mixer mixer;
  std::vector<std::int16_t> sine(100);
  for (int i = 0; i < 100; ++i) sine[i] = static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * M_PI * i / 100)));
  const auto tone = mixer.samples.add(Pcm{0, sine, 44100});
  std::vector<std::int16_t> noise(4000);
  std::uint32_t x = 1;
  for (int i = 0; i < 4000; ++i) {
    x = x * 1664525u + 1013904223u;
    // The division is by a whole number that grows by one each 500 frames, from 1 to 8, so the
    // noise dies away in steps. The generator has a fixed seed, which the digest depends on.
    noise[i] = static_cast<std::int16_t>(static_cast<int>(x >> 16) - 32768) / (1 + i / 500);
  }
  const auto hit = mixer.samples.add(Pcm{std::nullopt, noise, 44100});
  std::vector<std::int16_t> voice(2 * 20000);
  for (int i = 0; i < 20000; ++i) {
    voice[2 * i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 300 * i / 37800.0));
    voice[2 * i + 1] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 450 * i / 37800.0));
  }
  const auto line = mixer.streams.add(Stream{voice, 37800, true});
  engine::mixer::ReverbSettings room;
  room.memory = 9000;
  room.input = {0.8f, 0.8f};
  room.reflection = 0.9f;
  room.smoothing = 0.7f;
  room.own_from = {2000, 2100};
  room.own_to = {4000, 4100};
  room.cross_from = {2050, 2150};
  room.cross_to = {4200, 4300};
  room.echoes = {{{3000, 2500, 3100, 2600}, {3050, 2550, 3150, 2650}}};
  room.echo_gains = {0.5f, 0.4f, 0.3f, 0.2f};
  room.diffusers = {{{{6000, 6500}, 300, 0.6f}, {{7500, 8000}, 200, 0.5f}}};
  // Attack and decay take 0.15 s together and the sustain could last 2 s. The release sent in step
  // 22, at about 0.37 s, therefore falls within the sustain.
  Envelope pad;
  pad.attack = {true, true, 0.05f, 1.0f, 0.0f};
  pad.decay = {true, false, 0.1f, 0.6f, 0.1f};
  pad.sustain = {false, false, 2.0f, 0.0f, 0.0f};
  pad.release = {true, false, 0.2f, 0.0f, 0.05f};

  std::vector<engine::mixer::StepCommands> list;
  engine::mixer::VoiceId held = 0;
  for (int k = 0; k < 40; ++k) {
    if (k == 0) {
      mixer.send(engine::mixer::SetReverbSettings{room, 0.4f, 0.3f}, 0);
      held = mixer.start_voice({0, Sound{1, 0, tone}, pad, 1.0f, 0.6f, 0.4f, true}, 100);
    }
    // Starts six one-shots, at steps 1, 8, 15, 22, 29 and 36, with the pitch rising from 0.6 to
    // 4.1, so the sample is read both slower and faster than its own rate.
    if (k % 7 == 1) mixer.start_voice({0, Sound{0, 0, hit}, flat(), 0.5f + 0.1f * k, 0.3f, 0.5f, true}, 300);
    if (k == 3) mixer.start_stream(line, 1000, 0.7f, 0.7f);
    if (k == 10) mixer.send(engine::mixer::SetPitch{held, 1.5f}, 400);
    if (k == 15) mixer.send(engine::mixer::SetLevels{held, 0.2f, 0.8f}, 0);
    if (k == 20) mixer.send(engine::mixer::SetMono{true}, 200);
    if (k == 22) mixer.send(engine::mixer::Release{held}, 500);
    if (k == 25) mixer.send(engine::mixer::MasterLevel{0.5f}, 0);
    // Changes the depths with the same room, so the reverb's state is meant to carry on and not
    // start afresh.
    if (k == 27) mixer.send(engine::mixer::SetReverbSettings{room, 0.8f, 0.8f}, 0);
    if (k == 30) mixer.send(engine::mixer::StopStream{0}, 0);
    list.push_back(mixer.end_step());
  }
  return render_offline(std::move(list), mixer.samples, mixer.streams);
}

// The 64-bit FNV-1a hash over the raw bytes of the floats: xor a byte in, then multiply, with
// unsigned wrap-around. Because it sees bits and not values, 0.0 and -0.0 differ, and the result
// also depends on the byte order of the machine.
std::uint64_t fnv1a(const std::vector<float>& values) {
  std::uint64_t h = 14695981039346656037ull;
  const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
  for (std::size_t i = 0; i < values.size() * sizeof(float); ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  return h;
}

TEST(Offline, ScriptedSceneMatchesItsGoldenDigest) {
  const auto out = scene();
  // 40 steps end at frame 32098, followed by the tail of half a second.
  ASSERT_EQ(out.size(), 2u * (24000u + 32098u));
  float loudest = 0.0f;
  for (float v : out) loudest = std::max(loudest, std::fabs(v));
  // These bounds catch silence or a runaway level in a way the digest cannot explain by itself.
  EXPECT_GT(loudest, 0.2f);
  EXPECT_LT(loudest, 2.0f);
  // The digest of every sample's bits: any change in what is heard shows.
  EXPECT_EQ(fnv1a(out), 16957908446634299932ull) << fnv1a(out);
  // Rendering is deterministic.
  EXPECT_EQ(fnv1a(scene()), fnv1a(out));
}

}  // namespace
}  // namespace engine_sound::render
