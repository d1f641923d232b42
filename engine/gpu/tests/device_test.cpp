#include "engine/gpu/src/device.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"
#include "engine/gpu/src/gpu_backend/inner.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::device {
namespace {

using namespace std::chrono_literals;
using gpu_backend::TextureFormat;

gpu_backend::Adapter lavapipe_adapter() {
  static gpu_backend::Instance instance = gpu_backend::Instance::make().value();
  return instance.request_adapter({gpu_backend::PowerPreference::high_performance}).value();
}

class Device : public gpu::testing::GpuTest {};

TEST_F(Device, HeadlessOpensTheCpuCardWithWhatItOffers) {
  Gpu& g = gpu();
  EXPECT_THAT(g.name, ::testing::Not(::testing::IsEmpty()));
  gpu_backend::Adapter adapter = lavapipe_adapter();
  EXPECT_EQ(g.timestamps, adapter.features.timestamp_query);
  EXPECT_EQ(g.depth32_stencil8, adapter.features.depth32float_stencil8);
  EXPECT_EQ(g.depth_clip, adapter.features.depth_clip_control);
  EXPECT_EQ(g.device.label(), "engine gpu");
}

TEST_F(Device, AsksOnlyForTheFeaturesTheAdapterOffers) {
  struct Case {
    bool timestamps, depth32_stencil8, depth_clip;
  };
  for (Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false},
                 Case{false, false, false}}) {
    gpu_backend::Adapter adapter = lavapipe_adapter();
    adapter.features.timestamp_query &= c.timestamps;
    adapter.features.depth32float_stencil8 &= c.depth32_stencil8;
    adapter.features.depth_clip_control &= c.depth_clip;
    Opened opened = Gpu::open(adapter);
    ASSERT_TRUE(std::holds_alternative<Gpu>(opened));
    Gpu& g = std::get<Gpu>(opened);
    EXPECT_EQ(g.timestamps, adapter.features.timestamp_query);
    EXPECT_EQ(g.depth32_stencil8, adapter.features.depth32float_stencil8);
    EXPECT_EQ(g.depth_clip, adapter.features.depth_clip_control);
    EXPECT_EQ(g.device.features().timestamp_query, g.timestamps) << "the device itself lacks it too";
  }
}

TEST_F(Device, WideAttachmentsNeedFortyBytesASample) {
  for (auto [bytes, wide] : {std::pair{32u, false}, std::pair{39u, false}, std::pair{40u, true},
                             std::pair{64u, true}}) {
    gpu_backend::Adapter adapter = lavapipe_adapter();
    adapter.limits.max_color_attachment_bytes_per_sample = bytes;
    Opened opened = Gpu::open(adapter);
    ASSERT_TRUE(std::holds_alternative<Gpu>(opened));
    EXPECT_EQ(std::get<Gpu>(opened).wide_attachments, wide) << bytes;
  }
}

TEST_F(Device, TheDeviceIsAskedForTheAdaptersSizesAndTheStandardsOtherLimits) {
  gpu_backend::Adapter adapter = lavapipe_adapter();
  gpu_backend::DeviceDescriptor d = device_request(adapter);
  EXPECT_EQ(d.label, "engine gpu");
  EXPECT_EQ(d.required_limits.max_texture_dimension_2d, adapter.limits.max_texture_dimension_2d);
  EXPECT_EQ(d.required_limits.max_texture_array_layers, 256u);
  EXPECT_EQ(d.required_limits.max_bind_groups, 4u);
  EXPECT_EQ(d.required_limits.max_compute_workgroups_per_dimension, 65535u);
  EXPECT_EQ(d.required_limits.max_storage_buffer_binding_size, 134217728u);
}

