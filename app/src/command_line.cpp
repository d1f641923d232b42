/*
 * Turns the words after the program's path into one CommandLine, from left to right. parse()
 * handles switches through flag(), --import-saves by itself, and the other options through a table
 * whose entries read one value and store it in their field. The readers return a value or a
 * message; keep() stores the one or hands on the other, and the first failure ends the parse. An
 * option given twice keeps its later value, since each store overwrites.
 */
#include "app/src/command_line.hpp"

#include <charconv>
#include <functional>
#include <limits>
#include <string_view>

namespace quellmoor_vantorel {
namespace {

using engine::Error;
using engine::fail;
using engine::Result;
using engine::Status;

// A text shorter than the head gives a shorter piece and so does not match.
bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Adds the option's name to the failure, which whole_number() cannot know.
Result<std::uint64_t> whole_of(std::string_view option, std::string_view value) {
  if (auto n = whole_number(value)) return *n;
  return fail("{}: not a whole number: {}", option, value);
}

Result<std::uint32_t> whole32_of(std::string_view option, std::string_view value) {
  auto n = whole_of(option, value);
  if (!n) return std::move(n).take_error();
  // Tested while still 64 bits wide: 4294967296 is refused, where the cast alone would make it 0.
  if (*n > std::numeric_limits<std::uint32_t>::max()) return fail("{}: too large: {}", option, value);
  return static_cast<std::uint32_t>(*n);
}

// Splits at commas and keeps order and duplicates: "10,20,10" gives three numbers. An empty item
// is not a number, so an empty value, "10," and "1,,2" are all refused.
Result<std::vector<std::uint64_t>> list_of(std::string_view option, std::string_view value) {
  std::vector<std::uint64_t> list;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = value.find(',', start);
    std::string_view item =
        value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    auto n = whole_of(option, item);
    if (!n) return std::move(n).take_error();
    list.push_back(*n);
    if (comma == std::string_view::npos) return list;
    // After a comma at the very end this equals the value's length, which substr still allows; the
    // empty item then fails as a number.
    start = comma + 1;
  }
}

Result<std::pair<std::uint32_t, std::uint32_t>> size_of(std::string_view option, std::string_view value) {
  // Splits at the first "x", so "1x2x3" leaves "2x3" as the height, which is no whole number. A
  // side of 0 is let through here.
  std::size_t x = value.find('x');
  if (x == std::string_view::npos) return fail("--size: not WxH: {}", value);
  std::uint32_t sides[2] = {};
  std::string_view written[2] = {value.substr(0, x), value.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    auto n = whole_of(option, written[i]);
    if (!n) return std::move(n).take_error();
    // A side past 32 bits is refused rather than cut.
    if (*n > std::numeric_limits<std::uint32_t>::max()) return fail("{}: too large: {}", option, written[i]);
    sides[i] = static_cast<std::uint32_t>(*n);
  }
  return std::pair{sides[0], sides[1]};
}

// A 32-bit float in decimal notation: an optional sign, digits with an
// optional fraction (at least one digit in all), an optional exponent. Words
// such as "inf" or "nan" and hexadecimal forms are not decimal notation.
std::optional<float> decimal_float(std::string_view text) {
  std::size_t i = 0;
  // Moves i past a run of digits and returns how many there were.
  auto digits = [&] {
    std::size_t begin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - begin;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa_start = i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass but "." does
  // not.
  std::size_t count = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent sign needs digits after it: "1e" and "1e+" are refused.
    if (digits() == 0) return std::nullopt;
  }
  // Anything left over makes the whole text invalid, such as the unit in "4x".
  if (i != text.size()) return std::nullopt;
  // from_chars takes no leading "+"; the sign is put back by hand.
  std::string_view body = text.substr(mantissa_start);
  float value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // The form is already checked, so this mainly catches values a float cannot hold, such as 1e99.
  if (error != std::errc{} || end != body.data() + body.size()) return std::nullopt;
  // The text given to from_chars began after the sign, so a minus is applied here.
  return (!text.empty() && text[0] == '-') ? -value : value;
}

Result<std::pair<float, float>> hdr_of(std::string_view value) {
  std::size_t slash = value.find('/');
  // Without a slash the position is npos, and the whole value is taken. "4" therefore gives 4 and
  // 16, and "4/8" gives 4 and 8; "4/" fails, as its second part has no digits.
  std::string_view now = value.substr(0, slash);
  std::string_view most = slash == std::string_view::npos ? std::string_view("16") : value.substr(slash + 1);
  auto n = decimal_float(now);
  auto m = decimal_float(most);
  if (!n || !m)
    return fail("--hdr: a screen's room above white now, and at the most (4 or 4/16: the owner's): {}", value);
  return std::pair{*n, *m};
}

// Matches exactly, capitals included: "Full" is refused.
Result<Readout> readout_of(std::string_view value) {
  if (value == "off") return Readout::Off;
  if (value == "simple") return Readout::Simple;
  if (value == "full") return Readout::Full;
  return fail("--readout: off, simple or full: {}", value);
}

// Stores a read value into its field, or hands the form's failure on.
template <typename T, typename F>
Status keep(Result<T> read, F&& store) {
  if (!read) return std::move(read).take_error();
  // Runs only after a good read, so a failed one leaves the field as it was.
  store(std::move(*read));
  return {};
}

using Valued = std::function<Status(CommandLine&, std::string_view option, std::string_view value)>;

// Captures which field to set, not a CommandLine, so one table entry serves any parse. The value
// is copied as it stands, even when empty.
Valued text(std::optional<std::string> CommandLine::*field) {
  return [field](CommandLine& line, std::string_view, std::string_view value) {
    line.*field = std::string(value);
    return Status{};
  };
}

Valued whole(std::optional<std::uint64_t> CommandLine::*field) {
  return [field](CommandLine& line, std::string_view option, std::string_view value) {
    return keep(whole_of(option, value), [&](std::uint64_t n) { line.*field = n; });
  };
}

Valued whole32(std::optional<std::uint32_t> CommandLine::*field) {
  return [field](CommandLine& line, std::string_view option, std::string_view value) {
    return keep(whole32_of(option, value), [&](std::uint32_t n) { line.*field = n; });
  };
}

struct ValuedOption {
  std::string_view name;
  Valued read;
};

// Built once, at the first call, and shared by later ones. The names are views of literals, which
// last as long as the program. A new option that takes a value needs a row here and a field to
// store into.
const std::vector<ValuedOption>& valued_options() {
  static const std::vector<ValuedOption> table = {
      {"--disc", text(&CommandLine::disc)},
      {"--records", text(&CommandLine::records)},
      {"--app-dir", text(&CommandLine::app_dir)},
      {"--deadline-secs", whole(&CommandLine::deadline)},
      {"--out", text(&CommandLine::out)},
      {"--frames", whole(&CommandLine::frames)},
      {"--every", whole(&CommandLine::every)},
      {"--from", whole(&CommandLine::from)},
      {"--at",
       [](CommandLine& line, std::string_view option, std::string_view value) {
         return keep(list_of(option, value), [&](std::vector<std::uint64_t> list) { line.at = std::move(list); });
       }},
      {"--measure-from", whole(&CommandLine::measure_from)},
      {"--size",
       [](CommandLine& line, std::string_view option, std::string_view value) {
         return keep(size_of(option, value), [&](std::pair<std::uint32_t, std::uint32_t> size) { line.size = size; });
       }},
      {"--screen-hz", whole32(&CommandLine::screen_hz)},
      {"--hdr",
       [](CommandLine& line, std::string_view, std::string_view value) {
         return keep(hdr_of(value), [&](std::pair<float, float> hdr) { line.hdr = hdr; });
       }},
      {"--readout",
       [](CommandLine& line, std::string_view, std::string_view value) {
         return keep(readout_of(value), [&](Readout readout) { line.readout = readout; });
       }},
      {"--load-save", whole32(&CommandLine::load_save)},
      {"--pads", text(&CommandLine::pads)},
      {"--named", text(&CommandLine::named)},
      {"--sound-log", text(&CommandLine::sound_log)},
      {"--feel-log", text(&CommandLine::feel_log)},
      {"--watch", text(&CommandLine::watch)},
      {"--watch-pictures", text(&CommandLine::watch_pictures)},
      {"--pack-programs", text(&CommandLine::pack_programs)},
      {"--check-programs", text(&CommandLine::check_programs)},
  };
  return table;
}

// Points into the given line, for the caller to set; null means the word is no switch, and parse()
// goes on to the other kinds.
bool* flag(CommandLine& line, std::string_view argument) {
  if (argument == "--headless") return &line.headless;
  if (argument == "--list-saves") return &line.list_saves;
  if (argument == "--bake-grounding") return &line.bake_grounding;
  if (argument == "--check-again") return &line.check_again;
  if (argument == "--readout-left") return &line.readout_left;
  if (argument == "--x-note") return &line.x_note;
  return nullptr;
}

}  // namespace

