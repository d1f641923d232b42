// The audio output over a fake library: formats, channel mapping, the busy
// lock, the clock that stands until steps lead it, silence, the keeper's stop
// test and reopening, and a device that comes only later.
#include "engine/sound/src/device.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "engine/core/src/log.hpp"
#include "engine/core/src/mixer.hpp"
#include "engine/sound/tests/voices.hpp"
#include "testing/src/hang.hpp"
#include "testing/src/temp_folder.hpp"

namespace engine_sound::device {
namespace {

// The fake library's device state, shared with its streams.
struct FakeDevice {
  std::atomic<bool> removed{false};
  std::atomic<int> pauses{0};
};

struct FakeStream : Stream {
  std::shared_ptr<Callback> held;
  std::shared_ptr<FakeDevice> device;
  ~FakeStream() override { held->operator=(nullptr); }
  bool stopped() override { return device->removed.load(); }
  void pause() override { device->pauses.fetch_add(1); }
};

// A library whose default device and stream starts the test sets.
struct Fake : Backend {
  std::mutex mutex;
  engine::Result<std::optional<Format>> format = std::optional<Format>{Format{}};
  bool start_fails = false;
  std::atomic<int> refused{0};  // starts that failed
  std::vector<Output> started;
  std::shared_ptr<Callback> live = std::make_shared<Callback>();
  std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();

