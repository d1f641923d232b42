/*
 * Runs the record loader on real files in a temporary folder and checks which answers come back,
 * when, and what is logged. A request gives an identifier, a loader thread reads and decodes the
 * file, settle brings the answers in, and take hands each out once. Gate holds a loader thread in
 * the middle of a load and TestClock moves time by hand, so late answers and spent budgets come
 * about without sleeping. Follower stands in for the drawing side and notes what it is told. The
 * last tests cover streams, which send numbered records through a channel instead.
 */
#include "engine/core/src/loads.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <fmt/ranges.h>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "testing/src/hang.hpp"
#include "testing/src/temp_folder.hpp"

namespace engine::loads {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The one visit serves both ways: write_record goes through it to make the file and decode to fill
// a Note from it.
struct Note {
  static constexpr std::string_view type_name = "test::Note";
  std::string text;
  std::uint32_t n = 0;
  void visit(named::Visitor& v) {
    named::field(v, "text", text);
    named::field(v, "n", n);
  }
};

// Shares the field n with Note but has another type_name; it is there to ask for a Note's result
// as the wrong type.
struct Other {
  static constexpr std::string_view type_name = "test::Other";
  std::uint32_t n = 0;
  void visit(named::Visitor& v) { named::field(v, "n", n); }
};

struct Folder {
  ::testing::temp_folder::Folder made{"qm-loads"};
  // Initialised from made, so made has to stay declared above it.
  const fs::path& path = made.path();
  void note(std::string_view name, std::string text, std::uint32_t n = 0) const {
    Note note{std::move(text), n};
    // A failed ASSERT in a helper leaves only the helper: the test goes on without the file, and
    // its later checks fail too.
    ASSERT_TRUE(named::write_record(path, name, note));
  }
};

// A gate a loader thread waits at until the test opens it; the test may
// first wait until a thread has come to it.
struct Gate {
  // Guards both flags. The one condition variable serves the loader thread and the test, which
  // wait for different flags, hence notify_all: waking a single waiter could pick the wrong one.
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool reached = false;
  void let_through() {
    std::lock_guard lock(mutex);
    // Stays open from here on, so a thread that comes later passes without waiting.
    open = true;
    changed.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    // Set before blocking, so that wait_until_reached returns while the thread is still held.
    reached = true;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  void wait_until_reached() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return reached; });
  }
};

// Reads a Note only once the gate opens.
Reading gated(Gate& gate) {
  // The bytes are already in hand when the gate is waited at, so a load is held between reading
  // and decoding. The gate is captured by reference and must outlive every reading made from it.
  return [&gate](std::span<const std::uint8_t> bytes) {
    gate.wait();
    return make<Note>()(bytes);
  };
}

// A clock the test moves: each wait may block in real time only while the
// condition says an answer is still expected; otherwise the clock jumps.
struct TestClock : Clock {
  using nanoseconds = std::chrono::nanoseconds;
  std::chrono::steady_clock::time_point at{};
  // By default no answer is expected, so the first wait moves the clock instead of blocking.
  std::function<bool()> expecting = [] { return false; };
  // More than the 20 s that settle gives, so a single jump spends the whole budget.
  nanoseconds jump = 21s;
  std::chrono::steady_clock::time_point now() override { return at; }
  nanoseconds blocking(nanoseconds left) override {
    // A wait for an answer sure to come ends as soon as it does; the test's
    // time stands still meanwhile.
    if (expecting()) return 30s;
    // The time passes only on this clock; the zero returned makes the real wait end at once.
    at += jump;
    return 0s;
  }
};

// Half the processors, rounded down, but at least one thread: 5 gives 2, while 3, 1 and 0 all give
// 1.
TEST(loads, the_thread_count_follows_the_processors) {
  const std::vector<std::pair<unsigned, unsigned>> cases = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {8, 4}, {16, 8}};
  for (auto [processors, threads] : cases) EXPECT_EQ(loader_count(processors), threads) << processors;
}

