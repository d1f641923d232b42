/*
 * Checks how picture settings select shader variants and which numbers go with them. The first
 * tests turn bit sets of paths into named constants, for the 3D programs and for the output
 * passes, and confirm that the shader layer knows those names. Others list the variants a frame
 * may need. The last ones compute the picture's columns on the output and the twelve jitter
 * numbers; all of it runs without a device.
 */
#include "engine/gpu/src/picture.hpp"

#include <gtest/gtest.h>

#include "engine/gpu/src/gpu_backend/shaders.hpp"

namespace gpu::picture {
namespace {

using engine::picture::Picture;
using engine::picture::Resolution;

std::vector<std::string> names(const Constants& constants) {
  std::vector<std::string> out;
  for (const auto& [name, value] : constants) out.push_back(name);
  return out;
}

// All twelve bits set means the general program: nothing is fixed, whichever mode is asked for.
TEST(Paths, GeneralGivesNoConstantsInEveryMode) {
  for (std::uint8_t mode : {0, 1, 2}) EXPECT_TRUE(Paths{0x0FFF}.constants(mode).empty());
}

TEST(Paths, ZeroFixesEveryPathNever) {
  const Constants c = Paths{0}.constants(2);
  EXPECT_EQ(names(c), (std::vector<std::string>{"STEADY_3D", "JITTER", "FINE_JITTER", "DOTS_PIXEL", "EFFECTS_ORIGINAL",
                                                "OWN_PICTURE", "SMOOTH", "HDR_OVER", "HDR_LIT", "FOG", "POINT_LIGHT",
                                                "EFFECTS_FINE"}));
  for (const auto& [name, value] : c) EXPECT_EQ(value, 0.0) << name;
}

TEST(Paths, SetBitsAndTheSimpleMode) {
  // 0x0FFE clears only bit 0, so STEADY_3D alone is 0. A set path is not always written as 1:
  // SMOOTH and FOG become 2.
  const Constants full = Paths{0x0FFE}.constants(2);
  const std::vector<double> values = {0, 1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 1};
  ASSERT_EQ(full.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(full[i].second, values[i]) << full[i].first;

  // 0x07FF clears bit 11, so EFFECTS_FINE is 0. Mode 1 leaves out the two HDR paths, the fog and
  // the point light, which brings twelve names down to eight; mode 0, checked below, keeps all
  // twelve.
  const Constants simple = Paths{0x07FF}.constants(1);
  EXPECT_EQ(simple, (Constants{{"STEADY_3D", 1.0},
                               {"JITTER", 1.0},
                               {"FINE_JITTER", 1.0},
                               {"DOTS_PIXEL", 1.0},
                               {"EFFECTS_ORIGINAL", 1.0},
                               {"OWN_PICTURE", 1.0},
                               {"SMOOTH", 2.0},
                               {"EFFECTS_FINE", 0.0}}));
  EXPECT_EQ(Paths{0x07FF}.constants(0).size(), 12u);
}

TEST(OutputPaths, ConstantsOfAMask) {
  // The mask decides which names are listed, so an empty mask gives none. Unlike the general
  // Paths, a full set of output paths still writes out its constants for the names in the mask.
  EXPECT_TRUE(OutputPaths{0xFFFF}.constants_of(0, 2).empty());
  EXPECT_EQ(OutputPaths{0xFFFF}.constants_of(OutputPaths::FINAL, 2),
            (Constants{{"SCALED", 1.0}, {"BLACK_LEVEL", 1.0}, {"SMOOTH_BASE", 1.0}, {"TWO_LEVELS", 1.0}}));
  EXPECT_EQ(OutputPaths{0x0002}.constants_of(OutputPaths::FINAL, 2),
            (Constants{{"SCALED", 0.0}, {"BLACK_LEVEL", 1.0}, {"SMOOTH_BASE", 0.0}, {"TWO_LEVELS", 0.0}}));
  EXPECT_EQ(OutputPaths{0}.constants_of(OutputPaths::SHOWN_HDR, 2).size(), 16u);
  EXPECT_EQ(OutputPaths{0}.constants_of(OutputPaths::FINAL_HDR, 2).size(), 9u);
  // The simple mode fixes the eight settings paths at most.
  EXPECT_EQ(names(OutputPaths{0}.constants_of(OutputPaths::SHOWN_HDR, 1)),
            (std::vector<std::string>{"SCALED", "BLACK_LEVEL", "SMOOTH_BASE", "ORIGINAL", "EFFECTS_DOTS",
                                      "DOTS_PIXEL_2D", "FINE_2D", "LARGE"}));
  EXPECT_EQ(names(OutputPaths{0}.constants_of(OutputPaths::FINAL, 1)),
            (std::vector<std::string>{"SCALED", "BLACK_LEVEL", "SMOOTH_BASE"}));
  // With all bits set, what remains is the mask itself: bit 14 and bits 2 to 8.
  EXPECT_EQ(OutputPaths{0xFFFF}.masked(OutputPaths::GRADE), OutputPaths{0x41FC});
}

TEST(Paths, EveryNameIsAnOverrideOfTheGpuLayer) {
  std::vector<std::string> all = names(Paths{0}.constants(2));
  // The full mask lists the output paths of all passes at once.
  for (const auto& n : names(OutputPaths{0}.constants_of(0xFFFF, 2))) all.push_back(n);
  for (const auto& n : all) EXPECT_TRUE(gpu_backend::shaders::constant_id(n)) << n;
}

TEST(Paths, FrameVariants) {
  constexpr std::uint16_t H = Paths::HDR_OVER, L = Paths::HDR_LIT, F = Paths::FOG, P = Paths::POINT_LIGHT;
  const Paths base{Paths::JITTER};
  // Without the look's lighting, the game light must make no difference: both values give the same
  // four variants, with HDR_OVER and HDR_LIT always set.
  for (const bool game_light : {false, true}) {
    const auto unlit = base.frame_variants(false, game_light);
    ASSERT_EQ(unlit.size(), 4u);
    EXPECT_EQ(unlit[1], (FrameVariant{Paths{static_cast<std::uint16_t>(Paths::JITTER | H | L | P)}, false, true}));
    EXPECT_EQ(unlit[2], (FrameVariant{Paths{static_cast<std::uint16_t>(Paths::JITTER | H | L | F)}, false, false}));
  }
  const auto lit = base.frame_variants(true, false);
  // Four combinations of fog and point light, times three. Index 5 is 3 × 1 + 2: the second
  // combination, which adds POINT_LIGHT, and the third variant in it, which adds HDR_LIT. The last
  // flag of a variant follows POINT_LIGHT.
  ASSERT_EQ(lit.size(), 12u);
  EXPECT_EQ(lit[0], (FrameVariant{base, false, false}));
  EXPECT_EQ(lit[1], (FrameVariant{base, true, false}));
  EXPECT_EQ(lit[2], (FrameVariant{Paths{static_cast<std::uint16_t>(Paths::JITTER | L)}, true, false}));
  EXPECT_EQ(lit[5], (FrameVariant{Paths{static_cast<std::uint16_t>(Paths::JITTER | P | L)}, true, true}));
  const auto glowing = base.frame_variants(true, true);
  // With the game light there are four variants per combination, since HDR_OVER now comes both
  // with and without HDR_LIT. Index 15 is the last of the last group, so fog and point light are
  // both set.
  ASSERT_EQ(glowing.size(), 16u);
  EXPECT_EQ(glowing[2], (FrameVariant{Paths{static_cast<std::uint16_t>(Paths::JITTER | H)}, true, false}));
  EXPECT_EQ(glowing[3], (FrameVariant{Paths{static_cast<std::uint16_t>(Paths::JITTER | H | L)}, true, false}));
  EXPECT_EQ(glowing[15], (FrameVariant{Paths{static_cast<std::uint16_t>(Paths::JITTER | F | P | H | L)}, true, true}));
}

TEST(Paths, PrintedForms) {
  EXPECT_EQ(to_string(Paths{2053}), "Paths(2053)");
  EXPECT_EQ(to_string(OutputPaths{3}), "OutputPaths(3)");
}

TEST(Columns, SpanOverTheFourConsoleSizes) {
  // Native: never placed, the area's span.
  EXPECT_EQ(columns(Picture{}, 1920, 1080, std::nullopt), (std::pair<std::uint32_t, std::uint32_t>{240, 1680}));
  // Sharpest at factor 1: 320 × 224 lies at 320 … 1600; so do the taller sizes.
  Picture p;
  p.resolution = Resolution::times(1);
  p.scale = engine::picture::Scale::Sharpest;
  // 1080 / 224 is about 4.8, so the largest whole factor is 4: 4 × 320 = 1280 columns, centred
  // with 320 left on each side.
  EXPECT_EQ(columns(p, 1920, 1080, std::nullopt), (std::pair<std::uint32_t, std::uint32_t>{320, 1600}));
  // A narrowing made for this size shifts the picture right by half what it takes.
  const Narrowing narrow{1920, 1080, 1440};
  EXPECT_EQ(usable_width(1920, 1080, narrow), 1440u);
  // A narrowing applies only to the output size it was made for; at any other size the full width
  // stays usable.
  EXPECT_EQ(usable_width(1280, 720, narrow), 1280u);
  // A narrowing to nothing is held to one column, so the usable width does not reach 0 here.
  EXPECT_EQ(usable_width(1920, 1080, Narrowing{1920, 1080, 0}), 1u);
  EXPECT_EQ(columns(Picture{}, 1920, 1080, narrow), (std::pair<std::uint32_t, std::uint32_t>{240, 1680}));
  // The usable 1000 columns are less than the 1440 the picture would take, so it fills them: (1920
  // - 1000) / 2 = 460 is the first column and 1460 the end.
  EXPECT_EQ(columns(Picture{}, 1920, 1080, Narrowing{1920, 1080, 1000}),
            (std::pair<std::uint32_t, std::uint32_t>{460, 1460}));
  EXPECT_EQ(columns(Picture{}, 0, 0, std::nullopt), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

TEST(JitterNumbers, GeneralAndConsoleCases) {
  const TargetArea area{10.0f, 20.0f, 1280.0f, 896.0f};
  const auto general = jitter_numbers(Picture{}, area, 320, 224);
  // p = 4 target pixels per game pixel down; a = (320/1280)/(224/896) = 1.
  const std::array<float, 12> expected = {0.36f, 0.39f, 0.25f, -2.0f, 10.0f, 20.0f, 0.25f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(general[i], expected[i]) << i;

  Picture pixel;
  pixel.jitter.dots = engine::picture::Dots::Pixel;
  pixel.jitter.grain = 200;
  pixel.jitter.kind = engine::picture::JitterKind::Fine;
  pixel.jitter.steps = 64;
  pixel.jitter.on = false;
  pixel.effects = engine::picture::Effects::Large;
  // The area and game size are the same as before, so numbers that differ from the general case
  // come from the settings above.
  const auto fine = jitter_numbers(pixel, area, 320, 224);
  EXPECT_EQ(fine[0], 0.0f);
  EXPECT_FLOAT_EQ(fine[2], 1.0f / 8.0f);
  EXPECT_EQ(fine[3], -1.0f);
  EXPECT_EQ(fine[8], 2.0f);
  EXPECT_FLOAT_EQ(fine[9], 0.5f);
  EXPECT_EQ(fine[11], 4.0f);

  Picture console;
  console.jitter.on = false;
  console.original_dither = true;
  // Jitter is off here too, yet the first two numbers are 1: original_dither takes effect on its
  // own, where the case before gave 0.
  const auto own = jitter_numbers(console, area, 320, 224);
  const std::array<float, 12> console_expected = {1, 1, 0.25f, 3, 10, 20, 0.25f, 1, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(own[i], console_expected[i]) << i;

  // An empty area divides by nothing.
  const auto empty = jitter_numbers(Picture{}, TargetArea{}, 0, 0);
  // A division by zero would give NaN or infinity, and these comparisons fail on both. The sizes
  // fall back to 0 and the ratio to the neutral 1.
  EXPECT_EQ(empty[2], 0.0f);
  EXPECT_EQ(empty[6], 0.0f);
  EXPECT_EQ(empty[7], 1.0f);
}

}  // namespace
}  // namespace gpu::picture
