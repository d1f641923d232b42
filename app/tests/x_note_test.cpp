#include "app/src/x_note.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::x_note {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A request word: mode, icon, ring progress, opacity.
constexpr std::uint32_t request(std::uint32_t mode, std::uint32_t icon, std::uint32_t progress = 0,
                                std::uint32_t opacity = 255) {
  return mode | icon << 8 | progress << 16 | opacity << 24;
}

// A 128 × 256 picture of the buttons: icon i's pixels are (i, 10 + row, 20 + column),
// opaque but for its top-left pixel.
convert::pictures::Picture buttons(std::uint32_t width = 128, std::uint32_t height = 256) {
  convert::pictures::Picture p;
  p.width = width;
  p.height = height;
  p.texels.assign(std::size_t{width} * height * 4, 0);
  if (width < 128 || height < 256) return p;
  for (std::uint32_t i = 0; i < 16; ++i) {
    for (std::uint32_t row = 0; row < 12; ++row) {
      for (std::uint32_t col = 0; col < 12; ++col) {
        std::uint8_t* t = &p.texels[(((16 * i) ^ 128) + row) * width * 4 + (116 + col) * 4];
        t[0] = static_cast<std::uint8_t>(i);
        t[1] = static_cast<std::uint8_t>(10 + row);
        t[2] = static_cast<std::uint8_t>(20 + col);
        t[3] = (row == 0 && col == 0) ? 0 : 200;
      }
    }
  }
  return p;
}

struct Note {
  ::testing::temp_folder::Folder folder{"qm-note"};
  Clock::time_point at{};
  NoteDraw draw;
  fs::path file = folder / "note.txt";

  explicit Note(bool font = false, convert::pictures::Picture picture = buttons()) {
    EXPECT_TRUE(engine::named::write_record(folder / "data", "pictures/buttons", picture).ok());
    draw.data = folder / "data";
    draw.record = "pictures/buttons";
    if (!font) {
      draw.fonts.clear();
      draw.font_family.clear();
    }
    draw.now = [this] { return at; };
  }
  void write(std::string_view text) { std::ofstream(file, std::ios::binary) << text; }
  NoteDraw::Result overlay(std::uint32_t word, std::uint32_t width, std::uint32_t height) {
    return draw.overlay(file, word, width, height);
  }
};

// One premultiplied pixel of a result.
std::array<std::uint8_t, 4> pixel(const NoteDraw::Result& r, std::uint32_t x, std::uint32_t y) {
  const auto& bytes = *r->first;
  const std::size_t at = (std::size_t{y} * r->second[2] + x) * 4;
  return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
}

TEST(Note, TheFileIsReadLineByLine) {
  struct Case {
    const char* text;
    Settings wanted;
  };
  const Case cases[] = {
      {"", {}},
      {"size = 0.3", {1.0f, 1.0f, 2}},          // 1.2 quarters: below the least
      {"size=0.5", {1.0f, 1.0f, 2}},            // at the least
      {"size=4", {1.0f, 1.0f, 16}},             // at the most
      {"size=9", {1.0f, 1.0f, 16}},             // above it
      {"size=1.37", {1.0f, 1.0f, 5}},           // 5.48 quarters
      {"x=-1\ny=2", {0.0f, 1.0f, 4}},           // held to 0 … 1
      {"x=0.123456", {0.1235f, 1.0f, 4}},       // four decimals
      {"x = 0.5\r\ny\t=\t0.25\r\n", {0.5f, 0.25f, 4}},
      {"x=0.5\nx=0.75", {0.75f, 1.0f, 4}},      // later lines win
      {"x 0.5\nsize=big\ny=nan\nx=inf", {}},    // no "=", a word, not finite
      {"   # x=0.2\n#size=2", {}},              // comments whatever follows
      {"colour=3\nx=0.5=1", {}},                // unknown key; "0.5=1" is no number
  };
  for (const Case& c : cases) EXPECT_EQ(read_settings(c.text), c.wanted) << c.text;
}

