/*
 * Opens the card by polling requests until they answer or a limit passes, waits for submitted
 * work, and makes off-screen targets whose pixels can be read back. The windowless path first asks
 * for an adapter and then joins the windowed one in open_through, so both end in a filled Gpu or
 * in a GpuFailure naming the step that failed. Waiting for work goes through a Watch, which
 * bundles the poll, the clock and the pause. The forms that take no limit pass LIMIT on to a form
 * that does.
 */
#include "engine/gpu/src/device.hpp"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/core/src/log.hpp"
#include "engine/gpu/src/kept_read.hpp"

namespace gpu::device {
namespace {

using gpu_backend::Adapter;
namespace BufferUsage = gpu_backend::BufferUsage;
using gpu_backend::TextureFormat;
namespace TextureUsage = gpu_backend::TextureUsage;
using Clock = std::chrono::steady_clock;

// Polls a request until it answers or the limit passes, giving the processor
// to other threads between polls.
template <typename T>
std::optional<T> await_answer(const std::function<std::optional<T>()>& poll,
                              std::chrono::nanoseconds limit) {
  // The poll comes before the look at the clock, so a limit of zero still asks once and a ready
  // answer wins over a limit that has just passed.
  auto deadline = Clock::now() + limit;
  while (true) {
    // A request that failed is an answer too: the optional holds a Result with an error, which
    // ends the wait and is left to the caller to tell apart.
    if (auto answer = poll()) return answer;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::yield();
  }
}

void sleep_one_millisecond() {
  // std::this_thread::sleep_for sleeps again for the rest when a signal cuts it short.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// The g form drops needless zeros: 20 s gives "20", 1500 ms gives "1.5".
std::string seconds_text(std::chrono::nanoseconds limit) {
  return fmt::format("{:g}", std::chrono::duration<double>(limit).count());
}

gpu_backend::DeviceDescriptor device_request(const Adapter& adapter) {
  gpu_backend::DeviceDescriptor d;
  d.label = "engine gpu";
  // Copied from the adapter and not simply set, because request_device fails when asked for a
  // feature that is not offered.
  d.required_features.depth_clip_control = adapter.features.depth_clip_control;
  d.required_features.depth32float_stencil8 = adapter.features.depth32float_stencil8;
  d.required_features.timestamp_query = adapter.features.timestamp_query;
  // The defaults replace the whole struct, so the adapter's own values have to be written after
  // them.
  d.required_limits = gpu_backend::Limits::defaults();
  d.required_limits.max_texture_dimension_1d = adapter.limits.max_texture_dimension_1d;
  d.required_limits.max_texture_dimension_2d = adapter.limits.max_texture_dimension_2d;
  d.required_limits.max_texture_dimension_3d = adapter.limits.max_texture_dimension_3d;
  d.required_limits.max_color_attachment_bytes_per_sample =
      adapter.limits.max_color_attachment_bytes_per_sample;
  return d;
}

Opened Gpu::open_through(const Adapter& adapter, const DeviceRequest& request,
                         std::chrono::nanoseconds limit) {
  auto answer = await_answer(request, limit);
  // Two layers are looked at: an empty optional means the limit passed, a Result without a value
  // means the request was refused.
  if (!answer) return GpuFailure{Step::device, "the card did not answer in time"};
  if (!*answer) return GpuFailure{Step::device, answer->error()};
  auto [device, queue] = std::move(answer->value());
  Gpu gpu;
  gpu.device = device;
  gpu.queue = queue;
  gpu.name = adapter.info.name;
  // Read from the opened device and not from the adapter, so the flags tell what was turned on,
  // not what could have been.
  gpu_backend::Features f = device.features();
  gpu.timestamps = f.timestamp_query;
  gpu.depth32_stencil8 = f.depth32float_stencil8;
  gpu.depth_clip = f.depth_clip_control;
  // At least 40 bytes per sample pass. An adapter that counts 8 bytes per attachment passes with
  // five attachments (40) and not with four (32).
  gpu.wide_attachments = adapter.limits.max_color_attachment_bytes_per_sample > 39;
  return gpu;
}

Opened Gpu::open(const Adapter& adapter) {
  // The request below refers to this local and to the adapter; both live until open_through has
  // returned, which is the last use of the request.
  gpu_backend::DeviceDescriptor descriptor = device_request(adapter);
  // Vulkan opens a device at once: the request answers on its first poll.
  DeviceRequest request = [&]() { return std::make_optional(adapter.request_device(descriptor)); };
  return open_through(adapter, request, LIMIT);
}

// The limit counts anew for the second request, so with 20 s the two waits together can last about
// 40 s.
Opened Gpu::headless_through(const AdapterRequest& adapter_request, std::chrono::nanoseconds limit) {
  auto answer = await_answer(adapter_request, limit);
  if (!answer) return GpuFailure{Step::adapter, "the card did not answer in time"};
  if (!*answer) return GpuFailure{Step::adapter, answer->error()};
  const Adapter& adapter = answer->value();
  gpu_backend::DeviceDescriptor descriptor = device_request(adapter);
  DeviceRequest request = [&]() { return std::make_optional(adapter.request_device(descriptor)); };
  return open_through(adapter, request, limit);
}

Opened Gpu::headless(std::chrono::nanoseconds limit) {
  auto instance = gpu_backend::Instance::make();
  // Step has no value for the instance, so its failure is told as the adapter's.
  if (!instance) return GpuFailure{Step::adapter, instance.error()};
  gpu_backend::RequestAdapterOptions options;
  options.power_preference = gpu_backend::PowerPreference::high_performance;
  AdapterRequest request = [&]() {
    return std::make_optional(instance->request_adapter(options));
  };
  return headless_through(request, limit);
}

Watch Watch::of(const gpu_backend::Device& device) {
  Watch card;
  // The device is captured by copy, so the Watch keeps its handles alive for as long as it exists.
  card.poll = [device] { return device.poll(gpu_backend::Maintain::poll); };
  card.pause = sleep_one_millisecond;
  return card;
}

// Each poll of a real device also runs the entries that had waited for finished work, so this wait
// lets kept objects go as it proceeds.
engine::Status finished_within(const Watch& card, std::chrono::nanoseconds limit) {
  const auto deadline = card.now() + limit;
  while (true) {
    gpu_backend::PollResult polled = card.poll();
    if (polled.queue_empty) return {};
    if (polled.error) return engine::fail("the card: {}", *polled.error);
    // Looked at after the poll and before the pause: work found finished counts even past the
    // deadline, and no pause follows a limit that has passed.
    if (card.now() >= deadline) {
      return engine::fail("the card has not finished its work in {} s: not waited for longer", seconds_text(limit));
    }
    card.pause();
  }
}

bool settle_within(const gpu_backend::Device& device, std::chrono::nanoseconds limit) {
  const engine::Status finished = finished_within(Watch::of(device), limit);
  if (!finished) engine::log::line("gpu", "{}", finished.error());
  return finished.ok();
}

void settle(const gpu_backend::Device& device) { settle_within(device, LIMIT); }

Offscreen Offscreen::make(const gpu_backend::Device& device, std::uint32_t width,
                          std::uint32_t height, TextureFormat format) {
  Offscreen o;
  gpu_backend::TextureDescriptor d;
  d.label = "offscreen";
  d.size = {width, height, 1};
  d.format = format;
  // Copy source is what a read-back needs, binding lets a shader sample the picture, and
  // attachment lets a pass draw into it.
  d.usage = TextureUsage::COPY_SRC | TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
  o.texture = device.create_texture(d);
  o.view = o.texture.create_view();
  o.format = format;
  o.width = width;
  o.height = height;
  return o;
}

ReadBack read_texture_within(const Gpu& gpu, const gpu_backend::Texture& texture, TextureFormat format,
                             std::uint32_t width, std::uint32_t height, std::chrono::nanoseconds limit) {
  // This buffer starts empty and ends with the call, so nothing is carried from one read to the
  // next.
  ReadBuffer once;
  return read_texture_kept_within(gpu, once, texture, format, width, height, limit);
}

ReadBack read_texture(const Gpu& gpu, const gpu_backend::Texture& texture, TextureFormat format,
                      std::uint32_t width, std::uint32_t height) {
  return read_texture_within(gpu, texture, format, width, height, LIMIT);
}

}  // namespace gpu::device
