#pragma once
// The controller feel: how each kind of moment's vibration is shaped and
// which colour the light shows, how each firearm's trigger resists, and how
// each of the game's felt sounds plays on the controller. The companion tool
// writes it as a feel file; the settings' "feel." keys override any part of
// it. After every game step the feel steps turn the game's feel moment into
// the record the controllers play and keep the game's copies of the feel's
// tables up to date.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/play.hpp"
#include "engine/core/src/settings.hpp"
#include "engine/platform/src/controllers/rumble.hpp"
#include "game/src/input/feel.hpp"

namespace quellmoor_vantorel::feel {

// The game's parts, in the order of its part table.
inline constexpr std::array<std::string_view, 25> PARTS = {
    "handgun", "shotgun", "rifle", "arclance", "knife", "steel-pipe", "hammer", "axe", "katana",
    "kick", "chainsaw", "rock-drill", "grabbed", "hit", "heartbeat-60", "heartbeat-30", "heartbeat-near-death",
    "stumble", "machines", "lockers", "ground", "quorvex", "vessa", "endings", "other"};
inline constexpr std::array<std::string_view, 4> TRIGGERS = {"handgun", "shotgun", "rifle", "arclance"};

struct SoundName {
  std::string_view name;
  std::uint16_t number = 0;
};
// The game's felt sounds, in table order.
inline constexpr std::array<SoundName, 45> SOUNDS = {{
    {"radio-static", 1322},   {"radio-interference", 1321}, {"handgun", 1283},      {"shotgun", 1287},
    {"rifle", 1290},          {"arclance", 1299},           {"step-concrete", 1311}, {"step-grass", 1312},
    {"step-metal", 1332},     {"step-floor-a", 1313},       {"step-floor-b", 1330},  {"step-floor-c", 1331},
    {"handgun-reload", 1284}, {"handgun-empty", 1285},      {"shotgun-reload", 1288}, {"shotgun-empty", 1289},
    {"rifle-reload", 1291},   {"rifle-empty", 1292},        {"bullet-hit", 1286},    {"knife-swing", 1293},
    {"pipe-swing", 1294},     {"axe-swing", 1295},          {"katana-swing", 1298},  {"blade-hit", 1297},
    {"heavy-hit", 1296},      {"blow", 1316},               {"chainsaw", 1301},      {"drill", 1303},
    {"drill-motor", 1302},    {"cut", 1300},                {"hurt", 1326},          {"stumble", 1314},
    {"stumble-2", 1333},      {"menu-move", 1305},          {"menu-confirm", 1307},  {"menu-cancel", 1306},
    {"game-start", 1281},     {"step-1389", 1389},          {"step-1543", 1543},     {"step-1557", 1557},
    {"step-1388", 1388},      {"step-1346", 1346},          {"step-1565", 1565},     {"step-1600", 1600},
    {"step-1608", 1608},
}};

// The light's colour: tag 0 none, 1 a colour (2 and 255 mark an empty slot
// and no feel in the controllers' record).
struct Light {
  std::uint8_t tag = 0;
  std::array<std::uint8_t, 3> rgb{};
  bool operator==(const Light&) const = default;
};

struct Part {
  Light light;
  std::uint16_t strength = 100, left = 100, right = 100, sharp = 50, ring = 80, pulse = 60;
  std::uint8_t style = 0;  // 0 classic, 1 haptic
  bool operator==(const Part&) const = default;
};

struct Trigger {
  std::uint16_t length = 120;
  std::uint8_t start = 2, give = 5, force = 5, kick = 0, buzz = 40;
  std::uint8_t pull = 0;  // 0 off, 1 resist, 2 gun; 255 none in the controllers' record
  bool operator==(const Trigger&) const = default;
};

struct Sound {
  std::uint16_t speaker = 0, feel = 0, strength = 100, tone = 40, length = 200, left = 100, right = 100;
  std::uint8_t shape = 0;  // off, tap, double-tap, rising, falling, buzz
  bool operator==(const Sound&) const = default;
};

// A sound's touch: its number and how it is felt.
struct Touch {
  std::uint16_t sound = 0;
  std::uint16_t strength = 0, tone = 0, length = 0, left = 0, right = 0;
  std::uint8_t shape = 0;
  bool operator==(const Touch&) const = default;
};

struct Feel {
  std::array<Part, 25> parts{};
  std::array<Trigger, 4> triggers{};
  std::array<Sound, 45> sounds{};
  bool operator==(const Feel&) const = default;

  // Every record at its base value, with the menu sounds' own touches.
  static Feel base();
  // Applies one line's settings text to the named record of the kind
  // ("trigger", "sound" or empty for a part); false when the name is not in
  // its table.
  static bool set(Feel& feel, std::string_view kind, std::string_view name, std::string_view text);
  // The feel of a feel file's text (the built-in text without one) with the
  // settings' "feel." keys over it; none when the settings' "feel" is "off".
  static std::optional<Feel> from_studio(const std::optional<std::string>& text,
                                         const engine::settings::Settings& settings);
  // The touches of the sounds whose shape is not off, in table order.
  std::vector<Touch> touches_with_sound() const;
};

// The 8-bit number reader of buzz: a valid number sets the slot, at least 1.
void number(std::uint8_t& slot, std::string_view text);

// The built-in feel text, read when there is no feel file.
extern const std::string_view BUILT_IN;

// The record handed to the controllers after a step.
struct Hand {
  std::uint8_t first_index = 0;
  Part first;  // light tag 2: no first run; 255: no feel, or the moment not active
  std::uint8_t second_index = 0;
  Part second;
  Trigger trigger;  // pull 255: no firearm in hand
  Trigger kick;     // pull 255: no shot counted yet
  std::uint32_t shot_number = 0;
  std::uint8_t small_on = 0;
  std::uint8_t large = 0;
  bool operator==(const Hand&) const = default;
};

// The controllers' feel state of a record; none without a feel.
std::optional<platform::controllers::feel::State> state_of(const Hand& hand);

// The feel's running state between steps.
struct Steps {
  enum class Run : std::uint8_t { Fresh = 0, Running = 1, None = 2 };
  Run state = Run::None;
  std::uint32_t last_shots = 0;
  Trigger kick = none_trigger();
  std::uint32_t shot_number = 0;
  std::optional<Feel> feel;
  bool present = false;
  bool changed = false;

  static Trigger none_trigger() {
    Trigger t;
    t.pull = 255;
    return t;
  }

  // Puts a new feel (or none) in force; false when it equals the one in force.
  bool replace(std::optional<Feel> next);

  // After a game step: the moment into the record, and the copies of the
  // feel's tables rebuilt when they must be: the touches and parts into the
  // play driver's, the sound levels into the game's sound requests.
  static void after(Steps& steps, const game::input::feel::Moment& moment, std::uint8_t small_on,
                    std::uint8_t large, Hand& hand, play::feel::State& copies, game::sound::FeelPairs& levels);
  // The same over the play driver, into the controllers' wishes.
  static void after_step(Steps& steps, play::Play& play, platform::controllers::rumble::PadWishes& wishes);
};

}  // namespace quellmoor_vantorel::feel
