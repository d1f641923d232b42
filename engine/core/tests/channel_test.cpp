#include "engine/core/src/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/src/threads.hpp"

namespace engine::channel {
namespace {

TEST(channel, values_arrive_in_order_then_closes_when_senders_are_gone) {
  auto [tx, rx] = make<int>();
  std::thread producer = threads::start("producer", [tx = std::move(tx)]() mutable {
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(i));
  });
  for (int i = 0; i < 1000; ++i) {
    auto v = rx.recv();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, i);
  }
  producer.join();
  EXPECT_FALSE(rx.recv().has_value());
  EXPECT_TRUE(rx.finished());
}

TEST(channel, send_fails_once_the_receiver_is_gone) {
  auto [tx, rx] = make<int>(1);
  ASSERT_TRUE(tx.send(1));
  rx.close();
  EXPECT_FALSE(tx.send(2));
  EXPECT_FALSE(tx.receiver_alive());
}

TEST(channel, bounded_send_waits_for_room_and_try_send_does_not) {
  auto [tx, rx] = make<int>(2);
  EXPECT_TRUE(tx.try_send(1));
  EXPECT_TRUE(tx.try_send(2));
  EXPECT_FALSE(tx.try_send(3));
  std::atomic<bool> sent{false};
  std::thread producer([&, tx = tx]() mutable {
    EXPECT_TRUE(tx.send(3));
    sent = true;
  });
  EXPECT_EQ(rx.recv(), 1);
  producer.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), 3);
}

TEST(channel, rendezvous_send_returns_only_after_the_value_is_taken) {
  auto [tx, rx] = make<int>(0);
  std::atomic<int> stage{0};
  std::thread producer([&, tx = std::move(tx)]() mutable {
    EXPECT_TRUE(tx.send(7));
    stage = 1;
  });
  // The receiver has not taken anything, so the sender is still inside send.
  auto v = rx.recv();
  EXPECT_EQ(v, 7);
  producer.join();
  EXPECT_EQ(stage, 1);
}

TEST(channel, rendezvous_send_fails_when_the_receiver_leaves_without_taking) {
  auto [tx, rx] = make<int>(0);
  std::thread producer([tx = std::move(tx)]() mutable { EXPECT_FALSE(tx.send(7)); });
  // Whether the value was offered yet or not, leaving makes the send fail.
  rx.close();
  producer.join();
}

TEST(channel, recv_until_gives_nothing_at_the_deadline) {
  auto [tx, rx] = make<int>();
  auto v = rx.recv_until(std::chrono::steady_clock::now());
  EXPECT_FALSE(v.has_value());
  tx.send(4);
  EXPECT_EQ(rx.recv_for(std::chrono::seconds(5)), 4);
}

TEST(channel, threads_carry_their_names) {
  std::string seen;
  std::thread t = threads::start("settings written", [&] { seen = threads::name_of_this(); });
  t.join();
  EXPECT_EQ(seen, "settings writte");  // the system keeps 15 bytes
}

}  // namespace
}  // namespace engine::channel
