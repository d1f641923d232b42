/*
 * Checks how text settings turn into a Look, and how a Looks value joins one base Look with
 * overrides for named places. Single keys go through Look::set, which clamps numbers or answers
 * with the allowed values; whole settings go through Looks::from_settings, which logs each line it
 * refuses and keeps the rest. Looks::at then lays a place's pairs over the base, and in_game
 * strips both down to what the play switches allow.
 */
#include "engine/core/src/looks.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/settings.hpp"

namespace engine::looks {
namespace {

// Sets the pairs in the order written, so a test can list its keys unsorted and still check the
// order from_settings puts them in.
settings::Settings with(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  settings::Settings s;
  for (const auto& [k, v] : pairs) s.set(k, v);
  return s;
}

TEST(Look, NumbersClampIntoTheirRangeAndHundredthsAreDivided) {
  struct Case {
    const char* key;
    const char* value;
    // A pointer to member lets one table reach different float fields. The sky field is an
    // optional, so it does not fit here and is checked after the loop.
    float Look::*field;
    float expected;
  };
  // Keys such as lighting.rim are written in hundredths: 40 gives 0.4, and 250 would be 2.5 but
  // stops at 1. The keys grounding.reach and shadows.corve.back are taken undivided, so 2.5 stays
  // 2.5 and 9 stops at 4. Spaces around a number are ignored.
  const Case cases[] = {
      {"lighting.rim", "250", &Look::rim, 1.0f},
      {"lighting.rim", "-3", &Look::rim, 0.0f},
      {"lighting.rim", "40", &Look::rim, 0.4f},
      {"lighting.beam", " 100 ", &Look::beam, 1.0f},
      {"grounding.reach", "0", &Look::ground_reach, 0.1f},
      {"grounding.reach", "2.5", &Look::ground_reach, 2.5f},
      {"grounding.reach", "9", &Look::ground_reach, 4.0f},
      {"shadows.corve.back", "7", &Look::corve_back, 6.0f},
      {"shadows.corve.back", "3", &Look::corve_back, 3.0f},
      {"grounding.strength", "300", &Look::ground_strength, 3.0f},
      {"grounding.strength", "301", &Look::ground_strength, 3.0f},
      {"grounding.light", "150", &Look::ground_light, 1.5f},
      {"shadows.size", "10", &Look::shadow_size, 0.1f},
      {"shadows.strength", "50", &Look::shadow_strength, 0.5f},
      {"grounding.characters", "101", &Look::ground_characters, 1.0f},
  };
  for (const auto& c : cases) {
    // A new Look for each case, so a value left by the case before cannot make this one pass.
    Look look;
    ASSERT_TRUE(look.set(c.key, c.value)) << c.key << "=" << c.value;
    EXPECT_FLOAT_EQ(look.*c.field, c.expected) << c.key << "=" << c.value;
  }
  Look look;
  ASSERT_TRUE(look.set("grounding.sky", "30"));
  EXPECT_EQ(look.sky, 0.3f);
}

TEST(Look, BadValuesNameWhatIsAllowed) {
  struct Case {
    const char* key;
    const char* value;
    const char* error;
  };
  // Words are matched with their case, so "On" and "Lamp" are refused, and "inf" does not count as
  // a number although many parsers take it.
  const Case cases[] = {
      {"lighting.rim", "abc", "a number"},
      {"lighting.rim", "inf", "a number"},
      {"lighting", "yes", "on or off"},
      {"shadows.corve", "On", "on or off"},
      {"shadows.system", "square", "beam or cube"},
      {"shadows.edge", "soft", "contact or even"},
      {"lighting.way", "Lamp", "today, soft or lamp"},
      {"grounding.way", "all", "original or contact"},
      {"lighting.glow", "1", "no such element"},
  };
  for (const auto& c : cases) {
    Look look;
    const auto set = look.set(c.key, c.value);
    ASSERT_FALSE(set) << c.key;
    EXPECT_EQ(set.error(), c.error) << c.key;
    // A refused value must leave the Look exactly as it was, which lets a caller report the error
    // and carry on with the same object.
    EXPECT_EQ(look, Look{}) << c.key;
  }
  Look look;
  ASSERT_TRUE(look.set("shadows.edge", "contact"));
  ASSERT_TRUE(look.set("shadows.system", "cube"));
  ASSERT_TRUE(look.set("shadows.corve", "off"));
  EXPECT_EQ(look.shadow_edge, ShadowEdge::Contact);
  EXPECT_EQ(look.shadow_system, ShadowSystem::Cube);
  // This field is an optional: "off" stores false, which is not the same as never having been set.
  EXPECT_EQ(look.corve_shadow, false);
  ASSERT_TRUE(look.set("shadows.edge", "even"));
  EXPECT_EQ(look.shadow_edge, ShadowEdge::Even);
}

TEST(Looks, ReadsBaseAndPlacesAndPrintsBadLines) {
  log::Capture log;
  // Good and bad lines are mixed on purpose: a bad line is logged and dropped without losing its
  // neighbours. The name "resort" is not taken as a place, so that line is reported as an unknown
  // element.
  const auto s = with({{"looks.lighting.rim", "abc"},
                       {"looks.map1_s02.lighting.beam", "40"},
                       {"looks.map1_s02.lighting.rim", "x"},
                       {"looks.resort.lighting.beam", "40"},
                       {"looks.shadows.system", "disc"},
                       {"looks.grounding", "on"},
                       {"looks.map1_s02.grounding.reach", "2"}});
  const Looks looks = Looks::from_settings(s);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[settings] looks.lighting.rim=abc: a number",
                             "[settings] looks.map1_s02.lighting.rim=x: a number",
                             "[settings] looks.resort.lighting.beam=40: no such element",
                             "[settings] looks.shadows.system=disc: beam or cube",
                         }));
  ASSERT_EQ(looks.places.size(), 1u);
  EXPECT_EQ(looks.places[0].first, "map1_s02");
  // The place keeps its pairs as text, sorted by key, and the refused rim value is not among them.
  EXPECT_EQ(looks.places[0].second, (Pairs{{"grounding.reach", "2"}, {"lighting.beam", "40"}}));
  EXPECT_TRUE(looks.base.grounding);
  EXPECT_FLOAT_EQ(looks.at("map1_s02").beam, 0.4f);
  EXPECT_FLOAT_EQ(looks.at("map1_s02").ground_reach, 2.0f);
  // A place without an entry gets the plain base.
  EXPECT_EQ(looks.at("map1_s03"), looks.base);
}

