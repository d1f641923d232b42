/*
 * Produces what a run leaves behind: PNG pictures, a key=value counters report, and lines for
 * listed frames without a picture of their own. Half-float pixels go through halves_to_bytes
 * first, because write_png takes 8 bits a channel. Pictured collects frames through drawn_at, and
 * kept_at must follow to move them into kept, where said looks them up. counters_text only builds
 * and returns its text; writing it out is left to the caller.
 */
#include "app/src/headless/outputs.hpp"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include <fmt/format.h>

namespace quellmoor_vantorel::headless {

// Six digits at least: 42 gives frame-000042.png, so names sort in frame order up to 999999, and
// larger counts take more digits.
std::string frame_name(std::uint64_t game_frame) { return fmt::format("frame-{:06}.png", game_frame); }

// Every waiting frame gets this one picture. Clearing the list keeps a later picture from
// replacing the frame recorded here.
void Pictured::kept_at(std::uint64_t game_frame) {
  for (const std::uint64_t listed : waiting) kept[listed] = game_frame;
  waiting.clear();
}

// The set sorts the listed frames and drops repeats. With kept[120] = 124 the line names
// frame-000124.png; with kept[120] = 120 nothing is said; a frame absent from kept gets a reason,
// chosen by whether it lies beyond ran.
std::vector<std::string> Pictured::said(std::span<const std::uint64_t> listed, std::uint64_t ran) const {
  std::vector<std::string> lines;
  for (const std::uint64_t frame : std::set<std::uint64_t>(listed.begin(), listed.end())) {
    if (const auto k = kept.find(frame); k != kept.end()) {
      if (k->second != frame)
        lines.push_back(fmt::format("--at {}: pictured at game frame {} ({}): records were still coming in at its refresh",
                                    frame, k->second, frame_name(k->second)));
      continue;
    }
    const std::string why = frame > ran ? fmt::format("the run ended at game frame {}", ran)
                                        : "its refresh ran the game frame after it too, and is drawn at its last";
    lines.push_back(fmt::format("--at {}: not pictured: {}", frame, why));
  }
  return lines;
}

namespace {

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports through a callback that may not return: its message is kept
// and the write unwinds by longjmp to the one frame that set it.
struct Encoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
  // Also runs when creation failed: libpng accepts a null png here, and info is passed only once
  // it exists.
  ~Encoder() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void on_error(png_structp png, png_const_charp message) {
  // The text is copied before the jump, since libpng may have built it in a stack buffer that the
  // jump gives up.
  static_cast<Encoder*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

}  // namespace

engine::Status write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> rgba) {
  // Checked first, as the next line divides by width. Both size checks also come before fopen,
  // which would empty an existing file.
  if (width == 0 || height == 0) return engine::fail("{}: {}", path.string(), "Image width or height is zero");
  // Dividing avoids the overflow that width * height * 4 could have. For 2 × 2 pixels, 15 bytes
  // give 15 / 4 / 2 = 1, less than 2, and fail; surplus bytes pass and are not written.
  if (rgba.size() / 4 / width < height) return engine::fail("{}: {}", path.string(), "fewer pixels than the size");
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
  if (!file) return engine::fail("{}: {}", path.string(), std::strerror(errno));
  std::setvbuf(file.get(), nullptr, _IOFBF, 8192);
  Encoder e;
  e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, on_error, on_warning);
  if (!e.png) return engine::fail("{}: {}", path.string(), "the PNG encoder was not made");
  e.info = png_create_info_struct(e.png);
  if (!e.info) return engine::fail("{}: {}", path.string(), "the PNG encoder was not made");
  // Nothing with a destructor is made between here and the end of the write.
  if (setjmp(png_jmpbuf(e.png))) return engine::fail("{}: {}", path.string(), e.error);
  png_init_io(e.png, file.get());
  // Quick compression with one filter: pictures are kept often and read rarely.
  png_set_compression_level(e.png, 1);
  png_set_filter(e.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(e.png, e.info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(e.png, e.info);
  // y widens to size_t before the multiplication, so offsets past 4 GiB do not wrap.
  for (std::uint32_t y = 0; y < height; ++y)
    png_write_row(e.png, rgba.data() + std::size_t{y} * width * 4);
  png_write_end(e.png, nullptr);
  // Bytes may still sit in the stream's buffer: flushing brings out a full disk here, and ferror
  // catches a write that failed earlier.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
    return engine::fail("{}: {}", path.string(), std::strerror(errno));
  // Ownership is given up before the close, so its result can be checked without Closer closing
  // the file a second time.
  std::FILE* f = file.release();
  if (std::fclose(f) != 0) return engine::fail("{}: {}", path.string(), std::strerror(errno));
  return {};
}

// Splits the half into sign, 5 exponent bits and 10 mantissa bits, clamps, then applies the sRGB
// curve. 0x3800 has exponent 14 and mantissa 0, so x = 0.5, s is about 0.735 and the byte is 188.
std::uint8_t half_to_byte(std::uint16_t half) {
  const int exponent = (half >> 10) & 0x1f;
  const int mantissa = half & 0x3ff;
  double x;
  // Exponent 0 means zero or a subnormal, with no implied leading 1: the mantissa counts steps of
  // 2^-24.
  if (exponent == 0)
    x = std::ldexp(mantissa, -24);
  else if (exponent == 31)
    x = INFINITY;
  else
    x = (1.0 + mantissa / 1024.0) * std::ldexp(1.0, exponent - 15);
  if (half & 0x8000) x = -x;
  x = x < 0 ? 0 : (x > 1 ? 1 : x);  // NaN patterns decode as infinity above, never reach here
  double s = x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
  double b = std::round(s * 255);
  return static_cast<std::uint8_t>(b > 255 ? 255 : (b < 0 ? 0 : b));
}

std::vector<std::uint8_t> halves_to_bytes(std::span<const std::uint8_t> halves) {
  // Only 65536 halves exist: one table serves the whole picture.
  static const auto table = [] {
    std::vector<std::uint8_t> t(65536);
    for (std::uint32_t h = 0; h < 65536; ++h) t[h] = half_to_byte(static_cast<std::uint16_t>(h));
    return t;
  }();
  // Two bytes make one, so an RGBA pixel of 8 bytes becomes 4; an odd last byte is dropped.
  std::vector<std::uint8_t> out(halves.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = table[halves[2 * i] | (std::uint32_t{halves[2 * i + 1]} << 8)];
  return out;
}

namespace {

double ms(std::chrono::nanoseconds d) { return static_cast<double>(d.count()) / 1e6; }

void spread(std::string& out, std::string_view name, const Spread& s) {
  double mean = s.count ? ms(s.sum) / static_cast<double>(s.count) : 0.0;
  out += fmt::format("{}_ms mean={:.4f} least={:.4f} most={:.4f} count={}\n", name, mean, ms(s.smallest),
                     ms(s.largest), s.count);
}

void passes(std::string& out, std::string_view group, const PassTimes& t) {
  // The order must match the indices of sum and most in PassTimes, since only the index ties a
  // name to its time.
  static constexpr std::string_view NAMES[7] = {"scene", "blend", "grade", "final", "shown", "total", "frame"};
  const double count = static_cast<double>(t.count ? t.count : 1);
  for (int i = 0; i < 7; ++i)
    out += fmt::format("{}_{}_ms mean={:.4f} most={:.4f} count={}\n", group, NAMES[i], t.sum[i] / count, t.most[i],
                       t.count);
}

}  // namespace

std::string counters_text(const platform::counters::Counters& runner, const StepTallies& steps,
                          const DrawTallies& drawing, const RunEnd& end) {
  std::string out;
  out += fmt::format("ended_by={}\n", end.ended_by);
  out += fmt::format("wall_seconds={:.2f}\n", end.wall_seconds);
  out += fmt::format("callbacks={}\n", runner.callbacks);
  out += fmt::format("game_frames={}\n", runner.steps);
  out += fmt::format("steps_drew={}\n", runner.hand_overs);
  out += fmt::format("catch_ups={} most_frames_at_once={} restarts={}\n", runner.multi_step_refreshes,
                     runner.most_steps, runner.clock_jumps);
  double rate = 0;
  // The rate covers simulated time from the window's start to the last refresh. With 660 steps, 60
  // of them before the window, over 10 seconds, it is 60. Without a window, or with no time passed
  // in it, the rate stays 0.
  if (runner.window_start && end.last_refresh > *runner.window_start) {
    double seconds = static_cast<double>((end.last_refresh - *runner.window_start).count()) / 1e9;
    rate = static_cast<double>(runner.steps - runner.steps_at_start) / seconds;
  }
  out += fmt::format("game_frames_a_second={:.4f}\n", rate);
  // The run's own pace: game frames played a second of real time.
  out += fmt::format("game_frames_a_real_second={:.4f}\n",
                     end.wall_seconds > 0 ? static_cast<double>(runner.steps) / end.wall_seconds : 0.0);
  spread(out, "cpu_step", steps.cpu_step);
  spread(out, "cpu_settle", steps.cpu_settle);
  spread(out, "cpu_drawing_wait", steps.cpu_drawing_wait);
  out += fmt::format("drawing_waits={} longest_drawing_wait_ms={:.4f}\n", steps.drawing_waits,
                     ms(steps.longest_drawing_wait));
  spread(out, "cpu_answer", steps.cpu_answer);
  spread(out, "cpu_draw", drawing.cpu_draw);
  spread(out, "cpu_draw_3d", drawing.cpu_draw_3d);
  spread(out, "cpu_ask", drawing.cpu_ask);
  const std::uint64_t asked = drawing.cpu_ask.count ? drawing.cpu_ask.count : 1;
  out += fmt::format("ask_draws mean={:.1f} most={}\n",
                     static_cast<double>(drawing.ask_draws_sum) / static_cast<double>(asked), drawing.ask_draws_most);
  out += fmt::format("card={} timed_passes={}\n", end.card, end.timed_passes);
  passes(out, "gpu", drawing.gpu);
  passes(out, "gpu_3d", drawing.gpu_3d);
  out += fmt::format("pictures_drawn={} pngs={}\n", drawing.pictures_drawn, drawing.pngs);
  out += fmt::format("pictures_again={}\n", drawing.pictures_again);
  out += fmt::format(
      "measured_refreshes={} measured_again={} measured_shown_from_held={} measured_drawn={} drawn_into_held={}\n",
      drawing.measured_refreshes, drawing.measured_again, drawing.measured_shown_from_held, drawing.measured_drawn,
      drawing.drawn_into_held);
  const double shown = static_cast<double>(drawing.gpu_shown_again_count);
  out += fmt::format("gpu_shown_again_ms mean={:.4f} count={}\n",
                     shown > 0 ? drawing.gpu_shown_again_sum / shown : 0.0, drawing.gpu_shown_again_count);
  // The line is left out when the optional is empty, so a printed 0 can be told from a check that
  // was not made.
  if (drawing.pictures_again_differ) out += fmt::format("pictures_again_differ={}\n", *drawing.pictures_again_differ);
  out += fmt::format("most_draws_a_picture={} things_left_out={} wholly_fogged_left_out={}\n",
                     drawing.most_draws_a_picture, drawing.things_left_out, drawing.wholly_fogged_left_out);
  out += fmt::format("sound_seconds={:.2f} sound_loudest={:.4f} sound_render_seconds={:.2f}\n", end.sound_seconds,
                     end.sound_loudest, end.sound_render_seconds);
  return out;
}

}  // namespace quellmoor_vantorel::headless
