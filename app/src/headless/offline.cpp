/*
 * Draws each refresh of the windowless run into an off-screen target and keeps chosen game frames
 * as pictures. `handed_over` waits for the records a new frame needs; `draw` then brings the
 * settings up to date, draws the picture or shows the held one again, tallies the times, and reads
 * the target back if the frame is wanted. The renderer, the target and `held_` live across
 * refreshes, so the order inside `draw` matters: settings before drawing, counts after it, and the
 * picture number raised last.
 */
#include "app/src/headless/offline.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "engine/core/src/files.hpp"
#include "engine/core/src/log.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"

namespace quellmoor_vantorel::headless {

namespace {

using Clock = std::chrono::steady_clock;
using gpu_backend::TextureFormat;

// How long one wait for the records of a handed-over frame may take.
constexpr std::chrono::seconds ASK_LIMIT{30};

}  // namespace

// A list, when there is one, overrules `from` and `every`. Otherwise `from` 100 and `every` 60
// keep 100, 160, 220 and so on.
bool Keep::wants(std::uint64_t game_frame) const {
  if (!at.empty()) return std::find(at.begin(), at.end(), game_frame) != at.end();
  // Must come before the subtraction, which is unsigned and would wrap for an earlier game frame.
  if (game_frame < from) return false;
  return (game_frame - from) % std::max<std::uint64_t>(every, 1) == 0;
}

Offline::Offline(gpu::device::Gpu gpu, const std::filesystem::path& data, std::shared_ptr<play::TwoD> two_d,
                 std::shared_ptr<const std::uint64_t> steps, std::filesystem::path out, Keep keep,
                 std::uint32_t width, std::uint32_t height, bool hdr, std::uint64_t measure_from, bool check_again)
    : renderer([&] {
        // The renderer is built in the initialiser list because it is the first member; the body
        // below reaches the device through it.
        auto [resources, sight] = gpu::renderer::Renderer::parts(gpu.device, gpu.queue, data);
        return gpu::renderer::Renderer::with(gpu, std::move(resources), std::move(sight), hdr);
      }()),
      previews_{.data_folder = data, .wait = std::chrono::seconds(30)},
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
    // A card may refuse the query set even though it reports timestamps. The error scope catches
    // that, `timing` stays empty, and the held picture is shown without being timed.
    device.push_error_scope();
    QuerySet queries = device.create_query_set({"again: times", QueryType::timestamp, 2});
    if (!device.pop_error_scope()) {
      // Two 64-bit ticks, start and end, make the 16 bytes of each buffer. They are resolved into
      // the first and copied to the second, which can be mapped for reading.
      again_.timing = gpu::again::Timing{
          queries,
          device.create_buffer({"again: times resolved", 16, BufferUsage::QUERY_RESOLVE | BufferUsage::COPY_SRC, false}),
          device.create_buffer({"again: times read", 16, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false})};
    }
  }
  // The pass timing ring, when the card makes timestamps.
  renderer.timer = gpu::timing::Timer::make(renderer.gpu);
  note_.data = data;
  check_again_ = check_again;
  // Gives the optional its value: `again` and `compare` dereference it without a test, and do so
  // only when checking is on.
  if (check_again) tallies.pictures_again_differ = 0;
  // Without it every drawing waits for the pipeline variants it needs, so
  // that pictures do not depend on timing.
  renderer.makes_behind = std::getenv("QM_ASIDE") != nullptr;
  // Every drawing waits for the grounding's answers asked before it, so that
  // what is laid into a picture does not depend on the readers' pace.
  renderer.grounds_waited = OUTSTANDING_LIMIT;
  // The first refresh hands the game's display settings over whatever they are.
  held_.changed = true;
}

void Offline::handed_over(const engine::scene::Frame& current) {
  // Every record the newest frame needs is asked for and waited on, so kept
  // pictures are complete whatever the loaders' pace.
  const Clock::time_point start = Clock::now();
  (void)renderer.ask_with_records(current, start + ASK_LIMIT);
  // Without a step counter the game frame counts as 0, so nothing is measured unless measuring
  // starts at 0.
  const std::uint64_t game_frame = steps_ ? *steps_ : 0;
  if (!current.sight_question || game_frame < measure_from_) return;
  // The time includes the wait for records. Frames without a sight question are waited for too but
  // stay out of these tallies.
  tallies.cpu_ask.add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start));
  tallies.ask_draws_sum += renderer.asked_draws;
  tallies.ask_draws_most = std::max(tallies.ask_draws_most, renderer.asked_draws);
}

