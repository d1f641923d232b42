/*
 * Checks that the options survive a record file, start at zero and offer their settings keys in a
 * fixed order with fixed types. A small visitor collects the keys as text, so one comparison
 * covers names, order and types together.
 */
#include "game/src/options.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "testing/src/fill.hpp"

namespace game::options_test {
namespace {

// Forms the settings keys the way the option walkers do, with each leaf's type.
struct Keys final : engine::named::Visitor {
  std::vector<std::string> keys;
  std::string list_name;
  std::size_t index = 0;
  // Starts the numbering of a list whose elements arrive as leaves of the same name: the first
  // controls leaf becomes game.controls.0. The size is left as it is, so the visit runs over the
  // list's own length.
  void list(std::string_view name, std::size_t&) override {
    list_name = name;
    index = 0;
  }
  void leaf(std::string_view name, engine::named::LeafRef value) override {
    std::string key = name == list_name ? fmt::format("game.{}.{}", name, index++) : fmt::format("game.{}", name);
    keys.push_back(key + " " + std::string(engine::named::type_text(value.type)));
  }
};

TEST(options, round_trip_through_a_record_file) {
  EXPECT_EQ(::testing::fill::record_fault<Options>(), "");
}

TEST(options, the_visit_offers_the_keys_in_their_order_with_their_types) {
  std::vector<std::string> want;
  for (int i = 0; i < 14; ++i) want.push_back(fmt::format("game.controls.{} u32", i));
  for (const char* k : {"screen_x i8", "screen_y i8", "mono bool", "music_volume u8", "effects_volume u8",
                        "vibration u8", "brightness u8", "weapon_control u8", "blood_colour u8", "auto_load bool",
                        "extras_unlocked u8", "view_reversed bool", "self_view bool", "retreat_turn bool",
                        "walk_run bool", "auto_aim bool", "more_ammo i8", "tips_seen u16"}) {
    want.push_back(std::string("game.") + k);
  }
  Options options;
  Keys keys;
  options.visit(keys);
  EXPECT_EQ(keys.keys, want);
}

TEST(options, a_built_options_record_is_all_zero) {
  Options o;
  for (std::uint32_t mask : o.controls) EXPECT_EQ(mask, 0u);
  EXPECT_EQ(o, Options{});
  // The action's number is the index into both the controls and the words, so reordering the
  // actions would move saved buttons.
  o.control(Action::Item) = TOUCH_PAD;
  EXPECT_EQ(o.controls[11], TOUCH_PAD);
  EXPECT_EQ(ACTION_WORDS[static_cast<std::size_t>(Action::StepR)], "step_r");
}

}  // namespace
}  // namespace game::options_test
