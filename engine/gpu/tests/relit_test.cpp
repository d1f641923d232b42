#include "engine/gpu/src/relit.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/gpu/tests/held.hpp"

namespace engine_gpu_relit_test {
namespace {

using namespace gpu_backend;
using engine::scene::Feedback;
using engine::scene::Frame;
using gpu::testing::FloatPicture;
using gpu::testing::Texel;

Frame frame_at(std::uint64_t step, bool relit, std::optional<Feedback> feedback = std::nullopt) {
  Frame f;
  f.step = step;
  f.relit = relit;
  f.feedback = feedback;
  return f;
}

TEST(Relit, WeightsHalveEachStepUpToSixteen) {
  const struct {
    std::uint32_t count;
    float weight;
  } cases[] = {{0, 0.5f}, {1, 0.5f}, {2, 0.25f}, {3, 0.125f}, {15, 1.0f / 32768}, {16, 1.0f / 65536}, {17, 1.0f / 65536}, {400, 1.0f / 65536}};
  for (const auto& c : cases) EXPECT_EQ(gpu::relit::weight(c.count), c.weight) << c.count;
}

// The step count runs once a new step is seen; relit or a trail counts, own feedback or nothing resets.
TEST(Relit, StepsCountOnlyNewStepsThatHoldAPicture) {
  gpu::relit::Steps s;
  s.advance(frame_at(1, false, Feedback{0, 0, 0, 128}));
  s.advance(frame_at(1, false, Feedback{0, 0, 0, 128}));  // another frame of the same step
  EXPECT_EQ(s.count, 1u);
  s.advance(frame_at(2, true));
  s.advance(frame_at(3, true));
  EXPECT_EQ(s.count, 3u);
  s.advance(frame_at(4, false, Feedback{1, 0, 0, 128}));
  EXPECT_EQ(s.count, 0u);
  s.advance(frame_at(5, true));
  s.advance(frame_at(6, false));
  EXPECT_EQ(s.count, 0u);
  // The pending blur keeps the least level until a step without blur.
  Frame b = frame_at(7, false);
  b.blur = true;
  b.blur_level = 100;
  s.advance(b);
  b.step = 8;
  b.blur_level = 120;
  s.advance(b);
  EXPECT_TRUE(s.blur_pending);
  EXPECT_EQ(s.blur_level, 100);
  s.advance(frame_at(9, false));
  EXPECT_FALSE(s.blur_pending);
}

TEST(Relit, NumbersOfTheTrail) {
  const struct {
    std::uint8_t darkening, floor, level;
    bool grey;
    float grey_level;
    gpu::relit::Numbers want;
  } cases[] = {
      {0, 7, 128, false, 0, {0, 0, 1, 1}},                     // a floor byte below 8: no floor
      {8, 8, 64, false, 0, {1.0f / 31, 1.0f / 31, 0.5f, 1}},   // one step each
      {15, 255, 0, false, 0, {1.0f / 31, 1, 0, 1}},            // the low three bits dropped
      {248, 128, 128, true, 0.25f, {1, 16.0f / 31 - 0.25f, 1, 1}},
      {0, 16, 128, true, 2.0f, {0, 0, 1, 1}},  // the grey held to 1 takes the floor to 0
  };
  for (const auto& c : cases) {
    Frame f = frame_at(1, false, Feedback{0, c.darkening, c.floor, c.level});
    f.grey = c.grey;
    f.grey_level = c.grey_level;
    const auto n = gpu::relit::numbers_of(f, 1);
    EXPECT_FLOAT_EQ(n.darkened, c.want.darkened);
    EXPECT_FLOAT_EQ(n.floor, c.want.floor);
    EXPECT_FLOAT_EQ(n.level, c.want.level);
    EXPECT_EQ(n.look, 1);
  }
  const auto plain = gpu::relit::numbers_of(frame_at(1, true), 2);
  EXPECT_EQ(plain.floor, 0);
  EXPECT_EQ(plain.look, 2);
  EXPECT_EQ(gpu::relit::look_of(true, true), 2);
  EXPECT_EQ(gpu::relit::look_of(false, true), 1);
  EXPECT_EQ(gpu::relit::look_of(false, false), 0);
}

class RelitOnCard : public gpu::testing::GpuTest {
 protected:
  static constexpr std::uint32_t W = 4, H = 2;
  // One frame: the held step over `scene` as it is, `now` drawn, the lay, the end copy.
  std::vector<std::string> frame(gpu::relit::Relit& r, FloatPicture& scene, const Frame& f,
                                 const std::vector<Texel>& now, float look = 1) {
    std::vector<std::string> log;
    r.steps.advance(f);
    CommandEncoder e = gpu().device.create_command_encoder("test");
    r.held_step(gpu().device, e, scene.texture, W, H, f, [&](const char* l) { log.emplace_back(l); });
    gpu().queue.submit({e.finish()});
    scene.fill(gpu(), now);
    CommandEncoder e2 = gpu().device.create_command_encoder("test");
    if (r.lay(gpu().queue, e2, scene.view, f, look)) log.emplace_back("relit");
    if (r.copy_at_end(e2, scene.texture, f)) log.emplace_back("copy");
    gpu().queue.submit({e2.finish()});
    return log;
  }
};

std::vector<Texel> picture_of(float base) {
  std::vector<Texel> t;
  for (int i = 0; i < 8; ++i) t.push_back({base + i / 64.0f, i % 2 ? 0.0f : base, 0.5f - i / 32.0f, 1.0f});
  t[3] = {0, 0, 0, 1};  // black: the trail leaves the step's picture there
  t[5] = {1.5f, 0.0f, 0.75f, 0.5f};
  return t;
}

// The CPU `fs_relit`, `fs_floor` and the blends of the "relit", "feedback
// own" and "feedback floor" pipelines.
Texel laid(const Texel& held, const Texel& now, const gpu::relit::Numbers& n, float c, bool own) {
  Texel out = now;
  if (own) {
    for (int k = 0; k < 3; ++k) out[k] = now[k] * c;
  } else {
    const float h[3] = {std::min(held[0], 1.0f), std::min(held[1], 1.0f), std::min(held[2], 1.0f)};
    if (!(h[0] == 0 && h[1] == 0 && h[2] == 0))
      for (int k = 0; k < 3; ++k) out[k] = std::max(h[k] - n.darkened, 0.0f) * n.level * c + now[k] * (1 - c);
  }
  if (n.floor > 0)
    for (int k = 0; k < 3; ++k) out[k] = std::max(out[k], n.floor);
  return out;
}

void expect_near(const std::vector<Texel>& got, const std::vector<Texel>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 2.0f / 1024) << what << " texel " << i << " " << k;
}

// The trail over three steps between two frames lays the step before at 0.5³,
// and frames between steps copy nothing again.
TEST_F(RelitOnCard, TheTrailWeighsTheHeldPictureByTheStepsPassed) {
  auto r = gpu::relit::Relit::make(gpu().device);
  const std::vector<Texel> before = picture_of(0.25f), now = picture_of(0.5f);
  FloatPicture scene = FloatPicture::make(gpu(), W, H, before);
  const Feedback trail{0, 16, 0, 96};
  const Frame step1 = frame_at(1, false, trail);
  EXPECT_EQ(frame(r, scene, step1, now), (std::vector<std::string>{"relit: the held picture", "relit", "copy"}));
  const auto n = gpu::relit::numbers_of(step1, 1);
  std::vector<Texel> want;
  for (std::size_t i = 0; i < now.size(); ++i)
    want.push_back(laid(gpu::testing::as_held(before[i]), gpu::testing::as_held(now[i]), n, 0.5f, false));
  const auto first = scene.read(gpu());
  expect_near(first, want, "step 1");
  EXPECT_EQ(frame(r, scene, step1, picture_of(0.125f)), (std::vector<std::string>{"relit"}));
  r.steps.advance(frame_at(2, false, trail));
  r.steps.advance(frame_at(3, false, trail));
  EXPECT_EQ(frame(r, scene, frame_at(4, false, trail), now), (std::vector<std::string>{"relit", "copy"}));
  EXPECT_EQ(r.held->count, 3u);
  want.clear();
  for (std::size_t i = 0; i < now.size(); ++i)
    want.push_back(laid(first[i], gpu::testing::as_held(now[i]), n, 0.125f, false));
  expect_near(scene.read(gpu()), want, "step 4");
}

TEST_F(RelitOnCard, OwnFeedbackAndTheFloor) {
  const std::vector<Texel> now = picture_of(0.5f);
  const struct {
    Feedback feedback;
    const char* what;
  } cases[] = {
      {{1, 0, 0, 128}, "own at 128: unchanged"},
      {{1, 0, 0, 0}, "own at 0: halved"},
      {{1, 0, 7, 64}, "own, a floor byte of 7: no floor"},
      {{0, 0, 8, 128}, "trail, floor byte 8: one step"},
      {{0, 40, 200, 128}, "trail, a high floor"},
  };
  for (const auto& c : cases) {
    auto r = gpu::relit::Relit::make(gpu().device);
    FloatPicture scene = FloatPicture::make(gpu(), W, H, picture_of(0.25f));
    const Frame f = frame_at(1, false, c.feedback);
    frame(r, scene, f, now);
    const auto n = gpu::relit::numbers_of(f, 1);
    const bool own = c.feedback.kind == 1;
    const float weight = own ? c.feedback.level / 128.0f * 0.5f + 0.5f : 0.5f;
    std::vector<Texel> want;
    for (std::size_t i = 0; i < now.size(); ++i)
      want.push_back(laid(gpu::testing::as_held(picture_of(0.25f)[i]), gpu::testing::as_held(now[i]), n, weight, own));
    expect_near(scene.read(gpu()), want, c.what);
  }
}

// Relit alone: the marks say where anything was drawn (not the scene's clear
// black), and there the held picture is laid on the console's steps less the
// averaged layer's 4, at the step's weight.
TEST_F(RelitOnCard, RelitLaysOnlyWhereMarked) {
  for (const float look : {0.0f, 1.0f, 2.0f}) {
    auto r = gpu::relit::Relit::make(gpu().device);
    const std::vector<Texel> before = picture_of(0.25f), now = picture_of(0.75f);
    FloatPicture scene = FloatPicture::make(gpu(), W, H, before);
    EXPECT_EQ(frame(r, scene, frame_at(1, true), now, look),
              (std::vector<std::string>{"relit: the held picture", "relit marks", "relit", "copy"}));
    const auto got = scene.read(gpu());
    for (std::size_t i = 0; i < now.size(); ++i) {
      const Texel h = gpu::testing::as_held(before[i]), b = gpu::testing::as_held(now[i]);
      Texel want = b;
      const bool marked = !(h[0] <= 0 && h[1] <= 0 && h[2] <= 0 && h[3] == 1);
      if (marked)
        for (int k = 0; k < 3; ++k) {
          const float c = std::clamp(h[k], 0.0f, 1.0f) * 248;
          float v = look != 1 ? std::floor(std::floor(c + 0.5f) / 8) * 8 : c;
          if (look != 2) v = std::max(v - 4, 0.0f);
          want[k] = v / 248 * 0.5f + b[k] * 0.5f;
        }
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[k], 2.0f / 1024) << "look " << look << " texel " << i;
    }
    // The same step again: marks already drawn, nothing copied.
    EXPECT_EQ(frame(r, scene, frame_at(1, true), now, look), (std::vector<std::string>{"relit"}));
  }
}

}  // namespace
}  // namespace engine_gpu_relit_test
