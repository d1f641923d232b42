#pragma once
// The game window: the last step of the start-up roads that lead to play.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::window {

// Opens the game window on the data folder and runs the application until it
// quits.
engine::Status open(const std::filesystem::path& data, const std::optional<std::string>& app_dir,
                    std::optional<std::uint64_t> deadline_secs, bool plain);

}  // namespace quellmoor_vantorel::window
