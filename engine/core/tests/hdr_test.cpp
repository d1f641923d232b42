/*
 * Turns settings text into HDR modes, peaks and per-element strengths and checks what comes out,
 * including how the profile looks are layered. Pairs are put into a settings object in memory,
 * parsed by the from_settings functions or Look::set, and compared with exact values. Refused text
 * is checked on both sides: the error or log line it gives, and the earlier value that must stay.
 * A log::Capture has to be made before the parse whose lines it collects.
 */
#include "engine/core/src/hdr.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"

namespace engine::hdr {
namespace {

// Bad values go in as plain text and are not judged here; the from_settings under test is what
// refuses them.
settings::Settings with(const Pairs& pairs) {
  settings::Settings s;
  for (const auto& [k, v] : pairs) s.set(k, v);
  return s;
}

// Positions within Look's arrays: FIRE and BOSS_HALO index glow, PLACE indexes lit. They must
// follow the element order, since set("glow.fire", ...) is checked through glow[1].
constexpr std::size_t FIRE = 1;
constexpr std::size_t BOSS_HALO = 19;
constexpr std::size_t PLACE = 2;

// A number outside 240 to 4000 is clamped without a word (239 gives 240, 4001 gives 4000). Text
// refused as a number, such as -5, is reported instead and the default 1600 stays.
TEST(Hdr, ModeAndPeak) {
  struct Case {
    const char* key;
    const char* value;
    std::uint8_t mode;
    std::uint16_t peak;
    const char* line;
  };
  const Case cases[] = {
      {"hdr", "on", DARK, 1600, ""},
      {"hdr", "dark", DARK, 1600, ""},
      {"hdr", "lit", LIT, 1600, ""},
      {"hdr", "off", OFF, 1600, ""},
      {"hdr", "Lit", OFF, 1600, "[settings] hdr=Lit: off, dark or lit: off kept"},
      {"hdr_peak", "100", OFF, 240, ""},
      {"hdr_peak", "239", OFF, 240, ""},
      {"hdr_peak", "240", OFF, 240, ""},
      {"hdr_peak", "+4000", OFF, 4000, ""},
      {"hdr_peak", "4001", OFF, 4000, ""},
      {"hdr_peak", "99999", OFF, 4000, ""},
      {"hdr_peak", "-5", OFF, 1600, "[settings] hdr_peak=-5: a number, 240 to 4000: 1600 kept"},
      {"hdr_peak", "99999999999", OFF, 1600, "[settings] hdr_peak=99999999999: a number, 240 to 4000: 1600 kept"},
  };
  for (const auto& c : cases) {
    log::Capture log;
    const Hdr h = Hdr::from_settings(with({{c.key, c.value}}));
    EXPECT_EQ(h.mode, c.mode) << c.key << "=" << c.value;
    EXPECT_EQ(h.peak, c.peak) << c.key << "=" << c.value;
    // A case with a line wants exactly that one line in the log; a case without one wants silence.
    if (*c.line) {
      EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.key << "=" << c.value;
    }
  }
}

// What keys() writes must parse back to an equal value. Both ends of the peak range are among the
// samples, as clamping must not move them.
TEST(Hdr, KeysReadBack) {
  EXPECT_EQ(Hdr{}.keys(), (Pairs{{"hdr", "off"}, {"hdr_peak", "1600"}}));
  for (const Hdr h : {Hdr{}, Hdr{240, DARK}, Hdr{4000, LIT}, Hdr{1000, OFF}})
    EXPECT_EQ(Hdr::from_settings(with(h.keys())), h);
}

TEST(HdrLook, OnAndOffForms) {
  Look look = blank_look();
  ASSERT_TRUE(look.set("glow.fire", "off 3"));
  EXPECT_EQ(look.glow[FIRE], 0.0f);
  ASSERT_TRUE(look.set("glow.fire", "on 3"));
  EXPECT_EQ(look.glow[FIRE], 3.0f);
  // Set to 2 first, as 3 is already stored and the padded " 3 " could otherwise seem accepted
  // while changing nothing.
  ASSERT_TRUE(look.set("glow.fire", "2"));
  ASSERT_TRUE(look.set("glow.fire", " 3 "));
  EXPECT_EQ(look.glow[FIRE], 3.0f);
  // "off" still needs its number after it; alone it is refused and the stored 3 stays.
  EXPECT_EQ(look.set("glow.fire", "off").error(), "not numbers");
  EXPECT_EQ(look.glow[FIRE], 3.0f);
  // "off" keeps Start with Lift 0.
  ASSERT_TRUE(look.set("lift.map.text", "off 0.7 50"));
  // First index is the screen, second picture or text. Of "off 0.7 50" the 0.7 becomes 0 and the
  // 50 is stored.
  EXPECT_EQ(look.lift[3][1], (LiftPair{0.0f, 50.0f}));
  ASSERT_TRUE(look.set("game_light", "on"));
  EXPECT_TRUE(look.game_light);
  EXPECT_EQ(look.set("game_light", "on 1").error(), "on or off");
}

// Text that does not parse gives "not numbers", a wrong count names the count wanted. An infinity
// gets the count message too. Finite numbers out of range are accepted and clamped.
TEST(HdrLook, KeysNumbersAndClamps) {
  struct Case {
    const char* key;
    const char* value;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"lit.place", "2 60", "3 numbers"},
      {"lit.place", "2 60 70 80", "3 numbers"},
      {"lit.place", "2 sixty 70", "not numbers"},
      {"lit.place", "2 inf 70", "3 numbers"},
      {"lit.moon", "1 2 3", "no such source of light"},
      {"glow.candle", "1", "no such kind of light"},
      {"lift.menu.words", "1 2", "picture or text"},
      {"lift.popup.text", "1 2", "no such kind of 2D screen"},
      {"text_in_play", "1", "2 numbers"},
      {"glow", "1", "no such element"},
      {"bright_surfaces.x", "1", "no such element"},
      {"lit.place", "9 101 -1", ""},
  };
  for (const auto& c : cases) {
    Look look = blank_look();
    const auto set = look.set(c.key, c.value);
    if (*c.error) {
      ASSERT_FALSE(set) << c.key << "=" << c.value;
      EXPECT_EQ(set.error(), c.error) << c.key << "=" << c.value;
      // A refused value must leave the whole look untouched, with no numbers half stored.
      EXPECT_EQ(look, blank_look());
    } else {
      EXPECT_TRUE(set) << c.key;
    }
  }
  Look look = blank_look();
  ASSERT_TRUE(look.set("lit.place", "9 101 -1"));
  // The strength stops at 8 and the other two at 0 and 100; text_in_play has tighter limits, so 3
  // and 96 become 2 and 95.
  EXPECT_EQ(look.lit[PLACE], (std::array<float, 3>{8.0f, 100.0f, 0.0f}));
  ASSERT_TRUE(look.set("text_in_play", "3 96"));
  EXPECT_EQ(look.text_in_play, (LiftPair{2.0f, 95.0f}));
  EXPECT_EQ(look.glow_of("smoke"), 0.0f);
  ASSERT_TRUE(look.set("glow.smoke", "4.8"));
  EXPECT_FLOAT_EQ(look.glow_of("smoke"), 4.8f);
  // An unknown name gives 0, just as a known kind that is not set does, so the result cannot tell
  // the two apart.
  EXPECT_EQ(look.glow_of("candle"), 0.0f);
}

// The counts pin the built-in table: adding or removing a pair means changing them here.
TEST(ProfileLook, BuiltInPairs) {
  EXPECT_EQ(built_in().size(), 128u);
  const ProfileLook p = ProfileLook::from_settings(settings::Settings{}, "dark");
  EXPECT_TRUE(p.look.game_light);
  EXPECT_EQ(p.look.glow[FIRE], 4.0f);
  EXPECT_EQ(p.look.lit[PLACE], (std::array<float, 3>{2.0f, 60.0f, 100.0f}));
  std::size_t screen_pairs = 0;
  for (const auto& [name, pairs] : p.screens) screen_pairs += pairs.size();
  EXPECT_EQ(screen_pairs, 72u);
  EXPECT_EQ(p.screens.front().first, "items");
  EXPECT_EQ(p.areas.size(), 8u);  // resort and seven map codes

  // at() lays the area's pairs over the profile's look. A code without pairs, such as map1_s04,
  // gives that look unchanged.
  const Look boss = p.at("map7_s03");
  EXPECT_EQ(boss.glow[BOSS_HALO], 0.0f);
  EXPECT_EQ(boss.lit[PLACE], (std::array<float, 3>{0.5f, 70.0f, 100.0f}));
  EXPECT_EQ(p.at("map6_s04").bright_surfaces, 0.0f);
  EXPECT_EQ(p.at("map5_s02").lit[PLACE], (std::array<float, 3>{4.5f, 75.0f, 100.0f}));
  EXPECT_EQ(p.at("map1_s04"), p.look);
}

TEST(ProfileLook, SettingsOverTheBuiltIns) {
  log::Capture log;
  const auto s = with({{"hdr.dark.map5_s02.glow.fire", "7"},
                       {"hdr.dark.resort.glow.lighter", "1"},
                       {"hdr.dark.resort.lift.menu.text", "2 0"},
                       {"hdr.dark.map6_s04.lit.place", "1 2 3"},
                       {"hdr.dark.glow.candle", "1"},
                       {"hdr.dark.screen.CLOCK.picture", "x"},
                       {"hdr.dark.screen.NEW.text", "0.5 10"},
                       {"hdr.lit.lit.place", "1 2"},
                       {"hdr.lit.glow.fire", "off"}});
  const ProfileLook dark = ProfileLook::from_settings(s, "dark");
  EXPECT_EQ(dark.at("map5_s02").glow[FIRE], 7.0f);
  EXPECT_EQ(dark.at("map5_s01").glow[FIRE], 4.0f);
  // The resort pair reaches all three map5 codes, also map5_s02, which has a pair of its own for
  // another element.
  for (const char* code : {"map5_s01", "map5_s02", "map5_s03"}) EXPECT_EQ(dark.at(code).glow[3], 1.0f) << code;
  // The lift asked for under resort leaves this area with the profile's own lift, and no log line
  // below mentions it.
  EXPECT_EQ(dark.at("map5_s01").lift, dark.look.lift);
  // The user's pair replaces the built-in one under the same place.
  EXPECT_EQ(dark.at("map6_s04").lit[PLACE], (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(dark.screens.back(), (std::pair<std::string, Pairs>{"NEW", {{"text", "0.5 10"}}}));
  const ProfileLook lit = ProfileLook::from_settings(s, "lit");
  EXPECT_EQ(lit.look.glow[FIRE], 4.0f);
  // Lines do not come in the order of setting: hdr.lit.glow.fire was set after hdr.lit.lit.place
  // but is reported first.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[settings] hdr.dark.glow.candle=1: no such kind of light",
                             "[settings] hdr.dark.screen.CLOCK.picture=x: not numbers",
                             "[settings] hdr.lit.glow.fire=off: not numbers",
                             "[settings] hdr.lit.lit.place=1 2: 3 numbers",
                         }));
  EXPECT_NE(dark, lit);
  EXPECT_EQ(Looks::from_settings(s).dark, dark);
}

