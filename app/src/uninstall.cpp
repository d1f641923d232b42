#include "app/src/uninstall.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/src/first_open.hpp"
#include "app/src/inside.hpp"
#include "app/src/leaving.hpp"
#include "app/src/own_files.hpp"
#include "app/src/places.hpp"
#include "app/src/window.hpp"
#include "app/src/window/prepared.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/utf8.hpp"
#include "engine/platform/src/menu.hpp"

extern char** environ;

namespace quellmoor_vantorel::uninstall {
namespace {

namespace fs = std::filesystem;

const std::string TOP = fmt::format("not removed: {}", TOO_WIDE);

// The application folder of an Uninstall answered in the game window, until
// the window's loop has ended (main thread only).
std::optional<fs::path> asked_in_window;

// A place as the player's lines name it: absolute and normal as written,
// without a last "/" (a refusal names the path as given).
fs::path plain(const fs::path& given) {
  std::error_code ec;
  fs::path place = fs::absolute(given, ec).lexically_normal();
  if (!place.has_filename() && place.has_parent_path() && place != place.root_path()) place = place.parent_path();
  return place;
}

// Logs the refusal of a place too wide for the program's own, and answers
// the player's line.
std::string refused(const fs::path& place) {
  engine::log::line("uninstall", "not removed {}: {}", place.string(), TOP);
  return fmt::format("{}: {}", place.string(), TOP);
}

// Logs why `place` stays and answers the player's line.
std::string stays(const fs::path& place, std::string_view logged, std::string_view told) {
  engine::log::line("uninstall", "not removed {}: {}", place.string(), logged);
  return fmt::format("{}: {}", place.string(), told);
}

// What keeps a folder once this program's files are gone from it: the
// log's words and the player's, and whether the entries left are named.
struct Others {
  std::string_view logged;
  std::string_view told;
  bool named;
};
constexpr Others STORE_OTHERS{"other programs' files are in it",
                              "it also holds files other programs put there, which are left as they are", false};
constexpr Others APP_OTHERS{"it holds what the app did not put there",
                            "it also holds what the app did not put there, which is left as it is", true};
constexpr std::size_t NAMES_SHOWN = 10;

// Names for the player, sorted: the first NAMES_SHOWN, then how many more
// (names that are not UTF-8 text among them).
std::string listed(std::vector<std::string> names) {
  std::size_t unshown = 0;
  std::erase_if(names, [&](const std::string& name) {
    const bool text = engine::utf8::valid(name);
    if (!text) ++unshown;
    return !text;
  });
  std::sort(names.begin(), names.end());
  if (names.size() > NAMES_SHOWN) {
    unshown += names.size() - NAMES_SHOWN;
    names.resize(NAMES_SHOWN);
  }
  std::string text = fmt::format("{}", fmt::join(names, ", "));
  if (unshown > 0) text += fmt::format("{}{} more", text.empty() ? "" : " and ", unshown);
  return text;
}

// What is in `folder`, by name.
std::string left_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) names.push_back(it->path().filename().string());
  return listed(std::move(names));
}

// The lines of a folder that stays: named for what else is in it, or for the
// removal that failed.
std::vector<std::string> folder_stays(const fs::path& folder, int error, const Others& others, std::string names) {
  if (error == ENOTEMPTY || error == EEXIST) {
    const std::string shown = others.named ? fmt::format(": {}", names) : std::string();
    engine::log::line("uninstall", "not removed {}: {}{}", folder.string(), others.logged, shown);
    return {fmt::format("{}: {}{}", folder.string(), others.told, shown)};
  }
  const std::error_code failed(error, std::generic_category());
  return {stays(folder, failed.message(), reason_for(failed))};
}

// Removes `folder` when it is empty; else answers its lines.
std::vector<std::string> remove_if_empty(const fs::path& folder, const Others& others,
                                         const std::function<std::string()>& names) {
  if (::rmdir(folder.c_str()) == 0) {
    engine::log::line("uninstall", "removed {}", folder.string());
    return {};
  }
  const int error = errno;
  return folder_stays(folder, error, others, error == ENOTEMPTY || error == EEXIST ? names() : std::string());
}