// One refresh from start to end. The time tallied as drawing stops before the wait for records and
// before a picture is written, so neither adds to it.
void Offline::draw(const platform::runner::DrawArgs& args) {
  const std::uint64_t game_frame = steps_ ? *steps_ : 0;
  const bool measured = game_frame >= measure_from_;
  // The steps that waited for loads since the last refresh.
  if (waits) {
    std::string lines;
    // The picture number is raised only at the end of `draw`, so these waits are put down to the
    // picture about to be drawn.
    for (const play::Waited& w : *waits) {
      if (watch)
        lines += fmt::format("W {} {} {} {:.3f}\n", tallies.pictures_drawn, w.step, w.number,
                             std::chrono::duration<double, std::milli>(w.waited).count());
      tallies.drawing_waits += 1;
      tallies.longest_drawing_wait = std::max(tallies.longest_drawing_wait, w.waited);
    }
    // The list is shared with the play driver, which fills it; emptied here, each wait is counted
    // once.
    waits->clear();
    if (watch) watch->write(lines);
  }
  const Clock::time_point start = Clock::now();
  play::TwoD& t = *two_d_;
  gpu::renderer::sync_textures(renderer, t.textures);
  follow_settings(t);
  // Comes after `follow_settings`, which fills in the looks and the picture height that the walk
  // reads. The exchange empties the member, so later refreshes do not walk again.
  if (every_mix) {
    const play::ForDrawing& v = t.shown_values;
    EveryMix::ask(*std::exchange(every_mix, std::nullopt), renderer, window::Mix{v.picture, v.black_level, v.hdr},
                  t.from_drawing.picture_height, target_.width, target_.height, looks);
  }
  // A watch tallies every picture drawn, so none is shown again.
  const bool repeat = !watch && gpu::renderer::repeats(renderer, args.frames, t.shown, target_.width, target_.height,
                                                       target_.format, args.blend);
  // Noted before drawing; a different number after the wait below means that records came too late
  // for this picture.
  const std::uint64_t arrivals = renderer.resources.arrivals;
  // Three ways follow: draw straight onto the target, show the held picture as it is, or draw into
  // the held picture and then show it.
  const gpu::again::Way way = again_.way(renderer.gpu.device, repeat, {target_.width, target_.height});
  if (way.is == gpu::again::Way::Is::direct) {
    if (watch)
      watched(args, game_frame);
    else
      gpu::renderer::draw_coming(renderer, t.shown, {target_.view, target_.format, target_.width, target_.height});
    // Follows both the watched and the plain drawing, as the previews lie over the finished
    // picture.
    previews_.draw(renderer, t.shown, {target_.view, target_.format, target_.width, target_.height});
  } else {
    again(way, repeat, game_frame, measured);
  }
  // With checking on, a picture shown from the held one is also drawn afresh for comparison, so it
  // counts as drawn here.
  const bool drawn = way.is != gpu::again::Way::Is::again || check_again_;
  if (measured) {
    tallies.measured_refreshes += 1;
    if (repeat) tallies.measured_again += 1;
    if (way.is == gpu::again::Way::Is::again)
      tallies.measured_shown_from_held += 1;
    else
      tallies.measured_drawn += 1;
  }
  if (repeat) tallies.pictures_again += 1;

  // Asks about the frame the renderer has just drawn, so it cannot move above the drawing.
  const bool drew_3d =
      drawn && gpu::renderer::shows_3d(renderer.drawn_frame,
                                       gpu::renderer::geometry_of(renderer, t.shown, target_.width, target_.height, 0));
  const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
  tallies.cpu_draw.add(took);
  if (drew_3d) tallies.cpu_draw_3d.add(took);
  const gpu::renderer::Counts& counts = renderer.frame_state.counts;
  // A refresh that drew nothing would add the counts of an earlier drawing a second time.
  if (drawn) tallies.things_left_out += counts.left_out;
  tallies.most_draws_a_picture = std::max(tallies.most_draws_a_picture, counts.draws);

  // The wait happens on every refresh; a failure already recorded only silences the message.
  if (!renderer.resources.wait(ASK_LIMIT) && !failure)
    engine::log::line("headless", "picture {}: records still loading after {}s", tallies.pictures_drawn,
                      ASK_LIMIT.count());

  if (keeps(game_frame)) {
    // Records came while things were left out: the next refresh's picture is the complete one.
    if (drawn && counts.left_out > 0 && renderer.resources.arrivals != arrivals) {
      // `keeps` then says yes at the next refresh whatever `keep_` asks. If 3 things were left out
      // and records arrived meanwhile, this picture is passed over; if nothing arrived, waiting
      // again would not help and it is kept as it is.
      pending_keep_ = true;
      gpu::device::settle(renderer.gpu.device);
    } else {
      pending_keep_ = false;
      // Set before the writing, so a game frame is not tried again when its picture fails to be
      // written.
      last_kept_ = game_frame;
      pictured.kept_at(game_frame);
      keep_picture(game_frame);
      engine::log::line("headless", "written at game frame {}: refreshes {} again {} shown from the held picture {}",
                        game_frame, tallies.pictures_drawn + 1, tallies.pictures_again, again_.shown_again);
    }
  } else {
    gpu::device::settle(renderer.gpu.device);
  }
  // A repeat is left out, so that the pass times describe pictures with new content.
  if (renderer.timer && !repeat && measured) pass_times(drew_3d);
  // Until here the tally is the zero-based number of the present picture, which the messages above
  // use.
  tallies.pictures_drawn += 1;
}