  engine::Result<std::optional<Format>> default_format() override {
    std::lock_guard lock(mutex);
    return format;
  }
  engine::Result<std::unique_ptr<Stream>> start(const Output& out, Callback cb) override {
    std::lock_guard lock(mutex);
    if (start_fails || device->removed) {
      refused.fetch_add(1);
      return engine::fail("the sound device: gone");
    }
    started.push_back(out);
    *live = std::move(cb);
    auto s = std::make_unique<FakeStream>();
    s->held = live;
    s->device = device;
    return std::unique_ptr<Stream>(std::move(s));
  }
};

// One prepared step holding a stereo stream of constant left 0.5, right 0.25 at 48 kHz.
steps::Step constant_step(std::uint32_t rate = 48000) {
  engine::mixer::Mixer mixer;
  engine::mixer::Stream stream{.pcm = {}, .rate = rate, .stereo = true};
  for (int i = 0; i < 48000; ++i) stream.pcm.insert(stream.pcm.end(), {16384, 8192});
  const auto id = mixer.streams.add(std::move(stream));
  mixer.start_stream(id, 0, 1.0f, 1.0f);
  return steps::Prepare::for_device(rate).step(mixer.end_step(), mixer.samples, mixer.streams);
}

TEST(Output, SixteenBitIntegerIsRefusedAndNoDeviceIsSaid) {
  Fake fake;
  fake.format = std::optional<Format>{Format{.rate = 44100, .channels = 2, .sample = SampleFormat::I16, .name = "I16"}};
  auto out = output(fake, std::nullopt);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "the sound device plays I16, not 32-bit floating point");
  fake.format = std::optional<Format>{};
  EXPECT_EQ(output(fake, std::nullopt).error(), "no sound output device");
  fake.format = engine::fail("busy");
  EXPECT_EQ(output(fake, std::nullopt).error(), "the sound device's settings: busy");
  fake.format = std::optional<Format>{Format{.rate = 44100, .channels = 6}};
  EXPECT_EQ(output(fake, std::nullopt)->rate, 44100u);
  EXPECT_EQ(output(fake, 48000)->rate, 48000u);
  EXPECT_EQ(output(fake, 48000)->channels, 6);
}

TEST(Callback, ChannelMappingTable) {
  struct Case {
    std::uint16_t channels;
    std::vector<float> frame;
  };
  for (const Case& c : {Case{1, {0.375f}}, Case{2, {0.5f, 0.25f}}, Case{6, {0.5f, 0.25f, 0, 0, 0, 0}}}) {
    Player p(48000);
    p.muted = false;
    auto step = constant_step();
    ASSERT_TRUE(p.steps_in->push(step));
    std::vector<float> buffer(4096 * c.channels, -1.0f);
    callback(p, buffer.data(), buffer.size(), c.channels);
    // The step's sound starts after the 2,400-frame offset.
    for (std::size_t i = 0; i < c.frame.size(); ++i) {
      EXPECT_EQ(buffer[100 * c.channels + i], 0.0f);
      EXPECT_NEAR(buffer[3000 * c.channels + i], c.frame[i], 0.01f) << c.channels << " " << i;
    }
  }
}

TEST(Callback, ABusyLockPlaysZerosAndLeavesTheClock) {
  Player p(48000);
  auto step = constant_step();
  ASSERT_TRUE(p.steps_in->push(step));
  std::vector<float> buffer(1024, -1.0f);
  {
    std::lock_guard lock(p.mutex);
    std::thread([&] { callback(p, buffer.data(), buffer.size(), 2); }).join();
  }
  for (float v : buffer) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(p.renderer.now, 0u);
  EXPECT_EQ(p.status->callbacks.load(), 0u);
}

TEST(Callback, TheClockStandsUntilAStepLeadsItThenRunsAndStandsAgainWhenStarved) {
  Player p(48000);
  std::vector<float> buffer(1024, 0.0f);
  callback(p, buffer.data(), buffer.size(), 2);
  EXPECT_EQ(p.renderer.now, 0u);
  EXPECT_EQ(p.status->held_frames.load(), 512u);
  auto step = constant_step();  // ends at 2,400 + 802 frames
  ASSERT_TRUE(p.steps_in->push(step));
  for (int i = 0; i < 6; ++i) callback(p, buffer.data(), buffer.size(), 2);
  EXPECT_EQ(p.renderer.now, 6u * 512);
  callback(p, buffer.data(), buffer.size(), 2);  // 3,072 + 512 would pass the step's end
  EXPECT_EQ(p.renderer.now, 6u * 512);
  EXPECT_EQ(p.renderer.late_events, 0u);
}

// Step 0 starts the constant stream; steps 1 .. count - 1 add nothing and
// end 802 frames apart, as the game's would.
std::vector<steps::Step> steps_from(std::uint64_t first, std::uint64_t count) {
  std::vector<steps::Step> out;
  for (std::uint64_t k = first; k < first + count; ++k)
    out.push_back(k == 0 ? constant_step() : steps::Step{{}, k, 3202 + 802 * k});
  return out;
}

struct Hold {
  Player p{48000, nullptr, std::make_shared<std::atomic<bool>>(false)};
  std::uint64_t next = 0;
  std::vector<float> buffer = std::vector<float>(1024, -1.0f);  // 512 frames
  Hold() { p.muted = false; }
  void hand(std::uint64_t count) {
    for (auto& s : steps_from(next, count)) ASSERT_TRUE(p.steps_in->push(s));
    next += count;
  }
  void call() { callback(p, buffer.data(), buffer.size(), 2); }
  float left(std::size_t frame) const { return buffer[2 * frame]; }
};

TEST(WindowOff, NoStepForThirtyStepsFadesOutHoldsThenFadesInAndPullsStreamsBack) {
  Hold h;
  h.p.window_off->store(true);
  h.hand(45);  // steps far ahead: the clock never waits for them
  for (int i = 0; i < 48; ++i) {
    h.call();
    ASSERT_NEAR(h.left(500), i < 4 ? 0.0f : 0.5f, 0.01f) << "still playing at call " << i;
  }
  // At 48 x 512 frames without a step (at least 30 game steps) the output
  // fades out over 10 ms (480 frames).
  h.call();
  EXPECT_NEAR(h.left(0), 0.5f, 0.01f);
  EXPECT_NEAR(h.left(240), 0.25f, 0.01f);
  EXPECT_EQ(h.left(480), 0.0f);
  const std::uint64_t stood = h.p.renderer.now;
  const std::uint64_t held_before = h.p.status->held_frames.load();
  for (int i = 0; i < 10; ++i) {
    h.call();
    EXPECT_EQ(h.left(100), 0.0f);
  }
  EXPECT_EQ(h.p.renderer.now, stood) << "the clock stands";
  EXPECT_EQ(h.p.status->held_frames.load(), held_before + 10 * 512);
  // The window comes back with a step: the output fades in; the steps are
  // still ahead of the sound (the drift is not positive), so the streams
  // stay where they are.
  h.p.window_off->store(false);
  const double drift = h.p.drift, position = h.p.renderer.streams.at(0).position;
  h.hand(1);
  h.call();
  EXPECT_LT(drift, 0.0);
  EXPECT_DOUBLE_EQ(h.p.renderer.streams.at(0).position, position + 512);
  EXPECT_NEAR(h.left(0), 0.0f, 0.01f);
  EXPECT_NEAR(h.left(240), 0.25f, 0.01f);
  EXPECT_NEAR(h.left(500), 0.5f, 0.01f);
  EXPECT_EQ(h.p.renderer.now, stood + 512);
}

TEST(WindowOff, OnTheScreenTheSameGapDoesNotFade) {
  Hold h;
  h.hand(45);
  for (int i = 0; i < 60; ++i) h.call();
  EXPECT_NEAR(h.left(300), 0.5f, 0.01f);
  EXPECT_EQ(h.p.renderer.now, 60u * 512);
}

TEST(WindowOff, AHoldLeftInAShortRunPullsTheStreamsBackByTheDrift) {
  Hold h;
  h.p.window_off->store(true);
  h.hand(1);
  // Steps come one a call for a long run: no drift is kept.
  for (int i = 0; i < 48; ++i) {
    h.hand(1);
    h.call();
  }
  EXPECT_EQ(h.p.drift, 0.0);
  // Then none: the output plays the steps' lead and stands, and after thirty
  // steps' time the window-off hold takes over.
  for (int i = 0; i < 60; ++i) h.call();
  EXPECT_TRUE(h.p.off_held);
  const double drift = h.p.drift;
  EXPECT_GT(drift, 10000.0) << "the frames played since the run ended";
  // A step while the window is still off does not end the hold: the drift is positive.
  h.hand(1);
  h.call();
  EXPECT_TRUE(h.p.off_held);
  EXPECT_EQ(h.p.drift, drift - h.p.step_frames);
  // With the window back the next steps (enough to lead the clock again)
  // end it, pulling the stream back by what is left of the drift.
  h.p.window_off->store(false);
  const double position = h.p.renderer.streams.at(0).position;
  h.hand(4);
  h.call();
  EXPECT_FALSE(h.p.off_held);
  const auto rewind = static_cast<double>(std::llround(drift - 5 * h.p.step_frames));
  EXPECT_DOUBLE_EQ(h.p.renderer.streams.at(0).position, position - rewind + 512);
}

TEST(Callback, TheTapGoesToTheFeedUnlessSilent) {
  for (const bool muted : {false, true}) {
    auto feed = std::make_shared<engine::controller_sound::Feed>();
    Player p(48000, feed);
    p.muted = muted;
    engine::mixer::Mixer mixer;
    testing::start_controller_voice(mixer);
    auto step = steps::Prepare::for_device(48000).step(mixer.end_step(), mixer.samples, mixer.streams);
    ASSERT_TRUE(p.steps_in->push(step));
    std::vector<float> buffer(8192, 0.0f);
    callback(p, buffer.data(), buffer.size(), 2);
    EXPECT_TRUE(p.renderer.tap_written);
    EXPECT_EQ(feed->waiting(), muted ? 0u : 4096u) << muted;
  }
}

TEST(Callback, SilentOnlyWithOne) {
  const char* kept = std::getenv("QM_SILENT");
  const std::string before = kept ? kept : "";
  ::setenv("QM_SILENT", "1", 1);
  EXPECT_TRUE(Player(48000).muted);
  ::setenv("QM_SILENT", "true", 1);
  EXPECT_FALSE(Player(48000).muted);
  ::unsetenv("QM_SILENT");
  EXPECT_FALSE(Player(48000).muted);
  if (kept) ::setenv("QM_SILENT", before.c_str(), 1);
}

TEST(Callback, SilentRendersAndCountsButPlaysZeros) {
  Player p(48000);
  p.muted = true;
  auto step = constant_step();
  ASSERT_TRUE(p.steps_in->push(step));
  std::vector<float> buffer(8192, -1.0f);
  callback(p, buffer.data(), buffer.size(), 2);
  for (float v : buffer) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(p.renderer.now, 4096u);
  EXPECT_EQ(p.status->callbacks.load(), 1u);
}

Timing quick() {
  Timing t;
  t.tick = std::chrono::milliseconds(5);
  t.stop_after = std::chrono::milliseconds(40);
  t.retry = std::chrono::milliseconds(20);
  return t;
}

// Waits for a condition the keeper brings about (a bound only against a hang).
using ::testing::hang::eventually;

TEST(Keeper, AStoppedDeviceIsNoticedAndOpenedAgainEachMessageOnce) {
  engine::log::Capture capture;
  auto fake = std::make_shared<Fake>();
  auto device = Device::open(fake, quick());
  ASSERT_TRUE(device) << device.error();
  Device& d = **device;
  ASSERT_TRUE(d.playing());
  // The game hands steps while the callbacks stand still: the device stopped.
  {
    std::lock_guard lock(fake->mutex);
    fake->start_fails = true;
  }
  for (int i = 0; i < 40; ++i) d.status->steps_handed.fetch_add(1);
  ASSERT_TRUE(eventually([&] { return capture.contains("stopped playing"); }));
  ASSERT_TRUE(eventually([&] { return capture.contains("no sound (the sound device: gone)"); }));
  const int refused = fake->refused.load();
  ASSERT_TRUE(eventually([&] { return fake->refused.load() >= refused + 3; }));  // several failed attempts
  {
    std::lock_guard lock(fake->mutex);
    fake->start_fails = false;
  }
  ASSERT_TRUE(eventually([&] { return d.playing(); }));
  int failures = 0, playing = 0;
  for (const auto& line : capture.lines()) {
    failures += line.find("no sound (") != std::string::npos;
    playing += line.find(PLAYING) != std::string::npos;
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(playing, 1);
}

TEST(Keeper, WithoutADeviceAtStartItPlaysUnheardAt48kAndOpensTheLaterDeviceAtThatRate) {
  engine::log::Capture capture;
  auto fake = std::make_shared<Fake>();
  fake->format = std::optional<Format>{};
  auto device = Device::open(fake, quick());
  ASSERT_TRUE(device) << device.error();
  EXPECT_EQ((*device)->rate(), 48000u);
  EXPECT_FALSE((*device)->playing());
  EXPECT_TRUE(capture.contains("no sound (no sound output device)"));
  // Unheard, the renderer follows the steps and trash comes back.
  auto step = constant_step();
  ASSERT_TRUE((*device)->steps->push(step));
  ASSERT_TRUE(eventually([&] { return (*device)->trash->size() > 0; }));
  {
    std::lock_guard lock(fake->mutex);
    fake->format = std::optional<Format>{Format{.rate = 44100, .channels = 2}};
  }
  ASSERT_TRUE(eventually([&] { return (*device)->playing(); }));
  std::lock_guard lock(fake->mutex);
  EXPECT_EQ(fake->started.back().rate, 48000u);
}

TEST(Keeper, ARemovedDeviceIsPausedCountedOnceAndItsStopNoticed) {
  engine::log::Capture capture;
  auto fake = std::make_shared<Fake>();
  auto device = Device::open(fake, quick());
  ASSERT_TRUE(device) << device.error();
  Device& d = **device;
  fake->device->removed = true;
  ASSERT_TRUE(eventually([&] { return d.status->errors.load() == 1; }));
  EXPECT_EQ(fake->device->pauses.load(), 1);
  for (int i = 0; i < 40; ++i) d.status->steps_handed.fetch_add(1);
  ASSERT_TRUE(eventually([&] { return capture.contains("stopped playing"); }));
  fake->device->removed = false;  // the device comes back: the next stream plays
  ASSERT_TRUE(eventually([&] { return d.playing(); }));
  EXPECT_EQ(d.status->errors.load(), 1u);
}

TEST(Keeper, DroppingTheDeviceEndsTheKeeperAndClosesTheStream) {
  auto fake = std::make_shared<Fake>();
  Timing timing;  // a 0.25 s wait
  timing.end_wait = ::testing::hang::BOUND;  // however long a busy machine takes to end it
  auto device = Device::open(fake, timing);
  ASSERT_TRUE(device);
  ASSERT_TRUE(*fake->live);
  device->reset();
  EXPECT_FALSE(*fake->live);
}

// An audio library that stops answering: the format query or a stream's
// start never returns until the test lets it go (a safety of a minute keeps
// a failing test from standing for ever). `answered` says it returned.
struct Stuck : Fake {
  std::atomic<bool> format_hangs{false}, start_hangs{false};
  std::promise<void> let_go_promise;
  std::shared_future<void> let_go = let_go_promise.get_future().share();
  std::atomic<int> stuck{0};
  std::atomic<bool> answered{false};
  void hang() {
    stuck.fetch_add(1);
    let_go.wait_for(::testing::hang::BOUND);
    answered = true;
  }
  engine::Result<std::optional<Format>> default_format() override {
    if (format_hangs) hang();
    return Fake::default_format();
  }
  engine::Result<std::unique_ptr<Stream>> start(const Output& out, Callback cb) override {
    if (start_hangs) hang();
    return Fake::start(out, std::move(cb));
  }
};

TEST(Keeper, AFormatQueryThatNeverAnswersEndsTheOpeningAtItsLimit) {
  auto stuck = std::make_shared<Stuck>();
  stuck->format_hangs = true;
  Timing timing = quick();
  timing.first_wait = std::chrono::milliseconds(200);
  timing.end_wait = std::chrono::milliseconds(200);
  auto device = Device::open(stuck, timing);
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "the sound device did not answer in 0.2 s");
  EXPECT_FALSE(stuck->answered.load()) << "the opening waits out its own limit only, not the library";
  EXPECT_EQ(stuck->stuck.load(), 1);
  // The keeper left behind ends once the library answers; what it holds lives until then.
  const std::weak_ptr<Backend> held = stuck;
  stuck->let_go_promise.set_value();
  stuck.reset();
  EXPECT_TRUE(eventually([&] { return held.expired(); }));
}

// The opening is followed without waiting: while the library hangs in its
// first answer, `take` answers nothing and the owner goes on; past the limit
// it answers the failure once, and an opening given up is never waited for.
// A stream whose closing hangs (a sound server that hangs at the end): the
// end's wait counts from when the end was asked, so an end asked early and
// waited for elsewhere costs nothing more when the device goes.
struct ClosingHangs : Fake {
  std::promise<void> let_go_promise;
  std::shared_future<void> let_go = let_go_promise.get_future().share();
  struct Hung : Stream {
    std::shared_future<void> let_go;
    ~Hung() override { let_go.wait_for(::testing::hang::BOUND); }
  };
  engine::Result<std::unique_ptr<Stream>> start(const Output& out, Callback cb) override {
    (void)Fake::start(out, std::move(cb));
    auto stream = std::make_unique<Hung>();
    stream->let_go = let_go;
    return std::unique_ptr<Stream>(std::move(stream));
  }
};

TEST(Keeper, TheEndsWaitCountsFromWhenItWasAsked) {
  engine::log::Capture capture;
  auto hangs = std::make_shared<ClosingHangs>();
  Timing timing = quick();
  timing.end_wait = std::chrono::milliseconds(300);
  auto device = Device::open(hangs, timing);
  ASSERT_TRUE(device) << device.error();
  ASSERT_TRUE((*device)->playing());
  EXPECT_FALSE((*device)->end_by());
  const auto before = std::chrono::steady_clock::now();
  (*device)->begin_end();
  const auto after = std::chrono::steady_clock::now();
  const auto end_by = (*device)->end_by();
  ASSERT_TRUE(end_by);
  EXPECT_GE(*end_by, before + timing.end_wait);
  EXPECT_LE(*end_by, after + timing.end_wait);
  (*device)->begin_end();  // asked once: the limit stays
  EXPECT_EQ((*device)->end_by(), end_by);
  // Waited out elsewhere meanwhile (the window's other ends): the device's
  // own end waits until the same instant, past already.
  std::this_thread::sleep_until(*end_by);
  device->reset();
  EXPECT_TRUE(capture.contains("[sound] the sound keeper did not end in 0.3 s: left to end on its own"));
  const std::weak_ptr<Backend> held = hangs;
  hangs->let_go_promise.set_value();
  hangs.reset();
  EXPECT_TRUE(eventually([&] { return held.expired(); }));
}

// Silence (QM_SILENT=1) is read where the opening begins: the keeper's
// thread reads no environment, which another thread may be changing (the
// drawing sets its own variables as it starts) while the library answers.
// Changed while the first answer is held, it is the earlier value that holds.
TEST(Opening, SilenceIsReadWhereTheOpeningBeginsNotWhenTheLibraryAnswers) {
  const char* kept = std::getenv("QM_SILENT");
  const std::string before = kept ? kept : "";
  for (const bool silent : {false, true}) {
    if (silent) ::setenv("QM_SILENT", "1", 1);
    else ::unsetenv("QM_SILENT");
    auto stuck = std::make_shared<Stuck>();
    stuck->format_hangs = true;
    auto feed = std::make_shared<engine::controller_sound::Feed>();
    Timing timing = quick();
    timing.first_wait = std::chrono::seconds(60);  // against a hang only
    auto opening = Opening::begin(feed, nullptr, stuck, timing);
    ASSERT_TRUE(opening) << opening.error();
    ASSERT_TRUE(eventually([&] { return stuck->stuck.load() == 1; }));
    if (silent) ::unsetenv("QM_SILENT");
    else ::setenv("QM_SILENT", "1", 1);
    stuck->let_go_promise.set_value();
    auto device = opening->wait();
    ASSERT_TRUE(device) << device.error();
    Device& d = **device;
    engine::mixer::Mixer mixer;
    testing::start_controller_voice(mixer);
    auto step = d.prepare().step(mixer.end_step(), mixer.samples, mixer.streams);
    ASSERT_TRUE(d.steps->push(step));
    Callback callback;
    {
      std::lock_guard lock(stuck->mutex);
      callback = *stuck->live;
    }
    ASSERT_TRUE(callback);
    std::vector<float> buffer(8192, 0.0f);
    // The keeper may hold the player's lock for a moment: a busy call plays zeros.
    for (int i = 0; i < 100 && feed->waiting() == 0; ++i) callback(buffer.data(), buffer.size(), 2);
    EXPECT_EQ(feed->waiting(), silent ? 0u : 4096u) << "silent at the opening's start: " << silent;
  }
  if (kept) ::setenv("QM_SILENT", before.c_str(), 1);
  else ::unsetenv("QM_SILENT");
}

TEST(Opening, AHungFirstAnswerNeverHoldsItsOwner) {
  auto stuck = std::make_shared<Stuck>();
  stuck->format_hangs = true;
  Timing timing = quick();
  timing.first_wait = std::chrono::milliseconds(300);
  {
    auto opening = Opening::begin(nullptr, nullptr, stuck, timing);
    ASSERT_TRUE(opening) << opening.error();
    ASSERT_TRUE(eventually([&] { return stuck->stuck.load() == 1; }));
    EXPECT_FALSE(opening->take().has_value()) << "still on its way";
  }
  // Given up while the library still hangs: the destructor returned anyway.
  EXPECT_EQ(stuck->stuck.load(), 1);
  {
    auto again = std::make_shared<Stuck>();
    again->format_hangs = true;
    auto opening = Opening::begin(nullptr, nullptr, again, timing);
    ASSERT_TRUE(opening);
    std::optional<engine::Result<std::unique_ptr<Device>>> taken;
    ASSERT_TRUE(eventually([&] { return (taken = opening->take()).has_value(); }));
    ASSERT_FALSE(*taken);
    EXPECT_EQ(taken->error(), "the sound device did not answer in 0.3 s");
    EXPECT_FALSE(opening->take().has_value()) << "said once";
    again->let_go_promise.set_value();
  }
  stuck->let_go_promise.set_value();
  const std::weak_ptr<Backend> held = stuck;
  stuck.reset();
  EXPECT_TRUE(eventually([&] { return held.expired(); }));
}

TEST(Opening, AnAnsweringLibraryGivesTheDeviceAtItsRate) {
  auto fake = std::make_shared<Fake>();
  fake->format = std::optional<Format>{Format{44100, 2}};
  auto opening = Opening::begin(nullptr, nullptr, fake, quick());
  ASSERT_TRUE(opening) << opening.error();
  std::optional<engine::Result<std::unique_ptr<Device>>> taken;
  ASSERT_TRUE(eventually([&] { return (taken = opening->take()).has_value(); }));
  ASSERT_TRUE(*taken) << taken->error();
  EXPECT_EQ((**taken)->rate(), 44100u);
  EXPECT_TRUE((**taken)->playing());
  EXPECT_FALSE(opening->take().has_value());
}

TEST(Keeper, AKeeperHungInTheLibraryIsLeftBehindAndTheDeviceEnds) {
  engine::log::Capture capture;
  auto stuck = std::make_shared<Stuck>();
  Timing timing = quick();
  timing.end_wait = std::chrono::milliseconds(200);
  auto device = Device::open(stuck, timing);
  ASSERT_TRUE(device) << device.error();
  // The device goes away; the keeper's next opening attempt never returns.
  stuck->start_hangs = true;
  stuck->device->removed = true;
  for (int i = 0; i < 40; ++i) (*device)->status->steps_handed.fetch_add(1);
  ASSERT_TRUE(eventually([&] { return stuck->stuck.load() == 1; }));
  device->reset();
  EXPECT_FALSE(stuck->answered.load()) << "the device's end does not wait for the library";
  EXPECT_TRUE(capture.contains("[sound] the sound keeper did not end in 0.2 s: left to end on its own"));
  const std::weak_ptr<Backend> held = stuck;
  stuck->let_go_promise.set_value();
  stuck.reset();
  EXPECT_TRUE(eventually([&] { return held.expired(); }));
}

}  // namespace
}  // namespace engine_sound::device