TEST(loads, loads_finishing_out_of_order_are_taken_by_their_identifier) {
  Folder folder;
  folder.note("notes/a", "first", 1);
  folder.note("notes/b", "second", 2);
  folder.note("notes/c", "third", 3);
  // Two threads are needed: one is held at the gate with a while the other reads b and c. With
  // one, b and c would queue behind a.
  Loads loads(folder.path, 2);
  Gate gate;
  log::Capture log;
  const LoadId a = loads.request_with("notes/a", gated(gate));
  const LoadId b = loads.request<Note>("notes/b");
  const LoadId c = loads.request<Note>("notes/c");
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // Identifiers rise by one with each request, and next_id tells the coming one without using it
  // up.
  EXPECT_EQ(loads.next_id(), c + 1);
  EXPECT_FALSE(loads.is_done(a));

  // b and c come back while a is held; the budget then runs out on a.
  TestClock clock;
  // True until both b and c are in. From then on each wait jumps the clock 21 s, so the budget
  // runs out with only a still missing.
  clock.expecting = [&] { return !loads.is_done(b) || !loads.is_done(c); };
  loads.settle(clock);
  EXPECT_TRUE(loads.is_done(b));
  EXPECT_TRUE(loads.is_done(c));
  EXPECT_FALSE(loads.is_done(a));
  EXPECT_TRUE(loads.is_pending(a));
  EXPECT_FALSE(loads.in_now());
  ASSERT_EQ(log.lines().size(), 1u);
  // The seconds are the test clock's, which is why the text can be compared exactly.
  EXPECT_EQ(log.lines()[0], "[loads] 1 loads not in after 21.000s: done at a later step");

  auto third = loads.take<Note>(c);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->text, "third");
  EXPECT_FALSE(loads.take<Note>(c)) << "taken once";
  // Asking too early gives nothing but does not lose the load: the same identifier yields its
  // record further down.
  EXPECT_FALSE(loads.take<Note>(a)) << "not in yet";

  // The gate is declared after the loader and so is destroyed before it. The held reading must be
  // through by then, or it would wait on a gate that is gone.
  gate.let_through();
  loads.settle();
  EXPECT_TRUE(loads.in_now());
  auto first = loads.take<Note>(a);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->n, 1u);
  EXPECT_EQ(loads.take<Note>(b)->text, "second");
}

TEST(loads, many_loads_on_four_threads_each_come_back_to_their_identifier) {
  Folder folder;
  constexpr std::uint32_t COUNT = 300;
  // Number and text length go together, so a text that came back with another record's number
  // would show.
  for (std::uint32_t i = 0; i < COUNT; ++i) folder.note(fmt::format("notes/{}", i), std::string(i % 50, 'x'), i);
  Loads loads(folder.path, 4);
  std::vector<LoadId> ids;
  // Asked in an order of their own; each answer must still find its asker.
  for (std::uint32_t i = 0; i < COUNT; ++i) ids.push_back(loads.request<Note>(fmt::format("notes/{}", (i * 7) % COUNT)));
  loads.settle();
  EXPECT_TRUE(loads.in_now());
  for (std::uint32_t i = 0; i < COUNT; ++i) {
    auto note = loads.take<Note>(ids[i]);
    ASSERT_TRUE(note) << i;
    EXPECT_EQ(note->n, (i * 7) % COUNT);
    EXPECT_EQ(note->text.size(), note->n % 50);
  }
}

TEST(loads, a_record_that_does_not_decode_is_reported_by_name_and_the_rest_goes_on) {
  Folder folder;
  folder.note("notes/good", "fine");
  ASSERT_TRUE(files::write_replacing(folder.path / "notes" / "bad.rec", std::string_view("not a record at all")));
  // With one thread, the good record is read by the same thread that meets the damaged and the
  // missing one, so a failure must not end it.
  Loads loads(folder.path, 1);
  log::Capture log;
  const LoadId bad = loads.request<Note>("notes/bad");
  const LoadId missing = loads.request<Note>("notes/missing");
  const LoadId good = loads.request<Note>("notes/good");
  loads.settle();
  // A failed load counts as done, so nobody waits for it for ever; only take shows that there is
  // no record.
  EXPECT_TRUE(loads.is_done(bad));
  EXPECT_TRUE(loads.is_done(missing));
  EXPECT_FALSE(loads.take<Note>(bad));
  EXPECT_FALSE(loads.take<Note>(missing));
  EXPECT_EQ(loads.take<Note>(good)->text, "fine");
  const std::string bad_file = (folder.path / "notes" / "bad.rec").string();
  EXPECT_TRUE(log.contains(fmt::format("[loads] notes/bad: done with nothing: {}: not a record file", bad_file)))
      << fmt::format("{}", fmt::join(log.lines(), "\n"));
  EXPECT_TRUE(log.contains("[loads] notes/missing: done with nothing:"));
  EXPECT_TRUE(log.contains("missing.rec: not read (No such file or directory)"));
}

