/*
 * Builds small disc releases in temporary folders, opens them through the cue sheet and checks
 * that files come back byte for byte by their disc path. Most tests share one set of rows and the
 * fixture that writes and opens it, then probe wrong names, parallel reads, a damaged sector and
 * the noting of sources. The last test lets an external tool lay out the image, patches the file
 * table into it afterwards, and compares what is read with the planned bytes.
 */
#include "convert/src/extract.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "convert/src/disc/iso.hpp"
#include "engine/core/src/files.hpp"

#include "convert/tests/disc_maker.hpp"

namespace convert::extract {
namespace {
namespace fs = std::filesystem;
using maker::DiscFile;
using maker::pattern;

// Writes a release and opens it. The disc is declared after the folder and so is destroyed before
// it. A refusal is recorded with ADD_FAILURE, since gtest's ASSERT macros cannot be used in a
// constructor, and leaves `disc` empty; that is why each test asserts on it before going on.
struct Opened {
  maker::TempFolder folder{"extract"};
  maker::Made made;
  std::optional<Disc> disc;
  explicit Opened(std::vector<DiscFile> files) {
    made = maker::make_release(folder.path, std::move(files));
    auto opened = disc::open(made.cue, made.release);
    if (auto* refusal = std::get_if<disc::Refusal>(&opened)) ADD_FAILURE() << refusal->text();
    else disc.emplace(std::move(std::get<Disc>(opened)));
  }
};

// The rows cover awkward sizes: an empty file, one a byte short of 2048, one of exactly five times
// 2048. The first XA row carries a size field of 77, yet its five whole units are expected back.
// Extension 12 adds no suffix to the path, as "XA/C1_20670" shows. Order matters to the sources
// test, which expects row numbers.
std::vector<DiscFile> files() {
  return {
      {.folder = 0, .name = "FONT16", .extension = 0, .bytes = pattern(3000, 1)},
      {.folder = 9, .name = "MAP0_S00", .extension = 2, .bytes = pattern(2048 * 5, 2)},
      {.folder = 3, .name = "HERO", .extension = 5, .bytes = {}},
      {.folder = 10, .name = "C1_20670", .extension = 12, .bytes = maker::xa_units(5, 4), .size_field = 77},
      {.folder = 10, .name = "C2_20670", .extension = 12, .bytes = maker::xa_units(3, 5)},
      {.folder = 5, .name = "HIDDEN", .extension = 9, .bytes = pattern(4096, 6), .listed = false},
      {.folder = 8, .name = "TITLE_E", .extension = 0, .bytes = pattern(2047, 7)},
  };
}

TEST(extract, gives_every_file_byte_for_byte) {
  Opened o(files());
  ASSERT_TRUE(o.disc);
  for (const DiscFile& row : o.made.rows) {
    const std::string name = maker::path_of(row);
    auto bytes = file(*o.disc, name);
    ASSERT_TRUE(bytes) << name << ": " << bytes.error();
    EXPECT_EQ(bytes->size(), row.bytes.size()) << name;
    EXPECT_TRUE(*bytes == row.bytes) << name;
  }
  // The main program has no row in the list above but is read by the same call.
  auto main = file(*o.disc, "QMUS_415.92");
  ASSERT_TRUE(main);
  EXPECT_TRUE(*main == o.made.main);
  EXPECT_EQ(file(*o.disc, "XA/C1_20670")->size(), 5u * disc::UNIT);
}

TEST(extract, names_what_the_disc_does_not_have) {
  Opened o(files());
  ASSERT_TRUE(o.disc);
  // Paths match exactly: a missing folder, a missing suffix, a suffix too many or lower case all
  // fail, and the empty name fails with the same message.
  for (std::string name : {"TIM/NOPE.TIM", "1ST/FONT16", "font16.tim", "", "XA/C1_20670.TIM"}) {
    auto bytes = file(*o.disc, name);
    ASSERT_FALSE(bytes) << name;
    EXPECT_EQ(bytes.error(), fmt::format("the disc has no {}", name));
  }
}

TEST(extract, reads_from_several_threads_at_once) {
  Opened o(files());
  ASSERT_TRUE(o.disc);
  std::vector<std::thread> threads;
  // The threads only count here, and the one expectation runs after the joins. A failed read and
  // wrong bytes count alike.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        for (const DiscFile& row : o.made.rows) {
          auto bytes = file(*o.disc, maker::path_of(row));
          if (!bytes || *bytes != row.bytes) ++wrong;
        }
      }
    });
  }
  // The threads hold references to `o` and `wrong`, so they must end before either goes out of
  // scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(extract, a_damaged_sector_fails_naming_the_file) {
  Opened o(files());
  ASSERT_TRUE(o.disc);
  // Break the sync bytes of the map file's third sector.
  const std::uint32_t sector = o.made.iso.files.at("VIN/MAP0_S00.BIN").sector + 2;
  {
    // Opening for both reading and writing keeps the rest of the image; writing alone would
    // truncate it. The braces close the stream, so the byte has reached the file before the read
    // below.
    std::fstream bin(o.made.bin, std::ios::in | std::ios::out | std::ios::binary);
    // The product is taken in 64 bits because a byte offset into an image can pass 32 bits.
    bin.seekp(static_cast<std::streamoff>(std::uint64_t{sector} * disc::SECTOR + 3));
    bin.put(0);
  }
  auto bytes = file(*o.disc, "VIN/MAP0_S00.BIN");
  ASSERT_FALSE(bytes);
  // The number in the message is the sector's place in the whole image, not within the file.
  EXPECT_EQ(bytes.error(), fmt::format("VIN/MAP0_S00.BIN: sector {} has no sync bytes", sector));
}

