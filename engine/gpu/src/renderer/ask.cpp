#include "engine/gpu/src/renderer/ask.hpp"

#include <cmath>
#include <cstdint>

#include "engine/gpu/src/lighting.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/renderer/gather.hpp"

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
  p.marks = device.create_bind_group({"marks", marks_layout, {{7, p.marks_view}}});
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
  const auto& ramp = frame.environment.fog_ramp;
  if (ramp.empty()) {
    s.ramp.push_back(0.0f);
  } else {
    s.ramp.assign(ramp.begin(), ramp.end());
  }
  s.sheets.push_back(0.0f);
  bool grew = false;
  if (!s.orders.empty()) grew |= orders.write(device, belt, encoder, s.orders);
  grew |= draws.write(device, belt, encoder, s.records);
  grew |= bones.write(device, belt, encoder, s.bones);
  grew |= fog_ramp.write(device, belt, encoder, std::as_bytes(std::span(s.ramp)));
  grew |= sheets.write(device, belt, encoder, std::as_bytes(std::span(s.sheets)));
  grew |= effects.write(device, belt, encoder, s.laid_corners);
  if (grew || !scene_bind) {
    scene_bind = device.create_bind_group({"scene",
                                           scene_group,
                                           {{0, BufferBinding{view}},
                                            {1, BufferBinding{draws.buffer}},
                                            {2, BufferBinding{bones.buffer}},
                                            {3, BufferBinding{fog_ramp.buffer}},
                                            {4, BufferBinding{sheets.buffer}},
                                            {5, order_pictures ? order_pictures->order_view : no_order},
                                            {6, BufferBinding{orders.buffer}}}});
    scene_bind_plain.reset();
  }
  belt.finish();

  // Only what lies in front of the point can draw over the white clear.
  RenderPassDescriptor d;
  d.label = "scene";
  d.color_attachments.push_back({one_pixel->asked_view, LoadOp::clear, StoreOp::store, {1, 1, 1, 1}});
  d.color_attachments.push_back({one_pixel->marks_view, LoadOp::clear, StoreOp::store, {0, 0, 0, 0}});
  RenderPassDepthStencilAttachment depth;
  depth.view = one_pixel->depth_view;
  depth.depth_clear_value = camera::NEAR / a->depth;
  d.depth_stencil_attachment = depth;
  {
    RenderPass pass = encoder.begin_render_pass(d);
    pass.set_viewport(0, 0, 1, 1, 0, 1);
    // The scene's general draws (and the blend pass for blended draws
    // drawn only where unmarked) join here once the scene pass draws.
    pass.end();
  }
  asked_draws = 0;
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
