/*
 * Hands finished mixer steps to a SoundOut and checks what each alternative it can hold does with
 * them: keep them in a list, drop them, or queue them for a device. A device step goes to a ring
 * first and to a backlog once that ring is full. The device also shares a status block and a ring
 * of returned items, and each hand-over looks at both of these.
 */
#include "app/src/play/sound_out.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::play::sound_out {
namespace {

TEST(SoundOut, KeptInOrder) {
  engine::mixer::Mixer mixer;
  SoundOut out = Kept{};
  for (int i = 0; i < 100; ++i) hand_over(out, mixer.end_step(), mixer);
  const auto& kept = std::get<Kept>(out).steps;
  ASSERT_EQ(kept.size(), 100u);
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].step, i);
}

TEST(SoundOut, NothingDrops) {
  engine::mixer::Mixer mixer;
  SoundOut out = Nothing{};
  hand_over(out, mixer.end_step(), mixer);
  EXPECT_TRUE(std::holds_alternative<Nothing>(out));
}

// Builds a Device with no opened output, so nothing empties the step ring and `ring` sets how many
// steps fit before the backlog starts.
Device device(std::uint64_t ring) {
  Device d;
  d.prepare = engine_sound::steps::Prepare::for_device(48000);
  d.steps = std::make_shared<engine_sound::ring::Shared<engine_sound::steps::Step>>(ring);
  d.returned = std::make_shared<engine_sound::ring::Shared<engine_sound::render::Trash>>(8);
  d.status = std::make_shared<engine_sound::device::Status>();
  return d;
}

TEST(SoundOut, StalledDeviceLetsTheOldestGoWithOneWarning) {
  engine::mixer::Mixer mixer;
  SoundOut out = device(1);
  engine::log::Capture log;
  // Step 0 fills the one-place ring and steps 1 to 1024 fill the backlog exactly, so no warning is
  // due yet.
  for (int i = 0; i < 1 + 1024; ++i) hand_over(out, mixer.end_step(), mixer);
  auto& d = std::get<Device>(out);
  EXPECT_EQ(d.backlog.waiting.size(), 1024u);
  EXPECT_TRUE(log.lines().empty());
  hand_over(out, mixer.end_step(), mixer);
  hand_over(out, mixer.end_step(), mixer);
  EXPECT_EQ(d.backlog.waiting.size(), 1024u);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("nothing took the sound's steps for half a minute: the oldest are let go"));
  EXPECT_EQ(d.status->steps_handed.load(), 1027u);
  // Steps 0 to 1026 were handed over: 0 sits in the ring, 1 and 2 were let go, and 3 to 1026 are
  // the 1024 still waiting.
  EXPECT_EQ(d.backlog.waiting.front().step, 3u) << "the oldest went";
}

TEST(SoundOut, ReturnedItemsFreedAndHeldStretchReported) {
  engine::mixer::Mixer mixer;
  SoundOut out = device(4);
  auto& d = std::get<Device>(out);
  engine_sound::render::Trash item = std::vector<float>(16);
  ASSERT_TRUE(d.returned->push(item));
  engine::log::Capture log;
  d.status->held_frames = 4800;
  hand_over(out, mixer.end_step(), mixer);
  EXPECT_EQ(d.returned->size(), 0u);
  d.status->held_frames = 9600;
  hand_over(out, mixer.end_step(), mixer);
  EXPECT_TRUE(log.lines().empty()) << "still growing";
  // The count stayed at 9600 since the last hand-over, so the stretch has ended and is reported:
  // 9600 frames at 48000 a second are 0.20 s.
  hand_over(out, mixer.end_step(), mixer);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("[sound] held with the game for 0.20 s (its window off the screen)"));
  hand_over(out, mixer.end_step(), mixer);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(SoundOut, AnOpenedDeviceTakesTheStepsAndStaysOpenWithIt) {
  // The dummy driver (the tests' environment) plays unheard.
  auto opened = engine_sound::device::Device::open();
  ASSERT_TRUE(opened.ok()) << opened.error();
  // Taken before the move below, which empties `opened`; this share also keeps the status readable
  // whatever becomes of the device.
  const auto status = (*opened)->status;
  const std::uint32_t rate = (*opened)->rate();
  SoundOut out = from(std::move(*opened));
  auto& d = std::get<Device>(out);
  EXPECT_EQ(d.rate, rate);
  EXPECT_EQ(d.status, status);
  ASSERT_TRUE(d.output);
  engine::mixer::Mixer mixer;
  for (int i = 0; i < 3; ++i) hand_over(out, mixer.end_step(), mixer);
  EXPECT_EQ(status->steps_handed.load(), 3u);
  out = Nothing{};  // closes the device and ends its keeper
}

}  // namespace
}  // namespace quellmoor_vantorel::play::sound_out
