/*
 * Checks how a pad script becomes button masks for game frames. Text is parsed into lines ordered
 * by frame, and a Recorded built from them answers which buttons are held at a given frame, or at
 * the frame held in a step counter it shares with its owner. Parsing is all or nothing: a bad line
 * fails the whole script with its file name, line number and quoted text. Only the file reading
 * test needs the disk.
 */
#include "app/src/headless/recorded.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quellmoor_vantorel::headless::recorded_test {
namespace {

struct Case {
  std::string text;
  std::vector<PadLine> lines;  // empty with a failure
  // Empty when the text must parse. This field picks the branch, not `lines`, since an empty
  // script succeeds with no lines.
  std::string failure;
};

// Names and numbers give the same mask: UP 0x10 and START 0x8 make 0x18, which is 24 in decimal.
// Case is ignored in names but not in the 0x prefix. Frames reach the 64-bit maximum and masks the
// 32-bit one; one more is refused, not wrapped. Lines are sorted by frame, with those of one frame
// left in written order. Tabs, quotes and backslashes are escaped in messages, and the line ending
// is dropped.
TEST(Recorded, ParsesLinesAndRefusesBadOnes) {
  const std::vector<Case> cases = {
      {"10 up+start\n", {{10, 0x18}}, ""},
      {"10 0x18\n", {{10, 0x18}}, ""},
      {"10 0X18\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"10 0X18\""},
      {"10 24", {{10, 0x18}}, ""},
      {"+10 Up+sTaRt\r\n", {{10, 0x18}}, ""},
      {"+10 Up+sTaRt \t # held\r\n", {{10, 0x18}}, ""},
      // Words past the buttons are refused, not dropped: two names apart
      // would read as both held.
      {"400 UP RIGHT\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"400 UP RIGHT\""},
      {"200 SOUTH extra\r\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"200 SOUTH extra\""},
      {"1 START\n2 UP\t0x10\n", {}, "s.txt:2: not `<game frame> <buttons>`: \"2 UP\\t0x10\""},
      {"  # only a comment\n\n7 SOUTH # held\n", {{7, 0x4000}}, ""},
      {"5 home+touch_pad+none\n", {{5, 0x30000000}}, ""},
      {"0 0xffffffff\n", {{0, 0xffffffff}}, ""},
      {"0 0x100000000\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"0 0x100000000\""},
      {"0 4294967295\n", {{0, 0xffffffff}}, ""},
      {"0 4294967296\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"0 4294967296\""},
      {"18446744073709551615 0\n", {{UINT64_MAX, 0}}, ""},
      {"18446744073709551616 0\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"18446744073709551616 0\""},
      {"1 START\n10\n", {}, "s.txt:2: not `<game frame> <buttons>`: \"10\""},
      {"1 UP++START\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"1 UP++START\""},
      {"1 UP+\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"1 UP+\""},
      {"1 JUMP\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"1 JUMP\""},
      {"-1 UP\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"-1 UP\""},
      {"x\t\"q\\\n", {}, "s.txt:1: not `<game frame> <buttons>`: \"x\\t\\\"q\\\\\""},
      {"20 SOUTH\n10 UP\n10 NONE\n", {{10, 0x10}, {10, 0}, {20, 0x4000}}, ""},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    auto parsed = Recorded::parse("s.txt", c.text);
    if (c.failure.empty()) {
      ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
      EXPECT_EQ(*parsed, c.lines) << c.text;
    } else {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_EQ(parsed.error(), c.failure);
    }
  }
}

// Every name of the pad script and the bit it sets, one line each.
TEST(Recorded, EveryButtonNameSetsItsBit) {
  const std::pair<const char*, std::uint32_t> names[] = {
      {"SELECT", 0x1},       {"L3", 0x2},           {"R3", 0x4},         {"START", 0x8},      {"UP", 0x10},
      {"RIGHT", 0x20},       {"DOWN", 0x40},        {"LEFT", 0x80},      {"L2", 0x100},       {"R2", 0x200},
      {"L1", 0x400},         {"R1", 0x800},         {"NORTH", 0x1000},   {"EAST", 0x2000},    {"SOUTH", 0x4000},
      {"WEST", 0x8000},      {"HOME", 0x10000000},  {"TOUCH_PAD", 0x20000000}, {"NONE", 0},
  };
  // Each name goes through the parser alone, so a wrong bit can't hide behind another. NONE still
  // yields a line, with mask 0, which is how a script lets go of all buttons.
  for (const auto& [name, bit] : names) {
    auto parsed = Recorded::parse("s.txt", std::string("1 ") + name + "\n");
    ASSERT_TRUE(parsed.ok()) << name << ": " << parsed.error();
    EXPECT_EQ(*parsed, (std::vector<PadLine>{{1, bit}})) << name;
  }
}

TEST(Recorded, HoldsTheLastLineAtOrBeforeTheFrame) {
  // Frame 20 has two lines: the later replaces the earlier, giving 0x8, not the merged 0x18. This
  // relies on parsing to keep their order.
  auto lines = Recorded::parse("s", "10 SOUTH\n20 UP\n20 START\n30 NONE\n");
  ASSERT_TRUE(lines.ok());
  // The counter is shared, not copied: raising it to 25 below changes what now() answers without
  // touching `r`, which then finds the line at 20.
  auto steps = std::make_shared<std::uint64_t>(0);
  Recorded r{*lines, steps};
  EXPECT_EQ(r.now(), 0u);  // before the first line
  EXPECT_EQ(r.at(9), 0u);
  EXPECT_EQ(r.at(10), 0x4000u);
  EXPECT_EQ(r.at(19), 0x4000u);
  EXPECT_EQ(r.at(20), 0x8u);  // the later line of one frame wins
  EXPECT_EQ(r.at(30), 0u);
  *steps = 25;
  EXPECT_EQ(r.now(), 0x8u);
}

TEST(Recorded, ReadsOnlyRegularFiles) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("recorded-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
  // closed before it is read.
  std::ofstream(dir / "pads.txt") << "3 EAST\n";
  auto read = Recorded::read(dir / "pads.txt");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, (std::vector<PadLine>{{3, 0x2000}}));
  // The folder exists, so this is not a missing path: it is refused for its kind, with a message
  // of its own.
  auto folder = Recorded::read(dir);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), dir.string() + ": not a file");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quellmoor_vantorel::headless::recorded_test
