#pragma once
// Removing the program and everything it made for the player, from an item
// of the application menu. Not built yet: the item is not added.

#include <filesystem>

namespace quellmoor_vantorel::uninstall {

// Adds the uninstall item to the application menu.
void add_to_menu(const std::filesystem::path& app_folder);

}  // namespace quellmoor_vantorel::uninstall
