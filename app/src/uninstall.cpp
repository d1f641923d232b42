#include "app/src/uninstall.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/src/first_open.hpp"
#include "app/src/own_files.hpp"
#include "app/src/places.hpp"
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

// A place as removed and named: absolute and normal, without a last "/".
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

// What is in `folder`, by name and sorted: the first NAMES_SHOWN, then how
// many more (names that are not UTF-8 text among them).
std::string left_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::size_t unshown = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (engine::utf8::valid(name)) {
      names.push_back(std::move(name));
    } else {
      ++unshown;
    }
  }
  std::sort(names.begin(), names.end());
  if (names.size() > NAMES_SHOWN) {
    unshown += names.size() - NAMES_SHOWN;
    names.resize(NAMES_SHOWN);
  }
  std::string text = fmt::format("{}", fmt::join(names, ", "));
  if (unshown > 0) text += fmt::format("{}{} more", text.empty() ? "" : " and ", unshown);
  return text;
}

// Removes `own`, this program's entries in `folder`, then `folder` itself
// when nothing else is in it; answers the lines kept for the player, among
// them the folder's when others' files keep it. A folder too wide for the
// program's own loses nothing; a link is entered, and stays with the folder
// it leads to, as the player put it there.
std::vector<std::string> empty_folder(const fs::path& given, const std::vector<fs::path>& own, const Others& others,
                                      const std::optional<fs::path>& home) {
  const fs::path folder = plain(given);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) return {};
  if (too_wide(folder, home)) return {refused(folder)};
  std::vector<std::string> kept = remove_places(own, home);
  if (fs::is_symlink(status)) {
    engine::log::line("uninstall", "not removed {}: a link, left with the folder it leads to", folder.string());
    kept.push_back(fmt::format("{}: a link, left as it is with the folder it leads to", folder.string()));
    return kept;
  }
  if (!fs::is_directory(status)) return kept;
  if (::rmdir(folder.c_str()) == 0) {
    engine::log::line("uninstall", "removed {}", folder.string());
  } else if (errno == ENOTEMPTY || errno == EEXIST) {
    const std::string names = others.named ? fmt::format(": {}", left_in(folder)) : std::string();
    engine::log::line("uninstall", "not removed {}: {}{}", folder.string(), others.logged, names);
    kept.push_back(fmt::format("{}: {}{}", folder.string(), others.told, names));
  } else {
    const std::error_code failed(errno, std::generic_category());
    engine::log::line("uninstall", "not removed {}: {}", folder.string(), failed.message());
    kept.push_back(fmt::format("{}: {}", folder.string(), reason_for(failed)));
  }
  return kept;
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
  return empty_folder(store, store_files(store), STORE_OTHERS, home);
}

std::vector<std::string> empty_app_folder(const fs::path& app_folder, const std::optional<fs::path>& home) {
  return empty_folder(app_folder, own_files::in(app_folder), APP_OTHERS, home);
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
  std::exit(0);
}

}  // namespace quellmoor_vantorel::uninstall
