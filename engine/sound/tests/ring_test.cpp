/*
 * Checks a bounded queue between one pushing and one popping side: first on a single thread for
 * capacity, order and ownership, then with two threads at once. A push takes its item by reference
 * and moves from it only on success, so a refused item can be offered again. An empty ring answers
 * a pop with nullopt instead of waiting.
 */
#include "engine/sound/src/ring.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/core/src/threads.hpp"

namespace engine_sound::ring {
namespace {

TEST(Ring, FillsToCapacityKeepsRefusedItemsAndEmptiesInOrder) {
  Shared<int> ring(3);
  for (int i = 0; i < 3; ++i) {
    int item = i;
    EXPECT_TRUE(ring.push(item));
  }
  int refused = 99;
  EXPECT_FALSE(ring.push(refused));
  EXPECT_EQ(refused, 99);
  EXPECT_EQ(ring.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ring.pop(), i);
  EXPECT_EQ(ring.pop(), std::nullopt);
  int again = 5;
  EXPECT_TRUE(ring.push(again));
  EXPECT_EQ(ring.pop(), 5);
}

TEST(Ring, MovesWithoutCopyingOrFreeingOnTheTakingSide) {
  Shared<std::unique_ptr<int>> ring(2);
  auto item = std::make_unique<int>(7);
  int* raw = item.get();
  ASSERT_TRUE(ring.push(item));
  // A successful push leaves the pointer null, and the same address comes out below, so ownership
  // moved and the integer was never copied.
  EXPECT_EQ(item, nullptr);
  auto taken = ring.pop();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->get(), raw);
}

// Two threads hammer a small ring: every item arrives once, in order, and
// each item's payload (written before publishing) is whole when it arrives.
TEST(Ring, TwoThreadStressKeepsOrderAndPayloads) {
  constexpr std::uint64_t COUNT = 500'000;
  Shared<std::vector<std::uint64_t>> ring(16);
  std::thread producer = engine::threads::start("ring producer", [&] {
    for (std::uint64_t i = 0; i < COUNT;) {
      std::vector<std::uint64_t> item{i, i * 3, ~i};
      // The counter advances only on success; when the ring is full, the same number is built and
      // offered again.
      if (ring.push(item)) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
  });
  std::uint64_t expected = 0;
  std::uint64_t bad = 0;
  while (expected < COUNT) {
    auto item = ring.pop();
    if (!item) {
      std::this_thread::yield();
      continue;
    }
    const auto& v = *item;
    if (v.size() != 3 || v[0] != expected || v[1] != expected * 3 || v[2] != ~expected) ++bad;
    ++expected;
  }
  // After the join no push can follow, so an empty ring here proves that nothing arrived twice or
  // in excess.
  producer.join();
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(ring.pop(), std::nullopt);
}

}  // namespace
}  // namespace engine_sound::ring
