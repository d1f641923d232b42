#include "app/src/headless/offline.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <utility>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::headless {

namespace {

using Clock = std::chrono::steady_clock;
using gpu_backend::TextureFormat;

// How long one wait for the records of a handed-over frame may take.
constexpr std::chrono::seconds ASK_LIMIT{30};

}  // namespace

bool Keep::wants(std::uint64_t game_frame) const {
  if (!at.empty()) return std::find(at.begin(), at.end(), game_frame) != at.end();
  if (game_frame < from) return false;
  return (game_frame - from) % std::max<std::uint64_t>(every, 1) == 0;
}

Offline::Offline(gpu::device::Gpu gpu, const std::filesystem::path& data, std::shared_ptr<play::TwoD> two_d,
                 std::shared_ptr<const std::uint64_t> steps, std::filesystem::path out, Keep keep,
                 std::uint32_t width, std::uint32_t height, bool hdr, std::uint64_t measure_from, bool check_again)
    : renderer([&] {
        auto [resources, sight] = gpu::renderer::Renderer::parts(gpu.device, gpu.queue, data);
        return gpu::renderer::Renderer::with(gpu, std::move(resources), std::move(sight), hdr);
      }()),
      two_d_(std::move(two_d)),
      steps_(std::move(steps)),
      out_(std::move(out)),
      keep_(std::move(keep)),
      measure_from_(measure_from) {
  const TextureFormat format = hdr ? TextureFormat::rgba16float : TextureFormat::rgba8unorm;
  target_ = gpu::device::Offscreen::make(renderer.gpu.device, width, height, format);
  again_ = gpu::again::Again::make(renderer.gpu.device, format);
  if (renderer.gpu.timestamps) {
    const auto& device = renderer.gpu.device;
    using namespace gpu_backend;
    device.push_error_scope();
    QuerySet queries = device.create_query_set({"again: times", QueryType::timestamp, 2});
    if (!device.pop_error_scope()) {
      again_.timing = gpu::again::Timing{
          queries,
          device.create_buffer({"again: times resolved", 16, BufferUsage::QUERY_RESOLVE | BufferUsage::COPY_SRC, false}),
          device.create_buffer({"again: times read", 16, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false})};
    }
  }
  check_again_ = check_again;
  if (check_again) tallies.pictures_again_differ = 0;
}

void Offline::handed_over(const engine::scene::Frame& current) {
  // Every record the newest frame needs is asked for and waited on, so kept
  // pictures are complete whatever the loaders' pace.
  const Clock::time_point start = Clock::now();
  (void)renderer.ask_with_records(current, start + ASK_LIMIT);
  const std::uint64_t game_frame = steps_ ? *steps_ : 0;
  if (!current.sight_question || game_frame < measure_from_) return;
  tallies.cpu_ask.add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start));
  tallies.ask_draws_sum += renderer.asked_draws;
  tallies.ask_draws_most = std::max(tallies.ask_draws_most, renderer.asked_draws);
}

void Offline::draw(const platform::runner::DrawArgs& args) {
  const Clock::time_point start = Clock::now();
  const std::uint64_t game_frame = steps_ ? *steps_ : 0;
  const bool measured = game_frame >= measure_from_;
  gpu::renderer::sync_textures(renderer, two_d_->textures);
  const gpu::renderer::DrawingTarget target{target_.view, target_.format, target_.width, target_.height};
  const bool repeat = gpu::renderer::repeats(renderer, args.frames, two_d_->shown, target_.width, target_.height,
                                             target_.format, args.blend);
  const gpu::again::Way way = again_.way(renderer.gpu.device, repeat, {target_.width, target_.height});
  if (way.is == gpu::again::Way::Is::direct)
    gpu::renderer::draw_coming(renderer, two_d_->shown, target);
  else
    again(way, repeat, game_frame, measured);
  if (measured) {
    tallies.measured_refreshes += 1;
    if (repeat) tallies.measured_again += 1;
    if (way.is == gpu::again::Way::Is::again)
      tallies.measured_shown_from_held += 1;
    else
      tallies.measured_drawn += 1;
  }
  if (repeat) tallies.pictures_again += 1;
  const auto took = Clock::now() - start;
  tallies.cpu_draw.add(std::chrono::duration_cast<std::chrono::nanoseconds>(took));
  tallies.pictures_drawn += 1;
  tallies.most_draws_a_picture = std::max(tallies.most_draws_a_picture, renderer.frame_state.counts.draws);
  if (keep_.wants(game_frame) && last_kept_ != game_frame) {
    last_kept_ = game_frame;
    keep_picture(game_frame);
  }
}

