/*
 * Checks the sound sent to a controller: marks packed into mixer entries and unpacked again, the
 * feed that hands blocks from a pusher to a taker, and the queue of samples with marks at counted
 * positions. Mark positions given to a push are relative to its block; in a queue they are
 * absolute, starting from its base.
 */
#include "engine/core/src/controller_sound.hpp"

#include <gtest/gtest.h>

namespace engine::controller_sound {
namespace {

std::vector<Frame> block(float value, std::size_t n = 4) { return std::vector<Frame>(n, Frame{value, value, 0}); }

// The strength is what the tests tell touches apart by; the other values are fixed.
Mark touch(std::uint16_t strength) { return touch_entry(TouchMark{strength, 10, 100, 100, 100, 1}, 0); }
Mark tone(std::uint64_t id) { return tones_command(Tone{true, id, 0.5f, 0.25f, 165, 0.08f}, Tone{}); }

TEST(Marks, DecodedAsWritten) {
  const Tone a{true, 7, 0.5f, 1.5f, 165.0f, 0.08f}, b{false, 0, 0, 0, 0, 0};
  EXPECT_EQ(tones_of(tones_command(a, b)), (std::array<Tone, 2>{a, b}));
  const TouchMark t{80, 50, 120, 100, 30, 3};
  const auto entry = touch_entry(t, 0x1234);
  EXPECT_EQ(touch_of(entry), t);
  EXPECT_EQ(entry.key(), 0x1234);
  EXPECT_EQ(entry.duration_ms(), 120) << "the renderer reads the length where the touch keeps it";
  EXPECT_EQ(entry.style(), 3) << "and the shape";
  // 300 does not fit the share's range and becomes 255 instead of wrapping to 44.
  EXPECT_EQ(touch_of(touch_entry(TouchMark{1, 1, 1, 300, 256, 1}, 0)).left, 255) << "shares held at 255";
}

TEST(Feed, APushWhileTakenLandsInStagingThenFollowsInOrder) {
  Feed feed;
  const std::vector<std::pair<std::uint32_t, Mark>> marks_a{{1, touch(1)}}, marks_b{{2, touch(2)}};
  {
    // While this hold lives, the push cannot reach the main queue and goes to staging. The next
    // push carries the staged block in ahead of its own.
    auto held = feed.hold();
    feed.push_with(44100, block(0.25f), marks_a);
  }
  Queue taken;
  feed.take(taken);
  EXPECT_EQ(taken.size(), 0u) << "the block waits in staging";
  feed.push_with(44100, block(0.5f), marks_b);
  feed.take(taken);
  ASSERT_EQ(taken.size(), 8u);
  EXPECT_EQ(taken.samples[0].speaker, 0.25f);
  EXPECT_EQ(taken.samples[4].speaker, 0.5f);
  ASSERT_EQ(taken.marks.size(), 2u);
  EXPECT_EQ(taken.marks[0].first, 1u);
  // The second block follows four samples, so its mark at 2 lands at 4 + 2 = 6.
  EXPECT_EQ(taken.marks[1].first, 6u);
  // A touch travels as the mixer's ControllerTone and a pair of tones as ControllerMotors;
  // std::get throws if the entry holds the other one.
  EXPECT_EQ(touch_of(std::get<engine::mixer::ControllerTone>(taken.marks[1].second)).strength, 2);
  EXPECT_EQ(feed.rate(), 44100u);
  EXPECT_EQ(feed.block(), 4u);
  EXPECT_NE(feed.speaker_at(), 0u);
  EXPECT_NE(feed.haptic_at(), 0u);

  // Taken marks reach `started` as their samples are taken.
  taken.take_one();
  EXPECT_TRUE(taken.started.empty());
  taken.take_one();
  EXPECT_EQ(taken.started.size(), 1u);
}

TEST(Feed, KeepsAtMostTwelveBlocks) {
  Feed feed;
  for (int i = 0; i < 20; ++i) feed.push_with(48000, block(0, 512), {});
  // 20 blocks of 512 are pushed and 12 * 512 = 6144 samples stay.
  EXPECT_EQ(feed.waiting(), 6144u);
  EXPECT_EQ(feed.speaker_at(), 0u) << "silence is no speaker sound";
  EXPECT_EQ(feed.haptic_at(), 0u);
}

TEST(Queue, DroppingAcrossAToneMarkKeepsIt) {
  Queue q;
  q.samples.assign(10, Frame{});
  q.base = 100;
  q.marks.emplace_back(101, tone(1));
  q.marks.emplace_back(102, touch(5));
  q.marks.emplace_back(103, tone(2));
  q.marks.emplace_back(104, touch(6));
  q.marks.emplace_back(108, touch(7));
  // Samples 100 to 105 go. The touches at 102 and 104 go with them, but of the tones at 101 and
  // 103 the later is kept and moved to the new front, 106. The touch at 108 is not reached and
  // stays.
  q.drop_front(6);
  EXPECT_EQ(q.base, 106u);
  EXPECT_EQ(q.size(), 4u);
  ASSERT_EQ(q.marks.size(), 2u);
  EXPECT_EQ(q.marks[0].first, 106u);
  EXPECT_EQ(tones_of(std::get<engine::mixer::ControllerMotors>(q.marks[0].second))[0].id, 2u) << "the last tone";
  EXPECT_EQ(q.marks[1].first, 108u);
}

TEST(Queue, AppendShiftsMarksIntoItsCount) {
  Queue a, b;
  a.base = 50;
  a.samples.assign(3, Frame{});
  b.base = 7;
  b.samples.assign(2, Frame{});
  b.marks.emplace_back(8, touch(1));
  a.append(b);
  EXPECT_EQ(a.size(), 5u);
  // Queue a ends at 50 + 3 = 53 and the mark lies 8 - 7 = 1 into b, which gives 54.
  EXPECT_EQ(a.marks[0].first, 54u);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_TRUE(b.marks.empty());
}

}  // namespace
}  // namespace engine::controller_sound
