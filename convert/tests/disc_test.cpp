/*
 * Tests opening a disc image, given as a .cue or a raw .bin, against the facts of one release, and
 * the words a refusal gives the player. Most tests have the maker write a small synthetic release
 * into a temporary folder, then hand the path and the matching facts to open, which answers either
 * a Disc or a Refusal. Refusal cases spoil one thing in the files or in the facts first, so the
 * order is make, spoil, open, compare. The later tests check refusal wording, the CRC-32, the
 * proof of a program file and the reading of the disc line in converted.txt without opening a made
 * disc.
 */
#include "convert/src/disc.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "convert/tests/disc_maker.hpp"
#include "engine/core/src/files.hpp"

namespace convert::disc {
namespace {
namespace fs = std::filesystem;
using maker::DiscFile;
using maker::pattern;
using maker::TempFolder;
using Kind = Refusal::Kind;

// Tests patch and expect rows by position, so the order here matters: the maker puts
// 1ST/BODYPROG.BIN in row 0, and the entry at index i becomes row i + 1, for example C2_20670 at
// index 4 is row 5. The sizes cover a part-filled last sector (3000 and 9000 bytes), exactly one
// and two sectors of 2048 (2048 and 4096) and an empty file.
std::vector<DiscFile> some_files() {
  return {
      {.folder = 0, .name = "FONT16", .extension = 0, .bytes = pattern(3000, 1)},
      {.folder = 9, .name = "MAP0_S00", .extension = 2, .bytes = pattern(9000, 2)},
      {.folder = 3, .name = "HERO", .extension = 5, .bytes = {}},
      {.folder = 10, .name = "C1_20670", .extension = 12, .bytes = maker::xa_units(5, 4), .size_field = 77},
      {.folder = 10, .name = "C2_20670", .extension = 12, .bytes = maker::xa_units(3, 5)},
      {.folder = 5, .name = "HIDDEN", .extension = 9, .bytes = pattern(4096, 6), .listed = false},
      {.folder = 8, .name = "TITLE_E", .extension = 0, .bytes = pattern(2048, 7)},
  };
}

// Replaces whatever is at the path, so a case can swap the made .bin or .cue for other contents
// under the same name. An empty vector leaves an empty file.
void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps line ends as given, which the stamp with "\r\n" in the records test depends
// on.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Changes the main program inside the made image and proves the release by
// the changed file.
void remake_main(maker::Made& made, const std::function<void(std::uint8_t*)>& patch) {
  // The pointer goes into the image's 2048-byte-sector bytes, at the start of the main program. A
  // patch may overwrite bytes within made.main.size() but can't change the length, because the
  // same number of bytes is copied back afterwards.
  std::uint8_t* main = made.iso.bytes.data() + std::size_t{made.iso.files.at(maker::MAIN).sector} * maker::DATA;
  patch(main);
  made.main.assign(main, main + made.main.size());
  // The raw writer takes the XA files' bytes apart from the image's data sectors, so they must be
  // gathered again with their sectors before the .bin is rewritten.
  std::vector<maker::Units> units;
  for (const auto& r : made.rows) {
    if (r.folder == XA_FOLDER) units.push_back({made.iso.files.at(maker::path_of(r)).sector, r.bytes});
  }
  maker::write_raw(made.bin, made.iso, units);
  // Without the new hash, open would refuse the patched program as Damaged for its CRC-32, and the
  // fault put in the file table would not be the one reported. The other proofs stay, since the
  // patch touches the main program alone.
  made.release.proofs[0].crc32 = crc32(made.main);
}

TEST(disc, opens_a_synthetic_release_and_reads_its_file_table) {
  TempFolder folder("disc");
  maker::Made made = maker::make_release(folder.path, some_files());
  // Choosing the .cue or the .bin it names must lead to the same disc.
  for (const fs::path& path : {made.cue, made.bin}) {
    Opened opened = open(path, made.release);
    // The streamed part is evaluated only when the assertion fails, so std::get<Refusal> does not
    // throw on a disc that opened.
    ASSERT_TRUE(std::holds_alternative<Disc>(opened)) << std::get<Refusal>(opened).text();
    const Disc& disc = std::get<Disc>(opened);
    ASSERT_EQ(disc.rows().size(), 8u);
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"1ST/BODYPROG.BIN", 0}, {"1ST/FONT16.TIM", 1}, {"VIN/MAP0_S00.BIN", 2}, {"CHARA/HERO.PLM", 3},
        {"XA/C1_20670", 4},      {"XA/C2_20670", 5},    {"MISC/HIDDEN.DAT", 6},  {"TIM/TITLE_E.TIM", 7}};
    EXPECT_EQ(disc.files(), expected);
    // C1_20670 is made with a size field of 77 that has nothing to do with its five units. The row
    // must give the field as the table holds it, not a size worked out from the sectors.
    EXPECT_EQ(disc.rows()[4].size, 77);
    EXPECT_EQ(disc.rows()[4].folder, 10);
    EXPECT_EQ(disc.rows()[4].extension, 12);
    // HERO has no bytes, yet its row still has to carry the sector the image gives it.
    EXPECT_EQ(disc.rows()[3].sector, made.iso.files.at("CHARA/HERO.PLM").sector);
    EXPECT_EQ(disc.image_bytes(), fs::file_size(made.bin));
    EXPECT_EQ(disc.main_crc32(), crc32(made.main));
    EXPECT_EQ(disc.row_of("TIM/TITLE_E.TIM"), 7u);
    // A lookup needs the full name: leaving off the extension finds nothing rather than the
    // nearest row.
    EXPECT_EQ(disc.row_of("TIM/TITLE_E"), std::nullopt);
  }
}