TEST(ProfileLook, Power) {
  // The value fits 16 to the power 0.25 being 2. At 16, and at 1 or below, the power is 1, which
  // changes nothing.
  EXPECT_FLOAT_EQ(power_of(2.0f, 1600), 0.25f);
  EXPECT_EQ(power_of(1.0f, 1600), 1.0f);
  EXPECT_EQ(power_of(0.5f, 1600), 1.0f);
  EXPECT_EQ(power_of(16.0f, 1600), 1.0f);
  EXPECT_LT(power_of(15.0f, 1600), 1.0f);

  ProfileLook p = ProfileLook::from_settings(settings::Settings{}, "dark");
  p.look.glow[FIRE] = 3.0f;
  p.look.glow[2] = 0.0f;
  p.power = power_of(2.0f, 1600);
  const Look at = p.at("map1_s04");
  // A strength g becomes (1 + g) to the power, minus 1: 3 gives 4^0.25 - 1, about 0.4142. Adding
  // and taking away the 1 keeps a strength of 0 at 0.
  EXPECT_NEAR(at.glow[FIRE], std::pow(4.0f, 0.25f) - 1.0f, 1e-6);
  EXPECT_NEAR(at.glow[FIRE], 0.4142f, 1e-4);
  EXPECT_EQ(at.glow[2], 0.0f);
  // Start values are no strengths.
  EXPECT_EQ(at.lit[PLACE][1], 60.0f);
  p.power = 1.0f;
  EXPECT_EQ(p.at("map1_s04").glow[FIRE], 3.0f);
}

// Keeping a key again drops its old pair and appends the new one within its group: x=1, y=2
// becomes y=2, x=4. The groups themselves keep their order.
TEST(Keep, ReplacesAndMovesToTheEnd) {
  Named list;
  keep(list, "a", "x", "1");
  keep(list, "a", "y", "2");
  keep(list, "b", "x", "3");
  keep(list, "a", "x", "4");
  EXPECT_EQ(list, (Named{{"a", {{"y", "2"}, {"x", "4"}}}, {"b", {{"x", "3"}}}}));
}

// Spaces and tabs both separate numbers, a comma does not. A nan parses but does not count as a
// number, hence the count message.
TEST(Numbers, Counts) {
  EXPECT_EQ(*numbers("1 2.5\t-3", 3), (std::vector<float>{1.0f, 2.5f, -3.0f}));
  EXPECT_EQ(numbers("", 1).error(), "not numbers");
  EXPECT_EQ(numbers("1 2", 1).error(), "1 numbers");
  EXPECT_EQ(numbers("nan", 1).error(), "1 numbers");
  EXPECT_EQ(numbers("1,5", 1).error(), "not numbers");
}

}  // namespace
}  // namespace engine::hdr
