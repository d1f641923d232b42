#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/src/leaving.hpp"
#include "engine/platform/tests/events.hpp"
#include "testing/src/refusing_display.hpp"

// Xlib's macros (None, Bool, Status) clash with other headers: it comes last.
#include "testing/src/program_end.hpp"

#include <X11/keysym.h>

namespace quellmoor_vantorel::window {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace end = ::testing::program_end;
namespace refusing = ::testing::refusing_display;

// Closing the window ends the program at every moment of its run, the
// previews' making among them: it exits with status 0, the single-copy lock
// is free after it, the settings and the save that were there before are
// whole, and the holder of its memory ends after it. The end waits for none
// of the card's work (the in-process tests hold that with parts that never
// end); how soon it ends is the close probe's figure (tools/close_probe.cpp),
// not a verdict: the bound here is only against a hang.
TEST(WindowEnd, TheProgramEndsAtItsCloseAtEveryMomentAndKeepsWhatWasWritten) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  Display* display = XOpenDisplay(platform::testing_events::first_display().c_str());
  ASSERT_NE(display, nullptr);
  for (const end::Moment moment : end::MOMENTS) {
    end::Program program(QM_PROGRAM);
    ASSERT_GT(program.pid, 0);
    const end::Closed closed = end::close_at(moment, program, display);
    ASSERT_TRUE(closed.reached) << end::name_of(moment) << ": never reached\n" << program.said();
    ASSERT_TRUE(closed.status) << end::name_of(moment) << ": no end within a minute of the close\n" << program.said();
    std::fprintf(stderr, "closed %s: ended %.3f s after the close\n", end::name_of(moment), closed.seconds);
    EXPECT_TRUE(WIFEXITED(*closed.status) && WEXITSTATUS(*closed.status) == 0) << end::name_of(moment) << "\n"
                                                                               << program.said();
    EXPECT_TRUE(closed.lock_free) << end::name_of(moment);
    // Its memory is freed beside it, by a holder of its own that ends after
    // it; the thread checker's build starts none (leaving.hpp), and nothing
    // else shares the program's memory.
    EXPECT_EQ(closed.holders.size(), leaving::HOLDS_MEMORY_BESIDE ? 1u : 0u) << end::name_of(moment);
    EXPECT_TRUE(closed.holders_ended) << end::name_of(moment);
    EXPECT_TRUE(closed.kept) << end::name_of(moment);
    // Once the drawing exists, its end said its counters before the process left.
    if (moment != end::Moment::window_open) {
      EXPECT_NE(program.said().find(" pictures were the one on screen again: "), std::string::npos)
          << end::name_of(moment) << "\n" << program.said();
    }
  }
  XCloseDisplay(display);
}

