#pragma once
// The cue sheet beside a raw disc image: which file holds the first track and
// where that track begins in it.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/src/result.hpp"

namespace convert::disc::cue {

// The most bytes a cue sheet may hold; a larger file is not one.
inline constexpr std::size_t MOST_BYTES = 64 * 1024;

// What the conversion needs of a sheet: the first track.
struct Sheet {
  std::string file;            // the name of the file that holds it, as written
  std::string mode;            // its mode as written, upper case ("MODE2/2352")
  std::uint32_t first_sector;  // where its index 1 begins in that file
};

// Reads a cue sheet's text. Keywords are read in any case; lines may end with
// "\r\n". The first track must be the first of the first file, with an index
// 1. A failure names the line.
engine::Result<Sheet> parse(std::string_view text);

}  // namespace convert::disc::cue