void Offline::again(const gpu::again::Way& way, bool repeat, std::uint64_t game_frame, bool measured) {
  const auto& device = renderer.gpu.device;
  const auto& queue = renderer.gpu.queue;
  const gpu::renderer::DrawingTarget target{target_.view, target_.format, target_.width, target_.height};
  std::optional<gpu::device::ReadBack> before;
  if (check_again_ && repeat) before = read_target();
  if (way.is == gpu::again::Way::Is::again) {
    again_.show(device, queue, target_.view);
    if (measured && again_.timing) {
      tallies.gpu_shown_again_sum += shown_ms();
      tallies.gpu_shown_again_count += 1;
    }
    if (before) {
      compare(*before, read_target(), game_frame, "shown from the held picture");
      gpu::renderer::draw_coming(renderer, two_d_->shown, target);
      compare(*before, read_target(), game_frame, "drawn after all");
    }
    return;
  }
  gpu::renderer::draw_coming(renderer, two_d_->shown, {way.held, target_.format, target_.width, target_.height});
  again_.show(device, queue, target_.view);
  tallies.drawn_into_held += 1;
  if (before) {
    const gpu::device::ReadBack after = read_target();
    if (before->bytes != after.bytes) {
      *tallies.pictures_again_differ += 1;
      engine::log::line("headless", "picture {} (game frame {}): the picture again, drawn into the held picture, differs",
                        tallies.pictures_drawn, game_frame);
    }
  }
}

gpu::device::ReadBack Offline::read_target() {
  return gpu::device::read_texture_kept(renderer.gpu, read_buffer_, target_.texture, target_.format, target_.width,
                                        target_.height);
}

void Offline::compare(const gpu::device::ReadBack& before, const gpu::device::ReadBack& after,
                      std::uint64_t game_frame, std::string_view how) {
  if (before.bytes == after.bytes) return;
  const std::size_t shorter = std::min(before.bytes.size(), after.bytes.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < shorter; ++i) differing += before.bytes[i] != after.bytes[i];
  *tallies.pictures_again_differ += 1;
  engine::log::line("headless", "picture {} (game frame {}): the picture again, {}, differs in {} bytes",
                    tallies.pictures_drawn, game_frame, how, differing);
}

// The GPU time of the last showing of the held picture, in milliseconds.
double Offline::shown_ms() {
  const gpu::again::Timing& timing = *again_.timing;
  auto mapped = std::make_shared<std::atomic<bool>>(false);
  timing.read.map_async(gpu_backend::MapMode::read, 0, 16, [mapped](gpu_backend::MapStatus status) {
    mapped->store(status == gpu_backend::MapStatus::success, std::memory_order_release);
  });
  gpu::device::settle(renderer.gpu.device);
  if (!mapped->load(std::memory_order_acquire)) return 0;
  std::uint64_t ticks[2] = {};
  std::memcpy(ticks, timing.read.get_mapped_range(0, 16).data(), sizeof ticks);
  timing.read.unmap();
  const double period = renderer.gpu.queue.get_timestamp_period();
  return ticks[1] > ticks[0] ? static_cast<double>(ticks[1] - ticks[0]) * period / 1e6 : 0.0;
}

void Offline::keep_picture(std::uint64_t game_frame) {
  const std::filesystem::path png = out_ / frame_name(game_frame);
  auto back = read_target();
  std::vector<std::uint8_t> bytes;
  if (target_.format == TextureFormat::rgba16float) {
    std::filesystem::path raw = png;
    raw.replace_extension(".f16");
    if (engine::Status written = engine::files::write_replacing(raw, back.bytes); !written) {
      failure = written.error();
      return;
    }
    bytes = halves_to_bytes(back.bytes);
  } else {
    bytes = std::move(back.bytes);
  }
  if (engine::Status written = write_png(png, target_.width, target_.height, bytes); !written) {
    failure = written.error();
    return;
  }
  tallies.pngs += 1;
}

}  // namespace quellmoor_vantorel::headless
