/*
 * Turns the frame-rate setting into text and back, and steps it round its choices. Reading
 * compares against the text that writing makes, so both share one spelling.
 */
#include "engine/core/src/window.hpp"

#include <iterator>

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"

namespace engine::window {
namespace {

}  // namespace

std::string FrameRate::key() const {
  if (!rate) return "native";
  return fmt::format("{}", *rate);
}

FrameRate::Choice FrameRate::stepped(bool chosen, std::uint32_t rate, int direction) {
  constexpr int count = 1 + static_cast<int>(std::size(CHOICES));
  // Index 0 stands for native and i + 1 for CHOICES[i]. From native with direction -1, (0 - 1 + 5)
  // % 5 = 4 gives CHOICES[3], which is 30.
  int index = 0;
  if (chosen) {
    for (int i = 0; i < count - 1; ++i) {
      if (CHOICES[i] == rate) index = i + 1;
    }
  }
  // A true modulo: stepping back from native lands on the last choice.
  const int to = ((index + direction % count) % count + count) % count;
  if (to == 0) return Choice{};
  return Choice{true, CHOICES[to - 1]};
}

FrameRate FrameRate::from_setting(std::optional<std::string_view> value) {
  if (!value) return FrameRate{};
  const std::string_view text = engine::setting_values::trim(*value);
  if (text == "native") return FrameRate{};
  for (std::uint32_t choice : CHOICES) {
    const FrameRate candidate{choice};
    // The match is on exact decimal text, so "060" is logged and gives native.
    if (text == candidate.key()) return candidate;
  }
  log::line("settings", "{}={}: native, 240, 120, 60 or 30: native kept", FRAME_RATE_KEY, text);
  return FrameRate{};
}

}  // namespace engine::window
