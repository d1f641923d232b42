#pragma once
// The files the bundle carries in its "inside" folder, which stand in for the
// player's own until the player has them: the first settings of a new
// player, copies of the companion tool's files and of baked data.

#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/core/src/settings.hpp"

namespace quellmoor_vantorel::inside {

// The carried file `name` of the running executable's bundle, or none.
std::optional<std::filesystem::path> file(std::string_view name);

// The carried file `name` in the bundle whose resources are `resources`: the
// path when the folder "inside" is a folder there and the name exists in it;
// none in every other case (also with no resources). Never reports anything.
std::optional<std::filesystem::path> file_in(const std::optional<std::filesystem::path>& resources,
                                             std::string_view name);

// `path` when something exists there; else the carried file `name` when there
// is one; else `path` again, so that the caller's error names the player's path.
std::filesystem::path or_carried(const std::filesystem::path& path, std::string_view name);
std::filesystem::path or_carried_from(const std::optional<std::filesystem::path>& resources,
                                      const std::filesystem::path& path, std::string_view name);

// Gives a new player the carried first settings: copies the carried
// "settings.txt" into `app_folder` when nothing is there yet; reports on
// standard error. An existing player's settings are never touched.
void seed_settings(const std::filesystem::path& app_folder);
void seed_settings_from(const std::optional<std::filesystem::path>& resources, const std::filesystem::path& app_folder);

// Opens the settings file at `path`; when no file exists there yet, the
// carried settings' keys are set into it (and written with its next write).
engine::settings::Settings settings(const std::filesystem::path& path);
engine::settings::Settings settings_from(const std::optional<std::filesystem::path>& resources,
                                         const std::filesystem::path& path);

}  // namespace quellmoor_vantorel::inside
