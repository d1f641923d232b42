#include "engine/sound/src/device.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>

#include "engine/core/src/log.hpp"
#include "engine/core/src/threads.hpp"

namespace engine_sound::device {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t SCRATCH_VALUES = 8192;

// ---- SDL2 ----

struct SdlStream : Stream {
  SDL_AudioDeviceID id = 0;
  Callback callback;
  std::uint16_t channels = 2;
  ~SdlStream() override {
    if (id != 0) SDL_CloseAudioDevice(id);
  }
  // SDL stops a device that was removed; that stands for the disconnect notice.
  bool stopped() override { return SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED; }
  void pause() override { SDL_PauseAudioDevice(id, 1); }
};

void sdl_callback(void* user, Uint8* bytes, int length) {
  auto* s = static_cast<SdlStream*>(user);
  s->callback(reinterpret_cast<float*>(bytes), static_cast<std::size_t>(length) / sizeof(float), s->channels);
}

struct Sdl : Backend {
  bool ready() {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  engine::Result<std::optional<Format>> default_format() override {
    if (!ready()) return engine::fail("{}", SDL_GetError());
    if (SDL_GetNumAudioDevices(0) == 0 && SDL_GetCurrentAudioDriver() == nullptr) return std::optional<Format>{};
    char* name = nullptr;
    SDL_AudioSpec spec{};
    // Drivers that cannot tell their default format (dummy, disk) get a
    // 48 kHz stereo float stream.
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0) return std::optional<Format>{Format{}};
    SDL_free(name);
    Format f;
    f.rate = spec.freq > 0 ? static_cast<std::uint32_t>(spec.freq) : 48000;
    f.channels = spec.channels > 0 ? spec.channels : 2;
    // SDL converts to the device's own format, so the stream is always float.
    f.sample = SampleFormat::F32;
    return std::optional<Format>{f};
  }
  engine::Result<std::unique_ptr<Stream>> start(const Output& output, Callback callback) override {
    if (!ready()) return engine::fail("the sound device: {}", SDL_GetError());
    auto stream = std::make_unique<SdlStream>();
    stream->callback = std::move(callback);
    stream->channels = output.channels;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(output.rate);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(output.channels);
    want.samples = 512;
    want.callback = sdl_callback;
    want.userdata = stream.get();
    SDL_AudioSpec have{};
    stream->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (stream->id == 0) return engine::fail("the sound device: {}", SDL_GetError());
    SDL_PauseAudioDevice(stream->id, 0);
    if (SDL_GetAudioDeviceStatus(stream->id) != SDL_AUDIO_PLAYING)
      return engine::fail("starting the sound device: {}", SDL_GetError());
    return std::unique_ptr<Stream>(std::move(stream));
  }
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// One game step in seconds.
constexpr double STEP_SECONDS = 0.016717562;

enum class Mode { Normal, Ramp, Held };

// The window-off hold for one buffer of `frames` after `n` steps came:
// the mode, and for a ramp the gain before it and its signed step. The
// drift counts only frames that play: none while the clock stands for
// want of steps (`stalled`).
struct Gain {
  Mode mode = Mode::Normal;
  float from = 1.0f, step = 0.0f;
};
Gain window_hold(Player& p, std::size_t n, std::uint64_t frames, bool stalled) {
  const bool off = p.window_off && p.window_off->load(std::memory_order_relaxed);
  const double h = p.step_frames;
  const std::uint64_t gap = n == 0 ? p.gap : 0;
  p.run = static_cast<double>(gap) < 2.0 * h ? saturating_add(p.run, frames) : 0;
  bool short_run = false;
  float target = 1.0f;
  if (!off && !p.off_held) {
    p.drift = 0.0;
    p.gap = saturating_add(gap, frames);
  } else {
    short_run = p.run < p.run_limit;
    if (short_run) p.drift -= h * static_cast<double>(n);
    else p.drift = 0.0;
    if (p.off_held) {
      p.off_held = (p.drift > 0.0 && off) || n == 0;
      p.gap = saturating_add(gap, frames);
      if (p.run >= p.run_limit || p.off_held) {
        target = p.off_held ? 0.0f : 1.0f;
      } else {
        // Leaving the hold inside a short run: the streams go back by the drift.
        p.rewind = static_cast<std::uint64_t>(std::llround(std::max(p.drift, 0.0)));
        p.drift = 0.0;
      }
    } else {
      p.off_held = gap >= p.run_limit;
      p.gap = saturating_add(gap, frames);
      target = p.off_held ? 0.0f : 1.0f;
    }
  }
  if (p.gain == target) {
    if (!p.off_held && short_run && !stalled) p.drift += static_cast<double>(frames);
    return {p.off_held ? Mode::Held : Mode::Normal, p.gain, 0.0f};
  }
  const float step = p.off_held ? -p.ramp_step : p.ramp_step;
  const Gain ramp{Mode::Ramp, p.gain, step};
  p.gain = std::clamp(p.gain + step * static_cast<float>(frames), 0.0f, 1.0f);
  if (short_run && !stalled) p.drift += static_cast<double>(frames);
  return ramp;
}

// Hands the tap of this call to the controllers' feed.
void hand_tap(Player& p) {
  const auto& r = p.renderer;
  p.tap_out.clear();
  for (const auto& t : r.tap_frames) p.tap_out.push_back({t.mono, t.left, t.right});
  p.marks_out.clear();
  for (const auto& [at, mark] : r.marks) p.marks_out.emplace_back(static_cast<std::uint32_t>(at), mark);
  p.feed->push_with(p.rate, p.tap_out, p.marks_out);
}

}  // namespace

std::shared_ptr<Backend> sdl_backend() { return std::make_shared<Sdl>(); }

bool silent_asked() {
  const char* silent = std::getenv("QM_SILENT");
  return silent != nullptr && std::strcmp(silent, "1") == 0;
}

Player::Player(std::uint32_t r, Feed f, WindowOff off, bool silent)
    : renderer(r),
      scratch(SCRATCH_VALUES, 0.0f),
      steps_in(std::make_shared<ring::Shared<steps::Step>>(ring::STEPS_CAPACITY)),
      trash_out(std::make_shared<ring::Shared<render::Trash>>(ring::TRASH_CAPACITY)),
      status(std::make_shared<Status>()),
      rate(r),
      lead(static_cast<std::uint64_t>(std::llround(r * 0.05))),
      feed(std::move(f)),
      window_off(std::move(off)),
      step_frames(r * STEP_SECONDS),
      run_limit(static_cast<std::uint64_t>(std::ceil(30.0 * r * STEP_SECONDS))),
      ramp_step(1.0f / (static_cast<float>(r) * 0.01f)) {
  renderer.deferred_frees = true;
  tap_out.reserve(SCRATCH_VALUES / 2);
  marks_out.reserve(16);
  muted = silent;
}

std::size_t Player::take_steps() {
  std::size_t n = 0;
  while (auto step = steps_in->pop()) {
    renderer.latest_end = std::max(renderer.latest_end, step->end);
    renderer.steps.push_back(std::move(*step));
    ++n;
  }
  return n;
}

void Player::move_trash() {
  for (auto& item : renderer.trash) {
    if (!trash_out->push(item)) status->trash_dropped.fetch_add(1, std::memory_order_relaxed);
  }
  renderer.trash.clear();
}

void fill(Player& p, float* buffer, std::size_t count, std::uint16_t channels, Clock::time_point stamp) {
  const std::size_t n = p.take_steps();
  const std::uint16_t ch = std::max<std::uint16_t>(channels, 1);
  const std::size_t frames = count / ch;
  if (p.scratch.size() < 2 * frames) p.scratch.resize(2 * frames, 0.0f);
  auto& r = p.renderer;
  // The clock stands while no step covers this buffer, and moves again once
  // the steps lead it by the device offset.
  const std::uint64_t now = r.now;
  if (p.held) {
    p.held = r.latest_end < saturating_add(now, p.lead);
  } else {
    p.held = r.latest_end < saturating_add(now, frames);
  }
  const Gain gain = window_hold(p, n, frames, p.held);
  if (p.rewind != 0) {
    for (auto& s : r.streams) s.position = std::max(s.position - s.step * static_cast<double>(p.rewind), s.start);
    p.rewind = 0;
  }
  const std::span<float> out(p.scratch.data(), 2 * frames);
  if (p.held || gain.mode == Mode::Held) {
    std::fill(out.begin(), out.end(), 0.0f);
    p.status->held_frames.fetch_add(frames, std::memory_order_relaxed);
  } else {
    r.render(out);
    if (gain.mode == Mode::Ramp) {
      for (std::size_t f = 0; f < frames; ++f) {
        const float g = std::clamp(gain.from + gain.step * static_cast<float>(f), 0.0f, 1.0f);
        out[2 * f] *= g;
        out[2 * f + 1] *= g;
      }
    }
    if (r.tap_written && !p.muted && p.feed) hand_tap(p);
  }
  for (std::size_t f = 0; f < frames; ++f) {
    const float left = out[2 * f], right = out[2 * f + 1];
    float* frame = buffer + f * ch;
    if (ch == 1) {
      frame[0] = (left + right) * 0.5f;
    } else {
      frame[0] = left;
      frame[1] = right;
      for (std::uint16_t c = 2; c < ch; ++c) frame[c] = 0.0f;
    }
  }
  std::fill(buffer + frames * ch, buffer + count, 0.0f);
  if (p.muted) std::fill(buffer, buffer + count, 0.0f);
  p.move_trash();
  auto& s = *p.status;
  s.callbacks.fetch_add(1, std::memory_order_relaxed);
  s.late_events.store(r.late_events, std::memory_order_relaxed);
  s.most_late.store(r.most_late, std::memory_order_relaxed);
  s.starved_calls.store(r.starved_calls, std::memory_order_relaxed);
  s.renderer_now.store(now, std::memory_order_relaxed);
  if (!p.first_play) p.first_play = stamp;
  s.playback_clock.store(
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(stamp - *p.first_play).count()),
      std::memory_order_relaxed);
}

