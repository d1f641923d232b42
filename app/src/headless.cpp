// The windowless recorded run: the play driver stepped on a simulated screen
// clock, every refresh drawn off screen, chosen game frames kept as PNG
// pictures, and the whole run's sound and counters written at the end.
#include "app/src/headless.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "app/src/feel/record.hpp"
#include "app/src/headless/every_mix.hpp"
#include "app/src/headless/offline.hpp"
#include "app/src/headless/outputs.hpp"
#include "app/src/headless/recorded.hpp"
#include "app/src/headless/run_hdr.hpp"
#include "engine/gpu/src/renderer/hdr.hpp"
#include "app/src/inside.hpp"
#include "app/src/on_corve.hpp"
#include "app/src/play.hpp"
#include "app/src/play/sight.hpp"
#include "app/src/readout.hpp"
#include "app/src/watch.hpp"
#include "engine/core/src/black_level.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/hdr.hpp"
#include "engine/gpu/src/device.hpp"
#include "engine/gpu/src/flames.hpp"
#include "engine/gpu/src/picture.hpp"
#include "engine/platform/src/controllers/rumble.hpp"
#include "engine/platform/src/looping.hpp"
#include "engine/sound/src/render.hpp"
#include "engine/sound/src/wav.hpp"
#include "game/src/moments.hpp"
#include "game/src/saves/record.hpp"

namespace quellmoor_vantorel::headless {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::runner::PadInput;

// The pad script's one reading a refresh, or none without a script.
class ScriptPads final : public platform::runner::Controllers {
 public:
  explicit ScriptPads(std::optional<Recorded> script) : script_(std::move(script)) {}
  void read(std::vector<PadInput>& readings) override {
    if (script_) readings.push_back({script_->now(), 0, 0, 0, 0, 1});
  }
  void key(std::uint8_t, std::uint32_t) override {}
  void front(bool) override {}