// Removes `empty_own`'s share of `given` (the program's entries in it),
// then the folder itself when nothing else is in it; answers the lines kept
// for the player, among them the folder's when others' files keep it. The
// folder is the one the system reaches (`real_folder`); one too wide for the
// program's own, as written or as that, loses nothing; a last link is
// entered, and stays with the folder it leads to, as the player put it there.
using EmptyOwn = std::function<std::vector<std::string>(const fs::path& folder)>;
std::vector<std::string> empty_folder(const fs::path& given, const EmptyOwn& empty_own, const Others& others,
                                      const std::optional<fs::path>& home) {
  std::error_code ec;
  if (too_wide(given, home)) {
    if (!fs::exists(fs::symlink_status(plain(given), ec))) return {};
    return {refused(plain(given))};
  }
  const fs::path folder = real_folder(given);
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) return {};
  if (too_wide(folder, home)) return {refused(folder)};
  std::vector<std::string> kept = empty_own(folder);
  if (fs::is_symlink(status)) {
    engine::log::line("uninstall", "not removed {}: a link, left with the folder it leads to", folder.string());
    kept.push_back(fmt::format("{}: a link, left as it is with the folder it leads to", folder.string()));
    return kept;
  }
  if (!fs::is_directory(status)) return kept;
  for (std::string& line : remove_if_empty(folder, others, [&] { return left_in(folder); })) {
    kept.push_back(std::move(line));
  }
  return kept;
}

// What of a folder's contents is the program's: its files, and folders it
// made whole (removed with all they hold).
struct Own {
  std::function<bool(const fs::path&)> file;
  std::function<bool(const fs::path&)> whole = [](const fs::path&) { return false; };
};

// Removes the files in `folder`, at any depth, that `own` takes for the
// program's, then each folder left empty, the deepest first; answers true
// when `folder` itself is left empty. What stays is added to `left` by its
// path inside `top`; a removal that failed, to `failed`. Links are never the
// program's: they stay, and are not followed.
bool clear(const fs::path& folder, const fs::path& top, const Own& own, std::vector<std::string>& left,
           std::error_code& failed) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    failed = ec;
    return false;
  }
  std::vector<fs::directory_entry> entries;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
  if (ec) failed = ec;
  bool empty = !ec;
  // A removal that failed keeps the folder; one of a place gone meanwhile is done.
  const auto removed = [&](const fs::path& path, bool whole) {
    std::error_code error;
    if (whole) {
      fs::remove_all(path, error);
    } else {
      fs::remove(path, error);
    }
    if (error && error != std::errc::no_such_file_or_directory) {
      failed = error;
      empty = false;
    }
  };
  for (const fs::directory_entry& entry : entries) {
    std::error_code status_error;
    const fs::file_status status = entry.symlink_status(status_error);
    if (fs::is_directory(status) && own.whole(entry.path())) {
      removed(entry.path(), true);
      continue;
    }
    if (fs::is_directory(status)) {
      if (!clear(entry.path(), top, own, left, failed)) {
        empty = false;
      } else if (::rmdir(entry.path().c_str()) != 0) {
        failed = std::error_code(errno, std::generic_category());
        empty = false;
      }
      continue;
    }
    if (fs::is_regular_file(status) && own.file(entry.path())) {
      removed(entry.path(), false);
      continue;
    }
    left.push_back(entry.path().lexically_relative(top).string());
    empty = false;
  }
  return empty;
}

// The data or saves folder: the program's files in it go, then each folder
// they leave empty, and the folder itself when nothing else is in it; the
// player's files in it stay, and are named.
std::vector<std::string> empty_within(const fs::path& folder, const Own& own) {
  std::vector<std::string> left;
  std::error_code failed;
  if (clear(folder, folder, own, left, failed)) {
    return remove_if_empty(folder, APP_OTHERS, [] { return std::string(); });
  }
  if (left.empty() && failed) return {stays(folder, failed.message(), reason_for(failed))};
  return folder_stays(folder, ENOTEMPTY, APP_OTHERS, listed(std::move(left)));
}