TEST_F(Device, RequestsThatNeverAnswerFailAtTheirStep) {
  gpu_backend::Adapter adapter = lavapipe_adapter();
  Opened device = Gpu::open_through(adapter, [] { return std::nullopt; }, 30ms);
  ASSERT_TRUE(std::holds_alternative<GpuFailure>(device));
  EXPECT_EQ(std::get<GpuFailure>(device).step, Step::device);
  EXPECT_EQ(std::get<GpuFailure>(device).text, "the card did not answer in time");

  Opened headless = Gpu::headless_through([] { return std::nullopt; }, 30ms);
  ASSERT_TRUE(std::holds_alternative<GpuFailure>(headless));
  EXPECT_EQ(std::get<GpuFailure>(headless).step, Step::adapter);
  EXPECT_EQ(std::get<GpuFailure>(headless).text, "the card did not answer in time");

  Opened refused = Gpu::headless_through(
      [] { return std::make_optional(engine::Result<gpu_backend::Adapter>(engine::fail("no card here"))); },
      30ms);
  ASSERT_TRUE(std::holds_alternative<GpuFailure>(refused));
  EXPECT_EQ(std::get<GpuFailure>(refused).step, Step::adapter);
  EXPECT_EQ(std::get<GpuFailure>(refused).text, "no card here");
}

TEST_F(Device, OffscreenTargetsAreRenderableReadableAndBindable) {
  Offscreen o = Offscreen::make(gpu().device, 5, 3, TextureFormat::rgba16float);
  EXPECT_EQ(o.texture.label(), "offscreen");
  EXPECT_EQ(o.format, TextureFormat::rgba16float);
  EXPECT_EQ(o.width, 5u);
  EXPECT_EQ(o.height, 3u);
  EXPECT_EQ(o.texture.usage(), gpu_backend::TextureUsage::COPY_SRC | gpu_backend::TextureUsage::TEXTURE_BINDING |
                                   gpu_backend::TextureUsage::RENDER_ATTACHMENT);
}

struct ReadCase {
  std::uint32_t width, height;
  TextureFormat format;
  std::size_t bytes;
};

TEST_F(Device, ReadTextureGivesTightRowsOfTheTopLeftTexels) {
  Gpu& g = gpu();
  for (ReadCase c : {ReadCase{100, 2, TextureFormat::rgba8unorm, 800},
                     ReadCase{64, 64, TextureFormat::rgba8unorm, 16384},
                     ReadCase{10, 10, TextureFormat::rgba16float, 800},
                     ReadCase{3, 2, TextureFormat::r8unorm, 6}}) {
    std::uint32_t texel = *gpu_backend::texel_copy_size(c.format);
    // A texture one texel wider and taller than what is read: the extra must not show.
    std::uint32_t w = c.width + 1, h = c.height + 1;
    gpu_backend::Texture t = g.device.create_texture(
        {"read me", {w, h, 1}, 1, 1, gpu_backend::TextureDimension::d2, c.format,
         gpu_backend::TextureUsage::COPY_SRC | gpu_backend::TextureUsage::COPY_DST});
    std::vector<std::uint8_t> texels(std::size_t{w} * h * texel);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(i * 7 + 3);
    g.queue.write_texture({t, 0, {}, gpu_backend::TextureAspect::all}, gpu::testing::bytes_of(texels),
                          {0, w * texel, h}, {w, h, 1});
    ReadBack read = read_texture(g, t, c.format, c.width, c.height);
    ASSERT_TRUE(read.came_back);
    ASSERT_EQ(read.bytes.size(), c.bytes);
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.width * texel; ++x) {
        ASSERT_EQ(read.bytes[y * c.width * texel + x], texels[y * w * texel + x])
            << c.width << "x" << c.height << " at byte " << x << " of row " << y;
      }
    }
  }
}

TEST_F(Device, ACardThatDoesNotFinishIsReportedAndItsPictureToldApartFromBlack) {
  Gpu& g = gpu();
  gpu_backend::Texture t = g.device.create_texture({"late", {4, 4, 1}, 1, 1, gpu_backend::TextureDimension::d2,
                                                    TextureFormat::rgba8unorm, gpu_backend::TextureUsage::COPY_SRC});
  gpu::testing::HeldCard held(g);
  held.hold();
  {
    engine::log::Capture capture;
    EXPECT_FALSE(settle_within(g.device, 20ms));
    EXPECT_TRUE(capture.contains("[gpu] the card has not finished its work in 0.02 s: not waited for longer"));
  }
  {
    engine::log::Capture capture;
    ReadBack read = read_texture_within(g, t, TextureFormat::rgba8unorm, 4, 4, 20ms);
    EXPECT_FALSE(read.came_back);
    EXPECT_EQ(read.bytes, std::vector<std::uint8_t>(64, 0));
    EXPECT_TRUE(capture.contains("[gpu] a picture's read back not in after 0.02 s: black given"));
  }
  held.release();
  EXPECT_TRUE(settle_within(g.device, LIMIT));
  EXPECT_EQ(seconds_text(LIMIT), "20");
}

