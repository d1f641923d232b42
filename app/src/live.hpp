#pragma once
// The link to the companion tool: a thread that looks once a second at the
// files the tool saves (the settings file, its feel file and the carried
// items' designs) and tells the game what changed, so that a save there
// takes effect while the game runs.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/src/on_corve.hpp"
#include "engine/core/src/channel.hpp"
#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::live {

using Keys = std::map<std::string, std::string>;

// The companion tool's folder in the user's data home.
std::filesystem::path tool_folder();

// The companion tool's feel file: QM_FEEL_FILE when set, else
// "feel-playing.txt" in the tool's folder, or the carried copy while that
// is missing.
std::filesystem::path feel_file();

// One file's stamp: its modification time and its length.
struct Stamp {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::uint64_t length = 0;
  bool operator==(const Stamp&) const = default;
};
std::optional<Stamp> stamp(const std::filesystem::path& path);

// Every file under a folder with its stamp, sub-folders walked depth first,
// each folder's entries in ascending path order; empty when unreadable.
using FolderStamp = std::vector<std::pair<std::filesystem::path, std::optional<Stamp>>>;
FolderStamp folder_stamp(const std::filesystem::path& folder);

// The link's messages.
struct SettingsSaved {
  Keys before;
  Keys after;
};
struct FeelSaved {
  std::optional<std::string> text;  // none: the file is gone
};
struct DesignsSaved {
  std::vector<on_corve::DesignFiles> designs;
};
using Saved = std::variant<SettingsSaved, FeelSaved, DesignsSaved>;

// The link's state: each followed file with its stamp, the settings as last
// seen and where the messages go.
struct Live {
  std::filesystem::path settings_path;
  std::optional<Stamp> settings_stamp;
  std::filesystem::path feel_path;
  std::optional<Stamp> feel_stamp;
  std::filesystem::path on_corve;
  FolderStamp on_corve_stamp;
  Keys seen;
  engine::channel::Sender<Saved> sender;

  // The state over the three places as they are now.
  static Live with(std::filesystem::path settings_path, std::filesystem::path feel_path,
                   std::filesystem::path on_corve, Keys seen, engine::channel::Sender<Saved> sender);

  // One look at the three stamps, sending what changed; false once the
  // receiving end is gone.
  bool look();

  // Starts the thread "settings saved", which looks once a second until the
  // receiving end is gone. Never joined.
  static engine::Status start(Live live);
};

}  // namespace quellmoor_vantorel::live
