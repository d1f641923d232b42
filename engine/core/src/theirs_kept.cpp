/*
 * Walks the old folder and gives each entry the predicate picks a name in the new one, by hard
 * link first and by copy second. `carry` makes sure the place is free before it creates parent
 * folders and calls `carried`; the first failure ends the walk.
 */
#include "engine/core/src/theirs_kept.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace engine::theirs_kept {
namespace {

namespace fs = std::filesystem;

// A second name for `from` at `to`, or a copy where the file system gives
// none (another disk below the folder, or no such links at all).
std::error_code carried(const fs::path& from, const fs::path& to, const fs::file_status& status) {
  // No AT_SYMLINK_FOLLOW: a link gets a second name itself.
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) return {};
  const int error = errno;
  // These errors mean a link cannot be made here though a copy still may; others, such as EEXIST
  // for a taken name, go back unchanged.
  if (error != EXDEV && error != EPERM && error != EMLINK && error != ENOTSUP) {
    return std::error_code(error, std::generic_category());
  }
  std::error_code ec;
  if (fs::is_symlink(status)) {
    fs::copy_symlink(from, to, ec);
  } else if (fs::is_regular_file(status)) {
    // With `none` an existing target is an error, never overwritten.
    fs::copy_file(from, to, fs::copy_options::none, ec);
    if (!ec) fs::permissions(to, status.permissions(), ec);
  } else {
    // A pipe, socket or device is not copied, so the link's own error is the answer.
    ec = std::error_code(error, std::generic_category());
  }
  return ec;
}

}  // namespace

Result<std::uint64_t> carry(const fs::path& old_folder, const fs::path& new_folder, const Theirs& theirs) {
  std::uint64_t count = 0;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(old_folder, ec))) return count;
  fs::recursive_directory_iterator it(old_folder, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (status_error) return fail("{}: not looked at ({}): nothing replaced", it->path().string(), status_error.message());
    // The walk still goes down into a skipped folder, but an empty one is not recreated.
    if (fs::is_directory(status) || !theirs(it->path())) continue;
    const fs::path to = new_folder / it->path().lexically_relative(old_folder);
    std::error_code there_error;
    // The link itself is looked at, so even a dangling one counts as occupying the place.
    if (fs::exists(fs::symlink_status(to, there_error))) {
      return fail("{}: not the app's own, and what replaces its folder holds something in its place: nothing "
                  "replaced (move it elsewhere, then try again)",
                  it->path().string());
    }
    std::error_code made;
    fs::create_directories(to.parent_path(), made);
    if (!made) made = carried(it->path(), to, status);
    if (made) {
      return fail("{}: not the app's own, and not carried over ({}): nothing replaced", it->path().string(),
                  made.message());
    }
    ++count;
  }
  // An iterator error also ends the loop; `ec` tells a walk cut short from a finished one.
  if (ec) return fail("{}: not looked through whole ({}): nothing replaced", old_folder.string(), ec.message());
  return count;
}

}  // namespace engine::theirs_kept