TEST(disc, a_track_that_begins_later_in_its_file_is_read_where_the_cue_sheet_says) {
  TempFolder folder("pregap");
  maker::Made made = maker::make_release(folder.path, {{.folder = 0, .name = "FONT16", .extension = 0, .bytes = pattern(3000, 1)}});
  // The 150 sectors put before the volume agree with INDEX 01 at 00:02:00 in the sheet below: 2
  // seconds of 75 sectors. If one changes, the other must too, or the volume is looked for in the
  // wrong place.
  maker::write_raw(made.bin, made.iso, {}, 150);
  write_text(made.cue, "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
  Opened opened = open(made.cue, made.release);
  ASSERT_TRUE(std::holds_alternative<Disc>(opened)) << std::get<Refusal>(opened).text();
  const Disc& disc = std::get<Disc>(opened);
  EXPECT_EQ(disc.rows()[1].disc_name(), "1ST/FONT16.TIM");
  // The size counts the whole file, including the sectors before the track begins.
  EXPECT_EQ(disc.image_bytes(), fs::file_size(made.bin));
  // Reading a file back shows that the track's start is applied to file reads as well as to the
  // table. The comparison also fixes the length: 3000 bytes, not the 4096 of the two sectors they
  // occupy.
  auto bytes = disc.image().data(disc.extent(1).sector, disc.extent(1).bytes);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(*bytes == pattern(3000, 1));
  // Without the sheet the image does not begin with a volume.
  Opened alone = open(made.bin, made.release);
  ASSERT_TRUE(std::holds_alternative<Refusal>(alone));
  EXPECT_EQ(std::get<Refusal>(alone).kind, Kind::NotAnImage);
}

TEST(disc, a_cue_sheet_may_name_its_image_in_another_case) {
  TempFolder folder("case");
  maker::Made made = maker::make_release(folder.path, {{.folder = 0, .name = "FONT16", .extension = 0, .bytes = pattern(3000, 1)}});
  write_text(made.cue, "FILE \"DISC.BIN\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
  // Only disc.bin matches DISC.BIN when case is ignored, so the choice is clear and the disc
  // opens.
  EXPECT_TRUE(std::holds_alternative<Disc>(open(made.cue, made.release)));
  // Two files that match in any case leave the name as written, which is not there.
  write_bytes(folder.path / "Disc.bin", {});
  // The folder now holds both disc.bin and Disc.bin, so neither is picked. This needs a file
  // system that tells case apart; on another, writing Disc.bin would have emptied disc.bin itself.
  Opened opened = open(made.cue, made.release);
  ASSERT_TRUE(std::holds_alternative<Refusal>(opened));
  EXPECT_EQ(std::get<Refusal>(opened).detail, (folder.path / "DISC.BIN").string() + ": No such file or directory.");
}

TEST(disc, row_names_follow_the_folder_and_extension_numbers) {
  struct Case {
    std::uint8_t folder;
    std::uint8_t extension;
    std::string name;
  };
  // Numbers outside the known ones still give a name. Folder 10 is XA, while 11 and 255 become
  // "?"; extension 11 is .CMP, while 12 and 255 add no suffix at all. So {4, 12} gives "ITEM/A"
  // and {255, 255} gives "?/A".
  const std::vector<Case> cases = {{0, 0, "1ST/A.TIM"}, {10, 11, "XA/A.CMP"}, {11, 2, "?/A.BIN"}, {4, 12, "ITEM/A"}, {255, 255, "?/A"}};
  for (const Case& c : cases) {
    Row row{.name = "A", .sector = 0, .size = 0, .folder = c.folder, .extension = c.extension};
    EXPECT_EQ(row.disc_name(), c.name);
  }
}

TEST(disc, refuses_every_image_but_the_release_with_a_reason) {
  struct Case {
    std::string what;
    // Changes the made disc and answers the path to open.
    std::function<fs::path(maker::Made&, const fs::path& folder)> make;
    Kind kind;
    // Called after make, with the disc as make left it, so the expected sentence can use the
    // changed sizes, hashes and sectors.
    std::function<std::string(const maker::Made&, const fs::path& folder)> detail;
  };
  const std::vector<Case> cases = {
      {"a cue sheet that is not there", [](maker::Made&, const fs::path& f) { return f / "none.cue"; }, Kind::Unopened,
       [](const maker::Made&, const fs::path& f) { return (f / "none.cue").string() + ": No such file or directory."; }},
      {"a pipe in place of the image",
       [](maker::Made& m, const fs::path&) {
         // The old file goes first because mkfifo fails on a path that exists. Opening a pipe for
         // reading normally waits for a writer, so the kind of file must be checked before it is
         // opened, or this case would hang.
         fs::remove(m.bin);
         ::mkfifo(m.bin.c_str(), 0600);
         return m.cue;
       },
       Kind::Unopened, [](const maker::Made& m, const fs::path&) { return m.bin.string() + ": not a file."; }},
      {"a cue sheet naming a missing image",
       [](maker::Made& m, const fs::path&) {
         write_text(m.cue, "FILE \"gone.bin\" BINARY\n TRACK 01 MODE2/2352\n INDEX 01 00:00:00\n");
         return m.cue;
       },
       Kind::Unopened, [](const maker::Made&, const fs::path& f) { return (f / "gone.bin").string() + ": No such file or directory."; }},
      {"a compressed image",
       [](maker::Made& m, const fs::path&) {
         // The name still ends in .bin, so the refusal has to come from what the file holds.
         write_bytes(m.bin, {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3});
         return m.cue;
       },
       Kind::Compressed, [](const maker::Made& m, const fs::path&) { return m.bin.string() + " holds compressed data."; }},
      {"a compressed file in place of the cue sheet",
       [](maker::Made& m, const fs::path&) {
         // The contents are checked for compression before they are read as a sheet; otherwise
         // this would be refused as a garbled one.
         write_bytes(m.cue, {0x28, 0xB5, 0x2F, 0xFD, 1, 2, 3});
         return m.cue;
       },
       Kind::Compressed, [](const maker::Made& m, const fs::path&) { return m.cue.string() + " holds compressed data."; }},
      {"a garbled cue sheet",
       [](maker::Made& m, const fs::path&) {
         write_text(m.cue, "hello world\n");
         return m.cue;
       },
       Kind::NotAnImage, [](const maker::Made& m, const fs::path&) { return m.cue.string() + ": line 1: \"hello\" is not a word of a cue sheet."; }},
      {"a cue sheet of another mode",
       [](maker::Made& m, const fs::path&) {
         write_text(m.cue, "FILE \"disc.bin\" BINARY\n TRACK 01 MODE1/2048\n INDEX 01 00:00:00\n");
         return m.cue;
       },
       Kind::NotAnImage, [](const maker::Made& m, const fs::path&) { return m.cue.string() + ": its first track is MODE1/2048, not MODE2/2352."; }},
      {"a cue sheet naming a file in another folder",
       [](maker::Made& m, const fs::path&) {
         // The refusal is NotAnImage rather than Unopened: a name that leads out of the sheet's
         // folder is turned down as a name, not looked up and reported missing.
         write_text(m.cue, "FILE \"../disc.bin\" BINARY\n TRACK 01 MODE2/2352\n INDEX 01 00:00:00\n");
         return m.cue;
       },
       Kind::NotAnImage, [](const maker::Made& m, const fs::path&) { return m.cue.string() + ": its FILE \"../disc.bin\" is not a file beside it."; }},
      {"an image of 2048-byte sectors",
       [](maker::Made& m, const fs::path&) {
         // These are the same sectors with only their 2048 data bytes, so the volume is there but
         // not in raw form. It gets its own sentence instead of the general one about raw sectors.
         write_bytes(m.bin, m.iso.bytes);
         return m.bin;
       },
       Kind::NotAnImage, [](const maker::Made& m, const fs::path&) { return m.bin.string() + " holds 2048-byte sectors, not the raw 2352-byte sectors of a .bin."; }},
      {"a tiny file",
       [](maker::Made& m, const fs::path&) {
         write_bytes(m.bin, pattern(100, 1));
         return m.bin;
       },
       Kind::NotAnImage, [](const maker::Made& m, const fs::path&) { return m.bin.string() + " is 100 bytes, too few for a disc image."; }},
      {"a file of no sectors",
       [](maker::Made& m, const fs::path&) {
         // 100000 bytes have room for 42 sectors of 2352, so the file is not too small, and its
         // contents decide.
         write_bytes(m.bin, pattern(100000, 1));
         return m.bin;
       },
       Kind::NotAnImage, [](const maker::Made& m, const fs::path&) { return m.bin.string() + " is not made of raw 2352-byte sectors."; }},
      {"another disc",
       [](maker::Made& m, const fs::path&) {
         // The sheet is left alone and still names this .bin. With neither the main program nor
         // 1ST/BODYPROG.BIN on the volume, the disc counts as another game, and the detail gives
         // the volume's name.
         maker::write_raw(m.bin, maker::make_iso({{.path = "SYSTEM.CNF", .bytes = pattern(60, 1)}}, "OTHER"));
         return m.cue;
       },
       Kind::NotQuellmoor,
       [](const maker::Made& m, const fs::path&) { return m.bin.string() + " (volume \"OTHER\") holds no QMUS_415.92 and no 1ST/BODYPROG.BIN."; }},
      {"the game's data without its main program",
       [](maker::Made& m, const fs::path&) {
         // One of the two known files is enough to tell the game, so the missing main program
         // makes this OtherRelease where the case above is NotQuellmoor.
         maker::write_raw(m.bin, maker::make_iso({{.path = "QMEU_415.93", .bytes = pattern(60, 1)},
                                                  {.path = "1ST/BODYPROG.BIN", .bytes = pattern(60, 2)}}));
         return m.cue;
       },
       Kind::OtherRelease, [](const maker::Made& m, const fs::path&) { return m.bin.string() + " has no QMUS_415.92."; }},
      {"a main program of another size",
       [](maker::Made& m, const fs::path&) {
         // The expected size is changed, not the disc. A size that differs means another release;
         // the next case, with the right size and a wrong hash, means a damaged copy of the right
         // one.
         m.release.proofs[0].size = *m.release.proofs[0].size + 1;
         return m.cue;
       },
       Kind::OtherRelease,
       [](const maker::Made& m, const fs::path&) {
         return fmt::format("QMUS_415.92 is {} bytes with hash {:08x}, not the US version 1.1's {} bytes with hash {:08x}.", m.main.size(),
                            crc32(m.main), m.main.size() + 1, crc32(m.main));
       }},
      {"a main program with another hash",
       [](maker::Made& m, const fs::path&) {
         // Flipping the lowest bit gives a hash sure to differ from the true one, whatever the
         // maker wrote.
         m.release.proofs[0].crc32 = *m.release.proofs[0].crc32 ^ 1;
         return m.cue;
       },
       Kind::Damaged,
       [](const maker::Made& m, const fs::path&) {
         return fmt::format("QMUS_415.92 is {} bytes with hash {:08x}, not the US version 1.1's {} bytes with hash {:08x}.", m.main.size(),
                            crc32(m.main), m.main.size(), crc32(m.main) ^ 1);
       }},
      {"a damaged 1ST/BODYPROG.BIN",
       [](maker::Made& m, const fs::path&) {
         // The second proof is that of 1ST/BODYPROG.BIN, whose bytes are in row 0. The main
         // program's proof still holds, so the check gets as far as this file.
         m.release.proofs[1].crc32 = 0x12345678;
         return m.cue;
       },
       Kind::Damaged,
       [](const maker::Made& m, const fs::path&) {
         return fmt::format("1ST/BODYPROG.BIN is 5000 bytes with hash {:08x}, not the US version 1.1's 5000 bytes with hash 12345678.",
                            crc32(m.rows[0].bytes));
       }},
      {"a cut-short image",
       [](maker::Made& m, const fs::path&) {
         // Taking off three sectors and 100 bytes leaves four sectors not whole: the last one
         // remaining keeps 2352 - 100 = 2252 bytes, which the detail must count apart from the
         // whole ones.
         fs::resize_file(m.bin, fs::file_size(m.bin) - 3 * maker::SECTOR - 100);
         return m.cue;
       },
       Kind::Damaged,
       [](const maker::Made& m, const fs::path&) {
         return fmt::format("{} holds {} whole sectors and 2252 bytes of one more, its volume {}.", m.bin.string(),
                            m.iso.sectors() - 4, m.iso.sectors());
       }},
      {"an image cut short at a sector's end",
       [](maker::Made& m, const fs::path&) {
         // With nothing left over, the detail leaves out the part about a further sector.
         fs::resize_file(m.bin, fs::file_size(m.bin) - 3 * maker::SECTOR);
         return m.cue;
       },
       Kind::Damaged,
       [](const maker::Made& m, const fs::path&) {
         return fmt::format("{} holds {} whole sectors, its volume {}.", m.bin.string(), m.iso.sectors() - 3, m.iso.sectors());
       }},
      {"a row that starts past the image's end",
       [](maker::Made& m, const fs::path&) {
         // A table row takes 14 bytes: eight for the name, then three for the start sector at
         // offset 8. Filling those three of row 6 with 0xFF gives sector 0xFFFFFF, or 16777215. A
         // row's end is taken from the next row's start, so row 5 is the one reported.
         remake_main(m, [](std::uint8_t* main) { std::memset(main + maker::TABLE_AT + 6 * 14 + 8, 0xFF, 3); });
         return m.cue;
       },
       Kind::Damaged,
       [](const maker::Made& m, const fs::path&) {
         // The row before it now runs to it.
         return fmt::format("XA/C2_20670: sectors {} to 16777215 lie past the image's {}.", m.iso.files.at("XA/C2_20670").sector,
                            m.iso.sectors());
       }},
      {"rows out of order",
       [](maker::Made& m, const fs::path&) {
         // Row 5 is moved to one sector past the start of row 6. If HIDDEN is at sector 40, row 5
         // says 41 and the next row 40, so the rows run backwards.
         const std::uint32_t after = m.iso.files.at("MISC/HIDDEN.DAT").sector + 1;
         remake_main(m, [after](std::uint8_t* main) {
           // The sector is stored low byte first. Only the low two of its three bytes are written,
           // which is enough while the made image has fewer than 65536 sectors.
           main[maker::TABLE_AT + 5 * 14 + 8] = static_cast<std::uint8_t>(after);
           main[maker::TABLE_AT + 5 * 14 + 9] = static_cast<std::uint8_t>(after >> 8);
         });
         return m.cue;
       },
       Kind::Damaged,
       [](const maker::Made& m, const fs::path&) {
         const std::uint32_t hidden = m.iso.files.at("MISC/HIDDEN.DAT").sector;
         return fmt::format("XA/C2_20670: the next row starts at sector {}, before its own {}.", hidden, hidden + 1);
       }},
      {"a last row, not listed, past the image's end",
       [](maker::Made& m, const fs::path&) {
         m.rows.back().listed = false;
         // The release is made anew because the listed flag matters when the image is built. Row 0
         // is left out of the list, as the maker adds 1ST/BODYPROG.BIN itself; passing it too
         // would shift the rows.
         m = maker::make_release(m.bin.parent_path(), std::vector<DiscFile>(m.rows.begin() + 1, m.rows.end()));
         remake_main(m, [](std::uint8_t* main) { std::memset(main + maker::TABLE_AT + 7 * 14 + 8, 0xFF, 3); });
         return m.cue;
       },
       Kind::Damaged,
       [](const maker::Made& m, const fs::path&) {
         // The patched row is 7, but the refusal names row 6, whose end is row 7's start. The
         // maker keeps sectors for unlisted files too, so HIDDEN can be looked up here.
         return fmt::format("MISC/HIDDEN.DAT: sectors {} to 16777215 lie past the image's {}.", m.iso.files.at("MISC/HIDDEN.DAT").sector,
                            m.iso.sectors());
       }},
      {"a row named to leave its folder",
       [](maker::Made& m, const fs::path&) {
         // All eight bytes of the name field are replaced, with zeros after the four characters,
         // so nothing of MAP0_S00 is left behind them.
         remake_main(m, [](std::uint8_t* main) { std::memcpy(main + maker::TABLE_AT + 2 * 14, "../X\0\0\0\0", 8); });
         return m.cue;
       },
       Kind::Damaged, [](const maker::Made&, const fs::path&) { return "Row 2 of the file table is named \"../X\", not a file's name."; }},
      {"a file table past its file's end",
       [](maker::Made& m, const fs::path&) {
         // 1000 rows of 14 bytes need 14000 bytes after the table's start, more than the made
         // program has. The bound has to be checked before rows are read.
         m.release.file_table.rows = 1000;
         return m.cue;
       },
       Kind::Damaged,
       [](const maker::Made& m, const fs::path&) {
         return fmt::format("QMUS_415.92 is {} bytes, too few for a file table of 1000 rows at byte 64.", m.main.size());
       }},
      {"facts without the row layout",
       [](maker::Made& m, const fs::path&) {
         // The disc is whole here and the facts are what is lacking, so the refusal is
         // OtherRelease and not Damaged.
         m.release.file_table.layout.reset();
         return m.cue;
       },
       Kind::OtherRelease,
       [](const maker::Made&, const fs::path&) {
         return "The Vantorel's facts of the US version 1.1 do not hold the layout of the file table's rows yet.";
       }},
  };
  // A new folder and release for each case, since make may change the files and the facts alike.
  for (const Case& c : cases) {
    TempFolder folder("refusal");
    maker::Made made = maker::make_release(folder.path, some_files());
    const fs::path path = c.make(made, folder.path);
    Opened opened = open(path, made.release);
    ASSERT_TRUE(std::holds_alternative<Refusal>(opened)) << c.what;
    const Refusal& refusal = std::get<Refusal>(opened);
    // Comparing the names rather than the enum values makes a failure print readable words.
    EXPECT_EQ(name_of(refusal.kind), name_of(c.kind)) << c.what;
    EXPECT_EQ(refusal.detail, c.detail(made, folder.path)) << c.what;
  }
}

// The player reads the title and the sentence: where the kind's own words
// would send them the wrong way (a .bin the .cue names when there is no
// .cue at all), the case's words say what is there. Also with the
// program's own facts, which refuse every disc whole.
TEST(disc, a_missing_path_a_folder_and_a_cut_short_image_are_told_as_such) {
  using Words = Refusal::Words;
  struct Case {
    std::string what;
    std::function<fs::path(maker::Made&, const fs::path& folder)> make;
    Words words;
    std::string title;
  };
  const std::string no_file = "There is no disc image there", folder_title = "This is a folder, not a disc image",
                    incomplete = "This disc image looks incomplete";
  // The path through a file can't be looked up at all, because its parent is not a folder, yet the
  // player is told the same as for a missing file. A folder is told as one even when its name ends
  // in .cue.
  const std::vector<Case> cases = {
      {"no .cue at the path", [](maker::Made&, const fs::path& f) { return f / "none.cue"; }, Words::NoFile, no_file},
      {"no .bin at the path", [](maker::Made&, const fs::path& f) { return f / "none.bin"; }, Words::NoFile, no_file},
      {"a path through a file", [](maker::Made& m, const fs::path&) { return m.bin / "disc.cue"; }, Words::NoFile,
       no_file},
      {"a folder", [](maker::Made&, const fs::path& f) { return f; }, Words::Folder, folder_title},
      {"a folder named as a .cue",
       [](maker::Made&, const fs::path& f) {
         fs::create_directories(f / "game.cue");
         return f / "game.cue";
       },
       Words::Folder, folder_title},
      // The .cue is there: its own words say the .bin it names is not.
      {"a .cue naming a missing .bin",
       [](maker::Made& m, const fs::path&) {
         fs::remove(m.bin);
         return m.cue;
       },
       Words::OfKind, "The Vantorel could not open the .bin beside this .cue"},
      {"a .bin a byte short",
       [](maker::Made& m, const fs::path&) {
         // One byte less already leaves the last sector unfinished, so this must read as cut short
         // just as a whole missing sector does.
         fs::resize_file(m.bin, fs::file_size(m.bin) - 1);
         return m.cue;
       },
       Words::CutShort, incomplete},
      {"a .bin a sector short",
       [](maker::Made& m, const fs::path&) {
         fs::resize_file(m.bin, fs::file_size(m.bin) - maker::SECTOR);
         return m.cue;
       },
       Words::CutShort, incomplete},
  };
  for (const Case& c : cases) {
    TempFolder folder("words");
    maker::Made made = maker::make_release(folder.path, some_files());
    const fs::path path = c.make(made, folder.path);
    // With the program's own facts a whole disc is refused as OtherRelease. The words here must
    // come out the same with both, so a bad path or a short image has to be told before the
    // lacking facts are.
    for (const facts::Release& release : {made.release, facts::supported()}) {
      Opened opened = open(path, release);
      ASSERT_TRUE(std::holds_alternative<Refusal>(opened)) << c.what;
      const Refusal& refusal = std::get<Refusal>(opened);
      EXPECT_EQ(refusal.words, c.words) << c.what << ": " << refusal.text();
      EXPECT_EQ(refusal.title(), c.title) << c.what;
      EXPECT_EQ(refusal.text(), fmt::format("{} {}", refusal.sentence(), refusal.detail)) << c.what;
    }
  }
  // An image longer than its volume, by a byte or a sector, holds it whole.
  for (const std::uint64_t more : {std::uint64_t{1}, std::uint64_t{maker::SECTOR}}) {
    TempFolder folder("longer");
    maker::Made made = maker::make_release(folder.path, some_files());
    // One byte more leaves a part of a sector after the volume. Only what the volume needs is
    // required of the file, so neither that nor a whole extra sector may count as cut short.
    fs::resize_file(made.bin, fs::file_size(made.bin) + more);
    Opened opened = open(made.cue, made.release);
    EXPECT_TRUE(std::holds_alternative<Disc>(opened)) << more << ": " << std::get<Refusal>(opened).text();
  }
}

TEST(disc, the_cases_words_say_what_to_do) {
  using Words = Refusal::Words;
  const Refusal none{Kind::Unopened, "x.cue: No such file or directory.", Words::NoFile};
  EXPECT_EQ(none.text(),
            "No file is at the path chosen: it may have been moved or renamed. Choose the disc image of your Quellmoor "
            "game: its .cue file, or the .bin beside it. x.cue: No such file or directory.");
  const Refusal folder{Kind::NotAnImage, "games is a folder.", Words::Folder};
  EXPECT_EQ(folder.sentence(), "Choose the disc image inside it: its .cue file, or the .bin beside it.");
  const Refusal cut{Kind::Damaged, "d.bin holds 3 whole sectors, its volume 4.", Words::CutShort};
  EXPECT_EQ(cut.sentence(),
            "It ends before the disc it holds does, as a copy cut short does. Copy your disc again, then choose the new "
            "image.");
  // A kind's own case keeps the kind's words.
  const Refusal plain{Kind::OtherRelease, "d.bin has no QMUS_415.92."};
  // With no words given, the refusal takes its title and sentence from the kind alone.
  EXPECT_EQ(plain.title(), title_of(Kind::OtherRelease));
  EXPECT_EQ(plain.sentence(), sentence_of(Kind::OtherRelease));
}

TEST(disc, the_supported_release_names_the_first_fact_it_lacks) {
  TempFolder folder("facts");
  maker::Made made = maker::make_release(folder.path, some_files());
  // Given no release, open uses the program's own facts. The made disc is sound, so the refusal
  // comes from a fact that is lacking, not from a comparison that failed.
  Opened opened = open(made.cue);
  ASSERT_TRUE(std::holds_alternative<Refusal>(opened));
  const Refusal& refusal = std::get<Refusal>(opened);
  EXPECT_EQ(refusal.kind, Kind::OtherRelease);
  EXPECT_EQ(refusal.detail, "The Vantorel's facts of the US version 1.1 do not hold the byte size of QMUS_415.92 yet.");
  // The same lack told by check_program begins in lower case and has no full stop, so that a
  // caller can put it inside a sentence; open's detail above is a sentence of its own.
  auto checked = check_program(facts::supported(), "1ST/BODYPROG.BIN", made.rows[0].bytes);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "the Vantorel's facts of the US version 1.1 do not hold the byte size of 1ST/BODYPROG.BIN yet");
}

TEST(disc, a_refusal_keeps_the_players_own_path_as_written) {
  // Relative names that are not there, beginning in lower case: the detail
  // names them exactly, or the player would look for another file.
  for (const std::string name : {"random-not-there.bin", "lower-not-there.cue", "./dot-not-there.bin"}) {
    // An empty release is enough, because a missing path is refused before any fact is needed. The
    // names are relative, so the test counts on none of them being in the working folder.
    Opened opened = open(name, facts::Release{});
    ASSERT_TRUE(std::holds_alternative<Refusal>(opened)) << name;
    EXPECT_EQ(std::get<Refusal>(opened).detail, name + ": No such file or directory.");
  }
}

TEST(disc, refusals_show_their_kind_sentence_then_the_detail) {
  // The list is in the order of the enum, as the loop casts its index to a Kind. A kind put in the
  // middle has to be put here at the same place.
  const std::vector<std::string> names = {"NotAnImage", "Unopened", "Compressed", "NotQuellmoor", "OtherRelease", "Damaged"};
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(name_of(static_cast<Kind>(k)), names[k]);
  const Refusal refusal{Kind::Unopened, "disc.bin: No such file or directory."};
  EXPECT_EQ(refusal.text(),
            "It isn't there under the name the .cue gives, or the computer didn't let the Vantorel read it. Choose the .bin file itself. "
            "disc.bin: No such file or directory.");
  EXPECT_EQ(fmt::format("{}", refusal), refusal.text());
  EXPECT_EQ(title_of(Kind::Unopened), "The Vantorel could not open the .bin beside this .cue");
  EXPECT_EQ(title_of(Kind::Damaged), "This copy of Quellmoor is damaged or incomplete");
  // A disc it does not know is said to be so, with no guess at where it comes from.
  EXPECT_EQ(title_of(Kind::OtherRelease), "This isn't the release of Quellmoor the Vantorel reads");
  EXPECT_EQ(sentence_of(Kind::OtherRelease),
            "For now the Vantorel is built from the US disc of Quellmoor, version 1.1, and does not know this image.");
}

TEST(disc, crc32_is_the_standard_one) {
  const std::string check = "123456789";
  // This is the usual check value of CRC-32 for the nine digits. The release proofs compare
  // against hashes made elsewhere, so another variant of the sum would refuse good discs.
  EXPECT_EQ(crc32(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())), 0xCBF43926u);
  EXPECT_EQ(crc32({}), 0u);
}

