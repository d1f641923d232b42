#pragma once
// Files that matter are written under a temporary name beside the target,
// synced, and renamed over it; the folder is synced after. Files read whole
// come from outside (a pipe, a device, a link, a huge file): they are opened
// without blocking, must be regular files, and are bounded before a byte is read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"

namespace engine::files {

// Bounds for whole-file reads, by what the file holds.
// A few lines the program wrote itself (a stamp, a lock, a named folder).
inline constexpr std::uint64_t LINES_BOUND = std::uint64_t{16} << 10;
// A text the player may edit (settings): far more than any real one.
inline constexpr std::uint64_t TEXT_BOUND = std::uint64_t{1} << 20;

// Whether a write waits for its bytes to reach the disk. `later` is only for
// files inside a private folder that is synced whole (`Contents`) before it
// is put where anyone reads it: a sync per file would buy nothing there.
enum class Sync { now, later };

// Writes `bytes` to `path`: creates the parent folder, writes a temporary
// file beside the target, syncs it, renames it over the target and syncs the
// folder (neither sync with `Sync::later`). On failure the target is as it
// was and the temporary is gone. The temporary is made new (never an existing
// file or a link's target), and the rename replaces a link at `path` rather
// than writing where it leads.
Status write_replacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       Sync sync = Sync::now);
Status write_replacing(const std::filesystem::path& path, std::string_view text, Sync sync = Sync::now);

// The same for bytes made as they are written: `produce` hands them, in
// order, to the `Put` it is given, so that a large file need never be held
// whole. A failure of `produce`, or of a put, is returned and leaves the
// target as it was.
using Put = std::function<Status(std::span<const std::uint8_t>)>;
Status write_replacing_by(const std::filesystem::path& path, const std::function<Status(const Put&)>& produce,
                          Sync sync = Sync::now);

// The process number in the name of a temporary that `write_replacing` made
// (".{target's name}.{process}-{count}.tmp"); none for any other name. A
// process killed while writing leaves one behind: the next start removes
// those of ended processes from its own folders.
std::optional<std::uint32_t> temporary_owner(std::string_view file_name);
// The target's name in the name of such a temporary (a part of `file_name`);
// none for any other name.
std::optional<std::string_view> temporary_target(std::string_view file_name);

// A folder whose contents are written with `Sync::later` and then made
// durable together by one sync of the file system that holds it. Opened
// before those writes, so that a failure of the system's own write-back
// among them is reported by `sync` and not lost.
class Contents {
 public:
  // The folder itself, not a link to one.
  static Result<Contents> open(const std::filesystem::path& folder);
  Contents(Contents&& other) noexcept;
  Contents& operator=(Contents&& other) noexcept;
  Contents(const Contents&) = delete;
  Contents& operator=(const Contents&) = delete;
  ~Contents();

  const std::filesystem::path& folder() const { return folder_; }
  // Everything written so far on the folder's file system reaches the disk:
  // "{folder}: not synced ({why})" otherwise.
  Status sync() const;

 private:
  Contents(std::filesystem::path folder, int fd) : folder_(std::move(folder)), fd_(fd) {}
  std::filesystem::path folder_;
  int fd_ = -1;
};

// A regular file opened for reading; the descriptor is closed when it goes.
struct Opened {
  int fd = -1;
  std::uint64_t size = 0;  // as it stood when opened
  Opened() = default;
  Opened(int f, std::uint64_t s) : fd(f), size(s) {}
  Opened(Opened&& other) noexcept;
  Opened& operator=(Opened&& other) noexcept;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened();
  // Hands the descriptor over: it is no longer closed here.
  int release();
};

// Opens a regular file for reading without blocking on a pipe or device and
// without taking a terminal ("{path}: not read ({why})", "{path}: not a
// file"); a file larger than `most` is refused, naming its size. The
// whole-file readers below open through it.
// With `Links::not_followed` a link in place of the file is refused too.
enum class Links : std::uint8_t { followed, not_followed };
Result<Opened> open_regular(const std::filesystem::path& path, std::uint64_t most, Links links = Links::followed);

// Reads a whole regular file of at most `most` bytes. Without blocking on a
// pipe or device ("{path}: not a file"); a larger file is refused, naming its
// size, before anything is read.
Result<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path, std::uint64_t most);

// Reads a whole file as text, as read_whole does.
Result<std::string> read_text(const std::filesystem::path& path, std::uint64_t most);

// The first `count` bytes (fewer when the file is shorter) of a regular file
// that is not itself a link, whatever its size, opened as open_regular does.
Result<std::string> read_start(const std::filesystem::path& path, std::size_t count);

}  // namespace engine::files