void callback(Player& p, float* buffer, std::size_t count, std::uint16_t channels) {
  const auto stamp = Clock::now();
  std::unique_lock lock(p.mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    std::fill(buffer, buffer + count, 0.0f);
    return;
  }
  fill(p, buffer, count, channels, stamp);
}

engine::Result<Output> output(Backend& backend, std::optional<std::uint32_t> rate) {
  auto format = backend.default_format();
  if (!format) return engine::fail("the sound device's settings: {}", format.error());
  if (!*format) return engine::fail("no sound output device");
  const Format& f = **format;
  if (f.sample == SampleFormat::I16) return engine::fail("the sound device plays {}, not 32-bit floating point", f.name);
  if (f.sample != SampleFormat::F32) return engine::fail("the sound device's settings: {}", f.name);
  return Output{rate.value_or(f.rate), f.channels};
}

// The keeper thread's state. The thread holds it, so a keeper left behind
// by its device keeps the library, the player and the stream alive until it
// ends of its own accord.
struct Device::Keeper {
  std::shared_ptr<Backend> backend;
  Timing timing;
  Feed feed;
  WindowOff window_off;
  bool muted = false;              // read where the opening began
  std::shared_ptr<Player> player;  // made on the thread once the format is known
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;   // under the mutex
  bool ended = false;  // under the mutex
  std::atomic<bool> playing{false};

