/*
 * Checks how a vibration is given a name, first through which, called directly on a table of
 * cases, then through moment, which reads the same kind of values out of the world. The vibration
 * state is filled in by hand, so no pattern is actually run.
 */
#include "game/src/input/feel.hpp"

#include <gtest/gtest.h>

#include "game/tests/play_fixture.hpp"

namespace game_input_feel_test {
namespace {

namespace feel = game::input::feel;

TEST(feel, which_names_a_pattern_by_tag_weapon_and_fallback) {
  struct Case {
    const char* what;
    std::uint8_t tag;
    std::int32_t pattern;
    bool armed;
    std::int32_t weapon;
    std::string_view name;  // empty: none
  };
  // Tag 0 goes by the pattern, and patterns 5, 7 and 21 also look at the weapon, with handgun,
  // knife and chainsaw as what is left when none matches. The rows with other tags use pattern 3,
  // which has no name of its own, so their names can only come from the tag.
  const Case cases[] = {
      {"pattern 5 with the shotgun", 0, 5, true, 34, "shotgun"},
      {"pattern 5 unarmed", 0, 5, false, -1, "handgun"},
      {"pattern 5 with the rifle", 0, 5, true, 33, "rifle"},
      {"pattern 7 with the axe", 0, 7, true, 7, "axe"},
      {"pattern 7 with the knife", 0, 7, true, 0, "knife"},
      {"pattern 7 with no listed weapon", 0, 7, true, 3, "knife"},
      {"pattern 6 with the kick (9)", 0, 6, true, 9, "kick"},
      {"pattern 21 with the rock drill", 0, 21, true, 2, "rock-drill"},
      {"pattern 21 unarmed", 0, 21, false, -1, "chainsaw"},
      {"pattern 9, tag 0: only by the fallback", 0, 9, false, -1, "grabbed"},
      {"pattern 10", 0, 10, false, -1, "hit"},
      {"pattern 16", 0, 16, false, -1, "heartbeat-near-death"},
      {"pattern 8", 0, 8, false, -1, "quorvex"},
      {"pattern 18", 0, 18, false, -1, "lockers"},
      {"pattern 11", 0, 11, false, -1, ""},
      {"pattern 20", 0, 20, false, -1, ""},
      {"pattern 3", 0, 3, false, -1, ""},
      {"tag 1", 1, 3, false, -1, "grabbed"},
      {"tag 2", 2, 3, false, -1, "machines"},
      {"tag 3", 3, 3, false, -1, "ground"},
      {"tag 4", 4, 3, false, -1, "vessa"},
      {"tag 9", 9, 3, false, -1, "endings"},
  };
  for (const auto& c : cases) {
    const auto i = feel::which(c.tag, c.pattern, c.armed, c.weapon);
    // An index past the end of NAMES counts as no name and compares equal to the empty rows.
    const std::string_view got = i < feel::NAMES.size() ? feel::NAMES[i] : std::string_view{};
    EXPECT_EQ(got, c.name) << c.what;
  }
}

TEST(feel, the_moment_reads_the_motors_the_gun_and_the_last_start) {
  game::testing::Play p;
  auto& v = p.world.vibration;
  v.motor0_on = true;
  v.lead_tag[0] = 0;
  v.lead_pattern[0] = 5;
  v.motor1_level = 0;
  // Tag 1 and pattern 9 both lead to "grabbed" in the table above; its index is the 12 expected
  // below.
  v.last_tag = 1;
  v.last_pattern = 9;
  v.starts = 7;
  p.world.held.weapon = 34;
  p.world.options.vibration = 128;
  const auto m = feel::moment(p.world);
  EXPECT_EQ(m.motor0, (feel::Feel{true, 1}));  // shotgun
  EXPECT_FALSE(m.motor1.present);
  EXPECT_EQ(m.gun, (feel::Feel{true, 1}));
  EXPECT_EQ(m.last_start, 12);
  EXPECT_EQ(m.starts, 7u);
  EXPECT_TRUE(m.vibration_on);
  // The vibration update leaves tag 255 for a motor with no run. The motor is still on, so its
  // feel stays present, under index 24.
  v.lead_tag[0] = 255;
  EXPECT_EQ(feel::moment(p.world).motor0, (feel::Feel{true, 24}));
  // 17 becomes 7, which pattern 7 names as the axe. It is not a gun, so the gun's feel goes
  // absent.
  p.world.held.weapon = 17;  // reduced to its units digit: the axe
  v.lead_tag[0] = 0;
  v.lead_pattern[0] = 7;
  EXPECT_EQ(feel::moment(p.world).motor0.index, 7);
  EXPECT_FALSE(feel::moment(p.world).gun.present);
}

}  // namespace
}  // namespace game_input_feel_test