std::optional<std::uint64_t> whole_number(std::string_view text) {
  // One plus at most: in "++5" the second is not a digit and fails below.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since the product would wrap. At 1844674407370955161, a next
    // digit of 5 just reaches the largest value and passes, while 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

Result<CommandLine> CommandLine::parse(const std::vector<std::string>& all) {
  // The process serial number a desktop may pass when it opens the program.
  std::vector<std::string_view> arguments;
  for (const std::string& argument : all) {
    if (argument.size() >= 5 && starts_with(argument, "-psn_")) continue;
    // These are views into the caller's strings, which last through the call; what is kept in the
    // line is copied.
    arguments.push_back(argument);
  }

  CommandLine line;
  std::size_t i = 0;
  // The switch just read (empty after anything else): a word after it was
  // meant as its value.
  std::string_view after_switch;
  while (i < arguments.size()) {
    std::string_view argument = arguments[i];
    if (bool* set = flag(line, argument)) {
      *set = true;
      // Remembered for the next word only: "--headless 5" fails with the switch's name, while
      // "--headless --frames 5" goes on.
      after_switch = argument;
      ++i;
      continue;
    }
    if (!after_switch.empty() && !starts_with(argument, "--")) {
      return fail("{} takes no value: {}", after_switch, argument);
    }
    after_switch = {};
    if (argument == "--import-saves") {
      // Takes words up to the next one that begins with "--", so a path that begins that way
      // cannot be given here.
      std::vector<std::string> paths;
      ++i;
      while (i < arguments.size() && !starts_with(arguments[i], "--")) paths.emplace_back(arguments[i++]);
      if (paths.empty()) return fail("--import-saves wants one folder or file or more");
      line.import_saves = std::move(paths);
      continue;
    }
    const ValuedOption* option = nullptr;
    for (const ValuedOption& candidate : valued_options()) {
      if (candidate.name == argument) option = &candidate;
    }
    // Named for what it is, wherever it stands: an option's name misspelt, or a word that names none.
    if (!option && starts_with(argument, "--")) return fail("unknown option {}", argument);
    if (!option) return fail("{}: not an option", argument);
    if (i + 1 >= arguments.size()) return fail("{} wants a value", argument);
    // The next word is the value whatever it looks like: "--out --headless" stores "--headless" as
    // the text, while a number option would refuse it.
    std::string_view value = arguments[i + 1];
    if (Status read = option->read(line, argument, value); !read) return std::move(read).take_error();
    // Past both the option and its value.
    i += 2;
  }
  return line;
}

}  // namespace quellmoor_vantorel
