/*
 * Checks how the renderer's programs are made ahead of need, with a recorder in the renderer's
 * place. The plan decides at a refresh which mixes of settings to ask for; the walk then looks at
 * further mixes in small portions while the title is up; the progress turns the counts of programs
 * into what the menus show and the log says. They share the planning state, the record of names
 * made at earlier starts and one refresh's facts. A walk needs a plan before it, since the plan
 * sets up the mixes it goes through.
 */
#include "app/src/window/making.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "app/tests/window/recording.hpp"
#include "game/src/screens/options/graphics_page.hpp"
#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::window::making_test {
namespace {

using namespace std::chrono_literals;
using testing::Recording;

// The names expected at the ends of a planned list: the mix in force comes first and the four
// switches last, with the graphics rows' steps between them.
const std::vector<std::string> FIVE = {"in force", "Black Level off", "Lit Places off", "HDR dark", "HDR lit"};

// The mix in force and the four switches around the graphics rows' steps.
std::vector<std::string> ends(const std::vector<std::string>& names) {
  // Without this, stepping back four from the end could pass the start of a short list.
  if (names.size() < 5) return names;
  std::vector<std::string> e{names.front()};
  e.insert(e.end(), names.end() - 4, names.end());
  return e;
}

// The facts of one refresh as a test sets them. Changing a member between two calls of at() plays
// a setting changed between two refreshes; the start stays the same, so that times count from one
// opening of the window.
struct Refresh {
  play::ForDrawing values;
  engine::looks::Looks looks;
  std::optional<engine::hdr::Looks> profiles;
  Clock::time_point start = Clock::time_point{} + 100s;

  MakingNow at(std::optional<bool> every, std::uint8_t up_front = 2,
               FirstStartHolds holds = FirstStartHolds::OneSwitchAway, Clock::duration after = 0s) const {
    // The last two are the time now and the time the window opened. every has three states: empty
    // is preparing switched off, false prepares without keeping all settings made, and true keeps
    // them made.
    return {values, {64, 48}, 480, looks, profiles, 1.0f, up_front, every, holds, start + after, start};
  }
};

std::vector<std::string> up_front_lines(const engine::log::Capture& capture) {
  std::vector<std::string> kept;
  for (const auto& l : capture.lines())
    if (l.starts_with("[up-front]")) kept.push_back(l);
  return kept;
}

// The share is counted from what was made at the start: 15 of 20 from 10 is 5 of 10, so 500. It is
// capped at 999 even when all is made, wanted is 0 or made exceeds wanted. It never goes under the
// last value (600 stays 600 at a half), and a count below the start gives 0.
TEST(Making, ProgressNeverFallsNorReachesAThousand) {
  struct Case {
    std::uint32_t last;
    std::uint64_t made, wanted, at_start;
    std::uint32_t thousandths;
  };
  const Case cases[] = {
      {0, 0, 10, 0, 0},      {0, 5, 10, 0, 500},   {0, 10, 10, 0, 999},  {600, 5, 10, 0, 600},
      {0, 12, 10, 0, 999},   {0, 15, 20, 10, 500}, {0, 5, 10, 8, 0},     {0, 1, 0, 0, 999},
      {0, 999, 1000, 0, 999}, {998, 1, 1000, 0, 998},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progress_of(c.last, c.made, c.wanted, c.at_start), c.thousandths)
        << c.last << " " << c.made << "/" << c.wanted << " from " << c.at_start;
  }
}

TEST(Making, PrepareAllOffPlansNothing) {
  Recording maker;
  Planning planning;
  Prepared record;
  Refresh r;
  engine::log::Capture capture;
  plan(planning, maker, record, r.at(std::nullopt));
  r.values.picture.smooth = false;
  plan(planning, maker, record, r.at(std::nullopt));
  EXPECT_TRUE(maker.calls.empty());
  EXPECT_FALSE(planning.mixes);
  EXPECT_TRUE(up_front_lines(capture).empty());
  // Even with preparing off the plan notes the settings it last saw, so the change of smooth has
  // reached the record.
  EXPECT_FALSE(planning.recorded->picture.smooth);
}

