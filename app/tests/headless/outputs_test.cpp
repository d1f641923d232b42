/*
 * Checks the exact names, bytes and text that a headless run's output helpers produce, without a
 * run or a GPU: tallies and frame records are filled in by hand. Colours go from half floats to
 * sRGB bytes, and a written PNG is read back through libpng itself, so the writer is held against
 * an independent reader. Messages and the counters text are compared literally, which makes a
 * change of wording, rounding or line order show up here. The tests share no state, and only the
 * PNG one touches the disk.
 */
#include "app/src/headless/outputs.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace quellmoor_vantorel::headless::outputs_test {
namespace {

namespace fs = std::filesystem;

// Six digits is a least width, not a limit: 7 is padded to 000007, while 1234567 keeps its seven
// digits rather than being cut, so long runs still get distinct names.
TEST(Outputs, FrameNames) {
  EXPECT_EQ(frame_name(0), "frame-000000.png");
  EXPECT_EQ(frame_name(7), "frame-000007.png");
  EXPECT_EQ(frame_name(999999), "frame-999999.png");
  EXPECT_EQ(frame_name(1234567), "frame-1234567.png");
}

// Covers both branches of the sRGB curve, both clamps and rounding to the nearest byte. For 0x3800
// the exponent field is 14, so the value is 2^(14−15) = 0.5; the curve gives 1.055 × 0.5^(1/2.4) −
// 0.055 ≈ 0.7354, times 255 ≈ 187.52, hence 188 where truncation would give 187.
TEST(Outputs, HalvesBecomeSrgbBytes) {
  struct Case {
    std::uint16_t half;
    std::uint8_t byte;
  };
  const Case cases[] = {
      {0x3800, 188},  // 0.5
      {0x3c00, 255},  // 1
      {0x4000, 255},  // 2, clamped
      {0x7c00, 255},  // infinity
      {0x0000, 0},    {0x8000, 0},
      {0xb800, 0},    // −0.5, clamped
      {0x1800, 6},    // 1/512, below the linear limit: × 12.92
      // The slope to its last digits, past 1/512 and below the limit: 5.5
      // bytes would need a slope above 12.9248, 9.5 one below 12.9182.
      {0x180a, 6},    // 0.0019722: 6.4977
      {0x19e8, 10},   // 0.0028839: 9.5012
      {0x1a6a, 10},   // 0.0031319, just past the limit: the curve, 10.318
      {0x211f, 25},   // 0.0100021: the curve's 25.5 (the line would give 33)
      {0x0001, 0},    // the smallest subnormal
      {0x2e66, 89},   // about 0.1
  };
  for (const Case& c : cases) EXPECT_EQ(half_to_byte(c.half), c.byte) << std::hex << c.half;
  // One pixel of four halves, low byte first: 0x3800, 0x3c00, 0x0000 and 0xb800, that is 0.5, 1, 0
  // and −0.5. Reading the bytes the other way round would give quite different values.
  const std::uint8_t pixel[8] = {0x00, 0x38, 0x00, 0x3c, 0x00, 0x00, 0x00, 0xb8};
  EXPECT_EQ(halves_to_bytes(pixel), (std::vector<std::uint8_t>{188, 255, 0, 0}));
}

// Reads a PNG back with libpng as RGBA.
std::vector<std::uint8_t> read_png(const fs::path& path, std::uint32_t& width, std::uint32_t& height) {
  // libpng's simplified interface needs the struct zeroed and its version set before the first
  // call, or that call refuses it.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Failure comes back as an empty vector with width and height left alone, so a caller comparing
  // pixels sees a mismatch.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Must come after the header is read and before the buffer is sized: PNG_IMAGE_SIZE works from
  // this format, here 4 bytes a pixel whatever the file stores.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows. No background is needed because alpha is kept,
  // and no colour map because the format has none.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return pixels;
}

TEST(Outputs, WritesPngsAndNamesFailures) {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("outputs-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<std::uint8_t> rgba(5 * 3 * 4);
  // The product wraps at 256 (37 × 7 = 259 becomes 3), but 7 is odd and there are only 60 bytes,
  // so no two are equal. Swapped channels or rows would therefore show, as would a lost alpha.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(write_png(dir / "a.png", 5, 3, rgba).ok());
  std::uint32_t w = 0, h = 0;
  EXPECT_EQ(read_png(dir / "a.png", w, h), rgba);
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(h, 3u);

  // A zero width is refused even with a full buffer. The rfind from position 0 tests only that the
  // message starts with the path, leaving the reason after it free.
  auto zero = write_png(dir / "b.png", 0, 3, rgba);
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.error().rfind((dir / "b.png").string() + ": ", 0), 0u);
  // The parent folder does not exist and is not made by the writer; the system's own reason
  // follows the path.
  auto missing = write_png(dir / "no" / "c.png", 5, 3, rgba);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), (dir / "no" / "c.png").string() + ": No such file or directory");
  fs::remove_all(dir);
}

// Each listed game frame is pictured as itself, or said: kept at a later
// refresh (records were still coming in), or not drawn at all.
TEST(Outputs, AListedFrameIsSaidUnlessPicturedAsItself) {
  Pictured p;
  p.drawn_at(10);
  p.kept_at(10);
  p.drawn_at(20);  // its picture waits a refresh
  p.kept_at(21);
  // Out of order and with 20 twice on purpose: the notes come back in ascending order, one for
  // each frame. Frame 10 was kept at its own number and gets none; 15 lies before the end at 25
  // but was never drawn, and 30 lies past it.
  const std::vector<std::uint64_t> listed{30, 20, 10, 15, 20};
  EXPECT_EQ(p.said(listed, 25),
            (std::vector<std::string>{
                "--at 15: not pictured: its refresh ran the game frame after it too, and is drawn at its last",
                "--at 20: pictured at game frame 21 (frame-000021.png): records were still coming in at its refresh",
                "--at 30: not pictured: the run ended at game frame 25"}));
}

