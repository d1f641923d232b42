#pragma once
// The controllers of the game window: once per refresh `read` turns every
// SDL game controller, in order of first appearance, and the keys held in
// the window into pad readings in the console pad's bit order, then drives
// the front controller's outputs (rumble, or a DualSense's own reports and
// haptics) through the rumble thread.

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

#include <SDL.h>

#include "engine/core/src/controller.hpp"
#include "engine/core/src/controller_sound.hpp"
#include "engine/platform/src/controllers/rumble.hpp"
#include "engine/platform/src/runner.hpp"

namespace platform::controllers {

namespace keyboard {
// The pad bit of a key (an SDL scancode), or nothing.
std::optional<engine::controller::Buttons> button_of(std::uint32_t code);
}  // namespace keyboard

// A stick's two axes as SDL reads them (−1 … 1, y growing downward),
// clamped; a missing stick reads (0, 0).
std::pair<float, float> axes(SDL_GameController* controller, SDL_GameControllerAxis x, SDL_GameControllerAxis y);

// One known controller.
struct Pad {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;  // opened by us, closed when the pad goes
  float trigger_on = 0.75f;
  float trigger_off = 0.65f;
  bool left_trigger_held = false;
  bool right_trigger_held = false;
};

// The hysteresis of an analog trigger: held from trigger_on up, released
// from trigger_off down, else as it was.
bool trigger_held(float value, const Pad& pad, bool held);

// Builds the output for the front controller (tests give their own).
using MakeOutput = std::function<std::unique_ptr<rumble::Output>(SDL_GameController*, std::shared_ptr<engine::controller_sound::Feed>)>;
std::unique_ptr<rumble::Output> make_output(SDL_GameController* controller,
                                            std::shared_ptr<engine::controller_sound::Feed> feed);

class GameControllers final : public runner::Controllers {
 public:
  // Starts SDL's game controller support (SDL's own DualSense driver kept
  // from writing reports, so that one writer drives it); nothing when it
  // cannot start.
  static std::unique_ptr<GameControllers> open(rumble::RumbleTuning tuning, std::shared_ptr<rumble::PadWishes> wishes,
                                               std::shared_ptr<engine::controller_sound::Feed> feed);
  GameControllers(rumble::RumbleTuning tuning, std::shared_ptr<rumble::PadWishes> wishes,
                  std::shared_ptr<engine::controller_sound::Feed> feed, MakeOutput make = make_output);
  ~GameControllers() override;
  GameControllers(const GameControllers&) = delete;
  GameControllers& operator=(const GameControllers&) = delete;

  void read(std::vector<runner::PadInput>& readings) override;
  void key(std::uint8_t action, std::uint32_t code) override;
  void front(bool in_front) override;

  // The rumble link, for tests that watch what the thread is sent.
  struct Sent {
    virtual ~Sent() = default;
    virtual void output(bool some) = 0;
    virtual void set(const rumble::RumbleLevels& levels) = 0;
  };
  // Instead of the thread, sends go to `sent` (tests).
  void watch(Sent* sent) { watch_ = sent; }

  const std::vector<std::uint32_t>& held_keys() const { return held_keys_; }
  const std::vector<Pad>& pads() const { return pads_; }

 private:
  void output_step();
  void send(rumble::ToRumble message);

  std::vector<std::uint32_t> held_keys_;
  // The rumble side.
  int state_ = 0;  // 0 to build, 1 built for for_pad_, 2 off
  SDL_JoystickID for_pad_ = -1;
  std::optional<rumble::Link> link_;
  std::optional<rumble::RumbleLevels> last_sent_;
  std::shared_ptr<engine::controller_sound::Feed> feed_;
  feel::Tuning tuning_;
  std::shared_ptr<rumble::PadWishes> wishes_;
  MakeOutput make_;
  Sent* watch_ = nullptr;

  std::vector<Pad> pads_;
  std::vector<std::pair<SDL_JoystickID, int>> listed_;  // id and device index
  std::vector<runner::PadInput> scratch_;
  bool in_front_ = true;
  bool started_sdl_ = false;
};

}  // namespace platform::controllers
