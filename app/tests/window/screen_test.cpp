#include "app/src/window/screen.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/src/window/window_draw.hpp"
#include "engine/gpu/tests/built.hpp"
#include "engine/platform/tests/events.hpp"

namespace quellmoor_vantorel::window {
namespace {

using namespace gpu_backend;

// The validation layer watches every call (set before any instance is made).
const bool validation_on = (::setenv("QM_GPU_VALIDATION", "1", 1), true);

// A window with a screen on it; nothing when there is no display or card.
// The validation layer must stay silent.
struct Opened {
  SDL_Window* window = nullptr;
  std::unique_ptr<Screen> screen;
  std::uint64_t messages = validation_messages();
  Opened(int width, int height) {
    if (!platform::testing_events::video_up()) return;
    window = SDL_CreateWindow("picture", 0, 0, width, height, SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
    if (!window) return;
    auto opened = Screen::open(window);
    EXPECT_TRUE(opened) << opened.error();
    if (opened) screen = std::move(*opened);
  }
  ~Opened() {
    if (screen) screen->gpu.device.poll(Maintain::wait);
    EXPECT_EQ(validation_messages(), messages) << "the validation layer spoke";
    screen.reset();
    if (window) SDL_DestroyWindow(window);
  }
};

struct Shown {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> first;  // the top-left texel as the surface holds it
  bool even = true;                 // every texel like the first
};

// Draws one picture cleared to `colour` and reads the surface's picture back.
Shown show(Screen& screen, const Color& colour) {
  Shown shown;
  screen.before_present = [&](Screen& s, const Texture& texture) {
    auto back = gpu::device::read_texture(s.gpu, texture, s.format, texture.width(), texture.height());
    ASSERT_TRUE(back.came_back);
    shown.width = texture.width();
    shown.height = texture.height();
    shown.first.assign(back.bytes.begin(), back.bytes.begin() + 4);
    for (std::size_t i = 0; i < back.bytes.size(); ++i) shown.even = shown.even && back.bytes[i] == shown.first[i % 4];
  };
  auto drawable = screen.next_picture();
  if (!drawable && drawable.error() == gpu_backend::ON_ITS_WAY) {
    // A new configuration's first picture is taken on the surface's thread.
    EXPECT_TRUE(screen.surface.settle(std::chrono::minutes(1)));
    drawable = screen.next_picture();
  }
  EXPECT_TRUE(drawable) << drawable.error();
  if (!drawable) return shown;
  DrawableView picture = drawable_view(screen, std::move(*drawable));
  EXPECT_EQ(picture.texture.label(), "the window's picture");
  EXPECT_EQ(picture.texture.format(), TextureFormat::rgba16float);
  CommandEncoder encoder = screen.gpu.device.create_command_encoder("a colour");
  encoder.begin_render_pass({"a colour", {{picture.view, LoadOp::clear, StoreOp::store, colour}}, std::nullopt, std::nullopt})
      .end();
  screen.gpu.queue.submit({encoder.finish()});
  present(screen, picture);
  // Drawn by the card and shown before the next picture is drawn.
  screen.gpu.device.poll(gpu_backend::Maintain::wait);
  EXPECT_TRUE(screen.surface.settle(std::chrono::minutes(1)));
  EXPECT_FALSE(screen.surface.on_its_way());
  return shown;
}

// The surface's texel in red, green, blue, alpha order.
std::vector<std::uint8_t> rgba(const Screen& screen, std::vector<std::uint8_t> texel) {
  if (screen.format == TextureFormat::bgra8unorm || screen.format == TextureFormat::bgra8unorm_srgb)
    std::swap(texel[0], texel[2]);
  return texel;
}

TEST(WindowPicture, TheHalfFloatPictureReachesTheSurfaceConverted) {
  Opened opened(64, 48);
  if (!opened.screen) GTEST_SKIP() << "no display or no card";
  Screen& screen = *opened.screen;
  EXPECT_NE(screen.mode, PresentMode::fifo) << "a present mode that waits for the screen";

  // Black is opaque black in any format.
  Shown black = show(screen, {0.0, 0.0, 0.0, 1.0});
  EXPECT_EQ(black.width, 64u);
  EXPECT_EQ(black.height, 48u);
  EXPECT_TRUE(black.even);
  EXPECT_EQ(black.first, (std::vector<std::uint8_t>{0, 0, 0, 255}));

  // Linear light: encoded for an sRGB surface; beyond white is clamped.
  Shown colour = show(screen, {0.5, 4.0, 0.0, 1.0});
  EXPECT_TRUE(colour.even);
  const auto texel = rgba(screen, colour.first);
  EXPECT_NEAR(texel[0], is_srgb(screen.format) ? 188 : 128, 1);
  EXPECT_EQ(texel[1], 255);
  EXPECT_EQ(texel[2], 0);
  EXPECT_EQ(texel[3], 255);
}

TEST(WindowPicture, TheTargetFollowsTheWindowsSize) {
  Opened opened(64, 48);
  if (!opened.screen) GTEST_SKIP() << "no display or no card";
  Screen& screen = *opened.screen;
  EXPECT_EQ(show(screen, {0.0, 0.0, 0.0, 1.0}).width, 64u);
  SDL_SetWindowSize(opened.window, 40, 30);
  platform::testing_events::drain();
  const Shown smaller = show(screen, {0.0, 0.0, 0.0, 1.0});
  EXPECT_EQ(smaller.width, 40u);
  EXPECT_EQ(smaller.height, 30u);
  ASSERT_TRUE(screen.picture);
  EXPECT_EQ(screen.picture->width(), 40u);
}

TEST(WindowPicture, BlackWithoutADrawerOfItsOwn) {
  Opened opened(32, 32);
  if (!opened.screen) GTEST_SKIP() << "no display or no card";
  show(*opened.screen, {1.0, 1.0, 1.0, 1.0});
  std::vector<std::uint8_t> first;
  int shown = 0;
  opened.screen->before_present = [&](Screen& s, const Texture& texture) {
    auto back = gpu::device::read_texture(s.gpu, texture, s.format, 32, 32);
    ASSERT_TRUE(back.came_back);
    first.assign(back.bytes.begin(), back.bytes.begin() + 4);
    ++shown;
  };
  black_picture(*opened.screen);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

// The drawing state asks the renderer for the sight's view of each frame
// handed over, so the flare's question is drawn for in the window too.
TEST(WindowPicture, AHandedOverFramesSightQuestionIsDrawnAndAnswered) {
  Opened opened(32, 32);
  if (!opened.screen) GTEST_SKIP() << "no display or no card";
  const std::filesystem::path folder = gpu::testing::fresh_folder("asked");
  {
    const gpu::device::Gpu card = opened.screen->gpu;
    auto [resources, sight] = gpu::renderer::Renderer::parts(card.device, card.queue, folder);
    gpu::renderer::Renderer renderer = gpu::renderer::Renderer::with(card, std::move(resources), sight, false);
    renderer.up_front.mode = 0;
    gpu::again::Again again = gpu::again::Again::make(card.device, PICTURE_FORMAT);
    WindowDraw drawing(renderer_drawer(std::move(renderer), std::move(again), std::move(opened.screen)),
                       std::make_shared<play::TwoD>(), Prepared{}, Clock::now());
    drawing.handed_over(gpu::testing::sight_frame(9, {0, 0, 2}));
    EXPECT_EQ(sight.answer(), (gpu::sight::Given{gpu::sight::Given::Is::answered, 9, true}));
    EXPECT_EQ(drawing.drawer->renderer()->asked_draws, 0u) << "nothing in front of the point";
    EXPECT_TRUE(drawing.drawer->renderer()->one_pixel) << "the asked view was drawn";
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quellmoor_vantorel::window
