/*
 * Checks `CommandLine::parse` with two tables, one of argument lists that must parse and one of
 * lists that must be refused with an exact message. Accepted cases are compared as whole objects
 * against a default `CommandLine` with just the expected fields changed, so a field set by mistake
 * fails too. Refused cases compare the full text, which makes the wording part of what is tested.
 */
#include "app/src/command_line.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quellmoor_vantorel::command_line_test {
namespace {

using Args = std::vector<std::string>;

// `expect` changes a default object into the one the arguments should give; an empty body means
// that they change nothing.
struct Parsed {
  Args args;
  std::function<void(CommandLine&)> expect;
};

// Arguments starting with `-psn_` are passed over, and a switch may be repeated. An option that
// wants a value takes the next word whatever it looks like, so `--out --frames` sets `out` to
// "--frames". When an option with a value comes twice the last one counts: the second `--disc`
// wins, and a second `--import-saves` replaces the first list instead of adding to it.
TEST(CommandLine, ParsesEveryOptionAndValueForm) {
  const std::vector<Parsed> cases = {
      {{}, [](CommandLine&) {}},
      {{"-psn_0_12345"}, [](CommandLine&) {}},
      {{"--headless", "-psn_0_1", "--headless"}, [](CommandLine& l) { l.headless = true; }},
      {{"--list-saves", "--bake-grounding", "--check-again", "--readout-left", "--x-note"},
       [](CommandLine& l) { l.list_saves = l.bake_grounding = l.check_again = l.readout_left = l.x_note = true; }},
      {{"--out", "--frames"}, [](CommandLine& l) { l.out = "--frames"; }},
      {{"--frames", "+25"}, [](CommandLine& l) { l.frames = 25; }},
      {{"--frames", "18446744073709551615"}, [](CommandLine& l) { l.frames = UINT64_MAX; }},
      {{"--every", "0", "--from", "007", "--measure-from", "3"},
       [](CommandLine& l) {
         // Zero is a valid value here, and leading zeros are allowed.
         l.every = 0;
         l.from = 7;
         l.measure_from = 3;
       }},
      {{"--screen-hz", "4294967295"}, [](CommandLine& l) { l.screen_hz = 4294967295u; }},
      {{"--load-save", "+12"}, [](CommandLine& l) { l.load_save = 12; }},
      {{"--at", "100,200"},
       [](CommandLine& l) {
         // The list may have any length from one number up, as the next case with a lone 5 shows;
         // an empty piece is refused in the other table.
         l.at = {100, 200};
       }},
      {{"--at", "5"}, [](CommandLine& l) { l.at = {5}; }},
      {{"--size", "1280x720"},
       [](CommandLine& l) {
         l.size = std::pair{1280u, 720u};
       }},
      {{"--hdr", "4"},
       [](CommandLine& l) {
         // With one number given, the second falls back to 16.
         l.hdr = std::pair{4.0f, 16.0f};
       }},
      {{"--hdr", "4/8"},
       [](CommandLine& l) {
         l.hdr = std::pair{4.0f, 8.0f};
       }},
      {{"--hdr", "+2.5/1e1"},
       [](CommandLine& l) {
         // A plus sign and an exponent are both read: 1e1 is 10.
         l.hdr = std::pair{2.5f, 10.0f};
       }},
      {{"--hdr", ".5/3."},
       [](CommandLine& l) {
         // Digits may be left out on either side of the point.
         l.hdr = std::pair{0.5f, 3.0f};
       }},
      {{"--readout", "off"}, [](CommandLine& l) { l.readout = Readout::Off; }},
      {{"--readout", "simple"}, [](CommandLine& l) { l.readout = Readout::Simple; }},
      {{"--readout", "full"}, [](CommandLine& l) { l.readout = Readout::Full; }},
      {{"--deadline-secs", "30"}, [](CommandLine& l) { l.deadline = 30; }},
      {{"--disc", "a.cue", "--disc", "b.cue"}, [](CommandLine& l) { l.disc = "b.cue"; }},
      {{"--records",       "r",  "--app-dir",        "a", "--pads",  "p", "--named",          "n",
        "--sound-log",     "s",  "--feel-log",       "f", "--watch", "w", "--watch-pictures", "wp",
        "--pack-programs", "pp", "--check-programs", "cp"},
       [](CommandLine& l) {
         // Giving these options different values in one run shows that each value lands in its own
         // field.
         l.records.emplace("r");
         l.app_dir.emplace("a");
         l.pads.emplace("p");
         l.named.emplace("n");
         l.sound_log.emplace("s");
         l.feel_log.emplace("f");
         l.watch.emplace("w");
         l.watch_pictures.emplace("wp");
         l.pack_programs.emplace("pp");
         l.check_programs.emplace("cp");
       }},
      {{"--import-saves", "a", "b", "--headless"},
       [](CommandLine& l) {
         // The list takes words until the next one that starts with two dashes, which is then read
         // as an option again.
         l.import_saves = Args{"a", "b"};
         l.headless = true;
       }},
      {{"--import-saves", "-", "x", "-y"},
       [](CommandLine& l) {
         // A single dash does not end the list, so "-" and "-y" are taken as names.
         l.import_saves = Args{"-", "x", "-y"};
       }},
      {{"--import-saves", "a", "--import-saves", "b"}, [](CommandLine& l) { l.import_saves = Args{"b"}; }},
      {{"--import-saves", "a", "--out", "o"},
       [](CommandLine& l) {
         l.import_saves = Args{"a"};
         l.out.emplace("o");
       }},
  };
  for (const Parsed& c : cases) {
    // A new object for each case keeps one case's fields out of the next.
    CommandLine expected;
    c.expect(expected);
    auto parsed = CommandLine::parse(c.args);
    // Must stop the test on failure, since the next line reads the parsed value.
    ASSERT_TRUE(parsed.ok()) << testing::PrintToString(c.args) << ": " << parsed.error();
    EXPECT_TRUE(*parsed == expected) << testing::PrintToString(c.args);
  }
}

// A stray word is "not an option", while one with two dashes is an "unknown option", quoted whole
// with any `=3`. Names are matched with their case. The number limits give two messages:
// 18446744073709551616 does not fit 64 bits and is "not a whole number", but 4294967296 does fit
// and is only "too large" for a 32-bit field. `--size` splits at the first small x, so 1280x720x2
// complains of "720x2". `--at` names the first bad piece, while `--hdr` quotes its value whole.
TEST(CommandLine, RefusesWithTheExactMessage) {
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"-psn"}, "-psn: not an option"},
      {{"game.cue"}, "game.cue: not an option"},
      {{"stray"}, "stray: not an option"},
      {{"-x", "3"}, "-x: not an option"},
      {{"game.cue", "--headless"}, "game.cue: not an option"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--help"}, "unknown option --help"},
      {{"--frames"}, "--frames wants a value"},
      {{"--headless", "--frames"}, "--frames wants a value"},
      {{"--Frames", "3"}, "unknown option --Frames"},
      {{"--frames=3"}, "unknown option --frames=3"},
      {{"--frames=3", "x"}, "unknown option --frames=3"},
      {{"--frame", "3"}, "unknown option --frame"},
      {{"--frames", "-25"}, "--frames: not a whole number: -25"},
      {{"--frames", "2.5"}, "--frames: not a whole number: 2.5"},
      {{"--frames", "18446744073709551616"}, "--frames: not a whole number: 18446744073709551616"},
      {{"--frames", ""}, "--frames: not a whole number: "},
      {{"--frames", "+"}, "--frames: not a whole number: +"},
      {{"--frames", "-"}, "--frames: not a whole number: -"},
      {{"--frames", " 5"}, "--frames: not a whole number:  5"},
      {{"--deadline-secs", "1s"}, "--deadline-secs: not a whole number: 1s"},
      {{"--screen-hz", "4294967296"}, "--screen-hz: too large: 4294967296"},
      {{"--screen-hz", "x"}, "--screen-hz: not a whole number: x"},
      {{"--load-save", "99999999999"}, "--load-save: too large: 99999999999"},
      {{"--at", "100,"}, "--at: not a whole number: "},
      {{"--at", "1,,2"}, "--at: not a whole number: "},
      {{"--at", ""}, "--at: not a whole number: "},
      {{"--at", "1,b,c"}, "--at: not a whole number: b"},
      {{"--size", "1280X720"}, "--size: not WxH: 1280X720"},
      {{"--size", "1280x720x2"}, "--size: not a whole number: 720x2"},
      {{"--size", "x720"}, "--size: not a whole number: "},
      {{"--size", "4294967296x1"}, "--size: too large: 4294967296"},
      {{"--hdr", "bright"}, "--hdr: a screen's room above white now, and at the most (4 or 4/16: the owner's): bright"},
      {{"--hdr", "4/"}, "--hdr: a screen's room above white now, and at the most (4 or 4/16: the owner's): 4/"},
      {{"--hdr", "inf"}, "--hdr: a screen's room above white now, and at the most (4 or 4/16: the owner's): inf"},
      {{"--hdr", "4/8/2"}, "--hdr: a screen's room above white now, and at the most (4 or 4/16: the owner's): 4/8/2"},
      {{"--readout", "Full"}, "--readout: off, simple or full: Full"},
      {{"--import-saves"}, "--import-saves wants one folder or file or more"},
      {{"--import-saves", "--list-saves"}, "--import-saves wants one folder or file or more"},
      // A word after a switch is said to be the switch's, which takes none;
      // an option's name after it is read as an option.
      {{"--readout-left", "full"}, "--readout-left takes no value: full"},
      {{"--readout-left", "full", "--frames", "3"}, "--readout-left takes no value: full"},
      {{"--headless", "--readout-left", "-"}, "--readout-left takes no value: -"},
      {{"--import-saves", "a", "--x-note", "b"}, "--x-note takes no value: b"},
      {{"--readout-left", "--Frames", "3"}, "unknown option --Frames"},
      {{"--readout-left", "--frames"}, "--frames wants a value"},
      {{"--out", "--headless", "x"}, "x: not an option"},
      // The first failure ends the parse.
      {{"--frames", "x", "--size", "y"}, "--frames: not a whole number: x"},
  };
  // Who gets the blame for a stray word depends on what stands before it: in `--x-note b` the
  // switch is named, but in `--out --headless x` the word `--headless` is the value of `--out`, so
  // x stands alone.
  for (const auto& [args, message] : cases) {
    auto parsed = CommandLine::parse(args);
    ASSERT_FALSE(parsed.ok()) << testing::PrintToString(args);
    // Compared as a whole, so the option's name, the reason and the quoted value must all match,
    // down to the space kept in front of " 5".
    EXPECT_EQ(parsed.error(), message) << testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace quellmoor_vantorel::command_line_test
