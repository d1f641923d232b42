#pragma once
// Bringing saves in from files and folders the player names.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::saves_import {

// What an import did.
struct Report {};

// Brings the saves of the chosen files and folders into the saves folder.
engine::Result<Report> import(const std::vector<std::string>& chosen, const std::filesystem::path& saves_folder,
                              const std::filesystem::path& settings_file);
// The report as lines of text.
std::vector<std::string> report_lines(const Report& report, const std::filesystem::path& saves_folder);

}  // namespace quellmoor_vantorel::saves_import
