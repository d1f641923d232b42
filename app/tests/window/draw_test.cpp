/*
 * Drives the window's drawing against a renderer that records its calls, so that a refresh can be
 * checked for the order of its steps, the textures it takes along and the lines it logs. The
 * drawing owns the recorder; the tests steer it through a borrowed pointer and change the shared
 * play state between refreshes. Black level, side bars and HDR are checked as free functions whose
 * memory lives in records the tests pass in. One record carried through several calls shows what a
 * refresh keeps of the one before.
 */
#include "app/src/window/draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/tests/window/recording.hpp"
#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::window::draw_test {
namespace {

using testing::Recording;

// A drawing with the recorder as its renderer. The drawing owns the recorder and rec only borrows
// it, so rec is good for as long as drawing is. two_d is shared with the drawing: a change made
// here is seen at the next draw.
struct Drawn {
  Recording* rec;
  std::unique_ptr<WindowDraw> drawing;
  std::shared_ptr<play::TwoD> two_d = std::make_shared<play::TwoD>();
  engine::scene::Frames frames;

  Drawn() {
    auto r = std::make_unique<Recording>();
    // Taken before the move below, which leaves r empty.
    rec = r.get();
    drawing = std::make_unique<WindowDraw>(std::move(r), two_d, Prepared{}, Clock::now());
  }
  void draw() { drawing->draw({{}, frames, 0.5f, false}); }
};

int count(const std::vector<std::string>& lines, std::string_view text) {
  // Whole lines are compared, so a line that merely contains the text does not count.
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// The calls of one refresh that the order is about (the making's polls
// left out; a build's first start asks every setting at step 17).
std::vector<std::string> order_of(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const auto& c : calls) {
    if (c != "making" && c != "programs") kept.push_back(c);
  }
  return kept;
}

// The ways share their first six calls and end with present; they differ in what lies between. Way
// 0 only shows, way 1 only draws the coming picture, and way 2 fetches the held picture, draws the
// coming one and then shows.
TEST(WindowDraw, OneRefreshInItsOrderForEachWay) {
  struct Case {
    std::uint8_t way;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {0, {"next_drawable", "sync_textures", "repeats", "way", "drawable_view", "every_setting", "show", "present"}},
      {1, {"next_drawable", "sync_textures", "repeats", "way", "drawable_view", "every_setting", "draw_coming", "present"}},
      {2, {"next_drawable", "sync_textures", "repeats", "way", "drawable_view", "every_setting", "held_picture", "draw_coming", "show",
           "present"}},
  };
  for (const Case& c : cases) {
    Drawn d;
    d.rec->ways = c.way;
    d.draw();
    EXPECT_EQ(order_of(d.rec->calls), c.calls) << int(c.way);
  }
}

TEST(WindowDraw, NoDrawableSkipsTheRefreshAndTheTexturesComeNextTime) {
  Drawn d;
  // One entry is used up a refresh: the first gives no drawable, the second one of 64x48.
  d.rec->drawables = {std::nullopt, std::pair<std::uint32_t, std::uint32_t>{64, 48}};
  d.two_d->textures.changes.resize(3);
  engine::log::Capture capture;
  d.draw();
  // The refresh must stop before sync_textures. Had it gone on, the three changes would be used up
  // with no picture to show for them.
  EXPECT_EQ(d.rec->calls, std::vector<std::string>{"next_drawable"});
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[app] no picture this time: the window gave no drawable"});
  EXPECT_EQ(d.two_d->textures.changes.size(), 3u);
  d.draw();
  EXPECT_EQ(d.rec->textures_seen, 3u);
  // Two draws, but the skipped one is not counted as a frame.
  EXPECT_EQ(d.drawing->frames, 1u);
}

TEST(WindowDraw, TheSizeIsSaidOnceForEachChange) {
  Drawn d;
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  // Four refreshes with one real change: 64x48 is said at the first, 80x60 at the third, and the
  // repeats say nothing.
  d.rec->drawables = {Size{64, 48}, Size{64, 48}, Size{80, 60}, Size{80, 60}};
  engine::log::Capture capture;
  for (int i = 0; i < 4; ++i) d.draw();
  const auto lines = capture.lines();
  EXPECT_EQ(count(lines, "[app] the picture: the window's own 64x48 pixels"), 1);
  EXPECT_EQ(count(lines, "[app] the picture: the window's own 80x60 pixels"), 1);
}

TEST(WindowDraw, RepeatsAreCountedAndSaidWhenTheDrawingEnds) {
  engine::log::Capture capture;
  {
    // The line is written as the drawing is destroyed, so it lives in a block of its own that ends
    // while the capture is still listening.
    Drawn d;
    // The recorder's own counts, which the line quotes as they are; the 2 of 3 comes from the
    // drawing, which saw repeat set at two of its three refreshes.
    d.rec->counts = {5, 7};
    d.rec->repeat = true;
    d.draw();
    d.draw();
    d.rec->repeat = false;
    d.draw();
  }
  EXPECT_EQ(count(capture.lines(),
                  "[app] 2 of 3 pictures were the one on screen again: 5 shown from the held picture, not drawn (7 "
                  "drawn into it)"),
            1);
}

TEST(WindowDraw, TheLooksLineComesOnceAndAgainOnAChange) {
  Drawn d;
  engine::log::Capture capture;
  d.draw();
  // Same settings as the refresh before, so no second line.
  d.draw();
  d.two_d->shown_values.picture.lighting = false;
  d.draw();
  d.two_d->shown_values.picture.lighting = true;
  d.two_d->shown_values.picture.light_way = engine::looks::LightWay::Soft;
  d.two_d->shown_values.picture.grounding = false;
  d.draw();
  // New looks bring the line again even when its words stay the same, which is why the last two
  // expected lines are equal. The drawing also empties new_looks, so they are taken once.
  d.two_d->new_looks = engine::looks::Looks{};
  d.draw();
  std::vector<std::string> looks;
  for (const auto& l : capture.lines())
    if (l.starts_with("[looks]")) looks.push_back(l);
  EXPECT_EQ(looks, (std::vector<std::string>{"[looks] per-pixel lighting lamp, grounding original",
                                             "[looks] per-pixel lighting off, grounding original",
                                             "[looks] per-pixel lighting soft, grounding off",
                                             "[looks] per-pixel lighting soft, grounding off"}));
  EXPECT_FALSE(d.two_d->new_looks);
}

TEST(WindowDraw, HandedOverFramesAskTheRenderer) {
  Drawn d;
  d.drawing->handed_over({});
  EXPECT_EQ(d.rec->calls, std::vector<std::string>{"ask"});
}

TEST(WindowDraw, ThePicturesSizesReachTheRenderer) {
  Drawn d;
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes{{1920, 1080}, {896, 672}};
  d.drawing->take_sizes(sizes);
  EXPECT_EQ(d.drawing->sizes, sizes);
  EXPECT_EQ(d.rec->sizes, sizes);
  EXPECT_EQ(count(d.rec->calls, "set_sizes"), 1);
}

TEST(WindowDraw, NewFlamesAreTakenOnce) {
  Drawn d;
  // The first draw hands the flames on and empties the optional; the second finds nothing to hand
  // on.
  d.two_d->new_flames = gpu::flames::Flames{};
  d.draw();
  d.draw();
  EXPECT_EQ(std::count(d.rec->calls.begin(), d.rec->calls.end(), "set_flames"), 1);
  EXPECT_FALSE(d.two_d->new_flames);
}

TEST(DisplaySettings, WhatMarksTheRendererChanged) {
  using Change = void (*)(play::ForDrawing&);
  struct Case {
    const char* what;
    Change change;
    bool changed;
  };
  const Case cases[] = {
      {"nothing", [](play::ForDrawing&) {}, false},
      {"an amount set", [](play::ForDrawing& v) { v.black_level.colour[2] = 0; }, true},
      {"the switch", [](play::ForDrawing& v) { v.black_level.on = false; }, true},
      {"lit places", [](play::ForDrawing& v) { v.black_level.lit_places = false; }, true},
      {"the amount", [](play::ForDrawing& v) { v.black_level.amount = 7; }, true},
      {"the picture", [](play::ForDrawing& v) { v.picture.smooth = false; }, true},
      {"the HDR peak", [](play::ForDrawing& v) { v.hdr.peak = 1000; }, false},
  };
  for (const Case& c : cases) {
    InForce held;
    play::ForDrawing values;
    // The first call brings the record in line with the values. The flag is cleared after it, so
    // what the second call leaves there comes from the one change alone.
    black_level_and_picture(held, values);
    held.changed = false;
    c.change(values);
    black_level_and_picture(held, values);
    EXPECT_EQ(held.changed, c.changed) << c.what;
    EXPECT_EQ(held.black_level, values.black_level) << c.what;
  }
}

// The picture is as high as three quarters of the usable width, capped at the window's height: 400
// wide gives 300, while 1000 wide would give 750 and is held to 600. A width reported for another
// size is not used, but one seen earlier for this size still holds when the newest is for another
// size or absent. A zero-wide picture leaves a usable width of 1, not 0.
TEST(DisplaySettings, SideBarsAndThePictureHeight) {
  using P = platform::asks::Picture;
  struct Case {
    const char* what;
    std::vector<std::optional<P>> facts;  // one a refresh, the last one is looked at
    std::uint32_t width, height;
    std::uint32_t usable, picture_height;
    bool applies;
  };
  const Case cases[] = {
      {"no bars", {std::nullopt}, 1000, 600, 1000, 600, false},
      {"bars for this size", {P{1000, 600, 800}}, 1000, 600, 800, 600, true},
      {"a narrow window", {std::nullopt}, 400, 600, 400, 300, false},
      {"lagging one resize", {P{1000, 600, 800}, P{1200, 600, 800}}, 1000, 600, 800, 600, true},
      {"for another size only", {P{1200, 700, 900}}, 1000, 600, 1000, 600, false},
      {"as wide as the window", {P{1000, 600, 1000}}, 1000, 600, 1000, 600, true},
      {"no bars any more", {P{1000, 600, 800}, std::nullopt}, 1000, 600, 800, 600, true},
      {"a zero-wide picture", {P{1000, 600, 0}}, 1000, 600, 1, 0, true},
  };
  for (const Case& c : cases) {
    InForce held;
    BarsSeen seen;
    Usable u;
    // The same two records go through every refresh, since the lagging cases rest on what the
    // earlier one left in them.
    for (const auto& f : c.facts) u = side_bars(held, seen, f, c.width, c.height);
    EXPECT_EQ(u.width, c.usable) << c.what;
    EXPECT_EQ(u.height, c.picture_height) << c.what;
    EXPECT_EQ(held.bars.applies, c.applies) << c.what;
  }
}

TEST(DisplaySettings, HdrTakeAndPower) {
  struct Case {
    bool on;
    float now;
    std::uint16_t peak;
    float take;
  };
  // Up to a peak of 1600 the room above white is scaled: 2.0 at 800 gives 1 + (2 - 1) * 800 / 1600
  // = 1.5. Above 1600 the whole value is scaled, so 3200 gives 4.0. Off, or with no room now, the
  // take is 1.
  const Case takes[] = {
      {false, 2.0f, 1600, 1.0f}, {true, 1.0f, 1600, 1.0f},    {true, 2.0f, 1600, 2.0f},
      {true, 2.0f, 800, 1.5f},   {true, 2.0f, 3200, 4.0f},    {true, 2.0f, 1601, 2.0f * 1601 / 1600},
  };
  for (const Case& c : takes) EXPECT_FLOAT_EQ(hdr_take(c.on, c.now, c.peak), c.take) << c.now << " " << c.peak;
  // A room of 1 gives the power 1 too, where the logarithm alone would give 0.
  EXPECT_FLOAT_EQ(hdr_power(1.0f, 1600).second, 1.0f);
  // The peak scales the room first: 1 + 1.5 * 1000 / 1600 = 1.9375.
  EXPECT_FLOAT_EQ(hdr_power(2.5f, 1000).first, 1.9375f);
  EXPECT_FLOAT_EQ(hdr_power(2.5f, 1000).second, std::log(1.9375f) / std::log(16.0f));
  EXPECT_FLOAT_EQ(hdr_power(16.0f, 1600).second, 1.0f);  // a room of 16 or more: no power
  EXPECT_EQ(headroom().potential, 1.0f);
}

// Carries the HDR record from step to step and collects what each step passes to its two
// callbacks: the range switched on or off, and the values handed to the renderer, where an empty
// one means none.
struct HdrRun {
  HdrRecord record;
  engine::hdr::Looks profiles;
  std::optional<engine::hdr::Looks> fresh;
  std::vector<bool> ranges;
  std::vector<std::optional<HdrHanded>> handed;
  bool step(const play::ForDrawing& v, Headroom room) {
    return hdr_step(record, profiles, fresh, v, room, [&](bool on) { ranges.push_back(on); },
                    [&](std::optional<HdrHanded> h) { handed.push_back(std::move(h)); });
  }
};

TEST(DisplaySettings, HdrOnOffAndItsLines) {
  play::ForDrawing v;
  v.hdr.mode = engine::hdr::DARK;
  {
    // Dark with the black level off keeps the standard range.
    HdrRun run;
    v.black_level.on = false;
    engine::log::Capture capture;
    EXPECT_TRUE(run.step(v, {2.0f, 2.0f}));
    EXPECT_TRUE(run.ranges.empty());
    EXPECT_TRUE(capture.lines().empty());
  }
  v.black_level.on = true;
  {
    // This platform's screens: HDR stays off, nothing said.
    HdrRun run;
    engine::log::Capture capture;
    EXPECT_FALSE(run.step(v, headroom()));
    EXPECT_TRUE(capture.lines().empty());
  }
  HdrRun run;
  engine::log::Capture capture;
  // The room is what the screen gives now, then the most it can give. The power said for it is log
  // 2.5 / log 16 = 0.330.
  run.step(v, {2.0f, 2.5f});
  run.step(v, {2.04f, 2.5f});  // wobbles under 0.05: not said again
  run.step(v, {2.1f, 2.5f});
  run.fresh = engine::hdr::Looks{};  // new profiles reach the renderer at once
  run.step(v, {2.1f, 2.5f});
  v.black_level.on = false;
  run.step(v, {2.1f, 2.5f});
  // Five steps switch the range just twice: on at the first, off when the black level goes off.
  EXPECT_EQ(run.ranges, (std::vector<bool>{true, false}));
  const auto lines = capture.lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[hdr] on (dark, the screen's room above white up to 2.50)");
  EXPECT_EQ(lines[1], "[hdr] the strengths are sized for a room of 2.500, under 16: every strength to the power 0.330");
  EXPECT_EQ(lines[2], "[hdr] HDR PEAK 1600: the screen gives 2.000 now, up to 2.500: the picture takes 2.000");
  EXPECT_EQ(lines[3], "[hdr] HDR PEAK 1600: the screen gives 2.100 now, up to 2.500: the picture takes 2.100");
  EXPECT_EQ(lines[4], "[hdr] off");
  EXPECT_EQ(lines.size(), 5u);
  // Handed: on, the new headroom's take, the new profiles, then none.
  ASSERT_EQ(run.handed.size(), 5u);
  EXPECT_TRUE(run.handed[0]);
  EXPECT_FLOAT_EQ(run.handed[0]->take, 2.0f);
  EXPECT_TRUE(run.handed[3]);
  EXPECT_FALSE(run.handed[4]);
}

}  // namespace
}  // namespace quellmoor_vantorel::window::draw_test