// Several refreshes can fall within one game frame; `last_kept_` stops the second from keeping it
// again. A pending picture passes regardless of that.
bool Offline::keeps(std::uint64_t game_frame) {
  const bool wanted = last_kept_ != game_frame && keep_.wants(game_frame);
  if (wanted && !keep_.at.empty()) pictured.drawn_at(game_frame);
  return pending_keep_ || wanted;
}

// Gathers the game's values in `held_` and hands them to the renderer only when something changed.
// The picture height is refreshed every time: 960 × 720 gives 720, while 1920 × 1080 gives 1080,
// as 1440 would not fit. The product is formed in 64 bits, so a large width cannot overflow.
void Offline::follow_settings(play::TwoD& t) {
  const play::ForDrawing& values = t.shown_values;
  window::black_level_and_picture(held_, values);
  if (run_hdr) follow_hdr(values);
  window::looks_of_play(held_, looks_triple_, looks, t.new_looks, values.picture);
  // The height of the target's 4:3 picture area.
  t.from_drawing.picture_height =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{target_.width} * 3 / 4, target_.height));
  window::note_overlay(held_, note_, t, target_.width, target_.height);
  // Reads and clears the mark in one step. The constructor sets it, so the first refresh gets past
  // this line.
  if (!std::exchange(held_.changed, false)) return;
  renderer.picture_settings = held_.picture;
  renderer.frame_state.black_level = held_.black_level;
  // Without a look in `held_` the renderer keeps the looks it has.
  if (held_.look) renderer.looks = *held_.look;
  renderer.frame_state.note = window::note_in(held_.note);
  renderer.changed = true;
}

// HDR goes to the renderer directly and does not wait for the `changed` mark in `held_`.
void Offline::follow_hdr(const play::ForDrawing& values) {
  if (!run_hdr->follow(values.hdr, values.black_level)) return;
  gpu::renderer::set_hdr(renderer, run_hdr->look());
  engine::log::line("headless", "HDR {}", run_hdr->said(values.hdr.peak));
}

void Offline::pass_times(bool drew_3d) {
  // Taken out of the timer, so one result is never added twice; a refresh with no new result adds
  // nothing.
  const std::optional<gpu::timing::Times> times = std::exchange(renderer.timer->times, std::nullopt);
  if (!times) return;
  // scene, blend, grade, final, shown, their total, the whole frame
  double values[7] = {};
  // Slot 5 collects the sum of the passes, so there may be at most five of them. Passes of 2, 1,
  // 1, 0.5 and 0.5 give 5 there, while slot 6 gets the separately measured whole frame.
  for (std::size_t k = 0; k < gpu::timing::PASSES; ++k) {
    values[k] = (*times)[k];
    values[5] += (*times)[k];
  }
  values[6] = (*times)[5];
  const auto add = [&values](PassTimes& group) {
    for (std::size_t k = 0; k < 7; ++k) {
      group.sum[k] += values[k];
      group.most[k] = std::max(group.most[k], values[k]);
    }
    group.count += 1;
  };
  add(tallies.gpu);
  if (drew_3d) add(tallies.gpu_3d);
}

