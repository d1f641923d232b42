#pragma once
// The headless run's drawing: every refresh is drawn into an off-screen
// target by the same renderer the window uses, and chosen game frames are
// read back and kept as numbered PNG pictures in the output folder.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/headless/every_mix.hpp"
#include "app/src/headless/outputs.hpp"
#include "app/src/headless/run_hdr.hpp"
#include "app/src/play.hpp"
#include "app/src/previews.hpp"
#include "app/src/watch.hpp"
#include "app/src/window/beside.hpp"
#include "app/src/window/draw.hpp"
#include "app/src/x_note.hpp"
#include "engine/gpu/src/again.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/kept_read.hpp"
#include "engine/gpu/src/renderer.hpp"
#include "engine/gpu/src/tally.hpp"
#include "engine/platform/src/runner.hpp"

namespace quellmoor_vantorel::headless {

// How long the run waits, in real time, for what the loaders, the saves or
// the grounding have outstanding before it goes on with what has come.
inline constexpr std::chrono::seconds OUTSTANDING_LIMIT{20};

// Which game frames are kept as pictures: the listed ones, or from `from` on
// every `every` game frames (0 counts as 1). A game frame is kept once at most.
struct Keep {
  std::vector<std::uint64_t> at;
  std::uint64_t from = 0;
  std::uint64_t every = 60;

  bool wants(std::uint64_t game_frame) const;
};

class Offline final : public platform::runner::Draw {
 public:
  // Builds the renderer over `data` and a `width` × `height` target
  // (half-float with `hdr`, else 8-bit RGBA). With `check_again` every
  // picture shown again is compared with the one before it and with the
  // frame drawn afresh.
  Offline(gpu::device::Gpu gpu, const std::filesystem::path& data, std::shared_ptr<play::TwoD> two_d,
          std::shared_ptr<const std::uint64_t> steps, std::filesystem::path out, Keep keep, std::uint32_t width,
          std::uint32_t height, bool hdr, std::uint64_t measure_from, bool check_again = false);

  void draw(const platform::runner::DrawArgs& args) override;
  void handed_over(const engine::scene::Frame& current) override;
  bool ready_for(const platform::runner::Runner&) override { return true; }

  gpu::renderer::Renderer renderer;
  DrawTallies tallies;
  // A picture that could not be written: the run ends with it.
  std::optional<std::string> failure;
  // The pictures of the listed game frames (`Keep::at`).
  Pictured pictured;

  // What the run gives once it is made: the simulated HDR screen, the looks
  // read from the settings, the every-mix walk (taken at the first
  // refresh), the watch and the play driver's record of its waits.
  std::optional<RunHdr> run_hdr;
  engine::looks::Looks looks;
  std::optional<EveryMix> every_mix;
  std::optional<watch::Watch> watch;
  std::shared_ptr<std::vector<play::Waited>> waits;

 private:
  // The game's display settings, looks, HDR and note become the renderer's
  // when they changed.
  void follow_settings(play::TwoD& two_d);
  void follow_hdr(const play::ForDrawing& values);
  // Whether this refresh's picture is kept (before drawing, or at the end
  // where a kept game frame is used up).
  bool keeps(std::uint64_t game_frame);
  // The renderer's latest GPU pass times, each taken once, into the groups.
  void pass_times(bool drew_3d);
  void keep_picture(std::uint64_t game_frame);
  // Lays the held picture on the target as `way` says, drawing it first
  // unless it is shown as it was held.
  void again(const gpu::again::Way& way, bool repeat, std::uint64_t game_frame, bool measured);
  gpu::device::ReadBack read_target();
  // Counts and says a picture again that differs from the one before it.
  void compare(const gpu::device::ReadBack& before, const gpu::device::ReadBack& after, std::uint64_t game_frame,
               std::string_view how);
  double shown_ms();
  // With a watch: the picture drawn as names, shaken and plain, tallied,
  // and its lines written.
  void watched(const platform::runner::DrawArgs& args, std::uint64_t game_frame);
  void names_into_tally(const gpu::tally::Sized& sized);

  gpu::device::Offscreen target_;
  gpu::again::Again again_;
  gpu::device::ReadBuffer read_buffer_;
  // The Options' place previews, drawn over the picture (made without a renderer of their own).
  previews::Previews previews_;
  bool check_again_ = false;
  std::shared_ptr<play::TwoD> two_d_;
  std::shared_ptr<const std::uint64_t> steps_;
  std::filesystem::path out_;
  Keep keep_;
  std::uint64_t measure_from_ = 0;
  std::optional<std::uint64_t> last_kept_;
  bool pending_keep_ = false;
  window::InForce held_;
  std::optional<window::LooksTriple> looks_triple_;
  x_note::NoteDraw note_;
};

}  // namespace quellmoor_vantorel::headless
