#pragma once
// The place previews of the Options screen, drawn with a second renderer
// that the thread "previews' drawing" makes while the Options show. The
// previews are not built yet: they draw nothing, so their thread makes no
// renderer and only says it is done.

#include <optional>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/result.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace quellmoor_vantorel::previews {

// The previews' renderer (none is made yet).
struct Made {};

struct Previews {
  std::optional<Made> renderer;
  std::optional<engine::channel::Receiver<Made>> coming;

  static Previews start();
  // Whether a renderer is here or on its way.
  bool has_renderer();
  // Starts "previews' drawing"; the failure is the thread's.
  engine::Status make_renderer(const gpu::device::Gpu* gpu, const engine::looks::Looks& looks, bool hdr);
  // Draws the previews the canvas asks for into the target.
  void draw(const engine::draw2d::Canvas& canvas, const gpu_backend::TextureView& target);
};

}  // namespace quellmoor_vantorel::previews
