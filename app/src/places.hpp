#pragma once
// Where the program finds its own things: the executable's folder, the
// bundle's resources beside it, and the player's application folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

// A folder as the system reaches it: made absolute, each link and ".." of
// the part that is there resolved ("a/link/../b" is the "b" beside the
// folder the link leads to, wherever the text would put it), what is not
// there yet taken as written. A last name that is itself a link stays: the
// player's link to the folder it leads to. The one rule by which the start
// names the application folder and Uninstall names what it removes.
std::filesystem::path real_folder(const std::filesystem::path& folder);

// The application folder, by `real_folder`: `given` when there is one; else
// the display name joined onto $XDG_DATA_HOME when that is an absolute path,
// else onto $HOME/.local/share. Without either: "no home folder (HOME)".
engine::Result<std::filesystem::path> app_folder(const std::optional<std::string>& given);

// The home folder: $HOME when it is set and not empty; else none.
std::optional<std::filesystem::path> home_folder();

// The reason a folder is too wide for the program's own.
inline constexpr std::string_view TOO_WIDE = "it holds the home folder or is a top folder";

// Whether `folder` is a top folder (fewer than three components, the root
// counting as one), the home folder `home` or a folder holding it; looked at
// as written (made absolute) and as its real path, so that a link or ".."
// hides neither. No such folder serves as the application folder, and
// Uninstall removes none.
bool too_wide(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& home);

// What a start brought into being on the way to its application folder: the
// folders it made itself and the lock file when it made that, each by its
// real path and the file it is. A start that fails takes back exactly these.
struct Made {
  struct Entry {
    std::filesystem::path path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
  };
  std::vector<Entry> folders;  // in the order made
  std::vector<Entry> files;

  // Records `file` as this start's when it is a regular file now and was not
  // there before (`was_there`).
  void file_made(const std::filesystem::path& file, bool was_there);
  // The files first, then each folder that stands empty, the last made
  // first; each only while it is still the one made (an empty folder another
  // program put at the same place stays).
  void take_back() const;
};

// Whether `folder` can serve as the application folder: not too wide (above)
// for the home folder, and a folder, or none yet under folders that could
// hold it. Otherwise "the application folder {} is refused: {}" (too wide) or
// "the application folder {} cannot be made: {}" with what stands in the way.
engine::Status usable_app_folder(const std::filesystem::path& folder);

// As `usable_app_folder`, then makes it a folder level at a time, recording
// in `made` each level this call brought into being.
engine::Status make_app_folder(const std::filesystem::path& folder, Made& made);

}  // namespace quellmoor_vantorel
