#include "app/src/uninstall.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "app/src/first_open.hpp"
#include "app/src/window/prepared.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/platform/src/menu.hpp"

extern char** environ;

namespace quellmoor_vantorel::uninstall {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TOP = "not removed: it holds the home folder or is a top folder";

// Whether `inner` is `outer` or lies inside it, component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto a = inner.begin();
  for (auto b = outer.begin(); b != outer.end(); ++b, ++a) {
    if (b->empty()) continue;
    if (a == inner.end() || *a != *b) return false;
  }
  return true;
}

std::size_t components(const fs::path& path) {
  std::size_t n = 0;
  for (const auto& part : path) {
    if (!part.empty()) ++n;
  }
  return n;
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
    "unlocked.\n\nYour disc image, and any saves you brought in from elsewhere, are not touched.";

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
    remove_and_quit(app_folder);
  }
}

std::vector<fs::path> removal_list(const fs::path& app_folder) {
  // This program is never run from a bundle with an identifier here: the
  // application folder is all it keeps.
  return {app_folder};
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
  std::vector<std::string> kept = remove_places(store_files(store), home);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(store, ec))) return kept;
  // The store itself only when nothing but this program's was in it.
  if (::rmdir(store.c_str()) == 0) {
    engine::log::line("uninstall", "removed {}", store.string());
  } else if (errno == ENOTEMPTY || errno == EEXIST) {
    engine::log::line("uninstall", "not removed {}: other programs' files are in it", store.string());
    kept.push_back(fmt::format("{}: it also holds files other programs put there, which are left as they are",
                               store.string()));
  } else {
    const std::error_code failed(errno, std::generic_category());
    engine::log::line("uninstall", "not removed {}: {}", store.string(), failed.message());
    kept.push_back(fmt::format("{}: {}", store.string(), reason_for(failed)));
  }
  return kept;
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
    const fs::path place = fs::absolute(given, ec).lexically_normal();
    fs::path bare = place;
    if (!bare.has_filename() && bare.has_parent_path() && bare != bare.root_path()) bare = bare.parent_path();
    const std::optional<fs::path> home_path =
        home ? std::optional<fs::path>(fs::absolute(*home, ec).lexically_normal()) : std::nullopt;
    if (components(bare) < 3 || (home_path && within(*home_path, bare))) {
      engine::log::line("uninstall", "not removed {}: {}", bare.string(), TOP);
      kept.push_back(fmt::format("{}: {}", bare.string(), TOP));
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
  const fs::path saves = app_folder / "saves";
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
  std::optional<fs::path> home;
  if (const char* named = std::getenv("HOME"); named && *named) home = fs::path(named);
  std::vector<std::string> kept = remove_places(removal_list(app_folder), home);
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
  std::exit(0);
}

}  // namespace quellmoor_vantorel::uninstall
