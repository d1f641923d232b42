#include "engine/gpu/src/renderer/ask.hpp"

#include <cmath>
#include <cstdint>

#include "engine/gpu/src/lighting.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/gather.hpp"
#include "engine/gpu/src/renderer/passes.hpp"

namespace gpu::renderer {

using namespace gpu_backend;

std::optional<AskedLens> asked_lens(const engine::scene::Camera& camera, const std::optional<camera::ViewRows>& rows,
                                    const std::optional<engine::scene::Vec3>& point) {
  const float d = camera.projection, w = camera.screen_width, h = camera.screen_height;
  if (!point || !rows || !(d > 0) || !(h > 0) || !(std::floor(w) >= 1) || !(std::floor(h) >= 1)) return std::nullopt;
  if (!std::isfinite(w) || !std::isfinite(h) || w > 1e9f || h > 1e9f) return std::nullopt;
  const auto& p = *point;
  const auto at = [&](std::size_t r) {
    const auto& row = (*rows)[r];
    return row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3];
  };
  const float z = at(2);
  if (!(z > camera::NEAR)) return std::nullopt;
  // The console's whole-number ratio of the screen's sides.
  const std::uint64_t r =
      (static_cast<std::uint64_t>(std::floor(h)) << 14) / static_cast<std::uint64_t>(std::floor(w));
  const float L = 2 * d * (static_cast<float>(r / 3) / 4096.0f) / h;
  AskedLens a;
  a.lens.fx = (L / 1.3333334f) * w;
  a.lens.fy = h * L;
  a.lens.near = camera::NEAR;
  a.pick = {((at(0) * (L / 1.3333334f)) / z) * w, h * (-(L * at(1)) / z)};
  a.depth = z;
  return a;
}

OnePixel one_pixel(const Device& device, TextureFormat depth_format, const BindGroupLayout& marks_layout) {
  const auto one = [&](const char* label, TextureFormat format, std::uint32_t usage) {
    return device.create_texture({label, {1, 1, 1}, 1, 1, TextureDimension::d2, format, usage});
  };
  OnePixel p;
  p.asked = one("asked", TextureFormat::rgba16float, TextureUsage::COPY_SRC | TextureUsage::RENDER_ATTACHMENT);
  p.asked_view = p.asked.create_view();
  p.depth_view = one("asked depth", depth_format, TextureUsage::RENDER_ATTACHMENT).create_view();
  p.marks_view =
      one("asked marks", TextureFormat::r8unorm, TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT)
          .create_view();
  // The entry is moved into the list, not copied out of an initializer list:
  // GCC took that copy of its variant for a read of a buffer binding never made.
  BindGroupDescriptor marks{"marks", marks_layout, {}};
  marks.entries.push_back({7, p.marks_view});
  p.marks = device.create_bind_group(marks);
  return p;
}

std::uint32_t Renderer::ask(const engine::scene::Frame& frame) {
  // The step counters move on once a new step is seen (drawing or asking).
  relit.steps.advance(frame);
  const std::optional<camera::ViewRows> rows = camera::world_to_view(frame.camera);
  const std::optional<AskedLens> a = asked_lens(frame.camera, rows, frame.sight_question);
  if (!a) {
    sight.answer_at_once(frame.step);
    asked_draws = 0;
    return 0;
  }
  // A slot, waiting for one to come back when all are out; when none does,
  // the sight has answered the question itself.
  const std::optional<std::size_t> slot = sight.take(frame.step);
  if (!slot) {
    asked_draws = 0;
    return 0;
  }
  const Device& device = gpu.device;
  device.poll(Maintain::poll);
  resources.receive();
  if (!one_pixel) one_pixel = gpu::renderer::one_pixel(device, depth_format, marks_group);

  CommandEncoder encoder = device.create_command_encoder("asked");
  Scratch s = std::move(asking);
  s.clear();
  lighting::ViewNumbers numbers;
  numbers.pick = a->pick;
  const engine::scene::Light* light = frame.lights.empty() ? nullptr : &frame.lights[0];
  const lighting::ViewRecord record = lighting::view_bytes(*rows, a->lens, frame.environment, light, numbers);
  belt.write(encoder, device, view, std::as_bytes(std::span(record)));
  const AskedView narrow{a->lens, a->pick};
  const Gathered gathered = gather(s, resources, frame, *rows, 1.0f, nullptr, nullptr, &narrow);
  s.lay_out_items();
  upload_scene(*this, s, frame, encoder);
  belt.finish();

  // Only what lies in front of the point can draw over the white clear:
  // depth is cleared to the point's own, and draws kept in front of
  // everything are left out.
  const Lists lists{s.opaque, s.blended, false};
  PassTargets targets;
  targets.colour = &one_pixel->asked_view;
  targets.depth = &one_pixel->depth_view;
  targets.marks = &one_pixel->marks_view;
  targets.marks_group = &one_pixel->marks;
  targets.width = 1;
  targets.height = 1;
  targets.set = &general;
  PassOptions options;
  options.clear = {1, 1, 1, 1};
  options.depth_clear = camera::NEAR / a->depth;
  options.every = false;
  const Viewport viewport{0, 0, 1, 1};
  std::uint32_t drawn = scene_pass(*this, encoder, lists, targets, viewport, options);
  if (lists.checks()) drawn += blend_pass(*this, encoder, lists, targets, viewport, options);
  asked_draws = drawn;
  sight.fill(encoder, *slot, one_pixel->asked);
  gpu.queue.submit({encoder.finish()});
  belt.recall();
  sight.submitted();
  asking = std::move(s);
  return gathered.missing;
}

bool Renderer::ask_with_records(const engine::scene::Frame& frame, std::chrono::steady_clock::time_point deadline) {
  std::uint64_t delivered = resources.arrivals;
  while (true) {
    const std::uint32_t missing = ask(frame);
    const auto now = std::chrono::steady_clock::now();
    const bool all = resources.wait(deadline > now ? deadline - now : std::chrono::nanoseconds{0});
    if (missing == 0 || resources.arrivals <= delivered) return all;
    delivered = resources.arrivals;
  }
}

}  // namespace gpu::renderer
