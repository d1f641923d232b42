#pragma once
// The audio output: the renderer taken to the speakers through SDL2's audio,
// rendering from the library's callback, with a watcher thread, the "sound
// keeper", that notices a device that stopped playing, keeps the renderer's
// clock moving while there is none, and opens the output again when one
// comes back. The game thread only hands steps over through the step ring
// and frees what comes back through the trash ring.
//
// The renderer's clock stands while no game step covers the next buffer, and
// starts again once the steps lead it by the device offset: the first step
// and every step after a stall (a long load, a hidden window) then keep their
// 50 ms lead, so no event is late. While the game's window is off the screen
// and no step has come for thirty game steps, the output also fades out over
// 10 ms and holds, and fades in again when steps come; leaving that hold in a
// short run of steps pulls the streams back by the drift, so that voice lines
// stay with the picture.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/src/controller_sound.hpp"
#include "engine/core/src/result.hpp"
#include "engine/sound/src/render.hpp"
#include "engine/sound/src/ring.hpp"
#include "engine/sound/src/steps.hpp"

namespace engine_sound::device {

enum class SampleFormat { F32, I16, Other };

// The default output device's stream format as the library reports it.
struct Format {
  std::uint32_t rate = 48000;
  std::uint16_t channels = 2;
  SampleFormat sample = SampleFormat::F32;
  std::string name = "F32";  // the format's name, for the refusal
};

// What `output` answers: the stream to open.
struct Output {
  std::uint32_t rate = 48000;
  std::uint16_t channels = 2;
};

// The render callback's view of one device buffer.
using Callback = std::function<void(float* buffer, std::size_t count, std::uint16_t channels)>;

// A running output stream; dropping it closes the device.
struct Stream {
  virtual ~Stream() = default;
  // Whether the library says the device stopped playing (it was removed).
  virtual bool stopped() { return false; }
  // Pauses the stream.
  virtual void pause() {}
};

// The audio library: the one seam to SDL2, faked in tests.
struct Backend {
  virtual ~Backend() = default;
  // The default device's format, or the library's error text; none when
  // there is no output device.
  virtual engine::Result<std::optional<Format>> default_format() = 0;
  // An interleaved 32-bit float stream at the output's rate and channels,
  // started, calling `callback` from the library's audio thread.
  virtual engine::Result<std::unique_ptr<Stream>> start(const Output& output, Callback callback) = 0;
};

// The SDL2 backend (SDL's audio is initialised on first use).
std::shared_ptr<Backend> sdl_backend();

// The counters shared between the callback, the keeper and the game thread.
struct Status {
  std::atomic<std::uint64_t> callbacks{0}, late_events{0}, most_late{0}, starved_calls{0}, errors{0},
      trash_dropped{0}, held_frames{0}, renderer_now{0}, playback_clock{0}, steps_handed{0};
};

// Set by the platform shell while the game's window is off the screen; the
// callback reads it without a lock.
using WindowOff = std::shared_ptr<std::atomic<bool>>;
// The controller-sound tap's destination.
using Feed = std::shared_ptr<engine::controller_sound::Feed>;

// Whether the output is asked to play zeros (QM_SILENT=1). Read on the
// thread that opens the output, never on the keeper's: the environment may
// be changed meanwhile by another thread (the drawing sets its own
// variables as it starts), and a read beside that change is a data race.
bool silent_asked();

// Everything the render callback needs; one mutex guards it, which the
// callback only ever tries.
struct Player {
  explicit Player(std::uint32_t rate, Feed feed = nullptr, WindowOff window_off = nullptr,
                  bool muted = silent_asked());

  std::mutex mutex;
  render::Renderer renderer;
  std::vector<float> scratch;
  std::shared_ptr<ring::Shared<steps::Step>> steps_in;
  std::shared_ptr<ring::Shared<render::Trash>> trash_out;
  std::shared_ptr<Status> status;
  std::uint32_t rate = 48000;
  std::uint64_t lead = 2400;  // the steps' offset: how far ahead they must be to start again
  bool held = true;           // the clock stands until the first step
  bool muted = false;
  std::optional<std::chrono::steady_clock::time_point> first_play;
  Feed feed;
  WindowOff window_off;
  // The window-off hold (frame counts add with saturation).
  double step_frames = 0.0;            // output frames per game step
  std::uint64_t run_limit = 0;         // thirty game steps
  std::uint64_t gap = 0;               // frames since the last call that received a step
  std::uint64_t run = 0;               // the current regular run of steps
  double drift = 0.0;                  // in a short run: frames played less step frames received
  float ramp_step = 0.0f;              // gain change per frame: 10 ms
  float gain = 1.0f;
  bool off_held = false;               // held for the window
  std::uint64_t rewind = 0;            // frames the streams move back, carried out at once
  // The tap's frames and marks handed to the feed, reserved up front.
  std::vector<engine::controller_sound::Frame> tap_out;
  std::vector<std::pair<std::uint32_t, engine::controller_sound::Mark>> marks_out;

