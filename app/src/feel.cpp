#include "app/src/feel.hpp"

#include <algorithm>
#include <cctype>

namespace quellmoor_vantorel::feel {

Feel Feel::from_studio(const std::optional<std::string>& text, const engine::settings::Settings& settings) {
  Feel feel;
  feel.text = text;
  if (const auto value = settings.get("feel")) {
    std::string lower(*value);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    feel.on = lower != "off";
  }
  return feel;
}

void Steps::after_step(Steps& steps, play::Play& play, platform::controllers::rumble::PadWishes& wishes,
                       bool& feel_changed) {
  const auto& vibration = play.world.vibration;
  wishes.small_on = vibration.motor0_on ? 1 : 0;
  wishes.large = vibration.motor1_level;
  // The feel file's effects are not read yet: the motors play plainly.
  wishes.feel.reset();
  if (!steps.on) {
    play.feel.effects.reset();
    if (feel_changed) play.feel.sound_feels.clear();
  }
  feel_changed = false;
}

}  // namespace quellmoor_vantorel::feel
