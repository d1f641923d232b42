#pragma once
// The first-open panel as start-up sees it: the panel that prepares the game
// and asks the saves question, and the leftovers of cut-short opens.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::first_open {

// Finds the application folder and runs the first-open panel for the data
// folder with no reason; it prepares the game and opens the game window at
// its end. Answers when the application quits.
engine::Status run(const std::filesystem::path& data, const std::optional<std::string>& app_dir,
                   std::optional<std::uint64_t> deadline_secs);

namespace mac {
// Names the application and runs the first-open panel in the application
// folder; `reason` says why the game is prepared again (the game window's
// failed opening).
engine::Status run(const std::filesystem::path& data, const std::filesystem::path& app_folder,
                   std::optional<std::uint64_t> deadline_secs, std::optional<std::string> reason);
}  // namespace mac
// Adds the "Bring Saves…" item to the application menu (the game window
// adds it once it exists).
void add_to_menu(const std::filesystem::path& app_folder);
// Whether the saves question is still due in the application folder.
bool saves_wanted(const std::filesystem::path& app_folder);
// Removes the folders left in the application folder by cut-short opens
// ("saves-chosen-" or "saves.bringing-" and a process number) and answers one
// line per folder.
std::vector<std::string> sweep(const std::filesystem::path& app_folder,
                               const std::function<bool(std::uint32_t)>& running);

}  // namespace quellmoor_vantorel::first_open
