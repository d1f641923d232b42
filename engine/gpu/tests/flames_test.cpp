/*
 * Checks how fire settings become a Flames value: with() puts key and value pairs into a Settings,
 * Flames::from_settings reads them, and the tests compare the overall values, the looks kept per
 * light kind and the log lines. A number out of range is brought to the nearest bound without a
 * word, while text that gives no number leaves the field as it was and is logged.
 */
#include "engine/gpu/src/flames.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"

namespace gpu::flames {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

engine::settings::Settings with(const Pairs& pairs) {
  engine::settings::Settings s;
  for (const auto& [k, v] : pairs) s.set(k, v);
  return s;
}

TEST(Flames, Defaults) {
  const Flames f = Flames::from_settings(engine::settings::Settings{});
  EXPECT_EQ(f, Flames{});
  EXPECT_FLOAT_EQ(f.over_figure, 0.125f);
  EXPECT_FLOAT_EQ(f.size, 1.0f);
}

TEST(Flames, OverallValuesClampAndDivide) {
  struct Case {
    const char* key;
    const char* value;
    float over_figure;
    float size;
  };
  // A size is held to 20 to 300 and divided by 100, so 301 gives 3.0 and 19 gives 0.2; over_figure
  // is held to 0 to 50, so 51 gives 0.5. The field a row does not set keeps its default, which
  // shows a key that reached the wrong field.
  const Case cases[] = {
      {"fire.size", "150 %", 0.125f, 1.5f},
      {"fire.size", "150%%", 0.125f, 1.5f},
      {"fire.size", "19", 0.125f, 0.2f},
      {"fire.size", "20", 0.125f, 0.2f},
      {"fire.size", "300", 0.125f, 3.0f},
      {"fire.size", "301", 0.125f, 3.0f},
      {"fire.over_figure", "10", 0.1f, 1.0f},
      {"fire.over_figure", "-1", 0.0f, 1.0f},
      {"fire.over_figure", "50", 0.5f, 1.0f},
      {"fire.over_figure", "51", 0.5f, 1.0f},
  };
  for (const auto& c : cases) {
    // A capture for each row, so that a line logged for one cannot fail the next.
    engine::log::Capture log;
    const Flames f = Flames::from_settings(with({{c.key, c.value}}));
    EXPECT_FLOAT_EQ(f.over_figure, c.over_figure) << c.key << "=" << c.value;
    EXPECT_FLOAT_EQ(f.size, c.size) << c.key << "=" << c.value;
    EXPECT_TRUE(f.own.empty());
    EXPECT_TRUE(log.lines().empty()) << c.key << "=" << c.value;
  }
}

TEST(Flames, OwnValuesPerLightKind) {
  engine::log::Capture log;
  const Flames f = Flames::from_settings(
      with({{"fire.lighter.over_figure", "10"}, {"fire.lighter.size", "x"}, {"fire.burner.size", "200"},
            {"fire.lighter.colour", "red"}, {"fire.width", "3"}, {"fire.size", "%"}, {"fire.over_figure", "nan"}}));
  ASSERT_EQ(f.own.size(), 2u);
  // Key order: "burner" is met before "lighter".
  EXPECT_EQ(f.own[0].first, "burner");
  EXPECT_EQ(f.own[0].second, (OwnLook{std::nullopt, 2.0f}));
  EXPECT_EQ(f.own[1].first, "lighter");
  // The refused size "x" leaves only this half unset; the 0.1 from the other key stays.
  EXPECT_EQ(f.own[1].second, (OwnLook{0.1f, std::nullopt}));
  EXPECT_EQ(f.size, 1.0f);
  EXPECT_EQ(f.over_figure, 0.125f);
  // The lines come in key order too, not in the order the pairs were given.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[settings] fire.lighter.colour: not a setting of the fire (over_figure, size)",
                             "[settings] fire.lighter.size=x: percent 20 to 300: not used",
                             "[settings] fire.over_figure=nan: centimetres 0 to 50: not used",
                             "[settings] fire.size=%: percent 20 to 300: not used",
                             "[settings] fire.width: not a setting of the fire (over_figure, size)",
                         }));
}

TEST(Flames, EqualityOfOwnValues) {
  Flames a;
  a.own = {{"lighter", {0.1f, std::nullopt}}};
  Flames b = a;
  EXPECT_EQ(a, b);
  // An unset size differs from one set to 1.0, though 1.0 is also the overall default.
  b.own[0].second.size = 1.0f;
  EXPECT_NE(a, b);
  b = a;
  b.own[0].first = "torch";
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace gpu::flames
