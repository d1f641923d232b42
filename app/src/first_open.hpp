#pragma once
// The first open: the panel a player sees before the game can run. It asks
// for the disc image, prepares the game on the thread "preparing" while it
// shows the progress, tells every failure in words the player can act on,
// asks whether to bring saves in, and opens the game window at its end in
// the same application. Also the saves question's marker files, the "Bring
// Saves…" menu item and the sweep of cut-short opens' folders.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "app/src/records.hpp"
#include "app/src/window.hpp"
#include "engine/core/src/result.hpp"
#include "engine/platform/src/panel.hpp"

namespace quellmoor_vantorel::first_open {

// Finds the application folder and runs the first-open panel for the data
// folder with no reason; it prepares the game and opens the game window at
// its end. Answers when the application quits.
engine::Status run(const std::filesystem::path& data, const std::optional<std::string>& app_dir,
                   std::optional<std::uint64_t> deadline_secs);

// ---- the preparing worker ----

// Whether a first open is preparing (set by `Work::start`, cleared by `Work::end`).
bool preparing();
// Whether Uninstall was chosen while preparing.
bool uninstall_asked();
void ask_uninstall();
// Whether the game window is open in this process.
bool window_open();
void set_window_open();

// The panel's handle on the worker.
class Work {
 public:
  // Starts the thread "preparing" on the data folder, with a disc image or none.
  static Work start(const std::filesystem::path& data, std::optional<std::filesystem::path> disc,
                    records::Work work = records::real_work());
  Work(Work&&) noexcept = default;
  Work& operator=(Work&&) noexcept = default;
  ~Work();

  // Asks the worker to stop at its next report.
  void stop();
  // Whether the worker has ended (never blocks).
  bool finished() const;
  // The latest report, none before the first.
  std::optional<records::Now> latest() const;
  // Waits for the worker and takes its result; clears the preparing flag.
  static records::Ended end(Work work);

 private:
  struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    mutable std::mutex mutex;
    std::optional<records::Now> now;
    std::optional<records::Ended> result;
  };
  Work() = default;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::optional<std::string> not_started_;
};

// Removes the folders left by cut-short opens ("saves-chosen-" or
// "saves.bringing-" and a process number in the application folder, the
// import's staging in its saves folder) and answers one line per folder.
std::vector<std::string> sweep(const std::filesystem::path& app_folder,
                               const std::function<bool(std::uint32_t)>& running);

// What the panel shows for a report: its title, message and bar (none before the first).
struct Shown {
  std::string title;
  std::string message;
  platform::panel::Progress bar;
};
std::optional<Shown> progress_of(const std::optional<records::Now>& now);

// ---- the saves question ----

inline constexpr std::string_view ASKED = "saves-asked.txt";
inline constexpr std::string_view SKIPPED = "saves-skipped.txt";
inline constexpr std::string_view ASKED_TEXT =
    "Bring Saves\u2026 was chosen in the app's menu: the Vantorel asks for the saves before the game.\n";
inline constexpr std::string_view SKIPPED_TEXT =
    "\"Bring your saves?\" was answered with Skip. Without this file the Vantorel asks again when it opens, while it "
    "has no saves.\n";

// Whether the saves question is still due in the application folder.
bool saves_wanted(const std::filesystem::path& app_folder);
// Whether the folder holds a save file.
bool has_saves(const std::filesystem::path& folder);
// Writes "saves-asked.txt" (making the folder when missing).
engine::Status ask_for_saves(const std::filesystem::path& app_folder);
// Keeps the answer: writes "saves-skipped.txt" when skipped; removes "saves-asked.txt".
void answered(const std::filesystem::path& app_folder, bool skipped);
// Adds the "Bring Saves…" item to the application menu (once a process).
void add_to_menu(const std::filesystem::path& app_folder);
// The item's action.
void bring_saves_chosen(const std::filesystem::path& app_folder);

// ---- the flow ----

// What the flow needs of its panel: the SDL panel, or a test's script.
class Face {
 public:
  virtual ~Face() = default;
  virtual void shown(std::string_view title, std::string_view message, platform::panel::Progress progress,
                     const std::vector<std::string>& buttons, bool default_first) = 0;
  // Waits for an answer.
  virtual platform::panel::Answer ask() = 0;
  // One pass of at most 0.1 s: an answer, or none.
  virtual std::optional<platform::panel::Answer> pass() = 0;
  virtual std::optional<std::vector<std::string>> choose(std::string_view message, std::string_view prompt,
                                                         bool folders, bool several) = 0;
  virtual bool past_deadline() const = 0;
};

// The flow's state and what it calls (tests put in their own).
struct Flow {
  std::filesystem::path data;
  std::filesystem::path app_folder;
  std::optional<std::uint64_t> deadline_secs;
  std::optional<std::string> reason;

  records::Work work = records::real_work();
  std::function<engine::Result<std::unique_ptr<Face>>(std::optional<std::chrono::nanoseconds>)> panel;
  std::function<engine::Result<window::Opened>(const std::filesystem::path&, const std::filesystem::path&,
                                               std::optional<std::chrono::nanoseconds>)>
      opening;
  std::function<bool(const std::filesystem::path&)> prepared_grounding;  // both groundings baked
  // Whether the game opens on a current conversion (none: taken as yes).
  std::function<engine::Status(const std::filesystem::path&)> readable;
  // Ends the process after an uninstall (tests throw instead).
  std::function<void(int)> end_process;
};
// The real panel, opening and grounding test.
Flow real_flow(std::filesystem::path data, std::filesystem::path app_folder, std::optional<std::uint64_t> deadline_secs,
               std::optional<std::string> reason);

struct Quit {};
struct Failed {
  std::string text;
};
using Outcome = std::variant<window::Opened, Quit, Failed>;

// Runs the flow on the main thread.
Outcome flow(Flow state);

namespace mac {
// Names the application and runs the first-open panel in the application
// folder; `reason` says why the game is prepared again (the game window's
// failed opening).
engine::Status run(const std::filesystem::path& data, const std::filesystem::path& app_folder,
                   std::optional<std::uint64_t> deadline_secs, std::optional<std::string> reason);
// Waits on the panel for the worker's step under way, then uninstalls.
[[noreturn]] void uninstall_once_stopped(Face& panel, Work work, const std::filesystem::path& app_folder,
                                         const std::function<void(int)>& end_process);
}  // namespace mac

}  // namespace quellmoor_vantorel::first_open
