/*
 * Checks pass times from raw ticks up to whole frames on the card. times_of is tried on ticks
 * written by hand; the frame tests follow the timer's order of take_in, choose, writes, queue
 * submit and submitted. A slot carries one frame: a begin and an end tick for each of five passes,
 * with flags for the passes that ran. The resulting times hold a sixth entry for the span of the
 * whole frame. Waiting on the card at chosen points makes it certain which slots are back.
 */
#include "engine/gpu/src/timing.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::timing {
namespace {

TEST(TimesOf, FlaggedPassesAndTheirSpan) {
  std::array<std::uint64_t, 10> ticks{};
  ticks[0] = 1000;             // scene begin
  ticks[1] = 1000 + 2500000;   // scene end: 2 500 000 ticks
  ticks[2] = 3000000;          // blend begin
  ticks[3] = 4000000;          // blend end
  ticks[4] = 9;                // grade: written long ago, not flagged
  ticks[5] = 99999999;
  // The period is in nanoseconds per tick and the times in milliseconds: 2 500 000 ticks × 1.0 /
  // 1e6 = 2.5.
  Times t = times_of(ticks, {true, true, false, false, false}, 1.0);
  EXPECT_DOUBLE_EQ(t[0], 2.5);
  EXPECT_DOUBLE_EQ(t[1], 1.0);
  EXPECT_EQ(t[2], 0.0);
  EXPECT_EQ(t[3], 0.0);
  EXPECT_EQ(t[4], 0.0);
  // The span goes from the earliest flagged begin to the latest flagged end, 3.999 ms, so it
  // includes the gap between scene and blend. Had the unflagged grade ticks counted, it would be
  // about 100 ms.
  EXPECT_DOUBLE_EQ(t[5], (4000000 - 1000) / 1e6);

  Times halved = times_of(ticks, {true, false, false, false, false}, 0.5);
  EXPECT_DOUBLE_EQ(halved[0], 1.25);
  EXPECT_DOUBLE_EQ(halved[5], 1.25);

  std::array<std::uint64_t, 10> backwards{};
  backwards[0] = 50;
  backwards[1] = 10;
  // The end is before the begin. Unsigned 10 - 50 would wrap to a huge number, so such a pass must
  // come out as 0.
  Times b = times_of(backwards, {true, false, false, false, false}, 1.0);
  EXPECT_EQ(b[0], 0.0);
  EXPECT_EQ(b[5], 0.0);
  EXPECT_EQ(times_of(ticks, {}, 1.0), Times{});
}

class TimerTest : public gpu::testing::GpuTest {};

TEST_F(TimerTest, TimestampsOfOnePassesFrameIncreaseInOrder) {
  auto& g = gpu();
  ASSERT_TRUE(g.timestamps);
  using namespace gpu_backend;
  QuerySet set = g.device.create_query_set({"order", QueryType::timestamp, 4});
  // Four timestamps of 8 bytes each need 32 bytes.
  Buffer resolved = g.device.create_buffer({"resolved", 32, BufferUsage::QUERY_RESOLVE | BufferUsage::COPY_SRC});
  auto target = gpu::device::Offscreen::make(g.device, 64, 64, TextureFormat::rgba8unorm);
  CommandEncoder e = g.device.create_command_encoder("order");
  e.begin_render_pass({"first", {{target.view, gpu_backend::LoadOp::clear, gpu_backend::StoreOp::store, {}}}, std::nullopt, PassTimestampWrites{set, 0, 1}}).end();
  e.begin_compute_pass({"second", PassTimestampWrites{set, 2, 3}}).end();
  e.resolve_query_set(set, 0, 4, resolved, 0);
  g.queue.submit({e.finish()});
  auto bytes = gpu::testing::read_buffer(g, resolved, 32);
  ASSERT_EQ(bytes.size(), 32u);
  std::uint64_t t[4];
  std::memcpy(t, bytes.data(), 32);
  EXPECT_GT(t[0], 0u);
  // Equal neighbours are allowed, as two timestamps can fall on the same tick.
  EXPECT_LE(t[0], t[1]);
  EXPECT_LE(t[1], t[2]);
  EXPECT_LE(t[2], t[3]);
}

TEST_F(TimerTest, FramesAreTimedThroughFourSlotsAndPublishedTwoFramesLater) {
  auto& g = gpu();
  auto timer = Timer::make(g);
  ASSERT_TRUE(timer.has_value());
  // Ten queries to a slot put the fourth slot's first query at 3 × 10 = 30.
  EXPECT_EQ(timer->slots[3].first, 30u);
  auto target = gpu::device::Offscreen::make(g.device, 256, 256, gpu_backend::TextureFormat::rgba8unorm);
  std::vector<std::optional<Times>> seen;
  // Six frames through four slots, so slots have to come free and be used again.
  for (int frame = 0; frame < 6; ++frame) {
    gpu_backend::CommandEncoder e = g.device.create_command_encoder("frame");
    // Takes in earlier frames before choose() looks for a slot, so one that has just come back can
    // be used for this frame.
    timer->take_in(e);
    seen.push_back(timer->times);
    timer->choose();
    ASSERT_TRUE(timer->current.has_value()) << "frame " << frame;
    e.begin_render_pass({"scene", {{target.view, gpu_backend::LoadOp::clear, gpu_backend::StoreOp::store, {}}}, std::nullopt, timer->writes(Pass::scene)}).end();
    e.begin_render_pass({"shown", {{target.view, gpu_backend::LoadOp::load, gpu_backend::StoreOp::store, {}}}, std::nullopt,
                         timer->writes(Pass::shown)})
        .end();
    g.queue.submit({e.finish()});
    timer->submitted(g.queue);
    EXPECT_FALSE(timer->current.has_value());
    // Waiting in each frame fixes the delay at two frames; without it the read-back could come
    // later and seen[2] could be empty.
    g.device.poll(gpu_backend::Maintain::wait);
  }
  // Frame 0 is resolved at the start of frame 1 and read at the start of frame 2.
  EXPECT_FALSE(seen[0].has_value());
  EXPECT_FALSE(seen[1].has_value());
  ASSERT_TRUE(seen[2].has_value());
  const Times& t = *seen[5];
  EXPECT_GE(t[0], 0.0);
  EXPECT_EQ(t[1], 0.0);
  EXPECT_EQ(t[2], 0.0);
  EXPECT_EQ(t[3], 0.0);
  EXPECT_GE(t[4], 0.0);
  EXPECT_GT(t[5], 0.0) << "two passes in a row take some time";
  // Both passes lie inside the span, so it is at least their sum; 1e-9 allows for rounding in the
  // doubles.
  EXPECT_GE(t[5], t[0] + t[4] - 1e-9);
}

TEST_F(TimerTest, OfSeveralSlotsReadInOnePassTheNewestFrameIsKept) {
  // Two slots come back together; the frame whose earliest begin is latest
  // is kept, whichever slot holds it.
  struct Case {
    std::uint64_t begin0, begin1;  // the scene's begin in slots 0 and 1
    double scene;                  // the kept scene time, ms
  };
  for (Case c : {Case{5000000, 1000000, 2.0}, Case{1000000, 5000000, 3.0}}) {
    auto& g = gpu();
    auto timer = Timer::make(g);
    ASSERT_TRUE(timer.has_value());
    // One nanosecond per tick, so the ticks written below turn into exact milliseconds on any
    // card.
    timer->period = 1.0;
    const std::uint64_t begins[2] = {c.begin0, c.begin1};
    for (std::size_t i = 0; i < 2; ++i) {
      // Slot 0's scene lasts 2 ms, slot 1's 3 ms.
      std::array<std::uint64_t, 10> ticks{};
      ticks[0] = begins[i];
      ticks[1] = begins[i] + (i == 0 ? 2000000 : 3000000);
      // Puts the ticks straight into the slot's read buffer in place of a resolve. The flags and
      // the RESOLVING state set next make submitted() treat the slot as one whose results are on
      // the way.
      g.queue.write_buffer(timer->slots[i].read, 0, std::as_bytes(std::span(ticks)));
      timer->slots[i].flags = {true, false, false, false, false};
      timer->slots[i].state->store(RESOLVING);
    }
    // An empty submit carries the queued buffer writes to the card before the buffers are mapped
    // for reading.
    g.queue.submit({g.device.create_command_encoder("writes").finish()});
    g.device.poll(gpu_backend::Maintain::wait);
    timer->submitted(g.queue);
    g.device.poll(gpu_backend::Maintain::wait);
    ASSERT_EQ(timer->slots[0].state->load(), BACK);
    ASSERT_EQ(timer->slots[1].state->load(), BACK);
    gpu_backend::CommandEncoder e = g.device.create_command_encoder("frame");
    timer->take_in(e);
    ASSERT_TRUE(timer->times.has_value());
    // Begins of 5 000 000 and 1 000 000 keep slot 0 and its 2 ms; swapped, they keep slot 1 and
    // its 3 ms. A choice by slot order would fail one of the two cases.
    EXPECT_DOUBLE_EQ((*timer->times)[0], c.scene) << c.begin0 << " " << c.begin1;
  }
}

TEST_F(TimerTest, FramesWhileEverySlotIsOutAreNotTimed) {
  auto& g = gpu();
  auto timer = Timer::make(g);
  ASSERT_TRUE(timer.has_value());
  for (int frame = 0; frame < 4; ++frame) {
    // take_in is not called in this loop, so no slot comes back and four frames use up the four
    // slots.
    timer->choose();
    ASSERT_TRUE(timer->current.has_value());
    gpu_backend::CommandEncoder e = g.device.create_command_encoder("frame");
    g.queue.submit({e.finish()});
    timer->submitted(g.queue);
  }
  timer->choose();
  EXPECT_FALSE(timer->current.has_value());
  // Without a current slot the passes get no timestamp writes and simply run untimed.
  EXPECT_FALSE(timer->writes(Pass::scene).has_value());
  // The timer is destroyed at the end of this test, before the fixture's own wait, so the card has
  // to finish here.
  g.device.poll(gpu_backend::Maintain::wait);
}

TEST_F(TimerTest, NoTimerWithoutTimestampsAndALineWhenTheCardRefusesThem) {
  // A copy, so clearing its flag leaves the shared device as it was for the other tests.
  gpu::device::Gpu without = gpu();
  without.timestamps = false;
  EXPECT_FALSE(Timer::make(without).has_value());

  static gpu_backend::Instance instance = gpu_backend::Instance::make().value();
  gpu_backend::Adapter adapter = instance.request_adapter({}).value();
  // Cleared before the device is opened, so the device itself comes without timestamps.
  adapter.features.timestamp_query = false;
  auto opened = gpu::device::Gpu::open(adapter);
  ASSERT_TRUE(std::holds_alternative<gpu::device::Gpu>(opened));
  gpu::device::Gpu refusing = std::get<gpu::device::Gpu>(opened);
  refusing.timestamps = true;  // claims them, but the device was opened without
  engine::log::Capture capture;
  EXPECT_FALSE(Timer::make(refusing).has_value());
  EXPECT_TRUE(capture.contains("[gpu] pass times off: the card made no timestamps ("));
}

}  // namespace
}  // namespace gpu::timing
