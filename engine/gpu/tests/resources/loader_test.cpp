/*
 * Checks the loader that reads named records on its own threads and answers with items for the
 * card. Most tests leave the threads out and drive the bookkeeping directly: asks go in through
 * the reader, the test takes jobs from the channel and reports them done, and two counts are
 * compared, all records on their way and those that the game's loads wait for. The later tests
 * start real threads on a folder in the temporary directory to see what is logged for unreadable
 * files and how the loader ends. The counts and records are shared between threads and are touched
 * under one lock.
 */
#include "engine/gpu/src/resources/loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/threads.hpp"
#include "testing/src/hang.hpp"

namespace gpu::resources::loader_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Loader, KindOfReadsTheFirstFolderOnly) {
  struct Case {
    const char* name;
    std::optional<Kind> kind;
  };
  // The first folder must match a known name in full and have something after its slash. A leading
  // slash makes the first folder empty, so "/meshes/room" has no kind.
  for (const Case& c : {Case{"meshes/room", Kind::Mesh}, Case{"pictures3d/a/b", Kind::Picture},
                        Case{"skeletons/one", Kind::Skeleton}, Case{"skeletons", std::nullopt},
                        Case{"models/room", std::nullopt}, Case{"mesh/room", std::nullopt},
                        Case{"meshes", std::nullopt}, Case{"/meshes/room", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(kind_of(c.name), c.kind) << c.name;
  }
}

TEST(Loader, DurationsAreWrittenInTheirLargestUnit) {
  struct Case {
    std::chrono::nanoseconds d;
    const char* text;
  };
  // The unit is the largest one that leaves a whole part of at least 1, and trailing zeros are
  // dropped: 2ms + 50us is written as 2.05ms, while 999ms stays in milliseconds.
  for (const Case& c : {Case{20s, "20s"}, Case{1500ms, "1.5s"}, Case{250ms, "250ms"}, Case{1s, "1s"},
                        Case{999ms, "999ms"}, Case{1000001us, "1.000001s"}, Case{1500ns, "1.5µs"},
                        Case{999ns, "999ns"}, Case{0ns, "0ns"}, Case{2ms + 50us, "2.05ms"}}) {
    EXPECT_EQ(duration_text(c.d), c.text) << c.d.count();
  }
}

// The loader's bookkeeping with no threads: the test holds the job channel's
// receiving end and answers for the card.
struct Books {
  // Shared with the reader, so that the test sees the same records the reader changes.
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  engine::channel::Receiver<Ask> jobs;
  Reader reader;
  Books() {
    auto [sender, receiver] = engine::channel::make<Ask>();
    // The sender has to be in place before the first ask, since that is where the reader puts its
    // jobs.
    shared->jobs = std::move(sender);
    jobs = std::move(receiver);
    reader = Reader(shared);
  }
  std::pair<std::uint64_t, std::uint64_t> counts() {
    std::lock_guard lock(shared->lock);
    return {shared->asked.outstanding, shared->asked.for_loads};
  }
  // Takes the waiting jobs off the channel, so a second call returns only what was asked since the
  // first.
  std::vector<std::string> sent() {
    std::vector<std::string> names;
    while (auto job = jobs.try_recv()) names.push_back(*job->name);
    return names;
  }
};

using Counts = std::pair<std::uint64_t, std::uint64_t>;  // outstanding, for the loads

TEST(Loader, TheRendererThenTheGameAskingOneMeshMakesOneJob) {
  Books b;
  // The last argument marks an ask of the renderer's own: the record is on its way, but no load
  // waits for it.
  b.reader.ask_kind(Kind::Mesh, name_of("meshes/m"), true);
  EXPECT_EQ(b.counts(), (Counts{1, 0}));
  // The game's ask finds the record already on its way and only moves it into the loads' count. No
  // second job goes out, and a repeated ask counts nothing more.
  b.reader.ask("meshes/m");
  EXPECT_EQ(b.counts(), (Counts{1, 1}));
  b.reader.ask("meshes/m");
  EXPECT_EQ(b.counts(), (Counts{1, 1}));
  EXPECT_EQ(b.sent(), std::vector<std::string>{"meshes/m"});
  EXPECT_FALSE(b.reader.loads_in());
  b.reader.done(Kind::Mesh, name_of("meshes/m"), {});
  EXPECT_EQ(b.counts(), (Counts{0, 0}));
  EXPECT_TRUE(b.reader.loads_in());
}

TEST(Loader, AGameMeshAsksItsPicturesForTheGamesLoads) {
  Books b;
  b.reader.ask("meshes/m");
  b.reader.done(Kind::Mesh, name_of("meshes/m"), {name_of("pictures3d/a"), name_of("pictures3d/b")});
  // The mesh leaves the counts and its two pictures enter, 1 - 1 + 2 = 2. They inherit the game's
  // interest from the mesh, so its loads are not in until the pictures are.
  EXPECT_EQ(b.counts(), (Counts{2, 2}));
  EXPECT_EQ(b.sent(), (std::vector<std::string>{"meshes/m", "pictures3d/a", "pictures3d/b"}));
  b.reader.done(Kind::Picture, name_of("pictures3d/a"), {});
  b.reader.done(Kind::Picture, name_of("pictures3d/a"), {});  // a second answer counts nothing
  EXPECT_EQ(b.counts(), (Counts{1, 1}));
}

TEST(Loader, TheGameAskingARenderersDoneMeshUpgradesItsPicturesOnTheirWay) {
  Books b;
  b.reader.ask_kind(Kind::Mesh, name_of("meshes/m"), true);
  b.reader.done(Kind::Mesh, name_of("meshes/m"), {name_of("pictures3d/a"), name_of("pictures3d/b")});
  // The pictures of a mesh that only the renderer wanted are on their way without being counted
  // for the loads.
  EXPECT_EQ(b.counts(), (Counts{2, 0}));
  b.reader.done(Kind::Picture, name_of("pictures3d/a"), {});
  EXPECT_EQ(b.counts(), (Counts{1, 0}));
  // The mesh itself is already done, so the ask passes on to the pictures it named. Picture a is
  // done as well and must not be counted again.
  b.reader.ask("meshes/m");
  EXPECT_EQ(b.counts(), (Counts{1, 1})) << "only b, still on its way, is now the loads'";
  b.reader.ask("meshes/m");
  EXPECT_EQ(b.counts(), (Counts{1, 1}));
  b.reader.done(Kind::Picture, name_of("pictures3d/b"), {});
  EXPECT_EQ(b.counts(), (Counts{0, 0}));
  EXPECT_EQ(b.sent().size(), 3u);
}

TEST(Loader, MadeBytesAreKeptOnceAndAskedForTheLoads) {
  Books b;
  const std::vector<std::uint8_t> first{1, 2, 3}, second{4, 5};
  b.reader.made("meshes/m", first);
  // The first bytes given for a name stay, and the second call neither replaces them nor sends
  // another job.
  b.reader.made("meshes/m", second);
  ASSERT_TRUE(b.reader.made_bytes("meshes/m"));
  EXPECT_EQ(*b.reader.made_bytes("meshes/m"), first);
  EXPECT_EQ(b.counts(), (Counts{1, 1}));
  // The name has no known kind, so its bytes are not kept and nothing is asked.
  b.reader.made("models/m", first);
  EXPECT_FALSE(b.reader.made_bytes("models/m"));
  EXPECT_EQ(b.sent(), std::vector<std::string>{"meshes/m"});
}

TEST(Loader, AnAskWithNoThreadLeftIsDoneAtOnce) {
  Books b;
  // With the receiving end closed the job cannot be sent. The record is then marked done at once,
  // or the counts would never fall and a wait for the loads would use up its whole budget.
  b.jobs.close();
  b.reader.ask("meshes/m");
  EXPECT_EQ(b.counts(), (Counts{0, 0}));
  std::lock_guard lock(b.shared->lock);
  EXPECT_TRUE(b.shared->asked.records.begin()->second.done);
}

TEST(Loader, AJobLetGoUnansweredAnswersWithNothing) {
  Books b;
  auto [sender, answers] = engine::channel::make<Answer>();
  b.reader.ask("skeletons/s");
  { Job job(Kind::Skeleton, name_of("skeletons/s"), b.reader, sender); }
  auto answer = answers.try_recv();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer->name, "skeletons/s");
  EXPECT_FALSE(answer->item);
  EXPECT_EQ(b.counts(), (Counts{0, 0}));
}

// A clock that moves only when a wait would block.
struct StepClock final : engine::loads::Clock {
  std::chrono::steady_clock::time_point t{};
  std::chrono::steady_clock::time_point now() override { return t; }
  // Moves the clock on by all the time left and reports that none remains, so a wait runs out its
  // budget at once without sleeping.
  std::chrono::nanoseconds blocking(std::chrono::nanoseconds left) override {
    t += left;
    return 0ns;
  }
};

TEST(Loader, SettleWaitsForTheLoadsAndSaysWhatIsLeftAfterItsBudget) {
  Books b;
  StepClock clock;
  {
    engine::log::Capture log;
    // With nothing asked there is nothing to wait for: the result is 0 and no line is logged.
    EXPECT_EQ(b.reader.settle_on(1500ms, clock), 0u);
    EXPECT_TRUE(log.lines().empty());
  }
  // The renderer's own ask is outstanding too, but the loads do not wait for it, so the count
  // below is 3 and not 4.
  b.reader.ask_kind(Kind::Mesh, name_of("meshes/own"), true);
  for (const char* name : {"meshes/a", "pictures3d/b", "skeletons/c"}) b.reader.ask(name);
  struct Case {
    std::chrono::nanoseconds budget;
    const char* text;
  };
  // Nothing answers the records between the rounds, so each budget ends with the same three left
  // and only the duration in the line differs.
  for (const Case& c : {Case{1500ms, "1.5s"}, Case{20s, "20s"}, Case{250ms, "250ms"}}) {
    engine::log::Capture log;
    EXPECT_EQ(b.reader.settle_on(c.budget, clock), 3u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{fmt::format(
                               "[gpu] 3 records the loads asked not on the card after {}: drawn once in", c.text)});
  }
}

TEST(Loader, AMissingFileIsOneLineAndAnAnswerWithNothing) {
  // The process id keeps test runs at the same time out of each other's folders.
  const fs::path folder = fs::temp_directory_path() / fmt::format("qm-gpu-loader-{}", ::getpid());
  fs::create_directories(folder / "meshes");
  // A directory with a record's file name, to reach the case where the path exists but is no
  // regular file.
  fs::create_directories(folder / "skeletons" / "folder.rec");
  engine::log::Capture log;
  {
    // The loader lives in an inner scope, so its threads have ended before the folder is removed
    // and the log is read.
    Loader loader = Loader::start(Card{}, folder, 2);
    for (const char* name : {"meshes/none", "skeletons/folder", "meshes/../out"}) loader.reader.ask(name);
    std::vector<std::string> answered;
    for (int i = 0; i < 3; ++i) {
      auto answer = loader.answers.recv_for(::testing::hang::BOUND);
      ASSERT_TRUE(answer);
      EXPECT_FALSE(answer->item);
      answered.push_back(*answer->name);
    }
    // An answer is sent before it is recorded done: settling waits for that.
    loader.reader.settle(::testing::hang::BOUND);
    std::lock_guard lock(loader.reader.shared->lock);
    EXPECT_EQ(loader.reader.shared->asked.outstanding, 0u);
    EXPECT_EQ(loader.reader.shared->asked.for_loads, 0u);
  }
  fs::remove_all(folder);
  auto lines = log.lines();
  // Two threads work the jobs, so the lines may come in any order. Sorting puts them in the order
  // checked below.
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[gpu] meshes/../out: not read ('meshes/../out' is not a record's name)");
  EXPECT_EQ(lines[1], "[gpu] meshes/none: not read (No such file or directory)");
  EXPECT_EQ(lines[2], fmt::format("[gpu] skeletons/folder: not read ({} is not a regular file)",
                                  (folder / "skeletons" / "folder.rec").string()));
}

// The first record asked for whose file is there and would not read is
// kept, worded as the game's loader words it: the file, then why. A file
// that is not there is not kept.
TEST(Loader, TheFirstDamagedRecordIsKept) {
  const fs::path folder = fs::temp_directory_path() / fmt::format("qm-gpu-loader-unread-{}", ::getpid());
  fs::create_directories(folder / "meshes");
  engine::assets::Mesh mesh;
  mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  auto bytes = *engine::named::encode(mesh);
  // Flips some bits in the middle of a sound record, so the file can be opened and read but no
  // longer matches its check.
  bytes[bytes.size() / 2] ^= 0x5A;
  ASSERT_TRUE(engine::named::write_into_place(folder / "meshes" / "damaged.rec", bytes));
  ASSERT_TRUE(engine::named::write_into_place(folder / "meshes" / "damaged-too.rec", bytes));
  engine::log::Capture log;
  // One thread takes the jobs in the order they were asked, which settles which of the two damaged
  // records is the first.
  Loader loader = Loader::start(Card{}, folder, 1);
  loader.reader.ask("meshes/none");
  // Waits before looking, so that an empty result means the absent file was passed over and not
  // that its job was still to come.
  loader.reader.settle(20s);
  EXPECT_FALSE(loader.reader.unread()) << "a file that is not there";
  loader.reader.ask("meshes/damaged");
  loader.reader.ask("meshes/damaged-too");  // a second one does not replace the first
  loader.reader.settle(20s);
  EXPECT_EQ(loader.reader.unread(),
            (folder / "meshes" / "damaged.rec").string() + ": a damaged record: its bytes do not match its check");
  fs::remove_all(folder);
}

// The names of the process's threads as the system holds them.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  // Linux lists each thread of the process here, with its name in the file comm.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

TEST(Loader, DroppingItLeavesTheQueuedJobsAndWaitsForItsThreads) {
  const fs::path folder = fs::temp_directory_path() / fmt::format("qm-gpu-loader-end-{}", ::getpid());
  fs::create_directories(folder / "meshes");
  constexpr int ASKED = 200;
  // Each thread's first job is held at its line until the loader's end was
  // asked: the other jobs are still queued when it goes.
  std::promise<void> asked;
  // A shared future, because both loader threads wait on it at the same time.
  const std::shared_future<void> end_asked = asked.get_future().share();
  std::atomic<int> held{0};
  // None of the files exist, so each job logs one line, and logging it runs this function on the
  // loader's thread. Waiting here holds the thread inside its job; the bound keeps a failed test
  // from hanging.
  engine::log::Capture log([&](const std::string&) {
    held += 1;
    end_asked.wait_for(::testing::hang::BOUND);
  });
  auto loader = std::make_unique<Loader>(Loader::start(Card{}, folder, 2));
  for (int i = 0; i < ASKED; ++i) loader->reader.ask(fmt::format("meshes/m{}", i));
  // Both threads must be held before the loader is dropped. Otherwise one could see the end before
  // taking a job, and the two lines expected at the end would not come.
  ASSERT_TRUE(::testing::hang::eventually([&] { return held.load() == 2; }));
  // A copy of the stop handle, since the loader it came from is being destroyed while the test
  // still asks it.
  const engine::stop::Stop ending = loader->ending;
  // Dropping waits for the held threads, so it needs a thread of its own; here it would block
  // before the test could let them go.
  std::thread dropping = engine::threads::start("dropping", [&loader] { loader.reset(); });
  ASSERT_TRUE(::testing::hang::eventually([&] { return ending.asked(); }));
  // Let go only once the end has been asked for. Any earlier, and the threads could finish their
  // first jobs and take more from the queue.
  asked.set_value();
  dropping.join();
  // Gone with the loader: no thread left to work the queue or hold the card,
  // and none took a job queued behind the two in hand.
  const auto names = thread_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "gpu records"), 0);
  // One line for each of the two jobs in hand; the other 198 were left unread.
  EXPECT_EQ(log.lines().size(), 2u);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace gpu::resources::loader_test
