/*
 * Takes the player from opening the app to a running game: a panel asks for a disc image if one is
 * needed, a worker thread prepares the data, the saves question is put, and the game window opens.
 * `mac::run` hands `flow` to the shell as its start step, and `flow` loops back to the disc screen
 * with a reason when the window will not open. `flow` and the worker meet only in a shared block
 * of two atomics and a mutex. Marker files in the application folder carry the saves question from
 * one launch to the next. Each started `Work` must go through `Work::end`, which joins the thread
 * and lowers the preparing flag.
 */
#include "app/src/first_open.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "app/src/grounding.hpp"
#include "app/src/leftovers.hpp"
#include "app/src/opening_deadline.hpp"
#include "app/src/own_files.hpp"
#include "app/src/places.hpp"
#include "app/src/play.hpp"
#include "app/src/saves_import.hpp"
#include "app/src/uninstall.hpp"
#include "convert/src/convert.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/platform/src/menu.hpp"

namespace quellmoor_vantorel::first_open {
namespace {

namespace fs = std::filesystem;
using platform::panel::Answer;
using platform::panel::Progress;

// Process-wide flags, atomic so that menu actions, the panel loop and other threads can read them
// without a lock. Only the preparing flag is ever lowered here; the other two stay up once raised.
std::atomic<bool> preparing_flag{false};
std::atomic<bool> uninstall_flag{false};
std::atomic<bool> window_flag{false};

// Picks the noun by number for the player's messages: 1 gives "1 save", while 0 and 3 give "0
// saves" and "3 saves".
std::string count_of(std::size_t n, std::string_view one, std::string_view many) {
  return n == 1 ? fmt::format("1 {}", one) : fmt::format("{} {}", n, many);
}

}  // namespace

bool preparing() { return preparing_flag.load(); }
bool uninstall_asked() { return uninstall_flag.load(); }
void ask_uninstall() { uninstall_flag.store(true); }
bool window_open() { return window_flag.load(); }
void set_window_open() { window_flag.store(true); }

// ---- the worker ----

Work Work::start(const fs::path& data, std::optional<fs::path> disc, records::Work work) {
  Work handle;
  // The thread and the handle each own a share of this block, so the handle can be moved while the
  // worker keeps writing to the same state.
  handle.shared_ = std::make_shared<Shared>();
  // Raised before the thread exists, so nobody can see a running worker with the flag still down.
  // `end` lowers it on the failed start too.
  preparing_flag.store(true);
  try {
    handle.thread_ = engine::threads::start("preparing", [shared = handle.shared_, data, disc = std::move(disc),
                                                          work = std::move(work)] {
      // The result starts as a failure, so there is a value to hand over whichever way the
      // preparing ends.
      records::Ended ended = records::Failed{"the preparing thread stopped"};
      try {
        // The callback is the worker's only contact with the panel. Each report first looks at the
        // stop flag, so a stop takes effect at the next report and not in the middle of a step; a
        // failed status is how the request reaches the preparing code.
        ended = records::prepare_with(work, disc, data, [&shared](const records::Now& now) -> engine::Status {
          if (shared->stop.load()) return engine::fail("stopped by the player");
          std::lock_guard lock(shared->mutex);
          shared->now = now;
          return {};
        });
      } catch (...) {
        // A fault of the worker is its result, never the process's end.
        ended = records::Failed{"the preparing thread stopped"};
      }
      {
        // The result goes in under the lock and before `done` is raised. In the other order the
        // panel could see a finished worker whose result is not there yet.
        std::lock_guard lock(shared->mutex);
        shared->result = std::move(ended);
      }
      shared->done.store(true);
    });
  } catch (const std::system_error& e) {
    // A thread the system refuses to start is kept as text instead of thrown. `finished` then
    // answers true at once and `end` turns the text into a `Failed`, so `flow` needs no separate
    // path for it.
    handle.not_started_ = fmt::format("the preparing thread: {}", e.what());
  }
  return handle;
}

Work::~Work() {
  // A moved-from or already ended handle is not joinable and falls through. For a live one the
  // join is required, since destroying a joinable `std::thread` terminates the process; it can
  // block until the worker's next report.
  if (thread_.joinable()) {
    if (shared_) shared_->stop.store(true);
    thread_.join();
  }
}

void Work::stop() {
  if (shared_) shared_->stop.store(true);
}

// A worker that never started counts as finished; otherwise the loops waiting on it would not end.
bool Work::finished() const { return not_started_ || (shared_ && shared_->done.load()); }

std::optional<records::Now> Work::latest() const {
  if (!shared_) return std::nullopt;
  // The report is copied out under the lock, so its kind and its two numbers belong to the same
  // report.
  std::lock_guard lock(shared_->mutex);
  return shared_->now;
}

records::Ended Work::end(Work work) {
  // Stands when the thread never started, with the reason it gave, or when no result was stored.
  records::Ended ended = records::Failed{work.not_started_.value_or("the preparing thread stopped")};
  if (!work.not_started_ && work.thread_.joinable()) {
    // The join comes before the result is read and blocks if the worker is still busy. `flow`
    // calls this after `finished` has answered true, so its panel does not freeze here.
    work.thread_.join();
    std::lock_guard lock(work.shared_->mutex);
    if (work.shared_->result) ended = std::move(*work.shared_->result);
  }
  preparing_flag.store(false);
  return ended;
}

std::vector<std::string> sweep(const fs::path& app_folder, const std::function<bool(std::uint32_t)>& running) {
  std::vector<std::string> lines;
  // Beside the saves folder: the saves chosen, and the staging of earlier
  // releases; inside it, an import's staging.
  std::vector<std::pair<fs::path, std::string_view>> left;
  for (std::string_view base : own_files::SAVES_WORK) left.emplace_back(app_folder, base);
  // The import's staging lies inside the saves folder, so it is paired with that folder while the
  // other base names are paired with the application folder itself.
  left.emplace_back(app_folder / own_files::SAVES, saves_import::STAGING);
  for (const auto& [folder, base] : left) {
    for (std::string& line : leftovers::remove_left(folder, base, running, "an open cut short")) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

// ---- the saves question ----

bool has_saves(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that is missing or cannot be read counts as holding no saves, which is the normal
  // state before the first game.
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    // Only the file name is judged, not the contents, and one match is enough.
    if (saves_import::vantorel_number(it->path().filename().string())) return true;
  }
  return false;
}

bool saves_wanted(const fs::path& app_folder) {
  std::error_code ec;
  // The order of the tests is the rule: a request from the menu beats an earlier Skip, and a Skip
  // beats an empty saves folder. With both marker files present the question is asked; with
  // neither, it is asked only while there are no saves.
  if (fs::exists(app_folder / ASKED, ec)) return true;
  if (fs::exists(app_folder / SKIPPED, ec)) return false;
  return !has_saves(app_folder / "saves");
}

engine::Status ask_for_saves(const fs::path& app_folder) {
  std::error_code ec;
  fs::create_directories(app_folder, ec);
  const fs::path path = app_folder / ASKED;
  // The folder's error is looked at only after the path is built, so that the message can name the
  // marker file.
  if (ec) return engine::fail("{}: {}", path.string(), ec.message());
  if (engine::Status written = engine::files::write_replacing(path, ASKED_TEXT); !written) {
    return engine::fail("{}: {}", path.string(), written.error());
  }
  return {};
}

void answered(const fs::path& app_folder, bool skipped) {
  const fs::path skip = app_folder / SKIPPED;
  // The Skip is written before the request is removed. Bringing saves in writes nothing here and
  // leaves an older skip file in place, which a new request from the menu overrides anyway.
  if (skipped) {
    std::error_code ec;
    fs::create_directories(app_folder, ec);
    // Folder and file failures are folded into one status and only logged: the player has answered
    // and goes on to the game, at the cost of being asked again at a later open.
    engine::Status written = ec ? engine::Status(engine::fail("{}", ec.message()))
                                : engine::files::write_replacing(skip, SKIPPED_TEXT);
    if (!written) {
      engine::log::line("first open", "the Skip not kept ({}: {}): the saves question comes again", skip.string(),
                        written.error());
    }
  }
  const fs::path asked = app_folder / ASKED;
  // A missing file is the ordinary case, as the question also comes up without the menu item being
  // chosen. Any other error is logged, because a marker left behind makes `saves_wanted` answer
  // true next time.
  if (::unlink(asked.c_str()) != 0 && errno != ENOENT) {
    engine::log::line("first open", "{}: {}: the saves question comes again", asked.string(),
                      std::error_code(errno, std::generic_category()).message());
  }
}

namespace {

// The notice of Bring Saves that could not be kept.
void not_kept(const std::string& text) {
  engine::log::line("first open", "Bring Saves not kept: {}", text);
  (void)platform::menu::ask("Your saves could not be asked for", fmt::format("If you report it: {}", text), {"OK"},
                            false);
}

// Turns the alert's answer into log text. With the buttons "Cancel" and "Quit Now", answer 1 logs
// "Quit Now"; an index past the list, such as 2, logs as the bare number.
std::string alert_answer(const engine::Result<std::size_t>& answer, const std::vector<std::string>& buttons) {
  if (!answer) return fmt::format("not asked ({})", answer.error());
  return *answer < buttons.size() ? buttons[*answer] : fmt::format("{}", *answer);
}

}  // namespace

void bring_saves_chosen(const fs::path& app_folder) {
  // With a game running the saves cannot be asked for in place, so the request is left in the
  // marker file for the next open. Without one, the same marker is picked up by `flow` later in
  // this run.
  if (window_open() || window::game_window_running()) {
    const std::vector<std::string> buttons{"Cancel", "Quit Now"};
    auto answer = platform::menu::ask(
        "Bring your saves?",
        fmt::format("{} asks for your saves when it opens. Quit it now, then open it again to choose them.\n\nWhat "
                    "you have not saved in the game is lost when it quits: save first, then choose Bring Saves\u2026 "
                    "again.",
                    platform::menu::DISPLAY_NAME),
        buttons, false);
    engine::log::line("first open", "Bring Saves chosen in the game: {}", alert_answer(answer, buttons));
    if (answer && *answer == 1) {
      // The marker is written before quitting. If that fails the game keeps running, so the player
      // does not lose unsaved play for a question that would not come.
      if (engine::Status asked = ask_for_saves(app_folder); !asked) {
        not_kept(asked.error());
      } else {
        platform::menu::quit_application();
      }
    }
    return;
  }
  if (engine::Status asked = ask_for_saves(app_folder); !asked) {
    not_kept(asked.error());
    return;
  }
  const std::vector<std::string> buttons{"OK"};
  auto answer = platform::menu::ask(
      "Bring your saves", fmt::format("{} asks for your saves before the game starts.", platform::menu::DISPLAY_NAME),
      buttons, false);
  engine::log::line("first open", "Bring Saves chosen at the first window: {}", alert_answer(answer, buttons));
}

void add_to_menu(const fs::path& app_folder) {
  // Set only after the item is in place, so a failed attempt is tried again at the next call. The
  // item keeps its own copy of the folder from the call that succeeded; later calls with another
  // folder change nothing.
  static bool added = false;
  if (added) return;
  if (engine::Status placed =
          platform::menu::add_to_app_menu("Bring Saves\u2026", [app_folder] { bring_saves_chosen(app_folder); });
      !placed) {
    engine::log::line("first open", "no Bring Saves item in the app menu: {}", placed.error());
    return;
  }
  added = true;
}

// ---- the flow ----

namespace {

// The SDL panel as the flow sees it.
class SdlFace final : public Face {
 public:
  explicit SdlFace(platform::panel::Panel panel) : panel_(std::move(panel)) {}
  void shown(std::string_view title, std::string_view message, Progress progress,
             const std::vector<std::string>& buttons, bool default_first) override {
    panel_.shown(title, message, progress, buttons, default_first);
  }
  Answer ask() override { return panel_.ask(); }
  // This wait paces the preparing loop: progress, Uninstall and the worker's end are each looked
  // at about ten times a second while the panel stays responsive.
  std::optional<Answer> pass() override { return panel_.ask_within(std::chrono::milliseconds(100)); }
  std::optional<std::vector<std::string>> choose(std::string_view message, std::string_view prompt, bool folders,
                                                 bool several) override {
    return panel_.choose(message, prompt, folders, several);
  }
  bool past_deadline() const override { return panel_.past_deadline(); }

 private:
  platform::panel::Panel panel_;
};

constexpr std::string_view CHOOSE = "Choose\u2026";
constexpr std::string_view CHOOSE_AGAIN = "Choose Again\u2026";
constexpr std::string_view CHOOSE_SAVES = "Choose Saves\u2026";
constexpr std::string_view UNINSTALLING_MESSAGE =
    "Finishing the step under way, then the Vantorel and everything it keeps on this computer for you are removed.";

std::string saves_again(bool has) {
  return has ? "Choose again, or skip this and go on to the game." : "Choose again, or skip and start a new game.";
}

bool disk_full(std::string_view text) {
  // Failures arrive here as plain text, so a full disk is recognised by the system's own wording
  // for ENOSPC. It works only while the worker's message carries that wording unchanged.
  const std::string wording = std::error_code(ENOSPC, std::generic_category()).message();
  return text.find(wording) != std::string_view::npos;
}

}  // namespace

std::optional<Shown> progress_of(const std::optional<records::Now>& now) {
  if (!now) return std::nullopt;
  const std::uint64_t i = now->first, n = now->second;
  // Whole percent, rounded down: 1 of 3 shows 33 and 2 of 3 shows 66, so 100 appears only when all
  // is done. A total of 0 means nothing to do and reads as 100, which also avoids dividing by
  // zero.
  const std::uint64_t p = n == 0 ? 100 : i * 100 / n;
  const Progress bar = n == 0 ? Progress::fraction(1) : Progress::fraction(static_cast<double>(i) / static_cast<double>(n));
  const std::string rooms =
      "Working out the light and shade of every room once, on your computer's graphics card, so nothing is worked "
      "out while you play.\n\n";
  switch (now->kind) {
    case 0:
      return Shown{"Checking your game", "Making sure this is Quellmoor and that every file of it reads whole.",
                   Progress::busy()};
    case 1:
      return Shown{"Preparing your game",
                   fmt::format("Taking the art, sound and movies from your disc. This happens once.\n\nPart 1 of 2: "
                               "reading the disc, {}%.",
                               p),
                   bar};
    case 2:
      return Shown{"Preparing your game",
                   fmt::format("Putting in the light and shade of every room, worked out ahead and carried in the "
                               "Vantorel, so nothing is worked out while you play.\n\nPart 2 of 2: the light and "
                               "shade, {}%.",
                               p),
                   bar};
    case 3:
      return Shown{"Preparing your game", fmt::format("{}Part 2 of 2: the rooms, {} of {}.", rooms, i, n), bar};
    default:
      // Takes kind 4 and anything above it. Here a total of 0 means the things are still being
      // counted, so the bar is a busy one and not the full one that `bar` would hold.
      if (n == 0) return Shown{"Preparing your game", rooms + "Part 2 of 2: finding the things standing in the rooms.",
                               Progress::busy()};
      return Shown{"Preparing your game", fmt::format("{}Part 2 of 2: the things standing in the rooms, {}%.", rooms, p),
                   bar};
  }
}

Flow real_flow(fs::path data, fs::path app_folder, std::optional<std::uint64_t> deadline_secs,
               std::optional<std::string> reason) {
  Flow flow;
  flow.data = std::move(data);
  flow.app_folder = std::move(app_folder);
  flow.deadline_secs = deadline_secs;
  flow.reason = std::move(reason);
  flow.panel = [](std::optional<std::chrono::nanoseconds> within) -> engine::Result<std::unique_ptr<Face>> {
    std::optional<fs::path> icon;
    // The icon is optional: without a resources folder the panel is made with none.
    if (auto resources = resources_folder()) icon = *resources / "icon.bmp";
    auto panel = platform::panel::Panel::make(within, icon);
    if (!panel) return std::move(panel).take_error();
    return std::unique_ptr<Face>(std::make_unique<SdlFace>(std::move(*panel)));
  };
  flow.opening = [](const fs::path& data, const fs::path& app, std::optional<std::chrono::nanoseconds> close_after) {
    return window::opening(data, app, close_after);
  };
  flow.prepared_grounding = [](const fs::path& data) {
    // Both bakes must be present. With only one of them `flow` runs the worker again, without
    // asking for the disc.
    return grounding::is_baked(data) && grounding::objects_baked(data);
  };
  flow.readable = [](const fs::path& data) -> engine::Status {
    // Reads the tables just to learn whether they can be read, and drops them; only the error is
    // of use to the caller.
    auto tables = play::read_tables(data);
    if (!tables) return std::move(tables).take_error();
    return {};
  };
  // `work` keeps its default from the struct, and `end_process` stays empty and is passed on as it
  // is to the uninstall.
  return flow;
}

Outcome flow(Flow state) {
  using records::Now;
  const fs::path saves = state.app_folder / "saves";
  std::optional<std::chrono::nanoseconds> within;
  // The same span is given to every panel and to the game window, so a second round through the
  // loop starts with the full time again, not with what is left.
  if (state.deadline_secs) within = std::chrono::seconds(*state.deadline_secs);
  add_to_menu(state.app_folder);
  uninstall::add_to_menu(state.app_folder);

  // One round is one panel and one attempt to open the game. The loop comes round only when the
  // window would not open.
  while (true) {
    // 1. The panel.
    if (!platform::menu::on_main_thread()) return Failed{"the panel opens on the main thread"};
    auto made = state.panel(within);
    if (!made) return Failed{made.error()};
    Face& panel = **made;
    // Every way out by the player goes through here, so each is logged the same way.
    const auto quit = [&]() -> Outcome {
      engine::log::line("first open", "the player quit before the game");
      return Quit{};
    };

    // 2.-3. Whether a disc is needed, and the disc screen's words.
    bool disc_needed = true;
    bool straight_to_saves = false;
    // A reason given from outside means the prepared game already failed, so the checks are
    // skipped and the disc is asked for. Otherwise there are three cases: current with both
    // groundings goes straight to the saves question, current without them runs the worker with no
    // disc, and not current needs the disc.
    if (!state.reason) {
      const bool current = state.work.is_current(state.data);
      if (current && state.prepared_grounding(state.data)) straight_to_saves = true;
      disc_needed = !current;
      // A prepared game the window would not open on is told now, before
      // the saves question, not after the player has answered it.
      if (current && state.readable) {
        if (engine::Status read = state.readable(state.data); !read) {
          engine::log::line("first open", "{}: the game is prepared again from the disc", read.error());
          // Setting the reason also selects the disc screen's words below. Both flags must be
          // turned back, because the checks above may have already chosen to skip the disc.
          state.reason = read.error();
          straight_to_saves = false;
          disc_needed = true;
        }
      }
    }
    // These words are variables because a refused disc or a failed reading replaces them, and the
    // next turn of the loop then shows the failure on the same screen.
    std::string title, message, first = std::string(CHOOSE);
    if (state.reason) {
      title = "Choose your Quellmoor game again";
      message = fmt::format(
          "Part of your prepared game is missing or damaged, so the Vantorel reads your game once more, to build it "
          "again. Choose its disc image: the .cue file, or the .bin beside it. Your saves and settings stay as they "
          "are.\n\nIf you report it: {}",
          *state.reason);
    } else if (std::error_code ec; fs::exists(state.data / "converted.txt", ec)) {
      title = "Choose your Quellmoor game again";
      message =
          "This version of the Vantorel reads your game once more, to build it again. Choose its disc image: the .cue "
          "file, or the .bin beside it. Your saves and settings stay as they are.";
    } else {
      title = "Choose your Quellmoor game";
      message = fmt::format(
          "{} is built from your own copy of Quellmoor: the US disc, version 1.1. Choose its disc image: the .cue "
          "file, or the .bin beside it. It is read once; from then on the game opens straight away.",
          platform::menu::DISPLAY_NAME);
    }

    bool to_game = straight_to_saves;
    bool quitting = false;
    while (!to_game && !quitting) {
      // 4.-5. The disc screen.
      std::optional<fs::path> disc;
      if (disc_needed) {
        while (!disc) {
          panel.shown(title, message, Progress::hidden(), {first, "Quit"}, true);
          const Answer answer = panel.ask();
          engine::log::line("first open", "the game's choice: {}", answer.debug());
          // Anything but the first button quits, which covers the Quit button as well as a closed
          // panel.
          if (answer != Answer::pressed(0)) return quit();
          auto chosen = panel.choose("Choose your Quellmoor disc image: the .cue file, or the .bin beside it.", "Choose",
                                     false, false);
          // A cancelled file dialog leaves `disc` empty, so the disc screen is shown again.
          if (chosen && !chosen->empty()) {
            disc = fs::path(chosen->front());
            engine::log::line("first open", "the disc chosen: {}", disc->string());
          }
        }
      }

      // 6. Preparing.
      Work work = Work::start(state.data, disc, state.work);
      Answer answer = Answer::closed();
      std::optional<std::string> shown_title;
      while (true) {
        const std::optional<Answer> passed = panel.pass();
        // Looked at before the player's answer, so that an Uninstall wins over a Quit that came in
        // the same pass. The call below does not return, which is why the moved-from `work` is not
        // touched again.
        if (uninstall_asked()) {
          work.stop();
          panel.shown("Uninstalling", UNINSTALLING_MESSAGE, Progress::busy(), {}, false);
          mac::uninstall_once_stopped(panel, std::move(work), state.app_folder, state.end_process);
        }
        if (passed) {
          answer = *passed;
          break;
        }
        if (auto shown = progress_of(work.latest())) {
          panel.shown(shown->title, shown->message, shown->bar, {"Quit"}, false);
        }
        // Asked after the latest report is shown and after the answer is taken, so a Quit pressed
        // in the same pass as the worker's end still counts as Quit.
        if (work.finished()) {
          answer = Answer::done();
          break;
        }
        if (panel.past_deadline()) {
          answer = Answer::closed();
          break;
        }
      }

      if (answer != Answer::done()) {
        // 10. Stopping.
        engine::log::line("first open", "while preparing: {}", answer.debug());
        work.stop();
        const auto now = work.latest();
        // Decides which promise the closing text makes. With a disc needed, no report yet, kind 0,
        // or kind 1 at 40 of 100 means the reading is lost; kind 1 at 100 of 100 or a later kind
        // means preparing carries on next time.
        const bool reading = disc_needed && (!now || now->kind == 0 || (now->kind == 1 && now->first < now->second));
        panel.shown("Stopping",
                    reading ? "Finishing the step under way, then the Vantorel closes. What it read of your disc is "
                              "not kept: the next time you open it, you choose your game again and the reading "
                              "starts over."
                            : "Finishing the step under way, then the Vantorel closes. The next time you open it, it "
                              "carries on preparing.",
                    Progress::busy(), {}, false);
        // The panel must keep being served while the worker finishes its step, or the window would
        // stop responding. After the deadline the panel is left alone and the sleep keeps the loop
        // from spinning.
        while (!work.finished()) {
          if (!panel.past_deadline()) {
            (void)panel.pass();
          } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
          if (uninstall_asked()) mac::uninstall_once_stopped(panel, std::move(work), state.app_folder, state.end_process);
        }
        const records::Ended ended = Work::end(std::move(work));
        engine::log::line("first open", "preparing stopped: {}", records::debug_text(ended));
        return quit();
      }

      // 7. The worker's result.
      records::Ended ended = Work::end(std::move(work));
      // These two outcomes leave a game that can be played: the records were made but the light
      // and shade were not, or no disc was needed because the conversion was current already. So
      // the player is offered Play and not sent back to the disc.
      if (std::holds_alternative<records::Unbaked>(ended) ||
          (std::holds_alternative<records::Failed>(ended) && !disc_needed)) {
        const std::string text = std::holds_alternative<records::Unbaked>(ended) ? std::get<records::Unbaked>(ended).text
                                                                                 : std::get<records::Failed>(ended).text;
        engine::log::line("first open", "the grounding not baked: {}", text);
        panel.shown("The light and shade could not be prepared",
                    fmt::format("You can play without it; the Vantorel tries again the next time it opens.\n\nIf you "
                                "report it: {}",
                                text),
                    Progress::hidden(), {"Play", "Quit"}, true);
        if (panel.ask() != Answer::pressed(0)) return quit();
        to_game = true;
      } else if (auto* refused = std::get_if<records::Refused>(&ended)) {
        engine::log::line("first open", "the disc refused: {}", refused->refusal.text());
        title = std::string(refused->refusal.title());
        message = fmt::format("{}\n\nIf you report it: {}", refused->refusal.sentence(), refused->refusal.detail);
        // `to_game` stays false here, so the loop returns to the disc screen with the refusal as
        // its text and an empty `disc`.
        first = std::string(CHOOSE_AGAIN);
      } else if (auto* failed = std::get_if<records::Failed>(&ended)) {
        engine::log::line("first open", "the records not made: {}", failed->text);
        if (disk_full(failed->text)) {
          title = "Your computer's disk is full";
          message = fmt::format(
              "Preparing your game takes {} free, and nothing of it was kept. Make room on your computer, then choose "
              "your game again.\n\nIf you report it: {}",
              "about 2 GB", failed->text);
        } else {
          title = "Preparing stopped";
          message = fmt::format(
              "Something went wrong while reading your game, and nothing of it was kept. You can choose it again.\n\nIf "
              "you report it: {}",
              failed->text);
        }
        first = std::string(CHOOSE_AGAIN);
      } else {
        to_game = true;
      }
    }

    // 8. The saves question.
    bool play = !saves_wanted(state.app_folder);
    if (play) {
      engine::log::line("first open",
                        "the Vantorel has saves already, or the player skipped, and Bring Saves was not chosen: no "
                        "saves question");
    }
    std::optional<std::pair<std::string, std::string>> question;  // a failed or empty import's words
    while (!play) {
      const bool has = has_saves(saves);
      if (question) {
        panel.shown(question->first, question->second, Progress::hidden(), {std::string(CHOOSE_AGAIN), "Skip"}, true);
      } else {
        panel.shown("Bring your saves?",
                    has ? "Choose your save files, or the folder that holds them. They come in beside the saves you "
                          "have here, which stay as they are. Or skip this and go on to the game."
                        : "If you have played before, choose your save files, or the folder that holds them. Or skip "
                          "this and start a new game.",
                    Progress::hidden(), {std::string(CHOOSE_SAVES), "Skip"}, true);
      }
      const Answer answer = panel.ask();
      engine::log::line("first open", "the saves question: {}", answer.debug());
      if (answer == Answer::pressed(1)) {
        answered(state.app_folder, true);
        break;
      }
      if (answer != Answer::pressed(0)) return quit();
      auto chosen = panel.choose("Choose your save files, or the folder that holds them.", "Bring In", true, true);
      if (!chosen || chosen->empty()) {
        // A cancelled dialog clears the earlier failure text, so the plain question is shown
        // again.
        question.reset();
        continue;
      }
      // An import that fails or finds nothing sets `question` and asks again without calling
      // `answered`, so a marker left by the menu item still holds if the player quits now.
      auto report = saves_import::import(*chosen, saves, state.app_folder / "settings.txt");
      if (!report) {
        engine::log::line("first open", "the saves not brought in: {}", report.error());
        question = {"Your saves could not be brought in",
                    fmt::format("{}\n\nIf you report it: {}", saves_again(has_saves(saves)), report.error())};
        continue;
      }
      for (const std::string& line : saves_import::report_lines(*report, saves)) {
        engine::log::line("first open", "{}", line);
      }
      const std::uint64_t unread = report->files_unread;
      // The first reason stands for all unread files. The import must give at least one whenever
      // its unread count is above 0, since `front` on an empty list is undefined.
      const std::string unread_part =
          unread == 0 ? std::string()
                      : fmt::format("\n\n{} could not be read as saves. If you report it: {}",
                                    count_of(unread, "file", "files"), report->reasons.front());
      if (saves_import::found_none(*report)) {
        question = {"No saves found", fmt::format("Nothing you chose could be read as a save. {}{}",
                                                  saves_again(has_saves(saves)), unread_part)};
        continue;
      }
      // Done before the closing message, so quitting on that message does not leave the request
      // behind to ask again for saves already brought in.
      answered(state.app_folder, false);
      std::string words = fmt::format("{} brought in.", count_of(report->written.size(), "save", "saves"));
      if (!report->already.empty()) {
        words += fmt::format(" {} already here, kept as they are.", count_of(report->already.size(), "save", "saves"));
      }
      if (report->extras && (*report->extras)[1] != (*report->extras)[2]) {
        words += " The extras you unlocked came with them.";
      }
      words += unread_part;
      panel.shown("Your saves are in", words, Progress::hidden(), {"Play"}, true);
      if (panel.ask() != Answer::pressed(0)) return quit();
      question.reset();
      // Bring Saves chosen meanwhile asks again.
      std::error_code ec;
      // `answered` has just removed the marker, so finding it here means the menu item was chosen
      // again while the message was up.
      play = !fs::exists(state.app_folder / ASKED, ec);
    }

    // 9. The game.
    made->reset();
    auto opened = state.opening(state.data, state.app_folder, within);
    if (opened) {
      set_window_open();
      return std::move(*opened);
    }
    engine::log::line("first open", "{}: the game is prepared again from the disc", opened.error());
    // Kept for the next round, where a reason forces the disc screen. It is not cleared
    // afterwards, so later rounds of this run ask for the disc too.
    state.reason = opened.error();
  }
}

engine::Status run(const fs::path& data, const std::optional<std::string>& app_dir,
                   std::optional<std::uint64_t> deadline_secs) {
  auto folder = app_folder(app_dir);
  if (!folder) return std::move(folder).take_error();
  return mac::run(data, *folder, deadline_secs, std::nullopt);
}

engine::Status mac::run(const fs::path& data, const fs::path& app_folder, std::optional<std::uint64_t> deadline_secs,
                        std::optional<std::string> reason) {
  // The order matters: the app is named, then the watch is set before the display is first
  // touched, since that call is the one that may not come back. `opened` tells the watch that the
  // display has answered.
  platform::menu::name_app();
  // A panel no one could see would wait for ever, holding the lock; a
  // display that never answers would hold it too: the watch bounds it.
  auto watch = opening_deadline::Watch::of_display("panel", deadline_secs);
  if (engine::Status shown = platform::menu::video_for("panel"); !shown) return shown;
  watch.opened();
  // Mutable because the state is moved out into `flow`, so this start step is good for one call
  // only.
  auto start = [flow_state = real_flow(data, app_folder, deadline_secs, std::move(reason))]() mutable
      -> platform::shell::StartAnswer {
    Outcome outcome = flow(std::move(flow_state));
    if (std::holds_alternative<Quit>(outcome)) return platform::shell::Quit{};
    if (auto* failed = std::get_if<Failed>(&outcome)) return platform::shell::Failed{failed->text};
    auto& opened = std::get<window::Opened>(outcome);
    return platform::shell::Open{std::move(opened.options), std::move(opened.on_open)};
  };
  engine::Status ran = platform::shell::run_app({}, {}, std::move(start));
  // A shell that failed to run ends here with its error, and what follows a played game is not
  // attempted.
  if (!ran) return ran;
  // The game the panel opened may end on a record that would not read: the
  // panel comes back with it as the reason.
  return window::after_play(data, app_folder, deadline_secs, true);
}

void mac::uninstall_once_stopped(Face& panel, Work work, const fs::path& app_folder,
                                 const std::function<void(int)>& end_process) {
  panel.shown("Uninstalling", UNINSTALLING_MESSAGE, Progress::busy(), {}, false);
  // The callers may have asked for the stop already; raising the flag twice changes nothing.
  work.stop();
  while (!work.finished()) {
    if (!panel.past_deadline()) {
      (void)panel.pass();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The worker is joined before anything is removed. Otherwise it could still be writing its files
  // while they are being deleted.
  const records::Ended ended = Work::end(std::move(work));
  engine::log::line("first open", "preparing stopped for Uninstall: {}", records::debug_text(ended));
  // Must not return: this function is declared noreturn, and its callers have given their `work`
  // away.
  uninstall::remove_and_quit(app_folder, end_process);
}

}  // namespace quellmoor_vantorel::first_open
