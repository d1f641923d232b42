#pragma once
// The modern looks of play (per-pixel lighting with the lamp's beam and rim,
// shadows, grounding) as read from the "looks." settings: one base look and
// the pairs set per place of the game (map code), and the ways of lighting
// and grounding that the picture settings switch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/result.hpp"

namespace engine::settings {
class Settings;
}

namespace engine::looks {

// How the frame's light is thrown.
enum class LightWay : std::uint8_t { Today = 0, Soft = 1, Lamp = 2 };
// How the grounding is laid.
enum class GroundWay : std::uint8_t { Original = 0, Contact = 1 };
enum class ShadowSystem : std::uint8_t { Beam = 0, Cube = 1 };
enum class ShadowEdge : std::uint8_t { Contact = 0, Even = 1 };

// The way of a setting word, or the words allowed: "today, soft or lamp".
Result<LightWay> light_way_named(std::string_view word);
// "original or contact".
Result<GroundWay> ground_way_named(std::string_view word);
// The setting words and the variant names.
const char* word_of(LightWay way);
const char* word_of(GroundWay way);
const char* name_of(LightWay way);
const char* name_of(GroundWay way);

struct Look {
  std::optional<float> sky;       // the open sky's share in the grounding, 0..1
  float beam = 0.0f;              // the all-round light left out on surfaces, 0..1
  float rim = 0.0f;               // how softly the lamp's pool eases in, 0..1
  float shadow_size = 0.05f;      // metres
  float shadow_strength = 1.0f;   // 0..1
  float corve_back = 2.0f;        // metres behind the player character, 0..6
  float ground_strength = 2.0f;   // 0..3
  float ground_light = 2.0f;      // 0..3
  float ground_reach = 1.0f;      // metres, 0.1..4
  float ground_characters = 1.0f; // 0..1
  bool lighting = false;
  bool shadows = false;
  bool grounding = false;
  bool shadow_beam = false;
  ShadowSystem shadow_system = ShadowSystem::Beam;
  ShadowEdge shadow_edge = ShadowEdge::Even;
  GroundWay ground_way = GroundWay::Original;
  bool reference = false;
  bool ground_show = false;
  bool shadow_show = false;
  LightWay light_way = LightWay::Lamp;
  std::optional<bool> corve_shadow;

  // Sets one key (the part after "looks." and any map code); the error is
  // the words allowed ("on or off", "a number", ...) or "no such element".
  Status set(std::string_view key, std::string_view value);

  bool operator==(const Look&) const = default;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Looks {
  // Per map code, the (key, value) pairs set there, in the order first met.
  std::vector<std::pair<std::string, Pairs>> places;
  Look base;

  // Reads every "looks." key, printing one line per bad key or value.
  static Looks from_settings(const settings::Settings& settings);

  // The looks of play under the picture settings' master switches: the
  // shadow keys and the show switches have no effect in play.
  Looks in_game(bool lighting, LightWay light_way, std::optional<GroundWay> grounding) const;

  // The look in force at `map_code`.
  Look at(std::string_view map_code) const;

  bool operator==(const Looks&) const = default;
};

// Whether the part of a key before its dot names a place ("map1_s02").
bool is_map_code(std::string_view part);

}  // namespace engine::looks
