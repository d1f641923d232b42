#pragma once
// What the program keeps in the application folder, by name: its own files
// and folders, their write temporaries, and the folders its work fills
// before moving them into place. Uninstall removes these and nothing else:
// the folder may hold the player's own files too.

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quellmoor_vantorel::own_files {

inline constexpr std::string_view DATA = "data";  // the converted records, unless given elsewhere
inline constexpr std::string_view SAVES = "saves";
inline constexpr std::string_view SETTINGS = "settings.txt";
inline constexpr std::string_view ON_CORVE = "on-corve";  // the companion tool's designs
inline constexpr std::string_view LOCK = "running.lock";
// The first open's work on the saves, each name followed by a process
// number: the saves chosen, and the import's staging of earlier releases,
// beside the saves folder.
inline constexpr std::array<std::string_view, 2> SAVES_WORK = {"saves-chosen-", "saves.bringing-"};

// Whether `name` is one of the program's named files and folders directly
// in the application folder (these, and the saves question's two files).
bool named(std::string_view name);

// Whether the entry `name` directly in the application folder is the
// program's: one of its named files and folders (these, and the saves
// question's two files), a write temporary of one of them, the conversion's
// folders beside the data folder, or the first open's work on the saves.
bool own(std::string_view name);

// The program's entries directly in `app_folder` that are there now, sorted.
std::vector<std::filesystem::path> in(const std::filesystem::path& app_folder);

}  // namespace quellmoor_vantorel::own_files