TEST(disc, check_program_proves_size_and_hash) {
  const std::vector<std::uint8_t> bytes = pattern(1000, 5);
  facts::Release release;
  release.proofs = {{"1ST/BODYPROG.BIN", 1000, crc32(bytes)}};
  EXPECT_TRUE(check_program(release, "1ST/BODYPROG.BIN", bytes));
  // The file is one byte short, so size and hash are both wrong, and the message gives the found
  // and the expected pair together.
  auto shorter = check_program(release, "1ST/BODYPROG.BIN", std::span(bytes).first(999));
  ASSERT_FALSE(shorter);
  EXPECT_EQ(shorter.error(), fmt::format("1ST/BODYPROG.BIN is 999 bytes with hash {:08x}, not the US version 1.1's 1000 bytes with hash {:08x}",
                                         crc32(std::span(bytes).first(999)), crc32(bytes)));
  // The release holds no proof under this name. That is an error and not a pass, so a file nobody
  // has facts for can't go through unchecked.
  auto unknown = check_program(release, "QMUS_415.92", bytes);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "the Vantorel's facts of the US version 1.1 do not hold the size and CRC-32 of QMUS_415.92 yet");
  release.proofs[0].size = 1000;
  // The size agrees again, which leaves the hash alone to fail. Its six digits must be printed as
  // eight, 00abcdef.
  release.proofs[0].crc32 = 0xABCDEF;
  EXPECT_EQ(check_program(release, "1ST/BODYPROG.BIN", bytes).error(),
            fmt::format("1ST/BODYPROG.BIN is 1000 bytes with hash {:08x}, not the US version 1.1's 1000 bytes with hash 00abcdef", crc32(bytes)));
}