// Which list is asked for at the first plan. Every setting is asked for on a build's first start
// that holds for one switch away, or at any start when they are kept made. Otherwise the mixes are
// made behind the game, except in simple mode or without an up-front record, where none are asked
// for. The walk is set up except when all is kept made or there is no record.
TEST(Making, FirstPlanByStartAndSettings) {
  struct Case {
    const char* what;
    std::optional<bool> every;
    bool first_start;
    FirstStartHolds holds;
    std::uint8_t up_front;
    bool every_setting, behind, walk;
  };
  const Case cases[] = {
      {"a build's first start", false, true, FirstStartHolds::OneSwitchAway, 2, true, false, true},
      {"a second start", false, false, FirstStartHolds::OneSwitchAway, 2, false, true, true},
      {"first start, in force only", false, true, FirstStartHolds::InForceOnly, 2, false, true, true},
      {"keep, second start", true, false, FirstStartHolds::OneSwitchAway, 2, true, false, false},
      {"simple mode", false, true, FirstStartHolds::OneSwitchAway, 1, false, false, true},
      {"no up-front record", false, true, FirstStartHolds::OneSwitchAway, 2, false, false, false},
  };
  for (const Case& c : cases) {
    Recording maker;
    // The case's name decides this one: only the last case has a renderer without the up-front
    // record.
    maker.up_front = std::string_view(c.what) != "no up-front record";
    Planning planning;
    Prepared record;
    record.first_start = c.first_start;
    Refresh r;
    plan(planning, maker, record, r.at(c.every, c.up_front, c.holds));
    EXPECT_EQ(maker.every_asked.size(), c.every_setting ? 1u : 0u) << c.what;
    EXPECT_EQ(maker.behind_asked.size(), c.behind ? 1u : 0u) << c.what;
    if (c.every_setting) {
      // More than the five fixed names, so the graphics rows' steps are in the list too.
      EXPECT_GT(maker.every_asked[0].size(), 5u) << c.what;
      EXPECT_EQ(ends(maker.every_asked[0]), FIVE) << c.what;
    }
    if (c.behind) { EXPECT_EQ(ends(maker.behind_asked[0]), FIVE) << c.what; }
    EXPECT_EQ(planning.mixes.has_value(), c.walk) << c.what;
  }
}

TEST(Making, LaterPlansOnAChangedMixOnly) {
  Recording maker;
  Planning planning;
  Prepared record;
  Refresh r;
  plan(planning, maker, record, r.at(false));
  ASSERT_EQ(maker.every_asked.size(), 1u);
  // Nothing changed since the plan before, so nothing is asked for.
  plan(planning, maker, record, r.at(false));
  r.values.hdr.peak = 1000;  // the peak alone needs no other programs
  plan(planning, maker, record, r.at(false));
  // An amount of the black level changes no program either: only a mix that differs in its
  // programs is planned again.
  r.values.black_level.colour[0] = 10;
  plan(planning, maker, record, r.at(false));
  EXPECT_TRUE(maker.behind_asked.empty());
  r.values.picture.smooth = false;
  plan(planning, maker, record, r.at(false));
  r.values.picture.smooth = true;  // and back: planned again
  plan(planning, maker, record, r.at(false));
  EXPECT_EQ(maker.every_asked.size(), 1u);  // once per renderer
  // One for smooth going off and one for it coming back.
  EXPECT_EQ(maker.behind_asked.size(), 2u);
  // Kept made: a change plans nothing.
  Recording kept;
  Planning p2;
  // A new planning state with the same record: the first plan asks for every setting once, so the
  // change below has nothing left to ask for.
  plan(p2, kept, record, r.at(true));
  r.values.picture.smooth = false;
  plan(p2, kept, record, r.at(true));
  EXPECT_EQ(kept.every_asked.size(), 1u);
  EXPECT_TRUE(kept.behind_asked.empty());
}

TEST(Making, WithoutAProgramsFileNothingIsWalked) {
  Recording maker;
  maker.further = false;
  Planning planning;
  Prepared record;
  record.first_start = false;
  Refresh r;
  // The title is up, so the walk is not stopped by play; the missing file alone keeps it from
  // looking at a mix.
  r.values.title_or_options = true;
  plan(planning, maker, record, r.at(false));
  walk(planning, maker, record, r.at(false));
  EXPECT_EQ(planning.mixes->looked_at, 0u);
  EXPECT_EQ(maker.behind_asked.size(), 1u);  // the plan's, not the walk's
}

