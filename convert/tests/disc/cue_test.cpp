/*
 * Checks the cue sheet parser on whole sheets held in strings: one table must parse to a file
 * name, a mode and a first sector, the other must fail with an exact message.
 */
#include "convert/src/disc/cue.hpp"

#include <gtest/gtest.h>

namespace convert::disc::cue {
namespace {

TEST(cue, reads_the_first_track_of_common_sheets) {
  struct Case {
    std::string text;
    std::string file;
    // Where INDEX 01 of the first track lies, in sectors at 75 to the second: 00:02:00 gives 2 *
    // 75 = 150. An INDEX 00 ahead of it does not count.
    std::uint32_t first;
  };
  const std::vector<Case> cases = {
      {"FILE \"Game (USA).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n", "Game (USA).bin", 0},
      {"\xEF\xBB\xBFREM made here\r\nfile game.bin binary\r\n track 1 mode2/2352\r\n  pregap 00:02:00\r\n  index 00 00:00:00\r\n"
       "  index 01 00:02:00\r\n",
       "game.bin", 150},
      {"CATALOG 0000000000000\nFILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 01:02:03\n  TRACK 02 AUDIO\n"
       "    INDEX 00 10:00:00\n    INDEX 01 10:02:00\nFILE \"b.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n",
       "a.bin", (1 * 60 + 2) * 75 + 3},
      {"FILE a.bin BINARY\n\n\tTRACK 01 MODE2/2352\n\tINDEX 01 00:00:00", "a.bin", 0},
  };
  for (const Case& c : cases) {
    auto sheet = parse(c.text);
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a sheet that parsed.
    ASSERT_TRUE(sheet) << c.text << ": " << sheet.error();
    EXPECT_EQ(sheet->file, c.file);
    EXPECT_EQ(sheet->mode, "MODE2/2352");
    EXPECT_EQ(sheet->first_sector, c.first);
  }
}

TEST(cue, refuses_garbled_sheets_naming_the_line) {
  struct Case {
    std::string text;
    std::string message;
  };
  // A fault tied to one line carries that line's number, counted from 1; a fault of the sheet as a
  // whole, such as a missing TRACK or INDEX 01, carries none. The last case is one byte over the
  // limit, which makes MOST_BYTES 65536.
  const std::vector<Case> cases = {
      {"", "it names no FILE"},
      {"FILE \"a.bin BINARY\n", "line 1: a quote that is not closed"},
      {"FILE a.bin\n", "line 1: FILE takes a name and a type"},
      {"FILE a.bin MOTOROLA\n", "line 1: the file's type is MOTOROLA, not BINARY"},
      {"TRACK 01 MODE2/2352\n", "line 1: a TRACK before any FILE"},
      {"FILE a.bin BINARY\nINDEX 01 00:00:00\n", "line 2: an INDEX before any TRACK"},
      {"FILE a.bin BINARY\n TRACK 01 MODE2/2352\n INDEX 01 00:60:00\n", "line 3: \"00:60:00\" is not a time mm:ss:ff"},
      {"FILE a.bin BINARY\n TRACK 01 MODE2/2352\n INDEX 01 1:2\n", "line 3: \"1:2\" is not a time mm:ss:ff"},
      {"FILE a.bin BINARY\n TRACK 01 MODE2/2352\n INDEX 00 00:00:00\n", "its first track has no INDEX 01"},
      {"FILE a.bin BINARY\n", "it names no TRACK"},
      {"hello world\n", "line 1: \"hello\" is not a word of a cue sheet"},
      {std::string("FILE a.bin BINARY\n\x01\x02"), "line 2: a control byte 0x01"},
      {std::string(MOST_BYTES + 1, ' '), "65537 bytes, more than a cue sheet holds"},
  };
  for (const Case& c : cases) {
    auto sheet = parse(c.text);
    ASSERT_FALSE(sheet) << c.text;
    EXPECT_EQ(sheet.error(), c.message);
  }
}

}  // namespace
}  // namespace convert::disc::cue