// A small window with the card opened on its surface, configured at 64 x 48.
struct OnWindow {
  SDL_Window* window = nullptr;
  std::optional<gpu_backend::Instance> instance;
  std::optional<gpu_backend::Surface> surface;
  std::optional<gpu_backend::Adapter> adapter;
  std::optional<Gpu> gpu;
  TextureFormat format = TextureFormat::undefined;

  OnWindow() {
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("gpu test", 0, 0, 64, 48, SDL_WINDOW_VULKAN);
    EXPECT_NE(window, nullptr) << SDL_GetError();
    if (!window) return;
    auto made = gpu_backend::Instance::make({window});
    EXPECT_TRUE(made) << made.error();
    if (!made) return;
    instance = std::move(*made);
    auto on = instance->create_surface(window);
    EXPECT_TRUE(on) << on.error();
    if (!on) return;
    surface = std::move(*on);
    gpu_backend::RequestAdapterOptions options;
    options.power_preference = gpu_backend::PowerPreference::high_performance;
    options.compatible_surface = &*surface;
    auto found = instance->request_adapter(options);
    EXPECT_TRUE(found) << found.error();
    if (!found) return;
    adapter = std::move(*found);
    Opened opened = Gpu::open(*adapter);
    EXPECT_TRUE(std::holds_alternative<Gpu>(opened));
    if (!std::holds_alternative<Gpu>(opened)) return;
    gpu = std::move(std::get<Gpu>(opened));
    auto caps = surface->get_capabilities(*adapter);
    EXPECT_FALSE(caps.formats.empty());
    if (caps.formats.empty()) return;
    format = caps.formats.front();
    gpu_backend::SurfaceConfiguration config;
    config.usage = gpu_backend::TextureUsage::RENDER_ATTACHMENT | gpu_backend::TextureUsage::COPY_SRC;
    config.format = format;
    config.width = 64;
    config.height = 48;
    auto configured = surface->configure(gpu->device, config);
    EXPECT_TRUE(configured) << configured.error();
    if (!configured) gpu.reset();
    // Its first picture is taken on the surface's own thread.
    if (configured) {
      EXPECT_TRUE(surface->settle(std::chrono::minutes(1)));
    }
  }
  ~OnWindow() {
    if (gpu) gpu->device.poll(gpu_backend::Maintain::wait);
    surface.reset();
    gpu.reset();
    adapter.reset();
    instance.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Clears the picture to a colour on the card.
  void clear(const gpu_backend::SurfaceTexture& picture) {
    gpu_backend::CommandEncoder e = gpu->device.create_command_encoder("window");
    e.begin_render_pass({"window",
                         {{picture.texture.create_view(), gpu_backend::LoadOp::clear, gpu_backend::StoreOp::store,
                           {0.0, 0.5, 1.0, 1.0}}},
                         std::nullopt,
                         std::nullopt})
        .end();
    gpu->queue.submit({e.finish()});
  }
};

TEST_F(Device, OpensWithAWindowAndShowsAPicture) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the tests run under xvfb-run)";
  OnWindow on;
  ASSERT_TRUE(on.gpu);
  Gpu& g = *on.gpu;
  for (int frame = 0; frame < 3; ++frame) {
    auto picture = on.surface->get_current_texture();
    ASSERT_TRUE(picture) << picture.error();
    on.clear(*picture);
    ReadBack read = read_texture(g, picture->texture, on.format, 64, 48);
    ASSERT_TRUE(read.came_back);
    bool bgra = on.format == TextureFormat::bgra8unorm || on.format == TextureFormat::bgra8unorm_srgb;
    std::uint8_t blue = read.bytes[bgra ? 0 : 2], red = read.bytes[bgra ? 2 : 0];
    EXPECT_EQ(blue, 255);
    EXPECT_EQ(red, 0);
    picture->present();
    g.device.poll(gpu_backend::Maintain::wait);
    EXPECT_TRUE(on.surface->settle(std::chrono::minutes(1)));
    EXPECT_FALSE(on.surface->on_its_way()) << "drawn: shown";
  }
}