// What the program keeps in the application folder `folder`: the entries
// of its names go whole, but for the lock file and the settings, which go
// only when they are the program's, and the data, saves and designs'
// folders, which lose only the program's and the companion tool's files. A
// link is never the program's: it stays, with what it leads to.
std::vector<std::string> empty_app_contents(const fs::path& folder, const std::optional<fs::path>& home) {
  // Looked at before anything goes: the lock file is one of the marks.
  const bool settings_own = own_files::own_settings(folder, inside::file(own_files::SETTINGS));
  std::vector<fs::path> whole;
  std::vector<std::string> kept;
  for (const fs::path& entry : own_files::in(folder)) {
    const std::string name = entry.filename().string();
    const bool lock = name == own_files::LOCK, settings = name == own_files::SETTINGS;
    const bool data = name == own_files::DATA, saves = name == own_files::SAVES;
    const bool designs = name == own_files::ON_CORVE;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(entry, ec);
    if (fs::is_symlink(status)) {
      kept.push_back(stays(entry, "a link, left with what it leads to", "a link, left as it is with what it leads to"));
    } else if (!lock && !settings && !data && !saves && !designs) {
      whole.push_back(entry);
    } else if (designs && fs::is_directory(status)) {
      const Own own{[&](const fs::path& file) { return own_files::own_in_on_corve(file, entry); }};
      for (std::string& line : empty_within(entry, own)) kept.push_back(std::move(line));
    } else if (data && fs::is_directory(status)) {
      const Own own{[&](const fs::path& file) { return own_files::own_in_data(file, entry); }};
      for (std::string& line : empty_within(entry, own)) kept.push_back(std::move(line));
    } else if (saves && fs::is_directory(status)) {
      const Own own{own_files::own_in_saves, [&](const fs::path& folder) {
                      return folder.parent_path() == entry && own_files::own_work_in_saves(folder.filename().string());
                    }};
      for (std::string& line : empty_within(entry, own)) kept.push_back(std::move(line));
    } else if ((lock && own_files::own_lock(entry)) || (settings && settings_own && fs::is_regular_file(status))) {
      whole.push_back(entry);
    } else {
      kept.push_back(stays(entry, "not the app's own", "not the app's own, so left as it is"));
    }
  }
  std::vector<std::string> removed = remove_places(whole, home);
  removed.insert(removed.end(), kept.begin(), kept.end());
  return removed;
}

std::string answer_text(const engine::Result<std::size_t>& answer, const std::vector<std::string>& buttons) {
  if (!answer) return fmt::format("not asked ({})", answer.error());
  return *answer < buttons.size() ? buttons[*answer] : fmt::format("{}", *answer);
}

}  // namespace

const std::string_view QUESTION =
    "This removes the app and everything it keeps for you on this computer: the game it prepared from your disc, "
    "your saves, your settings and the graphics it compiled. Another user of this computer who played chooses "
    "Uninstall in their own account first.\n\nYour saves are deleted for good. To keep them, choose Show My Saves "
    "and copy that folder somewhere safe first, together with the settings.txt beside it: it holds the extras you "
    "unlocked.\n\nYour disc image, any saves you brought in from elsewhere, and files of your own that you put "
    "beside its files or in its folders are not touched.";

std::string item_title() { return fmt::format("Uninstall {}\u2026", platform::menu::DISPLAY_NAME); }

void add_to_menu(const fs::path& app_folder) {
  static bool added = false;
  if (added) return;
  if (engine::Status placed = platform::menu::add_to_app_menu(item_title(), [app_folder] { chosen(app_folder); });
      !placed) {
    engine::log::line("uninstall", "no Uninstall item in the app menu: {}", placed.error());
    return;
  }
  added = true;
}

void chosen(const fs::path& app_folder) {
  const std::vector<std::string> buttons{"Cancel", "Uninstall", "Show My Saves"};
  auto answer = platform::menu::ask(fmt::format("Uninstall {}?", platform::menu::DISPLAY_NAME), QUESTION, buttons, true);
  if (!answer) {
    engine::log::line("uninstall", "the question could not be asked: {}: nothing removed", answer.error());
    return;
  }
  engine::log::line("uninstall", "the question answered: {}", answer_text(answer, buttons));
  if (*answer == 2) {
    if (engine::Status shown = show_saves(app_folder); !shown) {
      engine::log::line("uninstall", "file manager: {}", shown.error());
    }
  } else if (*answer == 1) {
    if (first_open::preparing()) {
      first_open::ask_uninstall();
      engine::log::line("uninstall", "the first open is preparing: removed once the step under way has ended");
      return;
    }
    if (first_open::window_open() || window::game_window_running()) {
      // Ended from inside the window's loop, the process would leave while
      // the drawing may still be made: the window ends first, as Quit ends it.
      asked_in_window = app_folder;
      engine::log::line("uninstall", "the game window closes as Quit closes it, then everything is removed");
      platform::menu::quit_application();
      return;
    }
    remove_and_quit(app_folder);
  }
}

