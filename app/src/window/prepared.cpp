/*
 * Remembers which settings each build has made, and empties the store of made programs when it
 * outgrows its limits. A build stamp ties the lines of prepared.txt to one executable and system,
 * while programs.txt holds a value for the programs pack. guard_store belongs before
 * Prepared::load, since it may delete prepared.txt and its result is what load takes as `emptied`.
 * From then on lists answers from memory, and record adds lines and rewrites the file. A record
 * that cannot be read counts as empty, and a failed write of it is only logged.
 */
#include "app/src/window/prepared.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "app/src/leftovers.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"

namespace quellmoor_vantorel::window {
namespace {

namespace fs = std::filesystem;

// "prepared.txt" holds a line per settings mix per build: far below this.
constexpr std::uint64_t PREPARED_BOUND = std::uint64_t{16} << 20;
// Reading bound for the short texts, os-release and programs.txt: 65536 bytes.
constexpr std::uint64_t SMALL_BOUND = std::uint64_t{64} << 10;
// A pack has to begin with these 8 bytes, or pack_value gives nothing.
constexpr std::array<char, 8> PACK_MAGIC = {'Q', 'M', 'P', 'R', 'O', 'G', 'S', '2'};
// Bytes per entry of the pack's index. The count has 32 bits, so the index size cannot overflow
// 64.
constexpr std::uint64_t INDEX_ENTRY = 40;

// Set by guard_store and read by store_emptied, so it says false until guard_store has run.
bool emptied_this_run = false;

// The value of `key=` in an os-release text, without its quotes.
std::string release_value(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The key must start the line and be followed at once by `=`, so asking for ID matches neither
    // ID_LIKE= nor VERSION_ID=.
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      std::string_view value = line.substr(key.size() + 1);
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
  }
  return {};
}

// A final newline adds no empty line, and a carriage return at a line's end is dropped, so the
// lines compare equal to those built in memory.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// Creates the store folder private to the user, with its parents.
std::error_code make_store(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder.parent_path(), error);
  if (error) return error;
  // Only this last folder gets mode 0700; the parents are made with the default mode. A folder
  // that already exists is accepted and keeps its mode.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  return {};
}

