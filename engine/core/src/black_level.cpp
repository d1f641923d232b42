/*
 * Turns settings text into a BlackLevel and back into key and value pairs. Reading starts from the
 * defaults and replaces only what has a usable value, so one bad key does not spoil the rest. Both
 * directions spell out the key names, which must stay the same in each.
 */
#include "engine/core/src/black_level.hpp"

#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/setting_values.hpp"
#include "engine/core/src/settings.hpp"

namespace engine::black_level {

namespace values = engine::setting_values;

namespace {

void read_switch(const settings::Settings& settings, std::string_view key, bool& field) {
  const auto value = settings.get(key);
  if (!value) return;
  if (const auto on = values::on_off(*value)) {
    field = *on;
  } else {
    // The kept value is printed as a fixed "on", which holds because both switches read this way
    // default to true.
    log::line("settings", "{}={}: on or off: {} kept", key, *value, "on");
  }
}

// A whole number clamped into [low, high]; nothing (and the line) for bad text.
std::optional<std::int32_t> read_whole(const settings::Settings& settings, const std::string& key, std::int32_t low,
                                       std::int32_t high) {
  const auto value = settings.get(key);
  if (!value) return std::nullopt;
  const auto number = values::whole_32(*value);
  if (!number) {
    log::line("settings", "{}={}: a whole number {} to {}: the default kept", key, *value, low, high);
    return std::nullopt;
  }
  // A number out of range is pulled to the nearest limit instead of being refused: an amount of 30
  // becomes 24.
  return values::clamped(*number, low, high);
}

// Shared by reading and writing, so the index in the key matches the place in the colour array.
std::string colour_key(std::size_t index) { return fmt::format("black_level.colour.{}", index); }

}  // namespace

BlackLevel BlackLevel::from_settings(const settings::Settings& settings) {
  BlackLevel b;
  read_switch(settings, "black_level", b.on);
  read_switch(settings, "black_level.lit_places", b.lit_places);
  if (const auto amount = read_whole(settings, "black_level.lit_places.amount", 0, AMOUNT_HIGH))
    b.amount = static_cast<std::uint8_t>(*amount);
  // The clamp to -50 and 100 comes before the cast, so each colour fits in 16 bits. A level
  // without a usable key stays unset.
  for (std::size_t i = 0; i < b.colour.size(); ++i) {
    if (const auto colour = read_whole(settings, colour_key(i), COLOUR_LOW, COLOUR_HIGH))
      b.colour[i] = static_cast<std::int16_t>(*colour);
  }
  return b;
}

std::vector<std::pair<std::string, std::string>> BlackLevel::keys() const {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("black_level", values::on_off_word(on));
  for (std::size_t i = 0; i < colour.size(); ++i) {
    // Tests whether a colour is set, not its value, so a colour of 0 is still written.
    if (colour[i]) out.emplace_back(colour_key(i), fmt::format("{}", *colour[i]));
  }
  out.emplace_back("black_level.lit_places", values::on_off_word(lit_places));
  out.emplace_back("black_level.lit_places.amount", fmt::format("{}", amount));
  return out;
}

}  // namespace engine::black_level
