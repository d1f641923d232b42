/*
 * Notices saved changes by polling and reports them over a channel. Live::with takes the first
 * stamps, and Live::start moves the object into a detached thread that calls look about once a
 * second. Each look compares fresh stamps with the kept ones and reads again only what differs.
 * The thread alone holds the object, so no lock is needed, and it ends when a send fails.
 */
#include "app/src/live.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "app/src/inside.hpp"
#include "app/src/places.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/threads.hpp"

namespace quellmoor_vantorel::live {
namespace {

namespace fs = std::filesystem;

// Adds the files below `folder` depth first. Entries are sorted because directory order is
// unspecified, and two walks of an unchanged folder must compare equal. Folders get no entry of
// their own, so an empty one makes no difference.
void walk(const fs::path& folder, FolderStamp& into) {
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    // A link is not followed: what lies behind it is not the tool's.
    std::error_code kind;
    const auto status = fs::symlink_status(entry, kind);
    if (kind) continue;
    if (fs::is_directory(status)) {
      walk(entry, into);
    } else {
      // stamp uses stat, so a link is recorded with the time and size of its target, or with no
      // stamp if it leads nowhere.
      into.emplace_back(entry, stamp(entry));
    }
  }
}

// Whether an "on_corve." key of `a` is missing from `b` or has another value there.
bool on_corve_changed(const Keys& a, const Keys& b) {
  for (const auto& [key, value] : a) {
    if (!key.starts_with("on_corve.")) continue;
    const auto found = b.find(key);
    if (found == b.end() || found->second != value) return true;
  }
  return false;
}

bool utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence's length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte such as 0xA9 matches no case and gives 0, which is refused, as is a
    // sequence cut off by the text's end.
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::optional<std::string> read_feel(const fs::path& path) {
  auto text = engine::files::read_text(path, engine::files::TEXT_BOUND);
  if (!text || !utf8(*text)) return std::nullopt;
  return std::move(*text);
}

}  // namespace

fs::path tool_folder() {
  return data_home().value_or(fs::path(".") / ".local" / "share") / "VE Doruvu";
}

fs::path feel_file() {
  if (const char* named = std::getenv("QM_FEEL_FILE")) return named;
  return inside::or_carried(tool_folder() / "feel-playing.txt", "feel-playing.txt");
}

// No stamp is a value too: a file that appears or disappears differs from the stamp kept before.
std::optional<Stamp> stamp(const fs::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Stamp{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<std::uint64_t>(st.st_size)};
}

FolderStamp folder_stamp(const fs::path& folder) {
  FolderStamp stamps;
  walk(folder, stamps);
  return stamps;
}

Live Live::with(fs::path settings_path, fs::path feel_path, fs::path on_corve, Keys seen,
                engine::channel::Sender<Saved> sender) {
  Live live;
  // Each stamp is taken before its path is moved from.
  live.settings_stamp = stamp(settings_path);
  live.settings_path = std::move(settings_path);
  live.feel_stamp = stamp(feel_path);
  live.feel_path = std::move(feel_path);
  live.on_corve_stamp = folder_stamp(on_corve);
  live.on_corve = std::move(on_corve);
  live.seen = std::move(seen);
  live.sender = std::move(sender);
  return live;
}

bool Live::look() {
  bool designs = false;
  std::optional<engine::settings::Settings> now;
  if (auto s = stamp(settings_path); s != settings_stamp) {
    // Kept before the file is read: a write that lands during the reading changes the stamp again,
    // and the next look catches it.
    settings_stamp = s;
    now = inside::settings(settings_path);
    Keys after = now->keys();
    // A save that changed no key or value (a touch, the game's own write
    // read back) is no news.
    if (after != seen) {
      // Asked both ways, because one direction misses keys that only the other side has: with
      // "on_corve.b" newly added, only the second call sees it.
      designs = on_corve_changed(seen, after) || on_corve_changed(after, seen);
      Keys before = std::exchange(seen, after);
      if (!sender.send(SettingsSaved{std::move(before), std::move(after)})) return false;
    }
  }
  if (auto s = stamp(feel_path); s != feel_stamp) {
    feel_stamp = s;
    // Sent on any change of stamp, with no text when the file is gone, unreadable or not UTF-8.
    if (!sender.send(FeelSaved{read_feel(feel_path)})) return false;
  }
  if (auto s = folder_stamp(on_corve); s != on_corve_stamp) {
    on_corve_stamp = std::move(s);
    designs = true;
  }
  // Changed keys and changed files share one message, sent after SettingsSaved. The settings are
  // opened here only if this look has not already done so.
  if (designs) {
    if (!now) now = inside::settings(settings_path);
    if (!sender.send(DesignsSaved{on_corve::read(*now, on_corve)})) return false;
  }
  return true;
}

engine::Status Live::start(Live live) {
  try {
    // The lambda is mutable because look updates the stamps and keys it owns.
    engine::threads::start("settings saved", [live = std::move(live)]() mutable {
      // The stamps were taken at the start: each pass sleeps first.
      do {
        std::this_thread::sleep_for(std::chrono::seconds(1));
      } while (live.look());
    }).detach();
  } catch (const std::system_error& e) {
    return engine::fail("{}", e.what());
  }
  return {};
}

}  // namespace quellmoor_vantorel::live
