/*
 * Checks how the black-level settings are read from key and value pairs and written back as pairs.
 * Most tests build a Settings from a short list, read a BlackLevel from it and compare fields,
 * while a log capture shows which values were complained about.
 */
#include "engine/core/src/black_level.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"

namespace engine::black_level {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Goes through Settings::set, so the values reach the reader as plain text, just as keys() gives
// them out.
settings::Settings with(const Pairs& pairs) {
  settings::Settings s;
  for (const auto& [k, v] : pairs) s.set(k, v);
  return s;
}

TEST(BlackLevel, DefaultsAndTheirKeys) {
  log::Capture log;
  const BlackLevel b = BlackLevel::from_settings(settings::Settings{});
  EXPECT_EQ(b, BlackLevel{});
  EXPECT_TRUE(b.on);
  EXPECT_TRUE(b.lit_places);
  EXPECT_EQ(b.amount, 6);
  EXPECT_EQ(b.keys(), (Pairs{{"black_level", "on"}, {"black_level.lit_places", "on"},
                             {"black_level.lit_places.amount", "6"}}));
  EXPECT_TRUE(log.lines().empty());
}

// Two kinds of wrong value are told apart: a whole number out of range is clamped without a word,
// while text that is no whole number, or no exact "on" or "off", prints a line and leaves the
// default.
TEST(BlackLevel, NumbersClampAndBadValuesKeepWithTheirLine) {
  struct Case {
    const char* key;
    const char* value;
    const char* line;  // empty: no line
  };
  const Case cases[] = {
      {"black_level.colour.3", "150", ""},
      {"black_level.colour.3", "-51", ""},
      {"black_level.colour.3", "+100", ""},
      {"black_level.colour.3", "150 %", "[settings] black_level.colour.3=150 %: a whole number -50 to 100: the default kept"},
      {"black_level.colour.0", "1.5", "[settings] black_level.colour.0=1.5: a whole number -50 to 100: the default kept"},
      {"black_level.lit_places.amount", "25", ""},
      {"black_level.lit_places.amount", "-1", ""},
      {"black_level.lit_places.amount", "x",
       "[settings] black_level.lit_places.amount=x: a whole number 0 to 24: the default kept"},
      {"black_level", "On", "[settings] black_level=On: on or off: on kept"},
      {"black_level.lit_places", "1", "[settings] black_level.lit_places=1: on or off: on kept"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each row keeps one row's line from being counted against the next.
    log::Capture log;
    (void)BlackLevel::from_settings(with({{c.key, c.value}}));
    if (*c.line) {
      EXPECT_EQ(log.lines(), std::vector<std::string>{c.line}) << c.key << "=" << c.value;
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.key << "=" << c.value;
    }
  }
  EXPECT_EQ(BlackLevel::from_settings(with({{"black_level.colour.3", "150"}})).colour[3], 100);
  EXPECT_EQ(BlackLevel::from_settings(with({{"black_level.colour.3", "-51"}})).colour[3], -50);
  EXPECT_EQ(BlackLevel::from_settings(with({{"black_level.lit_places.amount", "25"}})).amount, 24);
  EXPECT_EQ(BlackLevel::from_settings(with({{"black_level.lit_places.amount", "-1"}})).amount, 0);
  // Takes up the line that the bad value below prints; the line itself was checked in the table
  // above.
  log::Capture quiet;
  EXPECT_EQ(BlackLevel::from_settings(with({{"black_level.colour.3", "150 %"}})).colour[3], std::nullopt);
}

TEST(BlackLevel, KeysWriteSetColoursOnlyAndReadBack) {
  const BlackLevel from = BlackLevel::from_settings(with({{"black_level.colour.3", "150"}}));
  const Pairs keys = from.keys();
  // The written value is the clamped 100, not the 150 that was read, and colours without a value
  // get no key. The comparison also fixes the order of the pairs.
  EXPECT_EQ(keys, (Pairs{{"black_level", "on"}, {"black_level.colour.3", "100"}, {"black_level.lit_places", "on"},
                         {"black_level.lit_places.amount", "6"}}));

  BlackLevel changed;
  changed.on = false;
  changed.lit_places = false;
  changed.amount = 24;
  // A colour set to 0 differs from one that is not set: 0 must be written out as a key, or reading
  // back would give nullopt in its place.
  changed.colour = {-50, std::nullopt, 0, 7, std::nullopt, 100, -1, 12};
  EXPECT_EQ(BlackLevel::from_settings(with(changed.keys())), changed);
  EXPECT_EQ(BlackLevel::from_settings(with(BlackLevel{}.keys())), BlackLevel{});
}

}  // namespace
}  // namespace engine::black_level
