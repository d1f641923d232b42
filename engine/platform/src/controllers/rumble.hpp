#pragma once
// Rumble: the console game's two motor levels, and the feel the application
// adds, carried from the main thread to the front controller by a thread
// named "rumble" that owns every output, so that a slow or failing device
// never stalls a frame. A failed output is let go and built again later
// with a doubling delay.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/settings.hpp"
#include "engine/platform/src/controllers/cable.hpp"
#include "engine/platform/src/controllers/dualsense.hpp"
#include "engine/platform/src/controllers/feel.hpp"

namespace platform::controllers::rumble {

using Instant = std::chrono::nanoseconds;  // since the clock's own start

// The rumble keys of the settings.
struct RumbleTuning {
  bool on = true;
  float big = 4.5f;
  std::uint8_t small = 10;
  std::uint8_t thump = 40;

  static RumbleTuning from_settings(const engine::settings::Settings& settings);
  feel::Tuning values() const { return {big, small, thump}; }
};

// What the application wishes of the controllers after each step.
struct PadWishes {
  std::optional<feel::State> feel;
  std::optional<feel::Tuning> tuning_update;
  std::uint8_t small_on = 0;  // bit 0: the console's small motor
  std::uint8_t large = 0;     // the console's large motor, 0..255
};

// What one set message carries.
struct RumbleLevels {
  std::optional<feel::State> feel;
  float big = 0, small = 0;  // 0..1
  feel::Tuning tuning;
  std::uint8_t small_on = 0, large = 0;
  bool operator==(const RumbleLevels&) const = default;
};

// The levels of the console's motors under the tuning in force.
RumbleLevels levels_of(const feel::Tuning& tuning, const PadWishes& wishes);

// An output the thread holds.
class Output {
 public:
  virtual ~Output() = default;
  // Applies the levels: the time until the next wake, or an error text.
  virtual engine::Result<Instant> apply(const RumbleLevels& levels, Instant now) = 0;
  // Stops and releases what plays; errors are dropped.
  virtual void let_go() = 0;
};

// A controller's own rumble (low frequency = big, high = small), played for
// 30 s and renewed after 24 s, so an unchanged level never runs out.
class Motor final : public Output {
 public:
  using Play = std::function<engine::Status(std::uint16_t low, std::uint16_t high, std::uint32_t ms)>;
  explicit Motor(Play play) : play_(std::move(play)) {}
  // The SDL game controller with this instance id, looked up at each use so
  // that a controller the main thread closed is never touched.
  static std::unique_ptr<Motor> of_controller(std::int32_t instance_id);

  engine::Result<Instant> apply(const RumbleLevels& levels, Instant now) override;
  void let_go() override;

 private:
  Play play_;
  std::uint16_t low_ = 0, high_ = 0;
  std::optional<Instant> started_;
};

// The opening of the DualSense's sound device, behind a seam for tests.
using CableOpener = std::function<engine::Result<std::unique_ptr<cable::Cable>>(std::shared_ptr<feel::Sound>)>;

// A DualSense driven through its own reports, light, trigger and haptics.
class DualSense final : public Output {
 public:
  DualSense(dualsense::Hid& hid, std::shared_ptr<feel::Sound> sound, CableOpener opener = cable::open)
      : hid_(hid), sound_(std::move(sound)), opener_(std::move(opener)) {}
  ~DualSense() override { let_go(); }

  engine::Result<Instant> apply(const RumbleLevels& levels, Instant now) override;
  void let_go() override;

  bool opened() const { return reports_.has_value(); }
  const feel::Pass& pass() const { return pass_; }

 private:
  void drop_cable() {
    cable_.reset();
    retry_at_.reset();
  }
  dualsense::Hid& hid_;
  std::shared_ptr<feel::Sound> sound_;
  CableOpener opener_;
  std::optional<dualsense::Reports> reports_;
  feel::Pass pass_;
  feel::Wireless wireless_;
  std::unique_ptr<cable::Cable> cable_;
  std::optional<Instant> retry_at_;
  bool told_ = false;
};

// A message to the thread: a new output (none: let go), or new levels.
struct NewOutput {
  std::unique_ptr<Output> output;
};
using ToRumble = std::variant<NewOutput, RumbleLevels>;
struct Empty {};

// The thread's state between wakes.
struct Keeper {
  std::unique_ptr<Output> held;
  RumbleLevels levels;
  std::uint32_t failures = 0;
  std::optional<Instant> retry;

  // Takes the messages of one wake and applies the levels: the next wait.
  // `ask` is called when a failed output's retry time has come.
  Instant turn(std::vector<ToRumble>& messages, Instant now, const std::function<void()>& ask);
  void release();
};

// The retry delay after `failures` failures: 1, 2, 4 … 64 s.
Instant backoff(std::uint32_t failures);

// The main thread's link to the rumble thread.
struct Link {
  engine::channel::Sender<ToRumble> to;
  engine::channel::Receiver<Empty> ask_again;
  engine::channel::Receiver<Empty> done;
};

// Starts the thread "rumble".
std::optional<Link> start();
// Sends an output to let go, drops the sender and waits for the thread's
// end at most `limit` (the application gives it half a second).
void end(Link& link, std::chrono::milliseconds limit = std::chrono::milliseconds(500));

}  // namespace platform::controllers::rumble