TEST(Making, TheWalkGoesOnBehindTheTitleOnly) {
  Recording maker;
  Planning planning;
  Prepared record;
  // A second start, so the plan asks for its list behind the game and its length can be read
  // below.
  record.first_start = false;
  Refresh r;
  plan(planning, maker, record, r.at(false));
  walk(planning, maker, record, r.at(false));  // play: no walk
  EXPECT_EQ(planning.mixes->looked_at, 0u);
  r.values.title_or_options = true;
  engine::log::Capture capture;
  int walks = 0;
  // The line said at the end of the walk ends the loop; the bound stops a walk that never gets
  // there.
  while (capture.lines().empty() && walks < 100) {
    walk(planning, maker, record, r.at(false));
    ++walks;
  }
  // The mix in force brings the one key and expands once into the mixes one
  // switch away (the plan's list), which bring none: 16 steps a refresh.
  const std::uint64_t looked = planning.mixes->looked_at;
  ASSERT_FALSE(maker.behind_asked.empty());
  EXPECT_EQ(looked, maker.behind_asked[0].size() + 1);
  EXPECT_GT(looked, 6u);  // the graphics rows' steps, not only the four switches
  // The expansion is a step of its own, hence looked + 1, rounded up to whole portions of 16. With
  // 20 mixes one switch away, 21 are looked at in 22 steps, which takes (22 + 15) / 16 = 2
  // refreshes.
  EXPECT_EQ(walks, static_cast<int>((looked + 1 + 15) / 16));
  EXPECT_EQ(planning.mixes->brought_new, 1u);
  // The plan asked once and the walk once more, for the one mix that brought a new key. The line
  // therefore counts the plan's list and one more as waiting.
  ASSERT_EQ(maker.behind_asked.size(), 2u);
  EXPECT_EQ(maker.behind_asked[1], std::vector<std::string>{"in force"});
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{fmt::format("[prepared] every mix of settings the menus reach: {} looked at, 1 "
                                                 "distinct sets of programs; {} settings wait to be made behind the "
                                                 "title and the Options",
                                                 looked, maker.behind_asked[0].size() + 1)});
  walk(planning, maker, record, r.at(false));  // done: said once
  EXPECT_EQ(capture.lines().size(), 1u);
}

// A maker whose every mix brings new keys: the walk never ends.
struct Endless final : Recording {
  // Raised before it is returned, so no key comes twice and no mix can be passed over as already
  // known.
  std::uint64_t next = 0;
  std::vector<std::uint64_t> sets_of(const MixSettings&, std::pair<std::uint32_t, std::uint32_t>) override {
    return {++next};
  }
};

TEST(Making, SixteenStepsARefreshAtMost) {
  Endless maker;
  Planning planning;
  Prepared record;
  record.first_start = false;
  Refresh r;
  r.values.title_or_options = true;
  plan(planning, maker, record, r.at(false));
  engine::log::Capture capture;
  walk(planning, maker, record, r.at(false));
  const Mixes& m = *planning.mixes;
  // 16 steps: the mix in force, an expansion, then fourteen of the mixes one
  // switch away (the plan's list); the rest stay on the stack.
  ASSERT_FALSE(maker.behind_asked.empty());
  const std::size_t away = maker.behind_asked[0].size();
  ASSERT_GT(away, 14u);
  // The expansion uses up a step without looking at a mix: 1 + 14 = 15.
  EXPECT_EQ(m.looked_at, 15u);
  // With 20 mixes one switch away, 6 would be left here for the next refresh.
  EXPECT_EQ(m.stack.size(), away - 14);
  EXPECT_TRUE(capture.lines().empty());
  walk(planning, maker, record, r.at(false));
  EXPECT_GT(planning.mixes->looked_at, 15u);
}

