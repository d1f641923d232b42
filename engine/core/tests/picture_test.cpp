/*
 * Checks how picture options travel between settings text and a Picture, and how a Picture then
 * places the console's image in a window. from_settings reads text into fields and logs what it
 * refuses, keys writes the fields back as text, and the two must undo each other. For placing,
 * area_of first finds the 4:3 area of the window, and that area is handed to placing together with
 * the window and picture sizes. The log is captured wherever a test has to show that reading was
 * silent or complained in exact words.
 */
#include "engine/core/src/picture.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"

namespace engine::picture {
namespace {

settings::Settings with(const Pairs& pairs) {
  settings::Settings s;
  for (const auto& [k, v] : pairs) s.set(k, v);
  return s;
}

// The marker for an absent key makes a failed comparison show that the key was not there, rather
// than an empty value.
std::string value_of(const Pairs& pairs, std::string_view key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return "(missing)";
}

TEST(Picture, EmptySettingsGiveTheDefaultsAndTheirKeys) {
  log::Capture log;
  const Picture p = Picture::from_settings(settings::Settings{});
  EXPECT_EQ(p, Picture{});
  EXPECT_TRUE(log.lines().empty());
  const Pairs keys = p.keys();
  // A new setting changes this count and needs its default in the list below.
  ASSERT_EQ(keys.size(), 22u);
  const Pairs expected = {{"picture.resolution", "native"}, {"picture.scale", "original"}, {"picture.size", "auto"},
                          {"jitter", "on"},                 {"jitter.strength", "36"},     {"jitter.colour", "39"},
                          {"jitter.grain", "100"},          {"jitter.dots", "grid"},       {"jitter.kind", "jitter"},
                          {"jitter.steps", "256"},          {"original_dither", "off"},    {"effects", "fine"},
                          {"clearmaps", "on"},              {"steady", "off"},             {"steady_corners", "on"},
                          {"steady_textures", "on"},        {"looks.lighting", "on"},      {"looks.lighting.way", "lamp"},
                          {"full_color.smooth", "on"},      {"pictures.smooth", "off"},    {"looks.grounding", "on"},
                          {"looks.grounding.way", "original"}};
  EXPECT_EQ(keys, expected);
}

// Two kinds of bad input are told apart. A whole number outside its range is quietly moved to the
// nearest end, while text that is no such number, or an unknown word, logs one line and leaves the
// default. Words match by exact case, so Fill and ON are refused. jitter.steps takes only its four
// listed values, so 48 and 512 are refused rather than moved to a neighbour.
TEST(Picture, ValuesAndTheirLines) {
  struct Case {
    const char* key;
    const char* value;
    const char* line;  // empty: read without a line
  };
  const Case cases[] = {
      {"picture.resolution", "0", ""},
      {"picture.resolution", "99", ""},
      {"picture.resolution", "x2", "[settings] picture.resolution=x2: a whole number 1 to 20: the default kept"},
      {"picture.size", "0", ""},
      {"picture.size", "2.0", "[settings] picture.size=2.0: a whole number 1 to 20: the default kept"},
      {"picture.scale", "Fill", "[settings] picture.scale=Fill: original, sharpest, fill or fillhard: original kept"},
      {"jitter", "no", "[settings] jitter=no: on or off: on kept"},
      {"jitter.strength", "101", ""},
      {"jitter.strength", "-", "[settings] jitter.strength=-: a whole number 0 to 100: the default kept"},
      {"jitter.colour", "1e2", "[settings] jitter.colour=1e2: a whole number 0 to 100: the default kept"},
      {"jitter.grain", "24", ""},
      {"jitter.grain", "++5", "[settings] jitter.grain=++5: a whole number 25 to 800: the default kept"},
      {"original_dither", "true", "[settings] original_dither=true: on or off: off kept"},
      {"jitter.dots", "dot", "[settings] jitter.dots=dot: grid, whole or pixel: grid kept"},
      {"jitter.kind", "Fine", "[settings] jitter.kind=Fine: jitter or fine: jitter kept"},
      {"jitter.steps", "48", "[settings] jitter.steps=48: 32, 64, 128 or 256: 256 kept"},
      {"jitter.steps", "512", "[settings] jitter.steps=512: 32, 64, 128 or 256: 256 kept"},
      {"jitter.steps", "-64", "[settings] jitter.steps=-64: 32, 64, 128 or 256: 256 kept"},
      {"jitter.steps", "+64", ""},
      {"effects", "none", "[settings] effects=none: full, dither, fine or large: fine kept"},
      {"clearmaps", "0", "[settings] clearmaps=0: on or off: on kept"},
      {"steady", "still", "[settings] steady=still: off, on or moving: off kept"},
      {"steady_corners", "x", "[settings] steady_corners=x: on or off: on kept"},
      {"steady_textures", "y", "[settings] steady_textures=y: on or off: on kept"},
      {"looks.lighting", "ON", "[settings] looks.lighting=ON: on or off: on kept"},
      {"looks.lighting.way", "beam", "[settings] looks.lighting.way=beam: today, soft or lamp: lamp kept"},
      {"full_color.smooth", "middle", ""},
      {"full_color.smooth", "half", "[settings] full_color.smooth=half: on or off: on kept"},
      {"pictures.smooth", "smooth", "[settings] pictures.smooth=smooth: on or off: off kept"},
      {"looks.grounding", "-", "[settings] looks.grounding=-: on or off: on kept"},
      {"looks.grounding.way", "all", "[settings] looks.grounding.way=all: original or contact: original kept"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each row keeps one row's complaint out of the next row's comparison.
    log::Capture log;
    const Picture p = Picture::from_settings(with({{c.key, c.value}}));
    if (*c.line) {
      // Comparing the whole list also proves that nothing else was logged, and comparing the whole
      // Picture that a refused value touched no other field.
      EXPECT_EQ(log.lines(), std::vector<std::string>{c.line}) << c.key << "=" << c.value;
      EXPECT_EQ(p, Picture{}) << c.key << "=" << c.value;
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.key << "=" << c.value;
    }
  }
  log::Capture quiet;
  // The quiet rows above prove only silence; these lines check the values they gave.
  EXPECT_EQ(Picture::from_settings(with({{"picture.resolution", "0"}})).resolution, Resolution::times(1));
  EXPECT_EQ(Picture::from_settings(with({{"picture.resolution", "99"}})).resolution, Resolution::times(20));
  EXPECT_EQ(Picture::from_settings(with({{"picture.size", "0"}})).size, 1);
  EXPECT_EQ(Picture::from_settings(with({{"jitter.strength", "101"}})).jitter.strength, 100);
  EXPECT_EQ(Picture::from_settings(with({{"jitter.grain", "24"}})).jitter.grain, 25);
  EXPECT_EQ(Picture::from_settings(with({{"jitter.steps", "+64"}})).jitter.steps, 64);
  // middle is accepted as a word for on, and is written back as on, so it does not survive a round
  // trip as text. The bare key smooth has no say over this field.
  const Picture middle = Picture::from_settings(with({{"full_color.smooth", "middle"}, {"smooth", "off"}}));
  EXPECT_TRUE(middle.smooth);
  EXPECT_EQ(value_of(middle.keys(), "full_color.smooth"), "on");
}

TEST(Picture, KeysReadBackAsTheSameValue) {
  Picture changed;
  changed.resolution = Resolution::times(3);
  changed.scale = Scale::FillHard;
  changed.size = 4;
  // Strength 0, colour 100 and grain 800 sit on the ends of their ranges, so this also shows that
  // the ends themselves are read back unchanged.
  changed.jitter = Jitter{false, 0, 100, 800, Dots::Pixel, JitterKind::Fine, 32};
  changed.original_dither = true;
  changed.effects = Effects::Large;
  changed.clear_maps = false;
  changed.steady = Steady::Moving;
  changed.steady_corners = false;
  changed.steady_textures = false;
  changed.lighting = false;
  changed.light_way = looks::LightWay::Today;
  changed.smooth = false;
  changed.smooth_2d = true;
  changed.grounding = false;
  changed.ground_way = looks::GroundWay::Contact;
  log::Capture log;
  // A field that keys left out, or that from_settings did not read, would come back as its default
  // and break this equality, which is why every field above is moved off its default.
  EXPECT_EQ(Picture::from_settings(with(changed.keys())), changed);
  EXPECT_EQ(Picture::from_settings(with(Picture{}.keys())), Picture{});
  EXPECT_TRUE(log.lines().empty());
  // Each field alone differs from the defaults in its own key.
  for (const auto& [key, value] : changed.keys()) {
    // Guards the test itself: a key whose value equals the default would pass the round trip even
    // if it were never read.
    if (value_of(Picture{}.keys(), key) == value) ADD_FAILURE() << key << " does not differ";
  }
}

// look works out a number from the fields: 1 for the defaults, 0 for the set built here, and 2
// once the resolution fits neither.
TEST(Picture, LookPresets) {
  EXPECT_EQ(Picture{}.look(), 1);
  Picture original;
  original.resolution = Resolution::times(1);
  original.jitter.on = false;
  original.original_dither = true;
  original.effects = Effects::Dither;
  original.lighting = false;
  original.smooth = false;
  original.grounding = false;
  EXPECT_EQ(original.look(), 0);
  original.jitter.strength = 0;  // fields no preset names are free
  EXPECT_EQ(original.look(), 0);
  original.resolution = Resolution::times(2);
  EXPECT_EQ(original.look(), 2);
}

TEST(Picture, ResolutionEquality) {
  // Under the native tag the number carries no meaning, so 7 must not make the two differ.
  EXPECT_EQ(Resolution::native(), (Resolution{Resolution::Tag::Native, 7}));
  EXPECT_NE(Resolution::times(1), Resolution::times(2));
  EXPECT_NE(Resolution::times(1), Resolution::native());
}

// The largest 4:3 rectangle, centred. In 1920 by 1080 the height limits it: 1080 * 4 / 3 = 1440
// wide, with (1920 - 1440) / 2 = 240 left on each side. In a square window the width limits it
// instead.
TEST(Placing, AreaOfAWindow) {
  EXPECT_EQ(area_of(1920, 1080), (Area{240, 0, 1440, 1080}));
  EXPECT_EQ(area_of(1000, 1000), (Area{0, 125, 1000, 750}));
  EXPECT_EQ(area_of(0, 0), (Area{0, 0, 0, 0}));
}

// One Picture is changed step by step, so size goes back to 0, meaning auto, before a case that
// needs no limit.
TEST(Placing, ByScaleMode) {
  const Area area = area_of(1920, 1080);
  Picture p;
  p.resolution = Resolution::times(1);

  // Original: f = 4.
  Placing placed = p.placing(1920, 1080, area, 320, 224);
  // 1080 / 224 rounds down to 4, giving 4 * 224 = 896 lines; the width follows from 4:3 as 896 * 4
  // / 3, rounded down to 1194, not from the 320 pixels.
  EXPECT_EQ(placed, (Placing{true, 240 + (1440 - 1194) / 2, (1080 - 896) / 2, 1194, 896, 320, 224}));

  p.scale = Scale::Fill;
  EXPECT_EQ(p.placing(1920, 1080, area, 320, 224), (Placing{true, 240, 0, 1440, 1080, 320, 224}));
  p.scale = Scale::FillHard;
  EXPECT_EQ(p.placing(1920, 1080, area, 320, 224), (Placing{true, 240, 0, 1440, 1080, 320, 224}));
  // A size limit of 2 steps of 224 lines.
  p.size = 2;
  // The limit overrides filling: 2 * 224 = 448 lines and 597 wide, centred inside the 4:3 area.
  EXPECT_EQ(p.placing(1920, 1080, area, 320, 224), (Placing{true, 240 + (1440 - 597) / 2, (1080 - 448) / 2, 597, 448, 320, 224}));
  p.size = 0;

  // Sharpest, auto size: s = min(6, 4) = 4, centred in the whole width.
  p.scale = Scale::Sharpest;
  EXPECT_EQ(p.placing(1920, 1080, area, 320, 224), (Placing{true, 320, (1080 - 896) / 2, 1280, 896, 320, 224}));
  p.size = 3;
  // Sharpest multiplies both sides by the same whole number, 3 * 320 by 3 * 224, so pixels stay
  // square and the result is not 4:3. The left edge is (1920 - 960) / 2 = 480, taken from the
  // window rather than the area.
  EXPECT_EQ(p.placing(1920, 1080, area, 320, 224), (Placing{true, 480, (1080 - 672) / 2, 960, 672, 320, 224}));
  p.size = 0;
  // A tall picture gets a doubled target width; 448 lines show as 224, and
  // a console pixel covers whole output pixels at even factors only.
  EXPECT_EQ(p.placing(1920, 1080, area, 320, 448), (Placing{true, 320, (1080 - 896) / 2, 1280, 896, 640, 448}));
  // The doubling follows from the 448 lines and applies to other widths too: 512 becomes 1024.
  EXPECT_EQ(p.placing(1920, 1080, area, 512, 448).target_width, 1024u);
}

TEST(Placing, NotPlacedWhenTheFactorFillsTheArea) {
  Picture p;
  p.resolution = Resolution::times(5);
  const Area area = area_of(1920, 1080);
  // Five times 224 is 1120 lines, beyond the 1080 available, so the target is the whole window and
  // the rectangle stays zero. Four times gives 896, which still leaves room and is placed.
  EXPECT_EQ(p.placing(1920, 1080, area, 320, 224), (Placing{false, 0, 0, 0, 0, 1920, 1080}));
  p.resolution = Resolution::times(4);
  EXPECT_TRUE(p.placing(1920, 1080, area, 320, 224).placed);
  EXPECT_FALSE(Picture{}.placing(1920, 1080, area, 320, 224).placed);
  // Zero sizes are raised before any division.
  p.resolution = Resolution::times(1);
  // Sharpest divides by the picture's width as well as its height, so it exercises both zero
  // sizes.
  p.scale = Scale::Sharpest;
  EXPECT_TRUE(p.placing(4, 4, area_of(4, 4), 0, 0).placed);
}

}  // namespace
}  // namespace engine::picture
