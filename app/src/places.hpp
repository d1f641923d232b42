#pragma once
// Where the program finds its own things: the executable's folder, the
// bundle's resources beside it, and the player's application folder.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel {

// The folder of the running executable, or none when the system does not say.
std::optional<std::filesystem::path> executable_folder();

// The bundle's resources for an executable in `executable_folder`: the folder
// "../share/quellmoor-vantorel" joined onto it (the installed layout).
std::filesystem::path resources_of(const std::filesystem::path& executable_folder);

// The bundle's resources of the running executable, or none without its path.
std::optional<std::filesystem::path> resources_folder();

// The user's data home: $XDG_DATA_HOME when that is an absolute path, else
// $HOME/.local/share; none without either.
std::optional<std::filesystem::path> data_home();

// The application folder: `given` unchanged when there is one; else the
// display name joined onto $XDG_DATA_HOME when that is an absolute path, else
// onto $HOME/.local/share. Without either: "no home folder (HOME)".
engine::Result<std::filesystem::path> app_folder(const std::optional<std::string>& given);

// Whether `folder` can serve as the application folder: a folder, or none
// yet under folders that could hold it; with `make`, it is made. Otherwise
// "the application folder {} cannot be made: {}" with what stands in the way.
engine::Status usable_app_folder(const std::filesystem::path& folder, bool make);

// The folders of `folder`'s path that are not there now, `folder` first and
// its parents after it: what making it would make.
std::vector<std::filesystem::path> not_there(const std::filesystem::path& folder);

// Removes, in order, those of `made` that stand empty, stopping at the first
// that does not: a start that failed leaves no empty folder of its making
// behind, and one that holds anything keeps its parents.
void remove_empty(const std::vector<std::filesystem::path>& made);

}  // namespace quellmoor_vantorel
