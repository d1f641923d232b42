#include "app/src/window/beside.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/src/log.hpp"
#include "engine/gpu/tests/built.hpp"

namespace quellmoor_vantorel::window::beside_test {
namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// The readout's window side, with threads counted instead of started.
struct Side {
  InForce held;
  Readout readout;
  play::TwoD two_d;
  int started = 0;
  Side() {
    // The lambda holds this, so a Side must stay where it was built: a copy would go on counting
    // in the first one.
    readout.start = [this](std::shared_ptr<readout::Shared>) -> engine::Status {
      ++started;
      return {};
    };
  }
  void refresh(Size size = {800, 600}) { readout_shown(held, readout, two_d, size, size.first, std::nullopt, 1.0f, {}); }
  // Leaves a strip as the thread would, made for what was sent last.
  void strip(std::uint64_t number, bool picture) {
    std::lock_guard lock(readout.shared->lock);
    // Both shared and sent are filled by a refresh with the readout on, so one must come before
    // this. Copying sent makes the strip match the current size until a later refresh sends
    // another.
    readout.shared->strip = readout::Strip{number, picture, {1, 2, 3, 4}, *readout.sent};
    readout.shared->taken = false;
  }
};

TEST(Readout, OffAndOnAgainStartsANewThread) {
  Side s;
  s.two_d.shown_values.readout = 1;
  s.refresh();
  s.refresh();
  EXPECT_EQ(s.started, 1);
  // Keeps the shared state alive after the readout drops its own pointer, so that the mode left
  // for the old thread can still be read.
  const auto first = s.readout.shared;
  s.two_d.shown_values.readout = 0;
  s.refresh();
  EXPECT_EQ(first->mode.load(), 0);  // told to end
  EXPECT_FALSE(s.readout.shared);
  s.two_d.shown_values.readout = 2;
  s.two_d.shown_values.readout_left = true;
  s.refresh();
  EXPECT_EQ(s.started, 2);
  // The mode carries the setting's value, 2, plus 16 because readout_left is set.
  EXPECT_EQ(s.readout.shared->mode.load(), 16 + 2);
}

TEST(Readout, AStripWithoutAPictureSaysThereIsNoRoom) {
  Side s;
  s.two_d.shown_values.readout = 1;
  s.refresh();
  s.strip(1, false);
  s.held.changed = false;
  s.refresh();
  EXPECT_TRUE(s.two_d.from_drawing.readout_no_room);
  EXPECT_FALSE(s.held.readout);
  s.strip(2, true);
  s.refresh();
  EXPECT_FALSE(s.two_d.from_drawing.readout_no_room);
  ASSERT_TRUE(s.held.readout);
  EXPECT_EQ(s.held.readout->strip, 2u);
  EXPECT_TRUE(s.held.changed);
  // The flag is only ever raised by a refresh, so it is cleared here to show that the next one
  // leaves it alone.
  s.held.changed = false;
  s.refresh();  // the same strip: nothing changed
  EXPECT_FALSE(s.held.changed);
  s.two_d.shown_values.readout = 0;
  s.refresh();
  EXPECT_FALSE(s.two_d.from_drawing.readout_no_room);
  EXPECT_FALSE(s.held.readout);
}

TEST(Readout, AResizeSaysThePlacementOnceAndHidesTheOldStrip) {
  Side s;
  s.two_d.shown_values.readout = 1;
  engine::log::Capture capture;
  s.refresh({800, 600});
  s.strip(1, true);
  s.refresh({800, 600});
  ASSERT_TRUE(s.held.readout);
  s.refresh({1000, 600});
  s.refresh({1000, 600});
  EXPECT_FALSE(s.held.readout);  // made for the old size
  int said = 0;
  for (const auto& l : capture.lines()) said += l.starts_with("[readout] the window's ");
  // Four refreshes over two sizes give two lines, one for 800 × 600 and one for 1000 × 600.
  EXPECT_EQ(said, 2);
  // Width sits in the upper 32 bits and height in the lower, so a single atomic load gives a
  // matching pair.
  EXPECT_EQ(s.readout.shared->size.load(), (std::uint64_t{1000} << 32) | 600);
}

TEST(Readout, AThreadThatCannotStartIsSaidAndNotTriedAgain) {
  Side s;
  s.readout.start = [&s](std::shared_ptr<readout::Shared>) -> engine::Status {
    ++s.started;
    return engine::fail("no more threads");
  };
  s.two_d.shown_values.readout = 1;
  engine::log::Capture capture;
  s.refresh();
  s.refresh();
  EXPECT_EQ(s.started, 1);
  EXPECT_TRUE(capture.contains("[readout] no thread (no more threads): no readout"));
}

TEST(Readout, PlayPlaceInAWindowWithBars) {
  engine::picture::Picture p;
  // A 4:3 box in the usable width, shifted by half the bars.
  const auto place = play_place(p, 1000, 600, 800);
  // The bars take 1000 - 800 = 200, half of it on the left, so the box must lie between 100 and
  // 100 + 800 = 900.
  EXPECT_GE(place[0], 100u);
  EXPECT_LE(place[0] + place[2], 900u);
  EXPECT_LE(place[3], 600u);
}

TEST(Note, AnUnchangedNoteLeavesTheSettingsAlone) {
  InForce held;
  x_note::NoteDraw note;
  play::TwoD two_d;
  note_overlay(held, note, two_d, 800, 600);
  note_overlay(held, note, two_d, 800, 600);
  EXPECT_FALSE(held.changed);
  EXPECT_FALSE(held.note);
  held.note = NoteOverlay{};  // an overlay the note no longer gives
  note_overlay(held, note, two_d, 800, 600);
  EXPECT_TRUE(held.changed);
}

class PreviewsRenderer : public gpu::testing::BuiltRenderer {};

// The real thread "previews' drawing" over the window's renderer.
TEST_F(PreviewsRenderer, TheirRendererIsAskedOnlyInTheOptionsAndOnce) {
  using gpu_backend::TextureFormat;
  gpu::renderer::Renderer window = build();
  Previews previews;
  previews_renderer(previews, false, &window, TextureFormat::rgba8unorm, {}, false);
  EXPECT_FALSE(previews.has_renderer());
  previews_renderer(previews, true, nullptr, TextureFormat::rgba8unorm, {}, false);
  EXPECT_FALSE(previews.has_renderer());
  previews_renderer(previews, true, &window, TextureFormat::rgba8unorm, {}, false);
  // True already while the renderer is still being made, which is what holds back a second
  // request.
  EXPECT_TRUE(previews.has_renderer());
  // On its way: never a second one.
  previews_renderer(previews, true, &window, TextureFormat::rgba8unorm, {}, false);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  // The wait calls has_renderer for its effect, as the finished renderer is taken over there. The
  // time limit turns a renderer that never comes into a failure below instead of a hang.
  while (!previews.renderer && std::chrono::steady_clock::now() < until) {
    (void)previews.has_renderer();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(previews.renderer.has_value());
  EXPECT_FALSE(previews.coming.has_value());
  // Handed over with its laying made for the output's format.
  ASSERT_TRUE(previews.lay.has_value());
  EXPECT_TRUE(previews.lay->pipelines.contains(TextureFormat::rgba8unorm));
  EXPECT_EQ(previews.renderer->resources.folder, window.resources.folder);
  // Arrived: never a second one.
  previews_renderer(previews, true, &window, TextureFormat::rgba8unorm, {}, false);
  EXPECT_FALSE(previews.coming.has_value());
  EXPECT_TRUE(previews.has_renderer());
}

}  // namespace
}  // namespace quellmoor_vantorel::window::beside_test
