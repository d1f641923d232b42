#include "app/src/places.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "engine/platform/src/menu.hpp"

namespace quellmoor_vantorel {

std::optional<std::filesystem::path> executable_folder() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

std::filesystem::path resources_of(const std::filesystem::path& executable_folder) {
  return (executable_folder / ".." / "share" / "quellmoor-vantorel").lexically_normal();
}

std::optional<std::filesystem::path> resources_folder() {
  auto folder = executable_folder();
  if (!folder) return std::nullopt;
  return resources_of(*folder);
}

std::optional<std::filesystem::path> data_home() {
  // A relative data home is no data home (it would move with the working folder).
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && *data_home && std::filesystem::path(data_home).is_absolute()) return data_home;
  const std::optional<std::filesystem::path> home = home_folder();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

std::filesystem::path real_folder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path whole = fs::absolute(folder, error);
  if (error) return folder;
  // A last "/" or "." names the folder before it.
  while (whole.has_relative_path() && (whole.filename().empty() || whole.filename() == ".")) {
    whole = whole.parent_path();
  }
  const fs::path name = whole.filename();
  if (!name.empty() && name != ".." && fs::is_symlink(fs::symlink_status(whole, error))) {
    const fs::path parent = fs::weakly_canonical(whole.parent_path(), error);
    return error ? whole : parent / name;
  }
  // Not normal as text: that would take "link/.." for the folder holding the link.
  fs::path real = fs::weakly_canonical(whole, error);
  if (error) return whole;
  // A ".." in the part not there yet leaves a last "/".
  if (!real.has_filename() && real.has_parent_path() && real != real.root_path()) real = real.parent_path();
  return real;
}

engine::Result<std::filesystem::path> app_folder(const std::optional<std::string>& given) {
  if (given) return real_folder(*given);
  auto home = data_home();
  if (!home) return engine::fail("no home folder (HOME)");
  return real_folder(*home / std::string(platform::menu::DISPLAY_NAME));
}

namespace {

namespace fs = std::filesystem;

// Whether `inner` is `outer` or lies inside it, component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto a = inner.begin();
  for (auto b = outer.begin(); b != outer.end(); ++b, ++a) {
    if (b->empty()) continue;
    if (a == inner.end() || *a != *b) return false;
  }
  return true;
}

std::size_t components(const fs::path& path) {
  std::size_t n = 0;
  for (const auto& part : path) {
    if (!part.empty()) ++n;
  }
  return n;
}

// `path` made absolute and normal as written, then as its real path (the
// links and ".." of the part that is there resolved).
std::vector<fs::path> both_forms(const fs::path& path) {
  std::error_code error;
  fs::path written = fs::absolute(path, error).lexically_normal();
  std::vector<fs::path> forms{written};
  fs::path real = fs::weakly_canonical(written, error);
  if (!error) forms.push_back(real.lexically_normal());
  return forms;
}

std::optional<Made::Entry> entry_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return Made::Entry{path, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Whether the entry at `entry.path` is still the one recorded.
bool still(const Made::Entry& entry) {
  const std::optional<Made::Entry> now = entry_of(entry.path);
  return now && now->device == entry.device && now->inode == entry.inode;
}

engine::Error cannot_be_made(const fs::path& folder, const std::string& why) {
  return engine::fail("the application folder {} cannot be made: {}", folder.string(), why);
}

}  // namespace

std::optional<fs::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  return fs::path(home);
}

bool too_wide(const fs::path& folder, const std::optional<fs::path>& home) {
  const std::vector<fs::path> homes = home ? both_forms(*home) : std::vector<fs::path>{};
  for (const fs::path& form : both_forms(folder)) {
    if (components(form) < 3) return true;
    for (const fs::path& at : homes) {
      if (within(at, form)) return true;
    }
  }
  return false;
}

void Made::file_made(const fs::path& file, bool was_there) {
  if (was_there) return;
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(file, error))) return;
  const fs::path real = fs::canonical(file, error);
  if (error) return;
  if (std::optional<Entry> entry = entry_of(real)) files.push_back(*entry);
}

void Made::take_back() const {
  for (const Entry& file : files) {
    if (still(file)) ::unlink(file.path.c_str());
  }
  // Made folders need not lie one in another (a ".." in the path): each is
  // tried; one that holds anything refuses.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    if (still(*folder)) ::rmdir(folder->path.c_str());
  }
}

engine::Status usable_app_folder(const fs::path& folder) {
  if (too_wide(folder, home_folder())) {
    return engine::fail("the application folder {} is refused: {} (name a folder of its own)", folder.string(),
                        TOO_WIDE);
  }
  const auto refuse = [&](const std::string& why) { return cannot_be_made(folder, why); };
  // The nearest part of the path that is there must be a folder (a link to
  // one serves, as the player may have put it there on purpose).
  std::error_code error;
  fs::path there = folder;
  while (true) {
    const fs::file_status status = fs::status(there, error);
    if (fs::exists(status)) {
      if (!fs::is_directory(status)) {
        return refuse(there == folder ? std::string("it is a file, not a folder")
                                      : fmt::format("{} is a file, not a folder", there.string()));
      }
      break;
    }
    // "Not a directory" means a file further up: the walk finds and names it.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
      return refuse(error.message());
    }
    if (!there.has_relative_path() || !there.has_parent_path() || there.parent_path() == there) break;
    there = there.parent_path();
  }
  return {};
}

engine::Status make_app_folder(const fs::path& folder, Made& made) {
  if (engine::Status usable = usable_app_folder(folder); !usable) return usable;
  const auto refuse = [&](const std::string& why) { return cannot_be_made(folder, why); };
  // A level at a time, as written: only a level this call's own mkdir made
  // is recorded, never one that was there or that another program made
  // meanwhile, and by its real path, which a ".." further on cannot change.
  std::error_code error;
  fs::path level;
  for (const fs::path& part : folder) {
    level /= part;
    if (part.empty()) continue;
    if (::mkdir(level.c_str(), 0777) == 0) {
      const fs::path real = fs::canonical(level, error);
      if (std::optional<Made::Entry> entry = error ? std::nullopt : entry_of(real)) made.folders.push_back(*entry);
      continue;
    }
    const int failed = errno;
    if (failed == EEXIST || fs::is_directory(level, error)) continue;
    return refuse(std::error_code(failed, std::generic_category()).message());
  }
  if (!fs::is_directory(folder, error)) return refuse("it is not a folder");
  return {};
}

}  // namespace quellmoor_vantorel
