// Feeds arbitrary text to the feel file's grammar, as a feel file and as the
// settings' "feel." keys: every field must stay within its range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/src/feel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::settings::Settings settings;
  settings.set("feel.sound.step-metal", text.substr(0, text.find('\n')));
  auto feel = quellmoor_vantorel::feel::Feel::from_studio(text, settings);
  if (!feel) __builtin_trap();
  for (const auto& part : feel->parts) {
    if (part.strength > 200 || part.ring < 10 || part.ring > 1000 || part.sharp > 100) __builtin_trap();
  }
  for (const auto& trigger : feel->triggers) {
    if (trigger.give < 1 || trigger.force < 1 || trigger.force > 8 || trigger.buzz < 1) __builtin_trap();
  }
  for (const auto& sound : feel->sounds) {
    if (sound.length < 20 || sound.length > 1500 || sound.shape > 5) __builtin_trap();
  }
  return 0;
}
