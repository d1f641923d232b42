#pragma once
// A World over the synthetic data folder with a menu screen up: fixed
// control masks, the font's widths as if it had come, sound requests
// recorded, and pad 0 scripted by hand for each step. Steps are run the way
// the game step runs a screen: the screen's work, then the three counters
// the game step raises.

#include <vector>

#include "game/src/screens/options.hpp"
#include "game/src/screens/saves.hpp"
#include "game/tests/play_fixture.hpp"

namespace game::testing {

inline constexpr ctl::Buttons UP = input::GO_UP;
inline constexpr ctl::Buttons DOWN = input::GO_DOWN;
inline constexpr ctl::Buttons LEFT = input::GO_LEFT;
inline constexpr ctl::Buttons RIGHT = input::GO_RIGHT;

struct Menu : Host {
  explicit Menu(GameState state = GameState::Options, GameState from = GameState::MainMenu) : Host(false) {
    world.game_state = state;
    world.previous = from;
    auto& o = world.options;
    o.control(Action::Enter) = ENTER;
    o.control(Action::Cancel) = CANCEL;
    o.control(Action::Option) = OPTION;
    world.pads.assign(1, input::PadState{});
    world.text.widths.assign(84, 10);
    world.text.loaded = true;
    world.text.texture = 1;
    world.sound.requests.recording = true;
  }

  // Pad 0 for the next step: new presses (which also hold and repeat), and
  // buttons only held or only repeating.
  void pad(ctl::Buttons pressed, ctl::Buttons held = 0, ctl::Buttons repeat = 0) {
    auto& p = world.pads[0];
    p.pressed = pressed;
    p.held = held | pressed;
    p.repeat = repeat | pressed;
    p.menu_repeat = input::menu_word(p.repeat);
  }

  // One step of the options screen; the pad is let go afterwards.
  void options_step() {
    canvas.clear_step();
    game::screens::options::update(world, io);
    raise();
    pad(0);
  }
  // One step of the save screen, with the listing and the loads settled
  // first (as the play driver settles them before each step).
  void saves_step() {
    loads.settle();
    saves.settle();
    canvas.clear_step();
    game::screens::saves::update(world, io);
    raise();
    pad(0);
  }
  // Runs the options screen until its main page takes input, with the
  // highlight's wait after entering run out.
  void to_main_page() {
    for (int i = 0; i < 12 && world.steps[0] != game::screens::options::MAIN_OPTIONS; ++i) {
      world.skip_count = 0;
      options_step();
    }
    for (int i = 0; i < 8; ++i) options_step();
  }
  void raise() {
    for (std::size_t i : {3u, 4u, 10u}) ++world.steps[i];
  }

  // The menu sounds (effects) and the sound requests since the last call.
  std::vector<std::uint16_t> effects() {
    std::vector<std::uint16_t> out;
    for (const auto& [at, n] : world.sound.requests.recorded_effects) out.push_back(n);
    world.sound.requests.recorded_effects.clear();
    return out;
  }
  std::vector<std::uint16_t> requests() { return std::exchange(world.sound.requests.recorded, {}); }
};

}  // namespace game::testing
