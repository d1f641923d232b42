#pragma once
// Test support: the whole program started on prepared records with a home
// of its own, and closed by its window's close button at a moment of its
// run, as a player closes it. The window's end test and the close probe
// (tools/close_probe.cpp) both use it. Header-only; Xlib's macros clash
// with other headers: include this last.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "testing/src/data_folder.hpp"
#include "testing/src/hang.hpp"
#include "testing/src/memory_holders.hpp"
#include "testing/src/temp_folder.hpp"
#include "testing/src/whole_file.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "engine/platform/tests/x_close.hpp"

extern char** environ;

namespace testing::program_end {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A settings line and a save put in the application folder before the
// start: the program's end must leave both whole.
inline constexpr std::string_view KEPT_SETTING = "probe.kept = 1\n";
inline const std::string KEPT_SAVE(300, 'v');

// A file's identity and last change: a rewrite, in place or through a
// temporary name, changes one of them.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const Stamp&) const = default;
};
inline std::optional<Stamp> stamp_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return Stamp{status.st_dev, status.st_ino,
               static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// How the program is started, past its home of its own: on the prepared
// records (else a plain start on its application folder alone), with more
// arguments, and with the environment's entries named in `without` left out
// and those of `with` ("NAME=value") put in.
struct Start {
  bool records = true;
  std::vector<std::string> more;
  std::vector<std::string> without;
  std::vector<std::string> with;
};

// The program itself, started on prepared records with a home of its own.
// The card's shader cache (MESA_SHADER_CACHE_DIR) is the environment's: the
// tests name one in their build folder.
struct Program {
  temp_folder::Folder folder{"qm-app-end"};
  pid_t pid = 0;
  fs::path err = folder.path() / "err.txt";
  std::optional<Stamp> settings_stamp, save_stamp;

  explicit Program(const std::string& program, const Start& start = {}) {
    const fs::path root = folder.path();
    auto written = data_folder::stepping().write(root / "data");
    if (!written.ok()) return;
    fs::create_directories(root / "app" / "saves");
    std::FILE* settings = std::fopen((root / "app" / "settings.txt").c_str(), "w");
    std::FILE* save = std::fopen((root / "app" / "saves" / "save-1.save").c_str(), "w");
    if (settings) std::fputs(std::string(KEPT_SETTING).c_str(), settings);
    if (save) std::fwrite(KEPT_SAVE.data(), 1, KEPT_SAVE.size(), save);
    if (settings) std::fclose(settings);
    if (save) std::fclose(save);
    // The lock file an earlier start left: the folder is the program's, so
    // its settings are too (the save's bytes are no record).
    if (std::FILE* lock = std::fopen((root / "app" / "running.lock").c_str(), "w")) std::fclose(lock);
    settings_stamp = stamp_of(settings_path());
    save_stamp = stamp_of(save_path());
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry = *e;
      // A run of the player's own: no pipeline cache file of the tests'.
      if (entry.starts_with("HOME=") || entry.starts_with("XDG_") || entry.starts_with("QM_PIPELINE_CACHE=")) continue;
      const std::string_view name = entry.substr(0, entry.find('='));
      if (std::find(start.without.begin(), start.without.end(), name) != start.without.end()) continue;
      env_text.emplace_back(entry);
    }
    env_text.push_back("HOME=" + (root / "home").string());
    env_text.push_back("XDG_CACHE_HOME=" + (root / "cache").string());
    env_text.push_back("XDG_DATA_HOME=" + (root / "share").string());
    env_text.insert(env_text.end(), start.with.begin(), start.with.end());
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> arguments = {program};
    if (start.records) arguments.insert(arguments.end(), {"--records", (root / "data").string()});
    arguments.insert(arguments.end(), {"--app-dir", (root / "app").string()});
    arguments.insert(arguments.end(), start.more.begin(), start.more.end());
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  fs::path app() const { return folder.path() / "app"; }
  fs::path settings_path() const { return app() / "settings.txt"; }
  fs::path save_path() const { return app() / "saves" / "save-1.save"; }
  std::string said() const { return whole_file::read(err); }
  // The settings and the save put there before the start, as they were:
  // the same bytes, never written again.
  bool untouched() const {
    return settings_stamp && save_stamp && whole_file::read(settings_path()) == KEPT_SETTING &&
           whole_file::read(save_path()) == KEPT_SAVE && stamp_of(settings_path()) == settings_stamp &&
           stamp_of(save_path()) == save_stamp;
  }
  // Whether another process may take the single-copy lock now: no lock
  // file (a start that failed takes back the one it made) is held by none.
  bool lock_free() const {
    const int lock = ::open((app() / "running.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (lock < 0) return errno == ENOENT;
    const bool free = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    if (lock >= 0) ::close(lock);
    return free;
  }
  bool running() const { return pid > 0 && ::kill(pid, 0) == 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
  // The names of its threads now.
  std::vector<std::string> threads() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), error))
      names.push_back(whole_file::read(task.path() / "comm"));
    for (auto& n : names)
      while (!n.empty() && n.back() == '\n') n.pop_back();
    return names;
  }
};

