/*
 * Turns a pad script into a list of frames and button masks, and answers which buttons are held at
 * a given frame. read loads the text and hands it to parse, which goes line by line, reads the two
 * words through frame_word and buttons_word, and stops at the first bad line. The list comes back
 * sorted by frame, and at relies on that order for its binary search.
 */
#include "app/src/headless/recorded.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "engine/core/src/files.hpp"

namespace quellmoor_vantorel::headless {

namespace {

using engine::controller::Buttons;

// Words are put in upper case before the lookup, so entries here must be upper case too. NONE adds
// no bit and lets a script say that nothing is held.
constexpr std::array<std::pair<std::string_view, Buttons>, 19> NAMES{{
    {"SELECT", 0x1},      {"L3", 0x2},           {"R3", 0x4},       {"START", 0x8},
    {"UP", 0x10},         {"RIGHT", 0x20},       {"DOWN", 0x40},    {"LEFT", 0x80},
    {"L2", 0x100},        {"R2", 0x200},         {"L1", 0x400},     {"R1", 0x800},
    {"NORTH", 0x1000},    {"EAST", 0x2000},      {"SOUTH", 0x4000}, {"WEST", 0x8000},
    {"HOME", 0x10000000}, {"TOUCH_PAD", 0x20000000}, {"NONE", 0},
}};

bool space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Whole digits of `base` filling `s`, within `T`.
template <typename T>
std::optional<T> whole(std::string_view s, int base) {
  if (s.empty()) return std::nullopt;
  // from_chars takes no sign and no prefix: every byte must be a digit.
  T value{};
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // from_chars stops at the first byte that is no digit, so 12a fails on the end check; a value
  // too large for T fails on error.
  if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> frame_word(std::string_view w) {
  // One leading + is allowed: +120 reads as 120, while + alone and ++120 fail in whole.
  if (!w.empty() && w.front() == '+') w.remove_prefix(1);
  return whole<std::uint64_t>(w, 10);
}

// Hexadecimal is tried first, then decimal, then names: 0xc, 12 and r3+start all give 0xc. A word
// starting with 0x never falls through to the names.
std::optional<Buttons> buttons_word(std::string_view w) {
  if (w.size() >= 2 && w[0] == '0' && w[1] == 'x') return whole<std::uint32_t>(w.substr(2), 16);
  if (auto decimal = whole<std::uint32_t>(w, 10)) return decimal;
  Buttons bits = 0;
  for (;;) {
    std::size_t plus = w.find('+');
    std::string_view name = w.substr(0, plus);
    // Rejects a stray plus, as in L1+ or L1++R1.
    if (name.empty()) return std::nullopt;
    std::string upper(name);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto found = std::find_if(NAMES.begin(), NAMES.end(), [&](const auto& n) { return n.first == upper; });
    if (found == NAMES.end()) return std::nullopt;
    bits |= found->second;
    if (plus == std::string_view::npos) return bits;
    w.remove_prefix(plus + 1);
  }
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // char may be signed: without the cast, bytes from 0x80 up could compare below 0x20 and be
    // escaped instead of passing through unchanged.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (u < 0x20 || u == 0x7f)
          out += fmt::format("\\u{{{:x}}}", u);
        else
          out += c;
    }
  }
  out += '"';
  return out;
}

engine::Result<std::vector<PadLine>> Recorded::parse(std::string_view name, std::string_view text) {
  std::vector<PadLine> lines;
  std::uint64_t number = 0;
  // The test on number lets empty text in once; it leaves by the break below with no lines and no
  // failure.
  while (!text.empty() || number == 0) {
    ++number;
    std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text = feed == std::string_view::npos ? std::string_view{} : text.substr(feed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Without a # find gives npos and substr keeps the whole line. line itself stays uncut, so a
    // failure quotes the script's comment too.
    std::string_view body = trim(line.substr(0, line.find('#')));
    if (body.empty()) {
      if (text.empty()) break;
      continue;
    }
    std::size_t gap = 0;
    while (gap < body.size() && !space(body[gap])) ++gap;
    std::string_view first = body.substr(0, gap);
    std::string_view rest = trim(body.substr(gap));
    std::size_t end = 0;
    while (end < rest.size() && !space(rest[end])) ++end;
    std::string_view second = rest.substr(0, end);
    // A third word would be read as "held too" and silently dropped: the
    // buttons held together are one word, joined by "+".
    const bool more = !trim(rest.substr(end)).empty();
    auto frame = frame_word(first);
    auto buttons = second.empty() ? std::nullopt : buttons_word(second);
    if (!frame || !buttons || more)
      return engine::fail("{}:{}: not `<game frame> <buttons>`: {}", name, number, quoted(line));
    lines.push_back({*frame, *buttons});
    if (text.empty()) break;
  }
  // The sort is stable because lines that share a frame must stay in file order for at to pick the
  // later one.
  std::stable_sort(lines.begin(), lines.end(), [](const PadLine& a, const PadLine& b) { return a.frame < b.frame; });
  return lines;
}

engine::Result<std::vector<PadLine>> Recorded::read(const std::filesystem::path& path) {
  auto text = engine::files::read_text(path, SCRIPT_BOUND);
  if (!text) return std::move(text).take_error();  // already "{path}: {error}"
  return parse(path.string(), *text);
}

// Needs lines sorted by frame. With lines at 10 and 20, frame 15 finds 20 and steps back to 10;
// frame 9 finds the first line, so no button is held.
Buttons Recorded::at(std::uint64_t frame) const {
  // The last line at or before `frame`: of lines sharing a frame, the later one in the file.
  auto after = std::upper_bound(lines.begin(), lines.end(), frame,
                                [](std::uint64_t f, const PadLine& l) { return f < l.frame; });
  return after == lines.begin() ? 0 : std::prev(after)->buttons;
}

}  // namespace quellmoor_vantorel::headless