  void ask_stop() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
  }
  // The body of "sound keeper": the first attempt, whose player goes to
  // `started`, then the watch loop until stopped.
  void run(std::promise<std::shared_ptr<Player>>& started);
  void keep(std::optional<Output> first, std::string first_error, std::promise<std::shared_ptr<Player>>& started);
};

bool Device::playing() const { return keeper_->playing.load(); }

engine::Result<std::unique_ptr<Device>> Device::open(std::shared_ptr<Backend> backend, Timing timing) {
  return open(nullptr, nullptr, std::move(backend), timing);
}

engine::Result<std::unique_ptr<Device>> Device::open(Feed feed, WindowOff window_off, std::shared_ptr<Backend> backend,
                                                     Timing timing) {
  auto opening = Opening::begin(std::move(feed), std::move(window_off), std::move(backend), timing);
  if (!opening) return std::move(opening).take_error();
  return opening->wait();
}

engine::Result<Opening> Opening::begin(Feed feed, WindowOff window_off, std::shared_ptr<Backend> backend,
                                       Timing timing) {
  auto keeper = std::make_shared<Device::Keeper>();
  keeper->backend = std::move(backend);
  keeper->timing = timing;
  keeper->feed = std::move(feed);
  keeper->window_off = std::move(window_off);
  keeper->muted = silent_asked();
  auto started = std::make_shared<std::promise<std::shared_ptr<Player>>>();
  Opening opening;
  opening.first_ = started->get_future();
  opening.first_wait_ = timing.first_wait;
  opening.limit_ = Clock::now() + timing.first_wait;
  try {
    opening.thread_ = engine::threads::start("sound keeper", [keeper, started] { keeper->run(*started); });
  } catch (const std::system_error& e) {
    return engine::fail("the sound's keeper: {}", e.what());
  }
  opening.keeper_ = std::move(keeper);
  return opening;
}

