#pragma once
// Black Level, the final pass's pull of dark colours towards their luma:
// on or off, a COLOR amount per brightness level of the game, and its
// treatment of lit places, as read from the "black_level" settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::settings {
class Settings;
}

namespace engine::black_level {

inline constexpr std::int32_t COLOUR_LOW = -50;
inline constexpr std::int32_t COLOUR_HIGH = 100;
inline constexpr std::int32_t AMOUNT_HIGH = 24;

struct BlackLevel {
  // Per brightness level 0 … 7; an unset one leaves the frame drawing's own.
  std::array<std::optional<std::int16_t>, 8> colour{};
  bool on = true;
  bool lit_places = true;
  std::uint8_t amount = 6;  // for lit places, 0 … 24

  // Reads the keys, printing one line per bad value and keeping the default.
  static BlackLevel from_settings(const settings::Settings& settings);
  // The (key, value) pairs that stand for this value; unset colours are left out.
  std::vector<std::pair<std::string, std::string>> keys() const;

  bool operator==(const BlackLevel&) const = default;
};

}  // namespace engine::black_level
