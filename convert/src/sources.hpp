#pragma once
// The last conversion step: the record "tables/sources", which disc file
// each converted record was made from, as the earlier steps noted it.

#include <filesystem>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"

namespace convert::sources {

engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::sources