Opening& Opening::operator=(Opening&& other) noexcept {
  if (this != &other) {
    give_up();
    keeper_ = std::move(other.keeper_);
    thread_ = std::move(other.thread_);
    first_ = std::move(other.first_);
    limit_ = other.limit_;
    first_wait_ = other.first_wait_;
  }
  return *this;
}

Opening::~Opening() { give_up(); }

void Opening::give_up() {
  if (!keeper_) return;
  // The library may still hang in the first attempt: nothing here waits for it.
  keeper_->ask_stop();
  if (thread_.joinable()) thread_.detach();
  keeper_.reset();
}

std::optional<engine::Result<std::unique_ptr<Device>>> Opening::take() {
  if (!keeper_) return std::nullopt;
  if (first_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    if (Clock::now() < limit_) return std::nullopt;
    // The library's format query and first start can hang with the sound
    // server: the keeper is left to end on its own once the library answers.
    give_up();
    return engine::Result<std::unique_ptr<Device>>(engine::fail(
        "the sound device did not answer in {} s", std::chrono::duration<double>(first_wait_).count()));
  }
  std::unique_ptr<Device> d(new Device());
  const std::shared_ptr<Player> player = first_.get();
  d->keeper_ = std::move(keeper_);
  d->thread_ = std::move(thread_);
  d->rate_ = player->rate;
  d->steps = player->steps_in;
  d->trash = player->trash_out;
  d->status = player->status;
  return engine::Result<std::unique_ptr<Device>>(std::move(d));
}

engine::Result<std::unique_ptr<Device>> Opening::wait() {
  if (keeper_) (void)first_.wait_until(limit_);
  if (auto taken = take()) return std::move(*taken);
  return engine::fail("the sound device was given up");
}

void Device::begin_end() {
  if (end_asked_) return;
  end_asked_ = Clock::now();
  keeper_->ask_stop();
}

std::optional<std::chrono::steady_clock::time_point> Device::end_by() const {
  if (!end_asked_) return std::nullopt;
  return *end_asked_ + keeper_->timing.end_wait;
}

Device::~Device() {
  begin_end();
  Keeper& k = *keeper_;
  bool ended = false;
  {
    std::unique_lock lock(k.mutex);
    ended = k.wake.wait_until(lock, *end_by(), [&] { return k.ended; });
  }
  if (ended) {
    thread_.join();
    return;
  }
  engine::log::line("sound", LEFT_BEHIND, std::chrono::duration<double>(k.timing.end_wait).count());
  thread_.detach();
}

void Device::Keeper::run(std::promise<std::shared_ptr<Player>>& started) {
  auto described = output(*backend, std::nullopt);
  player = std::make_shared<Player>(described ? described->rate : 48000, feed, window_off, muted);
  std::optional<Output> good;
  std::string error;
  if (described) good = *described;
  else error = described.error();
  keep(good, error, started);
  // SDL keeps per-thread state (its error text) for threads it did not make
  // and frees it only when asked: this thread asks before it ends.
  SDL_TLSCleanup();
  std::lock_guard lock(mutex);
  ended = true;
  wake.notify_all();
}