// Uninstall answered at every moment of the window's start and play, the
// first moments (the window's renderer, the drawing, the previews' renderer
// being made) several times: the program removes what is its own and ends
// with status 0 each time, the lock free and the holder of its memory ended
// after it. It ends as Quit ends it, the window's end first: the drawing's
// counters are said before it leaves, and the settings that end writes are
// removed after it (the save of the player's, no record, stays). Before, it
// ended from the menu's call while the renderer might still be made, and a
// run now and then ended by SIGSEGV. How often each moment is tried, on a
// loaded machine too, is the close probe's (`--uninstall`).
TEST(WindowEnd, UninstallEndsTheProgramWholeAtEveryMoment) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  Display* display = XOpenDisplay(platform::testing_events::first_display().c_str());
  ASSERT_NE(display, nullptr);
  for (const end::Moment moment : end::MOMENTS) {
    const bool early = moment == end::Moment::window_open || moment == end::Moment::drawing_made ||
                       moment == end::Moment::previews_renderer;
    for (int run = 0; run < (early ? 3 : 1); ++run) {
      end::Program program(QM_PROGRAM);
      ASSERT_GT(program.pid, 0);
      const end::Closed ended = end::uninstall_at(moment, program, display);
      const std::string what = fmt::format("{}, run {}", end::name_of(moment), run + 1);
      ASSERT_TRUE(ended.reached) << what << ": the question never showed or was never answered\n" << program.said();
      ASSERT_TRUE(ended.status) << what << ": no end within a minute of the answer\n" << program.said();
      EXPECT_TRUE(WIFEXITED(*ended.status) && WEXITSTATUS(*ended.status) == 0)
          << what << ": "
          << (WIFEXITED(*ended.status) ? fmt::format("status {}", WEXITSTATUS(*ended.status))
                                       : fmt::format("signal {}", WTERMSIG(*ended.status)))
          << "\n" << program.said();
      const std::string said = program.said();
      EXPECT_NE(said.find("[uninstall] the question answered: Uninstall\n"), std::string::npos) << what << "\n" << said;
      EXPECT_NE(said.find("[uninstall] done: the app quits\n"), std::string::npos) << what << "\n" << said;
      EXPECT_TRUE(ended.lock_free) << what;
      EXPECT_FALSE(std::filesystem::exists(program.app() / "running.lock")) << what;
      EXPECT_FALSE(std::filesystem::exists(program.settings_path())) << what << "\n" << said;
      EXPECT_EQ(::testing::whole_file::read(program.save_path()), end::KEPT_SAVE) << what;
      EXPECT_EQ(ended.holders.size(), leaving::HOLDS_MEMORY_BESIDE ? 1u : 0u) << what;
      EXPECT_TRUE(ended.holders_ended) << what;
      if (moment != end::Moment::window_open) {
        const std::size_t counted = said.find(" pictures were the one on screen again: ");
        EXPECT_NE(counted, std::string::npos) << what << "\n" << said;
        EXPECT_LT(counted, said.find("[uninstall] removed ")) << what << "\n" << said;
      }
    }
  }
  XCloseDisplay(display);
}

// Whether the test itself, with the server's cookie, is let in: the
// server that refuses the program serves those it should.
bool served_with_its_cookie(const refusing::Display& server) {
  const char* had = std::getenv("XAUTHORITY");
  const std::string kept = had ? had : "";
  ::setenv("XAUTHORITY", server.server_cookie.c_str(), 1);
  Display* display = XOpenDisplay(server.name.c_str());
  if (had) ::setenv("XAUTHORITY", kept.c_str(), 1); else ::unsetenv("XAUTHORITY");
  if (display) XCloseDisplay(display);
  return display != nullptr;
}

// An X server of the test's own that takes every connection and never
// answers: a socket listening at a free display's name (the abstract one the
// X library tries first) that nothing ever reads or writes.
struct SilentDisplay {
  int fd = -1;
  std::string name;  // ":N", empty when no name was free
  SilentDisplay() {
    for (int number = 900; number < 1000 && fd < 0; ++number) {
      const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (listening < 0) return;
      sockaddr_un at{};
      at.sun_family = AF_UNIX;
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      std::memcpy(at.sun_path + 1, path.data(), path.size());
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (::bind(listening, reinterpret_cast<const sockaddr*>(&at), length) == 0 && ::listen(listening, 16) == 0) {
        fd = listening;
        name = ":" + std::to_string(number);
      } else {
        ::close(listening);
      }
    }
  }
  ~SilentDisplay() {
    if (fd >= 0) ::close(fd);
  }
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;
};

