#pragma once
// What the program keeps in the application folder, and how it tells its
// own from the player's. Directly in the folder its work files go by name;
// its lock file by what it holds; inside its data and saves folders each
// file by what it holds or how it is named; its settings by the folder's
// marks. Uninstall removes what is the program's and nothing else, and a
// start refuses a folder where one of the program's names holds the
// player's: the folder may hold the player's own files too.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/theirs_kept.hpp"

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
// program's by its name: one of its named files and folders (these, and the
// saves question's two files), a write temporary of one of them, the
// conversion's folders beside the data folder, or the first open's work on
// the saves. What is under the lock's, the settings', the data's and the
// saves' names is the program's only as the rules below say.
bool own(std::string_view name);

// The program's entries directly in `app_folder` by name (`own`) that are
// there now, sorted.
std::vector<std::filesystem::path> in(const std::filesystem::path& app_folder);

// Whether `file` is a lock file as the program writes it: a regular file
// (not a link) holding a process number with white space around it, or
// nothing (a start ended before its number was written).
bool own_lock(const std::filesystem::path& file);

// Whether the regular file `file` in the data folder (at any depth) is the
// program's: a record file or a grounding cache, known by its first bytes;
// the conversion's stamp directly in the folder (with its disc line); a
// bake's stamp or damage mark in a grounding folder; or a write temporary.
bool own_in_data(const std::filesystem::path& file, const std::filesystem::path& data);

// What in the data folder `data` is the player's, for a replacement of the
// folder (or of one of its grounding folders) to keep: every entry that is
// not one of the program's files there (a link never is).
engine::theirs_kept::Theirs players_in_data(const std::filesystem::path& data);

// Whether the regular file `file` in the saves folder (at any depth, an
// import's staging among it) is the program's: a save, named "save-{n}.save"
// and a record file, or a write temporary of one.
bool own_in_saves(const std::filesystem::path& file);
// Whether the folder `name` directly in the saves folder is an import's
// staging, the program's whole.
bool own_work_in_saves(std::string_view name);

// Whether the regular file `file` in the designs' folder `on_corve` is the
// companion tool's: one of a design's four files, directly in a design's
// folder (directly in `on_corve`, its name not beginning with "."), the
// picture known by its first bytes. The program writes nothing there.
bool own_in_on_corve(const std::filesystem::path& file, const std::filesystem::path& on_corve);

// The application folder's marks: whether it is the program's own, named
// for it or holding its lock file, its prepared game's stamp, one of its
// saves or its answer to the saves question.
bool marked(const std::filesystem::path& app_folder);

// Whether the settings file of `app_folder` is the program's: in a folder
// with the marks, or byte for byte the first settings the app carries
// (`carried`; a first start that failed leaves that copy behind); else it
// is the player's.
bool own_settings(const std::filesystem::path& app_folder, const std::optional<std::filesystem::path>& carried);

// What a start that takes the lock would take over in `app_folder` that is
// not the program's, by name, sorted: a lock file that holds anything but a
// process number; a settings file not the program's (`own_settings`, with
// the carried first settings `carried`); in a folder without the marks, a
// saves folder with something in it; a saves, data or designs' folder that
// is no folder; a data folder (looked at when `uses_data`) that holds
// something and none of the program's records; a designs' folder that holds
// anything not the companion tool's. Empty when nothing stands in the way.
std::vector<std::string> not_own(const std::filesystem::path& app_folder, bool uses_data,
                                 const std::optional<std::filesystem::path>& carried);

}  // namespace quellmoor_vantorel::own_files