TEST(loads, a_name_that_is_not_a_record_name_finishes_with_nothing_at_once) {
  Folder folder;
  Loads loads(folder.path, 1);
  log::Capture log;
  const LoadId id = loads.request<Note>("../outside");
  // Done before any settle: the name is refused in the request itself and nothing is left out for
  // a thread.
  EXPECT_TRUE(loads.is_done(id));
  EXPECT_TRUE(loads.in_now());
  EXPECT_TRUE(log.contains("'../outside' is not a record's name"));
}

TEST(loads, a_result_taken_as_another_type_is_reported_and_dropped) {
  Folder folder;
  folder.note("notes/a", "x");
  Loads loads(folder.path, 1);
  const LoadId id = loads.request<Note>("notes/a");
  loads.settle();
  // holds compares the type without removing the result, so it can be asked before taking.
  EXPECT_TRUE(loads.holds<Note>(id));
  EXPECT_FALSE(loads.holds<Other>(id));
  log::Capture log;
  EXPECT_FALSE(loads.take<Other>(id));
  EXPECT_EQ(log.lines(), std::vector<std::string>{fmt::format("[loads] load {}: asked as another type than test::Other: nothing taken", id)});
  // The attempt with the wrong type has used the result up, so even the right type finds nothing
  // now.
  EXPECT_FALSE(loads.take<Note>(id)) << "dropped";
}

TEST(loads, take_picture_gives_the_picture_or_why_there_is_none) {
  Folder folder;
  assets::Picture picture{2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_TRUE(named::write_record(folder.path, "pictures3d/p", picture));
  Loads loads(folder.path, 1);
  log::Capture log;
  const LoadId good = loads.request<assets::Picture>("pictures3d/p");
  const LoadId missing = loads.request<assets::Picture>("pictures3d/none");
  loads.settle();
  auto taken = loads.take_picture(good);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(*taken, picture);
  // The reason is handed to the caller as the error, file name included, so it can be shown where
  // the picture was wanted.
  auto none = loads.take_picture(missing);
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("none.rec: not read"), std::string::npos) << none.error();
}

TEST(loads, a_load_let_go_is_never_handed_back) {
  Folder folder;
  folder.note("notes/a", "x");
  folder.note("notes/b", "y");
  Loads loads(folder.path, 1);
  Gate gate;
  const LoadId held = loads.request_with("notes/a", gated(gate));
  // Nothing has come back yet, so the loader has to remember that the answer is to be thrown away
  // when it arrives.
  loads.let_go(held);  // still out
  const LoadId in = loads.request<Note>("notes/b");
  gate.let_through();
  loads.settle();
  loads.let_go(in);  // already in
  // A load let go still becomes done, so code waiting on its identifier is not stuck.
  EXPECT_TRUE(loads.is_done(held));
  EXPECT_FALSE(loads.take<Note>(held));
  EXPECT_FALSE(loads.take<Note>(in));
}

TEST(loads, ending_the_loader_drops_the_loads_still_queued_once_the_current_one_is_read) {
  Folder folder;
  folder.note("notes/a", "a");
  folder.note("notes/b", "b");
  // Held by pointer so that its end can be brought about by reset, at a chosen moment and on
  // another thread.
  auto loads = std::make_unique<Loads>(folder.path, 1);
  Gate gate;
  loads->request_with("notes/a", gated(gate));
  std::atomic<int> read{0};
  auto [dropped_tx, dropped_rx] = channel::make<int>();
  {
    // Every queued load's reading holds the token; it goes with the last of them.
    auto token = std::make_shared<channel::Sender<int>>(std::move(dropped_tx));
    for (int i = 0; i < 50; ++i) {
      loads->request_with("notes/b", [token, &read](std::span<const std::uint8_t> bytes) {
        ++read;
        return make<Note>()(bytes);
      });
    }
  }
  // The thread holds the first load at the gate before the loader ends, so
  // that no queued load can slip past the ending to it.
  gate.wait_until_reached();
  // On a thread of its own, as the ending waits for the load held at the gate, which this test
  // opens only later.
  std::thread ending = threads::start("ending", [&loads] { loads.reset(); });
  // The queued loads go while the one being read is still held at the gate.
  (void)dropped_rx.recv_for(::testing::hang::BOUND);
  // Checked while the gate is still shut: the queue must be dropped at once, not after the current
  // load.
  EXPECT_TRUE(dropped_rx.finished()) << "the queued loads were kept for reading";
  gate.let_through();
  ending.join();
  // The queued readings were destroyed without one of them being run.
  EXPECT_EQ(read.load(), 0);
}

