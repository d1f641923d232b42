/*
 * Checks how a window is widened for side bars and narrowed again, using a fake window that takes
 * a new size at once. The tests pass the window's geometry to look_at, then read the new frame and
 * the picture left in the shared asks. A false answer goes with a look that resized or had to
 * wait, a true one with a look that found nothing left to do. The last test goes through BarsBook,
 * which adds the timing between looks.
 */
#include "engine/platform/src/asks.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"

namespace platform::asks {
namespace {

using namespace std::chrono_literals;

// A window on fake screens that resizes and moves as asked.
class FakeWindow final : public BarsWindow {
 public:
  // The screens' frames, in points; the fifth number is the height of the notch strip.
  std::vector<ScreenFrame> frames;
  ScreenFrame at;  // the window's frame in points
  double scale = 1;
  bool held = false;
  bool live = false;
  int resizes = 0;

  bool mouse_held() override { return held; }
  bool live_resize() override { return live; }
  std::vector<ScreenFrame> screens() override { return frames; }
  ScreenFrame frame() override { return at; }
  void resize(double w, double h) override {
    at.width = w;
    at.height = h;
    resizes += 1;
  }
  void move(double x, double y) override {
    at.x = x;
    at.y = y;
  }
  // Turns points into pixels: 1068 points at a scale of 2 give 2136. The casts cut off fractions,
  // so the frames used here are chosen to give whole pixels.
  Geometry geometry() const {
    return {static_cast<std::uint32_t>(at.width * scale), static_cast<std::uint32_t>(at.height * scale), scale,
            static_cast<std::int32_t>(at.x * scale), static_cast<std::int32_t>(at.y * scale)};
  }
};

// A share is one bar's width over the width of the 4:3 picture. On 1920 x 1080 that picture is
// 1440 wide, leaving 240 a side, and 240 / 1440 = 1/6. With the notch, 982 - 32 = 950 rows give a
// 1266.7 picture and 122.7 a side, about 0.0968.
TEST(SideBars, ScreenShares) {
  EXPECT_DOUBLE_EQ(screen_share({0, 0, 1024, 768, 0}), 0.0);
  EXPECT_DOUBLE_EQ(screen_share({0, 0, 1920, 1080, 0}), 1.0 / 6);
  EXPECT_NEAR(screen_share({0, 0, 1512, 982, 32}), 0.0968, 0.0001);
  EXPECT_DOUBLE_EQ(screen_share({0, 0, 800, 1000, 0}), 0.0);  // taller than 4:3: no bars
}

TEST(SideBars, NoBarsOnAFourByThreeScreen) {
  FakeWindow window;
  window.frames = {{0, 0, 1024, 768, 0}};
  window.at = {100, 100, 800, 600, 0};
  SideBars bars;
  WindowAsks asks;
  EXPECT_TRUE(bars.look_at(true, window.geometry(), window, asks));
  EXPECT_EQ(window.resizes, 0);
  ASSERT_TRUE(asks.picture);
  EXPECT_EQ(*asks.picture, (Picture{800, 600, 800}));
}

TEST(SideBars, WidensOnSixteenByNineThenSettles) {
  engine::log::Capture capture;
  FakeWindow window;
  window.frames = {{0, 0, 1920, 1080, 0}};
  window.at = {400, 100, 800, 600, 0};
  window.scale = 2;
  SideBars bars;
  WindowAsks asks;
  EXPECT_FALSE(bars.look_at(true, window.geometry(), window, asks));
  // A sixth of 800 is 133.3, rounded up to 134 a side, so 268 in all. The window moves left by one
  // bar, which keeps its centre in place.
  EXPECT_EQ(window.at.width, 1068);
  EXPECT_EQ(window.at.x, 400 - 134);
  // The picture is in pixels: the whole width, the height, then the 4:3 part, 800 x 2 = 1600.
  EXPECT_EQ(*asks.picture, (Picture{2136, 1200, 1600}));
  EXPECT_TRUE(capture.contains("[window] 268 points wider for the side bars: 1068 x 600 points"));
  EXPECT_TRUE(bars.look_at(true, window.geometry(), window, asks));
  EXPECT_EQ(window.resizes, 1);

  // Off: narrower by the bars, no picture; on again: wider again.
  EXPECT_FALSE(bars.look_at(false, window.geometry(), window, asks));
  EXPECT_EQ(window.at.width, 800);
  EXPECT_FALSE(asks.picture);
  EXPECT_TRUE(capture.contains("[window] 268 points narrower for the side bars: 800 x 600 points"));
  EXPECT_FALSE(bars.look_at(true, window.geometry(), window, asks));
  EXPECT_EQ(window.at.width, 1068);
}

TEST(SideBars, NotchedScreenAndWiderWindow) {
  FakeWindow window;
  window.frames = {{0, 0, 1512, 982, 32}};
  window.at = {0, 0, 800, 600, 0};
  SideBars bars;
  WindowAsks asks;
  bars.look_at(true, window.geometry(), window, asks);
  // 0.0968 x 800 = 77.5, rounded up to 78 a side.
  EXPECT_EQ(window.at.width, 800 + 2 * 78);

  // Already 100 points wider than 4:3: only what the share still asks for.
  FakeWindow wide;
  wide.frames = {{0, 0, 1920, 1080, 0}};
  wide.at = {0, 0, 900, 600, 0};
  SideBars more;
  more.look_at(true, wide.geometry(), wide, asks);
  EXPECT_EQ(wide.at.width, 900 + 2 * 84);  // 134 a side, 50 of it already there
}

// Resizing waits while the mouse button is held. Until the release the share stays that of the old
// screen, 0.0, and look_at keeps answering false so that it is asked again.
TEST(SideBars, AnotherScreenWithTheButtonHeldWaitsForTheRelease) {
  FakeWindow window;
  window.frames = {{0, 0, 1024, 768, 0}, {1024, 0, 1920, 1080, 0}};
  window.at = {100, 100, 800, 600, 0};
  SideBars bars;
  WindowAsks asks;
  EXPECT_TRUE(bars.look_at(true, window.geometry(), window, asks));
  window.at.x = 1300;  // dragged onto the 16:9 screen
  window.held = true;
  EXPECT_FALSE(bars.look_at(true, window.geometry(), window, asks));
  EXPECT_EQ(window.at.width, 800);
  EXPECT_EQ(bars.share, 0.0);
  window.held = false;
  EXPECT_FALSE(bars.look_at(true, window.geometry(), window, asks));
  EXPECT_EQ(window.at.width, 1068);
}

TEST(SideBars, TheBookWaitsHalfASecondOnAnUnchangedGeometry) {
  FakeWindow window;
  window.frames = {{0, 0, 1920, 1080, 0}};
  window.at = {400, 100, 800, 600, 0};
  BarsBook book;
  WindowAsks asks;
  asks.side_bars = true;
  book.look(window.geometry(), 0s, window, asks);
  EXPECT_EQ(window.resizes, 1);
  // The window has not taken its new size yet: no second look within 0.5 s.
  window.at.width = 800;
  // Both values go back to those before the resize, so the geometry passed in is the same as at
  // the first look.
  window.at.x = 400;
  book.look(window.geometry(), 400ms, window, asks);
  EXPECT_FALSE(book.settled);
  // Then it looks again, and takes the narrower window as the player's.
  book.look(window.geometry(), 500ms, window, asks);
  // Exactly 500 ms is already enough for the second look. The resize count stays at 1, so the
  // window is not widened again.
  EXPECT_TRUE(book.settled);
  EXPECT_EQ(window.resizes, 1);
}

}  // namespace
}  // namespace platform::asks
