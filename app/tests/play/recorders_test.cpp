/*
 * Checks the text that sound_log_line and named_lines produce from hand-built input. The sound log
 * cases are independent of each other, while the named line tests are sequences: a Lines object
 * keeps the moments and flag lists from step to step, so each expectation depends on the steps
 * before it. Its step() reduces the text to the moment names in order, and LineFormat compares the
 * full text instead.
 */
#include "app/src/play/recorders.hpp"

#include <gtest/gtest.h>

namespace quellmoor_vantorel::play::recorders {
namespace {

using engine::named::Value;
using engine::named::Values;

// The two cases cover both endings and the number forms: a pitch is upper-case hexadecimal padded
// to four digits, so 10 gives 000A, while voice and loudness are signed decimals.
TEST(SoundLog, Lines) {
  struct Case {
    SoundLogEntry entry;
    std::string line;
  } cases[] = {
      {{1300, -1, 64, 32, 100, 0x1000, false},
       "7 InGame/Gameplay 1300 voice=-1 loud=64/32 game_volume=100 pitch=1000\n"},
      {{1281, 5, -3, 0, 0, 10, true}, "7 InGame/Gameplay 1281 voice=5 loud=-3/0 game_volume=0 pitch=000A own\n"},
  };
  for (const auto& k : cases) EXPECT_EQ(sound_log_line(7, "InGame", "Gameplay", k.entry), k.line);
}

struct Lines {
  engine::named::Moments moments;
  std::vector<std::uint8_t> story, raised, recorded;
  bool seen = false;
  Values values;
  int cleared = 0;

  Lines() {
    moments.start_name = "state";
    moments.start_value = Value("go");
    moments.watched = {"a", "message", "b"};
    // One entry for each watched name; resize it along with the list above.
    moments.last.resize(3);
  }
  // The moment texts of one step, the step line's included.
  std::vector<std::string> step(double time, bool load_screen = false) {
    Source source{[this] { return values; }, [this] { ++cleared; }};
    const std::string text = named_lines(moments, time, load_screen, FlagLists{story, raised, recorded, seen}, source);
    std::vector<std::string> names;
    for (std::size_t p = 0; (p = text.find("{\"moment\":\"", p)) != std::string::npos;) {
      // Skips the 11 characters of the search text, which leaves p at the name and keeps the next
      // search from finding the same match.
      p += 11;
      names.push_back(text.substr(p, text.find('"', p) - p));
    }
    return names;
  }
};

using Names = std::vector<std::string>;

TEST(NamedLine, StartThenChanges) {
  Lines l;
  l.values = {{"state", Value("wait")}, {"a", Value(1)}, {"message", Value("none")}};
  EXPECT_EQ(l.step(0), (Names{"step"})) << "before the start only the step line";
  l.values[0].second = Value("go");
  EXPECT_EQ(l.step(1), (Names{"state=go", "step"})) << "the start step writes the start alone";
  EXPECT_EQ(l.step(2), (Names{"step"}));
  // A message change and another change: the other first, the message last.
  l.values = {{"state", Value("go")}, {"message", Value(3)}, {"a", Value(2)}};
  const int cleared = l.cleared;
  // The values list message before a, so the order expected here does not come from the order of
  // the values.
  EXPECT_EQ(l.step(3), (Names{"a=2", "message=3", "step"}));
  EXPECT_EQ(l.cleared - cleared, 1) << "the requests are emptied once, after the first moment";
  // A watched value that disappears gives nothing; its return gives a moment.
  l.values = {{"state", Value("go")}, {"message", Value(3)}};
  EXPECT_EQ(l.step(4), (Names{"step"}));
  // The value is the same 2 as before it went away, so a return counts as a change even when the
  // value is equal.
  l.values.push_back({"a", Value(2)});
  EXPECT_EQ(l.step(5), (Names{"a=2", "step"}));
}

TEST(NamedLine, StoryFlags) {
  Lines l;
  l.values = {{"state", Value("go")}};
  // Flag 1 is already raised at the start step, and no flag moment is expected for it then or at
  // the next step.
  l.story = {0, 1};
  EXPECT_EQ(l.step(0, true), (Names{"state=go", "step"}));
  EXPECT_EQ(l.step(1), (Names{"step"}));
  l.story = {1, 1};
  EXPECT_EQ(l.step(2), (Names{"flag.0=1", "step"}));
  l.story = {1, 0};
  EXPECT_EQ(l.step(3), (Names{"flag.1=0", "step"})) << "cleared after being raised";
  // The list grows by a flag that is 0.
  l.story = {1, 0, 0};
  EXPECT_EQ(l.step(4), (Names{"step"})) << "never raised: not reported";
}

// The start step gives two lines, each closed by a newline, with the same time and the full values
// in both.
TEST(NamedLine, LineFormat) {
  Lines l;
  l.values = {{"state", Value("go")}};
  Source source{[&] { return l.values; }, [] {}};
  const std::string text = named_lines(l.moments, 2, false, FlagLists{l.story, l.raised, l.recorded, l.seen}, source);
  EXPECT_EQ(text, engine::named::moment_line("state=go", 2, l.values) + "\n" +
                      engine::named::moment_line("step", 2, l.values) + "\n");
}

}  // namespace
}  // namespace quellmoor_vantorel::play::recorders
