#pragma once
// The controller feel: what the companion tool's feel file and the
// settings' "feel." keys make the controllers do beside the console's two
// motors, and the steps that carry it with the motors to the controllers
// after every game step. Reading the feel file is not built yet: until it
// is, a feel is on or off only, kept with the text it comes from, and the
// controllers get the console's motors alone.

#include <optional>
#include <string>

#include "app/src/play.hpp"
#include "engine/core/src/settings.hpp"
#include "engine/platform/src/controllers/rumble.hpp"

namespace quellmoor_vantorel::feel {

struct Feel {
  bool on = true;
  std::optional<std::string> text;
  bool operator==(const Feel&) const = default;

  // Off when the settings' "feel" is "off" (in any case); else the feel of
  // the text (the built-in one without).
  static Feel from_studio(const std::optional<std::string>& text, const engine::settings::Settings& settings);
};

// The feel's running state between steps.
struct Steps {
  bool on = false;
  std::uint32_t counter = 0;  // the vibration requests made

  // Clears the running values.
  void restart() { counter = 0; }

  // After a game step: the step's motor values and feel into the
  // controllers' cell; the play driver's feel tables follow the feel.
  // `feel_changed` is read and cleared.
  static void after_step(Steps& steps, play::Play& play, platform::controllers::rumble::PadWishes& wishes,
                         bool& feel_changed);
};

}  // namespace quellmoor_vantorel::feel