void Offline::again(const gpu::again::Way& way, bool repeat, std::uint64_t game_frame, bool measured) {
  const auto& device = renderer.gpu.device;
  const auto& queue = renderer.gpu.queue;
  const gpu::renderer::DrawingTarget target{target_.view, target_.format, target_.width, target_.height};
  std::optional<gpu::device::ReadBack> before;
  // The target still holds the previous refresh's picture; it must be read before anything below
  // overwrites it.
  if (check_again_ && repeat) before = read_target();
  if (way.is == gpu::again::Way::Is::again) {
    again_.show(device, queue, target_.view);
    if (measured && again_.timing) {
      // Waits for the GPU, so it is called only for measured refreshes and only when timing could
      // be set up.
      tallies.gpu_shown_again_sum += shown_ms();
      tallies.gpu_shown_again_count += 1;
    }
    if (before) {
      // Two comparisons against the same earlier picture: first the held one as shown, then one
      // drawn afresh. The first tests the holding, the second whether the picture really was a
      // repeat.
      compare(*before, read_target(), game_frame, "shown from the held picture");
      gpu::renderer::draw_coming(renderer, two_d_->shown, target);
      compare(*before, read_target(), game_frame, "drawn after all");
    }
    return;
  }
  // Picture and previews go into the held texture first; only then is it laid on the target, so a
  // later repeat can show both without drawing.
  gpu::renderer::draw_coming(renderer, two_d_->shown, {way.held, target_.format, target_.width, target_.height});
  previews_.draw(renderer, two_d_->shown, {way.held, target_.format, target_.width, target_.height});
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

// Hands over the same `read_buffer_` member at each call, so that reading need not start from a
// new buffer.
gpu::device::ReadBack Offline::read_target() {
  return gpu::device::read_texture_kept(renderer.gpu, read_buffer_, target_.texture, target_.format, target_.width,
                                        target_.height);
}

void Offline::compare(const gpu::device::ReadBack& before, const gpu::device::ReadBack& after,
                      std::uint64_t game_frame, std::string_view how) {
  if (before.bytes == after.bytes) return;
  const std::size_t shorter = std::min(before.bytes.size(), after.bytes.size());
  std::size_t differing = 0;
  // Counts bytes, not pixels: 10 20 30 against 10 21 31 gives 2. Only the common length is
  // compared, so pictures that differ in length alone are reported with 0.
  for (std::size_t i = 0; i < shorter; ++i) differing += before.bytes[i] != after.bytes[i];
  *tallies.pictures_again_differ += 1;
  engine::log::line("headless", "picture {} (game frame {}): the picture again, {}, differs in {} bytes",
                    tallies.pictures_drawn, game_frame, how, differing);
}

// The GPU time of the last showing of the held picture, in milliseconds.
double Offline::shown_ms() {
  // The caller must have checked that `timing` is present.
  const gpu::again::Timing& timing = *again_.timing;
  // Shared with the callback, so the flag still exists if the mapping finishes after this function
  // has returned.
  auto mapped = std::make_shared<std::atomic<bool>>(false);
  timing.read.map_async(gpu_backend::MapMode::read, 0, 16, [mapped](gpu_backend::MapStatus status) {
    mapped->store(status == gpu_backend::MapStatus::success, std::memory_order_release);
  });
  // Waits for the device, so that the callback has had its chance to run before the flag is read.
  gpu::device::settle(renderer.gpu.device);
  if (!mapped->load(std::memory_order_acquire)) return 0;
  std::uint64_t ticks[2] = {};
  // Copied out before `unmap`, after which the mapped range may no longer be read.
  std::memcpy(ticks, timing.read.get_mapped_range(0, 16).data(), sizeof ticks);
  timing.read.unmap();
  const double period = renderer.gpu.queue.get_timestamp_period();
  // The period is in nanoseconds per tick: 250000 ticks at a period of 1 make 0.25 ms. An end not
  // later than the start gives 0, since the unsigned difference would wrap.
  return ticks[1] > ticks[0] ? static_cast<double>(ticks[1] - ticks[0]) * period / 1e6 : 0.0;
}

// Writes the target as a PNG. The first write that fails stores its error in `failure` and ends
// the function, so the tally counts finished PNGs only.
void Offline::keep_picture(std::uint64_t game_frame) {
  const std::filesystem::path png = out_ / frame_name(game_frame);
  auto back = read_target();
  std::vector<std::uint8_t> bytes;
  if (target_.format == TextureFormat::rgba16float) {
    std::filesystem::path raw = png;
    raw.replace_extension(".f16");
    // The half-float values are kept as read, beside the PNG and under the same name, because the
    // conversion to bytes below cannot hold their full range.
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