void Device::Keeper::keep(std::optional<Output> first, std::string first_error,
                          std::promise<std::shared_ptr<Player>>& started) {
  std::unique_ptr<Stream> stream;
  std::optional<std::string> printed;
  Player& p = *player;
  Status& s = *p.status;
  auto start_stream = [&](const Output& out) -> engine::Result<std::unique_ptr<Stream>> {
    return backend->start(out, [shared = player](float* buffer, std::size_t count, std::uint16_t channels) {
      callback(*shared, buffer, count, channels);
    });
  };
  auto report = [&](const std::string& text) {
    if (printed == text) return;
    engine::log::line("sound", NO_SOUND, text);
    printed = text;
  };
  if (first) {
    auto opened = start_stream(*first);
    if (opened) stream = std::move(*opened);
    else report(opened.error());
  } else {
    report(first_error);
  }
  Clock::time_point last_attempt = Clock::now();
  playing = stream != nullptr;
  // The stop test's reference is taken before the opener goes on, so steps
  // the game hands from then on count against it.
  Clock::time_point reference = Clock::now();
  std::uint64_t reference_steps = s.steps_handed.load(), reference_calls = s.callbacks.load();
  started.set_value(player);
  std::uint64_t offset = 0;
  bool attempt_due = false;
  bool paused = false;  // the running stream was paused for its device's loss
  for (;;) {
    {
      std::unique_lock lock(mutex);
      if (wake.wait_for(lock, timing.tick, [&] { return stop; })) break;
    }
    const auto now = Clock::now();
    if (stream && !paused && stream->stopped()) {
      // The device went away: pause the stream and count it; the stop test
      // below notices that the callbacks no longer come.
      stream->pause();
      s.errors.fetch_add(1, std::memory_order_relaxed);
      paused = true;
    }
    const std::uint64_t calls = s.callbacks.load(), handed = s.steps_handed.load();
    if (stream) {
      if (calls != reference_calls || handed == reference_steps) {
        reference = now;
        reference_steps = handed;
        reference_calls = calls;
        continue;
      }
      if (now - reference < timing.stop_after || handed - reference_steps < 30) continue;
      const double seconds = std::chrono::duration<double>(now - reference).count();
      engine::log::line("sound", STOPPED, seconds);
      stream.reset();
      playing = false;
      {
        std::lock_guard lock(p.mutex);
        const auto& r = p.renderer;
        offset = r.now > r.latest_end ? r.now - r.latest_end : 0;
      }
      attempt_due = true;
    }
    // Unheard: the renderer runs on to where the steps have got to, so voices
    // end, streams run out and trash comes back on time.
    {
      std::lock_guard lock(p.mutex);
      p.take_steps();
      auto& r = p.renderer;
      const std::size_t piece = std::max<std::size_t>(p.scratch.size() / 2, 1);  // frames: half the scratch
      while (r.now < saturating_add(r.latest_end, offset)) {
        const std::uint64_t left = saturating_add(r.latest_end, offset) - r.now;
        const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece));
        r.render(std::span<float>(p.scratch.data(), 2 * frames));
        p.move_trash();
      }
      p.held = false;
    }
    if (attempt_due || now - last_attempt >= timing.retry) {
      attempt_due = false;
      last_attempt = now;
      auto described = output(*backend, p.rate);
      auto opened = described ? start_stream(*described) : engine::Result<std::unique_ptr<Stream>>(engine::fail("{}", described.error()));
      if (opened) {
        stream = std::move(*opened);
        paused = false;
        playing = true;
        engine::log::line("sound", PLAYING);
        printed.reset();
        reference = Clock::now();
        reference_steps = s.steps_handed.load();
        reference_calls = s.callbacks.load();
      } else {
        report(opened.error());
      }
    }
  }
  stream.reset();
}

}  // namespace engine_sound::device
