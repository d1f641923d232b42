#include "app/src/window/drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "engine/platform/tests/events.hpp"
#include "testing/src/temp_folder.hpp"

namespace quellmoor_vantorel::window::drawing_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(WindowHold, AViewShowsOnlyWithWholeSizes) {
  struct Case {
    float last, width, height;
    bool shown;
  };
  const Case cases[] = {
      {1, 320, 240, true},  {1, 1, 1, true},       {0, 320, 240, false},   {-1, 320, 240, false},
      {1, 0.9f, 240, false}, {1, 320, 0.5f, false}, {1, 0, 0, false},       {0.001f, 1.5f, 1.5f, true},
      {1, NAN, 240, false},
  };
  for (const Case& c : cases) EXPECT_EQ(view_shown(c.last, c.width, c.height), c.shown) << c.last << " " << c.width << " " << c.height;
}

// The renderer's making as a test drives it.
struct FakeMaking final : Making {
  bool done_before = false;
  int sets = 0;  // still being made
  int waits = 0;
  int asked = 0;
  bool waited() override { return done_before; }
  bool making() override {
    ++asked;
    return sets > 0;
  }
  void wait() override {
    ++waits;
    done_before = true;
  }
};

TEST(WindowHold, PlaysFirstSceneWaitsForTheSetsInForce) {
  const Clock::time_point t0{};
  UpFrontFacts facts;
  FakeMaking making;
  play::ForDrawing values;
  values.title_or_options = true;
  engine::log::Capture capture;

  // A frame that shows nothing (the title) is never held; the facts are written.
  making.sets = 3;
  EXPECT_TRUE(hold(facts, values, false, false, making, t0));
  EXPECT_TRUE(facts.behind);
  EXPECT_TRUE(facts.game_stepping);
  EXPECT_EQ(facts.first_ready, t0);
  EXPECT_EQ(making.asked, 0);

  // Play's first scene: held while the sets are made, from the first holding call.
  values.title_or_options = false;
  EXPECT_FALSE(hold(facts, values, false, true, making, t0 + 1s));
  EXPECT_FALSE(facts.behind);
  EXPECT_EQ(facts.hold_start, t0 + 1s);
  EXPECT_FALSE(hold(facts, values, false, true, making, t0 + 2s));
  EXPECT_EQ(facts.hold_start, t0 + 1s);
  EXPECT_EQ(facts.first_ready, t0);
  EXPECT_TRUE(capture.lines().empty());

  // Made: let go once, said once, waited for.
  making.sets = 0;
  EXPECT_TRUE(hold(facts, values, false, true, making, t0 + 2500ms));
  EXPECT_FALSE(facts.hold_start);
  EXPECT_EQ(making.waits, 1);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "[up-front] the game held play's scene 1.500 s, let go 2.500 s after the game's first step"}));
  // From then on the sets in force count as waited for.
  making.sets = 1;
  EXPECT_TRUE(hold(facts, values, false, true, making, t0 + 3s));
  EXPECT_EQ(making.waits, 1);
}

TEST(WindowHold, OptionsAndTheModeOffNeverHold) {
  FakeMaking making;
  making.sets = 1;
  {
    UpFrontFacts facts;
    play::ForDrawing values;
    values.in_options = true;
    values.title_or_options = true;
    EXPECT_TRUE(hold(facts, values, false, true, making, Clock::time_point{}));
    EXPECT_TRUE(facts.behind);
    EXPECT_FALSE(facts.game_stepping);  // the Options answer before the game counts as stepping
    EXPECT_FALSE(facts.first_ready);
  }
  {
    UpFrontFacts facts;
    EXPECT_TRUE(hold(facts, {}, true, true, making, Clock::time_point{}));
    EXPECT_TRUE(facts.game_stepping);
    EXPECT_FALSE(facts.hold_start);
  }
  {
    // Finished making without a hold: no line.
    UpFrontFacts facts;
    FakeMaking made;
    engine::log::Capture capture;
    EXPECT_TRUE(hold(facts, {}, false, true, made, Clock::time_point{}));
    EXPECT_EQ(made.waits, 1);
    EXPECT_TRUE(capture.lines().empty());
  }
  EXPECT_EQ(making.asked, 0);
}

// ---- the drawing object over a real renderer ----

// A window with a screen on it; nothing when there is no display or card.
struct Opened {
  // First, so it goes last: the screen's teardown may still write its store
  // of made programs into the folder's cache.
  ::testing::temp_folder::Folder folder{"qm-drawing"};
  fs::path root = folder.path();
  SDL_Window* window = nullptr;
  std::unique_ptr<Screen> screen;
  std::string cache;
  explicit Opened() {
    fs::create_directories(root / "data");
    // The store of made programs goes into the test's own folder.
    if (const char* kept = std::getenv("XDG_CACHE_HOME")) cache = kept;
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    if (!platform::testing_events::video_up()) return;
    window = SDL_CreateWindow("drawing", 0, 0, 64, 48, SDL_WINDOW_VULKAN);
    if (!window) return;
    auto opened = Screen::open(window);
    EXPECT_TRUE(opened) << opened.error();
    if (opened) screen = std::move(*opened);
  }
  ~Opened() {
    // The screen draws on the window: it goes before the window does.
    screen.reset();
    if (window) SDL_DestroyWindow(window);
    if (cache.empty()) ::unsetenv("XDG_CACHE_HOME"); else ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  }
};

