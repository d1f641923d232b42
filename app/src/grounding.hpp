#pragma once
// The grounding bake as start-up sees it: whether the rooms and still
// objects are baked, baking what is missing, and the leftovers of cut-short bakes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::grounding {

// Takes a report (the bake's step number and two counts) and answers success
// or a failure text that stops the bake.
using Told = std::function<engine::Status(std::uint8_t step, std::uint64_t first, std::uint64_t second)>;

// Whether the rooms' bake of the data folder is current.
bool is_baked(const std::filesystem::path& data);
// Whether the still objects' bake of the data folder is current.
bool objects_baked(const std::filesystem::path& data);
// Bakes every grounding that is missing in the data folder, in this thread.
engine::Status ready_told(const std::filesystem::path& data, const Told& told);
// Starts baking what is missing beside the game and returns at once.
void step_beside(const std::filesystem::path& data);
// Removes the folders left in the data folder by cut-short bakes
// ("grounding.making-" or "grounding-objects.making-" and a process number)
// and answers one line per folder.
std::vector<std::string> sweep(const std::filesystem::path& data, const std::function<bool(std::uint32_t)>& running);

}  // namespace quellmoor_vantorel::grounding
