/*
 * Looks up files carried in the resources' "inside" folder and uses them where the player's own
 * are absent. Each lookup goes through file_in, which answers a failed check with none. The
 * functions without a resources argument pass resources_folder() to their counterparts, and
 * nothing found is remembered between calls.
 */
#include "app/src/inside.hpp"

#include <system_error>

#include "app/src/places.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::inside {
namespace {

namespace fs = std::filesystem;

// Something is there, also a link that leads nowhere.
bool exists_at(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

std::optional<fs::path> file_in(const std::optional<fs::path>& resources, std::string_view name) {
  if (!resources) return std::nullopt;
  // Carried names stay inside the carried folder.
  const fs::path relative(name);
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  // Compared part by part, so a name like "a..b" passes while "x/../y" is refused, although it
  // would lead back inside.
  for (const fs::path& part : relative) {
    if (part == "..") return std::nullopt;
  }
  const fs::path folder = *resources / "inside";
  std::error_code error;
  // With the error code passed in, a folder that cannot be examined answers false instead of
  // throwing.
  if (!fs::is_directory(folder, error)) return std::nullopt;
  fs::path path = folder / relative;
  if (!fs::exists(path, error)) return std::nullopt;
  return path;
}

std::optional<fs::path> file(std::string_view name) { return file_in(resources_folder(), name); }

fs::path or_carried_from(const std::optional<fs::path>& resources, const fs::path& path, std::string_view name) {
  std::error_code error;
  if (fs::exists(path, error)) return path;
  if (auto carried = file_in(resources, name)) return *carried;
  return path;
}

fs::path or_carried(const fs::path& path, std::string_view name) {
  return or_carried_from(resources_folder(), path, name);
}

void seed_settings_from(const std::optional<fs::path>& resources, const fs::path& app_folder) {
  auto carried = file_in(resources, "settings.txt");
  if (!carried) return;
  const fs::path target = app_folder / "settings.txt";
  // A link counts as the player's own even when its target is missing, so the copy does not
  // replace it.
  if (exists_at(target)) return;
  auto bytes = engine::files::read_whole(*carried, engine::files::TEXT_BOUND);
  // A failed read hands its error to the same Status as a failed write, so the branch below
  // reports both.
  engine::Status written = bytes ? engine::files::write_replacing(target, *bytes) : std::move(bytes).take_error();
  if (written) {
    engine::log::line("settings", "{}: started as the app's own (a new player)", target.string());
  } else {
    engine::log::line("settings", "{}: not started as the app's own: {}", target.string(), written.error());
  }
}

void seed_settings(const fs::path& app_folder) { seed_settings_from(resources_folder(), app_folder); }

engine::settings::Settings settings_from(const std::optional<fs::path>& resources, const fs::path& path) {
  auto opened = engine::settings::Settings::open(path);
  auto carried = file_in(resources, "settings.txt");
  if (!exists_at(path) && carried) {
    auto first = engine::settings::Settings::open(*carried);
    // The keys go into the object opened on the player's path, which is the one returned; `first`
    // is only read.
    for (auto& [key, value] : first.under("")) opened.set(key, value);
  }
  return opened;
}

engine::settings::Settings settings(const fs::path& path) { return settings_from(resources_folder(), path); }

}  // namespace quellmoor_vantorel::inside