// A software card shows a picture only once it has drawn it: the present
// hands the picture over without waiting for the drawing (the card held
// busy meanwhile), the surface says it is on its way and gives no new
// picture until then, and shows it as soon as the card has drawn it.
TEST_F(Device, ASoftwareCardsPictureIsShownOnceDrawnAndNothingWaitsForIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the tests run under xvfb-run)";
  OnWindow on;
  ASSERT_TRUE(on.gpu);
  if (on.adapter->info.device_type != gpu_backend::DeviceType::cpu) GTEST_SKIP() << "a card that draws on its own";
  EXPECT_FALSE(on.surface->on_its_way());
  auto picture = on.surface->get_current_texture();
  ASSERT_TRUE(picture) << picture.error();
  gpu::testing::HeldCard held(*on.gpu);
  held.hold();
  on.clear(*picture);
  picture->present();
  EXPECT_TRUE(on.surface->on_its_way()) << "the present waited for the drawing";
  auto none = on.surface->get_current_texture();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "the last picture is still on its way to the screen");
  held.release();
  EXPECT_TRUE(on.surface->settle(std::chrono::minutes(1)));
  EXPECT_FALSE(on.surface->on_its_way()) << "drawn: shown";
  auto next = on.surface->get_current_texture();
  ASSERT_TRUE(next) << next.error();
  on.clear(*next);
  next->present();
}

// Showing a picture that never ends (the window system starved) holds the
// surface's own thread alone: the present returns, the caller's thread goes
// on (the card takes its work, the surface answers at once that the picture
// is on its way), and once the showing ends the next picture comes.
TEST_F(Device, AShowingThatNeverEndsHoldsOnlyTheSurfacesThread) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the tests run under xvfb-run)";
  OnWindow on;
  ASSERT_TRUE(on.gpu);
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false, let_go = false;
  std::thread::id shown_on;
  std::string shown_by;
  on.surface->before_show([&] {
    std::unique_lock lock(mutex);
    inside = true;
    shown_on = std::this_thread::get_id();
    shown_by = engine::threads::name_of_this();
    changed.notify_all();
    changed.wait(lock, [&] { return let_go; });
  });
  auto picture = on.surface->get_current_texture();
  ASSERT_TRUE(picture) << picture.error();
  on.clear(*picture);
  picture->present();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return inside; })) << "never shown";
  }
  EXPECT_NE(shown_on, std::this_thread::get_id());
  EXPECT_EQ(shown_by, "presenting");
  // Its showing held: this thread still draws and asks.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(on.surface->on_its_way());
    auto none = on.surface->get_current_texture();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "the last picture is still on its way to the screen");
    gpu_backend::CommandEncoder e = on.gpu->device.create_command_encoder("beside");
    on.gpu->queue.submit({e.finish()});
  }
  on.gpu->device.poll(gpu_backend::Maintain::wait);
  EXPECT_FALSE(on.surface->settle(std::chrono::milliseconds(0))) << "shown while held";
  {
    std::lock_guard lock(mutex);
    let_go = true;
  }
  changed.notify_all();
  EXPECT_TRUE(on.surface->settle(std::chrono::minutes(1)));
  auto next = on.surface->get_current_texture();
  ASSERT_TRUE(next) << next.error();
  on.surface->before_show({});
  on.clear(*next);
  next->present();
}

// Whether `run` ends within `bound`, run on a thread of its own: one that
// hangs fails the test instead of holding it (the thread is then left).
bool ends_within(std::chrono::seconds bound, std::function<void()> run) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  std::thread([done, run = std::move(run)] {
    run();
    done->set_value();
  }).detach();
  return ended.wait_for(bound) == std::future_status::ready;
}