// A window run, or a plain start, that can show no window (no display
// named, or a display that refuses it for want of its authority) ends at
// once with status 1 and the reason (one that never answers, at the
// deadline), the single-copy lock let go and the
// settings and the save never written; before, it ran on unseen and held
// the lock. The bound on its end is only against a hang.
TEST(WindowEnd, ARunThatCanShowNoWindowEndsAtOnceWithItsReasonAndKeepsWhatWasWritten) {
  const ::testing::temp_folder::Folder folder("qm-app-refused");
  const refusing::Display server(folder.path());
  ASSERT_FALSE(server.name.empty()) << "no Xvfb of the test's own came up\n"
                                    << ::testing::whole_file::read(server.said);
  ASSERT_TRUE(served_with_its_cookie(server));
  const SilentDisplay silent;
  ASSERT_FALSE(silent.name.empty()) << "no display name free for a server that never answers";
  const std::string refused = "DISPLAY=" + server.name + " would not open";
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"};
  struct Case {
    const char* name;
    end::Start start;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no display", {true, {}, no_display, {}}, "no display to show the window on"},
      {"no display, a deadline given",
       {true, {"--deadline-secs", "5"}, no_display, {}},
       "no display to show the window on"},
      {"a display and no cookie for it",
       {true, {}, no_display, {"DISPLAY=" + server.name, "XAUTHORITY=" + (folder.path() / "none").string()}},
       "no display to show the window on: " + refused},
      {"a display and a wrong cookie",
       {true, {}, no_display, {"DISPLAY=" + server.name, "XAUTHORITY=" + server.wrong_cookie.string()}},
       "no display to show the window on: " + refused},
      // The deadline covers the window's opening.
      {"a display that never answers, a deadline given",
       {true, {"--deadline-secs", "5"}, no_display, {"DISPLAY=" + silent.name}},
       "no display to show the window on: DISPLAY=" + silent.name + " did not answer within the deadline of 5 s"},
      {"a plain start, a display that never answers, a deadline given",
       {false, {"--deadline-secs", "5"}, no_display, {"DISPLAY=" + silent.name}},
       "no display to show the panel on: DISPLAY=" + silent.name + " did not answer within the deadline of 5 s"},
      {"a plain start, a display and a wrong cookie",
       {false, {}, no_display, {"DISPLAY=" + server.name, "XAUTHORITY=" + server.wrong_cookie.string()}},
       "no display to show the panel on: " + refused},
  };
  // The starts run side by side: each has a home and folders of its own,
  // and those given a deadline wait it out together.
  std::vector<std::unique_ptr<end::Program>> programs;
  for (Case c : cases) {
    // The session bus a desktop names: without one, the window library's
    // bus client forks a launcher, and a fork of a process with threads
    // never returns under the address checker.
    c.start.without.push_back("DBUS_SESSION_BUS_ADDRESS");
    c.start.with.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder.path() / "no-bus").string());
    programs.push_back(std::make_unique<end::Program>(QM_PROGRAM, c.start));
    ASSERT_GT(programs.back()->pid, 0) << c.name;
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    end::Program& program = *programs[i];
    const std::optional<int> status = ::testing::hang::child_ended(program.pid);
    program.pid = 0;
    EXPECT_TRUE(status) << c.name << ": no end within a minute\n" << program.said();
    if (!status) continue;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << c.name << "\n" << program.said();
    EXPECT_NE(program.said().find("[app] " + c.reason + "\n"), std::string::npos) << c.name << "\n"
                                                                                   << program.said();
    EXPECT_TRUE(program.lock_free()) << c.name;
    EXPECT_TRUE(program.untouched()) << c.name;
  }
}

// The copies forked from the program: its children that run the program
// itself (no other program started) and share none of its memory (its
// memory's holder shares it).
std::vector<pid_t> copies_of(pid_t pid) {
  std::vector<pid_t> found;
  const std::vector<pid_t> holders = ::testing::memory_holders::of(pid);
  std::error_code error;
  const fs::path program = fs::read_symlink(fmt::format("/proc/{}/exe", pid), error);
  for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), error)) {
    std::istringstream children(::testing::whole_file::read(task.path() / "children"));
    for (pid_t child = 0; children >> child;) {
      if (std::find(holders.begin(), holders.end(), child) != holders.end()) continue;
      if (fs::read_symlink(fmt::format("/proc/{}/exe", child), error) == program) found.push_back(child);
    }
  }
  return found;
}

// The program's window once it is open; none when it ended first.
::Window window_once_open(Display* display, const end::Program& program) {
  ::Window window = 0;
  (void)::testing::hang::eventually(
      [&] { return !program.running() || (window = end::window_of(display, program.pid)) != 0; }, 5ms, 180s);
  return window;
}

