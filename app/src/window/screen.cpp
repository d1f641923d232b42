/*
 * Opens the GPU for an SDL window and takes each picture from the surface to the screen. A picture
 * goes through next_picture, which configures the surface when that is due, then drawable_view,
 * which pairs it with a half-float target, then present, which copies the target into the
 * surface's picture and shows it. black_picture walks that whole path by itself. The Screen
 * carries what the steps share: the format and present mode chosen at opening, the size last
 * configured and the target kept between pictures.
 */
#include "app/src/window/screen.hpp"

#include <SDL_vulkan.h>

#include <algorithm>

namespace quellmoor_vantorel::window {

using namespace gpu_backend;

// The order follows from what each step needs: the surface comes from the instance, the adapter
// must be able to show on that surface, and the device is opened on the adapter. The surface is
// not configured here; width and height stay 0, so the first next_picture does it.
engine::Result<std::unique_ptr<Screen>> Screen::open(SDL_Window* window) {
  auto screen = std::make_unique<Screen>();
  screen->window = window;
  auto instance = Instance::make({window});
  if (!instance) return engine::fail("no graphics card available ({})", instance.error());
  screen->instance = std::move(*instance);
  auto surface = screen->instance.create_surface(window);
  if (!surface) return engine::fail("no graphics card available ({})", surface.error());
  screen->surface = std::move(*surface);
  RequestAdapterOptions options;
  options.power_preference = PowerPreference::high_performance;
  options.compatible_surface = &screen->surface;
  auto adapter = screen->instance.request_adapter(options);
  if (!adapter) return engine::fail("no graphics card available ({})", adapter.error());
  screen->adapter = std::move(*adapter);
  gpu::device::Opened opened = gpu::device::Gpu::open(screen->adapter);
  if (auto* failure = std::get_if<gpu::device::GpuFailure>(&opened)) {
    if (failure->step == gpu::device::Step::adapter) return engine::fail("no graphics card available ({})", failure->text);
    return engine::fail("the graphics card would not open ({})", failure->text);
  }
  screen->gpu = std::move(std::get<gpu::device::Gpu>(opened));
  const SurfaceCapabilities caps = screen->surface.get_capabilities(screen->adapter);
  if (caps.formats.empty()) return engine::fail("no graphics card available (the window's surface offers no format)");
  // The picture holds linear light: an sRGB surface encodes it on the copy.
  screen->format = caps.formats.front();
  // The first sRGB format in the surface's own order wins; when none is offered, the first format
  // of all stays.
  for (TextureFormat format : caps.formats) {
    if (is_srgb(format)) {
      screen->format = format;
      break;
    }
  }
  // A pass never waits for the screen: a present mode that does not block.
  for (PresentMode mode : {PresentMode::mailbox, PresentMode::immediate}) {
    // Mailbox is tried before immediate; with neither offered, the mode keeps its starting value,
    // fifo.
    if (std::find(caps.present_modes.begin(), caps.present_modes.end(), mode) != caps.present_modes.end()) {
      screen->mode = mode;
      break;
    }
  }
  return screen;
}

engine::Result<SurfaceTexture> Screen::next_picture() {
  int w = 0, h = 0;
  SDL_Vulkan_GetDrawableSize(window, &w, &h);
  // A window without a drawable area can report 0. Raised to 1 it is still a size to configure,
  // and 0 stays free as the mark that a configuration is due.
  const auto pw = static_cast<std::uint32_t>(std::max(w, 1));
  const auto ph = static_cast<std::uint32_t>(std::max(h, 1));
  if (pw != width || ph != height) {
    SurfaceConfiguration configuration;
    configuration.usage = TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC | TextureUsage::COPY_DST;
    configuration.format = format;
    configuration.width = pw;
    configuration.height = ph;
    configuration.present_mode = mode;
    if (engine::Status configured = surface.configure(gpu.device, configuration); !configured) {
      return std::move(configured).take_error();
    }
    // Noted only once the configuration succeeded: after a failure the sizes still differ, and the
    // next call at this size tries again.
    width = pw;
    height = ph;
  }
  auto picture = surface.get_current_texture();
  // A surface out of date with the window (or only nearly fitting it) is
  // configured afresh at the next picture; one whose picture is still on
  // its way is not.
  if (picture ? picture->suboptimal : picture.error() != gpu_backend::ON_ITS_WAY) width = height = 0;
  // A suboptimal picture is still handed out; the zeroed size only makes the next call configure.
  return picture;
}

DrawableView drawable_view(Screen& screen, SurfaceTexture drawable) {
  const Extent3d size = drawable.texture.size();
  DrawableView picture;
  // Usage: drawn into, and the source of the copy into the surface.
  picture.descriptor = {"the window's picture",
                        {size.width, size.height, 1},
                        1,
                        1,
                        TextureDimension::d2,
                        PICTURE_FORMAT,
                        TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC};
  // Compared with the picture just acquired, not with the configured size, so the later copy runs
  // between two pictures of equal size.
  const bool fits =
      screen.picture && screen.picture->width() == size.width && screen.picture->height() == size.height;
  if (!fits) screen.picture = screen.gpu.device.create_texture(picture.descriptor);
  picture.texture = *screen.picture;
  picture.view = picture.texture.create_view();
  picture.drawable = std::move(drawable);
  return picture;
}

void present(Screen& screen, DrawableView& picture) {
  const Extent3d size = picture.descriptor.size;
  CommandEncoder encoder = screen.gpu.device.create_command_encoder("the window's picture shown");
  // A blit and not a plain copy, because the half-float values must be converted to the surface's
  // format.
  encoder.blit_texture_to_texture({picture.texture, 0, {}, TextureAspect::all}, size,
                                  {picture.drawable.texture, 0, {}, TextureAspect::all},
                                  picture.drawable.texture.size());
  screen.gpu.queue.submit({encoder.finish()});
  if (screen.before_present) screen.before_present(screen, picture.drawable.texture);
  picture.drawable.present();
}

void black_picture(Screen& screen) {
  if (screen.surface.on_its_way()) return;  // the last one is still being drawn
  auto drawable = screen.next_picture();
  if (!drawable) return;  // no picture this refresh; the next one asks again
  DrawableView picture = drawable_view(screen, std::move(*drawable));
  CommandEncoder encoder = screen.gpu.device.create_command_encoder("black");
  // The pass holds no draw call: its clear alone makes the target opaque black, and the store
  // keeps that for the copy in present.
  encoder.begin_render_pass({"black", {{picture.view, LoadOp::clear, StoreOp::store, {0.0, 0.0, 0.0, 1.0}}}, std::nullopt,
                             std::nullopt})
      .end();
  screen.gpu.queue.submit({encoder.finish()});
  present(screen, picture);
}

}  // namespace quellmoor_vantorel::window
