/*
 * Checks how the paper map tables are read out of a main program file and how the step turns them
 * into a record. Program builds a complete set of tables; a test reads its bytes as they are or
 * first spoils one part, then compares the values or the exact error text. Marking entries hold
 * game addresses counted from BASE, while the tables themselves lie at offsets in the file. The
 * last two tests put such a program on a made disc and run the step there, through the driver or
 * directly, to see what reaches the output folder.
 */
#include "convert/src/paper_maps.hpp"

#include <gtest/gtest.h>

#include "convert/src/convert.hpp"
#include "convert/tests/paper_map_bytes.hpp"
#include "convert/tests/picture_disc.hpp"
#include "engine/core/src/named.hpp"

namespace convert::paper_maps {
namespace {

using game::records::paper_maps::PaperMaps;

using tests::paper_maps::BASE;
using Program = tests::paper_maps::Program;

TEST(paper_maps, the_tables_and_marking_sets_are_read) {
  Program program;
  auto maps = read(program.bytes);
  ASSERT_TRUE(maps) << maps.error();
  ASSERT_EQ(maps->files.size(), 24u);
  EXPECT_EQ(maps->files[23], 23);
  ASSERT_EQ(maps->marking_files.size(), 24u);
  // Odd maps hold the byte 0xff, which has to come out as -1 and not as 255; map 4 holds 4 / 2 =
  // 2.
  EXPECT_EQ(maps->marking_files[1], -1);
  EXPECT_EQ(maps->marking_files[4], 2);
  ASSERT_EQ(maps->floors.size(), 24u);
  EXPECT_EQ(maps->floors[2], (std::array<std::uint8_t, 2>{3, 42}));
  ASSERT_EQ(maps->chunk_places.size(), 150u);
  // Place 149 is stored as the bytes 149 and 128 + 49 = 177; read as signed they are -107 and -79.
  EXPECT_EQ(maps->chunk_places[149], (std::array<std::int8_t, 2>{-107, -79}));
  ASSERT_EQ(maps->marking_sets.size(), 24u);

  const auto& first = maps->marking_sets[0];
  EXPECT_EQ(first.first_flag, 100);
  EXPECT_EQ(first.last_flag, 110);
  // The number of marks is not stored but is half the span of the flags: (110 - 100) >> 1 = 5.
  ASSERT_EQ(first.marks.size(), 5u);
  EXPECT_EQ(first.marks[0].x, 1);
  EXPECT_EQ(first.marks[0].y, -2);
  EXPECT_EQ(first.marks[2].x, -128);
  EXPECT_EQ(first.marks[2].y, 127);
  EXPECT_EQ(first.marks[1].pictures, (std::array<std::uint8_t, 2>{2, 0}));
  ASSERT_EQ(first.pictures.size(), 3u);  // indices 0, 2 and 1 are used
  // A picture takes four bytes, u first and height last. The pool starts with 10, 11, 12 and so
  // on, so picture 2 covers bytes 8 to 11 and has u 18 and height 21.
  EXPECT_EQ(first.pictures[2].u, 18);
  EXPECT_EQ(first.pictures[2].height, 21);

  const auto& fourth = maps->marking_sets[3];
  EXPECT_EQ(fourth.first_flag, -4);
  ASSERT_EQ(fourth.marks.size(), 1u);
  EXPECT_EQ(fourth.pictures.size(), 1u);  // all indices 0: one picture
  EXPECT_EQ(fourth.pictures[0].u, program.pool(BASE + 0x10));

  // Flags 300 to 320 would stand for ten marks, but a marks address of 0 means no marks and no
  // pictures, even with a pictures address set.
  const auto& sixth = maps->marking_sets[5];
  EXPECT_TRUE(sixth.marks.empty());
  EXPECT_TRUE(sixth.pictures.empty());
  EXPECT_EQ(sixth.first_flag, 300);
  EXPECT_EQ(sixth.last_flag, 320);
  EXPECT_TRUE(maps->marking_sets[1].marks.empty());
}

// A count of zero is not the same as a missing marks address: the highest picture index is then
// taken as 0, so one picture is still read.
TEST(paper_maps, equal_flags_give_no_marks_and_one_picture) {
  Program program;
  program.entry(3, BASE + 0x10, BASE + 0x80, 7, 8);  // (8 - 7) >> 1 = 0
  auto maps = read(program.bytes);
  ASSERT_TRUE(maps) << maps.error();
  EXPECT_TRUE(maps->marking_sets[3].marks.empty());
  EXPECT_EQ(maps->marking_sets[3].pictures.size(), 1u);
}

TEST(paper_maps, faults_give_their_messages) {
  struct Case {
    std::string what;
    std::function<void(Program&)> change;
    std::string message;
  };
  // The tables are checked one after the other, so a file cut at 100 bytes reports the end of the
  // first, 544364, though the later ones are cut off too. For marks past the file, one mark of 4
  // bytes starts 0x2000 = 8192 bytes into the pool, and 572740 is the pool's start plus 8196.
  const std::vector<Case> cases = {
      {"flags backwards", [](Program& p) { p.entry(3, BASE + 0x10, BASE + 0x80, 110, 100); },
       "paper map 3's markings run from flag 110 back to 100"},
      {"marks below the pool", [](Program& p) { p.entry(3, BASE + 0x10, BASE - 1, 0, 2); },
       "a markings' place 0x8009ffff before the pool"},
      {"pictures below the pool", [](Program& p) { p.entry(3, BASE - 4, BASE + 0x80, 0, 2); },
       "a markings' place 0x8009fffc before the pool"},
      {"no markings anywhere",
       [](Program& p) {
         for (std::size_t k = 0; k < MAPS; ++k) p.entry(k, 0, 0, 0, 0);
       },
       "no paper map has markings"},
      {"marks past the file", [](Program& p) { p.entry(3, BASE + 0x10, BASE + 0x2000, 0, 2); },
       "BODYPROG ends before byte 572740"},
      {"too short for the marking table", [](Program& p) { p.bytes.resize(MARKING_TABLE_AT + 12 * 3 + 5); },
       "BODYPROG ends before byte 565896"},
      {"too short for the base", [](Program& p) { p.bytes.resize(MARKING_TABLE_AT + 2); },
       "BODYPROG ends before byte 565856"},
      {"too short for the chunk places", [](Program& p) { p.bytes.resize(564543); }, "BODYPROG ends before byte 564544"},
      {"too short for the floors", [](Program& p) { p.bytes.resize(564200); }, "BODYPROG ends before byte 564240"},
      {"too short for the marking files", [](Program& p) { p.bytes.resize(544380); },
       "BODYPROG ends before byte 544388"},
      {"too short for the files", [](Program& p) { p.bytes.resize(100); }, "BODYPROG ends before byte 544364"},
  };
  // Each case starts from a fresh Program, so one change cannot leak into the next.
  for (const Case& c : cases) {
    Program program;
    c.change(program);
    auto maps = read(program.bytes);
    ASSERT_FALSE(maps) << c.what;
    EXPECT_EQ(maps.error(), c.message) << c.what;
  }
}

TEST(paper_maps, the_step_writes_the_record_through_the_driver) {
  Program program;
  tests::PictureDisc made({}, program.bytes);
  ASSERT_TRUE(made.disc);
  const std::array<Step, 1> steps = {{{"convert::paper_maps::convert", paper_maps::convert}}};
  auto done = convert_with(steps, *made.disc, made.out(), [](std::uint64_t, std::uint64_t) { return engine::Status{}; });
  ASSERT_TRUE(done) << done.error();
  auto maps = engine::named::read_record<PaperMaps>(made.out(), "paper_maps/paper_maps");
  ASSERT_TRUE(maps) << maps.error();
  // The record must equal what read gives for the same bytes, so nothing is lost in writing it or
  // reading it back.
  EXPECT_EQ(*maps, *read(program.bytes));
}

TEST(paper_maps, a_failing_step_writes_nothing) {
  Program program;
  program.entry(3, BASE + 0x10, BASE + 0x80, 110, 100);
  tests::PictureDisc made({}, program.bytes);
  ASSERT_TRUE(made.disc);
  // The output folder exists beforehand, so a missing paper_maps folder shows that the step wrote
  // nothing, not that it had nowhere to write.
  std::filesystem::create_directories(made.out());
  auto done = paper_maps::convert(*made.disc, made.out());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "paper map 3's markings run from flag 110 back to 100");
  EXPECT_FALSE(std::filesystem::exists(made.out() / "paper_maps"));

  // The last argument drops the program file's facts from the release: the disc still opens, but
  // the step refuses to read tables from it.
  tests::PictureDisc unknown({}, Program().bytes, false);
  ASSERT_TRUE(unknown.disc);
  done = paper_maps::convert(*unknown.disc, unknown.out());
  ASSERT_FALSE(done);
  // The expected text comes from check_program itself, so this holds the step to passing that
  // error on unchanged, whatever its wording.
  EXPECT_EQ(done.error(), convert::disc::check_program(*unknown.disc, "1ST/BODYPROG.BIN", Program().bytes).error());
}

}  // namespace
}  // namespace convert::paper_maps
