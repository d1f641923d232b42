/*
 * Builds design folders on disk, names them in settings, and checks which designs read_from hands
 * back, in what order, with what decoded pictures and what log lines. A test fills a Read fixture:
 * design() lays down one complete folder, write() or write_png() may then replace a file in it,
 * and the settings keys pick the names. Read::read runs the reader under a log capture, so a test
 * can compare the result and the refusals together.
 */
#include "app/src/on_corve.hpp"

#include <png.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::on_corve {
namespace {

namespace fs = std::filesystem;
using game::chars::on_corve::design::Pixel;
using testing::temp_folder::Folder;

// A PNG of one row: `type` and `depth` as libpng writes them, the row's
// bytes as given, with a palette of two entries for palette pictures.
void write_png(const fs::path& path, std::uint32_t width, int type, int depth, std::vector<std::uint8_t> row) {
  fs::create_directories(path.parent_path());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // A fatal assertion returns from this helper only: the test is marked failed, but the caller
  // carries on with its next line.
  ASSERT_TRUE(out);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, width, 1, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette pictures need their colours before the header is written. The row then holds indexes,
  // so a byte of 1 means (200, 100, 50).
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[2] = {{10, 20, 30}, {200, 100, 50}};
    png_set_PLTE(png, info, palette, 2);
  }
  png_write_info(png, info);
  // libpng takes no length here, so the row must hold enough bytes for the width: two pixels of
  // 16-bit colour with alpha need 2 x 4 x 2 = 16, two pixels of two-bit grey need one.
  png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // png_init_io only lends the stream to libpng; destroying the write struct does not close it.
  std::fclose(out);
}

// Opening truncates, so a second write to the same path replaces the whole text. Tests use that to
// swap one file of a finished design.
void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A whole design called `name` in `folder`, its item text naming it.
void design(const fs::path& folder, const std::string& name) {
  write(folder / name / "item.txt", "name = " + name + "\n");
  write(folder / name / "mesh.obj", "v 0 0 0\n");
  write(folder / name / "placements.txt", "[belt]\n");
  write_png(folder / name / "picture.png", 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4});
}

// The order of the members matters: the paths and the settings are initialised from `folder`,
// which must therefore be declared first, and it is destroyed last.
struct Read {
  Folder folder;
  fs::path designs = folder.path() / "on-corve";
  fs::path bundle = folder.path() / "bundle";
  engine::settings::Settings settings = engine::settings::Settings::open(folder.path() / "settings.txt");
  std::vector<std::string> lines;

  // Without `resources` there is no bundle to fall back on. `lines` is replaced on each call, so
  // it describes the latest read only, and it must be copied while the capture is still in scope.
  std::vector<DesignFiles> read(std::optional<fs::path> resources = std::nullopt) {
    engine::log::Capture capture;
    auto designs_read = read_from(resources, settings, designs);
    lines = capture.lines();
    return designs_read;
  }
};

// Keeps order and repeats, so comparing the result also checks the sequence and that no design
// came twice.
std::vector<std::string> names(const std::vector<DesignFiles>& designs) {
  std::vector<std::string> out;
  for (const DesignFiles& d : designs) out.push_back(d.name);
  return out;
}

// The hat design is complete on disk, so its absence from the result comes from how its keys and
// values are written, not from a missing file.
TEST(on_corve, the_settings_name_each_design_once_in_key_order) {
  Read r;
  for (const char* name : {"coat", "lamp", "hat"}) design(r.designs, name);
  r.settings.set("on_corve.a", "  lamp |belt|100");  // trimmed, the rest the game's
  r.settings.set("on_corve.b", "coat");
  r.settings.set("on_corve.c", "lamp|pocket");  // lamp again: its first place stays
  r.settings.set("on_corve.d", "a/hat");  // two components
  // Passed over without a line; had the name been looked up, the missing folder would have been
  // logged and the check for no lines would fail.
  r.settings.set("on_corve.e", ".hat");
  r.settings.set("on_corve.f", " | x");  // no name
  r.settings.set("on_corve.g", "/hat");
  r.settings.set("on_corvex", "hat");  // not under the prefix
  r.settings.set("other.hat", "hat");
  const auto read = r.read();
  EXPECT_EQ(names(read), (std::vector<std::string>{"lamp", "coat"}));
  EXPECT_TRUE(r.lines.empty());
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].item_text, "name = lamp\n");
  EXPECT_EQ(read[0].mesh_text, "v 0 0 0\n");
  EXPECT_EQ(read[0].placements_text, "[belt]\n");
  EXPECT_EQ(read[0].width, 1u);
  EXPECT_EQ(read[0].height, 1u);
  EXPECT_EQ(read[0].pixels, (std::vector<Pixel>{{1, 2, 3, 4}}));
}

// A name that is one part but no plain file name would read from outside
// the designs' folder (from the root itself): refused with its line.
TEST(on_corve, a_name_that_is_no_plain_file_name_is_refused_with_its_line) {
  Read r;
  design(r.designs, "coat");
  r.settings.set("on_corve.a", "/");
  r.settings.set("on_corve.b", "//");
  // The name is cut at the bar and trimmed before it is judged, so the line quotes it as "/"
  // without the spaces.
  r.settings.set("on_corve.c", " / |belt");
  // A good name after three refused ones shows that a refusal does not end the reading.
  r.settings.set("on_corve.d", "coat");
  const auto read = r.read();
  EXPECT_EQ(names(read), (std::vector<std::string>{"coat"}));
  EXPECT_EQ(r.lines, (std::vector<std::string>{"[on corve] on_corve.a: \"/\" is not a design's folder name: not drawn",
                                               "[on corve] on_corve.b: \"//\" is not a design's folder name: not drawn",
                                               "[on corve] on_corve.c: \"/\" is not a design's folder name: not drawn"}));
}