// A question asked in the window (Bring Saves…, from the menu key F10) is
// shown by a copy of the program. The program killed while it is up, or
// told to end by SIGTERM: the copy ends with it, the single-copy lock is
// free and the holder of the program's memory ends too; SIGTERM ends the
// program at once with its line and status 1. Before, the copy stayed,
// showing the question, holding the lock and the dead program's memory.
TEST(WindowEnd, AQuestionsCopyEndsWithItsProgramHoweverItEnds) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  Display* display = XOpenDisplay(platform::testing_events::first_display().c_str());
  ASSERT_NE(display, nullptr);
  for (const int signal : {SIGKILL, SIGTERM}) {
    const std::string name = signal == SIGKILL ? "killed" : "SIGTERM";
    end::Program program(QM_PROGRAM);
    ASSERT_GT(program.pid, 0);
    const ::Window window = window_once_open(display, program);
    ASSERT_NE(window, 0u) << name << "\n" << program.said();
    // Its loop serves the window's keys once the drawing is made (the window
    // is named before it takes keys).
    ASSERT_TRUE(::testing::hang::eventually(
        [&] { return !program.running() || program.said().find("[app] the drawing made ") != std::string::npos; },
        5ms, 300s));
    // The menu's first item, Bring Saves…: the game runs, so it asks first.
    for (const KeySym key : {XK_F10, XK_Down, XK_Return}) platform::testing_events::send_key(display, window, key);
    std::vector<pid_t> copies;
    ASSERT_TRUE(::testing::hang::eventually([&] { return !(copies = copies_of(program.pid)).empty(); }, 5ms, 60s))
        << name << ": no question's copy\n" << program.said();
    // Copies that outlived their program are ended however the case ends.
    const std::unique_ptr<const std::vector<pid_t>, void (*)(const std::vector<pid_t>*)> ended_after(
        &copies, [](const std::vector<pid_t>* left) {
          for (const pid_t copy : *left) ::kill(copy, SIGKILL);
        });
    const std::vector<pid_t> holders = ::testing::memory_holders::of(program.pid);
    ::kill(program.pid, signal);
    const std::optional<int> status = ::testing::hang::child_ended(program.pid);
    program.pid = 0;
    ASSERT_TRUE(status) << name << ": no end within a minute\n" << program.said();
    const auto all_gone = [](const std::vector<pid_t>& pids) {
      return std::all_of(pids.begin(), pids.end(), end::gone);
    };
    EXPECT_TRUE(::testing::hang::eventually([&] { return all_gone(copies); }, 5ms, 30s)) << name;
    EXPECT_TRUE(::testing::hang::eventually([&] { return all_gone(holders); }, 5ms, 30s)) << name;
    EXPECT_TRUE(program.lock_free()) << name;
    if (signal == SIGTERM) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << program.said();
      EXPECT_NE(program.said().find("[app] SIGTERM: the app ends at once, its question left unanswered\n"),
                std::string::npos)
          << program.said();
    }
    EXPECT_EQ(::testing::whole_file::read(program.save_path()), end::KEPT_SAVE) << name;
  }
  XCloseDisplay(display);
}

// SIGINT or SIGTERM while the window plays: the program quits as its Quit
// does, says so in one line and ends with status 0, the lock free and the
// settings and the save that were there whole. Before, the window library
// caught them and the window closed without a word.
TEST(WindowEnd, SigintAndSigtermInPlayQuitAsQuitDoes) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  Display* display = XOpenDisplay(platform::testing_events::first_display().c_str());
  ASSERT_NE(display, nullptr);
  for (const int signal : {SIGINT, SIGTERM}) {
    const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    // One ignored by whoever started the tests stays ignored in the program.
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    end::Program program(QM_PROGRAM);
    ASSERT_GT(program.pid, 0);
    ASSERT_NE(window_once_open(display, program), 0u) << name << "\n" << program.said();
    ::kill(program.pid, signal);
    const std::optional<int> status = ::testing::hang::child_ended(program.pid);
    program.pid = 0;
    ASSERT_TRUE(status) << name << ": no end within a minute\n" << program.said();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << name << "\n" << program.said();
    EXPECT_NE(program.said().find("[app] " + name + ": the app quits as its Quit does\n"), std::string::npos)
        << program.said();
    EXPECT_TRUE(program.lock_free()) << name;
    EXPECT_NE(::testing::whole_file::read(program.settings_path()).find(end::KEPT_SETTING), std::string::npos) << name;
    EXPECT_EQ(::testing::whole_file::read(program.save_path()), end::KEPT_SAVE) << name;
  }
  XCloseDisplay(display);
}

