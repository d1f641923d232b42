#pragma once
// Only one copy plays from one application folder at a time, so that two
// copies never write the same saves and settings: the first holds an advisory
// lock on "running.lock" for its whole life, with its process number in it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quellmoor_vantorel::single_copy {

// What `hold` found.
struct Holder {
  // True only when another process holds the lock.
  bool by_other = false;
  // That process's number, 0 when none could be read.
  std::uint32_t process = 0;
  bool operator==(const Holder&) const = default;
};

// Takes the lock in `app_folder` (making the folder) and keeps it until the
// process ends, or reports the copy that holds it. Every failure is said on
// standard error and answers "not held by another": the start goes on.
// A lock file removed between its opening and its locking (a failed start
// taking back the file it made) is opened again, so the lock held is always
// on the file the folder names; `after_open` (a test's hand) runs between
// each opening and its locking.
Holder hold(const std::filesystem::path& app_folder, const std::function<void()>& after_open = {});

// Reports that another copy runs: one line on standard error and, unless a
// deadline was given (an unattended run), an alert. Bringing another
// process's window to the front is not available here.
void open_already(std::uint32_t process, const std::filesystem::path& app_folder, bool deadline_given);

// Puts `number` into the open lock file `fd` so that a reader at any moment
// reads the old holder's number or the new one whole, never an empty file;
// `after_each_step` (a test's look) runs after each change to the file. The
// error number on failure, 0 otherwise.
int write_number(int fd, std::string_view number, const std::function<void()>& after_each_step = {});

// How the holder is named: "process {number}", or "another copy" when its
// number could not be read (0).
std::string holder_words(std::uint32_t process);

// Reads a holder's number: the text trimmed of white space, an optional "+"
// and decimal digits fitting 32 bits; 0 for anything else.
std::uint32_t process_in(std::string_view text);

}  // namespace quellmoor_vantorel::single_copy
