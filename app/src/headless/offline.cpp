#include "app/src/headless/offline.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/core/src/files.hpp"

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
                 std::uint32_t width, std::uint32_t height, bool hdr, std::uint64_t measure_from)
    : renderer([&] {
        auto [resources, sight] = gpu::renderer::Renderer::parts(gpu.device, gpu.queue, data);
        return gpu::renderer::Renderer::with(gpu, std::move(resources), std::move(sight), hdr);
      }()),
      two_d_(std::move(two_d)),
      steps_(std::move(steps)),
      out_(std::move(out)),
      keep_(std::move(keep)),
      measure_from_(measure_from) {
  target_ = gpu::device::Offscreen::make(renderer.gpu.device, width, height,
                                         hdr ? TextureFormat::rgba16float : TextureFormat::rgba8unorm);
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
  // The target keeps the last picture: a repeat needs no drawing at all.
  const bool again = gpu::renderer::repeats(renderer, args.frames, two_d_->shown, target_.width, target_.height,
                                            target_.format, args.blend);
  if (!again) gpu::renderer::draw_coming(renderer, two_d_->shown, target);
  const auto took = Clock::now() - start;
  tallies.cpu_draw.add(std::chrono::duration_cast<std::chrono::nanoseconds>(took));
  tallies.pictures_drawn += 1;
  tallies.most_draws_a_picture = std::max(tallies.most_draws_a_picture, renderer.frame_state.counts.draws);
  if (again) tallies.pictures_again += 1;
  if (measured) {
    tallies.measured_refreshes += 1;
    if (again)
      tallies.measured_again += 1;
    else
      tallies.measured_drawn += 1;
  }
  if (keep_.wants(game_frame) && last_kept_ != game_frame) {
    last_kept_ = game_frame;
    keep_picture(game_frame);
  }
}

void Offline::keep_picture(std::uint64_t game_frame) {
  const std::filesystem::path png = out_ / frame_name(game_frame);
  auto back = gpu::device::read_texture(renderer.gpu, target_.texture, target_.format, target_.width, target_.height);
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