TEST(Making, ProgressOfTheEverySettingMaking) {
  Recording maker;
  Planning planning;
  Prepared record;
  record.stamp = "b";
  // A line is the build's stamp, a space and the setting's name. Both names asked for below are
  // listed, so the programs are expected back from the system's store and the progress stays
  // hidden at first.
  record.lines = {"b set-1", "b set-2"};
  record.store_kept = true;
  Refresh r;
  play::FromDrawing out;
  maker.under_way = true;
  maker.made_wanted = {10, 40};
  maker.asked_texts = {"set-1"};
  engine::log::Capture capture;
  progress(planning, maker, record, out, r.at(false));
  EXPECT_EQ(out.making, 0u);  // names the record knows: quiet for 2 s
  maker.asked_texts.push_back("set-2");
  maker.made_wanted = {25, 40};
  maker.changes = 1;
  // One millisecond under the 2 s: still quiet, although programs are being made.
  progress(planning, maker, record, out, r.at(false, 2, FirstStartHolds::OneSwitchAway, 1999ms));
  EXPECT_EQ(out.making, 0u);
  progress(planning, maker, record, out, r.at(false, 2, FirstStartHolds::OneSwitchAway, 2s));
  EXPECT_EQ(out.making, 1u);
  EXPECT_EQ(out.making_scale, 1000u);
  EXPECT_EQ(out.making_thousandths, 500u);  // 15 of 30 since the start
  EXPECT_FALSE(out.new_programs);
  // 20 of 40 from 10 would be 10 of 30, or 333, so the 500 already shown has to stay.
  maker.made_wanted = {20, 40};  // counts that fall never take the progress back
  maker.changes = 2;
  progress(planning, maker, record, out, r.at(false, 2, FirstStartHolds::OneSwitchAway, 3s));
  EXPECT_EQ(out.making_thousandths, 500u);
  // The end of the making clears the progress and says the closing line. Both names were in the
  // record before, hence 0 settings new.
  maker.under_way = false;
  progress(planning, maker, record, out, r.at(false, 2, FirstStartHolds::OneSwitchAway, 4s));
  EXPECT_EQ(out.making, 0u);
  std::vector<std::string> said;
  for (const auto& l : capture.lines())
    if (l.starts_with("[prepared]")) said.push_back(l);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "[prepared] programs being made from 2.00 s after the window opened: 25 of 40 (made before by the "
                      "record, yet not back from the system's store in time)",
                      "[prepared] every program made 4.00 s after the window opened (40 programs), held 4.00 s; 0 "
                      "settings new"}));
}

TEST(Making, AnUnlistedNameShowsTheProgressAtOnce) {
  Recording maker;
  Planning planning;
  Prepared record;
  record.stamp = "b";
  Refresh r;
  play::FromDrawing out;
  maker.under_way = true;
  maker.made_wanted = {0, 10};
  maker.asked_texts = {"new-set"};
  engine::log::Capture capture;
  // No line of the record has this name, so the 2 s of quiet do not apply and the progress shows
  // at 0.00 s.
  progress(planning, maker, record, out, r.at(false));
  EXPECT_EQ(out.making, 1u);
  EXPECT_TRUE(out.new_programs);  // the store was kept and a name came unlisted
  EXPECT_EQ(capture.lines().at(0), "[prepared] programs being made from 0.00 s after the window opened: 0 of 10");
  maker.under_way = false;
  progress(planning, maker, record, out, r.at(false, 2, FirstStartHolds::OneSwitchAway, 1s));
  // Once the making is over the name stands in the record under this build's stamp, where a later
  // start can find it.
  EXPECT_EQ(record.lines, std::vector<std::string>{"b new-set"});
}

TEST(Making, NoUpFrontRecordAndThePackState) {
  Recording maker;
  maker.up_front = false;
  maker.pack = 255;
  Planning planning;
  Prepared record;
  record.store_kept = false;
  Refresh r;
  play::FromDrawing out;
  progress(planning, maker, record, out, r.at(false));
  EXPECT_EQ(out.making, 1u);
  // The making is shown but cannot be measured without the record: a scale of 0 goes with it in
  // place of 1000.
  EXPECT_EQ(out.making_scale, 0u);
  EXPECT_FALSE(out.new_programs);
  // The renderer's pack state is passed on even when there is no up-front record.
  EXPECT_EQ(out.pack_state, 255);
  // UP_FRONT off: nothing polled, nothing written.
  Recording off;
  play::FromDrawing untouched;
  progress(planning, off, record, untouched, r.at(false, 0));
  EXPECT_TRUE(off.calls.empty());
  EXPECT_EQ(untouched.making, 0u);
}

TEST(Making, TheSwitchedRowIsTheRowWhoseStepsReachTheMix) {
  namespace page = game::screens::options::graphics_page;
  engine::picture::Picture a;
  engine::picture::Picture smooth = a;
  // Turned round from whatever the default is, so that exactly one setting differs.
  smooth.smooth = !a.smooth;
  const std::optional<int> row = switched_row(a, smooth, 480);
  ASSERT_TRUE(row.has_value());
  // Checked through the page's own step: one step of the found row must lead from the old picture
  // to the new one.
  EXPECT_EQ(page::step_picture(a, *row, 1, 480), smooth);
  // Two settings changed at once: no one row reaches it.
  engine::picture::Picture two = smooth;
  two.grounding = !a.grounding;
  EXPECT_EQ(switched_row(a, two, 480), std::nullopt);
}

}  // namespace
}  // namespace quellmoor_vantorel::window::making_test