TEST(extract, sources_note_the_first_row_of_a_name) {
  auto list = files();
  // A second row with the name of the first, so a search that kept the last match would note a
  // different number.
  list.push_back({.folder = 0, .name = "FONT16", .extension = 0, .bytes = pattern(10, 9)});
  Opened o(list);
  ASSERT_TRUE(o.disc);
  o.disc->source("pictures/1ST-FONT16", "1ST/FONT16.TIM");
  // A name the disc does not have leaves no entry, so two pairs are expected from three calls.
  o.disc->source("pictures/none", "1ST/NONE.TIM");
  o.disc->source("streams/XA-C1", "XA/C1_20670");
  // Rows count from 1: FONT16 is the first and C1_20670 the fourth.
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {{"pictures/1ST-FONT16", 1}, {"streams/XA-C1", 4}};
  EXPECT_EQ(o.disc->sources(), expected);
}

// A release laid out by a standard mastering tool: its file table written
// into the main program where the tool placed each file, the image wrapped as
// raw sectors with XA units laid over the XA folder's sectors, opened through
// its cue sheet, and every row read back byte for byte.
TEST(extract, reads_every_row_of_a_release_a_mastering_tool_laid_out) {
  maker::TempFolder folder("mastered");
  const fs::path tree = folder.path / "tree";
  struct Planned {
    std::uint8_t folder;
    std::string name;
    std::uint8_t extension;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Planned> planned = {
      {0, "BODYPROG", 2, pattern(70001, 1)}, {0, "FONT16", 0, pattern(4096, 2)},  {9, "MAP0_S00", 2, pattern(33333, 3)},
      {3, "HERO", 5, pattern(1, 4)},         {8, "TITLE_E", 0, pattern(2049, 5)}, {10, "C1_20670", 12, pattern(3 * 2048, 6)},
      {10, "C2_20670", 12, pattern(2 * 2048, 7)}, {5, "NOTE", 12, pattern(100, 8)},
  };
  auto write = [](const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  const std::size_t table_at = 64;
  // With 8 rows this is 64 + 112 + 16 = 192 bytes. The table's place holds pattern bytes for now,
  // since sectors are known only after the tool has run; the size must be final already, or the
  // layout would shift.
  std::vector<std::uint8_t> main = pattern(table_at + planned.size() * 14 + 16, 9);
  write(tree / "QMUS_415.92", main);
  auto path_of = [](const Planned& p) {
    std::string path = std::string(FOLDERS[p.folder]) + "/" + p.name;
    if (p.extension < EXTENSIONS.size()) path += "." + std::string(EXTENSIONS[p.extension]);
    return path;
  };
  for (const Planned& p : planned) write(tree / path_of(p), p.bytes);
  const fs::path iso_path = folder.path / "made.iso";
  // Needs xorriso on the path. Its output goes to a log that is read only if the command fails,
  // because gtest evaluates the streamed message on failure alone.
  const std::string command = fmt::format("xorriso -as mkisofs -quiet -o '{}' -V QUELLMOOR '{}' >'{}' 2>&1", iso_path.string(),
                                          tree.string(), (folder.path / "tool.log").string());
  ASSERT_EQ(std::system(command.c_str()), 0) << *engine::files::read_text(folder.path / "tool.log", std::uint64_t{1} << 30);

  // Where the tool put each file.
  maker::Iso iso;
  iso.bytes = *engine::files::read_whole(iso_path, std::uint64_t{1} << 30);
  // The disc reader expects raw sectors, so the tool's image is wrapped once without XA units,
  // just to list where each file landed.
  const disc::Image plain = disc::Image::in_memory([&] {
    maker::write_raw(folder.path / "plain.bin", iso);
    return *engine::files::read_whole(folder.path / "plain.bin", std::uint64_t{1} << 30);
  }());
  auto volume = disc::iso::volume(plain);
  ASSERT_TRUE(volume);
  auto listed = disc::iso::files(plain, *volume);
  ASSERT_TRUE(listed) << listed.error();
  std::map<std::string, disc::iso::Entry> placed;
  for (const auto& [path, entry] : *listed) placed[path] = entry;
  // One more than planned, for the main program.
  ASSERT_EQ(placed.size(), planned.size() + 1);

  // The file table in sector order, so that the XA files end where the next row begins.
  std::sort(planned.begin(), planned.end(), [&](const Planned& a, const Planned& b) { return placed[path_of(a)].sector < placed[path_of(b)].sector; });
  // Points into the image itself, so the rows written below become part of what write_raw stores.
  // The image bytes must not be resized while it is in use.
  std::uint8_t* in_image = iso.bytes.data() + std::size_t{placed["QMUS_415.92"].sector} * maker::DATA;
  std::vector<maker::Units> units;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const Planned& p = planned[i];
    std::uint8_t* row = in_image + table_at + i * 14;
    std::memset(row, 0, 14);
    // There is room for eight characters; a shorter name is followed by the zeros just set, a full
    // one has no terminator.
    std::memcpy(row, p.name.data(), p.name.size());
    const std::uint32_t sector = placed[path_of(p)].sector;
    // The sector is stored in three bytes, low byte first.
    row[8] = static_cast<std::uint8_t>(sector);
    row[9] = static_cast<std::uint8_t>(sector >> 8);
    row[10] = static_cast<std::uint8_t>(sector >> 16);
    // Folder in the low four bits, extension in the high four: folder 10 with extension 12 gives
    // 0xCA.
    row[13] = static_cast<std::uint8_t>(p.folder | p.extension << 4);
    // One unit for each 2048 bytes the tool reserved, so the three sectors of C1_20670 take three
    // units and do not reach the next file.
    if (p.folder == XA_FOLDER) units.push_back({sector, maker::xa_units(p.bytes.size() / maker::DATA, sector)});
  }
  // Takes the patched bytes back, so that the size and checksum in the proofs below describe the
  // program with its table filled in.
  main.assign(in_image, in_image + main.size());
  const fs::path bin = folder.path / "Quellmoor (made).bin";
  maker::write_raw(bin, iso, units);
  maker::write_cue(folder.path / "Quellmoor (made).cue", bin.filename().string());

  facts::Release release;
  release.main_program = "QMUS_415.92";
  const auto& body = std::find_if(planned.begin(), planned.end(), [](const Planned& p) { return p.name == "BODYPROG"; })->bytes;
  release.proofs = {{"QMUS_415.92", main.size(), disc::crc32(main)}, {"1ST/BODYPROG.BIN", body.size(), disc::crc32(body)}};
  release.file_table = {.file = "QMUS_415.92", .offset = table_at, .rows = static_cast<std::uint32_t>(planned.size()), .layout = maker::synthetic_layout()};
  auto opened = disc::open(folder.path / "Quellmoor (made).cue", release);
  ASSERT_TRUE(std::holds_alternative<Disc>(opened)) << std::get<disc::Refusal>(opened).text();
  const Disc& disc = std::get<Disc>(opened);
  ASSERT_EQ(disc.rows().size(), planned.size());
  std::size_t xa = 0;
  for (const Planned& p : planned) {
    auto bytes = file(disc, path_of(p));
    ASSERT_TRUE(bytes) << path_of(p) << ": " << bytes.error();
    if (p.folder == XA_FOLDER) {
      // XA files come back as the units laid over them, not as the bytes given to the tool. The
      // units were collected in the order of `planned`, so a running index pairs them up.
      EXPECT_TRUE(*bytes == units[xa++].bytes) << path_of(p);
    } else {
      EXPECT_TRUE(*bytes == p.bytes) << path_of(p);
    }
  }
  EXPECT_TRUE(*file(disc, "QMUS_415.92") == main);
}

}  // namespace
}  // namespace convert::extract