 private:
  std::optional<Recorded> script_;
};

// The play driver held back while loads, saves or the renderer's record
// reader have answers out; after 20 s of real time the steps go on with
// what has arrived. A run keeping the controller-feel record is never held
// back and keeps every step's record for the controllers.
class Held final : public platform::runner::Game {
 public:
  Held(play::Play& play, std::optional<gpu::resources::Reader> reader, feel::record::Recorder* feel)
      : play_(play), reader_(std::move(reader)), feel_(feel) {}
  bool step(platform::runner::StepArgs args) override {
    const bool answer = play_.step(args);
    if (feel_) feel_->after_step(play_);
    return answer;
  }
  bool ready() override {
    if (feel_) return true;
    // The wait happens here, in real time, within the one refresh: letting
    // simulated refreshes pass while the answers come would make the steps'
    // timing depend on how fast the machine loads, and a run would not be
    // the same to the bit on a busy machine.
    for (;;) {
      const bool in = play_.saves.in_now() & play_.loads.in_now() & (!reader_ || reader_->loads_in());
      if (in) {
        waiting_since_.reset();
        return true;
      }
      const Clock::time_point now = Clock::now();
      if (!waiting_since_) waiting_since_ = now;
      if (now - *waiting_since_ >= OUTSTANDING_LIMIT) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  play::Play& play_;
  std::optional<gpu::resources::Reader> reader_;
  feel::record::Recorder* feel_;
  std::optional<Clock::time_point> waiting_since_;
};

// A store with no folder and no thread holding every save of `listed` as if
// just written, so that the run reads them and writes nothing beside them.
engine::save_files::Saves held_saves(const engine::save_files::Saves& listed, const fs::path& folder) {
  namespace save_files = engine::save_files;
  save_files::Saves held;
  // An empty listing first: a store is read only once a listing came.
  held.put(save_files::Listing{true, {}});
  for (const save_files::Entry& entry : listed.entries())
    held.put(save_files::Written{save_files::path(folder, entry.number), entry.number, entry.bytes, std::nullopt,
                                 std::nullopt});
  held.settle();
  return held;
}

double seconds_since(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// The card, with no window; its failure in the run's words.
engine::Result<gpu::device::Gpu> card() {
  gpu::device::Opened card = gpu::device::Gpu::headless();
  if (auto* failed = std::get_if<gpu::device::GpuFailure>(&card)) {
    if (failed->step == gpu::device::Step::adapter) return engine::fail("no graphics card available ({})", failed->text);
    return engine::fail("the graphics card would not open ({})", failed->text);
  }
  return std::get<gpu::device::Gpu>(std::move(card));
}

}  // namespace

std::optional<std::string> size_refusal(std::uint32_t width, std::uint32_t height, std::uint32_t most_side,
                                        std::string_view card) {
  if (width == 0 || height == 0)
    return fmt::format("--size {}x{}: a picture is at least 1 pixel wide and 1 pixel high", width, height);
  if (width > most_side || height > most_side)
    return fmt::format("--size {}x{}: the graphics card ({}) makes pictures of at most {} pixels a side", width, height,
                       card, most_side);
  return std::nullopt;
}

engine::Status run(const Options& o) { return run(o, {}); }

engine::Status run(const Options& o, const Refreshed& refreshed) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::seconds(o.deadline_secs);

  // No refresh is drawn before the first game step: a picture of game frame
  // 0 would never come, and is refused before anything is written.
  if (std::find(o.at.begin(), o.at.end(), 0) != o.at.end()) {
    return engine::fail("--at 0: game frame 0 is never drawn; the first picture can be of game frame 1");
  }

  // A screen's refresh rate, refused before anything is written: a screen
  // that never refreshes, or one far faster than any made, has no time step.
  if (o.screen_hz < 1 || o.screen_hz > SCREEN_HZ_MOST) {
    return engine::fail("--screen-hz {}: a screen refreshes from 1 to {} times a second", o.screen_hz, SCREEN_HZ_MOST);
  }

  // 0. The picture's size, refused before anything is written: no side of
  // 0, none past what the card makes (asked of the card, opened first).
  if (auto refused = size_refusal(o.width, o.height, std::numeric_limits<std::uint32_t>::max(), {}))
    return engine::fail("{}", *refused);
  auto opened = card();
  if (!opened) return std::move(opened).take_error();
  gpu::device::Gpu& gpu = *opened;
  if (auto refused = size_refusal(o.width, o.height, gpu.device.limits().max_texture_dimension_2d, gpu.name))
    return engine::fail("{}", *refused);

  // 1. The output folder.
  {
    std::error_code ec;
    fs::create_directories(o.out, ec);
    if (ec || !fs::is_directory(o.out)) return engine::fail("{}: {}", o.out.string(), ec ? ec.message() : "not a folder");
  }

  // 2-3. Settings and saves.
  const fs::path settings_file = (o.app_dir ? *o.app_dir : o.out) / "settings.txt";
  engine::settings::Settings settings = inside::settings(settings_file);
  engine::save_files::Saves saves = o.app_dir ? engine::save_files::Saves::open(*o.app_dir / "saves")
                                              : engine::save_files::Saves{};
  if (o.load_save) {
    const fs::path folder = o.saves ? *o.saves : (o.app_dir ? *o.app_dir : o.out) / "saves";
    engine::save_files::Saves listed = engine::save_files::Saves::open(folder);
    listed.settle();
    if (!listed.listed()) return engine::fail("{}: the saves were not read", folder.string());
    const engine::save_files::Entry* chosen = listed.find(*o.load_save);
    if (!chosen) return engine::fail("--load-save: no save {} in {}", *o.load_save, folder.string());
    // The load would refuse it and the run play on at the load screen: a
    // save that does not read ends the run here, as a missing one does.
    if (auto read = game::saves::record::Save::from_bytes(chosen->bytes); !read)
      return engine::fail("--load-save: {}: {}: not loaded",
                          engine::save_files::path(folder, *o.load_save).string(), read.error());
    saves = held_saves(listed, folder);
  }

  // 4-5. Looks and the simulated HDR screen.
  const gpu::flames::Flames flames = gpu::flames::Flames::from_settings(settings);
  const engine::looks::Looks looks = engine::looks::Looks::from_settings(settings);
  std::optional<RunHdr> run_hdr;
  if (o.hdr)
    run_hdr = RunHdr::make(engine::hdr::Hdr::from_settings(settings), engine::black_level::BlackLevel::from_settings(settings),
                           engine::hdr::Looks::from_settings(settings), o.hdr->first, o.hdr->second);

  // 6. The controller-feel record: the carried feel file under the settings.
  const auto rumble = platform::controllers::rumble::RumbleTuning::from_settings(settings);
  std::optional<feel::record::Recorder> feel_steps;
  if (o.feel_log) {
    std::optional<std::string> feel_text;
    if (auto carried = inside::file("feel-playing.txt"))
      if (auto text = engine::files::read_text(*carried, engine::files::TEXT_BOUND)) feel_text = std::move(*text);
    feel_steps = feel::record::Recorder::with(feel_text, settings);
  }

  // 7. The play driver with its sound kept for rendering afterwards.
  auto made = play::Play::make(o.data, std::move(settings), std::move(saves), play::sound_out::Kept{});
  if (!made) return std::move(made).take_error();
  std::unique_ptr<play::Play> owned = std::move(*made);
  play::Play& play = *owned;

  // 8-9. Designs and finer map pictures.
  play.world.chars.on_corve.designs = on_corve::read(play.settings, (o.app_dir ? *o.app_dir : o.out) / "on-corve");
  if (const char* finished = std::getenv("QM_MAPS_FINISHED"); finished && *finished)
    play.follow_clear_maps(finished, true);
  else if (auto maps = inside::file("maps"))
    play.follow_clear_maps(*maps, true);

  // 10. The simulated screen has room above white.
  if (run_hdr && run_hdr->mode != engine::hdr::OFF) play.two_d->from_drawing.extended_range = true;
  // The chosen save is the one the automatic load takes after the logos.
  if (o.load_save) play.world.save_choice = {.present = true, .number = *o.load_save};

  // 11. Named values and the sound log.
  if (o.named) {
    if (engine::Status s = play.record_named(*o.named, game::moments::moments(), game::moments::values); !s)
      return s;
  }
  if (o.sound_log) {
    if (engine::Status s = play.record_sounds(*o.sound_log); !s) return s;
  }

  // 12. The pad script.
  std::optional<Recorded> script;
  if (o.pads) {
    auto lines = Recorded::read(*o.pads);
    if (!lines) return std::move(lines).take_error();
    script = Recorded{std::move(*lines), play.steps};
  }

  // 13. The card was opened first, for its limits.

  // 14. The off-screen drawing.
  Keep keep{o.at, o.from, o.every};
  const bool hdr_target = run_hdr.has_value();
  auto offline = std::make_unique<Offline>(gpu, o.data, play.two_d, play.steps, o.out, std::move(keep), o.width,
                                           o.height, hdr_target, o.measure_from, o.check_again);
  Offline& drawing = *offline;
  gpu::renderer::set_flames(drawing.renderer, flames);

  // 15. The still readout beside the picture, with example readings.
  if (o.readout && *o.readout != 0) {
    const readout::Example readings = readout::example();
    const auto columns = gpu::picture::columns(play.two_d->shown_values.picture, o.width, o.height, std::nullopt);
    gpu::renderer::set_readout(drawing.renderer, readout::still(*o.readout, o.readout_left, {o.width, o.height}, columns, readings,
                                                                drawing.renderer.gpu.device));
  }

  // 16. The simulated screen's HDR and the looks.
  if (run_hdr) {
    gpu::renderer::set_hdr(drawing.renderer, run_hdr->look());
    drawing.renderer.frame_state.room = run_hdr->now;
  }
  drawing.run_hdr = std::move(run_hdr);
  drawing.looks = looks;

  // 17. The every-mix walk, with the looks read again from the play driver's settings.
  drawing.every_mix = EveryMix::wanted(o, engine::hdr::Looks::from_settings(play.settings), deadline);

  // 18. The play driver's loads follow the renderer's reader; its waits go to the drawing.
  const gpu::resources::Reader reader = drawing.renderer.resources.loader.reader;
  play.draw_with(std::make_unique<gpu::resources::Reader>(reader));
  drawing.waits = play.keep_waits();

  // 19. The watch.
  if (o.watch) {
    auto made = watch::Watch::make(*o.watch, o.watch_pictures, drawing.renderer);
    if (!made) return std::move(made).take_error();
    drawing.watch = std::move(*made);
  }
  // "EVERY_MIX=list" ends the process: the writers' buffers are written out first.
  if (drawing.every_mix) {
    drawing.every_mix->before_ending = [&play, &drawing] {
      for (engine::Status s : {play.end_named(), play.end_sound_log(),
                               drawing.watch ? drawing.watch->end() : engine::Status{}})
        if (!s) engine::log::line("headless", "{}", s.error());
    };
  }

  // 20. The flare's sight answers read the renderer's.
  play.read_sight(std::make_shared<play::sight::OfSight>(drawing.renderer.sight));

  // 21. The frame driver on the game's step clock.
  platform::looping::Looping looping = platform::looping::Looping::with_clock(
      engine::pace::FrameClock::with(engine::pace::FrameClock::WINDOW_PERIOD, engine::pace::FrameClock::WINDOW_CATCH_UP),
      {std::make_unique<ScriptPads>(std::move(script)), std::make_unique<Held>(play, reader, feel_steps ? &*feel_steps : nullptr), std::move(offline)});

  // The refresh loop on the simulated clock.
  const std::chrono::nanoseconds refresh =
      o.screen_hz <= 1 ? std::chrono::nanoseconds(1'000'000'000) : std::chrono::nanoseconds(1'000'000'000 / o.screen_hz);
  std::string_view ended_by = "frames";
  std::optional<std::uint64_t> printed;
  std::chrono::nanoseconds last_refresh{0};
  for (std::uint64_t j = 0; looping.runner.counters.steps < o.frames; ++j) {
    if (Clock::now() >= deadline) {
      ended_by = "deadline";
      break;
    }
    last_refresh = refresh * static_cast<std::int64_t>(j);
    const Clock::time_point refresh_start = Clock::now();
    looping.frame({last_refresh, last_refresh + refresh});
    if (refreshed) refreshed(looping.runner.counters.steps, Clock::now() - refresh_start);
    if (drawing.failure) return engine::fail("{}", *drawing.failure);
    if (drawing.watch && drawing.watch->failure) return engine::fail("{}", *drawing.watch->failure);
    // A stopped game is the play driver's failure, worded as the game gave it.
    if (play.host.wishes.stopped) return engine::fail("{}", *play.host.wishes.stopped);
    // A record the game needs that would not read ends the run, named.
    if (play.host.wishes.unread) return engine::fail("{}", *play.host.wishes.unread);
    const std::uint64_t counted = looping.runner.counters.steps;
    if ((counted == 1 || counted % 10 == 0) && printed != counted) {
      printed = counted;
      const double epoch =
          std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
      std::fprintf(stderr, "[fc-frame] %llu at=%.3f\n", static_cast<unsigned long long>(counted), epoch);
    }
  }

  // Listed game frames no picture was kept of, or whose picture shows a
  // later game frame, are said, not dropped.
  for (const std::string& line : drawing.pictured.said(o.at, looping.runner.counters.steps))
    engine::log::line("headless", "{}", line);

  // The ending.
  if (drawing.watch) {
    if (engine::Status s = drawing.watch->end(); !s) return s;
  }
  const double wall = seconds_since(start);
  if (engine::Status s = play.end_named(); !s) return s;
  if (engine::Status s = play.end_sound_log(); !s) return s;
  const Clock::time_point sound_start = Clock::now();
  auto* kept = std::get_if<play::sound_out::Kept>(&play.sound);
  if (!kept) return engine::fail("internal error: entered unreachable code: the headless run keeps its sound offline");
  if (feel_steps) {
    if (engine::Status s = feel_steps->write(*o.feel_log, kept->steps, play.mixer, rumble.values()); !s) return s;
  }
  engine_sound::wav::Wav wav;
  wav.samples = engine_sound::render::render_offline(std::move(kept->steps), play.mixer.samples, play.mixer.streams);
  float loudest = 0;
  for (float v : wav.samples) loudest = std::max(loudest, std::abs(v));
  if (engine::Status s = wav.write(o.out / "sound.wav"); !s) return s;

  StepTallies steps{play.cpu_step, play.cpu_settle, play.cpu_drawing_wait, play.cpu_answer};
  steps.drawing_waits = drawing.tallies.drawing_waits;
  steps.longest_drawing_wait = drawing.tallies.longest_drawing_wait;
  RunEnd end;
  end.card = gpu.name;
  end.timed_passes = drawing.renderer.timer.has_value();
  end.ended_by = ended_by;
  end.sound_seconds = static_cast<double>(wav.samples.size()) / 2.0 / 48000.0;
  end.sound_loudest = loudest;
  end.wall_seconds = wall;
  end.sound_render_seconds = seconds_since(sound_start);
  end.last_refresh = last_refresh;
  const std::string text = counters_text(looping.runner.counters, steps, drawing.tallies, end);
  if (engine::Status s = engine::files::write_replacing(o.out / "counters.txt", text); !s)
    return engine::fail("counters.txt: {}", s.error());
  std::fputs(text.c_str(), stderr);
  return {};
}

}  // namespace quellmoor_vantorel::headless
