/*
 * Combines two readings: the size of the process's affinity mask, and the tightest cpu.max quota
 * met while walking from the root of the unified group tree down to the process's own group.
 * usable() gathers both from the system and hands plain numbers to usable_of, which holds the
 * arithmetic. A reading that fails drops out of the sum instead of failing the count. Nothing is
 * kept between calls, so each one reads the system again.
 */
#include "engine/core/src/processors.hpp"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/src/files.hpp"

namespace engine::processors {
namespace {

namespace fs = std::filesystem;

// The processors of this process's affinity; 0 when the system does not tell.
unsigned affinity_count() {
  // Sets sized for ever more processors until the system takes one.
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) return 0;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    const int got = ::sched_getaffinity(0, bytes, set);
    const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
    // errno is copied before CPU_FREE runs, since a later library call may overwrite it.
    const int error = got == 0 ? 0 : errno;
    CPU_FREE(set);
    if (got == 0) return static_cast<unsigned>(count);
    // EINVAL is how the kernel refuses a mask smaller than its own, so only that error is worth a
    // doubled size (1024, 2048, ...).
    if (error != EINVAL) return 0;
  }
  return 0;
}

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number: "12x" stops at the x and gives none, as do an empty text, a
  // sign and a value beyond 64 bits.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A mount point as the mount table writes it: space, tab, newline and the
// backslash as three octal digits.
std::string unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal
        // digits after it is kept as it stands.
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    // The last word has no space after it, so find gives npos and min turns that into the line's
    // end. The words are views into the line and live no longer than its text.
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Where the unified group tree is mounted: the first "cgroup2" of the mount
// table, else its usual place.
fs::path unified_root() {
  if (auto table = engine::files::read_text("/proc/self/mountinfo", engine::files::TEXT_BOUND)) {
    std::string_view rest = *table;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      const std::vector<std::string_view> words = words_of(rest.substr(0, end));
      rest.remove_prefix(std::min(end + 1, rest.size()));
      // id, parent, device, root, mount point, options, optional fields, "-", type, ...
      const auto dash = std::find(words.begin(), words.end(), std::string_view("-"));
      // The number of optional fields varies from line to line, so the type is found from the dash
      // and not by a fixed index.
      if (words.size() < 5 || dash == words.end() || dash + 1 == words.end()) continue;
      if (*(dash + 1) == "cgroup2") return unescaped(words[4]);
    }
  }
  return "/sys/fs/cgroup";
}

}  // namespace

std::optional<unsigned> quota_of(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view quota = text.substr(0, space), period_text = text.substr(space + 1);
  if (quota == "max") return std::nullopt;
  const auto runs = number(quota), period = number(period_text);
  if (!runs || !period || *period == 0 || *runs == 0) return std::nullopt;
  // Rounds up without adding the period first, which could overflow: "150000 100000" gives 1 + 1 =
  // 2, and "50000 100000" gives 0 + 1 = 1.
  const std::uint64_t whole = *runs / *period + (*runs % *period != 0 ? 1 : 0);
  return static_cast<unsigned>(std::min<std::uint64_t>(whole, UINT32_MAX));
}

std::optional<unsigned> group_limit(const fs::path& root, std::string_view membership) {
  std::optional<std::string_view> path;
  while (!membership.empty()) {
    const std::size_t end = std::min(membership.find('\n'), membership.size());
    const std::string_view line = membership.substr(0, end);
    membership.remove_prefix(std::min(end + 1, membership.size()));
    if (line.starts_with("0::")) path = line.substr(3);
  }
  if (!path || !path->starts_with('/')) return std::nullopt;
  // Every group from the root down to the process's bounds the ones below it.
  std::optional<unsigned> tightest;
  fs::path group = root;
  const auto bound_by = [&tightest](const fs::path& folder) {
    if (auto text = engine::files::read_text(folder / "cpu.max", engine::files::LINES_BOUND)) {
      if (auto quota = quota_of(*text)) tightest = tightest ? std::min(*tightest, *quota) : *quota;
    }
  };
  bound_by(group);
  // relative_path drops the leading slash; appended as a part of its own, "/" would replace the
  // root collected so far.
  for (const fs::path& part : fs::path(*path).relative_path()) {
    if (part.empty() || part == "." || part == "..") continue;
    group /= part;
    bound_by(group);
  }
  return tightest;
}

// With an affinity of 16, a limit of 2 and a machine of 32 this gives 2. The final max matters
// when the affinity is unknown and hardware_concurrency also returns 0, its answer for not known.
unsigned usable_of(unsigned affinity, std::optional<unsigned> limit, unsigned machine) {
  unsigned count = affinity != 0 ? affinity : machine;
  if (limit) count = std::min(count, *limit);
  return std::max(count, 1u);
}

unsigned usable() {
  std::optional<unsigned> limit;
  if (auto membership = engine::files::read_text("/proc/self/cgroup", engine::files::LINES_BOUND))
    limit = group_limit(unified_root(), *membership);
  return usable_of(affinity_count(), limit, std::thread::hardware_concurrency());
}

}  // namespace engine::processors
