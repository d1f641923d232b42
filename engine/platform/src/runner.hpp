#pragma once
// The seams by which the platform shell drives the game, the drawing and the
// controllers, and the state the frame loop keeps between screen refreshes.
// The shell never calls the game, the renderer or the controllers directly:
// the application implements these interfaces (its game object and play
// driver, its drawing objects, its controller layer), and the frame loop and
// the windowless recorded run drive them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/pace.hpp"
#include "engine/core/src/scene.hpp"
#include "engine/platform/src/counters.hpp"

namespace platform::runner {

using Instant = engine::pace::Instant;

// One controller's reading: buttons in the console pad's bit order (bit 28
// home, bit 29 touch pad), the sticks (−1 … 1) and whether the pad is a
// connected controller (0 for the keyboard-only pad).
struct PadInput {
  engine::controller::Buttons buttons = 0;
  float left_x = 0, left_y = 0, right_x = 0, right_y = 0;
  std::uint8_t connected = 0;
  bool operator==(const PadInput&) const = default;
};

// The host's frame counter the game step reads: game steps the clock let
// happen since the game last took the count.
struct HostClock {
  std::uint32_t elapsed = 0;
  // One more step let happen; saturates instead of wrapping.
  void add_one() {
    if (elapsed != UINT32_MAX) elapsed += 1;
  }
};

// What one game step is handed.
struct StepArgs {
  HostClock& host;              // the step takes `elapsed` and sets it to 0
  engine::scene::Frame& frame;  // the spare frame the step fills
  std::span<const PadInput> readings;
};

// What one drawing is handed.
struct DrawArgs {
  Instant at;  // when the picture will be shown
  const engine::scene::Frames& frames;
  float blend;   // 0 … 1 between the previous and the current frame
  bool stepped;  // a frame was handed over during this refresh
};

struct Runner;

// The game object.
class Game {
 public:
  virtual ~Game() = default;
  // Takes one game step. True: nothing to hand over (stepping goes on);
  // false: the spare frame holds a new frame description.
  virtual bool step(StepArgs args) = 0;
  // Whether a step may be taken now; false stops stepping for this refresh.
  virtual bool ready() = 0;
  // The window is closing: what the object handed to other threads is asked
  // to end now, before any object's end waits for its own, so that their
  // waits overlap. Its end follows.
  virtual void ending() {}
};

// The drawing object.
class Draw {
 public:
  virtual ~Draw() = default;
  // Draws the picture for one refresh.
  virtual void draw(const DrawArgs& args) = 0;
  // A new frame description was handed over; `current` is the new current one.
  virtual void handed_over(const engine::scene::Frame& current) = 0;
  // Whether a new frame may be handed over now; false keeps a finished step
  // waiting in the spare frame.
  virtual bool ready_for(const Runner& runner) = 0;
  // The window is closing, as for the game object.
  virtual void ending() {}
};

// The controller layer.
class Controllers {
 public:
  virtual ~Controllers() = default;
  // Appends this refresh's readings to the emptied list.
  virtual void read(std::vector<PadInput>& readings) = 0;
  // A keyboard key changed: action 0 pressed, 1 released, 2 every key
  // released (the application left the front; `code` means nothing then).
  // `code` is the window library's physical key code, carried whole.
  virtual void key(std::uint8_t action, std::uint32_t code) = 0;
  // The application came to the front or left it.
  virtual void front(bool front) = 0;
};

// No controllers: no readings, keys and fronts ignored.
class NoControllers final : public Controllers {
 public:
  void read(std::vector<PadInput>&) override {}
  void key(std::uint8_t, std::uint32_t) override {}
  void front(bool) override {}
};

// What lives between refreshes.
struct Runner {
  engine::scene::Frame spare;      // the frame the next game step fills
  engine::scene::Frames frames;    // previous and current
  std::vector<PadInput> readings;  // refilled each refresh
  engine::pace::FrameClock clock;
  counters::Counters counters;
  HostClock host;
  std::optional<Instant> previous_step;  // the step before the last handed over
  std::optional<Instant> last_step;      // the last handed-over step
  std::optional<Instant> waiting_step;   // a finished step still in `spare`

  // Empty frames and readings, every counter 0, no step instants.
  static Runner with_clock(engine::pace::FrameClock clock);

  // The fraction between the last two handed-over steps at `at`: 1 with
  // fewer than two steps or two at one instant, 0 before the last, rising
  // to 1 one step interval after it.
  float blend_at(Instant at) const;
};

}  // namespace platform::runner
