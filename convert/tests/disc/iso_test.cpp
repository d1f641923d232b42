/*
 * Tests the reading of a disc image from raw sectors up to named files. Images are laid out in
 * 2048-byte sectors by xorriso or make_iso, patched at that stage where a case needs a fault, then
 * wrapped into 2352-byte sectors for Image to read. volume() has to succeed first, since files()
 * and find() walk the folders from what it returns; data() and units() then fetch the bytes of a
 * run of sectors. File contents come from seeded patterns, so bytes taken from a wrong place show
 * up as a mismatch.
 */
#include "convert/src/disc/iso.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "convert/src/disc/cue.hpp"
#include "convert/tests/disc_maker.hpp"
#include "engine/core/src/files.hpp"

namespace convert::disc::iso {
namespace {
namespace fs = std::filesystem;
using maker::TempFolder;

// Replaces a file that already exists, which the batch test relies on to put its edited image
// back. The stream closes on return, so the bytes are written out before another reader opens the
// path.
void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A tree of files, written by a standard mastering tool into an ISO 9660
// image, wrapped as raw sectors with a cue sheet, and read back by every
// path byte for byte.
TEST(iso, reads_back_every_file_of_an_image_a_mastering_tool_made) {
  TempFolder folder("iso");
  const fs::path tree = folder.path / "tree";
  std::map<std::string, std::vector<std::uint8_t>> files;
  // Sizes on both sides of a sector's 2048 bytes: 2047 and 2048 fill one sector, 2049 needs a
  // second, and 0 has no data at all.
  const std::vector<std::size_t> sizes = {0, 1, 2047, 2048, 2049, 4096, 100000, 1234567};
  for (std::size_t i = 0; i < sizes.size(); ++i) files[fmt::format("F{}.BIN", i)] = maker::pattern(sizes[i], 100 + i);
  files["1ST/BODYPROG.BIN"] = maker::pattern(70000, 1);
  // A name without an extension has to come back as it is here, with no dot or version number left
  // on it.
  files["XA/VOICE"] = maker::pattern(6000, 2);
  files["A/B/C/D/E/F/DEEP.DAT"] = maker::pattern(3000, 3);
  // A record for a 14-character name such as FILE0000.TIM;1 takes at least 48 bytes, so 120 of
  // them need 5760 and the folder spans several sectors. The first of these files is empty.
  for (int i = 0; i < 120; ++i) files[fmt::format("MANY/FILE{:04}.TIM", i)] = maker::pattern(static_cast<std::size_t>(i * 37), 200 + i);
  for (const auto& [path, bytes] : files) write_file(tree / path, bytes);

  const fs::path iso_path = folder.path / "made.iso";
  // The image and the log lie beside the tree, not in it, so neither becomes part of what is
  // packed. The log holds the tool's output for the failure message below.
  const std::string command = fmt::format("xorriso -as mkisofs -quiet -o '{}' -V MADE '{}' >'{}' 2>&1", iso_path.string(),
                                          tree.string(), (folder.path / "tool.log").string());
  ASSERT_EQ(std::system(command.c_str()), 0) << *engine::files::read_text(folder.path / "tool.log", std::uint64_t{1} << 30);

  auto iso_bytes = engine::files::read_whole(iso_path, std::uint64_t{1} << 30);
  ASSERT_TRUE(iso_bytes);
  maker::Iso iso;
  iso.bytes = std::move(*iso_bytes);
  // The track begins two seconds into its file, as the cue sheet says.
  maker::write_raw(folder.path / "made.bin", iso, {}, 150);
  {
    // The inner scope closes the stream, so the sheet is complete on disk before it is read back.
    std::ofstream cue(folder.path / "made.cue");
    cue << "FILE \"made.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n";
  }
  auto sheet = cue::parse(*engine::files::read_text(folder.path / "made.cue", std::uint64_t{1} << 30));
  ASSERT_TRUE(sheet) << sheet.error();
  // The sheet's 00:02:00 gives first_sector 150, the same count of blank sectors that write_raw
  // put ahead of the image. Sector numbers inside the file system count from there.
  auto image = Image::open(folder.path / sheet->file, sheet->first_sector);
  ASSERT_TRUE(image) << image.error();

  auto vol = volume(*image);
  ASSERT_TRUE(vol) << vol.error();
  EXPECT_EQ(vol->id, "MADE");
  EXPECT_EQ(vol->sectors, iso.sectors());
  auto all = iso::files(*image, *vol);
  ASSERT_TRUE(all) << all.error();
  std::map<std::string, std::vector<std::uint8_t>> read;
  for (const auto& [path, entry] : *all) {
    auto bytes = image->data(entry.sector, entry.size);
    ASSERT_TRUE(bytes) << path << ": " << bytes.error();
    read[path] = std::move(*bytes);
  }
  // Equal counts, together with every expected path being found below, rule out extra entries such
  // as folders listed as files.
  EXPECT_EQ(read.size(), files.size());
  for (const auto& [path, bytes] : files) {
    ASSERT_TRUE(read.count(path)) << "missing " << path;
    EXPECT_TRUE(read[path] == bytes) << path;
  }
  auto found = find(*image, *vol, "A/B/C/D/E/F/DEEP.DAT");
  ASSERT_TRUE(found);
  // The outer result tells whether the search could be carried out, the inner one whether the path
  // exists. A missing path is therefore an empty answer and not an error.
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->size, 3000u);
  EXPECT_FALSE(*find(*image, *vol, "A/B/NOPE"));
  // F1.BIN is a file, so a path that goes through it must find nothing.
  EXPECT_FALSE(*find(*image, *vol, "F1.BIN/INSIDE"));
}

// Wraps the image through a temporary file; the bytes are in memory before the folder is removed
// on return.
std::vector<std::uint8_t> raw_of(const maker::Iso& iso) {
  TempFolder folder("raw");
  maker::write_raw(folder.path / "x.bin", iso);
  return *engine::files::read_whole(folder.path / "x.bin", std::uint64_t{1} << 30);
}

// The byte where a folder's record named `name` begins.
std::size_t record_at(const maker::Iso& iso, const std::string& folder, const std::string& name) {
  // Gives an offset into the whole image, not into the folder. The search covers the folder's
  // first sector only, which is enough for the small folders made here.
  const std::size_t start = std::size_t{iso.folders.at(folder).sector} * maker::DATA;
  for (std::size_t at = start; at < start + maker::DATA;) {
    const std::size_t length = iso.bytes[at];
    // A zero length marks the end of the records in a sector; without this stop the loop would
    // never advance.
    if (length == 0) break;
    if (std::string(reinterpret_cast<const char*>(&iso.bytes[at + 33]), iso.bytes[at + 32]) == name) return at;
    at += length;
  }
  ADD_FAILURE() << "no record " << name;
  return 0;
}

TEST(iso, refuses_bad_file_systems_without_reading_outside_the_image) {
  const std::vector<maker::File> files = {{.path = "A/B/X.BIN", .bytes = maker::pattern(100, 1)},
                                          {.path = "A/Y.BIN", .bytes = maker::pattern(100, 2)}};
  struct Case {
    std::string what;
    std::function<void(maker::Iso&)> patch;
    std::string message;
  };
  // The image has the root in sector 20, A in 21, A/B in 22, X.BIN in 23 and Y.BIN in 24, 25
  // sectors in all. Folder A begins with two 34-byte records for itself and its parent, then B at
  // byte 68 and Y.BIN;1 at byte 102, 40 bytes long. Cutting A's size to 120 thus leaves Y's
  // record, which ends at 142, outside the folder.
  const std::vector<Case> cases = {
      {"a folder that holds its own parent",
       [](maker::Iso& iso) {
         const std::size_t at = record_at(iso, "A/B", "X.BIN;1");
         // In a record, byte 2 holds the sector, byte 10 the size and byte 25 the flags, where 2
         // means a folder. X.BIN now leads back to A, and a walk that did not remember its folders
         // would go round without end.
         maker::both32(&iso.bytes[at + 2], iso.folders.at("A").sector);
         maker::both32(&iso.bytes[at + 10], 2048);
         iso.bytes[at + 25] = 2;
       },
       "folder A/B/X.BIN;1: a folder met before (sector 21)"},
      {"a name that leaves its folder",
       [](maker::Iso& iso) {
         const std::size_t at = record_at(iso, "A", "Y.BIN;1");
         // With its version number taken off, this name would be the parent folder's.
         std::memcpy(&iso.bytes[at + 33], "..;1", 4);
         iso.bytes[at + 32] = 4;
       },
       "folder A, record at byte 102: \"..;1\" is not a name"},
      {"a name holding a slash",
       [](maker::Iso& iso) {
         const std::size_t at = record_at(iso, "A", "Y.BIN;1");
         iso.bytes[at + 34] = '/';
       },
       "folder A, record at byte 102: \"Y/BIN;1\" is not a name"},
      {"a folder past the image's end",
       [](maker::Iso& iso) { maker::both32(&iso.bytes[record_at(iso, "A", "B") + 2], 4000000000u); },
       "folder A/B: sectors 4000000000 to 4000000001 lie past the image's 25"},
      {"a folder of absurd size",
       [](maker::Iso& iso) { maker::both32(&iso.bytes[record_at(iso, "A", "B") + 10], 0xFFFFFFF0u); },
       "folder A/B: 4294967280 bytes"},
      {"a record running past the folder's bytes",
       [](maker::Iso& iso) { maker::both32(&iso.bytes[record_at(iso, "", "A") + 10], 120); },
       "folder A: the record at byte 102 runs past its sector"},
      {"a record shorter than a record",
       [](maker::Iso& iso) { iso.bytes[record_at(iso, "A", "Y.BIN;1")] = 20; },
       "folder A, record at byte 102: a record of 20 bytes"},
      {"a record too short for its name",
       [](maker::Iso& iso) { iso.bytes[record_at(iso, "A", "Y.BIN;1") + 32] = 200; },
       "folder A, record at byte 102: a name of 200 bytes in a record of 40"},
  };
  for (const Case& c : cases) {
    // Each case patches a fresh image, so faults do not add up.
    maker::Iso iso = maker::make_iso(files);
    c.patch(iso);
    Image image = Image::in_memory(raw_of(iso));
    auto vol = volume(image);
    // The patches leave the volume descriptor alone, so the refusal has to come from the walk
    // through the folders.
    ASSERT_TRUE(vol) << c.what;
    auto all = iso::files(image, *vol);
    ASSERT_FALSE(all) << c.what;
    EXPECT_EQ(all.error(), c.message) << c.what;
  }
}

TEST(iso, refuses_images_without_a_volume) {
  maker::Iso iso = maker::make_iso({{.path = "A.BIN", .bytes = {1, 2, 3}}});
  struct Case {
    std::function<void(maker::Iso&)> patch;
    std::string message;
  };
  // Sector 16 holds the primary descriptor and 17 the terminator. Changing the type byte to 2
  // makes the search pass over sector 16 and run into the terminator; the root's record lies at
  // byte 156, with its flags 25 bytes in.
  const std::vector<Case> cases = {
      {[](maker::Iso& i) { i.bytes[16 * 2048 + 1] = 'X'; }, "sector 16 is not an ISO 9660 volume descriptor"},
      {[](maker::Iso& i) { i.bytes[16 * 2048] = 2; }, "no primary volume descriptor before the terminator at sector 17"},
      {[](maker::Iso& i) { maker::both16(&i.bytes[16 * 2048 + 128], 512); }, "blocks of 512 bytes, not 2048"},
      {[](maker::Iso& i) { i.bytes[16 * 2048 + 156 + 25] = 0; }, "the root is not a folder"},
  };
  for (const Case& c : cases) {
    maker::Iso patched = iso;
    c.patch(patched);
    auto vol = volume(Image::in_memory(raw_of(patched)));
    ASSERT_FALSE(vol) << c.message;
    EXPECT_EQ(vol.error(), c.message);
  }
}

TEST(image, reads_form_1_data_and_2336_byte_units) {
  // XA/S has no bytes of its own, only three reserved sectors, which write_raw fills with the
  // form-2 units.
  maker::Iso iso = maker::make_iso({{.path = "A.BIN", .bytes = maker::pattern(5000, 9)}, {.path = "XA/S", .bytes = {}, .sectors = 3}});
  const auto units = maker::xa_units(3, 4);
  TempFolder folder("image");
  maker::write_raw(folder.path / "x.bin", iso, {{iso.files.at("XA/S").sector, units}});
  auto image = Image::open(folder.path / "x.bin");
  ASSERT_TRUE(image);
  auto data = image->data(iso.files.at("A.BIN").sector, 5000);
  ASSERT_TRUE(data);
  EXPECT_TRUE(*data == maker::pattern(5000, 9));
  auto read = image->units(iso.files.at("XA/S").sector, 3);
  ASSERT_TRUE(read);
  EXPECT_TRUE(*read == units);
  // Form-2 sectors hold no 2048-byte data.
  auto wrong = image->data(iso.files.at("XA/S").sector, 2048);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), fmt::format("sector {} is a form-2 sector", iso.files.at("XA/S").sector));
  // 4096 bytes need two sectors, one more than is left. The second number in the message is the
  // end of the range, not its last sector: with 28 sectors it reads 27 to 29.
  auto past = image->data(image->sectors() - 1, 4096);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), fmt::format("sectors {} to {} lie past the image's {}", image->sectors() - 1, image->sectors() + 1, image->sectors()));
  EXPECT_FALSE(Image::open(folder.path / "none.bin"));
  EXPECT_EQ(Image::open(folder.path / "none.bin").error(), (folder.path / "none.bin").string() + ": No such file or directory");
}

