#pragma once
// The HDR settings: whether the picture shows light past white and with
// which profile (off, dark or lit) up to which peak, and the two profiles'
// looks: how each kind of light glows, how bright surfaces and lit areas are
// lifted, how 2D screens are lifted, with overrides per area of the game,
// per map code and per named 2D screen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/result.hpp"

namespace engine::settings {
class Settings;
}

namespace engine::hdr {

inline constexpr std::uint16_t PEAK_LOW = 240;
inline constexpr std::uint16_t PEAK_HIGH = 4000;
inline constexpr std::uint16_t PEAK_DEFAULT = 1600;

inline constexpr std::uint8_t OFF = 0;
inline constexpr std::uint8_t DARK = 1;
inline constexpr std::uint8_t LIT = 2;

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Hdr {
  std::uint16_t peak = PEAK_DEFAULT;  // 240 … 4000
  std::uint8_t mode = OFF;            // OFF, DARK or LIT

  // Reads "hdr" and "hdr_peak", printing a line for a bad value.
  static Hdr from_settings(const settings::Settings& settings);
  // ("hdr", "off"/"dark"/"lit") and ("hdr_peak", the peak), always in this order.
  Pairs keys() const;

  bool operator==(const Hdr&) const = default;
};

// The kinds of light, in the order of a look's glows.
inline constexpr std::array<std::string_view, 21> LIGHT_KINDS = {
    "flashlight",  "fire",         "gunfire",        "lighter",       "arclance",        "tv-room-flashlight",
    "tv-screens",  "tv-light",     "boiler-glow",    "boiler-lamps",  "quorvex",         "carousel",
    "lighthouse-floor", "resort-floor", "ufo-light", "lock",          "sewer-key",       "nowhere-glow",
    "boss-sparks", "boss-halo",    "smoke"};
// The light sources of the lit area.
inline constexpr std::array<std::string_view, 6> LIT_SOURCES = {"flashlight",   "lighter",  "place",
                                                                "gunfire-flash", "daylight", "tv-room-flashlight"};
// The kinds of 2D screen.
inline constexpr std::array<std::string_view, 6> SCREEN_KINDS = {"menu", "close-up", "item", "map", "movie", "logo"};
// The areas of the game, which name the map codes of the area table.
inline constexpr std::array<std::string_view, 14> AREAS = {
    "opening", "old-town", "school",  "school-other", "central-town", "hospital", "hospital-other",
    "town-other", "sewer", "resort",  "resort-other", "sewer-other",  "park",     "nowhere"};

// A (Lift, Start) pair.
using LiftPair = std::array<float, 2>;

struct Look {
  std::array<float, 21> glow{};                  // per light kind, 0 … 8
  float bright_surfaces = 0.0f;                  // 0 … 8
  std::array<std::array<float, 3>, 6> lit{};     // per source: strength 0 … 8, reach start and fade 0 … 100
  LiftPair text_in_play{};                       // 0 … 2, 0 … 95
  std::array<std::array<LiftPair, 2>, 6> lift{}; // per screen kind: picture, text
  bool game_light = false;

  // Sets one key; "on …" and "off …" forms are taken for number keys, "off"
  // making the first number 0. The error names what was wrong.
  Status set(std::string_view key, std::string_view value);
  // The glow of a light kind word; 0 for any other word.
  float glow_of(std::string_view kind) const;

  bool operator==(const Look&) const = default;
};

// The blank look a profile starts from.
Look blank_look();

// Overrides per name, in the order first met; a key occurs once per name.
using Named = std::vector<std::pair<std::string, Pairs>>;

struct ProfileLook {
  Named areas;    // per area name or map code
  Named screens;  // per named 2D screen: "picture" or "text"
  Look look = blank_look();
  float power = 1.0f;

  // The profile "dark" or "lit": the built-in pairs, then the settings'
  // "hdr.{name}." keys; one line per bad key or value.
  static ProfileLook from_settings(const settings::Settings& settings, std::string_view name);
  // The look in force at a map code: its area's pairs, then its own, then the power.
  Look at(std::string_view map_code) const;

  bool operator==(const ProfileLook&) const = default;
};

struct Looks {
  ProfileLook dark;
  ProfileLook lit;

  static Looks from_settings(const settings::Settings& settings);
  bool operator==(const Looks&) const = default;
};

// The numbers of a value text: exactly `count` finite 32-bit floats, or
// "not numbers" / "{count} numbers".
Result<std::vector<float>> numbers(std::string_view text, std::size_t count);

// Puts (key, value) under `name`: a new name is appended; an earlier pair of
// the same key goes and the new one is appended at the end.
void keep(Named& list, std::string_view name, std::string_view key, std::string_view value);

// The area of a map code, or empty for a code of no area.
std::string_view area_of(std::string_view map_code);

// The power a drawing caller puts in force for a display with `room` above
// white and the peak: log base 16 of q = 1 + (room − 1) · peak / 1600 when
// room is above 1 and q below 16, else 1.
float power_of(float room, std::uint16_t peak);

// The 128 built-in pairs both profiles start from, in order.
const std::vector<std::pair<std::string_view, std::string_view>>& built_in();

}  // namespace engine::hdr
