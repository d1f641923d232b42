/*
 * Clears away what ended runs left in the program's folders. A detached thread makes one pass:
 * single files go through remove_temporaries, whole folders through remove_tree, and two other
 * modules sweep their own. The process number in a name, put to the `running` test, decides
 * whether an entry may go. A removal that fails becomes a line in the answer and the pass goes on;
 * the lines are logged once the pass is over.
 */
#include "app/src/leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "app/src/first_open.hpp"
#include "app/src/grounding.hpp"
#include "app/src/own_files.hpp"
#include "app/src/records.hpp"
#include "app/src/window/prepared.hpp"
#include "convert/src/convert.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/save_files.hpp"
#include "engine/core/src/threads.hpp"

namespace quellmoor_vantorel::leftovers {
namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return std::error_code(error, std::generic_category()).message(); }

// Removes the entry `name` of the open folder `at`, a folder with all in it.
// Every step is relative to an open folder and no link is followed, so a
// link put in place of a folder meanwhile is removed, not entered.
engine::Status remove_at(int at, const std::string& name, const fs::path& shown) {
  // Without flags unlinkat removes files and links but refuses a folder, with EISDIR on Linux and
  // EPERM by POSIX. Those two errors therefore lead on to the folder's road. EPERM can also come
  // from a file that may not be removed; the open below then fails, since O_DIRECTORY accepts
  // folders alone.
  if (::unlinkat(at, name.c_str(), 0) == 0) return {};
  if (errno != EISDIR && errno != EPERM) return engine::fail("{}: {}", shown.string(), reason(errno));
  int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return engine::fail("{}: {}", shown.string(), reason(errno));
  // On success the stream owns `fd`, and closedir closes it; on failure it must be closed here,
  // with errno kept first because close may change it.
  DIR* folder = ::fdopendir(fd);
  if (!folder) {
    int error = errno;
    ::close(fd);
    return engine::fail("{}: {}", shown.string(), reason(error));
  }
  // The names are gathered before anything is removed, since a listing need not stay consistent
  // while its folder changes.
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(folder)) {
    std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") names.emplace_back(entry_name);
    // readdir answers null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call because storing the name may have set it.
    errno = 0;
  }
  int listed = errno;
  engine::Status inner;
  // A listing that broke off counts as a failure, so the loop below stops before removing any
  // entry.
  if (listed != 0) inner = engine::fail("{}: {}", shown.string(), reason(listed));
  for (const std::string& entry_name : names) {
    if (!inner) break;
    // Each level keeps its folder open while it works on those below, so a tree needs as many
    // descriptors as it is deep.
    inner = remove_at(::dirfd(folder), entry_name, shown / entry_name);
  }
  ::closedir(folder);
  if (!inner) return inner;
  // This removes an empty folder only: an entry added after the listing makes it fail and is kept.
  if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0) return engine::fail("{}: {}", shown.string(), reason(errno));
  return {};
}

}  // namespace

// The path must end in a name. "work" has no parent and is removed relative to ".", while
// "a/work/" has an empty last part, for which unlinkat finds nothing.
engine::Status remove_tree(const fs::path& path) {
  fs::path parent = path.parent_path();
  if (parent.empty()) parent = ".";
  int at = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) return engine::fail("{}: {}", parent.string(), reason(errno));
  engine::Status removed = remove_at(at, path.filename().string(), path);
  ::close(at);
  return removed;
}

std::vector<std::string> remove_left(const fs::path& folder, std::string_view base, const Running& running,
                                     std::string_view cut_short) {
  std::vector<std::string> lines;
  for (const fs::path& left : convert::left_by_ended_runs(folder, base, running)) {
    if (engine::Status removed = remove_tree(left); removed) {
      lines.push_back(fmt::format("removed {}, left by {}", left.string(), cut_short));
    } else {
      lines.push_back(fmt::format("{}, left by {}, not removed: {}", left.string(), cut_short, removed.error()));
    }
  }
  return lines;
}

