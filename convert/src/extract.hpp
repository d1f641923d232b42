#pragma once
// Reading one file of the opened disc.

#include <cstdint>
#include <string_view>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"

namespace convert::extract {

// The bytes of the file with the full disc name `name` (or the main
// program's name), or "the disc has no {}". A file of the XA folder comes as
// raw 2336-byte units (subheader and data of each sector) from its row's
// start sector to the next row's.
engine::Result<std::vector<std::uint8_t>> file(const Disc& disc, std::string_view name);

}  // namespace convert::extract
