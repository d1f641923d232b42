#pragma once
// The GPU device: opened with or without a window, with the flags that tell
// the renderer which optional abilities it may use; waiting until the card has
// finished; an off-screen colour target; reading a texture back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/result.hpp"
#include "engine/gpu/src/gpu_backend.hpp"

namespace gpu::device {

// Every wait for the card ends after this long, but for work that takes as
// long as the card needs.
inline constexpr std::chrono::seconds LIMIT{20};
// The bound on a wait for work that takes as long as the card needs (the
// bake's traces and read-backs): only a card that has stopped reaches it,
// never a slow card or a machine crowded past its processors.
inline constexpr std::chrono::minutes HANG_LIMIT{10};

enum class Step : std::uint8_t { adapter, device };

// Why opening failed: which request, and a one-line description.
struct GpuFailure {
  Step step = Step::device;
  std::string text;
};

struct Gpu;
using Opened = std::variant<Gpu, GpuFailure>;

// A request that may still be pending: nothing while pending, then its answer.
using DeviceRequest =
    std::function<std::optional<engine::Result<std::pair<gpu_backend::Device, gpu_backend::Queue>>>()>;
using AdapterRequest = std::function<std::optional<engine::Result<gpu_backend::Adapter>>()>;

struct Gpu {
  gpu_backend::Device device;
  gpu_backend::Queue queue;
  std::string name;
  bool timestamps = false;
  bool depth32_stencil8 = false;
  bool depth_clip = false;
  bool wide_attachments = false;

  // Opens the device of an adapter the caller has (the window's); blocks for
  // at most LIMIT.
  static Opened open(const gpu_backend::Adapter& adapter);
  // Makes its own instance and adapter, then opens as `open` does; each
  // request waits at most `limit`.
  static Opened headless(std::chrono::nanoseconds limit = LIMIT);

  // The same, with the requests and the limit given (tests stand in a card
  // that never answers).
  static Opened open_through(const gpu_backend::Adapter& adapter, const DeviceRequest& request,
                             std::chrono::nanoseconds limit);
  static Opened headless_through(const AdapterRequest& adapter_request,
                                 std::chrono::nanoseconds limit);
};

// What the device is asked for, given what the adapter offers: the three
// optional features where offered, the adapter's own texture sizes and
// attachment bytes, the standard's defaults for every other limit.
gpu_backend::DeviceDescriptor device_request(const gpu_backend::Adapter& adapter);

// What a wait for the card looks at: the card's answer to a poll, the time,
// and the pause between two polls. Tests stand in a card that answers late
// or never, with a clock of their own that the pauses move on, so that a
// wait past any bound is seen without being waited for.
struct Watch {
  std::function<gpu_backend::PollResult()> poll;
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void()> pause;  // `of`: one millisecond's sleep

  // The card of `device` on the monotonic clock.
  static Watch of(const gpu_backend::Device& device);
};

// Waits until the card has finished everything submitted so far. Fails with
// "the card has not finished its work in {} s: not waited for longer" once
// `limit` has passed (the limit in seconds), or "the card: {}" with the
// card's error. Says nothing itself.
engine::Status finished_within(const Watch& card, std::chrono::nanoseconds limit);

// Returns once the card has finished everything submitted so far, or after
// LIMIT; says on standard error why when it did not. Never fails.
void settle(const gpu_backend::Device& device);
// The same with its own limit; answers whether the card finished.
bool settle_within(const gpu_backend::Device& device, std::chrono::nanoseconds limit);

// An off-screen colour target.
struct Offscreen {
  gpu_backend::Texture texture;
  gpu_backend::TextureView view;
  gpu_backend::TextureFormat format = gpu_backend::TextureFormat::rgba8unorm;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  static Offscreen make(const gpu_backend::Device& device, std::uint32_t width, std::uint32_t height,
                        gpu_backend::TextureFormat format);
};

// A texture's pixels as read back: rows top to bottom, each exactly width ×
// bytes-per-texel long. A read-back that did not come gives black of the full
// size with `came_back` false: unlike a black picture, callers can tell.
struct ReadBack {
  std::vector<std::uint8_t> bytes;
  bool came_back = false;
};

// Reads the top-left width × height texels of mip level 0 of a texture in a
// plain colour format (one fixed size per texel).
ReadBack read_texture(const Gpu& gpu, const gpu_backend::Texture& texture,
                      gpu_backend::TextureFormat format, std::uint32_t width, std::uint32_t height);
ReadBack read_texture_within(const Gpu& gpu, const gpu_backend::Texture& texture,
                             gpu_backend::TextureFormat format, std::uint32_t width,
                             std::uint32_t height, std::chrono::nanoseconds limit);

// The limit as the messages print it, in seconds ("20").
std::string seconds_text(std::chrono::nanoseconds limit);

}  // namespace gpu::device