// Whether a process is gone: no longer listed, or ended and not yet reaped.
inline bool gone(pid_t pid) {
  const std::string stat = whole_file::read(fmt::format("/proc/{}/stat", pid));
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

// Its window on the display, by the process number the window carries.
inline ::Window window_of(Display* display, pid_t pid) {
  XSync(display, False);
  const XErrorHandler before = XSetErrorHandler(platform::testing_events::windows_gone_passed);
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
  XSync(display, False);
  XSetErrorHandler(before);
  return found;
}

// The moments of a run at which the window is closed.
enum class Moment { window_open, drawing_made, previews_renderer, playing, later };
inline constexpr Moment MOMENTS[] = {Moment::window_open, Moment::drawing_made, Moment::previews_renderer,
                                     Moment::playing, Moment::later};

inline const char* name_of(Moment m) {
  switch (m) {
    case Moment::window_open: return "as its window opened, the renderer being made";
    case Moment::drawing_made: return "as the drawing was made, the previews and the making ahead begun";
    case Moment::previews_renderer: return "while the previews' own renderer was made";
    case Moment::playing: return "3 s into the drawing, the making ahead under way";
    case Moment::later: return "12 s into the drawing, the previews made or being made";
  }
  return "";
}

// What a close at a moment came to.
struct Closed {
  bool reached = false;             // the moment came (else the window was not closed)
  std::optional<int> status;        // the exit status; none when it did not exit normally in time
  double seconds = 0;               // from the close to the process's end
  bool lock_free = false;           // the single-copy lock, after the end
  bool kept = false;                // the settings line and the save put there before, whole
  std::vector<std::string> threads; // the program's threads at the close
  std::vector<pid_t> holders;       // the processes sharing its memory at the close
  bool holders_ended = false;       // every one of them gone after the program's end
};

// Waits (within generous bounds against a hang) for the moment and answers
// the program's window then; none when the moment never came.
inline std::optional<::Window> reach(Moment moment, const Program& program, Display* display) {
  ::Window window = 0;
  if (!hang::eventually([&] { return !program.running() || (window = window_of(display, program.pid)) != 0; },
                        5ms, 180s) ||
      !window)
    return std::nullopt;
  const auto made = [&] { return program.said().find("[app] the drawing made ") != std::string::npos; };
  bool reached = true;
  if (moment == Moment::drawing_made || moment == Moment::playing || moment == Moment::later)
    reached = hang::eventually(made, 5ms, 300s);
  if (moment == Moment::playing) std::this_thread::sleep_for(3s);
  if (moment == Moment::later) std::this_thread::sleep_for(12s);
  if (moment == Moment::previews_renderer) {
    // After the window's renderer, a thread building general pipelines
    // beside the places thread is the previews'.
    reached = hang::eventually(
        [&] {
          if (!made()) return false;
          const auto names = program.threads();
          const auto has = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) != names.end(); };
          return has("previews") && has("general pipelin");
        },
        5ms, 300s);
  }
  if (!reached || !program.running()) return std::nullopt;
  return window;
}

// What the program's end after `end_it` came to: its status, how soon, and
// what it left.
inline Closed ended_after(Program& program, const std::function<void()>& end_it) {
  Closed closed;
  closed.reached = true;
  closed.threads = program.threads();
  closed.holders = memory_holders::of(program.pid);
  const auto at = std::chrono::steady_clock::now();
  end_it();
  closed.status = hang::child_ended(program.pid);
  closed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - at).count();
  program.pid = 0;
  closed.holders_ended =
      hang::eventually([&] { return std::all_of(closed.holders.begin(), closed.holders.end(), gone); }, 5ms, 30s);
  closed.lock_free = program.lock_free();
  const std::string settings = whole_file::read(program.app() / "settings.txt");
  closed.kept = settings.find(KEPT_SETTING) != std::string::npos &&
                whole_file::read(program.app() / "saves" / "save-1.save") == KEPT_SAVE;
  return closed;
}

// The titles of Uninstall's question, and of its last alert when some
// places stayed (the player's own save among them).
inline constexpr std::string_view UNINSTALL_ASKED = "Uninstall Quellmoor Tavik Vantorel?";
inline constexpr std::string_view UNINSTALL_LEFT = "Quellmoor Tavik Vantorel is almost uninstalled";

// Waits for the moment, chooses Uninstall… in the window's menu (the menu
// key, then its second item), answers the question with Uninstall, answers
// the alert that names what stayed with its one button, and waits for the
// process to end. Not reached when the question never showed.
inline Closed uninstall_at(Moment moment, Program& program, Display* display) {
  namespace ev = platform::testing_events;
  const std::optional<::Window> window = reach(moment, program, display);
  if (!window) return {};
  bool answered = false;
  if (!hang::eventually([&] { return ev::takes(display, *window, KeyPressMask); })) return {};
  Closed closed = ended_after(program, [&] {
    for (const KeySym key : {XK_F10, XK_Down, XK_Down, XK_Return}) ev::send_key(display, *window, key);
    const std::string title(UNINSTALL_ASKED);
    if (const ::Window alert = ev::window_named(display, title, hang::BOUND))
      answered = ev::press_middle_button(display, alert, title, hang::BOUND);
    // Looked at without reaping the process, whose status is waited for after.
    ::Window left = 0;
    if (answered &&
        hang::eventually(
            [&] { return gone(program.pid) || (left = ev::window_named(display, std::string(UNINSTALL_LEFT), 1ms)); },
            20ms) &&
        left)
      ev::send_key(display, left, XK_Return);
  });
  closed.reached = answered;
  return closed;
}

// Waits for the moment, closes the window by its close button and waits for
// the process to end.
inline Closed close_at(Moment moment, Program& program, Display* display) {
  const std::optional<::Window> window = reach(moment, program, display);
  if (!window) return {};
  return ended_after(program, [&] { platform::testing_events::send_close(display, *window); });
}

}  // namespace testing::program_end