// Files of many sectors, read from a file in several batches: a mode-1
// sector amid them and a short last sector (shorter than the 8 bytes a mode-1
// sector's data lies earlier by) come out in place, and a file cut short
// since it was opened fails rather than reading past its end.
TEST(image, reads_long_files_from_a_file_in_batches) {
  // 301 sectors, the last with only 5 bytes in use.
  const std::size_t length = 300 * maker::DATA + 5;
  const std::vector<std::uint8_t> bytes = maker::pattern(length, 21);
  maker::Iso iso = maker::make_iso({{.path = "LONG.BIN", .bytes = bytes}, {.path = "XA/S", .bytes = {}, .sectors = 200}});
  const auto units = maker::xa_units(200, 8);
  TempFolder folder("image");
  const fs::path path = folder.path / "x.bin";
  maker::write_raw(path, iso, {{iso.files.at("XA/S").sector, units}});
  const std::uint32_t first = iso.files.at("LONG.BIN").sector;
  auto raw = engine::files::read_whole(path, std::uint64_t{1} << 30);
  ASSERT_TRUE(raw);
  // Sector 70 lies in the middle of the file and 300 is the short last one.
  for (const std::uint32_t k : {70u, 300u}) {
    std::uint8_t* sector = raw->data() + std::size_t{first + k} * maker::SECTOR;
    sector[15] = 1;
    // Mode 1 has no 8-byte subheader, so the data starts at byte 16 instead of 24. The two ranges
    // overlap, which memmove allows and memcpy does not.
    std::memmove(sector + 16, sector + 24, maker::DATA);
  }
  write_file(path, *raw);
  auto image = Image::open(path);
  ASSERT_TRUE(image);
  // The whole file, then a read that ends 3 bytes into the sector after the mode-1 one, then a
  // whole number of sectors.
  for (const std::uint64_t size : {length, std::uint64_t{71 * maker::DATA + 3}, std::uint64_t{130 * maker::DATA}}) {
    auto read = image->data(first, size);
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(std::equal(read->begin(), read->end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size))) << size;
    EXPECT_EQ(read->size(), size);
  }
  auto read = image->units(iso.files.at("XA/S").sector, 200);
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(*read == units);
  // The image was opened at full length, so the request still fits its sector count and the
  // failure has to come from the read itself.
  fs::resize_file(path, std::size_t{first + 100} * maker::SECTOR);
  auto cut = image->data(first, length);
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().find("ends before byte"), std::string::npos) << cut.error();
}

TEST(image, reads_the_data_of_mode_1_sectors_too) {
  const std::vector<std::uint8_t> data = maker::pattern(maker::DATA, 3);
  std::vector<std::uint8_t> raw(2 * maker::SECTOR);
  maker::raw_sector(raw.data(), 0, data.data(), nullptr);
  maker::raw_sector(raw.data() + maker::SECTOR, 1, data.data(), nullptr);
  // The second sector in mode 1: its data right after the header.
  std::uint8_t* second = raw.data() + maker::SECTOR;
  second[15] = 1;
  std::memmove(second + 16, second + 24, maker::DATA);
  Image image = Image::in_memory(raw);
  // Both sectors hold the same data, so each half of the result is compared with the one pattern
  // although the second half comes from a different offset.
  auto read = image.data(0, 2 * maker::DATA);
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(std::equal(data.begin(), data.end(), read->begin()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), read->begin() + maker::DATA));
  // Only the mode byte changes, and the message has to name sector 1, not the start of the read.
  second[15] = 0;
  auto wrong = Image::in_memory(raw).data(0, 2 * maker::DATA);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "sector 1 is of mode 0");
}

}  // namespace
}  // namespace convert::disc::iso
