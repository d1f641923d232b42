/*
 * Exercises the channel between threads and the awaited job built for a single answer. The channel
 * tests cover the unbounded, bounded and zero-capacity forms, and what either end sees once the
 * other has gone. The awaited tests follow a job and its answer through running, throwing and
 * being given up. Threads are joined before results that they write are read.
 */
#include "engine/core/src/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/src/threads.hpp"

namespace engine::channel {
namespace {

TEST(channel, values_arrive_in_order_then_closes_when_senders_are_gone) {
  // The sender is moved into the producer, so it goes away with that thread's closure. A copy left
  // here would still count as a sender, and the last recv below would have no closed channel to
  // report.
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
  // Fills the single slot, so the next send has no room; what makes it return false is the closed
  // receiver.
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
  // Takes a copy of the sender. With 1 and 2 filling both places, send(3) can finish only once
  // recv has taken the 1; if the thread starts after that, it finds room at once. Both orders give
  // 2 and then 3.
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
  // The deadline has already passed and the sender is still alive, so the empty result means time
  // ran out, not that the channel closed.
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

// The order matters here. After held.reset() the job's closure is the sole owner of the number,
// and waiting for `started` makes sure that the answer is dropped while the work is still
// sleeping. The worker is joined after the check, since joining first would let the thread's end
// free the work and prove nothing about the answer.
TEST(awaited, dropped_unread_it_waits_until_the_job_has_let_go_of_its_work) {
  std::weak_ptr<int> watch;
  std::thread worker;
  std::atomic<bool> started{false};
  {
    auto held = std::make_shared<int>(7);
    watch = held;
    auto [job, answer] = awaited<int>([held, &started]() {
      started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return *held;
    });
    held.reset();
    worker = threads::start("work", std::move(job));
    while (!started) std::this_thread::yield();
  }
  // The answer is gone, so are the work and what it held.
  EXPECT_TRUE(watch.expired());
  worker.join();
}

TEST(awaited, answers_skips_unwanted_work_and_answers_nothing_when_the_work_throws) {
  struct Case {
    const char* what;
    bool throws;
    bool dropped_before_running;
  };
  for (const Case c : {Case{"answers", false, false}, Case{"throws", true, false}, Case{"unwanted", false, true}}) {
    std::atomic<int> ran{0};
    auto [job, answer] = awaited<int>([&ran, c]() -> int {
      ran += 1;
      if (c.throws) throw std::runtime_error("no");
      return 42;
    });
    if (c.dropped_before_running) {
      // The job runs once the answer is unwanted; dropping waits for it.
      answer.give_up();
      EXPECT_TRUE(answer) << "given up, not yet let go";
      // Started before the reset, because the reset waits for the job to let go and this thread is
      // what runs it.
      std::thread late = threads::start("late", [job = std::move(job)]() mutable { job(); });
      answer.reset();
      EXPECT_FALSE(answer) << c.what;
      late.join();
      EXPECT_EQ(ran.load(), 0) << c.what;
      continue;
    }
    std::thread t = threads::start("now", std::move(job));
    const std::optional<int> got = answer->recv();
    t.join();
    EXPECT_EQ(ran.load(), 1) << c.what;
    // Work that throws gives nullopt through the same recv, so the exception does not leave the
    // worker thread.
    EXPECT_EQ(got, c.throws ? std::nullopt : std::optional<int>(42)) << c.what;
    EXPECT_TRUE(answer->finished()) << c.what;
  }
}

}  // namespace
}  // namespace engine::channel