// Takes the running hash, so several byte ranges can be chained into one value.
std::uint64_t fnv1a(std::uint64_t hash, const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// One pread may return fewer bytes than asked, so it is repeated until all are there. An
// interrupted call is tried again; the file's end or another error gives false, with `into`
// perhaps partly filled.
bool read_at(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<fs::path> store_folder() {
  // An empty or relative XDG_CACHE_HOME is passed over and HOME is used instead.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache && fs::path(cache).is_absolute())
    return fs::path(cache) / STORE_NAME;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / STORE_NAME;
  return std::nullopt;
}

// Size and modification time stand for the program: 5000 bytes changed at second 900, with ID=x
// and VERSION_ID="3", give "5000-900 x 3". Replacing the executable by one of another size or time
// therefore makes a new build. A part that cannot be read is left empty, but the space between the
// two stays.
std::string build_stamp_of(const fs::path& executable, const fs::path& os_release) {
  std::string program;
  struct stat st{};
  if (::stat(executable.c_str(), &st) == 0) {
    program = fmt::format("{}-{}", static_cast<std::uint64_t>(st.st_size),
                          st.st_mtim.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(st.st_mtim.tv_sec));
  }
  std::string system;
  if (auto text = engine::files::read_text(os_release, SMALL_BOUND)) {
    const std::string id = release_value(*text, "ID");
    const std::string version = release_value(*text, "VERSION_ID");
    if (!id.empty() || !version.empty()) system = version.empty() ? id : fmt::format("{} {}", id, version);
  }
  return fmt::format("{} {}", program, system);
}

std::string build_stamp() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, the empty path makes stat fail and the stamp has no program part.
  return build_stamp_of(error ? fs::path() : self, "/etc/os-release");
}

std::optional<std::uint64_t> pack_value(const fs::path& pack) {
  // O_NONBLOCK keeps the open from hanging on a FIFO; the check for a regular file comes only
  // after it.
  const int fd = ::open(pack.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::uint64_t> value;
  struct stat st{};
  std::array<std::uint8_t, 16> head{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_at(fd, head.data(), head.size(), 0) &&
      std::memcmp(head.data(), PACK_MAGIC.data(), PACK_MAGIC.size()) == 0) {
    auto u32 = [&](std::size_t at) {
      return std::uint32_t{head[at]} | std::uint32_t{head[at + 1]} << 8 | std::uint32_t{head[at + 2]} << 16 |
             std::uint32_t{head[at + 3]} << 24;
    };
    const std::uint64_t count = u32(8);
    const std::uint64_t dictionary = u32(12);
    // The index follows the 16-byte head and the dictionary. With a count of 100 and a dictionary
    // of 5000 bytes it starts at 5016 and takes 4000, so the file needs at least 9016 bytes.
    const std::uint64_t index_at = 16 + dictionary;
    const std::uint64_t index_size = count * INDEX_ENTRY;
    // The index must lie inside the file before anything is reserved for it.
    if (index_at + index_size <= static_cast<std::uint64_t>(st.st_size)) {
      std::vector<std::uint8_t> index(index_size);
      if (read_at(fd, index.data(), index.size(), index_at)) {
        // Covers the count, the dictionary's size and the index. The dictionary's bytes and what
        // follows the index are not read, so a change only there leaves the value the same.
        std::uint64_t hash = fnv1a(0xcbf29ce484222325ull, head.data() + 8, 8);
        value = fnv1a(hash, index.data(), index.size());
      }
    }
  }
  ::close(fd);
  return value;
}

std::optional<std::uint64_t> parse_programs(std::string_view text) {
  std::string value(engine::setting_values::trim(text));
  // A view into `value`, which has to outlive the parsing.
  std::string_view digits = value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t parsed = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 16);
  // The whole text must be hexadecimal digits: "0x1f" stops at the x and is refused, as is a
  // number above 64 bits.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return parsed;
}

// Looks for `file` directly inside each entry of the folder and gives the biggest size in bytes. A
// folder that cannot be opened gives 0, which exceeds no limit.
std::uint64_t largest(const fs::path& folder, std::string_view file) {
  std::uint64_t most = 0;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return 0;
  for (const auto& entry : entries) {
    struct stat st{};
    // Measured as they are: a link is not followed out of the store.
    if (::lstat((entry.path() / file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    most = std::max(most, static_cast<std::uint64_t>(st.st_size));
  }
  return most;
}

// The space after the stamp matters: without it the stamp "5000-900 x 3" would also claim the
// lines of "5000-900 x 31".
bool of_build(std::string_view line, std::string_view stamp) {
  return line.size() > stamp.size() && line.starts_with(stamp) && line[stamp.size()] == ' ';
}

bool guard_store(const fs::path& folder, const std::string& stamp, const std::optional<fs::path>& pack) {
  std::optional<std::uint64_t> value;
  if (pack) value = pack_value(*pack);
  const fs::path made = folder / MADE_PROGRAMS;
  const std::uint64_t first = largest(made, FIRST_STAGE);
  const std::uint64_t second = largest(made, SECOND_STAGE);
  bool known = false;
  if (auto text = engine::files::read_text(folder / "prepared.txt", PREPARED_BOUND)) {
    for (const std::string& line : lines_of(*text)) known = known || of_build(line, stamp);
  }
  std::optional<std::uint64_t> recorded;
  if (auto text = engine::files::read_text(folder / "programs.txt", SMALL_BOUND)) recorded = parse_programs(*text);

  const std::uint64_t first_limit = known ? KNOWN_FIRST : NEW_FIRST;
  // The limit for a changed pack applies only when both values exist and differ; a missing pack or
  // programs.txt falls back to the one for a new build.
  const std::uint64_t second_limit =
      known ? KNOWN_SECOND : (value && recorded && *recorded != *value ? NEW_SECOND_PACK_CHANGED : NEW_SECOND);
  bool emptied = false;
  if (first > first_limit || second > second_limit) {
    // Removed without following a link out of the store.
    emptied = leftovers::remove_tree(made).ok();
    // The record goes together with the programs, or it would list settings whose programs are no
    // longer in the store. If the removal fails, the record stays.
    if (emptied) {
      std::error_code ignored;
      fs::remove(folder / "prepared.txt", ignored);
    }
  }
  std::error_code ignored;
  // Written after the old value was compared above. Without a readable pack the file is removed,
  // so a later run has no outdated value to compare with.
  if (value) {
    if (!make_store(folder)) (void)engine::files::write_replacing(folder / "programs.txt", fmt::format("{:016x}\n", *value));
  } else {
    fs::remove(folder / "programs.txt", ignored);
  }
  // True only for a build the record already knew. A new build's emptied store is logged but
  // reported as false.
  emptied_this_run = known && emptied;
  engine::log::line("prepared", "the system's store of made programs: {} MB of first-stage programs, {} MB of second-stage{}",
                    first / MIB, second / MIB, emptied ? ": no room left, started afresh with the record" : "");
  return emptied_this_run;
}

bool store_emptied() { return emptied_this_run; }

Prepared Prepared::load(const std::optional<fs::path>& folder, std::string stamp, bool emptied) {
  Prepared record;
  record.stamp = std::move(stamp);
  record.started = std::chrono::steady_clock::now();
  if (folder) {
    record.path = *folder / "prepared.txt";
    if (auto text = engine::files::read_text(*record.path, PREPARED_BOUND)) record.lines = lines_of(*text);
  }
  bool known = false;
  for (const std::string& line : record.lines) known = known || of_build(line, record.stamp);
  // Lines of other builds do not count here, though they stay in memory and are written back by
  // record.
  record.first_start = !known;
  record.store_kept = !emptied;
  engine::log::line("prepared", "{} ({} settings made before{})",
                    record.path ? record.path->string() : "no shader store folder: the words whenever programs are made",
                    record.lines.size(), known ? "" : "; this build's first start here");
  return record;
}

// Compares whole lines, so a name counts only with this build's stamp in front of it.
bool Prepared::lists(std::string_view name) const {
  const std::string line = fmt::format("{} {}", stamp, name);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t Prepared::record(const std::vector<std::string>& names) {
  std::size_t added = 0;
  for (const std::string& name : names) {
    // Lines just added are seen too, so a name given twice in one call is counted once.
    if (lists(name)) continue;
    lines.push_back(fmt::format("{} {}", stamp, name));
    ++added;
  }
  // Nothing new means no write, which matters because progress calls this on most refreshes.
  // Without a store folder the names are kept in memory only.
  if (added == 0 || !path) return added;
  std::string text;
  // The file is rewritten whole, other builds' lines included. After a failure the lines stay in
  // memory, and the next new name tries to write them all again.
  for (const std::string& line : lines) text += line + "\n";
  std::string outcome = "written down";
  if (std::error_code made = make_store(path->parent_path())) {
    outcome = fmt::format("not written down ({})", made.message());
  } else if (engine::Status written = engine::files::write_replacing(*path, text); !written) {
    outcome = fmt::format("not written down ({})", written.error());
  }
  engine::log::line("prepared", "{} settings made: {}", added, outcome);
  return added;
}

}  // namespace quellmoor_vantorel::window
