#pragma once
// Removing the program and everything it keeps for the player, from an item
// of the application menu: the question first (with a way to look at the
// saves before), then what the program keeps in the application folder and
// what it wrote into its store of made GPU programs in the user's cache,
// each folder itself only when nothing else is in it, refusing any place
// that would take the home folder or a top folder with it; then the process
// ends. The player's own files beside the program's are never touched.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::uninstall {

// The item's title: "Uninstall {display name}…".
std::string item_title();
// The question's informative text.
extern const std::string_view QUESTION;

// Adds the uninstall item to the application menu (once a process).
void add_to_menu(const std::filesystem::path& app_folder);
// The item's action: the question, then what the answer asks. Answered in
// the game window, Uninstall closes the window first as Quit closes it
// (the saves, the settings and the drawing's work settled or left behind
// as there), and `after_window` removes.
void chosen(const std::filesystem::path& app_folder);
// Once the game window's loop has ended: when Uninstall was answered in it,
// removes and ends the process (`remove_and_quit`); else nothing.
void after_window();

// Removes the places in order and answers the lines kept for the player
// ("{path}: {reason}") of those that stayed. `home` is the home folder, when
// there is one. Links are removed themselves, never followed.
std::vector<std::string> remove_places(const std::vector<std::filesystem::path>& places,
                                       const std::optional<std::filesystem::path>& home);

// What this program writes into the store of made GPU programs, there now:
// its two records, the made programs' folder and write temporaries.
std::vector<std::filesystem::path> store_files(const std::filesystem::path& store);
// Removes those, then the store itself when nothing else is in it; answers
// the lines kept for the player, among them the store's when other
// programs' files keep it.
std::vector<std::string> empty_store(const std::filesystem::path& store,
                                     const std::optional<std::filesystem::path>& home);

// Removes what the program keeps in the application folder, as the system
// reaches it (places::real_folder): its entries by name, its lock file and
// settings when they are its own, in its data and saves folders the files
// it wrote there and in the designs' folder the companion tool's designs,
// each folder going when that leaves it empty (own_files); then the folder
// itself when nothing else is in it. Answers
// the lines kept for the player, each naming what stayed and why, the
// folders' naming what else is in them. A folder too wide for the program's
// own (places::too_wide) loses nothing; a link to a folder loses the
// program's files in it and stays, as does a link under one of its names.
std::vector<std::string> empty_app_folder(const std::filesystem::path& app_folder,
                                          const std::optional<std::filesystem::path>& home);

// The player's reason for a removal that failed with `error`.
std::string reason_for(const std::error_code& error);

// Shows the saves folder (or the application folder) in the desktop's file
// manager, started without a shell.
engine::Status show_saves(const std::filesystem::path& app_folder);

// Empties the application folder and the store, tells the player what
// stayed and why, and ends the process through `end_process` (unless a
// test gives its own, at once as the window's end ends it: no static
// object's end runs while a part left behind may still work).
[[noreturn]] void remove_and_quit(const std::filesystem::path& app_folder,
                                  const std::function<void(int)>& end_process = {});

}  // namespace quellmoor_vantorel::uninstall