// No note file and no font: the first look says the defaults, and the badge
// is a 16Z square holding the icon in the bottom-right corner, 5Z from the edges.
TEST(Note, WithoutFileOrFontTheIconSitsBottomRight) {
  Note n;
  engine::log::Capture capture;
  // 1300 pixels high: Z = (4 × 1300 + 1300) / 2600 = 2.
  const NoteDraw::Result r = n.overlay(request(CONTINUE, 3), 1600, 1300);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "[note] " + n.file.string() + ": size 1.00x, across 100.0%, down 100.0%",
                                 "[note] no system font found: the words are left out"}));
  EXPECT_EQ(r->second, (std::array<std::uint32_t, 4>{1600 - 32 - 10, 1300 - 32 - 10, 32, 32}));
  // The icon's blocks start at (2Z, 16Z / 2 − 6Z) = (4, 4); its top-left pixel is transparent.
  EXPECT_EQ(pixel(r, 4, 4), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(r, 6, 4), (std::array<std::uint8_t, 4>{3, 10, 21, 255}));
  EXPECT_EQ(pixel(r, 4 + 2 * 11 + 1, 4 + 2 * 5), (std::array<std::uint8_t, 4>{3, 15, 31, 255}));
  EXPECT_EQ(pixel(r, 3, 10), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  // A steady request gives the same pixels, not a copy; a new opacity new ones.
  EXPECT_EQ(n.overlay(request(CONTINUE, 3), 1600, 1300)->first, r->first);
  const NoteDraw::Result faded = n.overlay(request(CONTINUE, 3, 0, 128), 1600, 1300);
  EXPECT_NE(faded->first, r->first);
  EXPECT_EQ(pixel(faded, 6, 4), (std::array<std::uint8_t, 4>{2, 5, 11, 128}));
  EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(Note, ModeTwoIsNoBadgeAndLooksAtNoFile) {
  Note n;
  engine::log::Capture capture;
  EXPECT_FALSE(n.overlay(request(NO_BADGE, 3), 1600, 1300).has_value());
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Note, TheIconsAreCutFromThePicture) {
  const auto icons = x_note_art::cut_icons(buttons());
  ASSERT_TRUE(icons.ok());
  ASSERT_EQ(icons->size(), 16u);
  for (std::uint8_t i = 0; i < 16; ++i) {
    EXPECT_EQ((*icons)[i].pixels[0], (std::array<std::uint8_t, 4>{i, 10, 20, 0}));
    EXPECT_EQ((*icons)[i].pixels[12 * 11 + 11], (std::array<std::uint8_t, 4>{i, 21, 31, 1}));
  }
  EXPECT_FALSE(x_note_art::cut_icons(buttons(127, 256)).ok());
  EXPECT_FALSE(x_note_art::cut_icons(buttons(128, 255)).ok());
  convert::pictures::Picture short_pixels = buttons();
  short_pixels.texels.pop_back();
  EXPECT_FALSE(x_note_art::cut_icons(short_pixels).ok());
}

TEST(Note, ATooSmallPictureMeansNoNotesForGood) {
  Note n(false, buttons(64, 64));
  engine::log::Capture capture;
  EXPECT_FALSE(n.overlay(request(CONTINUE, 0), 1600, 1300).has_value());
  EXPECT_TRUE(capture.contains("[note] the picture of the buttons is too small: no notes"));
  n.at += std::chrono::seconds(5);
  EXPECT_FALSE(n.overlay(request(SKIP, 0), 1600, 1300).has_value());
}

// Where the badge goes: shares of the free room with 5Z margins; a smaller
// window takes it bottom right only when the note asks for that corner.
TEST(Note, ThePlaceFollowsTheNote) {
  Note n;
  n.write("x=0\ny=0.5\n");
  // Z = 1 at 650 high: a 16 × 16 badge.
  EXPECT_EQ(n.overlay(request(CONTINUE, 0), 800, 650)->second, (std::array<std::uint32_t, 4>{5, 5 + 312, 16, 16}));
  // Taken again only after a second.
  n.write("x=1\ny=1\n");
  EXPECT_EQ(n.overlay(request(CONTINUE, 1), 800, 650)->second[0], 5u);
  n.at += std::chrono::milliseconds(1000);
  EXPECT_EQ(n.overlay(request(CONTINUE, 1), 800, 650)->second, (std::array<std::uint32_t, 4>{779, 629, 16, 16}));
  // 16 + 5 fits, 16 + 10 does not: the corner.
  EXPECT_EQ(n.overlay(request(CONTINUE, 1), 21, 25)->second, (std::array<std::uint32_t, 4>{0, 4, 16, 16}));
  EXPECT_FALSE(n.overlay(request(CONTINUE, 1), 20, 25).has_value());
  n.write("x=0.5\ny=1\n");
  n.at += std::chrono::seconds(1);
  EXPECT_FALSE(n.overlay(request(CONTINUE, 1), 21, 25).has_value());
  EXPECT_TRUE(n.overlay(request(CONTINUE, 1), 26, 26).has_value());
}

// The file is taken again only when its stamp changed: the same length and
// modification time are not noticed.
TEST(Note, AnUnchangedStampIsNotReadAgain) {
  Note n;
  n.write("x=0.25");
  ASSERT_TRUE(n.overlay(request(CONTINUE, 0), 800, 650).has_value());
  EXPECT_EQ(n.draw.settings.across, 0.25f);
  const fs::file_time_type written = fs::last_write_time(n.file);
  n.write("x=0.75");
  fs::last_write_time(n.file, written);
  n.at += std::chrono::seconds(2);
  ASSERT_TRUE(n.overlay(request(CONTINUE, 0), 800, 650).has_value());
  EXPECT_EQ(n.draw.settings.across, 0.25f);
  n.write("x=0.5\n");
  n.at += std::chrono::seconds(2);
  ASSERT_TRUE(n.overlay(request(CONTINUE, 0), 800, 650).has_value());
  EXPECT_EQ(n.draw.settings.across, 0.5f);
  // A removed file gives the defaults.
  fs::remove(n.file);
  n.at += std::chrono::seconds(2);
  ASSERT_TRUE(n.overlay(request(CONTINUE, 0), 800, 650).has_value());
  EXPECT_EQ(n.draw.settings, Settings{});
}

// With the font: the word beside the icon; the ring dim at progress 0 and
// lit all round at 255.
TEST(Note, SkipHasAWordAndARing) {
  Note n(true);
  engine::log::Capture capture;
  const NoteDraw::Result dim = n.overlay(request(SKIP, 2, 0), 1600, 1300);
  ASSERT_TRUE(dim.has_value());
  EXPECT_FALSE(capture.contains("no system font")) << "fonts-dejavu-core is needed";
  const std::uint32_t z = 2;
  EXPECT_GT(dim->second[2], 16 * z + 3 * z);
  EXPECT_GE(dim->second[3], 16 * z);
  // The ring's band straight above the centre (8Z, height / 2), halfway
  // through it: 6.875Z above the centre.
  const std::uint32_t x = 8 * z;
  const auto y = static_cast<std::uint32_t>(std::lround(dim->second[3] / 2.0 - 6.875 * z - 0.5));
  const auto grey = pixel(dim, x, y);
  const auto lit = pixel(n.overlay(request(SKIP, 2, 255), 1600, 1300), x, y);
  EXPECT_EQ(lit, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_LT(grey[0], 120);
  EXPECT_GT(grey[3], 200);
  // Some word pixels are lit right of the icon's square.
  const NoteDraw::Result r = n.overlay(request(CONTINUE, 2), 1600, 1300);
  std::uint32_t bright = 0;
  for (std::uint32_t yy = 0; yy < r->second[3]; ++yy)
    for (std::uint32_t xx = 19 * z; xx < r->second[2]; ++xx) bright += pixel(r, xx, yy)[0] > 200;
  EXPECT_GT(bright, 20u);
  // "Continue" is wider than "Skip".
  EXPECT_GT(r->second[2], dim->second[2]);
}

TEST(Note, AWordIsSetOnItsBaseline) {
  const auto file = x_note_art::find_font({"/nowhere/font.ttf"}, "DejaVu Sans");
  ASSERT_TRUE(file.has_value());
  auto face = x_note_art::Face::open(*file);
  ASSERT_TRUE(face.ok()) << face.error();
  const x_note_art::Word w = x_note_art::set_word("Skip", *face, 20.0f);
  EXPECT_GT(w.width, 30u);
  EXPECT_GT(w.baseline, 10.0f);
  EXPECT_LT(w.baseline, static_cast<float>(w.height));
  EXPECT_GT(w.capital, 10.0f);
  EXPECT_LT(w.capital, w.baseline);
  float most = 0;
  for (float c : w.coverage) most = std::max(most, c);
  EXPECT_FLOAT_EQ(most, 1.0f);
  EXPECT_FALSE(x_note_art::Face::open(fs::path("/dev/null")).ok());
}

}  // namespace
}  // namespace quellmoor_vantorel::x_note