TEST(loads, records_are_read_on_threads_named_loads) {
  Folder folder;
  folder.note("notes/a", "x");
  Loads loads(folder.path, 1);
  std::string name;
  const LoadId id = loads.request_with("notes/a", [&name](std::span<const std::uint8_t> bytes) {
    // Written on the loader thread and read by the test only after settle has brought the answer
    // in, so the plain string needs no lock.
    name = threads::name_of_this();
    return make<Note>()(bytes);
  });
  loads.settle();
  EXPECT_TRUE(loads.take<Note>(id));
  EXPECT_EQ(name, "loads");
}

// Takes the place of the real drawing side: keeps what the loader tells it and answers settle with
// a fixed number.
struct Follower : Drawing {
  using nanoseconds = std::chrono::nanoseconds;
  std::vector<std::string> asked;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> handed;
  std::vector<nanoseconds> budgets;
  TestClock* clock = nullptr;
  std::uint64_t answer = 0;
  void ask(std::string_view name) override { asked.emplace_back(name); }
  // Copied, since the span only refers to bytes that belong to the caller.
  void made(std::string_view name, std::span<const std::uint8_t> bytes) override {
    handed.emplace_back(std::string(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  std::uint64_t settle(nanoseconds budget) override {
    budgets.push_back(budget);
    // Moves the shared clock, so that the loader has a known 3 s to measure around this call.
    if (clock) clock->at += 3s;  // the follower's own wait
    return answer;
  }
};

TEST(loads, the_follower_is_told_of_every_ask_and_settles_with_what_is_left) {
  Folder folder;
  folder.note("notes/a", "x");
  Loads loads(folder.path, 1);
  log::Capture log;
  EXPECT_EQ(loads.followed(), 0u);
  auto follower = std::make_unique<Follower>();
  // Taken before the move, as the loader owns the follower afterwards; the reference is good only
  // while the loader keeps it.
  Follower& seen = *follower;
  TestClock clock;
  seen.clock = &clock;
  seen.answer = 7;
  loads.draw_with(std::move(follower));

  loads.request<Note>("notes/a");
  loads.request<Note>("../bad");
  // The follower hears of the refused name too: it is told of the asking, not of the outcome.
  EXPECT_EQ(seen.asked, (std::vector<std::string>{"notes/a", "../bad"}));
  // While the load is out the clock stands still, so its wait costs nothing and the follower gets
  // the full 20 s.
  clock.expecting = [&] { return loads.out() > 0; };
  loads.settle(clock);
  ASSERT_EQ(seen.budgets.size(), 1u);
  EXPECT_EQ(seen.budgets[0], 20s);
  EXPECT_EQ(loads.followed(), 7u);
  EXPECT_EQ(loads.followed_for(), 3s);

  // A spent budget leaves the follower nothing.
  Gate gate;
  loads.request_with("notes/a", gated(gate));
  clock.expecting = [] { return false; };
  // 25 s against a budget of 20 s: what is left is 0 for the follower, not minus 5 s.
  clock.jump = 25s;
  loads.settle(clock);
  EXPECT_EQ(seen.budgets.back(), 0s);
  gate.let_through();
  loads.settle();
}

TEST(loads, a_record_made_at_run_time_goes_to_the_follower_as_a_record_file) {
  Folder folder;
  Loads loads(folder.path, 1);
  Note note{"made", 5};
  loads.hand_made("notes/made", note);  // no follower: nothing happens
  auto follower = std::make_unique<Follower>();
  Follower& seen = *follower;
  loads.draw_with(std::move(follower));
  loads.hand_made("notes/made", note);
  ASSERT_EQ(seen.handed.size(), 1u);
  EXPECT_EQ(seen.handed[0].first, "notes/made");
  // The bytes handed over are a whole encoded record, so the ordinary decode reads them although
  // no file was written.
  auto back = named::decode<Note>(seen.handed[0].second);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, "made");
  EXPECT_EQ(back->n, 5u);
}

TEST(loads, with_its_threads_gone_a_request_finishes_with_nothing) {
  Folder folder;
  folder.note("notes/a", "x");
  // No threads at all, so nobody can take a request up: it finishes within the call, before any
  // settle.
  Loads loads(folder.path, 0);
  log::Capture log;
  const LoadId id = loads.request<Note>("notes/a");
  EXPECT_TRUE(loads.is_done(id));
  EXPECT_FALSE(loads.take<Note>(id));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[loads] the loader thread stopped: notes/a done with nothing"});
  EXPECT_TRUE(loads.in_now());
  // Asked again and again (place code asks each step), each name is told once.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(loads.is_done(loads.request<Note>("notes/a")));
    EXPECT_TRUE(loads.is_done(loads.request<Note>("notes/b")));
  }
  // Seven requests in all, but two lines: notes/a was told before the loop and notes/b on its
  // first turn.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[loads] the loader thread stopped: notes/a done with nothing",
                                                   "[loads] the loader thread stopped: notes/b done with nothing"}));
}

