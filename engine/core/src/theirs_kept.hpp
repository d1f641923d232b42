#pragma once
// A folder of the program's replaced whole by a new one made beside it (a
// conversion's records, a bake's grounding) may hold files the player put
// there. Before the swap they are carried into the new folder at the same
// places, so that the old folder's removal loses none of them: each is
// linked there (the same file, under a second name until the old folder
// goes), or copied where the file system takes no such link. A file of the
// player's where the new folder holds something of its own stops the swap
// in words, the old folder untouched.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "engine/core/src/result.hpp"

namespace engine::theirs_kept {

// Whether an entry of the old folder (a file, a link or anything else that
// is not a folder) is the player's, found by its path there.
using Theirs = std::function<bool(const std::filesystem::path& entry)>;

// Carries every entry of `old_folder` (at any depth, links themselves and
// never followed below it) that `theirs` takes for the player's into
// `new_folder` at the same relative path, making the folders it needs.
// Answers how many were carried (none without an old folder). Fails,
// naming the entry, when the new folder holds something at its place or it
// cannot be carried; what was carried before stays in the new folder, which
// the caller then drops.
Result<std::uint64_t> carry(const std::filesystem::path& old_folder, const std::filesystem::path& new_folder,
                            const Theirs& theirs);

}  // namespace engine::theirs_kept
