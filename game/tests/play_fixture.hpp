#pragma once
// A World in play over the synthetic data folder: the first map entered,
// the player standing at the origin with full health, fixed control masks,
// and pad 0 set by hand for each step.

#include "engine/core/src/controller.hpp"
#include "game/tests/boot_fixture.hpp"

namespace game::testing {

namespace ctl = engine::controller;

inline constexpr ctl::Buttons ENTER = ctl::CROSS;
inline constexpr ctl::Buttons CANCEL = ctl::TRIANGLE;
inline constexpr ctl::Buttons SKIP = ctl::R2;
inline constexpr ctl::Buttons ACTION = ctl::CIRCLE;
inline constexpr ctl::Buttons LIGHT = ctl::L2;
inline constexpr ctl::Buttons PAUSE = ctl::START;
inline constexpr ctl::Buttons ITEM = ctl::SELECT;
inline constexpr ctl::Buttons MAP = ctl::L1;
inline constexpr ctl::Buttons OPTION = ctl::SQUARE;

struct Play : Host {
  Play() {
    world.map.name = "map0_s00";
    world.game_state = GameState::InGame;
    world.play_state = PlayState::Gameplay;
    world.corve.health = 409600;
    auto& o = world.options;
    o.control(Action::Enter) = ENTER;
    o.control(Action::Cancel) = CANCEL;
    o.control(Action::Skip) = SKIP;
    o.control(Action::Action) = ACTION;
    o.control(Action::Light) = LIGHT;
    o.control(Action::Pause) = PAUSE;
    o.control(Action::Item) = ITEM;
    o.control(Action::Map) = MAP;
    o.control(Action::Option) = OPTION;
    world.pads.assign(1, input::PadState{});
    world.clock.frames = 2;
    world.clock.delta_time = 136;
    world.clock.delta_time_uncapped = 136;
    world.text.widths.assign(84, 10);
    world.text.loaded = true;  // the font as if it had come
    world.text.texture = 1;
  }

  records::maps::Map& map() { return data->maps.maps[0]; }

  // Pad 0 for the next call: held and pressed buttons (a press also holds).
  void pad(ctl::Buttons pressed, ctl::Buttons held = 0) {
    auto& p = world.pads[0];
    p.pressed = pressed;
    p.held = held | pressed;
    p.repeat = pressed;
  }
  void no_pad() { pad(0); }
};

// A message text from its characters.
inline records::maps::Message message(std::string_view s) {
  records::maps::Message m;
  m.text.assign(s.begin(), s.end());
  m.text.push_back(0);
  return m;
}

}  // namespace game::testing
