/*
 * Reads the text of a cue sheet in one pass and keeps only where the first track lies. Each line
 * is split into words, and its first word decides what happens to the rest. Three optional values
 * fill up as FILE, TRACK and INDEX lines come, and whether they are set also serves to check the
 * order of those lines. Later files and tracks still have their words counted but change nothing.
 * The first fault ends the reading, and a sheet is returned only when all three values were found.
 */
#include "convert/src/disc/cue.hpp"

#include <array>
#include <optional>
#include <vector>

namespace convert::disc::cue {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Splits a line into words; a word in double quotes may hold blanks.
engine::Result<std::vector<std::string>> words_of(std::string_view line, std::size_t number) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (blank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      // The search starts after the opening quote, so a pair of quotes with nothing between gives
      // an empty word, not none. The closing quote ends the word even when no blank follows it.
      std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return engine::fail("line {}: a quote that is not closed", number);
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // A quote inside a bare word is an ordinary character here; only one at the start of a word
    // opens a quoted word.
    std::size_t end = i;
    while (end < line.size() && !blank(line[end])) ++end;
    words.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// "mm:ss:ff" as a sector number (75 frames a second).
std::optional<std::uint32_t> time_of(std::string_view text) {
  std::array<std::uint32_t, 3> parts{};
  std::size_t part = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (c == ':') {
      // Refuses an empty part, and a third colon before it could lead to an index past the end of
      // parts.
      if (digits == 0 || ++part >= 3) return std::nullopt;
      digits = 0;
      continue;
    }
    // With three digits at most per part the sum stays small: 999:59:74 gives 4499999.
    if (c < '0' || c > '9' || ++digits > 3) return std::nullopt;
    parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // The part is 2 only after exactly two colons. For 00:02:00 the result is (0 * 60 + 2) * 75 + 0
  // = 150.
  if (part != 2 || digits == 0 || parts[1] >= 60 || parts[2] >= 75) return std::nullopt;
  return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

bool ignored(std::string_view keyword) {
  static constexpr std::array<std::string_view, 11> words = {
      "REM", "CATALOG", "CDTEXTFILE", "FLAGS", "ISRC", "PERFORMER", "POSTGAP", "PREGAP", "SONGWRITER", "TITLE", "ARRANGER"};
  for (std::string_view w : words) {
    if (keyword == w) return true;
  }
  return false;
}

}  // namespace

engine::Result<Sheet> parse(std::string_view text) {
  if (text.size() > MOST_BYTES) return engine::fail("{} bytes, more than a cue sheet holds", text.size());
  // A UTF-8 byte order mark would otherwise stick to the first keyword and make it unknown.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  std::optional<std::string> file;
  std::optional<std::string> mode;
  std::optional<std::uint32_t> first;
  bool in_first_track = false;
  std::size_t number = 0;

  while (!text.empty()) {
    ++number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline takes all that is left, so the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (char c : line) {
      // Compared as unsigned, so that the bytes of non-ASCII file names count as 0x80 and above,
      // not as negative and thus control bytes.
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 && c != '\t') return engine::fail("line {}: a control byte {:#04x}", number, byte);
    }
    auto split = words_of(line, number);
    if (!split) return std::move(split).take_error();
    const std::vector<std::string>& words = *split;
    if (words.empty()) continue;
    const std::string keyword = upper(words[0]);

    if (keyword == "FILE") {
      if (words.size() != 3) return engine::fail("line {}: FILE takes a name and a type", number);
      if (file) {
        // Later files hold later tracks, which the conversion does not read.
        if (!mode) return engine::fail("line {}: a second FILE before any TRACK", number);
        in_first_track = false;
        continue;
      }
      if (words[1].empty()) return engine::fail("line {}: FILE names no file", number);
      if (upper(words[2]) != "BINARY") {
        return engine::fail("line {}: the file's type is {}, not BINARY", number, words[2]);
      }
      file = words[1];
    } else if (keyword == "TRACK") {
      if (words.size() != 3) return engine::fail("line {}: TRACK takes a number and a mode", number);
      if (!file) return engine::fail("line {}: a TRACK before any FILE", number);
      // A mode already set means that the first track has been met; clearing the flag keeps the
      // indexes of later tracks out of the result.
      if (mode) {
        in_first_track = false;
        continue;
      }
      mode = upper(words[2]);
      in_first_track = true;
    } else if (keyword == "INDEX") {
      if (words.size() != 3) return engine::fail("line {}: INDEX takes a number and a time", number);
      if (!mode) return engine::fail("line {}: an INDEX before any TRACK", number);
      auto at = time_of(words[2]);
      if (!at) return engine::fail("line {}: {:?} is not a time mm:ss:ff", number, words[2]);
      // Index 00 is passed over, and of several index 1 lines the first counts.
      if (in_first_track && (words[1] == "01" || words[1] == "1") && !first) first = *at;
    } else if (!ignored(keyword)) {
      return engine::fail("line {}: {:?} is not a word of a cue sheet", number, words[0]);
    }
  }

  if (!file) return engine::fail("it names no FILE");
  if (!mode) return engine::fail("it names no TRACK");
  if (!first) return engine::fail("its first track has no INDEX 01");
  return Sheet{.file = *file, .mode = *mode, .first_sector = *first};
}

}  // namespace convert::disc::cue