void after_window() {
  if (const std::optional<fs::path> folder = std::exchange(asked_in_window, std::nullopt)) remove_and_quit(*folder);
}

std::vector<fs::path> store_files(const fs::path& store) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (std::string_view own : {std::string_view("prepared.txt"), std::string_view("programs.txt"),
                               window::MADE_PROGRAMS}) {
    if (fs::exists(fs::symlink_status(store / own, ec))) files.push_back(store / own);
  }
  fs::directory_iterator it(store, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (engine::files::temporary_owner(it->path().filename().native())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> empty_store(const fs::path& store, const std::optional<fs::path>& home) {
  return empty_folder(store, [&](const fs::path& folder) { return remove_places(store_files(folder), home); },
                      STORE_OTHERS, home);
}

std::vector<std::string> empty_app_folder(const fs::path& app_folder, const std::optional<fs::path>& home) {
  return empty_folder(app_folder, [&](const fs::path& folder) { return empty_app_contents(folder, home); },
                      APP_OTHERS, home);
}

std::string reason_for(const std::error_code& error) {
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return "this computer's user may not remove it (drag it to the Trash and give your password)";
  }
  if (error == std::errc::read_only_file_system) {
    return "it is on a disk image or a disk that cannot be changed (eject the disk image, then move its downloaded "
           "file to the Trash)";
  }
  return error.message();
}

std::vector<std::string> remove_places(const std::vector<fs::path>& places, const std::optional<fs::path>& home) {
  std::vector<std::string> kept;
  for (const fs::path& given : places) {
    std::error_code ec;
    const fs::path bare = plain(given);
    if (too_wide(bare, home)) {
      kept.push_back(refused(bare));
      continue;
    }
    const auto status = fs::symlink_status(bare, ec);
    if (ec || !fs::exists(status)) continue;
    std::error_code failed;
    if (fs::is_directory(status)) {
      if (::access(bare.parent_path().c_str(), W_OK) != 0) {
        failed = std::error_code(errno, std::generic_category());
      } else {
        for (int attempt = 0; attempt < 4; ++attempt) {
          failed.clear();
          // Links inside are removed themselves: remove_all never follows one.
          fs::remove_all(bare, failed);
          if (!failed || failed == std::errc::no_such_file_or_directory) {
            failed.clear();
            break;
          }
        }
      }
    } else {
      fs::remove(bare, failed);
      if (failed == std::errc::no_such_file_or_directory) failed.clear();
    }
    if (!failed) {
      engine::log::line("uninstall", "removed {}", bare.string());
    } else {
      engine::log::line("uninstall", "not removed {}: {}", bare.string(), failed.message());
      kept.push_back(fmt::format("{}: {}", bare.string(), reason_for(failed)));
    }
  }
  return kept;
}

engine::Status show_saves(const fs::path& app_folder) {
  std::error_code ec;
  const fs::path saves = app_folder / own_files::SAVES;
  const fs::path shown = fs::is_directory(saves, ec) ? saves : app_folder;
  // The path goes to the opener as one argument: no shell reads it.
  std::string program = "xdg-open";
  std::string argument = shown.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (const int error = ::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ); error != 0) {
    return engine::fail("xdg-open: {}", std::error_code(error, std::generic_category()).message());
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return engine::fail("xdg-open did not show {}", shown.string());
  return {};
}

void remove_and_quit(const fs::path& app_folder, const std::function<void(int)>& end_process) {
  const std::optional<fs::path> home = home_folder();
  std::vector<std::string> kept = empty_app_folder(app_folder, home);
  if (const auto store = window::store_folder()) {
    for (std::string& line : empty_store(*store, home)) kept.push_back(std::move(line));
  }
  if (!kept.empty()) {
    std::string lines;
    for (const std::string& line : kept) lines += (lines.empty() ? "" : "\n") + line;
    (void)platform::menu::ask(fmt::format("{} is almost uninstalled", platform::menu::DISPLAY_NAME),
                              fmt::format("Everything else is removed. These could not be:\n\n{}", lines), {"Quit"},
                              false);
  }
  engine::log::line("uninstall", "done: the app quits");
  if (end_process) end_process(0);
  leaving::end_now(0);
}

}  // namespace quellmoor_vantorel::uninstall