TEST(Outputs, CountersText) {
  platform::counters::Counters runner;
  runner.callbacks = 65;
  runner.steps = 64;
  runner.hand_overs = 60;
  runner.multi_step_refreshes = 2;
  runner.most_steps = 2;
  runner.clock_jumps = 1;
  runner.window_start = std::chrono::nanoseconds(0);
  // The steady rate leaves out steps taken before the window: (64 − 4) / 2 s = 30. The real rate
  // takes the whole run, 64 / 3.456 s ≈ 18.5185.
  runner.steps_at_start = 4;
  StepTallies steps;
  steps.cpu_step.add(std::chrono::microseconds(1500));
  steps.cpu_step.add(std::chrono::microseconds(500));
  steps.drawing_waits = 3;
  steps.longest_drawing_wait = std::chrono::microseconds(2250);
  DrawTallies drawing;
  drawing.cpu_ask.add(std::chrono::milliseconds(2));
  drawing.cpu_ask.add(std::chrono::milliseconds(4));
  // The number of asks is also the divisor for ask_draws: 5 draws over 2 asks gives the mean of
  // 2.5.
  drawing.ask_draws_sum = 5;
  drawing.ask_draws_most = 4;
  drawing.gpu.sum[0] = 3;
  drawing.gpu.most[0] = 2;
  // One count serves the whole row of GPU passes, so passes with no time still print count=2, and
  // the scene mean is 3 / 2 = 1.5.
  drawing.gpu.count = 2;
  drawing.pictures_drawn = 65;
  drawing.pngs = 2;
  RunEnd end{"lavapipe", true, "frames", 1.5, 0.25f, 3.456, 0.01, std::chrono::seconds(2)};
  const std::string text = counters_text(runner, steps, drawing, end);
  // Tallies that were never added to still print, with zeros and count=0 instead of a division by
  // zero, so the set of lines stays the same from run to run.
  const std::string want =
      "ended_by=frames\n"
      "wall_seconds=3.46\n"
      "callbacks=65\n"
      "game_frames=64\n"
      "steps_drew=60\n"
      "catch_ups=2 most_frames_at_once=2 restarts=1\n"
      "game_frames_a_second=30.0000\n"
      "game_frames_a_real_second=18.5185\n"
      "cpu_step_ms mean=1.0000 least=0.5000 most=1.5000 count=2\n"
      "cpu_settle_ms mean=0.0000 least=0.0000 most=0.0000 count=0\n"
      "cpu_drawing_wait_ms mean=0.0000 least=0.0000 most=0.0000 count=0\n"
      "drawing_waits=3 longest_drawing_wait_ms=2.2500\n"
      "cpu_answer_ms mean=0.0000 least=0.0000 most=0.0000 count=0\n"
      "cpu_draw_ms mean=0.0000 least=0.0000 most=0.0000 count=0\n"
      "cpu_draw_3d_ms mean=0.0000 least=0.0000 most=0.0000 count=0\n"
      "cpu_ask_ms mean=3.0000 least=2.0000 most=4.0000 count=2\n"
      "ask_draws mean=2.5 most=4\n"
      "card=lavapipe timed_passes=true\n"
      "gpu_scene_ms mean=1.5000 most=2.0000 count=2\n"
      "gpu_blend_ms mean=0.0000 most=0.0000 count=2\n"
      "gpu_grade_ms mean=0.0000 most=0.0000 count=2\n"
      "gpu_final_ms mean=0.0000 most=0.0000 count=2\n"
      "gpu_shown_ms mean=0.0000 most=0.0000 count=2\n"
      "gpu_total_ms mean=0.0000 most=0.0000 count=2\n"
      "gpu_frame_ms mean=0.0000 most=0.0000 count=2\n"
      "gpu_3d_scene_ms mean=0.0000 most=0.0000 count=0\n"
      "gpu_3d_blend_ms mean=0.0000 most=0.0000 count=0\n"
      "gpu_3d_grade_ms mean=0.0000 most=0.0000 count=0\n"
      "gpu_3d_final_ms mean=0.0000 most=0.0000 count=0\n"
      "gpu_3d_shown_ms mean=0.0000 most=0.0000 count=0\n"
      "gpu_3d_total_ms mean=0.0000 most=0.0000 count=0\n"
      "gpu_3d_frame_ms mean=0.0000 most=0.0000 count=0\n"
      "pictures_drawn=65 pngs=2\n"
      "pictures_again=0\n"
      "measured_refreshes=0 measured_again=0 measured_shown_from_held=0 measured_drawn=0 drawn_into_held=0\n"
      "gpu_shown_again_ms mean=0.0000 count=0\n"
      "most_draws_a_picture=0 things_left_out=0 wholly_fogged_left_out=0\n"
      "sound_seconds=1.50 sound_loudest=0.2500 sound_render_seconds=0.01\n";
  EXPECT_EQ(text, want);
  // This line appears only once the tally is above zero, directly after gpu_shown_again_ms; the
  // full text above has no trace of it.
  drawing.pictures_again_differ = 1;
  EXPECT_NE(counters_text(runner, steps, drawing, end).find("gpu_shown_again_ms mean=0.0000 count=0\n"
                                                           "pictures_again_differ=1\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quellmoor_vantorel::headless::outputs_test