Preparation preparation_of(const Screen& screen, const fs::path& data) {
  auto [resources, sight] = gpu::renderer::Renderer::parts(screen.gpu.device, screen.gpu.queue, data);
  return Preparation{screen.gpu, std::move(resources), std::move(sight), {}, false};
}

platform::runner::DrawArgs args_of(const engine::scene::Frames& frames) { return {{}, frames, 1.0f, false}; }

TEST(WindowDrawing, BlackAndNoFramesUntilTheRendererComesThenTakenOver) {
  auto opened = std::make_unique<Opened>();
  if (!opened->screen) GTEST_SKIP() << "no display or no card";
  auto [sender, receiver] = engine::channel::make<Made>();
  Preparation preparation = preparation_of(*opened->screen, opened->root / "data");
  int hooks = 0;
  auto two_d = std::make_shared<play::TwoD>();
  Window window(std::move(opened->screen),
                {std::move(receiver), opened->root / "data", Clock::now(), two_d, [&](WindowDraw&) { ++hooks; }});
  int pictures = 0;
  std::vector<std::uint8_t> texel;
  window.screen().before_present = [&](Screen& s, const gpu_backend::Texture& texture) {
    ++pictures;
    auto back = gpu::device::read_texture(s.gpu, texture, s.format, 1, 1);
    texel = back.bytes;
  };
  platform::runner::Runner runner = platform::runner::Runner::with_clock(engine::pace::FrameClock::window());
  engine::scene::Frames frames;
  engine::log::Capture capture;
  // Each picture drawn by the card and shown before the next refresh.
  const auto shown = [&] {
    window.screen().gpu.device.poll(gpu_backend::Maintain::wait);
    EXPECT_TRUE(window.screen().surface.settle(std::chrono::minutes(1)));
    EXPECT_FALSE(window.screen().surface.on_its_way());
  };
  // The first refresh configures the surface, whose first picture is taken
  // on its own thread: drawn now or at the next refresh.
  window.draw(args_of(frames));
  shown();
  EXPECT_FALSE(window.ready_for(runner));
  const int first = pictures;
  EXPECT_LE(first, 1);
  for (int refresh = 0; refresh < 3; ++refresh) {
    window.draw(args_of(frames));
    shown();
    EXPECT_FALSE(window.ready_for(runner));
  }
  EXPECT_EQ(pictures, first + 3);
  EXPECT_EQ(texel, (std::vector<std::uint8_t>{0, 0, 0, 255}));
  EXPECT_FALSE(window.drawing());

  // The thread's body on this thread: the pair arrives and is taken over at once.
  prepare(std::move(preparation), std::move(sender));
  EXPECT_TRUE(window.ready_for(runner));  // the title's frame shows no view: never held
  ASSERT_TRUE(window.drawing());
  EXPECT_EQ(hooks, 1);
  EXPECT_TRUE(window.ready_for(runner));
  EXPECT_EQ(hooks, 1);
  window.draw(args_of(frames));
  EXPECT_EQ(pictures, first + 4);
  // The renderer's own lines come first (while it is built), then the hand-over's.
  const auto lines = capture.lines();
  const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("[app] the drawing made "); });
  ASSERT_NE(at, lines.end());
  ASSERT_NE(at + 1, lines.end());
  EXPECT_TRUE(at->ends_with(" s after the card opened")) << *at;
  EXPECT_EQ(*(at + 1), fmt::format("[prepared] {} (0 settings made before; this build's first start here)",
                                      (opened->root / "cache" / "quellmoor-vantorel" / "prepared.txt").string()));
}

TEST(WindowDrawing, AThreadEndedWithoutTheRendererIsMadeHereOnce) {
  auto opened = std::make_unique<Opened>();
  if (!opened->screen) GTEST_SKIP() << "no display or no card";
  auto [sender, receiver] = engine::channel::make<Made>();
  Window window(std::move(opened->screen),
                {std::move(receiver), opened->root / "data", Clock::now(), std::make_shared<play::TwoD>(), {}});
  platform::runner::Runner runner = platform::runner::Runner::with_clock(engine::pace::FrameClock::window());
  engine::log::Capture capture;
  EXPECT_FALSE(window.ready_for(runner));
  { auto gone = std::move(sender); }
  EXPECT_TRUE(window.ready_for(runner));
  EXPECT_TRUE(window.ready_for(runner));
  ASSERT_TRUE(window.drawing());
  int made_here = 0;
  for (const auto& line : capture.lines()) made_here += line == "[app] the drawing's thread ended without it: made here";
  EXPECT_EQ(made_here, 1);
}

TEST(WindowDrawing, AWindowClosedFirstDropsThePairUnsaid) {
  auto opened = std::make_unique<Opened>();
  if (!opened->screen) GTEST_SKIP() << "no display or no card";
  auto [sender, receiver] = engine::channel::make<Made>();
  { auto gone = std::move(receiver); }
  engine::log::Capture capture;
  prepare(preparation_of(*opened->screen, opened->root / "data"), std::move(sender));
  for (const auto& line : capture.lines()) EXPECT_FALSE(line.starts_with("[app]")) << line;
}

}  // namespace
}  // namespace quellmoor_vantorel::window::drawing_test
