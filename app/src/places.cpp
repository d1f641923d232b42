#include "app/src/places.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "engine/platform/src/menu.hpp"

namespace quellmoor_vantorel {

std::optional<std::filesystem::path> executable_folder() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

std::filesystem::path resources_of(const std::filesystem::path& executable_folder) {
  return (executable_folder / ".." / "share" / "quellmoor-vantorel").lexically_normal();
}

std::optional<std::filesystem::path> resources_folder() {
  auto folder = executable_folder();
  if (!folder) return std::nullopt;
  return resources_of(*folder);
}

std::optional<std::filesystem::path> data_home() {
  // A relative data home is no data home (it would move with the working folder).
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && *data_home && std::filesystem::path(data_home).is_absolute()) return data_home;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  return std::filesystem::path(home) / ".local" / "share";
}

engine::Result<std::filesystem::path> app_folder(const std::optional<std::string>& given) {
  if (given) return std::filesystem::path(*given);
  auto home = data_home();
  if (!home) return engine::fail("no home folder (HOME)");
  return *home / std::string(platform::menu::DISPLAY_NAME);
}

engine::Status usable_app_folder(const std::filesystem::path& folder, bool make) {
  namespace fs = std::filesystem;
  const auto refuse = [&](const std::string& why) {
    return engine::fail("the application folder {} cannot be made: {}", folder.string(), why);
  };
  // The nearest part of the path that is there must be a folder (a link to
  // one serves, as the player may have put it there on purpose).
  std::error_code error;
  fs::path there = folder;
  while (true) {
    const fs::file_status status = fs::status(there, error);
    if (fs::exists(status)) {
      if (!fs::is_directory(status)) {
        return refuse(there == folder ? std::string("it is a file, not a folder")
                                      : fmt::format("{} is a file, not a folder", there.string()));
      }
      break;
    }
    // "Not a directory" means a file further up: the walk finds and names it.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
      return refuse(error.message());
    }
    if (!there.has_relative_path() || !there.has_parent_path() || there.parent_path() == there) break;
    there = there.parent_path();
  }
  if (!make) return {};
  fs::create_directories(folder, error);
  if (error) return refuse(error.message());
  if (!fs::is_directory(folder, error)) return refuse("it is not a folder");
  return {};
}

std::vector<std::filesystem::path> not_there(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    // A link counts as there, whatever it points at: it is not ours to remove.
    if (fs::exists(fs::symlink_status(at, error))) break;
    missing.push_back(at);
    if (!at.has_relative_path() || !at.has_parent_path() || at.parent_path() == at) break;
  }
  return missing;
}

void remove_empty(const std::vector<std::filesystem::path>& made) {
  namespace fs = std::filesystem;
  for (const fs::path& folder : made) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) continue;
    // Only an empty folder goes; anything else stops the climb.
    if (!fs::is_directory(status) || !fs::is_empty(folder, error) || error || !fs::remove(folder, error)) return;
  }
}

}  // namespace quellmoor_vantorel