TEST(Looks, InGameKeepsOnlyWhatTheSwitchesAllow) {
  Looks looks;
  looks.base.beam = 0.5f;
  looks.base.rim = 0.25f;
  looks.base.sky = 0.5f;
  looks.base.ground_reach = 3.0f;
  looks.base.shadows = true;
  looks.base.ground_show = true;
  looks.base.corve_shadow = true;
  looks.base.light_way = LightWay::Soft;
  // The first place mixes lighting and grounding keys, the second has only lighting and the third
  // only shadows, so each switch leaves a different set behind.
  looks.places = {{"map1_s02", {{"lighting.beam", "40"}, {"grounding.reach", "2"}, {"grounding.show", "on"}}},
                  {"map2_s01", {{"lighting", "on"}}},
                  {"map3_s00", {{"shadows", "on"}}}};

  const Looks off = looks.in_game(false, LightWay::Soft, std::nullopt);
  EXPECT_TRUE(off.places.empty());
  EXPECT_EQ(off.base, Look{});

  // With lighting alone, the first place loses its grounding pairs and the third is left with none
  // and goes away entirely. The base's grounding fields fall back to their defaults, so reach
  // drops from 3 to 1.
  const Looks lit = looks.in_game(true, LightWay::Today, std::nullopt);
  ASSERT_EQ(lit.places.size(), 2u);
  EXPECT_EQ(lit.places[0].second, (Pairs{{"lighting.beam", "40"}}));
  EXPECT_EQ(lit.places[1].first, "map2_s01");
  EXPECT_FLOAT_EQ(lit.base.beam, 0.5f);
  EXPECT_FLOAT_EQ(lit.base.rim, 0.25f);
  // The way comes from the argument and replaces the Soft stored in the base.
  EXPECT_EQ(lit.base.light_way, LightWay::Today);
  EXPECT_EQ(lit.base.sky, std::nullopt);
  EXPECT_FLOAT_EQ(lit.base.ground_reach, 1.0f);
  EXPECT_FALSE(lit.base.grounding);

  const Looks grounded = looks.in_game(false, LightWay::Soft, GroundWay::Contact);
  ASSERT_EQ(grounded.places.size(), 1u);
  EXPECT_EQ(grounded.places[0].second, (Pairs{{"grounding.reach", "2"}}));
  EXPECT_EQ(grounded.base.sky, 0.5f);
  EXPECT_FLOAT_EQ(grounded.base.ground_reach, 3.0f);
  // The base never turned grounding on; passing a ground way is what does it.
  EXPECT_TRUE(grounded.base.grounding);
  EXPECT_EQ(grounded.base.ground_way, GroundWay::Contact);
  // With lighting off the Soft passed in has no effect.
  EXPECT_EQ(grounded.base.light_way, LightWay::Lamp);
  EXPECT_FLOAT_EQ(grounded.base.beam, 0.0f);
  // The shadow keys and the show switches never reach play.
  EXPECT_FALSE(grounded.base.shadows);
  EXPECT_FALSE(grounded.base.ground_show);
  EXPECT_EQ(grounded.base.corve_shadow, std::nullopt);
}

TEST(Looks, EqualityComparesPlacesInOrder) {
  Looks a;
  a.places = {{"map1_s02", {{"lighting.beam", "40"}, {"lighting.rim", "10"}}}};
  Looks b = a;
  EXPECT_EQ(a, b);
  // Same pairs, other order: that already counts as different, so code that builds places by hand
  // must keep a steady order.
  std::swap(b.places[0].second[0], b.places[0].second[1]);
  EXPECT_NE(a, b);
  b = a;
  // A sky of 0 is a set value and differs from no sky at all.
  b.base.sky = 0.0f;
  EXPECT_NE(a, b);
}

TEST(Ways, WordsAndNames) {
  EXPECT_EQ(*light_way_named("soft"), LightWay::Soft);
  EXPECT_EQ(*ground_way_named("contact"), GroundWay::Contact);
  EXPECT_EQ(ground_way_named("Contact").error(), "original or contact");
  EXPECT_STREQ(name_of(LightWay::Today), "Today");
  EXPECT_STREQ(name_of(GroundWay::Original), "Original");
}

}  // namespace
}  // namespace engine::looks
