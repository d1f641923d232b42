#include "engine/gpu/src/renderer/fitted.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/src/log.hpp"
#include "engine/core/src/processors.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/gpu/src/renderer/pipelines.hpp"
#include "engine/gpu/tests/child.hpp"
#include "engine/gpu/tests/support.hpp"

#include "testing/src/hang.hpp"

namespace engine_gpu_renderer_fitted_test {
namespace {

using namespace gpu::renderer;
using Key = std::tuple<Paths, bool, bool>;
using Cache = Fitted<Key, int>;

const Key A{Paths{5}, true, false};
const Key B{Paths{6}, false, false};

std::size_t count_of(const engine::log::Capture& capture, const std::string& text) {
  std::size_t n = 0;
  for (const auto& l : capture.lines()) n += l.find(text) != std::string::npos;
  return n;
}

// A builder held until the test lets it answer.
struct Gate {
  std::shared_ptr<std::promise<void>> open = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = open->get_future().share();
  std::function<int()> builder(int value) {
    return [f = opened, value] {
      f.wait();
      return value;
    };
  }
};

TEST(Fitted, PollTakesOnlyWhatIsSentAndWaitTakesTheAnswer) {
  for (std::uint8_t mode : {0, 1, 2}) {
    engine::log::Capture capture;
    Cache cache;
    Gate gate;
    cache.ask_in(mode, A, gate.builder(7));
    EXPECT_TRUE(cache.asked(A));
    EXPECT_EQ(cache.get(A, true), nullptr);
    EXPECT_EQ(cache.poll_all(), 1u);
    EXPECT_TRUE(cache.pending.contains(A));
    EXPECT_TRUE(capture.lines().empty());
    gate.open->set_value();
    const int* value = cache.get(A, false);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 7);
    EXPECT_EQ(count_of(capture, "[pipelines] fitted to (Paths(5), true, false) made in "), 1u);
    EXPECT_EQ(cache.changes, 2u);
    EXPECT_EQ(cache.wait_all(), 0u);
  }
}

TEST(Fitted, AFailureIsPrintedOnceAndTheKeyStaysAsked) {
  engine::log::Capture capture;
  Cache cache;
  cache.ask_in(2, B, [] () -> int { throw std::runtime_error("no"); });
  EXPECT_EQ(cache.wait_all(), 1u);
  EXPECT_EQ(cache.get(B, false), nullptr);
  EXPECT_EQ(cache.get(B, true), nullptr);
  EXPECT_TRUE(cache.asked(B));
  EXPECT_EQ(count_of(capture, "[pipelines] the pipelines fitted to (Paths(6), false, false) could not be made: "
                              "the general ones draw it"),
            1u);
  EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(Fitted, AKeyNeverAskedGivesNothingAndSaysNothing) {
  engine::log::Capture capture;
  Cache cache;
  EXPECT_FALSE(cache.asked(A));
  EXPECT_EQ(cache.get(A, false), nullptr);
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(cache.changes, 0u);
}

TEST(Fitted, TheTimeIsZeroWhenTheClockReadsBeforeTheStart) {
  engine::log::Capture capture;
  Cache cache;
  cache.ask_in(2, A, [] { return 1; });
  cache.pending.at(A).start = std::chrono::steady_clock::now() + std::chrono::hours(1);
  cache.get(A, false);
  EXPECT_TRUE(capture.contains("[pipelines] fitted to (Paths(5), true, false) made in 0 ms"));
}

TEST(Fitted, MarkingLetsGoOfWhatWasNotMarked) {
  Cache cache;
  EXPECT_EQ(cache.drop_unmarked(), 0u);
  EXPECT_EQ(cache.changes, 0u);
  cache.mark();
  EXPECT_EQ(cache.drop_unmarked(), 0u);
  EXPECT_EQ(cache.changes, 1u);
  EXPECT_FALSE(cache.marked.has_value());

  Gate gate;
  cache.ask_in(2, A, [] { return 1; });
  cache.wait_all();
  cache.mark();
  const Key late{Paths{9}, false, true};
  cache.ask_in(2, B, [] { return 2; });
  cache.wait_all();
  cache.ask_in(2, late, gate.builder(3));  // still on its way
  EXPECT_EQ(cache.drop_unmarked(), 1u);    // B goes, A stays, the late one is not touched
  EXPECT_TRUE(cache.made.contains(A));
  EXPECT_FALSE(cache.made.contains(B));
  EXPECT_FALSE(cache.weights.contains(B));
  EXPECT_TRUE(cache.pending.contains(late));
  EXPECT_TRUE(cache.weights.contains(late));
  gate.open->set_value();
  ASSERT_NE(cache.get(late, false), nullptr);
  EXPECT_EQ(*cache.get(late, false), 3);
}

TEST(Fitted, ModeOffGivesEveryKeyItsOwnThreadAndThePoolOthers) {
  Cache cache;
  std::string off_name, pool_name;
  cache.ask_in(0, A, [&] {
    off_name = engine::threads::name_of_this();
    return 1;
  });
  cache.ask_in(1, B, [&] {
    pool_name = engine::threads::name_of_this();
    return 2;
  });
  cache.wait_all();
  EXPECT_EQ(off_name, "fitted pipeline");  // the system keeps 15 bytes
  EXPECT_EQ(pool_name.rfind("up-front ", 0), 0u);
  EXPECT_EQ(pool_workers(), pool_size(engine::processors::usable()));
}

TEST(Fitted, AThreadThatCannotStartMakesTheKeyFailedAtOnce) {
  engine::log::Capture capture;
  Cache cache;
  REFUSED_STARTS = 1;
  cache.ask_in(0, A, [] { return 1; });
  EXPECT_EQ(REFUSED_STARTS, 0);
  EXPECT_TRUE(cache.made.contains(A));
  EXPECT_FALSE(cache.made.at(A).has_value());
  EXPECT_FALSE(cache.pending.contains(A));
  EXPECT_TRUE(capture.contains("[pipelines] no thread for the pipelines fitted to (Paths(5), true, false) ("));
  EXPECT_TRUE(capture.contains("): the general ones draw it"));
}

// The pool starts once per process: a child run sees its first worker refused.
TEST(Child, APoolWorkerThatCannotStart) {
  if (!gpu::testing::in_child()) GTEST_SKIP() << "run by the parent";
  Cache cache;
  REFUSED_STARTS = 1;
  cache.ask_in(2, A, [] { return 5; });
  EXPECT_EQ(REFUSED_STARTS, 0);
  ASSERT_NE(cache.get(A, false), nullptr);
  EXPECT_EQ(pool_workers(), pool_size(engine::processors::usable()) - 1);
}

TEST(Fitted, APoolWorkerThatCannotStartIsSaidAndTheOthersWork) {
  if (gpu::testing::in_child()) GTEST_SKIP();
  const auto folder = gpu::testing::fresh_folder("pool");
  const auto ran = gpu::testing::run_child("APoolWorkerThatCannotStart", {}, folder);
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.err.find("[up-front] no thread 0 (Resource temporarily unavailable)\n"), std::string::npos) << ran.err;
  std::filesystem::remove_all(folder);
}

// A process narrowed to one processor starts the pool for one, however many
// the machine has.
TEST(Child, APoolOnOneProcessor) {
  if (!gpu::testing::in_child()) GTEST_SKIP() << "run by the parent";
  cpu_set_t given;
  CPU_ZERO(&given);
  ASSERT_EQ(::sched_getaffinity(0, sizeof given, &given), 0);
  int first = 0;
  while (!CPU_ISSET(first, &given)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  Cache cache;
  cache.ask_in(2, A, [] { return 5; });
  ASSERT_NE(cache.get(A, false), nullptr);
  EXPECT_EQ(pool_workers(), pool_size(1));
}

TEST(Fitted, ThePoolIsSizedByTheProcessorsTheProcessMayRunOn) {
  if (gpu::testing::in_child()) GTEST_SKIP();
  const auto folder = gpu::testing::fresh_folder("pool-narrowed");
  const auto ran = gpu::testing::run_child("APoolOnOneProcessor", {}, folder);
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("[  PASSED  ] 1 test"), std::string::npos) << ran.out;
  std::filesystem::remove_all(folder);
}

// A renderer going with its builder pool's queue full (the window closed
// while the up-front making runs): the makings not begun are dropped unmade
// and those under way stop before their next pipeline, so its end waits only
// for the pipelines in hand, not for every queued one.
TEST(Fitted, ItsRenderersEndDropsTheQueuedMakingsAndStopsThoseUnderWay) {
  const unsigned workers = pool_workers();
  ASSERT_GT(workers, 0u);
  std::atomic<unsigned> begun{0}, finished{0};
  // Each making holds its first pipeline until the renderer's end was asked.
  std::promise<void> asked;
  const std::shared_future<void> end_asked = asked.get_future().share();
  struct LetGo {
    std::promise<void>& asked;
    ~LetGo() { asked.set_value(); }
  };
  const Ending ending;
  {
    // Let go in reverse order: the end asked, the makings let go, the cache's wait.
    Cache cache{.ending = ending};
    LetGo let_go{asked};
    EndsFirst ends{ending};
    for (unsigned k = 0; k < 4 * workers; ++k) {
      cache.ask_in(2, Key{Paths{static_cast<std::uint16_t>(k)}, false, false}, [&] {
        if (COUNTING) return 1;  // weighed on the asking thread: nothing made
        begun += 1;
        // Ten pipelines, the first held until the end was asked.
        end_asked.wait_for(::testing::hang::BOUND);
        for (int pipeline = 0; pipeline < 10; ++pipeline) stop_if_ended();
        finished += 1;
        return 1;
      });
    }
    // Every worker holds a making: none can take another.
    ASSERT_TRUE(::testing::hang::eventually([&] { return begun.load() == workers; }, std::chrono::milliseconds(1)));
  }
  EXPECT_EQ(begun.load(), workers);
  EXPECT_EQ(finished.load(), 0u);
  // With no ending (or an ending never set) every making runs to its end.
  Cache kept{.ending = Ending()};
  kept.ask_in(2, A, [] {
    stop_if_ended();
    return 3;
  });
  ASSERT_NE(kept.get(A, false), nullptr);
  EXPECT_EQ(*kept.get(A, false), 3);
}

TEST(Fitted, PoolSizes) {
  const std::pair<unsigned, unsigned> table[] = {{0, 2}, {1, 2}, {4, 2}, {5, 3}, {10, 8}, {64, 62}};
  for (const auto& [processors, workers] : table) EXPECT_EQ(pool_size(processors), workers) << processors;
}

TEST(Fitted, TheTallyLearnsTheStagesMadeTheOldWay) {
  auto tally = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto run = watched<int>([] {
    gpu_backend::programs::OLD_WAY += 3;
    return 4;
  }, tally);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(tally->load(), 3u);
  // Asked with a tally on the asking thread, the job adds to it.
  Cache cache;
  OLD_WAY_INTO = tally;
  cache.ask_in(2, A, [] {
    gpu_backend::programs::OLD_WAY += 2;
    return 1;
  });
  OLD_WAY_INTO.reset();
  cache.wait_all();
  EXPECT_EQ(tally->load(), 5u);
}

class FittedOnCard : public gpu::testing::GpuTest {};

// Weighing needs the counted pipeline, which lasts for the process: this one
// test sees both sides of its making.
TEST_F(FittedOnCard, WeightsComeFromTheCountingDryRun) {
  Cache cache;
  const auto three = [this] {
    for (int i = 0; i < 3; ++i) {
      gpu_backend::RenderPipelineDescriptor d;
      pipeline(gpu().device, "never made", d);
    }
    return 3;
  };
  cache.ask_in(2, A, [] { return 1; });
  cache.wait_all();
  EXPECT_EQ(cache.weights.at(A), 1u);  // before the counted pipeline: not weighed

  std::thread other([this] { make_counted(gpu()); });
  make_counted(gpu());
  other.join();
  ASSERT_TRUE(counted_made());
  const auto* first = counted().inner.get();
  make_counted(gpu());
  EXPECT_EQ(counted().inner.get(), first);
  EXPECT_EQ(counted().label(), "counted");

  std::atomic<int> real_runs{0};
  cache.ask_in(2, B, [&] {
    // Counting only on the asking thread: the job itself makes nothing here.
    if (!COUNTING) real_runs += 1;
    else three();
    return 2;
  });
  EXPECT_FALSE(COUNTING.has_value());
  EXPECT_EQ(cache.weights.at(B), 3u);
  const Key zero{Paths{1}, true, true};
  cache.ask_in(2, zero, [] { return 0; });
  EXPECT_EQ(cache.weights.at(zero), 1u);  // counted at 0 weighs 1
  EXPECT_EQ(cache.weighed(), (std::pair<std::uint64_t, std::uint64_t>{1, 1 + 3 + 1}));
  cache.wait_all();
  EXPECT_EQ(real_runs.load(), 1);
  EXPECT_EQ(cache.weighed(), (std::pair<std::uint64_t, std::uint64_t>{5, 5}));
}

}  // namespace
}  // namespace engine_gpu_renderer_fitted_test
