#pragma once
// The window's picture on the GPU. Every pass draws into a half-float
// picture the size of the surface's current picture ("the window's
// picture"); showing it blits that into the surface's own picture, whose
// 8-bit format is what the window system offers, and presents.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/src/result.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace quellmoor_vantorel::window {

// The format every picture is drawn in.
inline constexpr gpu_backend::TextureFormat PICTURE_FORMAT = gpu_backend::TextureFormat::rgba16float;

// The surface on the window, configured at the window's pixel size (again
// whenever that changes), with a present mode that never waits for the
// screen where one is offered.
struct Screen {
  SDL_Window* window = nullptr;
  gpu_backend::Instance instance;
  gpu_backend::Adapter adapter;
  gpu::device::Gpu gpu;
  // After the card: its end (thread and swapchain) comes before the card's
  // last handle goes, whose end waits for the queue the thread shows on.
  gpu_backend::Surface surface;
  gpu_backend::TextureFormat format = gpu_backend::TextureFormat::bgra8unorm;
  gpu_backend::PresentMode mode = gpu_backend::PresentMode::fifo;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The half-float picture, kept while the size holds.
  std::optional<gpu_backend::Texture> picture;
  // Called with the surface's picture once the window's picture is copied
  // into it, just before it is shown (tests read it back).
  std::function<void(Screen&, const gpu_backend::Texture&)> before_present;

  // Opens the GPU for the window; the failure is the "no drawing" reason.
  static engine::Result<std::unique_ptr<Screen>> open(SDL_Window* window);
  // The surface's next picture at the window's current pixel size.
  engine::Result<gpu_backend::SurfaceTexture> next_picture();
};

// One picture to draw: the surface's picture it is shown in and the
// half-float target the passes draw into.
struct DrawableView {
  gpu_backend::SurfaceTexture drawable;
  gpu_backend::Texture texture;  // labelled "the window's picture"
  gpu_backend::TextureDescriptor descriptor;
  gpu_backend::TextureView view;  // the whole texture
};

// Wraps the surface's picture: the target follows its size.
DrawableView drawable_view(Screen& screen, gpu_backend::SurfaceTexture drawable);

// Shows the picture once the frame's work was submitted: the copy into the
// surface's picture goes on the queue after that work, then the present.
void present(Screen& screen, DrawableView& picture);

// One opaque black picture: the picture while nothing draws. Without a
// surface picture this refresh, or while the last one is still being drawn,
// nothing is drawn.
void black_picture(Screen& screen);

}  // namespace quellmoor_vantorel::window
