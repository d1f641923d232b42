#pragma once
// Work that writes into the application or data folder does it in folders
// named with its process number; a run cut short leaves them behind. On a
// plain start the thread "leftovers" removes those whose process has ended.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"

namespace quellmoor_vantorel::leftovers {

// Answers whether a process may still be running.
using Running = std::function<bool(std::uint32_t)>;

// Removes a folder with everything in it. Symbolic links are removed
// themselves and never followed, also one that replaces a folder meanwhile.
engine::Status remove_tree(const std::filesystem::path& path);

// Removes each folder directly inside `folder` named `base` and the process
// number of an ended run, answering "removed {}, left by {cut_short}" or
// "{}, left by {cut_short}, not removed: {}" for each.
std::vector<std::string> remove_left(const std::filesystem::path& folder, std::string_view base, const Running& running,
                                     std::string_view cut_short);

// Answers whether a file of this name is one the program writes.
using Ours = std::function<bool(std::string_view)>;

// Removes the temporaries directly inside `folder` that a file write of an
// ended run left (by their name, engine::files::temporary_owner), of the
// files `ours` names (of any file without it), answering "removed {}, left
// by a write cut short" for each.
std::vector<std::string> remove_temporaries(const std::filesystem::path& folder, const Running& running,
                                            const Ours& ours = {});

// One pass over the write temporaries of the application folder and its
// saves folder (those of the files the program writes there), the data folder and the store of made GPU programs (`store`, when
// there is one), then the conversion's, the grounding bake's and the first
// open's leftovers, in that order; answers the lines to report.
std::vector<std::string> sweep(const std::filesystem::path& app_folder, const std::filesystem::path& data,
                               const Running& running,
                               const std::optional<std::filesystem::path>& store = std::nullopt);

// Starts the thread "leftovers", which sweeps with the process test of the
// records (the GPU programs' store as the window finds it) and writes each
// line as "[app] {}". Never waited for.
engine::Status start(std::filesystem::path app_folder, std::filesystem::path data);

}  // namespace quellmoor_vantorel::leftovers
