#pragma once
// A ground file that is there but does not read whole (its check, its size
// or its fields are wrong) is never drawn: it is said once, and its folder is
// marked so that readiness takes the folder as not baked and bakes it again.

#include <filesystem>
#include <string_view>

namespace gpu::ground {

// The mark a damaged file leaves in its folder ("grounding" or "grounding-objects").
inline constexpr std::string_view DAMAGED_MARK = "damaged";

// Says "[grounding] {file}: damaged, so left out: baked again at the next
// start" once a file in this process, and writes the mark beside it (its
// text names the file).
void note_damaged(const std::filesystem::path& file);

// Whether the folder holds the mark.
bool marked_damaged(const std::filesystem::path& folder);

}  // namespace gpu::ground