// A submission the card refuses (a fake in the layer's hand-over) counts no
// value on the card's timeline: a wait for all the work handed over ends
// (before, it waited for ever for a value the card would never reach), the
// refusal is said once, and the work after it is done as usual.
TEST_F(Device, ASubmissionTheCardRefusesIsWaitedForByNoOne) {
  Opened opened = Gpu::open(lavapipe_adapter());
  ASSERT_TRUE(std::holds_alternative<Gpu>(opened));
  auto g = std::make_shared<Gpu>(std::move(std::get<Gpu>(opened)));
  gpu_backend::DeviceShared& d = *g->device.shared;
  auto refusals = std::make_shared<std::atomic<int>>(2);
  d.submit_for_tests = [&d, refusals](const VkSubmitInfo2& submit) {
    if (refusals->fetch_sub(1) > 0) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    return vkQueueSubmit2(d.queue, 1, &submit, VK_NULL_HANDLE);
  };
  engine::log::Capture capture;
  const std::uint64_t before = d.last_submitted.load();
  for (int refused = 0; refused < 2; ++refused) {
    g->queue.submit({g->device.create_command_encoder("refused").finish()});
    EXPECT_EQ(d.last_submitted.load(), before);
    EXPECT_TRUE(ends_within(60s, [g] { g->device.poll(gpu_backend::Maintain::wait); })) << "waited for the refused";
  }
  g->queue.submit({g->device.create_command_encoder("taken").finish()});
  EXPECT_EQ(d.last_submitted.load(), before + 1);
  EXPECT_TRUE(ends_within(60s, [g] { g->device.poll(gpu_backend::Maintain::wait); }));
  EXPECT_EQ(d.completed(), before + 1);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[gpu] engine gpu: the card refused work handed to it (out of "
                                                       "device memory): that work is not done"}));
}

// A driver that never signals the values of a picture's work (a fake in the
// layer's wait on the card): the surface's end, then the device's, wait for
// it no longer than their bound, each says in one line what it gave up, and
// what the card may still use is left to the process's end. Before, the
// surface's end waited for the presenting thread for ever.
TEST_F(Device, ACloseWhoseCardNeverSignalsEndsAtItsBoundAndSaysWhatItGaveUp) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the tests run under xvfb-run)";
  auto on = std::make_unique<OnWindow>();
  ASSERT_TRUE(on->gpu);
  if (on->adapter->info.device_type != gpu_backend::DeviceType::cpu) GTEST_SKIP() << "a card that draws on its own";
  // Never freed: the presenting thread waits on it to the process's end.
  struct Stall {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> order;
    std::uint64_t from = 0;
  };
  Stall& stall = *new Stall;
  gpu_backend::DeviceShared& d = *on->gpu->device.shared;
  // The verdict is the same at any bound: the fake never signals.
  d.close_bound = 1s;
  stall.from = d.last_submitted.load() + 1;
  d.wait_for_tests = [&stall, &d](std::uint64_t value, std::uint64_t timeout) -> VkResult {
    if (value < stall.from) {
      const VkSemaphoreWaitInfo wait{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO, .pNext = nullptr, .flags = 0,
                                     .semaphoreCount = 1, .pSemaphores = &d.timeline, .pValues = &value};
      return vkWaitSemaphores(d.device, &wait, timeout);
    }
    std::unique_lock lock(stall.mutex);
    stall.order.push_back(engine::threads::name_of_this() == "presenting" ? "the picture's wait" : "an end's wait");
    stall.changed.notify_all();
    // Never signalled: the wait ends at its timeout alone.
    if (timeout == UINT64_MAX) {
      stall.changed.wait(lock, [] { return false; });
    } else {
      stall.changed.wait_for(lock, std::chrono::nanoseconds(timeout), [] { return false; });
    }
    return VK_TIMEOUT;
  };
  {
    auto picture = on->surface->get_current_texture();
    ASSERT_TRUE(picture) << picture.error();
    on->clear(*picture);
    picture->present();
  }
  {
    std::unique_lock lock(stall.mutex);
    ASSERT_TRUE(stall.changed.wait_for(lock, 60s, [&] { return !stall.order.empty(); })) << "never shown";
  }
  engine::log::Capture capture;
  EXPECT_TRUE(ends_within(60s, [&] { on->surface.reset(); })) << "the surface's end waited for the card";
  EXPECT_TRUE(capture.contains("[gpu] the window's last picture not finished by the card within 1 s: the window's "
                               "pictures are left to the process's end"));
  EXPECT_TRUE(ends_within(60s, [&] { on->gpu.reset(); })) << "the device's end waited for the card";
  EXPECT_TRUE(capture.contains("[gpu] engine gpu: the card has not finished its work within 1 s: what it works on is "
                               "left to the process's end, its pipelines not kept"));
  std::lock_guard lock(stall.mutex);
  // The device's end knew the card had stalled: it waited no more.
  EXPECT_EQ(stall.order, (std::vector<std::string>{"the picture's wait"}));
}

}  // namespace
}  // namespace gpu::device