TEST(on_corve, a_design_missing_here_is_read_from_the_bundle) {
  Read r;
  // The bundle keeps its designs under inside/on-corve, not directly in the folder given to the
  // reader.
  design(r.bundle / "inside" / "on-corve", "lamp");
  design(r.designs, "coat");
  design(r.bundle / "inside" / "on-corve", "coat");
  // Makes the two coats differ, so the item text tells which copy was read.
  write(r.bundle / "inside" / "on-corve" / "coat" / "item.txt", "the bundle's\n");
  r.settings.set("on_corve.a", "lamp");
  r.settings.set("on_corve.b", "coat");
  const auto read = r.read(r.bundle);
  ASSERT_EQ(names(read), (std::vector<std::string>{"lamp", "coat"}));
  EXPECT_EQ(read[0].item_text, "name = lamp\n");
  EXPECT_EQ(read[1].item_text, "name = coat\n");  // the player's own wins
  // Without a bundle the missing design says where it looked.
  const auto alone = r.read();
  EXPECT_EQ(names(alone), std::vector<std::string>{"coat"});
  ASSERT_EQ(r.lines.size(), 1u);
  // The whole folder is missing, yet the line names item.txt, and by its path in the designs'
  // folder.
  EXPECT_EQ(r.lines[0], "[on corve] on_corve.a: " + (r.designs / "lamp" / "item.txt").string() +
                            ": not read (No such file or directory): not drawn");
}

TEST(on_corve, a_design_with_a_file_missing_is_left_out_alone) {
  Read r;
  for (const char* name : {"coat", "lamp", "hat"}) design(r.designs, name);
  // The two broken designs each lack a different file and keep their item.txt, so each line has to
  // name the file that is really gone.
  fs::remove(r.designs / "lamp" / "placements.txt");
  fs::remove(r.designs / "hat" / "picture.png");
  r.settings.set("on_corve.a", "coat");
  r.settings.set("on_corve.b", "lamp");
  r.settings.set("on_corve.c", "hat");
  EXPECT_EQ(names(r.read()), std::vector<std::string>{"coat"});
  EXPECT_EQ(r.lines, (std::vector<std::string>{
                         "[on corve] on_corve.b: " + (r.designs / "lamp" / "placements.txt").string() +
                             ": not read (No such file or directory): not drawn",
                         "[on corve] on_corve.c: " + (r.designs / "hat" / "picture.png").string() +
                             ": not read (No such file or directory): not drawn",
                     }));
}

TEST(on_corve, pictures_become_red_green_blue_alpha) {
  struct Case {
    const char* what;
    int type, depth;
    std::vector<std::uint8_t> row;
    std::vector<Pixel> pixels;
  };
  // Each row is two pixels wide. Grey is repeated over three channels, and a picture without alpha
  // gets 255. In the two-bit case the top bits 11 are 3 of 3, giving 255, and the next bits 00
  // give 0. Sixteen-bit samples keep their high byte: 0x12, 0x34 becomes 0x12.
  const Case cases[] = {
      {"grey", PNG_COLOR_TYPE_GRAY, 8, {7, 200}, {{7, 7, 7, 255}, {200, 200, 200, 255}}},
      {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {7, 9, 200, 0}, {{7, 7, 7, 9}, {200, 200, 200, 0}}},
      {"two-bit grey", PNG_COLOR_TYPE_GRAY, 2, {0b11000000}, {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"colour", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {{1, 2, 3, 255}, {4, 5, 6, 255}}},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{200, 100, 50, 255}, {10, 20, 30, 255}}},
      {"16-bit colour with alpha", PNG_COLOR_TYPE_RGB_ALPHA, 16,
       {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xff, 0xff, 0, 1, 2, 3, 4, 5, 6, 7},
       {{0x12, 0x56, 0x9a, 0xff}, {0, 2, 4, 6}}},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case keeps one case's picture and settings out of the next.
    Read r;
    design(r.designs, "lamp");
    write_png(r.designs / "lamp" / "picture.png", 2, c.type, c.depth, c.row);
    r.settings.set("on_corve.a", "lamp");
    const auto read = r.read();
    ASSERT_EQ(read.size(), 1u) << c.what;
    EXPECT_EQ(read[0].width, 2u) << c.what;
    EXPECT_EQ(read[0].pixels, c.pixels) << c.what;
  }
}

TEST(on_corve, a_picture_that_is_not_one_or_too_large_is_named) {
  Read r;
  design(r.designs, "lamp");
  design(r.designs, "coat");
  write(r.designs / "lamp" / "picture.png", "not a picture");
  // One pixel past the limit of 16384 on one side is enough, though the height is 1. Eight-bit
  // grey takes a byte a pixel, hence a row of 16385 bytes.
  write_png(r.designs / "coat" / "picture.png", 16385, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint8_t>(16385));
  r.settings.set("on_corve.a", "lamp");
  r.settings.set("on_corve.b", "coat");
  EXPECT_TRUE(r.read().empty());
  ASSERT_EQ(r.lines.size(), 2u);
  // Only the start is compared, as the rest is the reason the decoding failed.
  EXPECT_TRUE(r.lines[0].starts_with("[on corve] on_corve.a: " + (r.designs / "lamp" / "picture.png").string() + ": "))
      << r.lines[0];
  EXPECT_EQ(r.lines[1], "[on corve] on_corve.b: " + (r.designs / "coat" / "picture.png").string() +
                            ": 16385 x 1: larger than 16384 a side: not drawn");
}

}  // namespace
}  // namespace quellmoor_vantorel::on_corve