// Unlike a loader whose threads are gone, this one is meant to read nothing, so its empty answers
// are not reported.
TEST(loads, a_loader_that_reads_nothing_finishes_every_request_without_a_word) {
  Folder folder;
  folder.note("notes/a", "x");
  Loads loads = Loads::none(folder.path);
  log::Capture log;
  for (int i = 0; i < 3; ++i) {
    const LoadId id = loads.request<Note>("notes/a");
    EXPECT_TRUE(loads.is_done(id));
    EXPECT_FALSE(loads.take<Note>(id));
  }
  EXPECT_TRUE(loads.in_now());
  loads.settle();
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// A damaged record does not end the stream: its number is sent with nothing and s-3 still follows.
// The end comes at s-4, which does not exist.
TEST(loads, a_stream_sends_each_record_until_the_first_missing_one) {
  Folder folder;
  folder.note("frames/s-0", "zero", 0);
  folder.note("frames/s-1", "one", 1);
  ASSERT_TRUE(files::write_replacing(folder.path / "frames" / "s-2.rec", std::string_view("damaged")));
  folder.note("frames/s-3", "three", 3);
  log::Capture log;
  auto [sender, receiver] = channel::make<std::pair<std::uint32_t, std::optional<std::string>>>(1);
  Loads::stream<Note, std::string>(
      folder.path, "frames", [](std::uint32_t n) { return fmt::format("s-{}", n); },
      [](Note&& note) -> std::optional<std::string> { return note.text; }, std::move(sender));
  std::vector<std::pair<std::uint32_t, std::optional<std::string>>> got;
  while (auto item = receiver.recv()) got.push_back(std::move(*item));
  const std::vector<std::pair<std::uint32_t, std::optional<std::string>>> expected = {
      {0, "zero"}, {1, "one"}, {2, std::nullopt}, {3, "three"}};
  EXPECT_EQ(got, expected);
  // The one line is for the damaged s-2; reaching the first missing number is the normal end and
  // is not logged.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("[loads] stream s-2: not a record of frames: not a record file", 0), 0u) << log.lines()[0];
}

TEST(loads, a_stream_ends_with_a_report_when_a_file_is_there_but_cannot_be_looked_at) {
  Folder folder;
  folder.note("frames/s-0", "zero", 0);
  // A link to itself: not a missing file, a file the system cannot resolve.
  fs::create_symlink("s-1.rec", folder.path / "frames" / "s-1.rec");
  log::Capture log;
  auto [sender, receiver] = channel::make<std::pair<std::uint32_t, std::optional<std::string>>>(1);
  Loads::stream<Note, std::string>(
      folder.path, "frames", [](std::uint32_t n) { return fmt::format("s-{}", n); },
      [](Note&& note) -> std::optional<std::string> { return note.text; }, std::move(sender));
  std::vector<std::uint32_t> got;
  while (auto item = receiver.recv()) got.push_back(item->first);
  // No item is sent for s-1, not even an empty one. The log line is what tells this end from the
  // normal one.
  EXPECT_EQ(got, std::vector<std::uint32_t>{0});
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("[loads] stream s-1: ", 0), 0u) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find(": the stream ends"), std::string::npos) << log.lines()[0];
}

TEST(loads, a_stream_ends_when_its_receiver_is_gone) {
  Folder folder;
  for (int i = 0; i < 4; ++i) folder.note(fmt::format("frames/s-{}", i), "x");
  auto [sender, receiver] = channel::make<std::pair<std::uint32_t, std::optional<std::uint32_t>>>(1);
  // The naming function holds this sender, so the channel closes when the stream lets that
  // function go. That makes the thread's end visible without access to the thread.
  auto [ended_tx, ended_rx] = channel::make<int>();
  Loads::stream<Note, std::uint32_t>(
      folder.path, "frames",
      [ended = std::make_shared<channel::Sender<int>>(std::move(ended_tx))](std::uint32_t n) {
        return fmt::format("s-{}", n);
      },
      [](Note&& note) -> std::optional<std::uint32_t> { return note.n; }, std::move(sender));
  // One item is taken first, which shows that the stream is running before its receiver goes away.
  ASSERT_TRUE(receiver.recv());
  receiver.close();
  // The thread's naming function (and the sender it holds) go when the thread ends.
  EXPECT_FALSE(ended_rx.recv());
}

}  // namespace
}  // namespace engine::loads
