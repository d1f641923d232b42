/*
 * Checks how settings turn into mixes and what follows from a mix: which rows show, which mixes
 * lie one switch away, when two mixes share programs and when a mix carries an HDR part. The tests
 * build plain values and call the functions directly, so they share no state and need no order.
 * Tables of cases sit next to each other at a limit, so a shifted comparison fails by name.
 */
#include "app/src/window/mixes.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quellmoor_vantorel::window::mixes_test {
namespace {

using engine::picture::Picture;
using engine::picture::Resolution;

TEST(Mixes, PrepareAllAndFirstStartHolds) {
  // The optional has three answers: nullopt for "off", true for "keep", and false for the other
  // texts and null. Case counts, so "Off" gives false and not nullopt.
  EXPECT_EQ(prepare_all_of(nullptr), std::optional<bool>(false));
  EXPECT_EQ(prepare_all_of("keep"), std::optional<bool>(true));
  EXPECT_EQ(prepare_all_of("KEEP"), std::optional<bool>(false));
  EXPECT_EQ(prepare_all_of("off"), std::nullopt);
  EXPECT_EQ(prepare_all_of("Off"), std::optional<bool>(false));
  EXPECT_EQ(prepare_all_of(""), std::optional<bool>(false));
  EXPECT_EQ(first_start_holds_of("in-force"), FirstStartHolds::InForceOnly);
  EXPECT_EQ(first_start_holds_of("in force"), FirstStartHolds::OneSwitchAway);
  EXPECT_EQ(first_start_holds_of(nullptr), FirstStartHolds::OneSwitchAway);
}

TEST(Mixes, RowsVisibleByResolutionAndHeight) {
  struct Case {
    const char* what;
    Resolution resolution;
    bool steady;
    std::uint32_t height;
    std::vector<int> hidden;
  };
  // Rows 2 and 3 need a height above 224 times the factor: at times 2, 448 still hides them and
  // 449 shows them. Row 8 also stays hidden at times 2, however high the window is.
  const Case cases[] = {
      {"native", Resolution::native(), false, 1000, {2, 3, 8, 9, 10}},
      {"times 1 at 224", Resolution::times(1), false, 224, {2, 3, 8, 9, 10}},
      {"times 1 at 225", Resolution::times(1), false, 225, {9, 10}},
      {"times 1 steady at 225", Resolution::times(1), true, 225, {}},
      {"times 2 at 448", Resolution::times(2), true, 1000, {8, 9, 10}},
      {"times 2 at 448 high", Resolution::times(2), false, 448, {2, 3, 8, 9, 10}},
      {"times 2 at 449 high", Resolution::times(2), false, 449, {8, 9, 10}},
  };
  for (const Case& c : cases) {
    Picture p;
    p.resolution = c.resolution;
    p.steady = c.steady ? engine::picture::Steady::On : engine::picture::Steady::Off;
    std::vector<int> hidden;
    for (int row = 0; row < 17; ++row)
      if (!row_visible(row, p, c.height)) hidden.push_back(row);
    EXPECT_EQ(hidden, c.hidden) << c.what;
  }
  // With the original dither on, row 6 follows the jitter switch.
  Picture dithered;
  dithered.original_dither = true;
  dithered.jitter.on = false;
  EXPECT_FALSE(row_visible(6, dithered, 1000));
  dithered.jitter.on = true;
  EXPECT_TRUE(row_visible(6, dithered, 1000));
}

TEST(Mixes, OneSwitchFromEndsWithTheFourSwitches) {
  // The mix itself first, then the graphics rows' steps (each changing only
  // the picture), then the four switches.
  struct Case {
    std::uint8_t mode;
    bool black;
    std::vector<std::string> last;
  };
  // The two HDR steps follow the circle off, dark, lit, off, starting after the current mode: from
  // lit they are off, then dark.
  const Case cases[] = {
      {engine::hdr::OFF, true, {"Black Level off", "Lit Places off", "HDR dark", "HDR lit"}},
      {engine::hdr::LIT, false, {"Black Level on", "Lit Places off", "HDR off", "HDR dark"}},
      {engine::hdr::DARK, true, {"Black Level off", "Lit Places off", "HDR lit", "HDR off"}},
  };
  for (const Case& c : cases) {
    Mix mix;
    mix.hdr.mode = c.mode;
    mix.black_level.on = c.black;
    const auto mixes = one_switch_from(mix, 600, true, 4);
    // The mix in force and the four switches make five, so more than five proves at least one
    // graphics step. It also keeps the subtraction of 4 below from wrapping round.
    ASSERT_GT(mixes.size(), 5u);
    EXPECT_EQ(mixes.front().name, "in force");
    EXPECT_EQ(mixes.front().mix.picture, mix.picture);
    const std::size_t first_switch = mixes.size() - 4;
    std::vector<std::string> last;
    for (std::size_t i = first_switch; i < mixes.size(); ++i) last.push_back(mixes[i].name);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(mixes[first_switch].mix.black_level.on, !c.black);
    EXPECT_EQ(mixes[first_switch + 1].mix.black_level.lit_places, !mix.black_level.lit_places);
    for (std::size_t i = first_switch; i < mixes.size(); ++i) EXPECT_EQ(mixes[i].mix.picture, mix.picture);
    // Starts at 1 because entry 0 is the mix in force, whose picture is equal by definition.
    for (std::size_t i = 1; i < first_switch; ++i) {
      EXPECT_FALSE(mixes[i].mix.picture == mix.picture) << mixes[i].name;
      EXPECT_EQ(mixes[i].mix.black_level.on, mix.black_level.on) << mixes[i].name;
      EXPECT_EQ(mixes[i].mix.hdr.mode, mix.hdr.mode) << mixes[i].name;
    }
  }
}

TEST(Mixes, ProgramsDependOnThePictureSwitchesAndMode) {
  Mix a;
  Mix b = a;
  // Peak and the fourth colour value may differ without asking for other programs. They stay
  // changed below, so the mode alone turns the answer.
  b.hdr.peak = 1000;
  b.black_level.colour[3] = 20;
  EXPECT_TRUE(same_programs(a, b));
  b.hdr.mode = engine::hdr::LIT;
  EXPECT_FALSE(same_programs(a, b));
  Mix c = a;
  c.black_level.amount = 7;
  EXPECT_FALSE(same_programs(a, c));
  Mix d = a;
  d.picture.smooth = !d.picture.smooth;
  EXPECT_FALSE(same_programs(a, d));
}

TEST(Mixes, SettingsAndTheirHdrPart) {
  // The white is 3100 / 1600 = 1.9375, and the curve is that white's logarithm to base 16, about
  // 0.24.
  const auto [curve, white] = curve_and_white(1000, 2.5f);
  EXPECT_FLOAT_EQ(curve, std::log(1.9375f) / std::log(16.0f));
  EXPECT_FLOAT_EQ(white, (1600.0f - 1000.0f + 2500.0f) / 1600.0f);
  EXPECT_FLOAT_EQ(curve_and_white(3200, 2.0f).second, 4.0f);            // above 1600: h × p / 1600
  EXPECT_FLOAT_EQ(curve_and_white(4000, 8.0f).first, 1.0f);             // a room of 16 or more
  // Both formulas give 2 here, so the white does not jump at the boundary.
  EXPECT_FLOAT_EQ(curve_and_white(1600, 2.0f).second, 2.0f);            // exactly 1600: the first formula

  engine::hdr::Looks profiles;
  profiles.lit.power = 0.5f;
  Mix mix;
  mix.hdr = {1000, engine::hdr::LIT};
  struct Case {
    const char* what;
    bool profiles;
    std::uint8_t mode;
    bool black;
    float headroom;
    bool part;
  };
  // The first case meets every condition and each later one breaks a single condition. Headroom
  // has to be above 1, not equal to it.
  const Case cases[] = {
      {"all there", true, engine::hdr::LIT, true, 2.5f, true},
      {"headroom exactly 1", true, engine::hdr::LIT, true, 1.0f, false},
      {"no profiles", false, engine::hdr::LIT, true, 2.5f, false},
      {"black level off", true, engine::hdr::LIT, false, 2.5f, false},
      {"HDR off", true, engine::hdr::OFF, true, 2.5f, false},
  };
  for (const Case& c : cases) {
    Mix m = mix;
    m.hdr.mode = c.mode;
    m.black_level.on = c.black;
    const MixSettings s = settings_of("HDR lit", m, c.profiles ? std::optional(profiles) : std::nullopt, {}, c.headroom);
    EXPECT_EQ(s.hdr_on.has_value(), c.part) << c.what;
    EXPECT_EQ(s.mix.hdr.has_value(), c.part) << c.what;
    EXPECT_EQ(s.mix.names, std::vector<std::string>{"HDR lit"});
    EXPECT_EQ(s.mix.black_level, c.black);
  }
  // The mix keeps its default black level, which must be on: otherwise hdr_on would be empty and
  // reading through it undefined.
  const MixSettings s = settings_of("x", mix, profiles, {}, 2.5f);
  EXPECT_EQ(s.hdr_on->profile.power, 0.5f);  // the lit profile for mode lit
  EXPECT_FLOAT_EQ(s.hdr_on->white, white);
}

TEST(Mixes, TheWalkStartsFromTheMixInForce) {
  Mix mix;
  const Mixes m = Mixes::from(mix, 480);
  ASSERT_EQ(m.stack.size(), 1u);
  EXPECT_EQ(m.stack[0].first, "in force");
  EXPECT_TRUE(m.expansion.empty());
  EXPECT_EQ(m.height, 480u);
  EXPECT_EQ(m.distance, 0u);
  EXPECT_EQ(m.looked_at, 0u);
}

}  // namespace
}  // namespace quellmoor_vantorel::window::mixes_test