TEST(disc, records_of_gives_the_two_values_of_the_disc_line) {
  TempFolder folder("records");
  struct Case {
    std::optional<std::string> stamp;
    std::string answer;
  };
  const fs::path path = folder.path / "converted.txt";
  // The disc line may stand anywhere in the file, and the carriage return and the blanks at its
  // end don't become part of the second value. A missing line, a line with one value and a missing
  // file each have their own message, led by the path.
  const std::vector<Case> cases = {
      {"disc=123456 0badcafe\nconverter=81\n", "123456|0badcafe"},
      {"converter=81\r\ndisc=7 00000001  \r\n", "7|00000001"},
      {"converter=81\n", path.string() + ": no disc line"},
      {"disc=7\n", path.string() + ": its disc line does not hold two values"},
      {std::nullopt, path.string() + ": not read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    // Clears the last case's stamp; without this the case with no stamp would read the one before
    // it.
    fs::remove(path);
    if (c.stamp) write_text(path, *c.stamp);
    auto values = records_of(folder.path);
    // Values and errors are folded into one string, so a case that should fail but answers values,
    // or the other way round, shows as a plain mismatch.
    EXPECT_EQ(values ? values->first + "|" + values->second : values.error(), c.answer);
  }
}

}  // namespace
}  // namespace convert::disc
