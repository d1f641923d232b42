#pragma once
// The program's entry and its start-up roads: the command line chooses what
// this start does, from the one-shot modes in the terminal to the game window.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/src/command_line.hpp"
#include "app/src/records.hpp"
#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel {

// The process's entry: runs the arguments after the program's path and
// answers the exit status: 0 on success, 1 after writing "[app] {failure}".
int main(int argc, char** argv);

// The arguments after the program's path, in order; each must be UTF-8 text.
engine::Result<std::vector<std::string>> arguments_of(int argc, char** argv);

// Parses the arguments (a parse failure comes back before any file, lock or
// window is touched) and follows the start-up roads.
engine::Status run(const std::vector<std::string>& arguments);

// The start-up roads for a parsed command line, with the bundle's resources
// folder (none when the executable's own path is not known) and the work
// that makes the data current (tests give their own disc facts and steps).
// A start that fails takes back what it made on the way to the application
// folder: the lock file, then the folders it made itself that stand empty.
engine::Status follow_roads(CommandLine line, const std::optional<std::filesystem::path>& resources,
                            const records::Work& work = records::real_work());

}  // namespace quellmoor_vantorel
