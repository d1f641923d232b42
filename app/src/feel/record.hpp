#pragma once
// The controller-feel record of a headless run: after the run, every step's
// record for the controllers and its mixer commands are played again
// through the same sound renderer, feel pass and cable player a wired
// controller would use, without any device, and written as "feel.txt" (a
// line for each step in which something happened) and "controller.wav" (the
// four channels the controller's audio device would receive).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/src/feel.hpp"
#include "engine/core/src/mixer.hpp"
#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::feel::record {

inline constexpr std::uint64_t STEP_NANOSECONDS = 16'717'562;
inline constexpr std::uint32_t RATE = 48000;
inline constexpr std::size_t FRAMES_A_STEP = 802;
inline constexpr std::uint32_t CHANNELS = 4;

inline constexpr std::string_view HEADER =
    "# frame | each motor's vibration (small, large) | the report's motors (right, left) | light | R2 | rumble bits | "
    "speaker | the grips' sines the steps asked for so far (each: level, Hz) | touches | peaks of the 4 channels";

// Replays the first min(hands, commands) steps and writes the two files into
// `folder` (made when missing).
engine::Status write(const std::filesystem::path& folder, const std::vector<Hand>& hands,
                     const std::vector<engine::mixer::StepCommands>& commands, const engine::mixer::Samples& samples,
                     const engine::mixer::Streams& streams, const platform::controllers::feel::Tuning& tuning);

// What a headless run keeps for the record: the feel steps over the play
// driver, with the record each step handed to the controllers.
struct Recorder {
  Steps steps;
  std::vector<Hand> hands;

  // The feel of the run: the carried feel text (or none) under the settings.
  static Recorder with(const std::optional<std::string>& text, const engine::settings::Settings& settings);
  // After each game step.
  void after_step(play::Play& play);
  // After the run: replays the kept steps into `folder`.
  engine::Status write(const std::filesystem::path& folder, const std::vector<engine::mixer::StepCommands>& commands,
                       const engine::mixer::Mixer& mixer, const platform::controllers::feel::Tuning& tuning) const;
};

}  // namespace quellmoor_vantorel::feel::record