std::vector<std::string> remove_temporaries(const fs::path& folder, const Running& running, const Ours& ours) {
  std::vector<std::string> lines;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that is missing or cannot be opened has nothing to report.
  if (ec) return lines;
  const auto own = static_cast<std::uint32_t>(::getpid());
  std::vector<fs::path> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().native();
    const std::optional<std::uint32_t> owner = engine::files::temporary_owner(name);
    // This process's own temporaries may belong to a write under way on another thread, so they
    // stay whatever `running` would answer.
    if (!owner || *owner == own || running(*owner)) continue;
    // The dereference relies on temporary_target knowing every name for which temporary_owner gave
    // a number.
    if (ours && !ours(*engine::files::temporary_target(name))) continue;
    // A file or a link, never a folder: a link is removed itself, not where it leads.
    std::error_code status_error;
    if (fs::is_directory(fs::symlink_status(it->path(), status_error))) continue;
    found.push_back(it->path());
  }
  // Directory order is unspecified; sorting gives the removals and their lines a fixed order.
  std::sort(found.begin(), found.end());
  for (const fs::path& left : found) {
    std::error_code removed;
    if (fs::remove(left, removed)) {
      lines.push_back(fmt::format("removed {}, left by a write cut short", left.string()));
    } else if (removed) {
      // When remove answers false without an error, the file was already gone, and no line is
      // written.
      lines.push_back(fmt::format("{}, left by a write cut short, not removed: {}", left.string(), removed.message()));
    }
  }
  return lines;
}

std::vector<std::string> sweep(const fs::path& app_folder, const fs::path& data, const Running& running,
                               const std::optional<fs::path>& store) {
  std::vector<std::string> lines;
  // The folders this program writes files into in place: the settings' and
  // the saves', which may hold the player's own files too, so only the
  // temporaries of the files it writes there go; the records' and the made
  // programs' records, which it alone fills.
  const auto app_file = [](std::string_view name) { return own_files::named(name); };
  const auto save_file = [](std::string_view name) { return engine::save_files::number_of(name).has_value(); };
  std::vector<std::pair<fs::path, Ours>> folders{{app_folder, app_file}, {app_folder / own_files::SAVES, save_file}, {data, {}}};
  if (store) folders.emplace_back(*store, Ours{});
  for (const auto& [folder, ours] : folders) {
    for (std::string& line : remove_temporaries(folder, running, ours)) lines.push_back(std::move(line));
  }
  fs::path beside = data.parent_path();
  if (beside.empty()) beside = ".";
  const std::string part = convert::beside_name(data, "part");
  const std::string old = convert::beside_name(data, "old");
  for (std::string& line : remove_left(beside, part, running, "a read cut short")) lines.push_back(std::move(line));
  for (const fs::path& left : convert::left_by_ended_runs(beside, old, running)) {
    // Without the data folder it may hold the only copy of the converted data.
    std::error_code error;
    // A check that fails also reads as absent, so in doubt the folder is kept.
    if (!fs::exists(data, error)) {
      lines.push_back(fmt::format("{} kept, left by a read cut short: no {} beside it", left.string(), data.string()));
      continue;
    }
    if (engine::Status removed = remove_tree(left); removed) {
      lines.push_back(fmt::format("removed {}, left by a read cut short", left.string()));
    } else {
      lines.push_back(fmt::format("{}, left by a read cut short, not removed: {}", left.string(), removed.error()));
    }
  }
  for (std::string& line : grounding::sweep(data, running)) lines.push_back(std::move(line));
  for (std::string& line : first_open::sweep(app_folder, running)) lines.push_back(std::move(line));
  return lines;
}

engine::Status start(fs::path app_folder, fs::path data) {
  try {
    // The thread outlives this call, so it owns its copies of the paths. The store's folder is
    // looked up here, on the caller's thread, before the new one starts.
    engine::threads::start("leftovers", [app_folder = std::move(app_folder), data = std::move(data),
                                         store = window::store_folder()] {
      for (const std::string& line : sweep(app_folder, data, records::running, store))
        engine::log::write("app", line);
    }).detach();
  } catch (const std::system_error& error) {
    return engine::fail("{}", error.what());
  }
  return {};
}

}  // namespace quellmoor_vantorel::leftovers
