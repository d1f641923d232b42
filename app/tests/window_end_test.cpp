#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/tests/child.hpp"
#include "engine/platform/tests/events.hpp"
#include "testing/src/data_folder.hpp"

// Xlib's macros (None, Bool, Status) clash with other headers: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "engine/platform/tests/x_close.hpp"

extern char** environ;

namespace quellmoor_vantorel::window {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program itself, started on prepared records with a home of its own.
struct Program {
  ::testing::temp_folder::Folder folder = testing_child::fresh_folder("end");
  pid_t pid = 0;
  fs::path err = folder / "err.txt";

  Program() {
    auto written = ::testing::data_folder::stepping().write(folder / "data");
    EXPECT_TRUE(written.ok()) << written.error();
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry = *e;
      // A run of the player's own: no pipeline cache file of the tests'.
      if (entry.starts_with("HOME=") || entry.starts_with("XDG_") || entry.starts_with("QM_PIPELINE_CACHE=")) continue;
      env_text.emplace_back(entry);
    }
    env_text.push_back("HOME=" + (folder / "home").string());
    env_text.push_back("XDG_CACHE_HOME=" + (folder / "cache").string());
    env_text.push_back("XDG_DATA_HOME=" + (folder / "share").string());
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = QM_PROGRAM, records = "--records", data = (folder / "data").string(),
                app_dir = "--app-dir", app = (folder / "app").string();
    char* argv[] = {program.data(), records.data(), data.data(), app_dir.data(), app.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  std::string said() const { return testing_child::read_file(err); }
  bool running() const { return pid > 0 && ::kill(pid, 0) == 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
  // The names of its threads now.
  std::vector<std::string> threads() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), error))
      names.push_back(testing_child::read_file(task.path() / "comm"));
    for (auto& n : names)
      while (!n.empty() && n.back() == '\n') n.pop_back();
    return names;
  }
};

// Its window on the display, by the process number the window carries.
::Window window_of(Display* display, pid_t pid) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &value) == Success && value) {
        if (items == 1 && *reinterpret_cast<unsigned long*>(value) == static_cast<unsigned long>(pid)) found = children[i];
        XFree(value);
      }
    }
    if (children) XFree(children);
  }
  return found;
}

template <typename F>
bool within(std::chrono::seconds limit, F&& f) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (f()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

enum class Moment { window_open, drawing_made, previews_renderer, playing, later };

const char* name_of(Moment m) {
  switch (m) {
    case Moment::window_open: return "as its window opened, the renderer being made";
    case Moment::drawing_made: return "as the drawing was made, the previews and the making ahead begun";
    case Moment::previews_renderer: return "while the previews' own renderer was made";
    case Moment::playing: return "3 s into the drawing, the making ahead under way";
    case Moment::later: return "12 s into the drawing, the previews made or being made";
  }
  return "";
}

// The program closed by its window's close button at a moment of its run:
// the seconds from the close to the process's end.
std::optional<double> ended_after_close(Moment moment, Program& program, Display* display, bool& lock_free) {
  ::Window window = 0;
  if (!within(120s, [&] { return !program.running() || (window = window_of(display, program.pid)) != 0; }) || !window)
    return std::nullopt;
  const auto made = [&] { return program.said().find("[app] the drawing made ") != std::string::npos; };
  bool reached = true;
  if (moment == Moment::drawing_made || moment == Moment::playing || moment == Moment::later)
    reached = within(180s, made);
  if (moment == Moment::playing) std::this_thread::sleep_for(3s);
  if (moment == Moment::later) std::this_thread::sleep_for(12s);
  if (moment == Moment::previews_renderer) {
    // After the window's renderer, a thread building general pipelines
    // beside the places thread is the previews'.
    reached = within(180s, [&] {
      if (!made()) return false;
      const auto names = program.threads();
      const auto has = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) != names.end(); };
      return has("previews") && has("general pipelin");
    });
  }
  EXPECT_TRUE(reached) << name_of(moment) << ": never reached\n" << program.said();
  if (!reached || !program.running()) return std::nullopt;
  const auto closed = std::chrono::steady_clock::now();
  platform::testing_events::send_close(display, window);
  int status = -1;
  if (!within(30s, [&] { return ::waitpid(program.pid, &status, WNOHANG) == program.pid; })) return std::nullopt;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
  program.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name_of(moment) << "\n" << program.said();
  const int lock = ::open((program.folder / "app" / "running.lock").c_str(), O_RDWR | O_CLOEXEC);
  lock_free = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
  if (lock >= 0) ::close(lock);
  return seconds;
}

// Closing the window ends the program within 2 s at every moment of its run,
// the previews' making among them, and the single-copy lock is free after it.
TEST(WindowEnd, TheProgramEndsWithinTwoSecondsOfItsCloseAtEveryMoment) {
  if (!platform::testing_events::video_up()) GTEST_SKIP() << "no display";
  Display* display = XOpenDisplay(platform::testing_events::first_display().c_str());
  ASSERT_NE(display, nullptr);
  for (const Moment moment : {Moment::window_open, Moment::drawing_made, Moment::previews_renderer, Moment::playing,
                              Moment::later}) {
    Program program;
    ASSERT_GT(program.pid, 0);
    bool lock_free = false;
    const std::optional<double> seconds = ended_after_close(moment, program, display, lock_free);
    ASSERT_TRUE(seconds) << name_of(moment) << "\n" << program.said();
    std::fprintf(stderr, "closed %s: ended %.3f s after the close\n", name_of(moment), *seconds);
    EXPECT_LE(*seconds, 2.0) << name_of(moment) << "\n" << program.said();
    EXPECT_TRUE(lock_free) << name_of(moment);
  }
  XCloseDisplay(display);
}

}  // namespace
}  // namespace quellmoor_vantorel::window
