#pragma once
// Not built yet here: the game data belongs to the game records work; this
// is the least the game loop reads of it, under its real names, until that
// lands.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace game::data {

// One step of a vibration pattern, in the tables record's order.
struct VibrationStep {
  std::int32_t next = -1;  // negative: none
  std::uint8_t kind = 0;  // 0 … 4; other values end the run
  bool only_one = false;
  bool stop_others = false;
  bool sets_mask = false;
  std::uint16_t mask = 0;
  std::int32_t group = 0;
  std::int32_t key = 0;
  std::int32_t second = 0;  // negative ends the run for kind 1
  std::uint8_t actuator = 0;  // 0 small motor, 1 large
  std::int32_t curve = -1;  // start in the curves' bytes; negative ends kind 2
  std::uint32_t length = 0;
  std::uint32_t per_point = 0;
  std::uint32_t width = 0;  // bytes a point, at most 4; 0 one bit a point
  bool blend = false;
  std::uint8_t control = 0;  // kind 3: 0 … 4
};

// A demo's two disc files: its start record and its frames.
struct DemoEntry {
  std::uint32_t start = 0;
  std::uint32_t play = 0;
};

struct Tables {
  std::vector<VibrationStep> vibration_steps;
  std::vector<std::uint8_t> vibration_curves;
  std::vector<DemoEntry> demos;
};

// One row of the disc file table: its folder and its stem.
struct DiscFile {
  std::string folder;
  std::string name;
  bool picture = false;
};

// The 14 control masks of one preset.
using Controls = std::array<std::uint32_t, 14>;

struct GameData {
  std::vector<DiscFile> files;
  std::vector<std::uint16_t> startup_sounds;
  std::vector<Controls> default_controls;
  Tables tables;
  std::vector<std::int16_t> sine;

  // "pictures/" or "files/", the disc folder, "-" and the stem; outside the
  // table "files/file-{n}".
  std::string record_name(std::size_t n) const;
};

}  // namespace game::data
