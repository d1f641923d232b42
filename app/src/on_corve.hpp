#pragma once
// The carried items' designs the companion tool saves in the application
// folder's "on-corve" folder. The game's carried items are not built yet:
// until they are, no design is read.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/src/settings.hpp"

namespace quellmoor_vantorel::on_corve {

// One design folder's files.
struct DesignFiles {
  std::string name;
};

// The designs of `folder` (or the carried copy) with the settings'
// "on_corve." keys; none yet.
std::vector<DesignFiles> read(const std::filesystem::path& folder, const engine::settings::Settings& settings);

}  // namespace quellmoor_vantorel::on_corve
