#include "game/src/screens/title.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace {

namespace title = game::screens::title;

TEST(Fog, OneRiseFromAKnownSeed) {
  title::Title t;
  t.fog_generator = 1;
  t.fog.assign(title::FOG_CELLS, 0);
  t.fog[21] = 40;  // row 1, cell 0
  t.fog[1] = 4;
  // Past the wave table: the source row is 134 where no picked cell lands.
  title::spread_fog(t, {});
  std::uint32_t g = 1;
  g = g * 1664525u + 1013904223u;
  EXPECT_EQ(t.fog_phase, static_cast<std::int32_t>(((g >> 17) & 7) + 4));
  std::vector<std::uint8_t> source(21, 134);
  for (int i = 0; i < 25; ++i) {
    g = g * 1664525u + 1013904223u;
    source[(g >> 17) % 21] = i < 16 ? 255 : 0;
  }
  EXPECT_EQ(t.fog_generator, g);
  EXPECT_EQ(std::vector<std::uint8_t>(t.fog.begin() + 441, t.fog.end()), source);
  // Cell 0 from the cell below, itself and its right: (40 + 0 + 4) / 4 - 1.
  EXPECT_EQ(t.fog[0], 10);
  // Cell 1 from below (0), its left's new value (10), itself (4), its right (0): 14 / 4 - 1.
  EXPECT_EQ(t.fog[1], 2);
  // Cell 2: 0 + 2 + 0 + 0 is below 8.
  EXPECT_EQ(t.fog[2], 0);
}

TEST(Fog, TheWaveSetsTheSourceLevel) {
  title::Title t;
  const std::vector<std::int16_t> wave(4096, 0x2000);  // 8192 * 5 >> 11 = 20; 20 - 122 as a byte
  title::spread_fog(t, wave);
  EXPECT_EQ(t.fog.size(), title::FOG_CELLS);
  const auto level = static_cast<std::uint8_t>(20 - 122);
  EXPECT_GE(std::count(t.fog.begin() + 441, t.fog.end(), level), 1);
}

TEST(Fog, ThirtyRisesThenTwoHundredTwentyQuadsLastFirst) {
  title::Title t;
  t.fog_generator = 12345;
  std::vector<std::int16_t> wave(4096);
  for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<std::int16_t>((i * 37) % 8192 - 4096);
  for (int i = 0; i < 30; ++i) title::spread_fog(t, wave);
  // A digest of the buffer, pinned so that a changed rule shows.
  std::uint32_t digest = 2166136261u;
  for (auto b : t.fog) digest = (digest ^ b) * 16777619u;
  EXPECT_EQ(digest, 1432100686u);

  std::vector<std::array<std::uint8_t, 3>> palette(256);
  for (std::size_t i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), 0, 1};
  engine::draw2d::Canvas canvas;
  canvas.width = 320;
  canvas.height = 448;
  title::draw_fog(t, palette, canvas);
  ASSERT_EQ(canvas.draws.size(), 220u);
  const auto& last = canvas.draws.front();  // row 20, column 19
  EXPECT_EQ(last.kind, engine::draw2d::Kind::Shaded);
  EXPECT_EQ(last.blend, engine::draw2d::Blend::Add);
  EXPECT_EQ(last.corners[0].x, 160.0f - 160 + 16 * 19);
  EXPECT_EQ(last.corners[0].y, 224.0f + 24 * 20 - 232);
  EXPECT_EQ(last.corners[3].y, 224.0f + 24 * 20 - 232 + 24);
  EXPECT_EQ(last.colours[2][0], t.fog[20 * 21 + 19]);
  EXPECT_EQ(last.colours[1][0], t.fog[19 * 21 + 20]);
  const auto& first = canvas.draws.back();  // row 10, column 0: black on top
  EXPECT_EQ(first.corners[0].x, 0.0f);
  EXPECT_EQ(first.colours[0], (engine::scene::Rgb{0, 0, 0}));
  EXPECT_EQ(first.colours[1], (engine::scene::Rgb{0, 0, 0}));
  EXPECT_EQ(first.colours[2][0], t.fog[10 * 21]);
}

TEST(VersionLine, AsTabled) {
  struct Case {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> version;
    std::uint8_t way;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {std::nullopt, 3, std::nullopt},
      {std::pair{1, 2}, 0, "Version_1.2__|__Carried_compilation"},
      {std::pair{1, 2}, 3, "Version_1.2"},
      {std::nullopt, 1, "Mixed_compilation"},
      {std::pair{10, 0}, 2, "Version_10.0__|__Compiled_on_Linux"},
  };
  for (const auto& c : cases) {
    title::Title t;
    t.version = c.version;
    t.programs_way = c.way;
    EXPECT_EQ(title::version_line(t), c.line);
  }
}

}  // namespace