  // Takes the waiting steps; answers how many.
  std::size_t take_steps();
  // Moves the renderer's trash into the trash ring (a full ring drops the item here).
  void move_trash();
};

// One device buffer: the callback's work after the lock was taken.
void fill(Player& player, float* buffer, std::size_t count, std::uint16_t channels,
          std::chrono::steady_clock::time_point stamp);
// The callback: tries the lock and plays zeros when it is busy.
void callback(Player& player, float* buffer, std::size_t count, std::uint16_t channels);

// The default device's stream, or the error text.
engine::Result<Output> output(Backend& backend, std::optional<std::uint32_t> rate);

// The texts the keeper writes.
inline constexpr std::string_view NO_SOUND = "no sound ({}): the sound plays on unheard until the computer has an output";
inline constexpr std::string_view STOPPED =
    "the sound device stopped playing ({:.1f} s while the game ran): opening the computer's output again";
inline constexpr std::string_view PLAYING = "playing on the computer's output";

// The keeper's timing, shortened by tests.
struct Timing {
  std::chrono::milliseconds tick{250};
  std::chrono::milliseconds stop_after{2000};
  std::chrono::milliseconds retry{1000};
  // The opening's limit: the format query and the first stream's start.
  std::chrono::milliseconds first_wait{20000};
  // How long ending the device waits for the keeper, from when its end was
  // asked, before leaving it behind: a keeper ends in some tens of
  // milliseconds, and the whole program's end must stay short.
  std::chrono::milliseconds end_wait{500};
};

// The text written when the keeper does not end in time.
inline constexpr std::string_view LEFT_BEHIND = "the sound keeper did not end in {} s: left to end on its own";

class Opening;

// What the play driver keeps: the keeper and the game thread's ring ends.
// An audio library that stops answering never holds its owner: the opening
// is followed without waiting and given up after its limit, and ending
// waits a bounded time, leaving a hung keeper behind with everything it
// holds kept alive until it ends.
class Device {
 public:
  // Asks the default output for its format and opens it (or plays unheard
  // at 48 kHz without one) on the keeper's thread; waits at most
  // `first_wait` for that first attempt.
  static engine::Result<std::unique_ptr<Device>> open(std::shared_ptr<Backend> backend = sdl_backend(),
                                                      Timing timing = {});
  // The same, with the controller-sound feed the tap goes to (none: no tap)
  // and the window-off flag (none: the window counts as on the screen).
  static engine::Result<std::unique_ptr<Device>> open(Feed feed, WindowOff window_off,
                                                      std::shared_ptr<Backend> backend = sdl_backend(),
                                                      Timing timing = {});
  // Asks the keeper to end without waiting for it (the window's closing
  // asks every part at once, so that their ends overlap).
  void begin_end();
  // Asks the keeper to end unless that was asked already, waits for it until
  // `end_by`, then leaves it behind.
  ~Device();
  // The instant the end waits for the keeper until: `end_wait` after its end
  // was first asked; none before.
  std::optional<std::chrono::steady_clock::time_point> end_by() const;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  std::uint32_t rate() const { return rate_; }
  steps::Prepare prepare() const { return steps::Prepare::for_device(rate_); }
  std::shared_ptr<ring::Shared<steps::Step>> steps;
  std::shared_ptr<ring::Shared<render::Trash>> trash;
  std::shared_ptr<Status> status;
  // The keeper's output is playing (for tests).
  bool playing() const;

  // The keeper thread's state, shared with it.
  struct Keeper;

 private:
  friend class Opening;
  Device() = default;

  std::shared_ptr<Keeper> keeper_;
  std::thread thread_;
  std::uint32_t rate_ = 48000;
  std::optional<std::chrono::steady_clock::time_point> end_asked_;
};

// A device on its way: the keeper's first attempt (the library's format
// query and the first stream's start, which can hang with a sound server
// that accepts and never answers) runs on its thread while the owner goes
// on, so that the window serves its events meanwhile.
class Opening {
 public:
  // Starts the keeper; fails only when its thread cannot start ("the
  // sound's keeper: {}").
  static engine::Result<Opening> begin(Feed feed, WindowOff window_off, std::shared_ptr<Backend> backend = sdl_backend(),
                                       Timing timing = {});
  Opening(Opening&& other) noexcept = default;
  Opening& operator=(Opening&& other) noexcept;
  Opening(const Opening&) = delete;
  Opening& operator=(const Opening&) = delete;
  // Given up while still on its way: the keeper is asked to stop and left to
  // end on its own, never waited for.
  ~Opening();

  // The device once the first attempt is over; the failure "the sound
  // device did not answer in {} s" once `first_wait` passed without it (the
  // keeper is then left to end on its own); none while it is on its way.
  // Answers once.
  std::optional<engine::Result<std::unique_ptr<Device>>> take();
  // Waits until `take` answers.
  engine::Result<std::unique_ptr<Device>> wait();

 private:
  Opening() = default;
  void give_up();

  std::shared_ptr<Device::Keeper> keeper_;
  std::thread thread_;
  std::future<std::shared_ptr<Player>> first_;
  std::chrono::steady_clock::time_point limit_;
  std::chrono::milliseconds first_wait_{0};
};

}  // namespace engine_sound::device
