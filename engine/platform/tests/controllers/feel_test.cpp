/*
 * Checks, with fixed times and hand-made values, how feel settings turn into motor levels, trigger
 * bytes, audio samples and DualSense reports. The early tests call tones and a Pass directly, the
 * middle ones run the touch and sine synthesis frame by frame, and the later ones pull audio
 * through CablePlay or collect reports from a fake Hid. A shared Sound links the parts: playback
 * sets playing flags on it, and a pass leaves out the default rumble when tones_playing is set.
 * Pass, Wireless and DualSense remember earlier calls, so the steps within a test depend on their
 * order and on rising Instants.
 */
#include "engine/platform/src/controllers/feel.hpp"

#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/platform/src/controllers/rumble.hpp"
#include "engine/sound/src/wav.hpp"

namespace platform::controllers::feel {
namespace {

using namespace std::chrono_literals;
namespace cs = engine::controller_sound;

// Strength 50 with left 100 and right 40 must come out as 0.5 × 1.0 = 0.5 and 0.5 × 0.4 = 0.2. The
// tests below rely on these numbers, so a change here changes their expected levels, and likewise
// the 300 Hz and 0.2 s they expect.
Effect haptic(std::uint64_t id) {
  Effect e = default_effect();
  e.id = id;
  e.style = 1;
  e.strength = 50;
  e.left = 100;
  e.right = 40;
  e.sharp = 100;
  e.ring = 200;
  return e;
}

TEST(Tones, FromTheSlotsAndTheConsoleMotors) {
  // The console's motors alone: default records, plain rumble, no tones.
  auto t = tones(1, 200, nullptr);
  EXPECT_FALSE(t[0].on);
  EXPECT_FALSE(t[1].on);

  State s;
  s.a = haptic(3);
  // The small motor drives slot A and is either on or off, so a 1 gives the effect its full level.
  t = tones(1, 0, &s);
  ASSERT_TRUE(t[0].on);
  EXPECT_EQ(t[0].id, 3u);
  EXPECT_FLOAT_EQ(t[0].left, 0.5f);
  EXPECT_FLOAT_EQ(t[0].right, 0.2f);
  EXPECT_FLOAT_EQ(t[0].frequency, 300.0f);
  EXPECT_FLOAT_EQ(t[0].decay, 0.2f);
  EXPECT_FALSE(t[1].on);

  // The same effect in both slots counts once, at the greater level.
  s.b = haptic(3);
  // The large motor drives slot B in proportion: 51 / 255 = 0.2, and 0.5 × 0.2 = 0.1. Slot A adds
  // nothing because the small motor is off here.
  t = tones(0, 51, &s);
  ASSERT_TRUE(t[0].on);
  EXPECT_FLOAT_EQ(t[0].left, 0.5f * 0.2f);
  EXPECT_FALSE(t[1].on);

  // Slot B alone gives the first tone; a stopped console gives none.
  s.a.reset();
  // The id differs from the 3 used before, so the check can't pass on a tone left over from slot
  // A.
  s.b = haptic(4);
  EXPECT_EQ(tones(0, 255, &s)[0].id, 4u);
  EXPECT_FALSE(tones(0, 0, &s)[0].on);
}

// Each test gets a new Pass, but all steps within one test share it. What a step returns therefore
// depends on the steps before it, and time is passed in rather than read from a clock, so nothing
// has to sleep.
struct Passing : ::testing::Test {
  std::shared_ptr<Sound> sound = Sound::make(std::make_shared<cs::Feed>());
  Pass pass;
  Tuning tuning;
  Pass::Out step(std::uint8_t small_on, std::uint8_t large, const State& s, Instant now, bool actuators = true) {
    return pass.step(small_on, large, s, tuning, *sound, true, actuators, now);
  }
};

TEST_F(Passing, NothingOnGivesNothingAndEndsATriggerOnce) {
  State s;
  s.trigger = Trigger{0, 3, 0, 4, 0, 0, 1};
  auto out = step(0, 0, s, Instant{0});
  EXPECT_EQ(out.state.trigger_on, 1);
  // Taking the trigger away isn't enough to release it on the device: the next pass has to send
  // TRIGGER_END explicitly, and only that pass, or every later report would repeat it.
  s.trigger.reset();
  out = step(0, 0, s, Instant{10ms});
  EXPECT_EQ(out.right, 0);
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.state.light, 0);
  EXPECT_EQ(out.state.trigger_on, 1);
  EXPECT_EQ(out.state.trigger, dualsense::TRIGGER_END);
  EXPECT_EQ(out.wait, 8ms);
  out = step(0, 0, s, Instant{20ms});
  EXPECT_EQ(out.state.trigger_on, 0) << "ended once";
  EXPECT_EQ(out.state.audio_haptics, 1);
}

TEST_F(Passing, SmallMotorAloneIsTheDefaultSum) {
  auto out = step(1, 0, State{}, Instant{0});
  // With the default tuning the small motor gives 10 on the right and its thump of 40 on the left.
  EXPECT_EQ(out.right, 10);
  EXPECT_EQ(out.left, 40);
  // No player runs in this fixture, so the flag that playback would raise is set by hand.
  sound->tones_playing = true;
  out = step(1, 0, State{}, Instant{1ms});
  EXPECT_EQ(out.right, 0) << "tones on available actuators: the default rumble is left out";
  EXPECT_EQ(out.left, 0);
  // The flag is still set here. Only the missing actuators bring the default rumble back, since
  // tones that can't be felt must not silence it.
  out = step(1, 0, State{}, Instant{2ms}, false);
  EXPECT_EQ(out.left, 40) << "without actuators it stays";
}

TEST_F(Passing, TheLightDimsAndGoesIdleOnce) {
  State s;
  Effect e = default_effect();
  e.id = 9;
  e.light = true;
  e.red = 200;
  e.green = 100;
  e.blue = 50;
  s.a = e;
  auto out = step(1, 0, s, Instant{0});
  EXPECT_EQ(out.state.light, 1);
  EXPECT_EQ((std::array{out.state.red, out.state.green, out.state.blue}), (std::array<std::uint8_t, 3>{200, 100, 50}));
  // The State is empty from here on, so the fading colour has to come from what the Pass kept of
  // the first step.
  out = step(0, 0, State{}, Instant{500ms});
  // The light falls towards 40 % of its colour. After 500 ms the factor is 1 − 0.6 × (1 − e⁻²) ≈
  // 0.481, so red 200 becomes 96.
  const double v = 1 - 0.6 * (1 - std::exp(-2.0));
  EXPECT_EQ(out.state.red, static_cast<std::uint8_t>(std::round(200 * v)));
  EXPECT_EQ(out.state.light, 1);
  // By 1500 ms the fade is over, and the idle colour takes its place in one last light update.
  out = step(0, 0, State{}, Instant{1500ms});
  EXPECT_EQ(out.state.light, 1);
  EXPECT_EQ((std::array{out.state.red, out.state.green, out.state.blue}), dualsense::IDLE_COLOUR);
  out = step(0, 0, State{}, Instant{1600ms});
  EXPECT_EQ(out.state.light, 0) << "idle colour sent once";
}

TEST_F(Passing, TriggerEffects) {
  State s;
  step(0, 0, s, Instant{0});  // the first pass only notes the counter
  // The leading 100 is the length in milliseconds. The expected bytes open with the mode and the
  // mask 0x3FF, low byte first, for ten zones. The thirty bits 0x12492492 follow, also low byte
  // first, as 0x92 0x24 0x49 0x12.
  s.vibration = Trigger{100, 0, 0, 0, 3, 0, 0};
  // A vibration starts when the counter changes, not when the State merely holds one; that's why
  // the pass at time 0 had to see the old value first.
  s.counter = 1;
  auto out = step(0, 0, s, Instant{1s});
  ASSERT_EQ(out.state.trigger_on, 1);
  // Value 2 in each of ten 3-bit fields: 0b010 repeated.
  EXPECT_EQ(out.state.trigger, (std::array<std::uint8_t, 11>{0x26, 0xFF, 0x03, 0x92, 0x24, 0x49, 0x12, 0, 0, 1, 0}));
  // 95 of the 100 ms have gone, so the wait shrinks to the remaining 5 ms. A longer wait would end
  // the vibration late.
  out = step(0, 0, s, Instant{1s + 95ms});
  EXPECT_EQ(out.wait, 5ms);
  out = step(0, 0, s, Instant{1s + 100ms});
  EXPECT_EQ(out.state.trigger, dualsense::TRIGGER_END);

  // The counter stays at 1, so the finished vibration doesn't start again and the lasting trigger
  // effect shows. The expected mask 0x0C has bits 2 and 3 set: zones 0 to 0 come out as a start at
  // 2 and an end at 3.
  s.trigger = Trigger{0, 0, 0, 0, 0, 0, 2};  // a gun from zone 0 to 0
  out = step(0, 0, s, Instant{2s});
  EXPECT_EQ(out.state.trigger, (std::array<std::uint8_t, 11>{0x25, 0x0C, 0x00, 0}));
  // The mask for zones 7, 8 and 9 is 0x380, sent as 0x80 0x03. Strength 3 is stored less one, in
  // three bits per zone, so zone 7 begins at bit 3 × 7 = 21.
  s.trigger = Trigger{0, 7, 0, 3, 0, 0, 1};  // resist from zone 7
  out = step(0, 0, s, Instant{3s});
  // Zones 7, 8, 9 at strength 3 (field 2): bits 21.., 24.., 27..
  const std::uint32_t fields = (2u << 21) | (2u << 24) | (2u << 27);
  EXPECT_EQ(out.state.trigger,
            (std::array<std::uint8_t, 11>{0x21, 0x80, 0x03, static_cast<std::uint8_t>(fields), static_cast<std::uint8_t>(fields >> 8),
                                          static_cast<std::uint8_t>(fields >> 16), static_cast<std::uint8_t>(fields >> 24)}));
}

TEST(Effects, RisingTouchAndItsEnd) {
  // The base pitch is 10 × 2.7 + 30 = 57 Hz, and a shape 3 touch starts at 0.4 of it. The length
  // is 100 ms.
  std::vector<Touch> touches{Touch{0, 0, 100, 10, 100, 100, 100, 3}};
  const float rate = 1000.0f;
  // The phase step shows the pitch: 0.4 of 57 Hz at the start.
  effects_frame(touches, rate);
  EXPECT_NEAR(touches[0].phase, 0.4f * 57.0f / rate, 1e-6);
  // At 1000 frames a second each call is 1 ms. The first call and these 123 make 124 ms, still
  // inside the 25 ms tail that follows the 100 ms length; the next call reaches 125.
  for (int i = 1; i < 124; ++i) effects_frame(touches, rate);
  EXPECT_EQ(touches.size(), 1u);
  effects_frame(touches, rate);
  EXPECT_TRUE(touches.empty()) << "gone at 125 ms";
}

TEST(Effects, ShapesAndAZeroLength) {
  for (std::uint8_t shape = 1; shape <= 5; ++shape) {
    // A length of 0 would make age divided by length a 0 / 0, hence the check for NaN in each of
    // the five shapes.
    std::vector<Touch> touches{Touch{0, 0, 100, 10, 0, 100, 100, shape}};
    const auto [l, r] = effects_frame(touches, 48000.0f);
    EXPECT_EQ(l, 0.0f) << "a touch without length sounds nothing";
    EXPECT_FALSE(std::isnan(r));
  }
  // This touch starts partway through its envelope and its cycle, so the sample is non-zero and
  // the ratio of right 50 to left 100 can be measured.
  std::vector<Touch> tap{Touch{0.01f, 0.2f, 100, 10, 40, 100, 50, 1}};
  const auto [l, r] = effects_frame(tap, 48000.0f);
  EXPECT_NEAR(r, l * 0.5f, 1e-6);
  EXPECT_NE(l, 0.0f);
}

TEST(Effects, EnvelopesAndPitchAsTheirFormulas) {
  // One frame of each shape against the formulas worked with the library's exp and sin.
  const float rate = 48000.0f, L = 0.2f, age = 0.15f;
  // Age 0.15 s of 0.2 s gives p = 0.75, and pitch 50 gives f = 165 Hz. Each table row below holds
  // the envelope and then the pitch factor. Shape 1 is e⁻³ ≈ 0.050; shape 2 restarts at half the
  // length, so it's e⁻² ≈ 0.135; shape 3 is 0.825 at 0.85 of the pitch; shape 4 is 0.25 at 0.625;
  // shape 5 is held at 1.
  const double p = age / L, f = 50 * 2.7 + 30;
  const std::vector<std::pair<std::uint8_t, std::pair<double, double>>> table{
      {1, {std::exp(age / (-0.25 * L)), 1.0}},
      {2, {std::exp(std::fmod(age, 0.5 * L) / (-0.125 * L)), 1.0}},
      {3, {0.3 + 0.7 * p, 0.4 + 0.6 * p}},
      {4, {std::min(age / 0.005, 1.0) * (1 - p), 1 - 0.5 * p}},
      {5, {std::clamp(std::min<double>(age, L - age) / 0.005, 0.0, 1.0), 1.0}}};
  for (const auto& [shape, expected] : table) {
    std::vector<Touch> touches{Touch{age, 0.3f, 80, 50, 200, 100, 100, shape}};
    const auto [l, r] = effects_frame(touches, rate);
    // The phase moves on by one step before the sine is taken, while the envelope uses the age
    // from before the frame. Swapping either order would miss the 2e-6 tolerance. The 0.8 below is
    // the strength of 80.
    const double phase = 0.3 + expected.second * f / rate;
    EXPECT_NEAR(l, expected.first * std::sin(2 * std::numbers::pi * phase) * 0.8, 2e-6) << int(shape);
  }
  // This touch is 10 ms past its 200 ms length. The tail fades with a time constant of 25 ms / 3,
  // giving e⁻¹·² ≈ 0.30, and runs at 1.5 times the base pitch.
  std::vector<Touch> tail{Touch{0.21f, 0.3f, 100, 50, 200, 100, 100, 3}};
  EXPECT_NEAR(effects_frame(tail, rate).first,
              std::exp((0.21 - 0.2) / -0.008333334) * std::sin(2 * std::numbers::pi * (0.3 + 1.5 * f / rate)), 2e-6);
}

TEST(Sines, ToneMarksStartRetargetAndEndThem) {
  Sines sines;
  std::vector<Touch> touches;
  // One command with a single tone on, a touch of strength 50 and a touch of strength 0: only the
  // first two may leave anything behind.
  std::vector<cs::Mark> started{cs::tones_command(Tone{true, 5, 0.5f, 0.5f, 100, 0.01f}, Tone{}),
                                cs::touch_entry(cs::TouchMark{50, 10, 100, 100, 100, 1}, 0),
                                cs::touch_entry(cs::TouchMark{0, 10, 100, 100, 100, 1}, 0)};
  start_with_sound(started, touches, sines);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(touches.size(), 1u) << "a touch without strength does not start";
  ASSERT_EQ(sines.list.size(), 1u);
  // The level glides to its target instead of jumping, which would click; 144 frames at 48 kHz are
  // enough for it to arrive at 0.5.
  for (int i = 0; i < 144; ++i) sines.frame(48000.0f);  // 3 ms
  EXPECT_FLOAT_EQ(sines.list[0].left, 0.5f);
  // A command with both tones off sets the targets to 0 but keeps the sine in the list, so that it
  // can fade out.
  started.push_back(cs::tones_command(Tone{}, Tone{}));
  start_with_sound(started, touches, sines);
  EXPECT_EQ(sines.list[0].target_left, 0.0f);
  // The limit of one second of frames turns a sine that is never removed into a failed check
  // instead of an endless loop.
  for (int i = 0; i < 48000 && !sines.list.empty(); ++i) sines.frame(48000.0f);
  EXPECT_TRUE(sines.list.empty()) << "faded and removed";
}

// The result is interleaved, so sample c of frame f sits at f × channels + c.
std::vector<float> fill(CablePlay& play, std::size_t frames) {
  std::vector<float> out(frames * play.channels);
  play.fill(out.data(), frames);
  return out;
}

TEST(CablePlay, FourChannelsFromA44kFeed) {
  auto feed = std::make_shared<cs::Feed>();
  CablePlay play;
  play.sound = Sound::make(feed);
  // A frame holds the speaker, the left grip and the right grip, in that order. The three blocks
  // give 1536 frames, more than the roughly 942 that 1025 output frames use up at this rate.
  std::vector<cs::Frame> frames(512, cs::Frame{0.5f, 0.25f, -0.25f});
  for (int i = 0; i < 3; ++i) feed->push_with(44100, frames, {});
  const auto out = fill(play, 1);
  // One output frame moves the read position by 44100 / 48000 = 0.91875 input frames.
  EXPECT_DOUBLE_EQ(play.phase, 0.91875);
  const auto more = fill(play, 1024);
  // The single speaker signal goes to both of the first two channels; the grips take the third and
  // fourth.
  for (std::size_t f = 0; f < 1024; ++f) EXPECT_EQ(more[4 * f], more[4 * f + 1]);
  EXPECT_NEAR(more[4 * 1000], 0.5f, 1e-6);
  EXPECT_GT(more[4 * 1000 + 2], 0.2f) << "the grips follow, smoothed";
  EXPECT_LT(more[4 * 1000 + 3], -0.2f);
  EXPECT_TRUE(play.sound->speaker_playing);
  EXPECT_TRUE(play.sound->grips_playing);
}

TEST(CablePlay, TwoChannelsPlayOnlyTheSpeaker) {
  auto feed = std::make_shared<cs::Feed>();
  CablePlay play;
  // Must be set before the first fill, since the helper sizes its buffer from it.
  play.channels = 2;
  play.sound = Sound::make(feed);
  std::vector<cs::Frame> frames(512, cs::Frame{0.5f, 0.25f, -0.25f});
  for (int i = 0; i < 3; ++i) feed->push_with(48000, frames, {});
  const auto out = fill(play, 1024);
  // The feed already runs at the output's rate, so the value is compared exactly, where the 44.1
  // kHz test allows a tolerance.
  EXPECT_EQ(out[2 * 1000], 0.5f);
  EXPECT_FALSE(play.sound->grips_playing);
}

TEST(CablePlay, AnEmptyFeedGivesOnlyTheSynthesis) {
  CablePlay play;
  play.sound = Sound::make(std::make_shared<cs::Feed>());
  // The 200 ms touch outlasts the 10 ms played here. Its envelope starts from 0, so the loop
  // accepts a non-zero grip sample in any frame instead of expecting one in the first.
  play.sound->touches.push_back(Touch{0, 0, 100, 50, 200, 100, 100, 5});
  const auto out = fill(play, 480);
  bool grips = false;
  for (std::size_t f = 0; f < 480; ++f) {
    EXPECT_EQ(out[4 * f], 0.0f);
    grips = grips || out[4 * f + 2] != 0.0f;
  }
  EXPECT_TRUE(grips);
  EXPECT_FALSE(play.sound->speaker_playing);
}

// The output of a command, whole.
std::string output_of(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  // The text can't equal any expected output, so a failure to start the command appears in the
  // test's message.
  if (!pipe) return "popen failed";
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(CablePlay, AFileOfItsOutputReadsBackAsFourChannelsAt48k) {
  if (std::system("command -v sox > /dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed (tools/setup.sh)";
  auto feed = std::make_shared<cs::Feed>();
  CablePlay play;
  play.sound = Sound::make(feed);
  std::vector<cs::Frame> block(512);
  std::vector<float> out(512 * 4);
  engine_sound::wav::Wav wav{{}, 48000, 4};
  // Counts across the blocks, which keeps both sines continuous from one block to the next.
  std::uint64_t n = 0;
  for (int b = 0; b < 40; ++b) {
    for (auto& f : block) {
      const float t = static_cast<float>(n++) / 44100.0f;
      f = cs::Frame{0.5f * std::sin(2 * 3.14159265f * 440 * t), 0.3f * std::sin(2 * 3.14159265f * 100 * t), 0.1f};
    }
    feed->push_with(44100, block, {});
    // 470 output frames use about 432 input frames while each round pushes 512, so the feed never
    // runs dry. Only the first 470 × 4 samples of the buffer are new, and only those are copied
    // below.
    play.fill(out.data(), 470);
    wav.samples.insert(wav.samples.end(), out.begin(), out.begin() + 470 * 4);
  }
  // mkdtemp writes the folder's real name over the X characters, so this has to be a writable
  // array and not a pointer to a literal.
  char name[] = "/tmp/qm-cable-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::filesystem::path folder = name, path = folder / "cable.wav";
  ASSERT_TRUE(wav.write(path));
  EXPECT_EQ(output_of("soxi -r '" + path.string() + "' 2>/dev/null"), "48000\n");
  EXPECT_EQ(output_of("soxi -c '" + path.string() + "' 2>/dev/null"), "4\n");
  // Channel 1 minus channel 2, as raw floats: all zero.
  const std::string difference =
      output_of("sox '" + path.string() + "' -t raw -e floating-point -b 32 - remix 1,2v-1 2>/dev/null");
  // 40 blocks of 470 frames, one channel after the remix, at 4 bytes a float. Checking the size
  // first keeps an empty result from passing the all-zero check.
  ASSERT_EQ(difference.size(), 40u * 470 * 4);
  std::vector<float> values(difference.size() / 4);
  std::memcpy(values.data(), difference.data(), difference.size());
  EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; }));
  const std::string speaker = output_of("sox '" + path.string() + "' -t raw -e floating-point -b 32 - remix 1 2>/dev/null");
  std::vector<float> first(speaker.size() / 4);
  std::memcpy(first.data(), speaker.data(), speaker.size());
  EXPECT_GT(*std::max_element(first.begin(), first.end()), 0.4f) << "the speaker plays";
  std::filesystem::remove_all(folder);
}

// A DualSense device that keeps its reports.
struct Device final : dualsense::Device {
  // Belongs to the Hid, because the device itself is handed away and can't be asked later. The Hid
  // has to outlive every device it opened.
  std::vector<std::vector<std::uint8_t>>* written;
  explicit Device(std::vector<std::vector<std::uint8_t>>* w) : written(w) {}
  engine::Status write(std::span<const std::uint8_t> r) override {
    written->emplace_back(r.begin(), r.end());
    return {};
  }
  // The test of the wireless road still expects open to succeed although each feature request
  // fails.
  engine::Result<std::size_t> feature(std::span<std::uint8_t>) override { return engine::fail("none"); }
};
struct Hid final : dualsense::Hid {
  bool bluetooth = false;
  std::vector<std::vector<std::uint8_t>> written;
  engine::Result<std::vector<dualsense::Info>> list() override {
    return std::vector<dualsense::Info>{{0x054C, 0x0CE6, "p", L"", bluetooth}};
  }
  engine::Result<std::unique_ptr<dualsense::Device>> open(const dualsense::Info&) override {
    return std::unique_ptr<dualsense::Device>(std::make_unique<Device>(&written));
  }
};

TEST(Wireless, APauseRestartsTheScheduleAtNow) {
  Hid hid;
  hid.bluetooth = true;
  auto opened = dualsense::open(hid);
  ASSERT_TRUE(opened);
  auto sound = Sound::make(std::make_shared<cs::Feed>());
  Wireless w;
  // Placed straight into the list, so the grips have something to play although the feed is empty.
  w.sines.list.push_back(Sine{1, 0.5f, 0.5f, 100, 1, 0.5f, 0.5f, 0});
  auto wait = w.reports(*sound, opened->reports, Instant{1s});
  ASSERT_TRUE(wait);
  EXPECT_EQ(hid.written.size(), 1u);
  EXPECT_EQ(**wait, Wireless::PERIOD);
  (void)w.reports(*sound, opened->reports, Instant{1s} + 3 * Wireless::PERIOD);
  EXPECT_EQ(hid.written.size(), 4u) << "the three due reports";
  (void)w.reports(*sound, opened->reports, Instant{2s});
  EXPECT_EQ(hid.written.size(), 5u) << "after a pause: one report, not the backlog";
  EXPECT_EQ(hid.written.back()[10], 5) << "the counter";
  EXPECT_TRUE(sound->grips_playing);
}

TEST(DualSenseOutput, FeelOffIdlesALitBarOnceAndTheCableIsRetried) {
  engine::log::Capture log;
  Hid hid;
  auto sound = Sound::make(std::make_shared<cs::Feed>());
  int opens = 0;
  // The opener is passed in so that the test can count the attempts to open the sound device.
  rumble::DualSense out(hid, sound, [&](std::shared_ptr<Sound> s) {
    ++opens;
    return cable::open(std::move(s));  // SDL's dummy driver has no such device
  });
  rumble::RumbleLevels lit;
  State s;
  Effect e = default_effect();
  e.id = 1;
  e.light = true;
  e.red = 255;
  s.a = e;
  lit.feel = s;
  lit.small_on = 1;
  ASSERT_TRUE(out.apply(lit, Instant{0}));
  EXPECT_EQ(opens, 1);
  ASSERT_TRUE(out.apply(lit, Instant{1s}));
  EXPECT_EQ(opens, 1) << "not before 2 s";
  // Two attempts have failed by now, yet the log may hold the message only once; a line for each
  // retry would flood it.
  ASSERT_TRUE(out.apply(lit, Instant{2s}));
  EXPECT_EQ(opens, 2);
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[feel] the DualSense's sound device didn't open: its speaker and the cable's grips are off"),
            1);

  const std::size_t before = hid.written.size();
  ASSERT_TRUE(out.apply(rumble::RumbleLevels{}, Instant{3s}));
  ASSERT_EQ(hid.written.size(), before + 1);
  // Refers into the list of reports. The next apply adds to that list and may move its elements,
  // so the last check fetches back() again.
  const auto& idle = hid.written.back();
  // The two values differ in the bit 0x04, which is set only when the report carries a colour.
  EXPECT_EQ(idle[2], 0x44);
  EXPECT_EQ((std::array{idle[45], idle[46], idle[47]}), dualsense::IDLE_COLOUR);
  ASSERT_TRUE(out.apply(rumble::RumbleLevels{}, Instant{4s}));
  EXPECT_EQ(hid.written.back()[2], 0x40) << "no colour afterwards";
}

}  // namespace
}  // namespace platform::controllers::feel