namespace engine_sound::device {
namespace {

// Steps of a looped square wave started, moved and released, as the mixer gives them.
std::vector<engine::mixer::StepCommands> square_steps(engine::mixer::Mixer& mixer, int count) {
  engine::mixer::Pcm pcm{.loop = 0, .pcm = {}, .rate = 44100};
  for (int i = 0; i < 100; ++i) pcm.pcm.push_back(i < 50 ? 12000 : -12000);
  const auto sample = mixer.samples.add(std::move(pcm));
  engine::mixer::Envelope envelope;
  envelope.attack = {.rising = true, .time = 0.0f, .to_level = 1.0f};
  envelope.decay = {.time = 0.0f, .to_level = 1.0f};
  envelope.sustain = {.time = INFINITY, .to_level = 1.0f};
  envelope.release = {.time = 0.05f, .to_level = 0.0f};
  std::vector<engine::mixer::StepCommands> steps;
  engine::mixer::VoiceId id = 0;
  for (int s = 0; s < count; ++s) {
    if (s == 0) id = mixer.start_voice({.sound = {1, 0, sample}, .envelope = envelope, .pitch = 1.0f, .left = 0.5f, .right = 0.25f}, 300);
    if (s == count / 3) mixer.send(engine::mixer::SetPitch{id, 1.5f}, 100);
    if (s == 2 * count / 3) mixer.send(engine::mixer::Release{id}, 500);
    steps.push_back(mixer.end_step());
  }
  return steps;
}

struct Disk {
  ::testing::temp_folder::Folder folder{"qm-sound-disk"};
  std::filesystem::path file = folder.path() / "out.raw";
  Disk() {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }
  ~Disk() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("QM_SILENT");
  }
  std::vector<float> read() const {
    std::vector<float> out(std::filesystem::file_size(file) / sizeof(float));
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return {};
    out.resize(std::fread(out.data(), sizeof(float), out.size(), f));
    std::fclose(f);
    return out;
  }
  // Plays the steps through the device (`stall` before step `at`) and answers the late events.
  std::uint64_t play(const std::vector<engine::mixer::StepCommands>& list, const engine::mixer::Mixer& mixer,
                     std::chrono::milliseconds stall = {}, std::size_t at = 0) {
    auto device = Device::open();
    EXPECT_TRUE(device) << device.error();
    if (!device) return 0;
    Device& d = **device;
    EXPECT_EQ(d.rate(), 48000u);
    // Prepared first, so that handing them over takes no time of its own.
    auto prepare = d.prepare();
    std::vector<steps::Step> prepared;
    for (const auto& commands : list) prepared.push_back(prepare.step(commands, mixer.samples, mixer.streams));
    for (std::size_t i = 0; i < prepared.size(); ++i) {
      if (i == at && stall.count() > 0) std::this_thread::sleep_for(stall);
      EXPECT_TRUE(d.steps->push(prepared[i]));
      d.status->steps_handed.fetch_add(1);
    }
    // Until the clock stands at the last step's end: it never runs past the steps.
    const std::uint64_t until = steps::end_of(list.size() - 1, engine::mixer::STEP_NANOSECONDS, 48000, 2400) - 512;
    EXPECT_TRUE(eventually([&] { return d.status->renderer_now.load() >= until; }));
    const std::uint64_t late = d.status->late_events.load();
    device->reset();
    return late;
  }
};

// One device buffer of the disk file: 512 stereo frames.
constexpr std::size_t BLOCK = 2 * 512;

struct Compared {
  std::size_t matched = 0;             // samples of the offline render found in order
  std::optional<std::size_t> differs;  // the first played sample that is neither
};

// Whether the played file is the offline render from `shift` on, but for
// whole buffers of zeros where the clock stood: a game step that came late
// (the machine busy elsewhere) holds the clock, by design, and the render
// goes on where it stood.
Compared compare_but_for_holds(const std::vector<float>& played, const std::vector<float>& offline, std::size_t shift) {
  Compared c;
  const auto expected = [&](std::size_t at, std::size_t skipped) -> float {
    if (at < shift + skipped) return 0.0f;
    const std::size_t i = at - shift - skipped;
    return i < offline.size() ? offline[i] : 0.0f;
  };
  std::size_t skipped = 0;
  for (std::size_t block = shift / BLOCK * BLOCK; block < played.size(); block += BLOCK) {
    const std::size_t end = std::min(block + BLOCK, played.size());
    bool same = true, zeros = true;
    for (std::size_t at = block; at < end; ++at) {
      same = same && std::fabs(played[at] - expected(at, skipped)) <= 1e-5f;
      zeros = zeros && played[at] == 0.0f;
    }
    if (same) {
      if (end > shift + skipped) c.matched = std::min(offline.size(), end - shift - skipped);
      continue;
    }
    if (zeros) {
      skipped += BLOCK;
      continue;
    }
    for (std::size_t at = block; at < end && !c.differs; ++at)
      if (std::fabs(played[at] - expected(at, skipped)) > 1e-5f) c.differs = at;
    return c;
  }
  return c;
}

std::size_t first_loud(const std::vector<float>& v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (std::fabs(v[i]) > 1e-4f) return i;
  return v.size();
}

TEST(Disk, TheFileHoldsTheOfflineRender2400FramesAfterTheFirstStep) {
  engine::mixer::Mixer mixer;
  const auto list = square_steps(mixer, 30);
  const auto offline = render::render_offline(list, mixer.samples, mixer.streams);
  Disk disk;
  EXPECT_EQ(disk.play(list, mixer, std::chrono::milliseconds(300), 0), 0u);  // a first step 300 ms late
  const auto played = disk.read();
  const std::size_t a = first_loud(played), b = first_loud(offline);
  ASSERT_LT(a, played.size());
  ASSERT_LT(b, offline.size());
  // Held buffers of zeros until the first step, then the 2,400-frame offset.
  ASSERT_GE(a, b + 2 * 2400);
  ASSERT_EQ((a - b - 2 * 2400) % BLOCK, 0u);
  const Compared compared = compare_but_for_holds(played, offline, a - b);
  EXPECT_FALSE(compared.differs) << "played sample " << *compared.differs;
  ASSERT_GT(compared.matched, 2u * 20000);
}

TEST(Disk, AStallMidSongGivesNoLateEvents) {
  engine::mixer::Mixer mixer;
  const auto list = square_steps(mixer, 30);
  Disk disk;
  EXPECT_EQ(disk.play(list, mixer, std::chrono::milliseconds(600), 15), 0u);  // the device starves and holds
}

TEST(Disk, SilentPlaysZeros) {
  engine::mixer::Mixer mixer;
  const auto list = square_steps(mixer, 10);
  Disk disk;
  ::setenv("QM_SILENT", "1", 1);
  disk.play(list, mixer);
  const auto played = disk.read();
  EXPECT_FALSE(played.empty());
  EXPECT_EQ(first_loud(played), played.size());
}

}  // namespace
}  // namespace engine_sound::device
