#pragma once
// The carried items' designs the companion tool saves in the application
// folder's "on-corve" folder, read as the files the game parses: the
// settings' "on_corve." keys name which designs are read.

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/src/settings.hpp"
#include "game/src/chars/on_corve/design.hpp"

namespace quellmoor_vantorel::on_corve {

using DesignFiles = game::chars::on_corve::design::DesignFiles;

// A design's four files in its folder, as the companion tool writes them.
inline constexpr std::string_view ITEM = "item.txt";
inline constexpr std::string_view MESH = "mesh.obj";
inline constexpr std::string_view PLACEMENTS = "placements.txt";
inline constexpr std::string_view PICTURE = "picture.png";
inline constexpr std::array<std::string_view, 4> DESIGN_FILES = {ITEM, MESH, PLACEMENTS, PICTURE};

// The designs that the "on_corve." keys of `settings` name, in key order and
// each once, read from `folder` (or, for a design missing there, from the
// bundle's carried "on-corve" copy). A design with a file that cannot be
// read is left out with one "[on corve] {key}: {failure}: not drawn" line.
std::vector<DesignFiles> read(const engine::settings::Settings& settings, const std::filesystem::path& folder);
// As `read`, with the carried copy taken from the bundle of `resources`.
std::vector<DesignFiles> read_from(const std::optional<std::filesystem::path>& resources,
                                   const engine::settings::Settings& settings, const std::filesystem::path& folder);

}  // namespace quellmoor_vantorel::on_corve
