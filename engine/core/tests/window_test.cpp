/*
 * Tests the frame rate choice in three forms: the key written to the settings, the step to a
 * neighbouring choice, and the reading of a setting back, with a log line when the value is
 * refused.
 */
#include "engine/core/src/window.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"

namespace engine::window {
namespace {

// key writes whatever number it holds: 144 comes out as "144" although from_setting below refuses
// it.
TEST(window, the_key_of_a_frame_rate) {
  const std::vector<std::pair<FrameRate, std::string>> cases = {
      {FrameRate{}, "native"}, {FrameRate{240}, "240"}, {FrameRate{120}, "120"},
      {FrameRate{60}, "60"},   {FrameRate{30}, "30"},   {FrameRate{144}, "144"},
  };
  for (const auto& [rate, key] : cases) EXPECT_EQ(rate.key(), key);
}

// The ring is native, 240, 120, 60, 30 and round again. A rate outside it, such as 144, steps as
// if from native, and the rate is ignored when chosen is false. Steps wrap in both directions:
// from 60, at place 3 counted from 0, +6 gives 9, which is place 4 (30), and -6 gives -3, which is
// place 2 (120).
TEST(window, stepped_walks_the_five_choices_round) {
  using C = FrameRate::Choice;
  struct Case {
    bool chosen;
    std::uint32_t rate;
    int direction;
    C result;
  };
  const std::vector<Case> cases = {
      {false, 0, +1, C{true, 240}},  {true, 240, +1, C{true, 120}}, {true, 120, +1, C{true, 60}},
      {true, 60, +1, C{true, 30}},   {true, 30, +1, C{false, 0}},   {false, 0, -1, C{true, 30}},
      {true, 30, -1, C{true, 60}},   {true, 240, -1, C{false, 0}},  {true, 144, +1, C{true, 240}},
      {true, 144, -1, C{true, 30}},  {false, 60, +1, C{true, 240}}, {true, 60, +6, C{true, 30}},
      {true, 60, -6, C{true, 120}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameRate::stepped(c.chosen, c.rate, c.direction), c.result)
        << c.chosen << " " << c.rate << " " << c.direction;
  }
}

// Spaces and tabs around a value are forgiven, but the rest must match exactly: "Native" and "060"
// are refused. An absent setting is silently native, while an empty one is reported.
TEST(window, the_frame_rate_setting_and_its_report_of_a_bad_value) {
  struct Case {
    std::optional<std::string_view> value;
    FrameRate rate;
    const char* report;  // empty: none
  };
  const std::vector<Case> cases = {
      {std::nullopt, FrameRate{}, ""},
      {"native", FrameRate{}, ""},
      {"  native \t", FrameRate{}, ""},
      {"240", FrameRate{240}, ""},
      {"120", FrameRate{120}, ""},
      {" 60", FrameRate{60}, ""},
      {"30", FrameRate{30}, ""},
      {"144", FrameRate{}, "[settings] frame_rate=144: native, 240, 120, 60 or 30: native kept"},
      {"Native", FrameRate{}, "[settings] frame_rate=Native: native, 240, 120, 60 or 30: native kept"},
      {"060", FrameRate{}, "[settings] frame_rate=060: native, 240, 120, 60 or 30: native kept"},
      {"", FrameRate{}, "[settings] frame_rate=: native, 240, 120, 60 or 30: native kept"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so one case's report is not counted in the next.
    log::Capture capture;
    EXPECT_EQ(FrameRate::from_setting(c.value), c.rate) << c.value.value_or("(none)");
    const auto lines = capture.lines();
    if (*c.report == 0) {
      EXPECT_TRUE(lines.empty()) << c.value.value_or("(none)");
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.value.value_or("(none)");
      EXPECT_EQ(lines[0], c.report);
    }
  }
}

}  // namespace
}  // namespace engine::window