// A display that takes the connection and never answers, with no
// deadline given: the window's and the panel's openings end by their own
// bound (10 s), or at once at SIGTERM, with their line and status 1, the
// lock free and the folders the start made taken back. Before, the start
// waited for ever and SIGTERM did nothing. The bound here is only against
// a hang; which end came is told by its line.
TEST(WindowEnd, ADisplayThatNeverAnswersEndsTheStartByItsOwnBoundOrAtSigterm) {
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"};
  struct Case {
    const char* name;
    bool records;  // the window's road, else a plain start (the panel's)
    bool sigterm;
    std::vector<std::string> more;
  };
  const std::vector<Case> cases = {
      {"the window, no deadline", true, false, {}},
      {"the panel, no deadline", false, false, {}},
      // A deadline later than the display's own bound leaves it in force.
      {"the window, a later deadline", true, false, {"--deadline-secs", "600"}},
      {"the window, SIGTERM", true, true, {}},
      {"the panel, SIGTERM", false, true, {}},
  };
  // The line of a case's end, on its own display that never answers.
  const auto line_of = [](const Case& c, const std::string& display) -> std::string {
    if (c.sigterm) return "SIGTERM: the app ends at once, what this start made taken back";
    return fmt::format("no display to show the {} on: DISPLAY={} did not answer within 10 s",
                       c.records ? "window" : "panel", display);
  };
  // The starts run side by side, each on a display of its own (so that the
  // connection a SIGTERM waits for is its own), and wait out the display's
  // bound together.
  struct Running {
    ::testing::temp_folder::Folder fresh{"qm-app-fresh"};
    SilentDisplay silent;
    // The application folder this start makes, two levels of it; the one
    // given last counts.
    fs::path made = fresh.path() / "made";
    std::unique_ptr<end::Program> program;
  };
  std::vector<std::unique_ptr<Running>> runs;
  for (const Case& c : cases) {
    auto& run = *runs.emplace_back(std::make_unique<Running>());
    ASSERT_FALSE(run.silent.name.empty()) << "no display name free for a server that never answers";
    end::Start start{c.records, c.more, no_display, {"DISPLAY=" + run.silent.name}};
    start.more.insert(start.more.end(), {"--app-dir", (run.made / "app").string()});
    start.without.push_back("DBUS_SESSION_BUS_ADDRESS");
    start.with.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (run.fresh.path() / "no-bus").string());
    run.program = std::make_unique<end::Program>(QM_PROGRAM, start);
    end::Program& program = *run.program;
    ASSERT_GT(program.pid, 0) << c.name;
    if (c.sigterm) {
      // Told to end once it waits for the display: its connection is there.
      pollfd waiting{run.silent.fd, POLLIN, 0};
      ASSERT_TRUE(::testing::hang::eventually([&] { return ::poll(&waiting, 1, 0) == 1 || !program.running(); }))
          << c.name << "\n" << program.said();
      ::kill(program.pid, SIGTERM);
    }
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Running& run = *runs[i];
    end::Program& program = *run.program;
    const std::optional<int> status = ::testing::hang::child_ended(program.pid);
    program.pid = 0;
    ASSERT_TRUE(status) << c.name << ": no end within a minute\n" << program.said();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << c.name << "\n" << program.said();
    EXPECT_NE(program.said().find("[app] " + line_of(c, run.silent.name) + "\n"), std::string::npos)
        << c.name << "\n" << program.said();
    std::error_code error;
    EXPECT_FALSE(fs::exists(run.made, error)) << c.name << ": the folders it made stayed";
    EXPECT_TRUE(program.untouched()) << c.name;
  }
}

}  // namespace
}  // namespace quellmoor_vantorel::window
