#include "app/src/places.hpp"

#include <cstdlib>
#include <system_error>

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

}  // namespace quellmoor_vantorel
